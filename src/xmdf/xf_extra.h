// The calling layer's operations that the models do not call (those: xmdf/xf.h); tests
// and tools reach the rest of the library through them, with the conventions of xf.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xmdf/xf.h"
#include "xmdf/xmdf.h"

namespace qel {

// ---- Library and files ----------------------------------------------------------------

/// Closes HDF5; the library starts afresh at its next use (after every file is closed). Status 0.
xid xf_close_library(xid& status);
/// The library version (2.0); status 1.
xid xf_library_version(float& version, xid& status);
/// Creates a model-data file held in memory only (nothing reaches the disk, it vanishes when
/// closed); into `file_id`, status as xmdf_create_file_in_memory.
xid xf_create_file_in_memory(std::string_view name, xid& file_id, xid& status);
/// Reads the file's "File Version" (2.0 for the files this library writes); status as
/// xmdf_read_file_version.
xid xf_read_file_version(xid file_id, float& version, xid& status);
/// The number of objects open in a file (the file itself included); status as
/// xmdf_open_object_count.
xid xf_open_object_count(xid file_id, int& count, xid& status);
/// Closes every object open in a file, the file included; status as xmdf_close_all_objects.
xid xf_close_all_objects(xid file_id, xid& status);

// ---- Coordinate group -----------------------------------------------------------------

/// Creates the file's "Coordinates" group (layout version 2); status as
/// xmdf_create_coordinate_group.
xid xf_create_coordinate_group(xid file_id, xid& group_id, xid& status);
/// Writes the projection as a "WKT" text; status as xmdf_write_wkt.
xid xf_write_wkt(xid group_id, std::string_view text, xid& status);
/// Reads the horizontal datum code; status as xmdf_read_horizontal_datum.
xid xf_read_horizontal_datum(xid group_id, int& value, xid& status);
/// Reads the latitude code ("Latitude" as an integer); status as xmdf_read_latitude_code.
xid xf_read_latitude_code(xid group_id, int& value, xid& status);
/// Reads the longitude code ("Longitude" as an integer); status as xmdf_read_longitude_code.
xid xf_read_longitude_code(xid group_id, int& value, xid& status);
/// Reads the UTM zone; status as xmdf_read_utm_zone.
xid xf_read_utm_zone(xid group_id, int& value, xid& status);
/// Reads the state plane zone; status as xmdf_read_spc_zone.
xid xf_read_spc_zone(xid group_id, int& value, xid& status);
/// Reads the high-precision geodetic network area code; status as xmdf_read_hpgn_area.
xid xf_read_hpgn_area(xid group_id, int& value, xid& status);
/// Reads the ellipsoid code; status as xmdf_read_ellipse.
xid xf_read_ellipse(xid group_id, int& value, xid& status);
/// Reads the latitude of the projection's origin; status as xmdf_read_latitude_value.
xid xf_read_latitude_value(xid group_id, double& value, xid& status);
/// Reads the longitude of the projection's origin; status as xmdf_read_longitude_value.
xid xf_read_longitude_value(xid group_id, double& value, xid& status);
/// Reads the ellipsoid's major radius; status as xmdf_read_major_r.
xid xf_read_major_r(xid group_id, double& value, xid& status);
/// Reads the ellipsoid's minor radius; status as xmdf_read_minor_r.
xid xf_read_minor_r(xid group_id, double& value, xid& status);
/// Writes the horizontal datum code; status as xmdf_write_horizontal_datum.
xid xf_write_horizontal_datum(xid group_id, int value, xid& status);
/// Writes the horizontal units code; status as xmdf_write_horizontal_units.
xid xf_write_horizontal_units(xid group_id, int value, xid& status);
/// Writes the vertical datum code; status as xmdf_write_vertical_datum.
xid xf_write_vertical_datum(xid group_id, int value, xid& status);
/// Writes the vertical units code; status as xmdf_write_vertical_units.
xid xf_write_vertical_units(xid group_id, int value, xid& status);
/// Writes the latitude code ("Latitude" as an integer); status as xmdf_write_latitude_code.
xid xf_write_latitude_code(xid group_id, int value, xid& status);
/// Writes the longitude code ("Longitude" as an integer); status as xmdf_write_longitude_code.
xid xf_write_longitude_code(xid group_id, int value, xid& status);
/// Writes the UTM zone; status as xmdf_write_utm_zone.
xid xf_write_utm_zone(xid group_id, int value, xid& status);
/// Writes the state plane zone; status as xmdf_write_spc_zone.
xid xf_write_spc_zone(xid group_id, int value, xid& status);
/// Writes the high-precision geodetic network area code; status as xmdf_write_hpgn_area.
xid xf_write_hpgn_area(xid group_id, int value, xid& status);
/// Writes the ellipsoid code; status as xmdf_write_ellipse.
xid xf_write_ellipse(xid group_id, int value, xid& status);
/// Writes the latitude of the projection's origin; status as xmdf_write_latitude_value.
xid xf_write_latitude_value(xid group_id, double value, xid& status);
/// Writes the longitude of the projection's origin; status as xmdf_write_longitude_value.
xid xf_write_longitude_value(xid group_id, double value, xid& status);
/// Writes the ellipsoid's major radius; status as xmdf_write_major_r.
xid xf_write_major_r(xid group_id, double value, xid& status);
/// Writes the ellipsoid's minor radius; status as xmdf_write_minor_r.
xid xf_write_minor_r(xid group_id, double value, xid& status);
/// The calendar date and time of a Julian day; status as xmdf_julian_to_calendar.
xid xf_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute,
                          int& second, double julian, xid& status);

// ---- Groups and properties ------------------------------------------------------------

/// The length of an object's absolute name (with its leading "/"); status as
/// xmdf_object_name_length.
xid xf_object_name_length(xid object_id, int& length, xid& status);
/// The full name of an object without its leading "/", cut to `width` - 1 characters; status 0, -1
/// for width < 2, else negative on failure.
xid xf_object_name(xid object_id, int width, std::string& text, xid& status);
/// Writes a property of unsigned integers; status as xmdf_write_property_uints.
xid xf_write_property_uints(xid group_id, std::string_view name, int count,
                            std::span<const unsigned> values, int compression, xid& status);
