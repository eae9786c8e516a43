// One round trip per family of calling-layer operations, driven by a table: each family
// writes through the layer into its own file and reads back through it.
#include <hdf5.h>

#include <functional>

#include "xmdf/private.h"
#include "xmdf/xf_extra.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::TempDirTest;

class XfFamilies : public TempDirTest {};

void library_and_files(xid f) {
  xid st = 0;
  float v = 0;
  EXPECT_EQ(xf_library_version(v, st), 1);
  EXPECT_EQ(v, 2.0f);
  ASSERT_GE(xf_read_file_version(f, v, st), 0);
  EXPECT_EQ(v, 2.0f);
  xid g = -1;
  ASSERT_GE(xf_create_generic_group(f, "Open", g, st), 0);
  int count = 0;
  ASSERT_GE(xf_open_object_count(f, count, st), 0);
  // The file itself and the group g, which is still open.
  EXPECT_EQ(count, 2);
  std::string name;
  int len = 0;
  ASSERT_GE(xf_object_name_length(g, len, st), 0);
  // Four characters and a terminator. The size given to xf_object_name counts the terminator too:
  // 3 yields "Op", and 1 has no room for a character, so it fails and empties the name.
  EXPECT_EQ(len, 5);
  EXPECT_EQ(xf_object_name(g, 1, name, st), -1);
  EXPECT_TRUE(name.empty());
  ASSERT_EQ(xf_object_name(g, 3, name, st), 0);
  EXPECT_EQ(name, "Op");
}

void coordinates(xid f) {
  xid st = 0, c = -1;
  ASSERT_EQ(xf_create_coordinate_group(f, c, st), 1);
  // A writer and a reader of one coordinate entry. The values differ from row to row, so a reader
  // that picks up another entry returns the wrong number.
  struct IntItem {
    xid (*write)(xid, int, xid&);
    xid (*read)(xid, int&, xid&);
    int value;
  };
  const IntItem ints[] = {{xf_write_horizontal_datum, xf_read_horizontal_datum, 1},
                          {xf_write_horizontal_units, xf_read_horizontal_units, 2},
                          {xf_write_vertical_datum, xf_read_vertical_datum, 3},
                          {xf_write_vertical_units, xf_read_vertical_units, 4},
                          {xf_write_latitude_code, xf_read_latitude_code, 5},
                          {xf_write_longitude_code, xf_read_longitude_code, 6},
                          {xf_write_utm_zone, xf_read_utm_zone, 18},
                          {xf_write_spc_zone, xf_read_spc_zone, 3101},
                          {xf_write_hpgn_area, xf_read_hpgn_area, 9},
                          {xf_write_ellipse, xf_read_ellipse, 11}};
  for (const IntItem& it : ints) {
    SCOPED_TRACE(it.value);
    int back = -1;
    ASSERT_GE(it.write(c, it.value, st), 0);
    ASSERT_GE(it.read(c, back, st), 0);
    EXPECT_EQ(back, it.value);
  }
  double r = 0;
  ASSERT_GE(xf_write_major_r(c, 6378137.0, st), 0);
  ASSERT_GE(xf_write_minor_r(c, 6356752.3, st), 0);
  ASSERT_GE(xf_read_minor_r(c, r, st), 0);
  EXPECT_EQ(r, 6356752.3);
  xf_close_group(c, st);
  // "Latitude" and "Longitude" as values live in another group of the same kind.
  xid g = -1;
  // A generic group is enough for these two. Values of opposite sign show a mix-up of the pair.
  ASSERT_GE(xf_create_generic_group(f, "Values", g, st), 0);
  ASSERT_GE(xf_write_latitude_value(g, 41.5, st), 0);
  ASSERT_GE(xf_write_longitude_value(g, -70.25, st), 0);
  ASSERT_GE(xf_read_longitude_value(g, r, st), 0);
  EXPECT_EQ(r, -70.25);
  ASSERT_GE(xf_read_latitude_value(g, r, st), 0);
  EXPECT_EQ(r, 41.5);
  xf_close_group(g, st);
}

