// The calling layer the models use: a whole output file written and read back through
// it, the trimming of names, flags and the reproducibility of the files.
#include <hdf5.h>

#include "core/types.h"
#include "xmdf/xf_extra.h"
#include "xmdf/xmdf.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::squeeze;
using testing_xmdf::TempDirTest;

class XfLayer : public TempDirTest {};

// Writes what a flow run writes: a property group, scalar and vector solution datasets
// with a null value and a reference time, and a coordinate group with its WKT.
void write_demo_file(const std::string& name) {
  // ASSERT macros return from the function they stand in, which must be void, so this helper
  // reports failures through the test framework and not through a result.
  xid st = 0, f = -1, g = -1, props = -1, depth = -1, vel = -1, coords = -1;
  xf_init(st);
  ASSERT_EQ(st, 0);
  // The reader opens the file without the three blanks, so they must not reach the file name.
  ASSERT_GE(xf_create_file(name + "   ", true, f, st), 0);
  ASSERT_GE(xf_create_generic_group(f, "Depth_Output   ", g, st), 0);
  ASSERT_GE(xf_create_scalar_dataset(g, "Water_Elevation", "m", "Hours", 5, depth, st), 0);
  ASSERT_GE(xf_create_property_group(depth, props, st), 0);
  // Stored before the first step. The minima and maxima of the steps leave this value out.
  const float null_value = -999.0f;
  ASSERT_GE(xf_write_property_floats(props, "nullvalue", 1, {&null_value, 1}, -1, st), 0);
  xf_close_group(props, st);
  double jd = 0;
  ASSERT_EQ(xf_calendar_to_julian(2, 2004, 3, 5, 0, 0, 0, jd, st), 1);  // era 2 means AD
  ASSERT_GE(xf_write_reftime(depth, jd, st), 0);
  ASSERT_GE(xf_write_dataset_location(depth, 3, st), 0);
  const float wse[3][4] = {{1, -999, 3, 2}, {-999, -999, -999, -999}, {2.5f, -999, -999, -999}};
  for (int s = 0; s < 3; ++s)
    ASSERT_GE(xf_write_scalar_step_float(depth, 0.5 * s, 4, wse[s], st), 0);
  xf_close_group(depth, st);

  ASSERT_GE(xf_create_vector_dataset(g, "Current_Velocity", "m/s", "Hours", 5, vel, st), 0);
  const float uv[2][4] = {{3, 4, 0, 0}, {1, 0, 0, -2}};
  for (int s = 0; s < 2; ++s)
    ASSERT_GE(xf_write_vector_step_float(vel, 1.0 * s, 2, 2, uv[s], st), 0);
  ASSERT_GE(xf_write_dataset_location_ij(vel, 1, 2, st), 0);
  ASSERT_GE(xf_write_local_coords(vel, st), 0);
  xf_close_group(vel, st);
  xf_close_group(g, st);

  ASSERT_EQ(xf_create_coordinate_group(f, coords, st), 1);
  ASSERT_GE(xf_write_wkt(coords, "PROJCS[\"NAD83 / UTM zone 18N\"]", st), 0);
  ASSERT_GE(xf_write_horizontal_units(coords, 2, st), 0);
  ASSERT_GE(xf_write_vertical_datum(coords, 1, st), 0);
  ASSERT_GE(xf_write_vertical_units(coords, 2, st), 0);
  xf_close_group(coords, st);
  // The groups opened above are closed by now. By default HDF5 keeps a file open while objects in
  // it are open, and the tests reopen this file or hand it to other programs.
  ASSERT_GE(xf_close_file(f, st), 0);
}