/// Writes `text` (trailing blanks removed) as a property `name` of one text; status as
/// xmdf_write_property_strings.
xid xf_write_property_string(xid group_id, std::string_view name, std::string_view text,
                             xid& status);
/// The type code of property `name` (1 int, 2 float, 3 double, 4 text, 5 unsigned, 11 other);
/// status 1, negative when absent.
xid xf_property_type(xid group_id, std::string_view name, int& code, xid& status);
/// The number of texts of a text property and their stored width; status as
/// xmdf_property_string_info.
xid xf_property_string_info(xid group_id, std::string_view name, int& count, int& width,
                            xid& status);
/// Reads the `count` texts of text property `name`, stored at most `width` bytes wide; status as
/// xmdf_read_property_strings.
xid xf_read_property_strings(xid group_id, std::string_view name, int count, int width,
                             std::vector<std::string>& texts, xid& status);

// Counting and listing groups by kind: count first, then list with that count and width.

/// Counts the scalar dataset groups below a file or group; status as xmdf_count_scalar_datasets.
xid xf_count_scalar_datasets(xid start_id, int& count, int& width, xid& status);
/// Lists the paths of the scalar dataset groups below a file or group; status as
/// xmdf_scalar_dataset_paths.
xid xf_scalar_dataset_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                            xid& status);
/// Counts the vector dataset groups below a file or group; status as xmdf_count_vector_datasets.
xid xf_count_vector_datasets(xid start_id, int& count, int& width, xid& status);
/// Lists the paths of the vector dataset groups below a file or group; status as
/// xmdf_vector_dataset_paths.
xid xf_vector_dataset_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                            xid& status);
/// Counts the dataset containers ("MULTI DATASETS") below a file or group; status as
/// xmdf_count_multi_datasets_groups.
xid xf_count_multi_datasets_groups(xid start_id, int& count, int& width, xid& status);
/// Lists the paths of the dataset containers below a file or group; status as
/// xmdf_multi_datasets_group_paths.
xid xf_multi_datasets_group_paths(xid start_id, int count, int width,
                                  std::vector<std::string>& paths, xid& status);
/// Counts the mesh groups below a file or group; status as xmdf_count_mesh_groups.
xid xf_count_mesh_groups(xid start_id, int& count, int& width, xid& status);
/// Lists the paths of the mesh groups below a file or group; status as xmdf_mesh_group_paths.
xid xf_mesh_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
/// Counts the grid groups below a file or group; status as xmdf_count_grid_groups.
xid xf_count_grid_groups(xid start_id, int& count, int& width, xid& status);
/// Lists the paths of the grid groups below a file or group; status as xmdf_grid_group_paths.
xid xf_grid_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
/// Counts the cross-section groups below a file or group; status as xmdf_count_xsec_groups.
xid xf_count_xsec_groups(xid start_id, int& count, int& width, xid& status);
/// Lists the paths of the cross-section groups below a file or group; status as
/// xmdf_xsec_group_paths.
xid xf_xsec_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
/// Counts the geometric-path groups below a file or group; status as xmdf_count_path_groups.
xid xf_count_path_groups(xid start_id, int& count, int& width, xid& status);
/// Lists the paths of the geometric-path groups below a file or group; status as
/// xmdf_path_group_paths.
xid xf_path_group_paths(xid start_id, int count, int width, std::vector<std::string>& paths,
                        xid& status);
/// Creates a mesh group with its "Nodes" and "Elements" subgroups; status as
/// xmdf_create_mesh_group.
xid xf_create_mesh_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
/// Opens or creates a grid group; status as xmdf_create_grid_group.
xid xf_create_grid_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
/// Creates a cross-section group with its five subgroups; status as xmdf_create_xsec_group.
xid xf_create_xsec_group(xid parent_id, std::string_view path, xid& group_id, xid& status);

// ---- Datasets -------------------------------------------------------------------------

/// Opens (or creates) a file and its dataset container ready for writing; status as
/// xmdf_setup_multi_datasets.
xid xf_setup_multi_datasets(std::string_view file_name, std::string_view group_path,
                            std::string_view subgroup_path, std::string_view guid, MultiDatasetsMode mode,
                            xid& file_id, xid& group_id, xid& status);
/// Creates a dataset container at a path with its "Guid"; status as
/// xmdf_create_multi_datasets_group.
xid xf_create_multi_datasets_group(xid parent_id, std::string_view path, std::string_view guid,
                                   xid& group_id, xid& status);
/// The "Guid" text of a dataset container; status as xmdf_read_guid.
xid xf_read_guid(xid group_id, std::string& guid, xid& status);
/// Opens the "Datasets" container of a mesh or grid group, creating it when absent; status as
/// xmdf_open_mesh_datasets_group.
xid xf_open_mesh_datasets_group(xid group_id, xid& datasets_id, xid& status);
/// Creates a scalar dataset group whose values can be widened later, the new room holding `fill`;
/// status as xmdf_create_scalar_dataset_fill.
xid xf_create_scalar_dataset_fill(xid parent_id, std::string_view path, std::string_view units,
                                  std::string_view time_units, float fill, int compression,
                                  xid& dataset_id, xid& status);
/// Widens every step of a scalar dataset group to `count` values, the new ones holding its fill
/// value; status as xmdf_extend_scalar_dataset.
xid xf_extend_scalar_dataset(xid dataset_id, int count, xid& status);
/// One step of `count` single-precision values at `time` with the minimum and maximum given; status
/// as xmdf_write_scalar_step_float_minmax.
xid xf_write_scalar_step_float_minmax(xid dataset_id, double time, int count,
                                      std::span<const float> values, float min, float max,
                                      xid& status);
/// One step of `count` locations of `components` single-precision components at `time`, with the
/// minimum and maximum magnitudes given; status as xmdf_write_vector_step_float_minmax.
xid xf_write_vector_step_float_minmax(xid dataset_id, double time, int count, int components,
                                      std::span<const float> values, float min, float max,
                                      xid& status);
/// Starts a scalar step written in portions: its time, minimum, maximum and room for `count`
/// values; status as xmdf_write_scalar_step_header. The new step's number comes back in `step`
/// (64-bit, never cut).
xid xf_write_scalar_step_header(xid dataset_id, double time, int count, float min, float max,
                                std::int64_t& step, xid& status);
