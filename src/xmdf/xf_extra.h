// The calling layer's operations that the models do not call (those: xmdf/xf.h); tests
// and tools reach the rest of the library through them, with the conventions of xf.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xmdf/xf.h"

namespace qel {

// ---- Library and files ----------------------------------------------------------------

xid xf_close_library(xid& status);
xid xf_library_version(float& version, xid& status);
xid xf_create_file_in_memory(std::string_view name, xid& file_id, xid& status);
xid xf_read_file_version(xid file_id, float& version, xid& status);
xid xf_open_object_count(xid file_id, int& count, xid& status);
xid xf_close_all_objects(xid file_id, xid& status);

// ---- Coordinate group -----------------------------------------------------------------

xid xf_create_coordinate_group(xid file_id, xid& group_id, xid& status);
xid xf_write_wkt(xid group_id, std::string_view text, xid& status);
xid xf_read_horizontal_datum(xid group_id, int& value, xid& status);
xid xf_read_latitude_code(xid group_id, int& value, xid& status);
xid xf_read_longitude_code(xid group_id, int& value, xid& status);
xid xf_read_utm_zone(xid group_id, int& value, xid& status);
xid xf_read_spc_zone(xid group_id, int& value, xid& status);
xid xf_read_hpgn_area(xid group_id, int& value, xid& status);
xid xf_read_ellipse(xid group_id, int& value, xid& status);
xid xf_read_latitude_value(xid group_id, double& value, xid& status);
xid xf_read_longitude_value(xid group_id, double& value, xid& status);
xid xf_read_major_r(xid group_id, double& value, xid& status);
xid xf_read_minor_r(xid group_id, double& value, xid& status);
xid xf_write_horizontal_datum(xid group_id, int value, xid& status);
xid xf_write_horizontal_units(xid group_id, int value, xid& status);
xid xf_write_vertical_datum(xid group_id, int value, xid& status);
xid xf_write_vertical_units(xid group_id, int value, xid& status);
xid xf_write_latitude_code(xid group_id, int value, xid& status);
xid xf_write_longitude_code(xid group_id, int value, xid& status);
xid xf_write_utm_zone(xid group_id, int value, xid& status);
xid xf_write_spc_zone(xid group_id, int value, xid& status);
xid xf_write_hpgn_area(xid group_id, int value, xid& status);
xid xf_write_ellipse(xid group_id, int value, xid& status);
xid xf_write_latitude_value(xid group_id, double value, xid& status);
xid xf_write_longitude_value(xid group_id, double value, xid& status);
xid xf_write_major_r(xid group_id, double value, xid& status);
xid xf_write_minor_r(xid group_id, double value, xid& status);
xid xf_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute,
                          int& second, double julian, xid& status);

// ---- Groups and properties ------------------------------------------------------------

xid xf_object_name_length(xid object_id, int& length, xid& status);
/// The full name without its leading "/", cut to width - 1 characters; -1 for width < 2.
xid xf_object_name(xid object_id, int width, std::string& text, xid& status);
xid xf_write_property_uints(xid group_id, std::string_view name, int count,
                            std::span<const unsigned> values, int compression, xid& status);
xid xf_write_property_string(xid group_id, std::string_view name, std::string_view text,
                             xid& status);
xid xf_property_type(xid group_id, std::string_view name, int& code, xid& status);
xid xf_property_string_info(xid group_id, std::string_view name, int& count, int& width,
                            xid& status);
xid xf_read_property_strings(xid group_id, std::string_view name, int count, int width,
                             std::vector<std::string>& texts, xid& status);

// Counting and listing groups by kind: count first, then list with that count and width.
xid xf_count_scalar_datasets(xid start_id, int& count, int& width, xid& status);
xid xf_scalar_dataset_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                            xid& status);
xid xf_count_vector_datasets(xid start_id, int& count, int& width, xid& status);
xid xf_vector_dataset_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                            xid& status);
xid xf_count_multi_datasets_groups(xid start_id, int& count, int& width, xid& status);
xid xf_multi_datasets_group_paths(xid start_id, int count, int width,
                                  std::vector<std::string>& paths, xid& status);
