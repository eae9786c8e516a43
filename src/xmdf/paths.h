// Geometric paths (moving points: "Times" and "Locations" of steps x paths x coordinates,
// numbered from 1) and the metadata readers that give one tag-structured text.
#pragma once

#include <span>
#include <string>

#include "xmdf/status.h"

namespace qel {

/// Creates a geometric-path group with its "Guid", compression level (-1 none, 0 to 9) and the null
/// value of a path without a position; the identifier in `id`. Returns >= 0, or a negative status
/// with a message in the error list.
xid xmdf_create_path_group(xid parent, const std::string& path, const std::string& guid,
                           int compression, xid& id, double null_value);
/// Appends a step at `time`: `count` paths of `dims` coordinates each, path-major (never fewer
/// paths than stored; more widen the group) and updates each coordinate's extremes. Returns >= 0,
/// XMDF_ERR_SIZE for too few values, or XMDF_FAILURE with a message; a refused step changes
/// nothing.
xid xmdf_write_path_step(xid group, int dims, double time, int count,
                         std::span<const double> locations);
/// Reads the null value of a path group; returns >= 0, or a negative status when absent.
xid xmdf_read_path_null_value(xid group, double& value);
/// Reads the number of paths stored; returns 1, XMDF_ERR_DATASPACE or XMDF_FAILURE for locations of
/// another shape, or a negative status when absent.
xid xmdf_read_path_count(xid group, int& count);
/// Reads the number of coordinates per position; returns as xmdf_read_path_count.
xid xmdf_read_path_dimension(xid group, int& dims);
/// Reads the number of steps stored; returns as xmdf_read_path_count.
xid xmdf_read_path_time_count(xid group, int& count);
/// Reads the times of the `count` stored steps; returns >= 0, XMDF_ERR_SIZE for too small a buffer,
/// XMDF_ERR_DATASET when another count is stored.
xid xmdf_read_path_times(xid group, int count, std::span<double> times);
/// Reads the positions of `count` paths from `first_path` at step `step` (from 1), path-major;
/// returns >= 0, XMDF_ERR_SIZE for a range outside the stored ones or too small a buffer, or a
/// negative status.
xid xmdf_read_path_locations_at_time(xid group, int step, int first_path, int count,
                                     std::span<double> values);
/// Reads the positions of path `path` over `count` steps from `first_step` (from 1), step-major;
/// returns as xmdf_read_path_locations_at_time.
xid xmdf_read_path_locations_for_path(xid group, int path, int first_step, int count,
                                      std::span<double> values);
/// Reads the positions of the `m` listed paths (from 1) over `count` steps from `first_step`, in
/// stored order (step, path, coordinate); returns >= 0, XMDF_ERR_SIZE for a path or step outside
/// the stored ones or too small a buffer, XMDF_ERR_DATASET, or a negative status.
xid xmdf_read_path_locations_for_paths(xid group, int m, std::span<const int> paths, int first_step,
                                       int count, std::span<double> values);
/// The "Profile" subgroup as one "<profile>...</profile>" text (an absent item gives an empty
/// element); returns a positive value, or the failed open's negative status when there is no such
/// subgroup.
xid xmdf_read_profile_text(xid group, std::string& text);
/// The "Source" subgroup as one "<source>...</source>" text; returns a positive value, or the
/// failed open's negative status.
xid xmdf_read_source_text(xid group, std::string& text);
/// The "Spatial" subgroup's four bounds as one "<spatial>...</spatial>" text (six decimals; an
/// unreadable bound stays empty); returns a positive value, or the failed open's negative status.
xid xmdf_read_spatial_text(xid group, std::string& text);
/// The "Metadata" subgroup as one "<metadata>...</metadata>" text: title, abstract, purpose, start
/// date, topics, comments and the profile, source and spatial texts it has; returns a positive
/// value, or the failed open's negative status.
xid xmdf_read_metadata_text(xid group, std::string& text);

}  // namespace qel