// Creates the property group, closes it and opens it again, so that the typed writes and reads run
// on a reopened group.
void properties(xid f) {
  xid st = 0, p = -1;
  ASSERT_GE(xf_create_property_group(f, p, st), 0);
  xf_close_group(p, st);
  ASSERT_GE(xf_open_property_group(f, p, st), 0);
  const int ints[2] = {1, 2};
  const unsigned uints[2] = {3u, 4u};
  const double doubles[2] = {0.5, 1.5};
  // Written with trailing blanks and read as "I" below: both calls reach the same property.
  ASSERT_GE(xf_write_property_ints(p, "I  ", 2, ints, -1, st), 0);
  ASSERT_GE(xf_write_property_uints(p, "U", 2, uints, -1, st), 0);
  ASSERT_GE(xf_write_property_doubles(p, "D", 2, doubles, 3, st), 0);
  int code = 0, count = 0;
  ASSERT_GE(xf_property_type(p, "U", code, st), 0);
  EXPECT_EQ(code, 5);
  ASSERT_GE(xf_property_count(p, "I", count, st), 0);
  EXPECT_EQ(count, 2);
  double db[2];
  ASSERT_GE(xf_read_property_doubles(p, "D", 2, db, st), 0);
  EXPECT_EQ(db[1], 1.5);
  int ib[2];
  ASSERT_GE(xf_read_property_ints(p, "I", 2, ib, st), 0);
  EXPECT_EQ(ib[1], 2);
  xf_close_group(p, st);
}

// Listing takes two calls: the first yields the number of groups and a text width, the second
// takes both and fills the paths.
void group_lists(xid f) {
  xid st = 0, g = -1;
  // The three kinds share their signatures, so one loop serves them. The groups stay in the file,
  // and the count is still 1 in later rounds: a kind counts its own groups and skips the others.
  struct Kind {
    xid (*create)(xid, std::string_view, xid&, xid&);
    xid (*count)(xid, int&, int&, xid&);
    xid (*list)(xid, int, int, std::vector<std::string>&, xid&);
    const char* path;
  };
  const Kind kinds[] = {{xf_create_mesh_group, xf_count_mesh_groups, xf_mesh_group_paths, "M"},
                        {xf_create_grid_group, xf_count_grid_groups, xf_grid_group_paths, "Gr"},
                        {xf_create_xsec_group, xf_count_xsec_groups, xf_xsec_group_paths, "X"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.path);
    ASSERT_GE(k.create(f, std::string(k.path) + "  ", g, st), 0);
    xf_close_group(g, st);
    int count = 0, width = 0;
    ASSERT_GE(k.count(f, count, width, st), 0);
    ASSERT_EQ(count, 1);
    std::vector<std::string> paths;
    ASSERT_GE(k.list(f, count, width, paths, st), 0);
    EXPECT_EQ(paths, std::vector<std::string>{k.path});
  }
  xid multi = -1, d = -1;
  ASSERT_GE(xf_create_multi_datasets_group(f, "Multi", "abc", multi, st), 0);
  // One scalar and one vector dataset share the group, so the listings below must tell them apart
  // by kind. The paths come back relative to multi: "V", not "Multi/V".
  ASSERT_GE(xf_create_scalar_dataset(multi, "S", "m", "Hours", -1, d, st), 0);
  xf_close_group(d, st);
  ASSERT_GE(xf_create_vector_dataset(multi, "V", "m/s", "Hours", -1, d, st), 0);
  xf_close_group(d, st);
  int count = 0, width = 0;
  std::vector<std::string> paths;
  ASSERT_GE(xf_count_multi_datasets_groups(f, count, width, st), 0);
  ASSERT_GE(xf_multi_datasets_group_paths(f, count, width, paths, st), 0);
  EXPECT_EQ(paths, std::vector<std::string>{"Multi"});
  ASSERT_GE(xf_count_vector_datasets(multi, count, width, st), 0);
  ASSERT_GE(xf_vector_dataset_paths(multi, count, width, paths, st), 0);
  EXPECT_EQ(paths, std::vector<std::string>{"V"});
  ASSERT_GE(xf_count_scalar_datasets(multi, count, width, st), 0);
  ASSERT_GE(xf_scalar_dataset_paths(multi, count, width, paths, st), 0);
  EXPECT_EQ(paths, std::vector<std::string>{"S"});
  std::string guid;
  ASSERT_GE(xf_read_guid(multi, guid, st), 0);
  EXPECT_EQ(guid, "abc");
  xf_close_group(multi, st);
}