xid xf_count_mesh_groups(xid start_id, int& count, int& width, xid& status);
xid xf_mesh_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
xid xf_count_grid_groups(xid start_id, int& count, int& width, xid& status);
xid xf_grid_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
xid xf_count_xsec_groups(xid start_id, int& count, int& width, xid& status);
xid xf_xsec_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
xid xf_count_path_groups(xid start_id, int& count, int& width, xid& status);
xid xf_path_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
xid xf_create_mesh_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
xid xf_create_grid_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
xid xf_create_xsec_group(xid parent_id, std::string_view path, xid& group_id, xid& status);

// ---- Datasets -------------------------------------------------------------------------

xid xf_setup_multi_datasets(std::string_view file_name, std::string_view group_path,
                            std::string_view subgroup_path, std::string_view guid, int mode,
                            xid& file_id, xid& group_id, xid& status);
xid xf_create_multi_datasets_group(xid parent_id, std::string_view path, std::string_view guid,
                                   xid& group_id, xid& status);
xid xf_read_guid(xid group_id, std::string& guid, xid& status);
xid xf_open_mesh_datasets_group(xid group_id, xid& datasets_id, xid& status);
xid xf_create_scalar_dataset_fill(xid parent_id, std::string_view path, std::string_view units,
                                  std::string_view time_units, float fill, int compression,
                                  xid& dataset_id, xid& status);
xid xf_extend_scalar_dataset(xid dataset_id, int count, xid& status);
xid xf_write_scalar_step_float_minmax(xid dataset_id, double time, int count,
                                      std::span<const float> values, float min, float max,
                                      xid& status);
xid xf_write_vector_step_float_minmax(xid dataset_id, double time, int count, int components,
                                      std::span<const float> values, float min, float max,
                                      xid& status);
/// The new step's number comes back in `step` (64-bit, never cut).
xid xf_write_scalar_step_header(xid dataset_id, double time, int count, float min, float max,
                                std::int64_t& step, xid& status);
xid xf_write_vector_step_header(xid dataset_id, double time, int count, int components, float min,
                                float max, std::int64_t& step, xid& status);
xid xf_write_scalar_step_values(xid dataset_id, int step, int count, int first,
                                std::span<const float> values, xid& status);
xid xf_write_vector_step_values(xid dataset_id, int step, int count, int components, int first,
                                int first_component, std::span<const float> values, xid& status);
xid xf_write_step_minmax_float(xid dataset_id, int step, float min, float max, xid& status);
xid xf_activity_step_header(xid dataset_id, int count, std::int64_t& step, xid& status);
xid xf_write_activity_step(xid dataset_id, int count, std::span<const unsigned char> flags,
                           xid& status);
xid xf_activity_step_values(xid dataset_id, std::int64_t step, int count, int first,
                            std::span<const unsigned char> flags, xid& status);
xid xf_write_scalar_at_indices_step(xid dataset_id, int step, int count,
                                    std::span<const int> indices, std::span<const float> values,
                                    xid& status);
xid xf_open_scalar_child(xid group_id, xid& status);
xid xf_open_vector_child(xid group_id, xid& status);
xid xf_write_group_reftime(xid group_id, double julian, xid& status);
xid xf_read_group_reftime(xid group_id, double& julian, xid& status);
xid xf_set_num_times(xid dataset_id, int count, xid& status);
xid xf_dataset_num_active(xid dataset_id, int& count, xid& status);
xid xf_dataset_num_components(xid dataset_id, int& count, xid& status);
xid xf_read_mins_float(xid dataset_id, int count, std::span<float> values, xid& status);
xid xf_read_maxs_float(xid dataset_id, int count, std::span<float> values, xid& status);
/// Activity flags of one step as 1 (active) or 0.
xid xf_read_activity_step(xid dataset_id, int step, int count, std::span<int> flags, xid& status);
xid xf_read_activity_range(xid dataset_id, int index, int first, int steps, std::span<int> flags,
                           xid& status);