/// Starts a vector step written in portions: its time, extremes and room for `count` locations of
/// `components` components; status as xmdf_write_vector_step_header.
xid xf_write_vector_step_header(xid dataset_id, double time, int count, int components, float min,
                                float max, std::int64_t& step, xid& status);
/// Writes `count` values of step `step` from location `first` (both from 1); status as
/// xmdf_write_scalar_step_values.
xid xf_write_scalar_step_values(xid dataset_id, int step, int count, int first,
                                std::span<const float> values, xid& status);
/// Writes `count` locations of `components` components of step `step` from location `first` and
/// component `first_component` (all from 1); status as xmdf_write_vector_step_values.
xid xf_write_vector_step_values(xid dataset_id, int step, int count, int components, int first,
                                int first_component, std::span<const float> values, xid& status);
/// Rewrites the minimum and maximum of step `step` (from 1); status as
/// xmdf_write_step_minmax_float.
xid xf_write_step_minmax_float(xid dataset_id, int step, float min, float max, xid& status);
/// Makes room for the activity flags of the latest step; status as xmdf_activity_step_header.
xid xf_activity_step_header(xid dataset_id, int count, std::int64_t& step, xid& status);
/// Writes the activity flags (1 active, 0 not) of `count` locations for the latest step; status as
/// xmdf_write_activity_step.
xid xf_write_activity_step(xid dataset_id, int count, std::span<const unsigned char> flags,
                           xid& status);
/// Writes `count` activity flags of step `step` from location `first` (both from 1); status as
/// xmdf_activity_step_values.
xid xf_activity_step_values(xid dataset_id, std::int64_t step, int count, int first,
                            std::span<const unsigned char> flags, xid& status);
/// Writes `count` values at the listed locations `indices` (from 1) of step `step` and updates its
/// extremes; status as xmdf_write_scalar_at_indices_step.
xid xf_write_scalar_at_indices_step(xid dataset_id, int step, int count,
                                    std::span<const int> indices, std::span<const float> values,
                                    xid& status);
/// Opens the child "DATASET SCALAR" of a group; its identifier, or a negative HDF5 status; status
/// as xmdf_open_scalar_child.
xid xf_open_scalar_child(xid group_id, xid& status);
/// Opens the child "DATASET VECTOR" of a group; its identifier, or a negative HDF5 status; status
/// as xmdf_open_vector_child.
xid xf_open_vector_child(xid group_id, xid& status);
/// As xmdf_write_reftime, for any group; status as xmdf_write_group_reftime.
xid xf_write_group_reftime(xid group_id, double julian, xid& status);
/// As xmdf_read_reftime, for any group; status as xmdf_read_group_reftime.
xid xf_read_group_reftime(xid group_id, double& julian, xid& status);
/// Sets the number of valid steps of a dataset group, hiding the later ones; status as
/// xmdf_set_num_times.
xid xf_set_num_times(xid dataset_id, int count, xid& status);
/// The number of activity flags per step of a dataset group; status as xmdf_dataset_num_active.
xid xf_dataset_num_active(xid dataset_id, int& count, xid& status);
/// The number of components of a vector dataset group; status as xmdf_dataset_num_components.
xid xf_dataset_num_components(xid dataset_id, int& count, xid& status);
/// The minimum of each of the `count` valid steps as single precision; status as
/// xmdf_read_mins_float.
xid xf_read_mins_float(xid dataset_id, int count, std::span<float> values, xid& status);
/// The maximum of each of the `count` valid steps as single precision; status as
/// xmdf_read_maxs_float.
xid xf_read_maxs_float(xid dataset_id, int count, std::span<float> values, xid& status);
/// The `count` activity flags of step `step` (from 1), as integers 1 (active) or 0; status as
/// xmdf_read_activity_step.
xid xf_read_activity_step(xid dataset_id, int step, int count, std::span<int> flags, xid& status);
/// The activity flags of location `index` over `steps` steps from step `first` (all from 1), as
/// integers 1 (active) or 0; status as xmdf_read_activity_range.
xid xf_read_activity_range(xid dataset_id, int index, int first, int steps, std::span<int> flags,
                           xid& status);
/// The values of location `index` over `steps` steps from step `first` (all from 1); status as
/// xmdf_read_scalar_series_float.
xid xf_read_scalar_series_float(xid dataset_id, int index, int first, int steps,
                                std::span<float> values, xid& status);
/// The `components` values of location `index` over `steps` steps from step `first` (all from 1),
/// step-major; status as xmdf_read_vector_series_float.
xid xf_read_vector_series_float(xid dataset_id, int index, int first, int steps, int components,
                                std::span<float> values, xid& status);
/// The values of the `count` listed locations `indices` (from 1) over `steps` steps from step
/// `first`, step-major; status as xmdf_read_scalar_at_indices.
xid xf_read_scalar_at_indices(xid dataset_id, int count, std::span<const int> indices, int first,
                              int steps, std::span<float> values, xid& status);
/// Writes the location codes of a dataset's i, j and k components; status as
/// xmdf_write_dataset_location_ijk.
xid xf_write_dataset_location_ijk(xid dataset_id, int i, int j, int k, xid& status);
/// Reads the location code of a dataset; status as xmdf_read_dataset_location.
xid xf_read_dataset_location(xid dataset_id, int& location, xid& status);
/// Reads the location codes of a dataset's i and j components; status as
/// xmdf_read_dataset_location_ij.
xid xf_read_dataset_location_ij(xid dataset_id, int& i, int& j, xid& status);
/// Reads the location codes of a dataset's i, j and k components; status as
/// xmdf_read_dataset_location_ijk.
xid xf_read_dataset_location_ijk(xid dataset_id, int& i, int& j, int& k, xid& status);
/// Whether a dataset's vectors are in the grid's local directions; status as
/// xmdf_read_local_coords.
xid xf_read_local_coords(xid dataset_id, int& value, xid& status);

// ---- Mesh groups ----------------------------------------------------------------------

/// Writes the number of elements of a mesh; status as xmdf_write_element_count.
xid xf_write_element_count(xid mesh_id, int value, xid& status);
/// Writes the number of nodes of a mesh; status as xmdf_write_node_count.
xid xf_write_node_count(xid mesh_id, int value, xid& status);
/// Writes one element type for every element of a mesh; status as xmdf_write_element_type_all.
xid xf_write_element_type_all(xid mesh_id, int value, xid& status);
/// Writes the type of each of `count` elements; status as xmdf_write_element_types.
xid xf_write_element_types(xid mesh_id, int count, std::span<const int> types, int compression,
                           xid& status);
