// Geometric paths (moving points: "Times" and "Locations" of steps x paths x coordinates,
// numbered from 1) and the metadata readers that give one tag-structured text.
#pragma once

#include <span>
#include <string>

#include "xmdf/status.h"

namespace qel {

xid xmdf_create_path_group(xid parent, const std::string& path, const std::string& guid,
                           int compression, xid& id, double null_value);
xid xmdf_write_path_step(xid group, int dims, double time, int count,
                         std::span<const double> locations);
xid xmdf_read_path_null_value(xid group, double& value);
xid xmdf_read_path_count(xid group, int& count);
xid xmdf_read_path_dimension(xid group, int& dims);
xid xmdf_read_path_time_count(xid group, int& count);
xid xmdf_read_path_times(xid group, int count, std::span<double> times);
xid xmdf_read_path_locations_at_time(xid group, int step, int first_path, int count,
                                     std::span<double> values);
xid xmdf_read_path_locations_for_path(xid group, int path, int first_step, int count,
                                      std::span<double> values);
xid xmdf_read_path_locations_for_paths(xid group, int m, std::span<const int> paths, int first_step,
                                       int count, std::span<double> values);
xid xmdf_read_profile_text(xid group, std::string& text);
xid xmdf_read_source_text(xid group, std::string& text);
xid xmdf_read_spatial_text(xid group, std::string& text);
xid xmdf_read_metadata_text(xid group, std::string& text);

}  // namespace qel