xid xf_read_scalar_series_float(xid dataset_id, int index, int first, int steps,
                                std::span<float> values, xid& status);
xid xf_read_vector_series_float(xid dataset_id, int index, int first, int steps, int components,
                                std::span<float> values, xid& status);
xid xf_read_scalar_at_indices(xid dataset_id, int count, std::span<const int> indices, int first,
                              int steps, std::span<float> values, xid& status);
xid xf_write_dataset_location_ijk(xid dataset_id, int i, int j, int k, xid& status);
xid xf_read_dataset_location(xid dataset_id, int& location, xid& status);
xid xf_read_dataset_location_ij(xid dataset_id, int& i, int& j, xid& status);
xid xf_read_dataset_location_ijk(xid dataset_id, int& i, int& j, int& k, xid& status);
xid xf_read_local_coords(xid dataset_id, int& value, xid& status);

// ---- Mesh groups ----------------------------------------------------------------------

xid xf_write_element_count(xid mesh_id, int value, xid& status);
xid xf_write_node_count(xid mesh_id, int value, xid& status);
xid xf_write_element_type_all(xid mesh_id, int value, xid& status);
xid xf_write_element_types(xid mesh_id, int count, std::span<const int> types, int compression,
                           xid& status);
xid xf_write_element_nodes(xid mesh_id, int count, int nodes_per_element, std::span<const int> ids,
                           int compression, xid& status);
xid xf_write_node_x(xid mesh_id, int count, std::span<const double> values, int compression,
                    xid& status);
xid xf_write_node_y(xid mesh_id, int count, std::span<const double> values, xid& status);
xid xf_write_node_z(xid mesh_id, int count, std::span<const double> values, xid& status);
xid xf_read_element_count(xid mesh_id, int& value, xid& status);
xid xf_read_node_count(xid mesh_id, int& value, xid& status);
xid xf_read_max_element_nodes(xid mesh_id, int& value, xid& status);
xid xf_read_element_type_all(xid mesh_id, int& value, xid& status);
xid xf_are_elements_same_type(xid mesh_id, bool& same, xid& status);
xid xf_read_element_types(xid mesh_id, int count, std::span<int> types, xid& status);
xid xf_read_element_nodes(xid mesh_id, int count, int nodes_per_element, std::span<int> ids,
                          xid& status);
xid xf_read_node_x(xid mesh_id, int count, std::span<double> values, xid& status);
xid xf_read_node_y(xid mesh_id, int count, std::span<double> values, xid& status);
xid xf_read_node_z(xid mesh_id, int count, std::span<double> values, xid& status);
xid xf_create_mesh_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_get_mesh_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_create_mesh_node_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_get_mesh_node_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_create_mesh_element_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_get_mesh_element_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_create_grid_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_get_grid_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_create_grid_cell_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_get_grid_cell_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_create_grid_node_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_get_grid_node_property_group(xid group_id, xid& prop_id, xid& status);

// ---- Grid groups ----------------------------------------------------------------------

xid xf_write_grid_type(xid grid_id, int value, xid& status);
xid xf_write_grid_dimension_count(xid grid_id, int value, xid& status);
xid xf_write_extrude_type(xid grid_id, int value, xid& status);
xid xf_write_grid_orientation(xid grid_id, int value, xid& status);
xid xf_write_grid_comp_origin(xid grid_id, int value, xid& status);
xid xf_write_grid_direction(xid grid_id, int value, xid& status);
xid xf_write_grid_num_i(xid grid_id, int value, xid& status);
xid xf_write_grid_num_j(xid grid_id, int value, xid& status);
xid xf_write_grid_num_k(xid grid_id, int value, xid& status);
xid xf_write_grid_origin(xid grid_id, double x, double y, double z, xid& status);
xid xf_write_grid_bearing(xid grid_id, double value, xid& status);
xid xf_write_grid_dip(xid grid_id, double value, xid& status);
xid xf_write_grid_roll(xid grid_id, double value, xid& status);
xid xf_write_grid_coords_i(xid grid_id, int count, std::span<const double> values, xid& status);
xid xf_write_grid_coords_j(xid grid_id, int count, std::span<const double> values, xid& status);
xid xf_write_grid_coords_k(xid grid_id, int count, std::span<const double> values, xid& status);
xid xf_write_extrude_layers(xid grid_id, int layers, int count, std::span<const double> values,
                            xid& status);