/// Writes the node numbers of `count` elements, `nodes_per_element` each, element-major; status as
/// xmdf_write_element_nodes.
xid xf_write_element_nodes(xid mesh_id, int count, int nodes_per_element, std::span<const int> ids,
                           int compression, xid& status);
/// Creates the mesh's node table and writes the x coordinates of its `count` nodes; status as
/// xmdf_write_node_x.
xid xf_write_node_x(xid mesh_id, int count, std::span<const double> values, int compression,
                    xid& status);
/// Writes the y coordinates of the `count` nodes; status as xmdf_write_node_y.
xid xf_write_node_y(xid mesh_id, int count, std::span<const double> values, xid& status);
/// Writes the z coordinates of the `count` nodes; status as xmdf_write_node_z.
xid xf_write_node_z(xid mesh_id, int count, std::span<const double> values, xid& status);
/// Reads the number of elements of a mesh; status as xmdf_read_element_count.
xid xf_read_element_count(xid mesh_id, int& value, xid& status);
/// Reads the number of nodes of a mesh; status as xmdf_read_node_count.
xid xf_read_node_count(xid mesh_id, int& value, xid& status);
/// Reads the number of node slots per element of a mesh; status as xmdf_read_max_element_nodes.
xid xf_read_max_element_nodes(xid mesh_id, int& value, xid& status);
/// Reads the one type of every element; status as xmdf_read_element_type_all.
xid xf_read_element_type_all(xid mesh_id, int& value, xid& status);
/// Whether every element of a mesh has one type; status as xmdf_are_elements_same_type.
xid xf_are_elements_same_type(xid mesh_id, bool& same, xid& status);
/// Reads the type of each of `count` elements; status as xmdf_read_element_types.
xid xf_read_element_types(xid mesh_id, int count, std::span<int> types, xid& status);
/// Reads the node numbers of `count` elements, `nodes_per_element` each, element-major; status as
/// xmdf_read_element_nodes.
xid xf_read_element_nodes(xid mesh_id, int count, int nodes_per_element, std::span<int> ids,
                          xid& status);
/// Reads the x coordinates of the `count` nodes; status as xmdf_read_node_x.
xid xf_read_node_x(xid mesh_id, int count, std::span<double> values, xid& status);
/// Reads the y coordinates of the `count` nodes; status as xmdf_read_node_y.
xid xf_read_node_y(xid mesh_id, int count, std::span<double> values, xid& status);
/// Reads the z coordinates of the `count` nodes; status as xmdf_read_node_z.
xid xf_read_node_z(xid mesh_id, int count, std::span<double> values, xid& status);
/// Opens the "PROPERTIES" group of a mesh, creating it when absent; status as
/// xmdf_create_mesh_property_group.
xid xf_create_mesh_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the "PROPERTIES" group of a mesh, creating it when absent; status as
/// xmdf_get_mesh_property_group.
xid xf_get_mesh_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a mesh's nodes, creating it when absent; status as
/// xmdf_create_mesh_node_property_group.
xid xf_create_mesh_node_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a mesh's nodes, creating it when absent; status as
/// xmdf_get_mesh_node_property_group.
xid xf_get_mesh_node_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a mesh's elements, creating it when absent; status as
/// xmdf_create_mesh_element_property_group.
xid xf_create_mesh_element_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a mesh's elements, creating it when absent; status as
/// xmdf_get_mesh_element_property_group.
xid xf_get_mesh_element_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the "PROPERTIES" group of a grid, creating it when absent; status as
/// xmdf_create_grid_property_group.
xid xf_create_grid_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the "PROPERTIES" group of a grid, creating it when absent; status as
/// xmdf_get_grid_property_group.
xid xf_get_grid_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a grid's cells, creating it when absent; status as
/// xmdf_create_grid_cell_property_group.
xid xf_create_grid_cell_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a grid's cells, creating it when absent; status as
/// xmdf_get_grid_cell_property_group.
xid xf_get_grid_cell_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a grid's nodes, creating it when absent; status as
/// xmdf_create_grid_node_property_group.
xid xf_create_grid_node_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the property group of a grid's nodes, creating it when absent; status as
/// xmdf_get_grid_node_property_group.
xid xf_get_grid_node_property_group(xid group_id, xid& prop_id, xid& status);

// ---- Grid groups ----------------------------------------------------------------------

/// Writes the grid type code (0 to 3); status as xmdf_write_grid_type.
xid xf_write_grid_type(xid grid_id, int value, xid& status);
/// Writes the number of grid dimensions (2 or 3); status as xmdf_write_grid_dimension_count.
xid xf_write_grid_dimension_count(xid grid_id, int value, xid& status);
/// Writes the extrusion type code (0 to 3); status as xmdf_write_extrude_type.
xid xf_write_extrude_type(xid grid_id, int value, xid& status);
/// Writes the grid orientation code (0 or 1); status as xmdf_write_grid_orientation.
xid xf_write_grid_orientation(xid grid_id, int value, xid& status);
/// Writes the grid's computational origin code; status as xmdf_write_grid_comp_origin.
xid xf_write_grid_comp_origin(xid grid_id, int value, xid& status);
/// Writes the grid's direction code; status as xmdf_write_grid_direction.
xid xf_write_grid_direction(xid grid_id, int value, xid& status);
/// Writes the grid's number of cells along i; status as xmdf_write_grid_num_i.
xid xf_write_grid_num_i(xid grid_id, int value, xid& status);
/// Writes the grid's number of cells along j; status as xmdf_write_grid_num_j.
xid xf_write_grid_num_j(xid grid_id, int value, xid& status);
/// Writes the grid's number of cells along k; status as xmdf_write_grid_num_k.
xid xf_write_grid_num_k(xid grid_id, int value, xid& status);
/// Writes the grid's origin (x, y, z); status as xmdf_write_grid_origin.
xid xf_write_grid_origin(xid grid_id, double x, double y, double z, xid& status);
/// Writes the grid's bearing; status as xmdf_write_grid_bearing.
xid xf_write_grid_bearing(xid grid_id, double value, xid& status);
/// Writes the grid's dip; status as xmdf_write_grid_dip.
xid xf_write_grid_dip(xid grid_id, double value, xid& status);
/// Writes the grid's roll; status as xmdf_write_grid_roll.
xid xf_write_grid_roll(xid grid_id, double value, xid& status);
/// Writes the grid's `count` coordinates along i; status as xmdf_write_grid_coords_i.
xid xf_write_grid_coords_i(xid grid_id, int count, std::span<const double> values, xid& status);
/// Writes the grid's `count` coordinates along j; status as xmdf_write_grid_coords_j.
xid xf_write_grid_coords_j(xid grid_id, int count, std::span<const double> values, xid& status);
/// Writes the grid's `count` coordinates along k; status as xmdf_write_grid_coords_k.
xid xf_write_grid_coords_k(xid grid_id, int count, std::span<const double> values, xid& status);
/// Writes the number of extrusion layers and their `count` values; status as
/// xmdf_write_extrude_layers.
xid xf_write_extrude_layers(xid grid_id, int layers, int count, std::span<const double> values,
                            xid& status);
