// Status codes of the model-data file library and the identifier width it uses.
// Every operation returns a status: 0 or more is success (an identifier where one is
// opened or created), negative is a failure; negative statuses of HDF5 pass through.
#pragma once

#include <hdf5.h>

namespace qel {

// HDF5 1.10 identifiers are 64-bit; a status may carry one, so statuses are 64-bit too.
// Never narrow them: a truncated identifier can look like a success.
using xid = hid_t;

inline constexpr xid XMDF_FAILURE = -1;
inline constexpr xid XMDF_ERR_OBJECT_COUNT = -2;
inline constexpr xid XMDF_ERR_OBJECT_KIND = -3;
inline constexpr xid XMDF_ERR_NOT_HDF5 = -4001;
inline constexpr xid XMDF_ERR_NOT_XMDF = -4002;
inline constexpr xid XMDF_ERR_DATASPACE = -4101;
inline constexpr xid XMDF_ERR_TYPE_CLASS = -4201;
inline constexpr xid XMDF_ERR_SIZE = -4301;
inline constexpr xid XMDF_ERR_NO_VALUES = -4302;
inline constexpr xid XMDF_ERR_DATASET = -4304;
inline constexpr xid XMDF_ERR_ELEMENT_COUNT = -4501;
inline constexpr xid XMDF_ERR_NODE_COUNT = -4502;
inline constexpr xid XMDF_ERR_NOT_MESH = -4503;
inline constexpr xid XMDF_ERR_MESH_DATASET = -4505;
inline constexpr xid XMDF_ERR_GRID_VALUE = -4601;
inline constexpr xid XMDF_ERR_GRID_DIMENSIONS = -4602;
inline constexpr xid XMDF_ERR_EXTRUSION_TYPE = -4603;
inline constexpr xid XMDF_ERR_EXTRUSION_COUNT = -4604;
inline constexpr xid XMDF_ERR_INTERNAL = -9901;

}  // namespace qel