xid xf_read_grid_type(xid grid_id, int& value, xid& status);
xid xf_read_extrude_type(xid grid_id, int& value, xid& status);
xid xf_read_grid_dimension_count(xid grid_id, int& value, xid& status);
xid xf_read_grid_orientation(xid grid_id, int& value, xid& status);
xid xf_read_grid_comp_origin(xid grid_id, int& value, xid& status);
xid xf_read_grid_direction(xid grid_id, int& value, xid& status);
xid xf_read_grid_num_i(xid grid_id, int& value, xid& status);
xid xf_read_grid_num_j(xid grid_id, int& value, xid& status);
xid xf_read_grid_num_k(xid grid_id, int& value, xid& status);
xid xf_read_extrude_layer_count(xid grid_id, int& value, xid& status);
xid xf_read_grid_origin(xid grid_id, double& x, double& y, double& z, xid& status);
xid xf_read_grid_bearing(xid grid_id, double& value, xid& status);
xid xf_read_grid_dip(xid grid_id, double& value, xid& status);
xid xf_read_grid_roll(xid grid_id, double& value, xid& status);
xid xf_grid_origin_defined(xid grid_id, bool& defined, xid& status);
xid xf_grid_bearing_defined(xid grid_id, bool& defined, xid& status);
xid xf_grid_dip_defined(xid grid_id, bool& defined, xid& status);
xid xf_grid_roll_defined(xid grid_id, bool& defined, xid& status);
xid xf_grid_comp_origin_defined(xid grid_id, bool& defined, xid& status);
xid xf_grid_direction_defined(xid grid_id, bool& defined, xid& status);
xid xf_read_grid_coords_i(xid grid_id, int count, std::span<double> values, xid& status);
xid xf_read_grid_coords_j(xid grid_id, int count, std::span<double> values, xid& status);
xid xf_read_grid_coords_k(xid grid_id, int count, std::span<double> values, xid& status);
xid xf_read_extrude_values(xid grid_id, int count, std::span<double> values, xid& status);

// ---- Geometric paths (paths and steps from 1) ----------------------------------------

xid xf_create_path_group(xid parent_id, std::string_view path, std::string_view guid,
                         int compression, xid& group_id, double null_value, xid& status);
xid xf_write_path_step(xid group_id, int dims, double time, int count,
                       std::span<const double> locations, xid& status);
xid xf_read_path_null_value(xid group_id, double& value, xid& status);
xid xf_read_path_count(xid group_id, int& value, xid& status);
xid xf_read_path_time_count(xid group_id, int& value, xid& status);
xid xf_read_path_dimension(xid group_id, int& value, xid& status);
xid xf_read_path_times(xid group_id, int count, std::span<double> times, xid& status);
xid xf_read_path_locations_at_time(xid group_id, int step, int first_path, int count,
                                   std::span<double> values, xid& status);
xid xf_read_path_locations_for_path(xid group_id, int path, int first_step, int count,
                                    std::span<double> values, xid& status);
xid xf_read_path_locations_for_paths(xid group_id, int m, std::span<const int> paths,
                                     int first_step, int count, std::span<double> values,
                                     xid& status);

// ---- Cross sections (sections and line-property definitions numbered from 1) ---------