/// Reads the grid type code; status as xmdf_read_grid_type.
xid xf_read_grid_type(xid grid_id, int& value, xid& status);
/// Reads the extrusion type code; status as xmdf_read_extrude_type.
xid xf_read_extrude_type(xid grid_id, int& value, xid& status);
/// Reads the number of grid dimensions; status as xmdf_read_grid_dimension_count.
xid xf_read_grid_dimension_count(xid grid_id, int& value, xid& status);
/// Reads the grid orientation code; status as xmdf_read_grid_orientation.
xid xf_read_grid_orientation(xid grid_id, int& value, xid& status);
/// Reads the grid's computational origin code; status as xmdf_read_grid_comp_origin.
xid xf_read_grid_comp_origin(xid grid_id, int& value, xid& status);
/// Reads the grid's direction code; status as xmdf_read_grid_direction.
xid xf_read_grid_direction(xid grid_id, int& value, xid& status);
/// Reads the grid's number of cells along i; status as xmdf_read_grid_num_i.
xid xf_read_grid_num_i(xid grid_id, int& value, xid& status);
/// Reads the grid's number of cells along j; status as xmdf_read_grid_num_j.
xid xf_read_grid_num_j(xid grid_id, int& value, xid& status);
/// Reads the grid's number of cells along k; status as xmdf_read_grid_num_k.
xid xf_read_grid_num_k(xid grid_id, int& value, xid& status);
/// Reads the number of extrusion layers; status as xmdf_read_extrude_layer_count.
xid xf_read_extrude_layer_count(xid grid_id, int& value, xid& status);
/// Reads the grid's origin (x, y, z); status as xmdf_read_grid_origin.
xid xf_read_grid_origin(xid grid_id, double& x, double& y, double& z, xid& status);
/// Reads the grid's bearing; status as xmdf_read_grid_bearing.
xid xf_read_grid_bearing(xid grid_id, double& value, xid& status);
/// Reads the grid's dip; status as xmdf_read_grid_dip.
xid xf_read_grid_dip(xid grid_id, double& value, xid& status);
/// Reads the grid's roll; status as xmdf_read_grid_roll.
xid xf_read_grid_roll(xid grid_id, double& value, xid& status);
/// Whether the grid has an origin; status as xmdf_grid_origin_defined.
xid xf_grid_origin_defined(xid grid_id, bool& defined, xid& status);
/// Whether the grid has a bearing; status as xmdf_grid_bearing_defined.
xid xf_grid_bearing_defined(xid grid_id, bool& defined, xid& status);
/// Whether the grid has a dip; status as xmdf_grid_dip_defined.
xid xf_grid_dip_defined(xid grid_id, bool& defined, xid& status);
/// Whether the grid has a roll; status as xmdf_grid_roll_defined.
xid xf_grid_roll_defined(xid grid_id, bool& defined, xid& status);
/// Whether the grid has a computational origin; status as xmdf_grid_comp_origin_defined.
xid xf_grid_comp_origin_defined(xid grid_id, bool& defined, xid& status);
/// Whether the grid has a direction; status as xmdf_grid_direction_defined.
xid xf_grid_direction_defined(xid grid_id, bool& defined, xid& status);
/// Reads the grid's `count` coordinates along i; status as xmdf_read_grid_coords_i.
xid xf_read_grid_coords_i(xid grid_id, int count, std::span<double> values, xid& status);
/// Reads the grid's `count` coordinates along j; status as xmdf_read_grid_coords_j.
xid xf_read_grid_coords_j(xid grid_id, int count, std::span<double> values, xid& status);
/// Reads the grid's `count` coordinates along k; status as xmdf_read_grid_coords_k.
xid xf_read_grid_coords_k(xid grid_id, int count, std::span<double> values, xid& status);
/// Reads the grid's `count` extrusion values; status as xmdf_read_extrude_values.
xid xf_read_extrude_values(xid grid_id, int count, std::span<double> values, xid& status);

// ---- Geometric paths (paths and steps from 1) ----------------------------------------

/// Creates a geometric-path group with its "Guid", compression level (-1 none, 0 to 9) and the null
/// value of a path without a position; status as xmdf_create_path_group.
xid xf_create_path_group(xid parent_id, std::string_view path, std::string_view guid,
                         int compression, xid& group_id, double null_value, xid& status);
/// Appends a step at `time`: `count` paths of `dims` coordinates each, path-major; status as
/// xmdf_write_path_step.
xid xf_write_path_step(xid group_id, int dims, double time, int count,
                       std::span<const double> locations, xid& status);
/// Reads the null value of a path group; status as xmdf_read_path_null_value.
xid xf_read_path_null_value(xid group_id, double& value, xid& status);
/// Reads the number of paths stored; status as xmdf_read_path_count.
xid xf_read_path_count(xid group_id, int& value, xid& status);
/// Reads the number of steps stored; status as xmdf_read_path_time_count.
xid xf_read_path_time_count(xid group_id, int& value, xid& status);
/// Reads the number of coordinates per position; status as xmdf_read_path_dimension.
xid xf_read_path_dimension(xid group_id, int& value, xid& status);
/// Reads the times of the `count` stored steps; status as xmdf_read_path_times.
xid xf_read_path_times(xid group_id, int count, std::span<double> times, xid& status);
/// Reads the positions of `count` paths from `first_path` at step `step` (from 1), path-major;
/// status as xmdf_read_path_locations_at_time.
xid xf_read_path_locations_at_time(xid group_id, int step, int first_path, int count,
                                   std::span<double> values, xid& status);