// Elements go in before nodes, which shows that the two parts do not depend on that order. Within
// a part the count comes first, because the array writers compare their own count with it.
void mesh(xid f) {
  xid st = 0, m = -1;
  ASSERT_GE(xf_create_mesh_group(f, "Mesh", m, st), 0);
  ASSERT_GE(xf_write_element_count(m, 1, st), 0);
  ASSERT_GE(xf_write_element_types(m, 1, std::vector<int>{4}, -1, st), 0);
  ASSERT_GE(xf_write_element_nodes(m, 1, 3, std::vector<int>{1, 2, 3}, -1, st), 0);
  ASSERT_GE(xf_write_node_count(m, 3, st), 0);
  ASSERT_GE(xf_write_node_x(m, 3, std::vector<double>{0, 1, 0}, -1, st), 0);
  // y and z go into the table that the x writer creates, so x has to be first.
  ASSERT_GE(xf_write_node_y(m, 3, std::vector<double>{0, 0, 1}, st), 0);
  ASSERT_GE(xf_write_node_z(m, 3, std::vector<double>{2, 2, 2}, st), 0);
  int n = 0;
  ASSERT_GE(xf_read_element_count(m, n, st), 0);
  EXPECT_EQ(n, 1);
  ASSERT_GE(xf_read_max_element_nodes(m, n, st), 0);
  EXPECT_EQ(n, 3);
  int type = 0;
  // With a single element the list of types has one entry, and the reader of a common type returns
  // it.
  ASSERT_GE(xf_read_element_type_all(m, type, st), 0);
  EXPECT_EQ(type, 4);
  std::vector<int> ids(3);
  ASSERT_GE(xf_read_element_nodes(m, 1, 3, ids, st), 0);
  EXPECT_EQ(ids[2], 3);
  std::vector<double> y(3);
  ASSERT_GE(xf_read_node_y(m, 3, y, st), 0);
  EXPECT_EQ(y[2], 1.0);
  xid p = -1;
  ASSERT_GE(xf_create_mesh_element_property_group(m, p, st), 0);
  xf_close_group(p, st);
  ASSERT_GE(xf_get_mesh_element_property_group(m, p, st), 0);
  xf_close_group(p, st);
  xid ds = -1;
  ASSERT_GE(xf_open_mesh_datasets_group(m, ds, st), 0);
  xf_close_group(ds, st);
  xf_close_group(m, st);
}

// Attributes go first, then arrays: K coordinates are refused on a grid of two dimensions, and the
// number of extrusion values is checked against the extrude type and the layer count.
void grid(xid f) {
  xid st = 0, g = -1;
  ASSERT_GE(xf_create_grid_group(f, "Grid", g, st), 0);
  ASSERT_GE(xf_write_grid_type(g, 1, st), 0);
  ASSERT_GE(xf_write_grid_dimension_count(g, 3, st), 0);
  ASSERT_GE(xf_write_grid_num_i(g, 2, st), 0);
  ASSERT_GE(xf_write_grid_num_j(g, 2, st), 0);
  ASSERT_GE(xf_write_grid_num_k(g, 1, st), 0);
  ASSERT_GE(xf_write_extrude_type(g, 0, st), 0);
  ASSERT_GE(xf_write_grid_origin(g, 1, 2, 3, st), 0);
  ASSERT_GE(xf_write_grid_roll(g, 0.5, st), 0);
  ASSERT_GE(xf_write_grid_coords_k(g, 2, std::vector<double>{0, 1}, st), 0);
  // Type 0 takes one value per layer, so two layers need two values.
  ASSERT_GE(xf_write_extrude_layers(g, 2, 2, std::vector<double>{0.5, 1.5}, st), 0);
  int v = 0;
  ASSERT_GE(xf_read_grid_dimension_count(g, v, st), 0);
  EXPECT_EQ(v, 3);
  ASSERT_GE(xf_read_extrude_layer_count(g, v, st), 0);
  EXPECT_EQ(v, 2);
  bool defined = false;
  // The roll was written and the bearing was not. Both questions succeed with status 1; the answer
  // is in the flag.
  ASSERT_EQ(xf_grid_roll_defined(g, defined, st), 1);
  EXPECT_TRUE(defined);
  ASSERT_EQ(xf_grid_bearing_defined(g, defined, st), 1);
  EXPECT_FALSE(defined);
  double x = 0, y = 0, z = 0;
  ASSERT_GE(xf_read_grid_origin(g, x, y, z, st), 0);
  EXPECT_EQ(y, 2.0);
  std::vector<double> k(2);
  ASSERT_GE(xf_read_grid_coords_k(g, 2, k, st), 0);
  EXPECT_EQ(k[1], 1.0);
  ASSERT_GE(xf_read_extrude_values(g, 2, k, st), 0);
  EXPECT_EQ(k[1], 1.5);
  xf_close_group(g, st);
}

