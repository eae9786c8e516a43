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

xid xf_init(xid& status);
xid xf_create_file(std::string_view name, bool overwrite, xid& file_id, xid& status);
xid xf_open_file(std::string_view name, bool read_only, xid& file_id, xid& status);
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

xid xf_open_coordinate_group(xid file_id, xid& group_id, xid& status);
xid xf_read_coord_version(xid group_id, int& version, xid& status);
xid xf_wkt_length(xid group_id, int& length, xid& status);
/// The whole "WKT" text.
xid xf_read_wkt(xid group_id, std::string& text, xid& status);
xid xf_read_horizontal_units(xid group_id, int& value, xid& status);
xid xf_read_vertical_datum(xid group_id, int& value, xid& status);
xid xf_read_vertical_units(xid group_id, int& value, xid& status);
/// era: not 0 is AD, 0 is BC. Julian day in days (noon-based).
xid xf_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                          double& julian, xid& status);

// ---- Groups and properties ------------------------------------------------------------

xid xf_create_generic_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
xid xf_open_group(xid parent_id, std::string_view path, xid& group_id, xid& status);
xid xf_close_group(xid group_id, xid& status);
/// Whether anything stands at `path` below `parent_id` (a group that cannot be opened as
/// one still counts).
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
xid xf_create_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_open_property_group(xid group_id, xid& prop_id, xid& status);
xid xf_write_property_ints(xid group_id, std::string_view name, int count,
                           std::span<const int> values, int compression, xid& status);
xid xf_write_property_floats(xid group_id, std::string_view name, int count,
                             std::span<const float> values, int compression, xid& status);
xid xf_write_property_doubles(xid group_id, std::string_view name, int count,
                              std::span<const double> values, int compression, xid& status);
xid xf_property_exists(xid group_id, std::string_view name, bool& exists, xid& status);
xid xf_property_count(xid group_id, std::string_view name, int& count, xid& status);
xid xf_read_property_ints(xid group_id, std::string_view name, int count, std::span<int> values,
                          xid& status);
xid xf_read_property_floats(xid group_id, std::string_view name, int count, std::span<float> values,
                            xid& status);
xid xf_read_property_doubles(xid group_id, std::string_view name, int count,
                             std::span<double> values, xid& status);

// ---- Datasets -------------------------------------------------------------------------

xid xf_create_scalar_dataset(xid parent_id, std::string_view path, std::string_view units,
                             std::string_view time_units, int compression, xid& dataset_id,
                             xid& status);
xid xf_create_vector_dataset(xid parent_id, std::string_view path, std::string_view units,
                             std::string_view time_units, int compression, xid& dataset_id,
                             xid& status);
/// One step of `count` values at `time` (hours for the models).
xid xf_write_scalar_step_float(xid dataset_id, double time, int count,
                               std::span<const float> values, xid& status);
/// One step of `count` locations with `components` values each, location-major.
xid xf_write_vector_step_float(xid dataset_id, double time, int count, int components,
                               std::span<const float> values, xid& status);
xid xf_write_reftime(xid dataset_id, double julian, xid& status);
xid xf_read_reftime(xid dataset_id, double& julian, xid& status);
xid xf_group_reftime_exists(xid group_id, bool& exists, xid& status);
xid xf_dataset_num_times(xid dataset_id, int& count, xid& status);
xid xf_dataset_num_values(xid dataset_id, int& count, xid& status);
xid xf_read_time_units(xid dataset_id, std::string& units, xid& status);
xid xf_read_times(xid dataset_id, int count, std::span<double> times, xid& status);
xid xf_read_scalar_step_float(xid dataset_id, int step, int count, std::span<float> values,
                              xid& status);
xid xf_read_vector_step_float(xid dataset_id, int step, int count, int components,
                              std::span<float> values, xid& status);
xid xf_write_dataset_location(xid dataset_id, int location, xid& status);
xid xf_write_dataset_location_ij(xid dataset_id, int i, int j, xid& status);
/// The proof before a file is written to: see xmdf_check_file; `problem` says what is wrong.
xid xf_check_file(xid file_id, std::string& problem, xid& status);
xid xf_write_local_coords(xid dataset_id, xid& status);

}  // namespace qel