/// Reads the positions of path `path` over `count` steps from `first_step` (from 1), step-major;
/// status as xmdf_read_path_locations_for_path.
xid xf_read_path_locations_for_path(xid group_id, int path, int first_step, int count,
                                    std::span<double> values, xid& status);
/// Reads the positions of the `m` listed paths (from 1) over `count` steps from `first_step`, in
/// stored order (step, path, coordinate); status as xmdf_read_path_locations_for_paths.
xid xf_read_path_locations_for_paths(xid group_id, int m, std::span<const int> paths,
                                     int first_step, int count, std::span<double> values,
                                     xid& status);

// ---- Cross sections (sections and line-property definitions numbered from 1) ---------

/// Writes the number of sections and makes a geometry, line-property and point-property child for
/// each; status as xmdf_write_xsec_count.
xid xf_write_xsec_count(xid group_id, int count, int compression, xid& status);
/// Writes the number of line-property definitions and makes an enumeration child for each; status
/// as xmdf_write_line_prop_count.
xid xf_write_line_prop_count(xid group_id, int count, int compression, xid& status);
/// Reads the number of sections; status as xmdf_read_xsec_count.
xid xf_read_xsec_count(xid group_id, int& count, xid& status);
/// Reads the number of line-property definitions; status as xmdf_read_line_prop_count.
xid xf_read_line_prop_count(xid group_id, int& count, xid& status);
/// Writes the sections' identifiers, `count` values; status as xmdf_write_xsec_ids.
xid xf_write_xsec_ids(xid group_id, int count, std::span<const int> values, int compression,
                      xid& status);
/// Reads the sections' identifiers and their number; status as xmdf_read_xsec_ids.
xid xf_read_xsec_ids(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the sections' type codes, `count` values; status as xmdf_write_xsec_types.
xid xf_write_xsec_types(xid group_id, int count, std::span<const int> values, int compression,
                        xid& status);
/// Reads the sections' type codes and their number; status as xmdf_read_xsec_types.
xid xf_read_xsec_types(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the sections' profile type codes, `count` values; status as xmdf_write_xsec_ptypes.
xid xf_write_xsec_ptypes(xid group_id, int count, std::span<const int> values, int compression,
                         xid& status);
/// Reads the sections' profile type codes and their number; status as xmdf_read_xsec_ptypes.
xid xf_read_xsec_ptypes(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the sections' links into a cross-section database, `count` values; status as
/// xmdf_write_csdb_links.
xid xf_write_csdb_links(xid group_id, int count, std::span<const int> values, int compression,
                        xid& status);
/// Reads the sections' links into a cross-section database and their number; status as
/// xmdf_read_csdb_links.
xid xf_read_csdb_links(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the line-property definitions' identifiers, `count` values; status as
/// xmdf_write_line_prop_ids.
xid xf_write_line_prop_ids(xid group_id, int count, std::span<const int> values, int compression,
                           xid& status);
/// Reads the line-property definitions' identifiers and their number; status as
/// xmdf_read_line_prop_ids.
xid xf_read_line_prop_ids(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the line-property definitions' category codes, `count` values; status as
/// xmdf_write_line_prop_categories.
xid xf_write_line_prop_categories(xid group_id, int count, std::span<const int> values,
                                  int compression, xid& status);
/// Reads the line-property definitions' category codes and their number; status as
/// xmdf_read_line_prop_categories.
xid xf_read_line_prop_categories(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the line-property definitions' exclusive flags, `count` values; status as
/// xmdf_write_line_prop_exclusive.
xid xf_write_line_prop_exclusive(xid group_id, int count, std::span<const int> values,
                                 int compression, xid& status);
/// Reads the line-property definitions' exclusive flags and their number; status as
/// xmdf_read_line_prop_exclusive.
xid xf_read_line_prop_exclusive(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the point-property definitions' identifiers, `count` values; status as
/// xmdf_write_point_prop_ids.
xid xf_write_point_prop_ids(xid group_id, int count, std::span<const int> values, int compression,
                            xid& status);
/// Reads the point-property definitions' identifiers and their number; status as
/// xmdf_read_point_prop_ids.
xid xf_read_point_prop_ids(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the point-property definitions' exclusive flags, `count` values; status as
/// xmdf_write_point_prop_exclusive.
xid xf_write_point_prop_exclusive(xid group_id, int count, std::span<const int> values,
                                  int compression, xid& status);
/// Reads the point-property definitions' exclusive flags and their number; status as
/// xmdf_read_point_prop_exclusive.
xid xf_read_point_prop_exclusive(xid group_id, int& count, std::span<int> values, xid& status);
/// Writes the sections' stations along their reach, `count` values; status as xmdf_write_stations.
xid xf_write_stations(xid group_id, int count, std::span<const double> values, int compression,
                      xid& status);
/// Reads the sections' stations along their reach and their number; status as xmdf_read_stations.
xid xf_read_stations(xid group_id, int& count, std::span<double> values, xid& status);
/// Writes the line-property definitions' default values, `count` values; status as
/// xmdf_write_line_prop_fdefaults.
xid xf_write_line_prop_fdefaults(xid group_id, int count, std::span<const double> values,
                                 int compression, xid& status);
/// Reads the line-property definitions' default values and their number; status as
/// xmdf_read_line_prop_fdefaults.
xid xf_read_line_prop_fdefaults(xid group_id, int& count, std::span<double> values, xid& status);
/// Writes the sections' names, `count` texts of at most `width` characters (each text cut to
/// `width`); status as xmdf_write_xsec_names.
xid xf_write_xsec_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status);
/// Writes the sections' topography identifiers, `count` texts of at most `width` characters (each
/// text cut to `width`); status as xmdf_write_topo_ids.
xid xf_write_topo_ids(xid group_id, int count, const std::vector<std::string>& texts, int width,
                      int /*unused*/, xid& status);
/// Writes the sections' notes, `count` texts of at most `width` characters (each text cut to
/// `width`); status as xmdf_write_xsec_notes.
xid xf_write_xsec_notes(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status);
/// Writes the line-property definitions' names, `count` texts of at most `width` characters (each
/// text cut to `width`); status as xmdf_write_line_prop_names.
xid xf_write_line_prop_names(xid group_id, int count, const std::vector<std::string>& texts,
                             int width, int /*unused*/, xid& status);
/// Writes the line-property definitions' descriptions, `count` texts of at most `width` characters
/// (each text cut to `width`); status as xmdf_write_line_prop_descriptions.
xid xf_write_line_prop_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                                    int width, int /*unused*/, xid& status);
/// Writes the point-property definitions' names, `count` texts of at most `width` characters (each
/// text cut to `width`); status as xmdf_write_point_prop_names.
xid xf_write_point_prop_names(xid group_id, int count, const std::vector<std::string>& texts,
                              int width, int /*unused*/, xid& status);
/// Writes the point-property definitions' descriptions, `count` texts of at most `width` characters
/// (each text cut to `width`); status as xmdf_write_point_prop_descriptions.
xid xf_write_point_prop_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                                     int width, int /*unused*/, xid& status);
/// Writes the profiles' topography names, `count` texts of at most `width` characters (each text
/// cut to `width`); status as xmdf_write_topo_names.
xid xf_write_topo_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status);
/// Writes the profiles' topography descriptions, `count` texts of at most `width` characters (each
/// text cut to `width`); status as xmdf_write_topo_descriptions.
xid xf_write_topo_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                               int width, int /*unused*/, xid& status);
/// Writes the sections' reach names, `count` texts of at most `width` characters (each text cut to
/// `width`); status as xmdf_write_reach_names.
xid xf_write_reach_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                         xid& status);
/// Reads the sections' names with their number and stored width; status as xmdf_read_xsec_names.
xid xf_read_xsec_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status);
/// Reads the sections' reach names with their number and stored width; status as
/// xmdf_read_reach_names.
xid xf_read_reach_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                        xid& status);
/// Reads the sections' notes with their number and stored width; status as xmdf_read_xsec_notes.
xid xf_read_xsec_notes(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status);
/// Reads the line-property definitions' names with their number and stored width; status as
/// xmdf_read_line_prop_names.
xid xf_read_line_prop_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                            xid& status);
/// Reads the line-property definitions' descriptions with their number and stored width; status as
/// xmdf_read_line_prop_descriptions.
xid xf_read_line_prop_descriptions(xid group_id, int& count, std::vector<std::string>& texts,
                                   int& width, xid& status);