TEST_F(XfLayer, OutputFileRoundTrip) {
  const std::string name = path("run_sol.h5");
  write_demo_file(name);
  xid st = 0, f = -1, g = -1, d = -1, coords = -1;
  ASSERT_GT(xf_open_file(name, true, f, st), 0);
  // st repeats the return value, here the id of the file.
  EXPECT_EQ(st, f);
  ASSERT_GT(xf_open_group(f, "Depth_Output/Water_Elevation  ", d, st), 0);
  int n = 0;
  ASSERT_GE(xf_dataset_num_times(d, n, st), 0);
  ASSERT_EQ(n, 3);
  double times[3];
  ASSERT_GE(xf_read_times(d, 3, times, st), 0);
  EXPECT_EQ(times[1], 0.5);
  float row[4];
  // Steps count from 1, so this is the first row written.
  ASSERT_GE(xf_read_scalar_step_float(d, 1, 4, row, st), 0);
  EXPECT_EQ(std::vector<float>(row, row + 4), (std::vector<float>{1, -999, 3, 2}));
  float mins[3], maxs[3];
  ASSERT_GE(xf_read_mins_float(d, 3, mins, st), 0);
  ASSERT_GE(xf_read_maxs_float(d, 3, maxs, st), 0);
  // The null value is left out: row 1 gives 1 and 3, and the last row has 2.5 as its one valid
  // value. The second step holds nothing but nulls and gives -999 for both.
  EXPECT_EQ(std::vector<float>(mins, mins + 3), (std::vector<float>{1, -999, 2.5f}));
  EXPECT_EQ(std::vector<float>(maxs, maxs + 3), (std::vector<float>{3, -999, 2.5f}));
  double jd = 0;
  ASSERT_GE(xf_read_reftime(d, jd, st), 0);
  // Midnight of 5 March 2004; Julian days start at noon, hence the half.
  EXPECT_EQ(jd, 2453069.5);
  std::string units;
  ASSERT_GE(xf_read_time_units(d, units, st), 0);
  EXPECT_EQ(units, "Hours");
  xf_close_group(d, st);

  ASSERT_GT(xf_open_group(f, "Depth_Output", g, st), 0);
  ASSERT_GT(xf_open_group(g, "Current_Velocity", d, st), 0);
  float uv[4];
  ASSERT_GE(xf_read_vector_step_float(d, 2, 2, 2, uv, st), 0);
  EXPECT_EQ(uv[3], -2.0f);
  // Extremes of a vector dataset are lengths: step 1 has sqrt(9 + 16) = 5 from (3, 4), step 2 has
  // 2 from (0, -2). The braces narrow maxs to the two entries asked for.
  ASSERT_GE(xf_read_maxs_float(d, 2, {maxs, 2}, st), 0);
  EXPECT_EQ(maxs[0], 5.0f);
  EXPECT_EQ(maxs[1], 2.0f);
  int local = 0, i = 0, j = 0;
  ASSERT_GE(xf_read_local_coords(d, local, st), 0);
  EXPECT_EQ(local, 1);
  ASSERT_GE(xf_read_dataset_location_ij(d, i, j, st), 0);
  EXPECT_EQ(j, 2);
  xf_close_group(d, st);
  xf_close_group(g, st);

  ASSERT_GT(xf_open_coordinate_group(f, coords, st), 0);
  int version = 0, len = 0, hu = 0, vd = 0, vu = 0;
  ASSERT_EQ(xf_read_coord_version(coords, version, st), 0);
  EXPECT_EQ(version, 2);
  // The length leaves out a terminator: it equals the size of the string read below.
  ASSERT_GE(xf_wkt_length(coords, len, st), 0);
  std::string wkt;
  ASSERT_GE(xf_read_wkt(coords, wkt, st), 0);
  EXPECT_EQ(wkt, "PROJCS[\"NAD83 / UTM zone 18N\"]");
  EXPECT_EQ(len, static_cast<int>(wkt.size()));
  ASSERT_GE(xf_read_horizontal_units(coords, hu, st), 0);
  ASSERT_GE(xf_read_vertical_datum(coords, vd, st), 0);
  ASSERT_GE(xf_read_vertical_units(coords, vu, st), 0);
  EXPECT_EQ(hu * 100 + vd * 10 + vu, 212);
  xf_close_group(coords, st);

  int count = 0;
  // write_demo_file does not write this property; it comes with the creation of the file.
  ASSERT_GE(xf_property_count(f, "File Version", count, st), 0);
  EXPECT_EQ(count, 1);
  float fv = 0;
  ASSERT_GE(xf_read_property_floats(f, "File Version", 1, {&fv, 1}, st), 0);
  EXPECT_EQ(fv, 2.0f);
  xf_close_file(f, st);

  // The part that needs the h5ls program comes last, after the file is closed and the reads are
  // checked.
  SKIP_WITHOUT("h5ls");
  const std::string listing =
      testing_xmdf::run_capture("h5ls -r " + testing_xmdf::quoted(name) + " 2>&1");
  // "3/Inf" means three rows now and no upper limit, so steps can be appended. Both texts pass
  // through squeeze before the search.
  for (const char* object :
       {"/Depth_Output/Water_Elevation/Values Dataset {3/Inf, 4}",
        "/Depth_Output/Current_Velocity/Values Dataset {2/Inf, 2, 2}",
        "/Depth_Output/Water_Elevation/PROPERTIES/nullvalue Dataset {1}", "/Coordinates Group"}) {
    SCOPED_TRACE(object);
    EXPECT_NE(squeeze(listing).find(squeeze(object)), std::string::npos) << listing;
  }
}