void paths(xid f) {
  xid st = 0, g = -1;
  ASSERT_GE(xf_create_path_group(f, "Paths ", "id", -1, g, -1.0, st), 0);
  ASSERT_GE(xf_write_path_step(g, 3, 0.0, 1, std::vector<double>{1, 2, 3}, st), 0);
  ASSERT_GE(xf_write_path_step(g, 3, 1.0, 1, std::vector<double>{4, 5, 6}, st), 0);
  int n = 0;
  ASSERT_GE(xf_read_path_time_count(g, n, st), 0);
  EXPECT_EQ(n, 2);
  ASSERT_GE(xf_read_path_dimension(g, n, st), 0);
  EXPECT_EQ(n, 3);
  std::vector<double> loc(6);
  // Path 1, from step 1 over two steps: six numbers, step by step, so the last is the third
  // coordinate at time 1.
  ASSERT_GE(xf_read_path_locations_for_path(g, 1, 1, 2, loc, st), 0);
  EXPECT_EQ(loc[5], 6.0);
  int count = 0, width = 0;
  ASSERT_GE(xf_count_path_groups(f, count, width, st), 0);
  std::vector<std::string> list;
  ASSERT_GE(xf_path_group_paths(f, count, width, list, st), 0);
  EXPECT_EQ(list, std::vector<std::string>{"Paths"});
  xf_close_group(g, st);
}