/// Reads the point-property definitions' names with their number and stored width; status as
/// xmdf_read_point_prop_names.
xid xf_read_point_prop_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                             xid& status);
/// Reads the point-property definitions' descriptions with their number and stored width; status as
/// xmdf_read_point_prop_descriptions.
xid xf_read_point_prop_descriptions(xid group_id, int& count, std::vector<std::string>& texts,
                                    int& width, xid& status);
/// Reads the profiles' topography names with their number and stored width; status as
/// xmdf_read_topo_names.
xid xf_read_topo_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status);
/// Reads the profiles' topography descriptions with their number and stored width; status as
/// xmdf_read_topo_descriptions.
xid xf_read_topo_descriptions(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                              xid& status);
/// Reads the sections' topography identifiers with their number and stored width; status as
/// xmdf_read_topo_ids. Note the order: count, width, then the texts.
xid xf_read_topo_ids(xid group_id, int& count, int& width, std::vector<std::string>& texts,
                     xid& status);
/// The number and stored width of the sections' names; status as xmdf_xsec_names_size.
xid xf_xsec_names_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the sections' reach names; status as xmdf_reach_names_size.
xid xf_reach_names_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the sections' topography identifiers; status as
/// xmdf_topo_ids_size.
xid xf_topo_ids_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the sections' notes; status as xmdf_xsec_notes_size.
xid xf_xsec_notes_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the line-property definitions' names; status as
/// xmdf_line_prop_names_size.
xid xf_line_prop_names_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the line-property definitions' descriptions; status as
/// xmdf_line_prop_descriptions_size.
xid xf_line_prop_descriptions_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the point-property definitions' names; status as
/// xmdf_point_prop_names_size.
xid xf_point_prop_names_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the point-property definitions' descriptions; status as
/// xmdf_point_prop_descriptions_size.
xid xf_point_prop_descriptions_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the profiles' topography names; status as xmdf_topo_names_size.
xid xf_topo_names_size(xid group_id, int& count, int& width, xid& status);
/// The number and stored width of the profiles' topography descriptions; status as
/// xmdf_topo_descriptions_size.
xid xf_topo_descriptions_size(xid group_id, int& count, int& width, xid& status);
/// Writes the x coordinates of the geometry of section `section` (from 1), `count` values; status
/// as xmdf_write_xsec_geometry_x.
xid xf_write_xsec_geometry_x(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
/// Reads the x coordinates of the geometry of section `section` (from 1) and their number; status
/// as xmdf_read_xsec_geometry_x.
xid xf_read_xsec_geometry_x(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
/// Writes the y coordinates of the geometry of section `section` (from 1), `count` values; status
/// as xmdf_write_xsec_geometry_y.
xid xf_write_xsec_geometry_y(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
/// Reads the y coordinates of the geometry of section `section` (from 1) and their number; status
/// as xmdf_read_xsec_geometry_y.
xid xf_read_xsec_geometry_y(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
/// Writes the distances along the geometry of section `section` (from 1), `count` values; status as
/// xmdf_write_xsec_geometry_d.
xid xf_write_xsec_geometry_d(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
/// Reads the distances along the geometry of section `section` (from 1) and their number; status as
/// xmdf_read_xsec_geometry_d.
xid xf_read_xsec_geometry_d(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
/// Writes the elevations of the geometry of section `section` (from 1), `count` values; status as
/// xmdf_write_xsec_geometry_z.
xid xf_write_xsec_geometry_z(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status);
/// Reads the elevations of the geometry of section `section` (from 1) and their number; status as
/// xmdf_read_xsec_geometry_z.
xid xf_read_xsec_geometry_z(xid group_id, int section, int& count, std::span<double> values,
                            xid& status);
/// Writes where each line property of section `section` (from 1) starts, `count` values; status as
/// xmdf_write_line_prop_from.
xid xf_write_line_prop_from(xid group_id, int section, int count, std::span<const double> values,
                            int compression, xid& status);
/// Reads where each line property of section `section` (from 1) starts, and their number; status as
/// xmdf_read_line_prop_from.
xid xf_read_line_prop_from(xid group_id, int section, int& count, std::span<double> values,
                           xid& status);
/// Writes where each line property of section `section` (from 1) ends, `count` values; status as
/// xmdf_write_line_prop_to.
xid xf_write_line_prop_to(xid group_id, int section, int count, std::span<const double> values,
                          int compression, xid& status);
/// Reads where each line property of section `section` (from 1) ends, and their number; status as
/// xmdf_read_line_prop_to.
xid xf_read_line_prop_to(xid group_id, int section, int& count, std::span<double> values,
                         xid& status);
/// Writes the real values of the line properties of section `section` (from 1), `count` values;
/// status as xmdf_write_line_prop_fvalue.
xid xf_write_line_prop_fvalue(xid group_id, int section, int count, std::span<const double> values,
                              int compression, xid& status);
/// Reads the real values of the line properties of section `section` (from 1) and their number;
/// status as xmdf_read_line_prop_fvalue.
xid xf_read_line_prop_fvalue(xid group_id, int section, int& count, std::span<double> values,
                             xid& status);
/// Writes the distances of the point properties of section `section` (from 1), `count` values;
/// status as xmdf_write_point_prop_measures.
xid xf_write_point_prop_measures(xid group_id, int section, int count,
                                 std::span<const double> values, int compression, xid& status);
/// Reads the distances of the point properties of section `section` (from 1) and their number;
/// status as xmdf_read_point_prop_measures.
xid xf_read_point_prop_measures(xid group_id, int section, int& count, std::span<double> values,
                                xid& status);
/// Writes the types of the line properties of section `section` (from 1), `count` values; status as
/// xmdf_write_line_prop_type.
xid xf_write_line_prop_type(xid group_id, int section, int count, std::span<const int> values,
                            int compression, xid& status);
/// Reads the types of the line properties of section `section` (from 1) and their number; status as
/// xmdf_read_line_prop_type.
xid xf_read_line_prop_type(xid group_id, int section, int& count, std::span<int> values,
                           xid& status);
/// Writes the integer values of the line properties of section `section` (from 1), `count` values;
/// status as xmdf_write_line_prop_ivalue.
xid xf_write_line_prop_ivalue(xid group_id, int section, int count, std::span<const int> values,
                              int compression, xid& status);
/// Reads the integer values of the line properties of section `section` (from 1) and their number;
/// status as xmdf_read_line_prop_ivalue.
xid xf_read_line_prop_ivalue(xid group_id, int section, int& count, std::span<int> values,
                             xid& status);
/// Writes the types of the point properties of section `section` (from 1), `count` values; status
/// as xmdf_write_point_prop_types.
xid xf_write_point_prop_types(xid group_id, int section, int count, std::span<const int> values,
                              int compression, xid& status);
/// Reads the types of the point properties of section `section` (from 1) and their number; status
/// as xmdf_read_point_prop_types.
xid xf_read_point_prop_types(xid group_id, int section, int& count, std::span<int> values,
                             xid& status);
/// Writes the number of enumerations of line-property definition `line_prop` (from 1); status as
/// xmdf_write_enum_count.
xid xf_write_enum_count(xid group_id, int line_prop, int count, int compression, xid& status);
/// Reads the number of enumerations of line-property definition `line_prop` (from 1); status as
/// xmdf_read_enum_count.
xid xf_read_enum_count(xid group_id, int line_prop, int& count, xid& status);
/// Writes the enumeration identifiers of line-property definition `line_prop` (from 1), `count`
/// values; status as xmdf_write_enum_ids.
xid xf_write_enum_ids(xid group_id, int line_prop, int count, std::span<const int> values,
                      int compression, xid& status);
/// Reads the enumeration identifiers of line-property definition `line_prop` (from 1) and their
/// number; status as xmdf_read_enum_ids.
xid xf_read_enum_ids(xid group_id, int line_prop, int& count, std::span<int> values, xid& status);
/// Writes the enumeration values of line-property definition `line_prop` (from 1), `count` values;
/// status as xmdf_write_enum_values.
xid xf_write_enum_values(xid group_id, int line_prop, int count, std::span<const int> values,
                         int compression, xid& status);
/// Reads the enumeration values of line-property definition `line_prop` (from 1) and their number;
/// status as xmdf_read_enum_values.
xid xf_read_enum_values(xid group_id, int line_prop, int& count, std::span<int> values,
                        xid& status);
/// Writes the enumeration names of line-property definition `line_prop` (from 1), `count` texts of
/// at most `width` characters (each text cut to `width`); status as xmdf_write_enum_names.
xid xf_write_enum_names(xid group_id, int line_prop, int count,
                        const std::vector<std::string>& texts, int width, xid& status);
/// Reads the enumeration names of line-property definition `line_prop` (from 1) with their number
/// and stored width; status as xmdf_read_enum_names.
xid xf_read_enum_names(xid group_id, int line_prop, int& count, std::vector<std::string>& texts,
                       int& width, xid& status);
/// The number and stored width of the enumeration names of line-property definition `line_prop`
/// (from 1); status as xmdf_enum_names_size.
xid xf_enum_names_size(xid group_id, int line_prop, int& count, int& width, xid& status);

// ---- Metadata text (library-allocated texts come back as strings) -------------------

/// The "Metadata" subgroup as one "<metadata>...</metadata>" text; status as
/// xmdf_read_metadata_text.
xid xf_read_metadata_text(xid group_id, std::string& text, xid& status);
/// The "Profile" subgroup as one "<profile>...</profile>" text; status as xmdf_read_profile_text.
xid xf_read_profile_text(xid group_id, std::string& text, xid& status);
/// The "Source" subgroup as one "<source>...</source>" text; status as xmdf_read_source_text.
xid xf_read_source_text(xid group_id, std::string& text, xid& status);
/// The "Spatial" subgroup's four bounds as one "<spatial>...</spatial>" text; status as
/// xmdf_read_spatial_text.
xid xf_read_spatial_text(xid group_id, std::string& text, xid& status);

}  // namespace qel