xid xf_write_xsec_count(xid group_id, int count, int compression, xid& status);
xid xf_write_line_prop_count(xid group_id, int count, int compression, xid& status);
xid xf_read_xsec_count(xid group_id, int& count, xid& status);
xid xf_read_line_prop_count(xid group_id, int& count, xid& status);
xid xf_write_xsec_ids(xid group_id, int count, std::span<const int> values, int compression,
                      xid& status);
xid xf_read_xsec_ids(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_xsec_types(xid group_id, int count, std::span<const int> values, int compression,
                        xid& status);
xid xf_read_xsec_types(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_xsec_ptypes(xid group_id, int count, std::span<const int> values, int compression,
                         xid& status);
xid xf_read_xsec_ptypes(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_csdb_links(xid group_id, int count, std::span<const int> values, int compression,
                        xid& status);
xid xf_read_csdb_links(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_line_prop_ids(xid group_id, int count, std::span<const int> values, int compression,
                           xid& status);
xid xf_read_line_prop_ids(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_line_prop_categories(xid group_id, int count, std::span<const int> values,
                                  int compression, xid& status);
xid xf_read_line_prop_categories(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_line_prop_exclusive(xid group_id, int count, std::span<const int> values,
                                 int compression, xid& status);
xid xf_read_line_prop_exclusive(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_point_prop_ids(xid group_id, int count, std::span<const int> values, int compression,
                            xid& status);
xid xf_read_point_prop_ids(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_point_prop_exclusive(xid group_id, int count, std::span<const int> values,
                                  int compression, xid& status);
xid xf_read_point_prop_exclusive(xid group_id, int& count, std::span<int> values, xid& status);
xid xf_write_stations(xid group_id, int count, std::span<const double> values, int compression,
                      xid& status);
xid xf_read_stations(xid group_id, int& count, std::span<double> values, xid& status);
xid xf_write_line_prop_fdefaults(xid group_id, int count, std::span<const double> values,
                                 int compression, xid& status);
xid xf_read_line_prop_fdefaults(xid group_id, int& count, std::span<double> values, xid& status);
xid xf_write_xsec_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status);
xid xf_write_topo_ids(xid group_id, int count, const std::vector<std::string>& texts, int width,
                      int /*unused*/, xid& status);
xid xf_write_xsec_notes(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status);
xid xf_write_line_prop_names(xid group_id, int count, const std::vector<std::string>& texts,
                             int width, int /*unused*/, xid& status);
xid xf_write_line_prop_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                                    int width, int /*unused*/, xid& status);
xid xf_write_point_prop_names(xid group_id, int count, const std::vector<std::string>& texts,
                              int width, int /*unused*/, xid& status);
xid xf_write_point_prop_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                                     int width, int /*unused*/, xid& status);
xid xf_write_topo_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status);
xid xf_write_topo_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                               int width, int /*unused*/, xid& status);
xid xf_write_reach_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                         xid& status);
xid xf_read_xsec_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status);
xid xf_read_reach_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                        xid& status);
xid xf_read_xsec_notes(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status);
xid xf_read_line_prop_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                            xid& status);
xid xf_read_line_prop_descriptions(xid group_id, int& count, std::vector<std::string>& texts,
                                   int& width, xid& status);
xid xf_read_point_prop_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                             xid& status);
xid xf_read_point_prop_descriptions(xid group_id, int& count, std::vector<std::string>& texts,
                                    int& width, xid& status);
xid xf_read_topo_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status);
xid xf_read_topo_descriptions(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                              xid& status);
/// Note the order: count, width, then the texts.
xid xf_read_topo_ids(xid group_id, int& count, int& width, std::vector<std::string>& texts,
                     xid& status);