// A walk through one scalar and one vector dataset. The calls build on each other: later reads
// expect the steps, the widths and the changes made before.
void datasets(xid f) {
  xid st = 0, d = -1, c = -1;
  ASSERT_GE(xf_create_scalar_dataset_fill(f, "Fill", "m", "Hours", -7.0f, -1, d, st), 0);
  // The limits -5 and 5 are given by the caller and stored as they are, although the data run from
  // 1 to 2.
  ASSERT_GE(xf_write_scalar_step_float_minmax(d, 0.0, 2, std::vector<float>{1, 2}, -5, 5, st), 0);
  // Widening from 2 to 3 locations leaves the third value of step 1 unwritten, so it reads as the
  // fill value -7.
  ASSERT_GE(xf_extend_scalar_dataset(d, 3, st), 0);
  std::vector<float> row(3);
  ASSERT_GE(xf_read_scalar_step_float(d, 1, 3, row, st), 0);
  EXPECT_EQ(row[2], -7.0f);
  float mn = 0;
  ASSERT_GE(xf_read_mins_float(d, 1, {&mn, 1}, st), 0);
  EXPECT_EQ(mn, -5.0f);
  std::int64_t step = 0;
  // The split form of a step write: the header adds the step with its extremes and returns its
  // number, 2, which the call for the values needs. The values start at location 1.
  ASSERT_GE(xf_write_scalar_step_header(d, 1.0, 3, 0, 1, step, st), 0);
  ASSERT_GE(
      xf_write_scalar_step_values(d, static_cast<int>(step), 3, 1, std::vector<float>{7, 8, 9}, st),
      0);
  ASSERT_GE(xf_write_step_minmax_float(d, 2, 7, 9, st), 0);
  // Replaces location 2 of step 2, so 7, 8, 9 becomes 7, 80, 9.
  ASSERT_GE(
      xf_write_scalar_at_indices_step(d, 2, 1, std::vector<int>{2}, std::vector<float>{80}, st), 0);
  std::vector<float> series(2);
  ASSERT_GE(xf_read_scalar_series_float(d, 2, 1, 2, series, st), 0);
  EXPECT_EQ(series[1], 80.0f);
  ASSERT_GE(xf_read_scalar_at_indices(d, 1, std::vector<int>{3}, 2, 1, series, st), 0);
  EXPECT_EQ(series[0], 9.0f);
  // Hides step 2 from the count of times. The number of values per step stays 3, the width after
  // the extension.
  ASSERT_GE(xf_set_num_times(d, 1, st), 0);
  int n = 0;
  ASSERT_GE(xf_dataset_num_times(d, n, st), 0);
  EXPECT_EQ(n, 1);
  ASSERT_GE(xf_dataset_num_values(d, n, st), 0);
  EXPECT_EQ(n, 3);
  ASSERT_GE(xf_write_dataset_location_ijk(d, 1, 2, 3, st), 0);
  int i = 0, j = 0, k = 0, loc = 0;
  ASSERT_GE(xf_read_dataset_location_ijk(d, i, j, k, st), 0);
  EXPECT_EQ(k, 3);
  ASSERT_GE(xf_write_dataset_location(d, 2, st), 0);
  ASSERT_GE(xf_read_dataset_location(d, loc, st), 0);
  EXPECT_EQ(loc, 2);
  ASSERT_GE(xf_write_group_reftime(d, 2451545.0, st), 0);
  bool exists = false;
  ASSERT_GE(xf_group_reftime_exists(d, exists, st), 0);
  EXPECT_TRUE(exists);
  xf_close_group(d, st);

  // The nested name creates Parent as well, and its last part is the child that
  // xf_open_vector_child finds below.
  ASSERT_GE(xf_create_vector_dataset(f, "Parent/DATASET VECTOR", "m/s", "Hours", -1, d, st), 0);
  std::int64_t vstep = 0;
  ASSERT_GE(xf_write_vector_step_header(d, 0.0, 2, 2, 0, 1, vstep, st), 0);
  ASSERT_GE(xf_write_vector_step_values(d, static_cast<int>(vstep), 2, 2, 1, 1,
                                        std::vector<float>{1, 2, 3, 4}, st),
            0);
  ASSERT_GE(xf_write_vector_step_float_minmax(d, 1.0, 2, 2, std::vector<float>(4, 1), 0, 2, st), 0);
  ASSERT_GE(xf_dataset_num_components(d, n, st), 0);
  EXPECT_EQ(n, 2);
  std::vector<float> vs(4);
  // Location 2 over two steps: (3, 4), then (1, 1), so entry 1 is the second component at step 1.
  ASSERT_GE(xf_read_vector_series_float(d, 2, 1, 2, 2, vs, st), 0);
  EXPECT_EQ(vs[1], 4.0f);
  // Flags follow the same order of header and values: the row number from the header call goes
  // into the next one.
  std::int64_t row_no = 0;
  ASSERT_GE(xf_activity_step_header(d, 2, row_no, st), 0);
  const unsigned char flags[2] = {1, 0};
  ASSERT_GE(xf_activity_step_values(d, row_no, 2, 1, flags, st), 0);
  std::vector<int> act(1);
  ASSERT_GE(xf_read_activity_range(d, 1, 1, 1, act, st), 0);
  EXPECT_EQ(act[0], 1);
  // This is the number of flags per step, 2, although just one of them is set.
  ASSERT_GE(xf_dataset_num_active(d, n, st), 0);
  EXPECT_EQ(n, 2);
  xf_close_group(d, st);
  xid parent = -1;
  ASSERT_GE(xf_open_group(f, "Parent", parent, st), 0);
  // The id comes back as the result and in st; there is no separate argument for it.
  c = xf_open_vector_child(parent, st);
  EXPECT_GT(c, 0);
  EXPECT_EQ(st, c);
  xf_close_group(c, st);
  xf_close_group(parent, st);
}

