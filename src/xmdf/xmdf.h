// The model-data file library: files, typed groups, properties, time-step datasets and
// the coordinate group of the XMDF layout on HDF5. Texts in are NUL-free std::strings;
// arrays out are spans whose size is the caller's capacity; steps and locations are 1-based.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xmdf/status.h"

namespace qel {

// ---- Library start-up, status and errors ----------------------------------------------

/// Starts the library: opens HDF5, selects little-endian storage types for single and double
/// precision and installs the error handler; returns 1.
xid xmdf_p_init();
/// As xmdf_p_init, with big-endian storage types when `big_endian` is true; returns 1.
xid xmdf_use_big_endian(bool big_endian);
/// Starts the library with little- or big-endian storage types for the values it creates and
/// installs its error handler; returns 1.
xid xmdf_p_init_endian(bool big_endian);
/// Whether the library has been started (and not closed since).
bool xmdf_p_is_initialised();
/// The storage type of the single-precision values the library creates (starts the library when
/// needed).
hid_t xmdf_float_type();
/// The storage type of the double-precision values the library creates (starts the library when
/// needed).
hid_t xmdf_double_type();
/// The library version, 2.0; returns 1.
xid xmdf_library_version(float& version);
/// The number of values read at a time when a row is walked in pieces.
std::uint64_t xmdf_get_piece_size();
/// Sets the number of values read at a time when a row is walked in pieces (0 is taken as 1).
void xmdf_set_piece_size(std::uint64_t size);

/// Number of messages in the error list (0..256); also returned.
xid xmdf_error_count(int& count);
/// Copies the messages; -1 when `count` differs from the number held or no list exists.
xid xmdf_get_errors(int count, std::vector<std::string>& messages);
/// Adds a message to the error list (cut to 255 characters; past 256 messages nothing more is
/// kept).
void xmdf_p_error_push(const std::string& message);
/// Empties the error list.
void xmdf_p_error_clear();

/// Creates a model-data file named `name` (replacing one that stands there when `overwrite`, else
/// refused) with its "File Type" and "File Version"; the file in `file_id`. Returns the file
/// identifier, or a negative status (HDF5's, or the failed write's) with `file_id` negative.
xid xmdf_create_file(const std::string& name, xid& file_id, bool overwrite);
/// Creates a model-data file held in memory only: nothing reaches the disk, it vanishes when
/// closed. Returns as xmdf_create_file.
xid xmdf_create_file_in_memory(const std::string& name, xid& file_id);
/// Creates a model-data file on disk or in memory (`in_memory`: nothing reaches the disk); as
/// xmdf_create_file.
xid xmdf_create_file_impl(const std::string& name, xid& file_id, bool overwrite, bool in_memory);
/// Opens a model-data file read-only (`read_only`) or for writing; the file in `file_id`. Returns
/// the file identifier, XMDF_ERR_NOT_HDF5 when the file is missing or no HDF5 file,
/// XMDF_ERR_NOT_XMDF when it does not open or is not a model-data file (`file_id` then -1).
xid xmdf_open_file(const std::string& name, xid& file_id, bool read_only);
/// Closes a file and every object still open in it; returns HDF5's status (negative on failure).
xid xmdf_close_file(xid file_id);
/// Reads the file's "File Version" (2.0 for the files this library writes) into `version`; returns
/// >= 0, or a negative status when it is absent or unreadable.
xid xmdf_read_file_version(xid file_id, float& version);

/// One open object of a file: its identifier, its kind and its full name.
struct OpenObjectRecord {
  xid id = -1;
  int kind = 0;      // 1 file, 2 group, 3 datatype, 4 dataspace, 5 dataset, 6 attribute
  std::string name;  // full name, at most 511 characters
};
/// The number of objects open in a file (the file itself included) in `count`, also returned; a
/// negative HDF5 status on failure.
xid xmdf_open_object_count(xid file_id, int& count);
/// Lists the objects open in a file into `records`; `count` must be the number open. Returns 1,
/// XMDF_ERR_OBJECT_COUNT when `count` differs, XMDF_ERR_OBJECT_KIND for an object of unknown kind,
/// or HDF5's negative status.
xid xmdf_open_object_list(xid file_id, int count, std::vector<OpenObjectRecord>& records);
/// Closes every object open in a file, the file included, and empties the error list; returns 1, or
/// XMDF_ERR_OBJECT_COUNT (or the listing's status) when they cannot be listed.
xid xmdf_close_all_objects(xid file_id);
/// The name of the trace file that xmdf_debug_trace appends to, in the working folder.
inline constexpr const char* kDebugTraceFile = "xmdf_debug_trace.txt";
/// Appends the line "<source>:<line>" to the trace file kDebugTraceFile of the working folder;
/// returns 1, or XMDF_FAILURE when it cannot be written. Nothing in the models calls it.
xid xmdf_debug_trace(const std::string& source, int line);

// ---- Typed groups and properties ------------------------------------------------------

/// Opens the group at `path` below `parent`, creating the missing parts, and gives it the kind
/// `type` ("Grouptype") when it creates it. Returns the group's identifier (an identifier of the
/// parent's own group for an empty path), or XMDF_FAILURE when an existing group is of another
/// kind, or a negative HDF5 status.
xid xmdf_p_create_group(xid parent, const std::string& path, const std::string& type);
/// Opens or creates a plain ("Generic") group at `path` below `parent`; the identifier in `id`,
/// also returned (negative on failure, XMDF_FAILURE for a group of another kind).
xid xmdf_create_generic_group(xid parent, const std::string& path, xid& id);
/// Opens or creates a material-simulation group at `path`; the identifier in `id`, also returned
/// (negative on failure).
xid xmdf_create_material_group(xid parent, const std::string& path, xid& id);
/// Opens or creates a grid group at `path`; the identifier in `id`, also returned (negative on
/// failure).
xid xmdf_create_grid_group(xid parent, const std::string& path, xid& id);
/// Opens or creates a station group at `path`; the identifier in `id`, also returned (negative on
/// failure).
xid xmdf_create_station_group(xid parent, const std::string& path, xid& id);
/// Opens or creates the "PROPERTIES" group of a group; the identifier in `id`, also returned
/// (negative on failure).
xid xmdf_create_property_group(xid parent, xid& id);
/// Creates a mesh group with its "Nodes" and "Elements" subgroups at `path`; all or nothing. The
/// identifier in `id`, also returned; XMDF_FAILURE when it cannot be made.
xid xmdf_create_mesh_group(xid parent, const std::string& path, xid& id);
/// Creates a cross-section group with its five subgroups (geometry, line and point properties,
/// profiles, sections) at `path`; all or nothing. The identifier in `id`, also returned;
/// XMDF_FAILURE when it cannot be made.
xid xmdf_create_xsec_group(xid parent, const std::string& path, xid& id);
/// Opens the group at `path` below `parent` ||; the identifier in `id`, also returned (HDF5's
/// negative status when there is none).
xid xmdf_open_group(xid parent, const std::string& path, xid& id);
/// Opens the "PROPERTIES" group of a group; the identifier in `id`, also returned (negative when
/// absent).
xid xmdf_open_property_group(xid parent, xid& id);
/// Whether an object (group, dataset or any link) stands at `path` below `loc`; a path
/// through a missing component answers false. Returns 1.
xid xmdf_object_exists(xid loc, const std::string& path, bool& exists);
/// Closes a group; returns HDF5's status (negative on failure).
xid xmdf_close_group(xid id);
/// Removes every member of a group; returns 1, or the negative status of the first member that
/// cannot be removed.
xid xmdf_p_clear_group(xid group);
/// The kind of a group (its "Grouptype" text) in `text`; returns >= 0, or a negative status when it
/// has none.
xid xmdf_p_read_grouptype(xid group, std::string& text);
/// Whether a group is of the kind `type`.
bool xmdf_p_is_group_type(xid group, const std::string& type);
/// The absolute name of an object without its leading "/" in `path`; returns 0, or -1 for the root
/// or an object without a name.
xid xmdf_p_object_path(xid object, std::string& path);
/// The length of an object's absolute name (with its leading "/") in `length`, also returned; a
/// negative HDF5 status on failure.
xid xmdf_object_name_length(xid object, int& length);
/// The absolute name of an object without its leading "/", cut to length - 1 characters; returns 0,
/// -1 for length < 2, or a negative HDF5 status.
xid xmdf_object_name(xid object, int length, std::string& text);

/// Counts the groups of kind `type` below `start` (a file or group) and the longest path + 1 in
/// `longest`; the search enters "Generic" groups, untyped ones and, when `enter_matches`, the
/// matches. Returns 1, or a negative status.
xid xmdf_p_count_groups(xid start, const std::string& type, int& count, int& longest,
                        bool enter_matches);
/// Lists the paths of the groups of kind `type` below `start` (relative to a group `start`), with
/// room for `capacity` paths of `slot_size` - 1 characters as counted by xmdf_p_count_groups.
/// Returns 1, XMDF_ERR_INTERNAL when the room is too small, or a negative status.
xid xmdf_p_group_paths(xid start, const std::string& type, int capacity, int slot_size,
                       std::vector<std::string>& paths, bool enter_matches);
/// Counts the mesh groups below a file or group and the longest path + 1; returns 1, or a negative
/// status.
xid xmdf_count_mesh_groups(xid start, int& count, int& longest);
/// Lists the paths of the mesh groups below a file or group with the room counted by
/// xmdf_count_mesh_groups; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a negative
/// status.
xid xmdf_mesh_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
/// Counts the grid groups below a file or group and the longest path + 1; returns 1, or a negative
/// status.
xid xmdf_count_grid_groups(xid start, int& count, int& longest);
/// Lists the paths of the grid groups below a file or group with the room counted by
/// xmdf_count_grid_groups; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a negative
/// status.
xid xmdf_grid_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
/// Counts the cross-section groups below a file or group and the longest path + 1; returns 1, or a
/// negative status.
xid xmdf_count_xsec_groups(xid start, int& count, int& longest);
/// Lists the paths of the cross-section groups below a file or group with the room counted by
/// xmdf_count_xsec_groups; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a negative
/// status.
xid xmdf_xsec_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
/// Counts the geometric-path groups below a file or group and the longest path + 1; returns 1, or a
/// negative status.
xid xmdf_count_path_groups(xid start, int& count, int& longest);
/// Lists the paths of the geometric-path groups below a file or group with the room counted by
/// xmdf_count_path_groups; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a negative
/// status.
xid xmdf_path_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
/// Counts the dataset containers ("MULTI DATASETS") below a file or group and the longest path + 1;
/// returns 1, or a negative status.
xid xmdf_count_multi_datasets_groups(xid start, int& count, int& longest);
/// Lists the paths of the dataset containers below a file or group with the room counted by
/// xmdf_count_multi_datasets_groups; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a
/// negative status.
xid xmdf_multi_datasets_group_paths(xid start, int capacity, int slot_size,
                                    std::vector<std::string>& paths);
/// Counts the scalar dataset groups below a file or group and the longest path + 1; returns 1, or a
/// negative status.
xid xmdf_count_scalar_datasets(xid start, int& count, int& longest);
/// Lists the paths of the scalar dataset groups below a file or group with the room counted by
/// xmdf_count_scalar_datasets; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a
/// negative status.
xid xmdf_scalar_dataset_paths(xid start, int capacity, int slot_size,
                              std::vector<std::string>& paths);
/// Counts the vector dataset groups below a file or group and the longest path + 1; returns 1, or a
/// negative status.
xid xmdf_count_vector_datasets(xid start, int& count, int& longest);
/// Lists the paths of the vector dataset groups below a file or group with the room counted by
/// xmdf_count_vector_datasets; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a
/// negative status.
xid xmdf_vector_dataset_paths(xid start, int capacity, int slot_size,
                              std::vector<std::string>& paths);
/// Counts the station groups below a file or group and the longest path + 1; returns 1, or a
/// negative status.
xid xmdf_count_station_groups(xid start, int& count, int& longest);
/// Lists the paths of the station groups below a file or group with the room counted by
/// xmdf_count_station_groups; returns 1, XMDF_ERR_INTERNAL when the room is too small, or a
/// negative status.
xid xmdf_station_group_paths(xid start, int capacity, int slot_size,
                             std::vector<std::string>& paths);

/// Writes a property of integers: the first `n` of `values`, deflated at level `compression` when
/// it is above 0 and there are 50 or more. Returns >= 0, XMDF_ERR_SIZE when `values` is shorter
/// than `n`, or a negative HDF5 status (a property of that name exists already, for one).
xid xmdf_write_property_ints(xid loc, const std::string& name, int n, std::span<const int> values,
                             int compression);
/// Writes a property of unsigned integers: the first `n` of `values`, deflated at level
/// `compression` when it is above 0 and there are 50 or more; returns >= 0, XMDF_ERR_SIZE, or a
/// negative HDF5 status.
xid xmdf_write_property_uints(xid loc, const std::string& name, int n,
                              std::span<const unsigned> values, int compression);
/// Writes a property of single-precision values: the first `n` of `values`, deflated at level
/// `compression` when it is above 0 and there are 50 or more; returns >= 0, XMDF_ERR_SIZE, or a
/// negative HDF5 status.
xid xmdf_write_property_floats(xid loc, const std::string& name, int n,
                               std::span<const float> values, int compression);
/// Writes a property of double-precision values: the first `n` of `values`, deflated at level
/// `compression` when it is above 0 and there are 50 or more; returns >= 0, XMDF_ERR_SIZE, or a
/// negative HDF5 status.
xid xmdf_write_property_doubles(xid loc, const std::string& name, int n,
                                std::span<const double> values, int compression);
/// Writes a property of n texts laid out in consecutive blocks of length + 1 bytes; returns >= 0,
/// XMDF_ERR_SIZE for n <= 0, a negative length or too short a block, or a negative HDF5 status.
xid xmdf_write_property_strings(xid loc, const std::string& name, int n, int length,
                                std::span<const char> strings);
/// Reads a property of integers: all `n` of them (the stored count must be `n`). Returns >= 0,
/// XMDF_ERR_SIZE when `values` is shorter, XMDF_ERR_TYPE_CLASS for a property of another type,
/// XMDF_ERR_DATASET for another count or shape, or a negative HDF5 status when absent.
xid xmdf_read_property_ints(xid loc, const std::string& name, int n, std::span<int> values);
/// Reads a property of unsigned integers; returns as xmdf_read_property_ints.
xid xmdf_read_property_uints(xid loc, const std::string& name, int n, std::span<unsigned> values);
/// Reads a property of floating-point values as single precision; returns as
/// xmdf_read_property_ints.
xid xmdf_read_property_floats(xid loc, const std::string& name, int n, std::span<float> values);
/// Reads a property of floating-point values as double precision; returns as
/// xmdf_read_property_ints.
xid xmdf_read_property_doubles(xid loc, const std::string& name, int n, std::span<double> values);
/// Whether a property stands under a name in `exists`; returns 1.
xid xmdf_property_exists(xid loc, const std::string& name, bool& exists);
/// The number of values of a property in `n`; returns 1, XMDF_ERR_DATASPACE for a property without
/// extents, XMDF_ERR_SIZE for more than an int holds, or a negative HDF5 status when absent.
xid xmdf_property_count(xid loc, const std::string& name, int& n);
/// The type code of a property: 1 int, 2 float, 3 double, 4 string, 5 unsigned int, 11 other;
/// returns 1, or a negative HDF5 status when absent.
xid xmdf_property_type(xid loc, const std::string& name, int& code);
/// The number of texts of a text property and their stored width (bytes, NUL included) in `n` and
/// `size`; returns 1, XMDF_ERR_TYPE_CLASS when it holds no fixed-width texts, XMDF_ERR_DATASPACE,
/// XMDF_ERR_SIZE, or a negative HDF5 status.
xid xmdf_property_string_info(xid loc, const std::string& name, int& n, int& size);
/// The n stored strings, each cut at its NUL; the stored size must be at most `length`. Returns
/// >= 0, XMDF_ERR_TYPE_CLASS when it holds no fixed-width texts, XMDF_ERR_DATASET for another
/// count, size or shape, or a negative HDF5 status.
xid xmdf_read_property_strings(xid loc, const std::string& name, int n, int length,
                               std::vector<std::string>& strings);
/// The strings of a property sized by the property itself: `n` and `size` from
/// xmdf_property_string_info, then its n strings. When the information cannot be taken, or
/// n or size is not positive, returns that status and leaves `strings` as it was;
/// XMDF_ERR_INTERNAL when the room cannot be had.
xid xmdf_read_property_strings_alloc(xid loc, const std::string& name, int& n, int& size,
                                     std::vector<std::string>& strings);

// ---- Dataset groups: containers, creation and step writes -----------------------------

/// How xmdf_setup_multi_datasets treats the file and the container it finds (the values are the
/// library's mode codes).
enum class MultiDatasetsMode : int {
  keep = 0,      ///< opens the file (made when absent) and keeps what the container holds
  new_file = 1,  ///< makes a new file, replacing whatever file stands there
  clear = 2,     ///< opens the file (made when absent) and empties the container (or subgroup)
};

/// Opens (or creates) a file and its dataset container ready for writing as `mode` says; an
/// existing container must carry `guid`. The file and the container (or its subgroup
/// `subgroup_path`, made when absent) in `file_id` and `group_id`. Returns 1; a file that exists
/// but cannot be opened as one is left alone (only `new_file` replaces it) and its status returned;
/// XMDF_FAILURE when the container or subgroup cannot be had.
xid xmdf_setup_multi_datasets(const std::string& file_name, const std::string& group_path,
                              const std::string& subgroup_path, const std::string& guid,
                              MultiDatasetsMode mode, xid& file_id, xid& group_id);
/// As xmdf_setup_multi_datasets, with a file held in memory when `in_memory`.
xid xmdf_setup_multi_datasets_impl(const std::string& file_name, const std::string& group_path,
                                   const std::string& subgroup_path, const std::string& guid,
                                   MultiDatasetsMode mode, xid& file_id, xid& group_id, bool in_memory);
/// Creates a dataset container at a path with its "Guid" (at most 36 characters); the identifier in
/// `id`. Returns >= 0, XMDF_ERR_SIZE for a longer guid, or a negative status.
xid xmdf_create_multi_datasets_group(xid loc, const std::string& path, const std::string& guid,
                                     xid& id);
/// The "Guid" text of a dataset container in `guid`; returns >= 0, or a negative status.
xid xmdf_read_guid(xid group, std::string& guid);
/// Opens the "Datasets" container of a mesh or grid group, creating it when absent (with the
/// group's own guid when it has one); the identifier in `id`, also returned. XMDF_FAILURE when
/// `group` is neither a mesh nor a grid.
xid xmdf_open_mesh_datasets_group(xid group, xid& id);
/// Opens the child "DATASET SCALAR" of a group; its identifier, or a negative HDF5 status.
xid xmdf_open_scalar_child(xid group);
/// Opens the child "DATASET VECTOR" of a group; its identifier, or a negative HDF5 status.
xid xmdf_open_vector_child(xid group);

/// Creates a scalar dataset group with its units, time units and compression level (-1 none, 0 to 9
/// deflate), replacing a dataset of that path with all its steps; the identifier in `id`, also
/// returned. XMDF_FAILURE for a compression level out of range, else a negative status.
xid xmdf_create_scalar_dataset(xid parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, xid& id);
/// Creates a vector dataset group with its units, time units and compression level; returns as
/// xmdf_create_scalar_dataset.
xid xmdf_create_vector_dataset(xid parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, xid& id);
/// Creates a scalar dataset group whose values can be widened later, the new room holding `fill`
/// (see xmdf_extend_scalar_dataset); the identifier in `id`. Returns 1, or XMDF_FAILURE.
xid xmdf_create_scalar_dataset_fill(xid parent, const std::string& path, const std::string& units,
                                    const std::string& time_units, float fill, int compression,
                                    xid& id);
/// Widens every step of a scalar dataset group to `n` values, the new ones holding its fill value;
/// returns >= 0, or XMDF_FAILURE (with a message) when the group has no values, or `n` is below
/// their count.
xid xmdf_extend_scalar_dataset(xid group, int n);

/// One step of n single-precision values at `time` (in the dataset's "TimeUnits"); min and max
/// computed. Returns >= 0, XMDF_ERR_NO_VALUES for n <= 0, XMDF_ERR_SIZE for too few values,
/// XMDF_ERR_DATASET when the stored steps do not fit, or a negative status.
xid xmdf_write_scalar_step_float(xid group, double time, int n, std::span<const float> values);
/// One step of n single-precision values at `time` with the minimum and maximum given; returns
/// >= 0, XMDF_ERR_NO_VALUES for n <= 0, XMDF_ERR_SIZE for too few values, XMDF_ERR_DATASET when the
/// stored steps do not fit, or a negative status.
xid xmdf_write_scalar_step_float_minmax(xid group, double time, int n,
                                        std::span<const float> values, float min, float max);
/// One step of n double-precision values at `time`; minimum and maximum computed; returns as
/// xmdf_write_scalar_step_float_minmax.
xid xmdf_write_scalar_step_double(xid group, double time, int n, std::span<const double> values);
/// One step of n double-precision values at `time` with the minimum and maximum given; returns as
/// xmdf_write_scalar_step_float_minmax.
xid xmdf_write_scalar_step_double_minmax(xid group, double time, int n,
                                         std::span<const double> values, double min, double max);
/// One step of n locations of k single-precision components at `time`, location-major; min and max
/// are of the magnitudes. Returns as xmdf_write_vector_step_float_minmax.
xid xmdf_write_vector_step_float(xid group, double time, int n, int k,
                                 std::span<const float> values);
/// One step of n locations of k single-precision components at `time`, with the minimum and maximum
/// magnitudes given; returns >= 0, XMDF_ERR_NO_VALUES for n or k <= 0, XMDF_ERR_SIZE for too few
/// values, XMDF_ERR_DATASET when the stored steps do not fit, or a negative status.
xid xmdf_write_vector_step_float_minmax(xid group, double time, int n, int k,
                                        std::span<const float> values, float min, float max);
/// As xmdf_write_vector_step_float_minmax, with the extremes in double precision.
xid xmdf_write_vector_step_float_minmax_d(xid group, double time, int n, int k,
                                          std::span<const float> values, double min, double max);
/// One step of n locations of k double-precision components at `time`; extremes of the magnitudes
/// computed; returns as xmdf_write_vector_step_float_minmax.
xid xmdf_write_vector_step_double(xid group, double time, int n, int k,
                                  std::span<const double> values);
/// One step of n locations of k double-precision components at `time` with the extremes given;
/// returns as xmdf_write_vector_step_float_minmax.
xid xmdf_write_vector_step_double_minmax(xid group, double time, int n, int k,
                                         std::span<const double> values, double min, double max);
/// Starts a scalar step written in portions: its time, minimum, maximum and room for n values; the
/// new step (from 1) in `step`. Returns >= 0, XMDF_ERR_NO_VALUES for n <= 0, or the refusal of the
/// stored steps.
xid xmdf_write_scalar_step_header(xid group, double time, int n, float min, float max,
                                  std::int64_t& step);
/// Writes n values of step `step` from location `first` (both from 1); returns >= 0,
/// XMDF_ERR_NO_VALUES for n <= 0, XMDF_ERR_SIZE for a bad step, location or too few values,
/// XMDF_ERR_DATASET when they do not fit.
xid xmdf_write_scalar_step_values(xid group, std::int64_t step, int n, int first,
                                  std::span<const float> values);
/// Starts a vector step written in portions: its time, extremes and room for n locations of k
/// components; the new step (from 1) in `step`. Returns >= 0, XMDF_ERR_NO_VALUES, or the refusal of
/// the stored steps.
xid xmdf_write_vector_step_header(xid group, double time, int n, int k, float min, float max,
                                  std::int64_t& step);
/// Writes n locations of k components of step `step` from location `first_location` and component
/// `first_component` (all from 1); returns >= 0, XMDF_ERR_NO_VALUES, XMDF_ERR_SIZE or
/// XMDF_ERR_DATASET.
xid xmdf_write_vector_step_values(xid group, std::int64_t step, int n, int k, int first_location,
                                  int first_component, std::span<const float> values);
/// Rewrites the minimum and maximum of step `step` (from 1); returns >= 0, XMDF_ERR_SIZE for step <
/// 1, or XMDF_ERR_DATASET.
xid xmdf_write_step_minmax_float(xid group, std::int64_t step, float min, float max);
/// Writes m values at the listed locations (from 1) of step `step` and updates its extremes;
/// returns >= 0, XMDF_ERR_NO_VALUES for m <= 0, XMDF_ERR_SIZE for a location or step outside the
/// stored values.
xid xmdf_write_scalar_at_indices_step(xid group, std::int64_t step, int m,
                                      std::span<const int> locations,
                                      std::span<const float> values);
/// Writes the activity flags (1 active, 0 not) of n locations for the latest step; returns >= 0,
/// XMDF_ERR_NO_VALUES, XMDF_ERR_SIZE, or the refusal of the stored flags.
xid xmdf_write_activity_step(xid group, int n, std::span<const unsigned char> flags);
/// Makes room for the activity flags of the latest step (n locations); the row (from 1) in `row`.
/// Returns 1, XMDF_ERR_NO_VALUES for n <= 0, or XMDF_FAILURE / XMDF_ERR_DATASET when the stored
/// flags do not fit.
xid xmdf_activity_step_header(xid group, int n, std::int64_t& row);
/// Writes n activity flags of row `row` from location `first` (both from 1); returns >= 0,
/// XMDF_ERR_NO_VALUES, XMDF_ERR_SIZE, or XMDF_ERR_DATASET.
xid xmdf_activity_step_values(xid group, std::int64_t row, int n, int first,
                              std::span<const unsigned char> flags);

/// The number of valid steps of a dataset group ("NumTimes" when kept, else the stored times) in
/// `count`. Returns 1, or XMDF_ERR_DATASET for a group that is not a dataset or whose count exceeds
/// its stored times or values.
xid xmdf_dataset_num_times(xid group, int& count);
/// Sets the number of valid steps of a dataset group, hiding the later ones; returns >= 0, or
/// XMDF_FAILURE for a negative count or one above the stored steps.
xid xmdf_set_num_times(xid group, int count);

/// Writes the reference time (Julian day) of a dataset group; returns >= 0, or a negative status.
xid xmdf_write_reftime(xid group, double julian);
/// Whether a dataset group has a reference time in `exists`; returns 1.
xid xmdf_reftime_exists(xid group, bool& exists);
/// Reads the reference time (Julian day) of a dataset group; returns >= 0, or a negative status
/// when absent or of another type.
xid xmdf_read_reftime(xid group, double& julian);
/// As xmdf_write_reftime, for any group.
xid xmdf_write_group_reftime(xid group, double julian);
/// As xmdf_reftime_exists, for any group.
xid xmdf_group_reftime_exists(xid group, bool& exists);
/// As xmdf_read_reftime, for any group.
xid xmdf_read_group_reftime(xid group, double& julian);
/// Writes where a dataset's values stand ("DatasetLocation" code, e.g. 0 at cells); returns >= 0,
/// or a negative status.
xid xmdf_write_dataset_location(xid group, int code);
/// Reads the location code of a dataset; returns >= 0, or a negative status when absent.
xid xmdf_read_dataset_location(xid group, int& code);
/// Writes the location codes of a dataset's i and j components; returns >= 0, or a negative status.
xid xmdf_write_dataset_location_ij(xid group, int i, int j);
/// Reads the location codes of a dataset's i and j components; returns >= 0, or a negative status.
xid xmdf_read_dataset_location_ij(xid group, int& i, int& j);
/// Writes the location codes of a dataset's i, j and k components; returns >= 0, or a negative
/// status.
xid xmdf_write_dataset_location_ijk(xid group, int i, int j, int k);
/// Reads the location codes of a dataset's i, j and k components; returns >= 0, or a negative
/// status.
xid xmdf_read_dataset_location_ijk(xid group, int& i, int& j, int& k);
/// Marks a dataset's vectors as given in the grid's local directions ("LocalCoords" 1); returns
/// >= 0, or a negative status.
xid xmdf_write_local_coords(xid group);
/// Whether a dataset's vectors are in the grid's local directions in `local` (false when unmarked);
/// returns the attribute read's status (negative when unmarked).
xid xmdf_read_local_coords(xid group, bool& local);

// ---- Dataset groups: reading ----------------------------------------------------------

/// The number of locations of a dataset group (the listed ones when the values go through
/// "Indices") in `n`; returns 1, or XMDF_ERR_DATASET for a group that is not a dataset or has no
/// values.
xid xmdf_dataset_num_values(xid group, int& n);
/// The number of components of a vector dataset group in `k`; returns 1, or XMDF_ERR_DATASET.
xid xmdf_dataset_num_components(xid group, int& k);
/// The number of activity flags per step of a dataset group (0 without flags) in `n`; returns 1, or
/// XMDF_ERR_DATASET.
xid xmdf_dataset_num_active(xid group, int& n);
/// The time units of a dataset group ("TimeUnits", shorter than 26 characters); returns >= 0,
/// XMDF_ERR_DATASET for another kind of group or a longer text, or the read's negative status.
xid xmdf_read_time_units(xid group, std::string& units);
/// The units of a dataset group's values ("DatasetUnits", at most 100 characters); returns >= 0, or
/// XMDF_ERR_DATASET for another kind of group or a longer text, or the read's negative status.
xid xmdf_read_dataset_units(xid group, std::string& units);
/// The times of the `count` valid steps (`count` must be their number); returns >= 0, XMDF_ERR_SIZE
/// when `times` is shorter, XMDF_ERR_DATASET for another count or kind of group.
xid xmdf_read_times(xid group, int count, std::span<double> times);
/// The minimum of each of the `count` valid steps as single precision; returns >= 0, XMDF_ERR_SIZE
/// when `values` is shorter, XMDF_ERR_DATASET when `count` differs from the valid steps.
xid xmdf_read_mins_float(xid group, int count, std::span<float> values);
/// The maximum of each of the `count` valid steps as single precision; returns as
/// xmdf_read_mins_float.
xid xmdf_read_maxs_float(xid group, int count, std::span<float> values);
/// The minimum of each of the `count` valid steps as double precision; returns as
/// xmdf_read_mins_float.
xid xmdf_read_mins_double(xid group, int count, std::span<double> values);
/// The maximum of each of the `count` valid steps as double precision; returns as
/// xmdf_read_mins_float.
xid xmdf_read_maxs_double(xid group, int count, std::span<double> values);
/// The n values of step `step` (from 1) of a scalar dataset as single precision, placed by
/// "Indices" when there is one; returns >= 0, XMDF_ERR_SIZE for a bad step or too small a buffer,
/// XMDF_ERR_DATASET for another kind of group or a step beyond the stored ones.
xid xmdf_read_scalar_step_float(xid group, int step, int n, std::span<float> values);
/// The n values of step `step` (from 1) of a scalar dataset as double precision; returns as
/// xmdf_read_scalar_step_float.
xid xmdf_read_scalar_step_double(xid group, int step, int n, std::span<double> values);
/// The n values of step `step` (from 1) of a scalar dataset of integers, as stored; returns as
/// xmdf_read_scalar_step_float.
xid xmdf_read_scalar_step_int(xid group, int step, int n, std::span<int> values);
/// The n locations of k components of step `step` (from 1) of a vector dataset as single precision,
/// location-major; returns >= 0, XMDF_ERR_SIZE or XMDF_ERR_DATASET.
xid xmdf_read_vector_step_float(xid group, int step, int n, int k, std::span<float> values);
/// As xmdf_read_vector_step_float, in double precision.
xid xmdf_read_vector_step_double(xid group, int step, int n, int k, std::span<double> values);
/// One location's values over m steps from step `first` (all from 1) as single precision; returns
/// >= 0, XMDF_ERR_SIZE for bad arguments or a location missing from "Indices", XMDF_ERR_DATASET for
/// another kind of group.
xid xmdf_read_scalar_series_float(xid group, int location, int first, int m,
                                  std::span<float> values);
/// As xmdf_read_scalar_series_float, in double precision.
xid xmdf_read_scalar_series_double(xid group, int location, int first, int m,
                                   std::span<double> values);
/// As xmdf_read_scalar_series_float, for integer values.
xid xmdf_read_scalar_series_int(xid group, int location, int first, int m, std::span<int> values);
/// One location's k components over m steps from step `first` (all from 1), step-major; returns as
/// xmdf_read_scalar_series_float.
xid xmdf_read_vector_series_float(xid group, int location, int first, int m, int k,
                                  std::span<float> values);
/// As xmdf_read_vector_series_float, in double precision.
xid xmdf_read_vector_series_double(xid group, int location, int first, int m, int k,
                                   std::span<double> values);
/// The values of m listed locations (from 1) over t steps from step `first`, step-major; returns
/// >= 0, XMDF_ERR_SIZE for bad arguments or a point outside the stored values, XMDF_ERR_DATASET for
/// another kind of group.
xid xmdf_read_scalar_at_indices(xid group, int m, std::span<const int> locations, int first, int t,
                                std::span<float> values);
/// The k components of m listed locations (from 1) over t steps from step `first`; returns as
/// xmdf_read_scalar_at_indices.
xid xmdf_read_vector_at_indices(xid group, int m, std::span<const int> locations, int first, int t,
                                int k, std::span<float> values);
/// The n activity flags (1 active, 0 not) of step `step` (from 1); returns >= 0, XMDF_ERR_SIZE for
/// bad arguments, XMDF_ERR_DATASET without flags or for another kind of group.
xid xmdf_read_activity_step(xid group, int step, int n, std::span<unsigned char> flags);
/// One location's activity flags over m steps from step `first` (all from 1); returns as
/// xmdf_read_activity_step.
xid xmdf_read_activity_range(xid group, int location, int first, int m,
                             std::span<unsigned char> flags);

// ---- Proofs before writing into an existing file --------------------------------------

/// Every object of the file opens, every attribute and stored value reads (values of
/// variable-length types excepted) and every dataset group passes
/// xmdf_check_step_storage. Returns 1, or XMDF_ERR_DATASET with `problem` naming the first
/// object that fails and how.
xid xmdf_check_file(xid file, std::string& problem);
/// The per-step datasets of a dataset group are stored as the step writers store them:
/// chunks of one step ("Values") or of ten ("Times", "Mins", "Maxs"), and deflate at the
/// group's "DatasetCompression" level as their only filter (none at -1). Returns 1, or
/// XMDF_ERR_DATASET with `problem` naming the dataset that differs.
xid xmdf_check_step_storage(xid group, std::string& problem);

// ---- Coordinate group and calendar ----------------------------------------------------

/// Creates the file's "Coordinates" group (layout version 2); the identifier in `id`. Returns 1, 0
/// when the group cannot be made (`id` then negative), or the failed version write's status.
xid xmdf_create_coordinate_group(xid file, xid& id);
/// Opens the file's "Coordinates" group; the identifier in `id`, also returned (negative when
/// absent).
xid xmdf_open_coordinate_group(xid file, xid& id);
/// The layout version of a coordinate group (1 when it carries none); returns 0.
xid xmdf_read_coord_version(xid group, int& version);
/// Whether the coordinates are local (not in a projection); returns the read's status (negative
/// when unmarked, `local` then false).
xid xmdf_read_coord_local(xid group, bool& local);
/// Marks the coordinates as local or not; returns >= 0, or a negative status.
xid xmdf_write_coord_local(xid group, bool local);
/// Writes the projection as a "WKT" text; returns >= 0, or a negative status.
xid xmdf_write_wkt(xid group, const std::string& text);
/// The length of the "WKT" text; returns >= 0, or a negative status when absent.
xid xmdf_wkt_length(xid group, int& length);
/// The whole "WKT" text; returns >= 0, or a negative status when absent.
xid xmdf_read_wkt(xid group, std::string& text);
/// Reads the horizontal datum code; returns >= 0, or a negative status when absent.
xid xmdf_read_horizontal_datum(xid group, int& value);
/// Writes the horizontal datum code; returns >= 0, or a negative status.
xid xmdf_write_horizontal_datum(xid group, int value);
/// Reads the horizontal units code; returns >= 0, or a negative status when absent.
xid xmdf_read_horizontal_units(xid group, int& value);
/// Writes the horizontal units code; returns >= 0, or a negative status.
xid xmdf_write_horizontal_units(xid group, int value);
/// Reads the vertical datum code; returns >= 0, or a negative status when absent.
xid xmdf_read_vertical_datum(xid group, int& value);
/// Writes the vertical datum code; returns >= 0, or a negative status.
xid xmdf_write_vertical_datum(xid group, int value);
/// Reads the vertical units code; returns >= 0, or a negative status when absent.
xid xmdf_read_vertical_units(xid group, int& value);
/// Writes the vertical units code; returns >= 0, or a negative status.
xid xmdf_write_vertical_units(xid group, int value);
/// Reads the latitude code ("Latitude" as an integer); returns >= 0, or a negative status when
/// absent.
xid xmdf_read_latitude_code(xid group, int& value);
/// Writes the latitude code ("Latitude" as an integer); returns >= 0, or a negative status.
xid xmdf_write_latitude_code(xid group, int value);
/// Reads the longitude code ("Longitude" as an integer); returns >= 0, or a negative status when
/// absent.
xid xmdf_read_longitude_code(xid group, int& value);
/// Writes the longitude code ("Longitude" as an integer); returns >= 0, or a negative status.
xid xmdf_write_longitude_code(xid group, int value);
/// Reads the UTM zone; returns >= 0, or a negative status when absent.
xid xmdf_read_utm_zone(xid group, int& value);
/// Writes the UTM zone; returns >= 0, or a negative status.
xid xmdf_write_utm_zone(xid group, int value);
/// Reads the state plane zone; returns >= 0, or a negative status when absent.
xid xmdf_read_spc_zone(xid group, int& value);
/// Writes the state plane zone; returns >= 0, or a negative status.
xid xmdf_write_spc_zone(xid group, int value);
/// Reads the high-precision geodetic network area code; returns >= 0, or a negative status when
/// absent.
xid xmdf_read_hpgn_area(xid group, int& value);
/// Writes the high-precision geodetic network area code; returns >= 0, or a negative status.
xid xmdf_write_hpgn_area(xid group, int value);
/// Reads the ellipsoid code; returns >= 0, or a negative status when absent.
xid xmdf_read_ellipse(xid group, int& value);
/// Writes the ellipsoid code; returns >= 0, or a negative status.
xid xmdf_write_ellipse(xid group, int value);
/// Reads the latitude of the projection's origin; returns >= 0, or a negative status when absent.
xid xmdf_read_latitude_value(xid group, double& value);
/// Writes the latitude of the projection's origin; returns >= 0, or a negative status.
xid xmdf_write_latitude_value(xid group, double value);
/// Reads the longitude of the projection's origin; returns >= 0, or a negative status when absent.
xid xmdf_read_longitude_value(xid group, double& value);
/// Writes the longitude of the projection's origin; returns >= 0, or a negative status.
xid xmdf_write_longitude_value(xid group, double value);
/// Reads the ellipsoid's major radius; returns >= 0, or a negative status when absent.
xid xmdf_read_major_r(xid group, double& value);
/// Writes the ellipsoid's major radius; returns >= 0, or a negative status.
xid xmdf_write_major_r(xid group, double value);
/// Reads the ellipsoid's minor radius; returns >= 0, or a negative status when absent.
xid xmdf_read_minor_r(xid group, double& value);
/// Writes the ellipsoid's minor radius; returns >= 0, or a negative status.
xid xmdf_write_minor_r(xid group, double value);

/// The Julian day of a calendar date and time (era 1 AD, 0 BC); returns 1, or -1 for year 0, dates
/// in the 1582 reform gap and fields out of range.
xid xmdf_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                            double& julian);
/// The calendar date and time of a Julian day (era 1 AD, 0 BC; Julian calendar before 15 October
/// 1582), to the nearest second; returns 1.
xid xmdf_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute,
                            int& second, double julian);

}  // namespace qel