xid xf_xsec_names_size(xid group_id, int& count, int& width, xid& status);
xid xf_reach_names_size(xid group_id, int& count, int& width, xid& status);
xid xf_topo_ids_size(xid group_id, int& count, int& width, xid& status);
xid xf_xsec_notes_size(xid group_id, int& count, int& width, xid& status);
xid xf_line_prop_names_size(xid group_id, int& count, int& width, xid& status);
xid xf_line_prop_descriptions_size(xid group_id, int& count, int& width, xid& status);
xid xf_point_prop_names_size(xid group_id, int& count, int& width, xid& status);
xid xf_point_prop_descriptions_size(xid group_id, int& count, int& width, xid& status);
xid xf_topo_names_size(xid group_id, int& count, int& width, xid& status);
xid xf_topo_descriptions_size(xid group_id, int& count, int& width, xid& status);
xid xf_write_xsec_geometry_x(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
xid xf_read_xsec_geometry_x(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
xid xf_write_xsec_geometry_y(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
xid xf_read_xsec_geometry_y(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
xid xf_write_xsec_geometry_d(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
xid xf_read_xsec_geometry_d(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
xid xf_write_xsec_geometry_z(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
xid xf_read_xsec_geometry_z(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
xid xf_write_line_prop_from(xid group_id, int section, int count, std::span<const double> values,
                            int compression, xid& status);
xid xf_read_line_prop_from(xid group_id, int section, int& count, std::span<double> values,
                           xid& status);
xid xf_write_line_prop_to(xid group_id, int section, int count, std::span<const double> values,
                          int compression, xid& status);
xid xf_read_line_prop_to(xid group_id, int section, int& count, std::span<double> values,
                         xid& status);
xid xf_write_line_prop_fvalue(xid group_id, int section, int count, std::span<const double> values,
                              int compression, xid& status);
xid xf_read_line_prop_fvalue(xid group_id, int section, int& count, std::span<double> values,
                             xid& status);
xid xf_write_point_prop_measures(xid group_id, int section, int count,
                                 std::span<const double> values, int compression, xid& status);
xid xf_read_point_prop_measures(xid group_id, int section, int& count, std::span<double> values,
                                xid& status);
xid xf_write_line_prop_type(xid group_id, int section, int count, std::span<const int> values,
                            int compression, xid& status);
xid xf_read_line_prop_type(xid group_id, int section, int& count, std::span<int> values,
                           xid& status);
xid xf_write_line_prop_ivalue(xid group_id, int section, int count, std::span<const int> values,
                              int compression, xid& status);
xid xf_read_line_prop_ivalue(xid group_id, int section, int& count, std::span<int> values,
                             xid& status);
xid xf_write_point_prop_types(xid group_id, int section, int count, std::span<const int> values,
                              int compression, xid& status);
xid xf_read_point_prop_types(xid group_id, int section, int& count, std::span<int> values,
                             xid& status);
xid xf_write_enum_count(xid group_id, int line_prop, int count, int compression, xid& status);
xid xf_read_enum_count(xid group_id, int line_prop, int& count, xid& status);
xid xf_write_enum_ids(xid group_id, int line_prop, int count, std::span<const int> values,
                      int compression, xid& status);
xid xf_read_enum_ids(xid group_id, int line_prop, int& count, std::span<int> values, xid& status);
xid xf_write_enum_values(xid group_id, int line_prop, int count, std::span<const int> values,
                         int compression, xid& status);
xid xf_read_enum_values(xid group_id, int line_prop, int& count, std::span<int> values,
                        xid& status);
xid xf_write_enum_names(xid group_id, int line_prop, int count,
                        const std::vector<std::string>& texts, int width, xid& status);
xid xf_read_enum_names(xid group_id, int line_prop, int& count, std::vector<std::string>& texts,
                       int& width, xid& status);
xid xf_enum_names_size(xid group_id, int line_prop, int& count, int& width, xid& status);

// ---- Metadata text (library-allocated texts come back as strings) -------------------

xid xf_read_metadata_text(xid group_id, std::string& text, xid& status);
xid xf_read_profile_text(xid group_id, std::string& text, xid& status);
xid xf_read_source_text(xid group_id, std::string& text, xid& status);
xid xf_read_spatial_text(xid group_id, std::string& text, xid& status);

}  // namespace qel
