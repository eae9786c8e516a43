// The operations of the calling layer that the models call (the rest: xmdf/xf_extra.h).
// The models reach the model-data library through this layer. Names arrive as fixed-width
// blank-padded texts and lose their trailing blanks (leading blanks stay); the status is the
// last argument and is also returned. Steps and indices count from 1.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "xmdf/status.h"

namespace qel {

/// A name as the library takes it: trailing blanks removed, ended at an embedded NUL.
std::string xf_name(std::string_view text);

// ---- Library and files ----------------------------------------------------------------

/// Starts the library (little-endian storage types, errors into the library's list); status 0.
xid xf_init(xid& status);
/// Creates a model-data file, replacing one that stands there when `overwrite`, else refused; the
/// file in `file_id`, the status its identifier or negative (then `file_id` negative too).
xid xf_create_file(std::string_view name, bool overwrite, xid& file_id, xid& status);
/// Opens a model-data file read-only (`read_only`) or for writing; the file in `file_id` and as the
/// status, or XMDF_ERR_NOT_HDF5 (missing, or no HDF5 file) or XMDF_ERR_NOT_XMDF with `file_id` -1.
xid xf_open_file(std::string_view name, bool read_only, xid& file_id, xid& status);
/// Closes a file and every object still open in it; status negative on failure.
xid xf_close_file(xid file_id, xid& status);
/// Closes the file `id` (when >= 0) on every way out of the scope that opened it; set id to
/// -1 after closing it by hand.
struct XfFileGuard {
  xid id = -1;
  XfFileGuard() = default;
  XfFileGuard(const XfFileGuard&) = delete;
  XfFileGuard& operator=(const XfFileGuard&) = delete;
  ~XfFileGuard() {
    if (id >= 0) {
      xid st = 0;
      xf_close_file(id, st);
    }
  }
};

// ---- Coordinate group -----------------------------------------------------------------

/// Opens the file's "Coordinates" group into `group_id`; status its identifier, negative when
/// absent.
xid xf_open_coordinate_group(xid file_id, xid& group_id, xid& status);
/// The layout version of a coordinate group (1 when it carries none); status 0.
xid xf_read_coord_version(xid group_id, int& version, xid& status);
/// The length of the coordinate group's "WKT" text; status >= 0, negative when absent.
xid xf_wkt_length(xid group_id, int& length, xid& status);
/// The whole "WKT" text of a coordinate group; status >= 0, negative when absent.
xid xf_read_wkt(xid group_id, std::string& text, xid& status);
/// The coordinate group's horizontal units code; status >= 0, negative when absent.
xid xf_read_horizontal_units(xid group_id, int& value, xid& status);
/// The coordinate group's vertical datum code; status >= 0, negative when absent.
xid xf_read_vertical_datum(xid group_id, int& value, xid& status);
/// The coordinate group's vertical units code; status >= 0, negative when absent.
xid xf_read_vertical_units(xid group_id, int& value, xid& status);
/// The Julian day (noon-based, in days) of a calendar date and time; era: not 0 is AD, 0 is BC.
/// Status 1, or -1 for year 0, dates in the 1582 reform gap and fields out of range.
xid xf_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                          double& julian, xid& status);

// ---- Groups and properties ------------------------------------------------------------

/// Opens or creates a plain group at `path` below `parent_id` into `group_id`; status its
/// identifier, XMDF_FAILURE when a group of another kind stands there, else negative on failure.
xid xf_create_generic_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
/// Opens the group at `path` below `parent_id` into `group_id`; status its identifier, negative
/// when there is none.
xid xf_open_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
/// Closes a group; status negative on failure.
xid xf_close_group(xid group_id, xid& status);
/// Whether anything stands at `path` below `parent_id` (a group that cannot be opened as one still
/// counts), in `exists`; status 1.
xid xf_object_exists(xid parent_id, std::string_view path, bool& exists, xid& status);
/// Closes the group `id` (when >= 0) on every way out of the scope that opened it; declared
/// after the file's guard, it closes before the file.
struct XfGroupGuard {
  xid id = -1;
  XfGroupGuard() = default;
  XfGroupGuard(const XfGroupGuard&) = delete;
  XfGroupGuard& operator=(const XfGroupGuard&) = delete;
  ~XfGroupGuard() {
    if (id >= 0) {
      xid st = 0;
      xf_close_group(id, st);
    }
  }
};
/// Opens or creates the "PROPERTIES" group of a group into `prop_id`; status its identifier,
/// negative on failure.
xid xf_create_property_group(xid group_id, xid& prop_id, xid& status);
/// Opens the "PROPERTIES" group of a group into `prop_id`; status its identifier, negative when
/// absent.
xid xf_open_property_group(xid group_id, xid& prop_id, xid& status);
/// Writes the first `count` of `values` as an integer property `name`, deflated at level
/// `compression` when it is above 0 and there are 50 or more; status >= 0, XMDF_ERR_SIZE for too
/// few values, negative when it cannot be written (the name is taken, say).
xid xf_write_property_ints(xid group_id, std::string_view name, int count,
                           std::span<const int> values, int compression, xid& status);
/// Writes the first `count` of `values` as a single-precision property `name`; status as
/// xf_write_property_ints.
xid xf_write_property_floats(xid group_id, std::string_view name, int count,
                             std::span<const float> values, int compression, xid& status);
/// Writes the first `count` of `values` as a double-precision property `name`; status as
/// xf_write_property_ints.
xid xf_write_property_doubles(xid group_id, std::string_view name, int count,
                              std::span<const double> values, int compression, xid& status);
