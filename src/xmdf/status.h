// Status codes of the model-data file library and the identifier width it uses.
// Every operation returns a status: 0 or more is success (an identifier where one is
// opened or created), negative is a failure; negative statuses of HDF5 pass through.
#pragma once

#include <hdf5.h>

namespace qel {

/// HDF5 1.10 identifiers are 64-bit; a status may carry one, so statuses are 64-bit too.
/// Never narrow them: a truncated identifier can look like a success.
using xid = hid_t;

/// A refusal with no more particular code: a bad argument, or a group missing or of another kind.
inline constexpr xid XMDF_FAILURE = -1;
/// The open objects of a file cannot be counted, or number other than said.
inline constexpr xid XMDF_ERR_OBJECT_COUNT = -2;
/// An open object whose kind HDF5 cannot tell.
inline constexpr xid XMDF_ERR_OBJECT_KIND = -3;
/// The file is missing or is not an HDF5 file.
inline constexpr xid XMDF_ERR_NOT_HDF5 = -4001;
/// An HDF5 file that does not open, or is not a model-data file (no "File Type" "Xmdf").
inline constexpr xid XMDF_ERR_NOT_XMDF = -4002;
/// Stored data whose extents are not a simple dataspace of the expected rank.
inline constexpr xid XMDF_ERR_DATASPACE = -4101;
/// Stored data of another type class than asked for (numbers where texts are read, say).
inline constexpr xid XMDF_ERR_TYPE_CLASS = -4201;
/// A count, index or buffer that does not fit the stored data or the caller's room.
inline constexpr xid XMDF_ERR_SIZE = -4301;
/// A write of no values (a count of 0 or less).
inline constexpr xid XMDF_ERR_NO_VALUES = -4302;
/// A dataset missing, of another kind, or shaped otherwise than the operation needs.
inline constexpr xid XMDF_ERR_DATASET = -4304;
/// An element count other than the mesh's stored one.
inline constexpr xid XMDF_ERR_ELEMENT_COUNT = -4501;
/// A node count other than the mesh's stored one.
inline constexpr xid XMDF_ERR_NODE_COUNT = -4502;
/// The group is not a mesh group.
inline constexpr xid XMDF_ERR_NOT_MESH = -4503;
/// A mesh table missing or shaped otherwise than its counts say.
inline constexpr xid XMDF_ERR_MESH_DATASET = -4505;
/// A grid type, extrusion type or orientation code out of its range.
inline constexpr xid XMDF_ERR_GRID_VALUE = -4601;
/// A grid dimension count other than 2 or 3, or k coordinates for a grid without a third dimension.
inline constexpr xid XMDF_ERR_GRID_DIMENSIONS = -4602;
/// Extrusion values for an extrusion type that takes none in this form (other than 0, 2 and 3).
inline constexpr xid XMDF_ERR_EXTRUSION_TYPE = -4603;
/// A count of extrusion values other than the layers and the grid's size require.
inline constexpr xid XMDF_ERR_EXTRUSION_COUNT = -4604;
/// Room that could not be had, a listing that ran out of its slots, or a group whose series
/// contradict each other.
inline constexpr xid XMDF_ERR_INTERNAL = -9901;

}  // namespace qel