TEST_F(XfLayer, TwoIdenticalRunsCompareEqual) {
  write_demo_file(path("a.h5"));
  write_demo_file(path("b.h5"));
  SKIP_WITHOUT("h5diff");
  const std::string cmd = "h5diff " + testing_xmdf::quoted(path("a.h5")) + " " +
                          testing_xmdf::quoted(path("b.h5")) + " >/dev/null 2>&1";
  // h5diff exits with 0 when it finds no differences, so its output can be dropped.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(XfNames, TrailingBlanksGoLeadingBlanksStay) {
  struct Case {
    std::string in, out;
  };
  // Blanks inside stay, a name of blanks becomes empty, and a NUL ends the name: the seven
  // characters of the last input come out as "ab".
  const Case cases[] = {{"Values   ", "Values"}, {"  Values", "  Values"},
                        {"     ", ""},           {"", ""},
                        {"a b  ", "a b"},        {std::string("ab\0cd  ", 7), "ab"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.in + "]");
    EXPECT_EQ(xf_name(c.in), c.out);
  }
}

TEST_F(XfLayer, NamesReachTheLibraryTrimmed) {
  xid st = 0, f = -1, g = -1;
  ASSERT_GE(xf_create_file(path("names.h5"), true, f, st), 0);
  ASSERT_GE(xf_create_generic_group(f, "  Lead   ", g, st), 0);
  xf_close_group(g, st);
  bool exists = false;
  const int one = 1;
  // The name has 20 characters before its blanks. It is found in full, and with 19 characters it
  // is not, so names are neither cut nor matched by prefix.
  ASSERT_GE(xf_write_property_ints(f, "Twenty_characters_xx    ", 1, {&one, 1}, -1, st), 0);
  ASSERT_GE(xf_property_exists(f, "Twenty_characters_xx", exists, st), 0);
  EXPECT_TRUE(exists);
  ASSERT_GE(xf_property_exists(f, "Twenty_characters_x", exists, st), 0);
  EXPECT_FALSE(exists);
  std::string name;
  ASSERT_GE(xf_open_group(f, "  Lead", g, st), 0);
  ASSERT_GE(xf_object_name(g, 100, name, st), 0);
  EXPECT_EQ(name, "  Lead");
  xf_close_group(g, st);
  EXPECT_LT(xf_open_group(f, "Lead", g, st), 0);  // the leading blanks are part of the name
  EXPECT_EQ(st, g);

  ASSERT_GE(xf_write_property_string(f, "Title", "Bay model    ", st), 0);
  std::vector<std::string> texts;
  int count = 0, width = 0;
  ASSERT_GE(xf_property_string_info(f, "Title", count, width, st), 0);
  // Nine characters of "Bay model" and a terminator; the blanks of the value are trimmed too.
  EXPECT_EQ(width, 10);
  ASSERT_GE(xf_read_property_strings(f, "Title", count, width, texts, st), 0);
  EXPECT_EQ(texts, std::vector<std::string>{"Bay model"});
  xf_close_file(f, st);
}