/// Whether a property `name` stands in the group, in `exists`; status 1.
xid xf_property_exists(xid group_id, std::string_view name, bool& exists, xid& status);
/// The number of values of property `name`; status 1, XMDF_ERR_DATASPACE or XMDF_ERR_SIZE for a
/// property that has no count an int holds, negative when absent.
xid xf_property_count(xid group_id, std::string_view name, int& count, xid& status);
/// Reads all `count` values of integer property `name` (the stored count must be `count`); status
/// >= 0, XMDF_ERR_SIZE for too small a buffer, XMDF_ERR_TYPE_CLASS for a property of another type,
/// XMDF_ERR_DATASET for another count or shape, negative when absent.
xid xf_read_property_ints(xid group_id, std::string_view name, int count, std::span<int> values,
                          xid& status);
/// Reads all `count` values of a floating-point property `name` as single precision; status as
/// xf_read_property_ints.
xid xf_read_property_floats(xid group_id, std::string_view name, int count, std::span<float> values,
                            xid& status);
/// Reads all `count` values of a floating-point property `name` as double precision; status as
/// xf_read_property_ints.
xid xf_read_property_doubles(xid group_id, std::string_view name, int count,
                             std::span<double> values, xid& status);

// ---- Datasets -------------------------------------------------------------------------

/// Creates a scalar dataset group at `path` with its units, time units and compression level (-1
/// none, 0 to 9), replacing one of that path with all its steps; into `dataset_id`, status its
/// identifier, XMDF_FAILURE for a level out of range, else negative on failure.
xid xf_create_scalar_dataset(xid parent_id, std::string_view path, std::string_view units,
                             std::string_view time_units, int compression, xid& dataset_id,
                             xid& status);
/// Creates a vector dataset group at `path`; as xf_create_scalar_dataset.
xid xf_create_vector_dataset(xid parent_id, std::string_view path, std::string_view units,
                             std::string_view time_units, int compression, xid& dataset_id,
                             xid& status);
/// One step of `count` values at `time` (hours for the models); min and max computed. Status >= 0,
/// XMDF_ERR_NO_VALUES for count <= 0, XMDF_ERR_SIZE for too few values, XMDF_ERR_DATASET when the
/// stored steps do not fit.
xid xf_write_scalar_step_float(xid dataset_id, double time, int count,
                               std::span<const float> values, xid& status);
/// One step of `count` locations with `components` values each, location-major; extremes of the
/// magnitudes computed. Status as xf_write_scalar_step_float.
xid xf_write_vector_step_float(xid dataset_id, double time, int count, int components,
                               std::span<const float> values, xid& status);
/// Writes the reference time (Julian day) of a dataset group; status >= 0, negative on failure (one
/// is there already, say).
xid xf_write_reftime(xid dataset_id, double julian, xid& status);
/// Reads the reference time (Julian day) of a dataset group; status >= 0, negative when absent.
xid xf_read_reftime(xid dataset_id, double& julian, xid& status);
/// Whether a group has a reference time, in `exists`; status 1.
xid xf_group_reftime_exists(xid group_id, bool& exists, xid& status);
/// The number of valid steps of a dataset group; status 1, or XMDF_ERR_DATASET for a group that is
/// no dataset or whose count exceeds its stored times or values.
xid xf_dataset_num_times(xid dataset_id, int& count, xid& status);
/// The number of locations of a dataset group; status 1, or XMDF_ERR_DATASET for a group that is no
/// dataset or has no values.
xid xf_dataset_num_values(xid dataset_id, int& count, xid& status);
/// The time units of a dataset group ("TimeUnits", under 26 characters); status >= 0,
/// XMDF_ERR_DATASET for another kind of group or a longer text, negative when absent.
xid xf_read_time_units(xid dataset_id, std::string& units, xid& status);
/// The times of the `count` valid steps (`count` must be their number); status >= 0, XMDF_ERR_SIZE
/// for too small a buffer, XMDF_ERR_DATASET for another count.
xid xf_read_times(xid dataset_id, int count, std::span<double> times, xid& status);
/// The `count` values of step `step` (from 1) of a scalar dataset, placed by "Indices" when there
/// is one; status >= 0, XMDF_ERR_SIZE for a bad step or too small a buffer, XMDF_ERR_DATASET for
/// another kind of group or a step beyond the stored ones.
xid xf_read_scalar_step_float(xid dataset_id, int step, int count, std::span<float> values,
                              xid& status);
/// The `count` locations of `components` values of step `step` (from 1) of a vector dataset,
/// location-major; status as xf_read_scalar_step_float.
xid xf_read_vector_step_float(xid dataset_id, int step, int count, int components,
                              std::span<float> values, xid& status);
/// Writes where a dataset's values stand ("DatasetLocation" code; the models write 0, at cells);
/// status >= 0, negative on failure.
xid xf_write_dataset_location(xid dataset_id, int location, xid& status);
/// Writes the location codes of a dataset's i and j components; status >= 0, negative on failure.
xid xf_write_dataset_location_ij(xid dataset_id, int i, int j, xid& status);
/// The proof before a file is written to (see xmdf_check_file): status 1, or XMDF_ERR_DATASET with
/// `problem` saying what is wrong.
xid xf_check_file(xid file_id, std::string& problem, xid& status);
/// Marks a dataset's vectors as given in the grid's local directions; status >= 0, negative on
/// failure.
xid xf_write_local_coords(xid dataset_id, xid& status);

}  // namespace qel