void cross_sections(xid f) {
  xid st = 0, x = -1;
  ASSERT_GE(xf_create_xsec_group(f, "XS", x, st), 0);
  ASSERT_GE(xf_write_xsec_count(x, 2, -1, st), 0);
  ASSERT_GE(xf_write_line_prop_count(x, 2, -1, st), 0);
  // Section 1 of the layer is child 0 of the file.
  ASSERT_GE(xf_write_xsec_geometry_z(x, 1, 2, std::vector<double>{4, 5}, -1, st), 0);
  EXPECT_TRUE(xmdf_p_dataset_exists(x, "CrossSectionGeometry/CrossSectionGeometry0/Geometry Z"));
  // The count written above is 2, so section 3 is too high, and 0 is below the first.
  EXPECT_LT(xf_write_xsec_geometry_z(x, 3, 2, std::vector<double>{4, 5}, -1, st), 0);
  EXPECT_LT(xf_write_xsec_geometry_z(x, 0, 2, std::vector<double>{4, 5}, -1, st), 0);
  int count = 0;
  std::vector<double> z(2);
  ASSERT_GE(xf_read_xsec_geometry_z(x, 1, count, z, st), 0);
  EXPECT_EQ(z[1], 5.0);
  ASSERT_GE(xf_write_line_prop_type(x, 2, 1, std::vector<int>{9}, -1, st), 0);
  std::vector<int> t(1);
  ASSERT_GE(xf_read_line_prop_type(x, 2, count, t, st), 0);
  EXPECT_EQ(t[0], 9);
  // Line property numbers shift the same way: 1 becomes "Material Enums0".
  ASSERT_GE(xf_write_enum_ids(x, 1, 2, std::vector<int>{10, 11}, -1, st), 0);
  EXPECT_TRUE(xmdf_p_dataset_exists(x, "LineProperties/Material Enums0/Line Prop. ID"));
  std::vector<int> e(2);
  ASSERT_GE(xf_read_enum_ids(x, 1, count, e, st), 0);
  EXPECT_EQ(e[1], 11);
  // The limit of 5 characters cuts "Upper reach" to "Upper"; the width read back is 6 with the
  // terminator.
  ASSERT_GE(xf_write_reach_names(x, 2, {"Upper reach", "Low"}, 5, st), 0);
  std::vector<std::string> texts;
  int width = 0;
  ASSERT_GE(xf_read_reach_names(x, count, texts, width, st), 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"Upper", "Low"}));
  EXPECT_EQ(width, 6);
  ASSERT_GE(xf_write_topo_ids(x, 1, {"T1"}, 2, 0, st), 0);
  ASSERT_GE(xf_read_topo_ids(x, count, width, texts, st), 0);
  EXPECT_EQ(texts, std::vector<std::string>{"T1"});
  EXPECT_LT(xf_write_xsec_notes(x, 2, {"only one"}, 8, 0, st), 0);  // fewer texts than count
  ASSERT_GE(xf_write_enum_names(x, 2, 1, {"gravel"}, 6, st), 0);
  // Gives the sizes without reading the names: one name, and a width of 7 for six characters and a
  // terminator.
  ASSERT_GE(xf_enum_names_size(x, 2, count, width, st), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(width, 7);
  ASSERT_GE(xf_write_stations(x, 2, std::vector<double>{0, 100}, -1, st), 0);
  std::vector<double> s(2);
  ASSERT_GE(xf_read_stations(x, count, s, st), 0);
  EXPECT_EQ(s[1], 100.0);
  xf_close_group(x, st);
}

// The reader is given the file f and not m, so it finds the group named "Metadata" itself.
// Trailing blanks of the purpose are gone in the text.
void metadata(xid f) {
  xid st = 0, m = -1;
  ASSERT_GE(xf_create_generic_group(f, "Metadata", m, st), 0);
  ASSERT_GE(xf_write_property_string(m, "Purpose", "Test  ", st), 0);
  std::string text;
  ASSERT_GE(xf_read_metadata_text(f, text, st), 0);
  EXPECT_NE(text.find("<purpose>Test</purpose>"), std::string::npos) << text;
  // With no start date written, the text shows 1 January 4713, the date of Julian day 0 in the BC
  // era.
  EXPECT_NE(text.find("<startdate> 1/ 1/4713</startdate>"), std::string::npos) << text;
  xf_close_group(m, st);
}

TEST_F(XfFamilies, EachFamilyRoundTrips) {
  struct Family {
    const char* name;
    std::function<void(xid)> run;
  };
  const Family families[] = {{"library and files", library_and_files},
                             {"coordinates", coordinates},
                             {"properties", properties},
                             {"group lists", group_lists},
                             {"mesh", mesh},
                             {"grid", grid},
                             {"paths", paths},
                             {"datasets", datasets},
                             {"cross sections", cross_sections},
                             {"metadata", metadata}};
  for (const Family& fam : families) {
    SCOPED_TRACE(fam.name);
    xid st = 0, f = -1;
    // A fresh file per family keeps the counts of open objects and of groups inside the families
    // predictable.
    ASSERT_GE(xf_create_file(path(std::string(fam.name) + ".h5"), true, f, st), 0);
    // An ASSERT that fails inside a family returns from that function alone, so the file is still
    // closed and the next family runs.
    fam.run(f);
    EXPECT_GE(xf_close_file(f, st), 0);
  }
}

}  // namespace
}  // namespace qel