TEST_F(XfLayer, StatusesAndFlags) {
  // Starting at 99 shows that the failing open sets both: the status gets the code, the id gets
  // -1.
  xid st = 99, f = 99;
  testing_xmdf::write_text_file(path("notes.txt"), "plain text\n");
  EXPECT_EQ(xf_open_file(path("notes.txt"), true, f, st), XMDF_ERR_NOT_HDF5);
  EXPECT_EQ(st, XMDF_ERR_NOT_HDF5);
  EXPECT_EQ(f, -1);
  int count = 5;
  EXPECT_LT(xf_open_object_count(-1, count, st), 0);
  EXPECT_EQ(count, 0);

  ASSERT_GE(xf_create_file(path("flags.h5"), true, f, st), 0);
  xid d = -1;
  ASSERT_GE(xf_create_scalar_dataset(f, "S", "m", "Hours", -1, d, st), 0);
  ASSERT_GE(xf_write_scalar_step_float(d, 0.0, 3, std::vector<float>{1, 2, 3}, st), 0);
  // Flags are read back as 0 or 1, so the 2 becomes 1.
  const unsigned char flags[3] = {2, 0, 1};
  ASSERT_GE(xf_write_activity_step(d, 3, flags, st), 0);
  int back[3] = {7, 7, 7};
  ASSERT_GE(xf_read_activity_step(d, 1, 3, back, st), 0);
  EXPECT_EQ(std::vector<int>(back, back + 3), (std::vector<int>{1, 0, 1}));
  std::int64_t step = 0;
  // The header opens the step after the one written above and returns its number, 2.
  ASSERT_GE(xf_write_scalar_step_header(d, 1.0, 3, 0.0f, 1.0f, step, st), 0);
  EXPECT_EQ(step, 2);
  int era = -1, y, mo, dd, h, mi, s;
  // This is one day before 1 January of AD 1, which is 1721423.5, so the era is 0, BC.
  ASSERT_EQ(xf_julian_to_calendar(era, y, mo, dd, h, mi, s, 1721422.5, st), 1);
  EXPECT_EQ(era, 0);
  xf_close_file(f, st);
  EXPECT_EQ(xf_init(st), 0);
}

TEST_F(XfLayer, ModelArraysPassAsTheyAre) {
  // The models hold 1-based Array1 fields; they reach the layer without copies.
  xid st = 0, f = -1, d = -1;
  ASSERT_GE(xf_create_file(path("arrays.h5"), true, f, st), 0);
  ASSERT_GE(xf_create_scalar_dataset(f, "Depth", "m", "Hours", -1, d, st), 0);
  Array1<real> h(3, 1.5f);
  h[3] = 4.0f;
  // Writing through the const reference shows that the layer takes an array it may not change.
  const Array1<real>& ch = h;
  ASSERT_GE(xf_write_scalar_step_float(d, 0.25, h.size(), ch, st), 0);
  Array1<real> back(3);
  ASSERT_GE(xf_read_scalar_step_float(d, 1, back.size(), back, st), 0);
  EXPECT_EQ(back[3], 4.0f);
  Array1<dreal> times(1);
  ASSERT_GE(xf_read_times(d, 1, times, st), 0);
  EXPECT_EQ(times[1], 0.25);
  Array1<real> small(2);
  // Three values are stored and asked for, but small has room for two; the buffer size is checked
  // against the count.
  EXPECT_EQ(xf_read_scalar_step_float(d, 1, 3, small, st), XMDF_ERR_SIZE);
  xf_close_group(d, st);
  xf_close_file(f, st);
}

}  // namespace
}  // namespace qel
