// Scalar and vector dataset groups: step writes with their minima and maxima, the layout
// h5dump shows, "NumTimes", validation before any change, and every reader.
#include <hdf5.h>

#include <cfloat>
#include <cmath>

#include "xmdf/private.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::squeeze;
using testing_xmdf::TempDirTest;

// Fixture for the tests below. Each test starts with a fresh file data.h5 open in f_ and fills it
// through the library. Groups opened by a test are closed by that test; the file itself is closed
// by close_file() or, failing that, by TearDown.
class XmdfDatasets : public TempDirTest {
 protected:
  // The base class must run first, because path() is used for the file made here. A failed ASSERT
  // in SetUp keeps the test body from running on an unusable handle.
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_GE(xmdf_create_file(path("data.h5"), f_, true), 0);
  }
  // The f_ > 0 test skips files that close_file() has closed already, since it leaves -1 behind.
  // The file is closed before the base class tears down.
  void TearDown() override {
    if (f_ > 0) xmdf_close_file(f_);
    TempDirTest::TearDown();
  }
  // Used by tests that need the file released early, either to let h5dump open it or to count open
  // files. Resetting f_ to -1 prevents a second close in TearDown.
  void close_file() {
    xmdf_close_file(f_);
    f_ = -1;
  }
  // Uses EXPECT rather than ASSERT because a googletest ASSERT returns void and cannot stand in a
  // function with a result. On failure the caller gets whatever g holds and its own assertions
  // fail next. The caller owns the returned group.
  xid scalar(const std::string& p, int compression = 5) {
    xid g = -1;
    EXPECT_GT(xmdf_create_scalar_dataset(f_, p, "m", "Hours", compression, g), 0);
    return g;
  }
  // Marks v as the "no data" value by writing "nullvalue" into the property group of g. The tests
  // call it before the first step, because the minima and maxima are stored as each step is
  // written.
  static void set_null(xid g, float v) {
    xid props = -1;
    ASSERT_GT(xmdf_create_property_group(g, props), 0);
    ASSERT_GE(xmdf_write_property_floats(props, "nullvalue", 1, {&v, 1}, -1), 0);
    xmdf_close_group(props);
  }
  // Returns the first extent of a stored series, which is its number of rows whatever its rank.
  // This is the size in the file, not the visible step count that "NumTimes" may lower. A series
  // that cannot be queried gives 0.
  static hsize_t extent0(xid g, const char* name) {
    int rank = 0;
    std::vector<hsize_t> cur, max;
    if (xmdf_p_dataset_dims(g, name, rank, cur, max) < 0) return 0;
    return cur[0];
  }
  // The status is dropped here, so n starts at -1, a number that cannot pass for a real count.
  static int num_times_attr(xid g) {
    int n = -1;
    xftGetNumTimes(g, n);
    return n;
  }
  xid f_ = -1;
};

// Covers one mixed step, one step of nulls alone and one with a single real value. The first gives
// 1 and 3 because -999 is skipped, the second has nothing left and stores -999 for both, and the
// third stores 2.5 twice.
TEST_F(XmdfDatasets, ScalarStepsWithNullValueAndTheirLayout) {
  xid g = scalar("Results/Depth");
  set_null(g, -999.0f);
  const float steps[3][4] = {{1, -999, 3, 2}, {-999, -999, -999, -999}, {2.5f, -999, -999, -999}};
  // The times written are 0, 0.5 and 1.0, so the third entry read back below must be 1.0.
  for (int s = 0; s < 3; ++s) ASSERT_GE(xmdf_write_scalar_step_float(g, 0.5 * s, 4, steps[s]), 0);

  int n = 0;
  EXPECT_EQ(xmdf_dataset_num_times(g, n), 1);
  EXPECT_EQ(n, 3);
  float mins[3], maxs[3];
  ASSERT_GE(xmdf_read_mins_float(g, 3, mins), 0);
  ASSERT_GE(xmdf_read_maxs_float(g, 3, maxs), 0);
  // The extra parentheses around the braced list keep its commas from being taken as macro
  // argument separators.
  EXPECT_EQ(std::vector<float>(mins, mins + 3), (std::vector<float>{1, -999, 2.5f}));
  EXPECT_EQ(std::vector<float>(maxs, maxs + 3), (std::vector<float>{3, -999, 2.5f}));
  double times[3];
  ASSERT_GE(xmdf_read_times(g, 3, times), 0);
  EXPECT_EQ(times[2], 1.0);
  float row[4];
  // Steps are numbered from 1, so 3 is the last row written, the one that starts with 2.5.
  ASSERT_GE(xmdf_read_scalar_step_float(g, 3, 4, row), 0);
  EXPECT_EQ(row[0], 2.5f);
  double drow[4];
  // The values were written as float; the double reader converts them. Step 1 ends in 2.
  ASSERT_GE(xmdf_read_scalar_step_double(g, 1, 4, drow), 0);
  EXPECT_EQ(drow[3], 2.0);
  int data_type = -1;
  EXPECT_GE(xmdf_p_read_int_attr(g, "Data Type", 1, &data_type), 0);
  // A dataset written as float carries 0 here; the double precision test further down expects 1.
  EXPECT_EQ(data_type, 0);
  EXPECT_EQ(xmdf_dataset_num_values(g, n), 1);
  EXPECT_EQ(n, 4);
  std::string units;
  EXPECT_GE(xmdf_read_time_units(g, units), 0);
  EXPECT_EQ(units, "Hours");
  EXPECT_GE(xmdf_read_dataset_units(g, units), 0);
  EXPECT_EQ(units, "m");
  // The group has to go before the file, and both before h5dump reads it, so that no data is still
  // held back in this process.
  xmdf_close_group(g);
  close_file();

  // The checks through the library come first, so they still run on a machine that has no h5dump.
  SKIP_WITHOUT("h5dump");
  const std::string file = path("data.h5");
  const std::string values = squeeze(testing_xmdf::h5dump_object(file, "/Results/Depth/Values"));
  // Three steps of four values give 3 x 4. The step dimension can grow without limit while the
  // width is fixed at 4, which is why a step of another width has to be refused.
  EXPECT_NE(
      values.find("DATATYPE H5T_IEEE_F32LE DATASPACE SIMPLE { ( 3, 4 ) / ( H5S_UNLIMITED, 4 ) }"),
      std::string::npos)
      << values;
  // A chunk holds exactly one step, so reading or replacing a step touches a single chunk.
  EXPECT_NE(values.find("CHUNKED ( 1, 4 )"), std::string::npos) << values;
  EXPECT_NE(values.find("COMPRESSION DEFLATE { LEVEL 5 }"), std::string::npos) << values;
  // The three per-step series share one layout: three entries so far, growth without limit, and
  // chunks of ten entries.
  for (const char* series : {"Times", "Mins", "Maxs"}) {
    SCOPED_TRACE(series);
    const std::string d =
        squeeze(testing_xmdf::h5dump_object(file, std::string("/Results/Depth/") + series));
    EXPECT_NE(d.find("SIMPLE { ( 3 ) / ( H5S_UNLIMITED ) }"), std::string::npos) << d;
    EXPECT_NE(d.find("CHUNKED ( 10 )"), std::string::npos) << d;
    EXPECT_NE(d.find("COMPRESSION DEFLATE { LEVEL 5 }"), std::string::npos) << d;
  }
  const std::string times_dump = squeeze(testing_xmdf::h5dump_object(file, "/Results/Depth/Times"));
  // Times are stored in double precision even though the values of this dataset are float.
  EXPECT_NE(times_dump.find("H5T_IEEE_F64LE"), std::string::npos) << times_dump;
  const std::string mins_dump = squeeze(testing_xmdf::h5dump_object(file, "/Results/Depth/Mins"));
  EXPECT_NE(mins_dump.find("DATA { (0): 1, -999, 2.5 }"), std::string::npos) << mins_dump;
}

// Each case writes one step and reads back its stored extremes. In the last case -999 is the
// smallest number but is the null value, so the minimum is -5; in the first case no null value is
// set, and -999 is the minimum.
TEST_F(XmdfDatasets, MinimaAndMaximaRules) {
  struct Case {
    const char* name;
    bool with_null;
    std::vector<float> values;
    float min, max;
  };
  const Case cases[] = {
      {"no null: -999 counts", false, {1, -999, 3, 2}, -999, 3},
      {"all null", true, {-999, -999}, -999, -999},
      {"one real among nulls", true, {-999, 2.5f, -999}, 2.5f, 2.5f},
      {"negative values", true, {-5, -1, -999, -3}, -5, -1},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives each case a group of its own, mm0 to mm3, so no case sees the null value
    // or steps of another.
    xid g = scalar("mm" + std::to_string(i++), -1);
    if (c.with_null) set_null(g, -999.0f);
    ASSERT_GE(xmdf_write_scalar_step_float(g, 0.0, static_cast<int>(c.values.size()), c.values), 0);
    float mn = 0, mx = 0;
    ASSERT_GE(xmdf_read_mins_float(g, 1, {&mn, 1}), 0);
    ASSERT_GE(xmdf_read_maxs_float(g, 1, {&mx, 1}), 0);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
    xmdf_close_group(g);
  }
  // A NaN never becomes the minimum and always becomes the maximum, as the files have it.
  xid g = scalar("nan", -1);
  // The order of these values matters. The maximum starts from 1, passes to NaN, and then to 0.5,
  // because a comparison with NaN does not hold it in place. The result is 0.5 although 1.0 is
  // larger; with the values in another order the outcome could differ.
  const float v[3] = {1.0f, NAN, 0.5f};
  ASSERT_GE(xmdf_write_scalar_step_float(g, 0.0, 3, v), 0);
  double mn = 0, mx = 0;
  ASSERT_GE(xmdf_read_mins_double(g, 1, {&mn, 1}), 0);
  ASSERT_GE(xmdf_read_maxs_double(g, 1, {&mx, 1}), 0);
  EXPECT_EQ(mn, 0.5);
  EXPECT_EQ(mx, 0.5);  // NaN took the maximum, then 0.5 replaced it
  xmdf_close_group(g);
}

// Extremes of a vector step are taken over the lengths of the vectors, not over their components.
// Step 1 holds (3,4) and (0,0), with lengths 5 and 0; step 2 holds (1,0) and (0,2), with lengths 1
// and 2.
TEST_F(XmdfDatasets, VectorStepTakesMagnitudes) {
  xid g = -1;
  ASSERT_GT(xmdf_create_vector_dataset(f_, "Vel", "m/s", "Hours", 3, g), 0);
  const float v[4] = {3, 4, 0, 0};
  // The counts are two locations and two components, and the four floats run location by location:
  // 3 and 4 belong to location 1.
  ASSERT_GE(xmdf_write_vector_step_float(g, 1.0, 2, 2, v), 0);
  const float w[4] = {1, 0, 0, 2};
  ASSERT_GE(xmdf_write_vector_step_float(g, 2.0, 2, 2, w), 0);
  float mins[2], maxs[2];
  ASSERT_GE(xmdf_read_mins_float(g, 2, mins), 0);
  ASSERT_GE(xmdf_read_maxs_float(g, 2, maxs), 0);
  EXPECT_EQ(mins[0], 0.0f);
  EXPECT_EQ(maxs[0], 5.0f);
  EXPECT_EQ(mins[1], 1.0f);
  EXPECT_EQ(maxs[1], 2.0f);
  int n = 0, k = 0;
  EXPECT_EQ(xmdf_dataset_num_values(g, n), 1);
  EXPECT_EQ(xmdf_dataset_num_components(g, k), 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(k, 2);
  float back[4] = {};
  ASSERT_GE(xmdf_read_vector_step_float(g, 2, 2, 2, back), 0);
  EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(w, w + 4));
  float series[4] = {};
  // The arguments after the group are the location, the first step, the number of steps and the
  // number of components. Location 1 holds (3,4) in step 1 and (1,0) in step 2, which come out one
  // after the other.
  ASSERT_GE(xmdf_read_vector_series_float(g, 1, 1, 2, 2, series), 0);
  EXPECT_EQ(std::vector<float>(series, series + 4), (std::vector<float>{3, 4, 1, 0}));
  // A step of another shape is refused and changes nothing.
  EXPECT_EQ(xmdf_write_vector_step_float(g, 3.0, 2, 3, std::vector<float>(6, 1.0f)),
            XMDF_ERR_DATASET);
  // Still the two accepted steps: the refusal came before a third time was appended.
  EXPECT_EQ(extent0(g, "Times"), 2u);
  xmdf_close_group(g);

  SKIP_WITHOUT("h5dump");
  // If the test ends at the skip above, TearDown closes the file instead.
  close_file();
  const std::string d = squeeze(testing_xmdf::h5dump_object(path("data.h5"), "/Vel/Values"));
  // The dimensions are steps, locations and components, and a chunk is again one whole step.
  EXPECT_NE(d.find("( 2, 2, 2 ) / ( H5S_UNLIMITED, 2, 2 )"), std::string::npos) << d;
  EXPECT_NE(d.find("CHUNKED ( 1, 2, 2 )"), std::string::npos) << d;
}

// Every typed reader of a vector group sees the same stored values: one step, one
// location's history and listed locations, in float and double; no components is refused.
TEST_F(XmdfDatasets, VectorReadersOfEveryShapeAgree) {
  xid g = -1;
  ASSERT_GT(xmdf_create_vector_dataset(f_, "Vel", "m/s", "Hours", 3, g), 0);
  const float v[4] = {3, 4, 0, 0}, w[4] = {1, 0, 0, 2};
  ASSERT_GE(xmdf_write_vector_step_float(g, 1.0, 2, 2, v), 0);
  ASSERT_GE(xmdf_write_vector_step_float(g, 2.0, 2, 2, w), 0);
  std::vector<double> step(4);
  ASSERT_GE(xmdf_read_vector_step_double(g, 1, 2, 2, step), 0);
  EXPECT_EQ(step, (std::vector<double>{3, 4, 0, 0}));
  std::vector<double> series(4);
  // Location 2 holds (0,0) in step 1 and (0,2) in step 2.
  ASSERT_GE(xmdf_read_vector_series_double(g, 2, 1, 2, 2, series), 0);
  EXPECT_EQ(series, (std::vector<double>{0, 0, 0, 2}));
  std::vector<float> at(4);
  const int loc = 1;
  // The output needs steps x locations x components entries, here 2 x 1 x 2 = 4. With a single
  // listed location the result equals the history of that location.
  ASSERT_GE(xmdf_read_vector_at_indices(g, 1, {&loc, 1}, 1, 2, 2, at), 0);
  EXPECT_EQ(at, (std::vector<float>{3, 4, 1, 0}));
  // A component count of zero is an error in the arguments, not a request for an empty result.
  EXPECT_EQ(xmdf_read_vector_series_double(g, 1, 1, 2, 0, series), XMDF_ERR_SIZE);
  EXPECT_EQ(xmdf_read_vector_at_indices(g, 1, {&loc, 1}, 1, 2, 0, at), XMDF_ERR_SIZE);
  // A vector group is not read as a scalar one.
  EXPECT_EQ(xmdf_read_scalar_series_double(g, 1, 1, 2, series), XMDF_ERR_DATASET);
  xmdf_close_group(g);

  xid s = scalar("S");
  ASSERT_GE(xmdf_write_scalar_step_float(s, 1.0, 3, std::vector<float>{1, 2, 3}), 0);
  ASSERT_GE(xmdf_write_scalar_step_float(s, 2.0, 3, std::vector<float>{4, 5, 6}), 0);
  std::vector<double> history(2);
  // The history of location 2 over both steps: 2 from {1, 2, 3} and 5 from {4, 5, 6}.
  ASSERT_GE(xmdf_read_scalar_series_double(s, 2, 1, 2, history), 0);
  EXPECT_EQ(history, (std::vector<double>{2, 5}));
  // One component over two steps would fit the buffer, so it is the group's type that causes the
  // refusal.
  EXPECT_EQ(xmdf_read_vector_series_double(s, 2, 1, 2, 1, history), XMDF_ERR_DATASET);
  xmdf_close_group(s);
}

// A step touches several series that must stay the same length, so a bad one has to be refused
// before the first of them grows. The extents and the step count are compared after the refusals
// to show this.
TEST_F(XmdfDatasets, RefusedStepChangesNothing) {
  xid g = scalar("S");
  const std::vector<float> ten(10, 1.0f), eleven(11, 2.0f);
  ASSERT_GE(xmdf_write_scalar_step_float(g, 1.0, 10, ten), 0);
  // Stores "NumTimes" explicitly, so the checks below can tell that a refused step does not
  // advance it.
  ASSERT_GE(xmdf_set_num_times(g, 1), 0);
  // The first step fixed the width at 10, so 11 values do not fit.
  EXPECT_EQ(xmdf_write_scalar_step_float(g, 2.0, 11, eleven), XMDF_ERR_DATASET);
  EXPECT_EQ(extent0(g, "Times"), 1u);
  EXPECT_EQ(extent0(g, "Mins"), 1u);
  EXPECT_EQ(extent0(g, "Values"), 1u);
  EXPECT_EQ(num_times_attr(g), 1);
  EXPECT_EQ(xmdf_write_scalar_step_float(g, 2.0, 0, ten), XMDF_ERR_NO_VALUES);
  // The width of 10 is right but the span holds nine values; accepting it would mean reading past
  // its end.
  EXPECT_EQ(xmdf_write_scalar_step_float(g, 2.0, 10, std::span<const float>(ten).first(9)),
            XMDF_ERR_SIZE);

  // Only one of "Mins" and "Maxs": refused before "Times" or "Values" grow.
  H5Ldelete(g, "Maxs", H5P_DEFAULT);
  EXPECT_EQ(xmdf_write_scalar_step_float(g, 2.0, 10, ten), XMDF_ERR_INTERNAL);
  EXPECT_EQ(extent0(g, "Times"), 1u);
  EXPECT_EQ(extent0(g, "Values"), 1u);
  EXPECT_EQ(num_times_attr(g), 1);

  // A group not made by the library (no "DatasetCompression") takes no step.
  xid plain = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Plain", plain), 0);
  EXPECT_LT(xmdf_write_scalar_step_float(plain, 0.0, 10, ten), 0);
  // The refusal must leave no half-made dataset behind in a foreign group.
  EXPECT_FALSE(xmdf_p_dataset_exists(plain, "Times"));
  xmdf_close_group(plain);
  xmdf_close_group(g);
}

// A per-step series replaced by one of another rank (as other software might leave it):
// the step is refused with the status of that series and nothing grows.
TEST_F(XmdfDatasets, SeriesOfTheWrongRankRefuseTheStep) {
  struct Case {
    const char* label;
    std::vector<const char*> replaced;
    bool activity;  // the refused write is an activity step, not a value step
    // The status differs by series: a bad "Times" or "Active" gives the general failure, a bad
    // "Values" or extremes pair gives the dataset error.
    xid expected;
  };
  // "Mins" and "Maxs" are replaced together, so that their rank is what is tested and not a
  // difference between the two.
  const Case cases[] = {
      {"Times 2-D", {"Times"}, false, XMDF_FAILURE},
      {"Mins and Maxs 2-D", {"Mins", "Maxs"}, false, XMDF_ERR_DATASET},
      {"Values 1-D", {"Values"}, false, XMDF_ERR_DATASET},
      {"Active 1-D", {"Active"}, true, XMDF_FAILURE},
  };
  const std::vector<float> four(4, 1.0f);
  const std::vector<unsigned char> flags(4, 1);
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    xid g = scalar("Shape" + std::to_string(i++));
    // A good value step and a good activity step come first, so every series exists and has one
    // row before some are replaced.
    ASSERT_GE(xmdf_write_scalar_step_float(g, 1.0, 4, four), 0);
    ASSERT_GE(xmdf_write_activity_step(g, 4, flags), 0);
    for (const char* name : c.replaced) {
      // Rank 2 for the 1-D series, rank 1 for the 2-D ones; same class as before.
      const bool was_1d = std::string(name) != "Values" && std::string(name) != "Active";
      // Rank 1 uses just the first entry of each array below, giving one row that can grow. Rank 2
      // uses both, giving 1 x 4. Either way there is one row, so the step count still agrees and
      // the rank is the thing that is wrong.
      const int rank = was_1d ? 2 : 1;
      const hsize_t dims[2] = {1, 4}, maxs[2] = {H5S_UNLIMITED, 4}, chunk[2] = {1, 4};
      // HDF5 does not create a dataset under a name that is taken, so the old link is removed
      // first.
      ASSERT_GE(H5Ldelete(g, name, H5P_DEFAULT), 0);
      hid_t sp = H5Screate_simple(rank, dims, maxs);
      hid_t pl = H5Pcreate(H5P_DATASET_CREATE);
      H5Pset_chunk(pl, rank, chunk);
      const hid_t type = std::string(name) == "Active" ? H5T_NATIVE_UCHAR : H5T_NATIVE_FLOAT;
      hid_t d = H5Dcreate2(g, name, type, sp, H5P_DEFAULT, pl, H5P_DEFAULT);
      ASSERT_GE(d, 0);
      H5Dclose(d);
      H5Pclose(pl);
      H5Sclose(sp);
    }
    // extent0 reads the first dimension, so this also works in the case where "Times" itself is
    // now 2-D.
    const hsize_t times_before = extent0(g, "Times");
    const xid st = c.activity ? xmdf_write_activity_step(g, 4, flags)
                              : xmdf_write_scalar_step_float(g, 2.0, 4, four);
    EXPECT_EQ(st, c.expected);
    EXPECT_EQ(extent0(g, "Times"), times_before);
    if (c.activity) {
      EXPECT_EQ(extent0(g, "Active"), 1u);
    }
    xmdf_close_group(g);
  }
}

TEST_F(XmdfDatasets, ExtremesCreatedLateLandOnTheirStep) {
  // A group whose "Mins" and "Maxs" were never written (written by other software).
  xid g = scalar("Late", -1);
  for (int s = 1; s <= 2; ++s)
    ASSERT_GE(xmdf_write_scalar_step_float(g, s, 2, std::vector<float>{1, 2}), 0);
  H5Ldelete(g, "Mins", H5P_DEFAULT);
  H5Ldelete(g, "Maxs", H5P_DEFAULT);
  // This write finds neither "Mins" nor "Maxs" and makes them anew. Their first entry belongs to
  // step 3, so it must land in row 3 and not in row 1.
  ASSERT_GE(xmdf_write_scalar_step_float(g, 3, 2, std::vector<float>{-4, 6}), 0);
  // Filled with 9 so that the 0 expected for step 1 must have come from the file.
  float mins[3] = {9, 9, 9};
  ASSERT_GE(xmdf_read_mins_float(g, 3, mins), 0);
  EXPECT_EQ(mins[2], -4.0f);
  EXPECT_EQ(mins[0], 0.0f);  // unknown for the earlier steps: the fill value
  xmdf_close_group(g);
}

// "NumTimes" sets how many stored steps count, and the next write goes to the row just after them.
// With five rows stored and the count set to 2, the new step takes row 3, the count becomes 3, and
// nothing grows.
TEST_F(XmdfDatasets, NumTimesHidesLaterStepsWhichTheNextWriteReplaces) {
  xid g = scalar("NT");
  for (int s = 1; s <= 5; ++s) {
    // Each row holds its own step number, so a value read back tells which row it came from.
    const std::vector<float> v(3, static_cast<float>(s));
    ASSERT_GE(xmdf_write_scalar_step_float(g, s, 3, v), 0);
  }
  // The count may not exceed the five stored rows, nor be negative.
  EXPECT_EQ(xmdf_set_num_times(g, 6), XMDF_FAILURE);
  EXPECT_EQ(xmdf_set_num_times(g, -1), XMDF_FAILURE);
  ASSERT_GE(xmdf_set_num_times(g, 2), 0);
  int n = 0;
  xmdf_dataset_num_times(g, n);
  EXPECT_EQ(n, 2);
  double times[5];
  // Five times are in the file, but two are visible; asking for more than the visible ones is
  // refused.
  EXPECT_EQ(xmdf_read_times(g, 5, times), XMDF_ERR_DATASET);
  ASSERT_GE(xmdf_read_times(g, 2, times), 0);
  float row[3];
  ASSERT_GE(xmdf_read_scalar_step_float(g, 4, 3, row), 0);  // stored rows stay readable
  EXPECT_EQ(row[0], 4.0f);

  const std::vector<float> v(3, 30.0f);
  ASSERT_GE(xmdf_write_scalar_step_float(g, 30.0, 3, v), 0);
  // Still five rows: the write replaced one instead of appending a sixth.
  EXPECT_EQ(extent0(g, "Times"), 5u);
  EXPECT_EQ(extent0(g, "Values"), 5u);
  EXPECT_EQ(num_times_attr(g), 3);
  xmdf_dataset_num_times(g, n);
  EXPECT_EQ(n, 3);
  ASSERT_GE(xmdf_read_times(g, 3, times), 0);
  EXPECT_EQ(times[2], 30.0);
  ASSERT_GE(xmdf_read_scalar_step_float(g, 3, 3, row), 0);
  EXPECT_EQ(row[1], 30.0f);
  float mins[3];
  ASSERT_GE(xmdf_read_mins_float(g, 3, mins), 0);
  // The extremes are replaced along with the values; a stale entry here would still be 3.
  EXPECT_EQ(mins[2], 30.0f);
  ASSERT_GE(xmdf_read_scalar_step_float(g, 4, 3, row), 0);
  EXPECT_EQ(row[0], 4.0f);  // the hidden step after it is untouched
  xmdf_close_group(g);
}

// A count of zero is legal and hides every step. The next write then takes row 1, replacing its
// time, values and extremes, while the three stored rows remain.
TEST_F(XmdfDatasets, NumTimesZeroPutsTheNextStepInRowOne) {
  xid g = scalar("Zero");
  for (int s = 1; s <= 3; ++s)
    ASSERT_GE(xmdf_write_scalar_step_float(g, s, 2, std::vector<float>(2, float(s))), 0);
  ASSERT_GE(xmdf_set_num_times(g, 0), 0);
  int n = -1;
  xmdf_dataset_num_times(g, n);
  EXPECT_EQ(n, 0);
  ASSERT_GE(xmdf_write_scalar_step_float(g, 9.0, 2, std::vector<float>{7, 8}), 0);
  xmdf_dataset_num_times(g, n);
  EXPECT_EQ(n, 1);
  double t = 0;
  float mn = 0, mx = 0, row[2] = {};
  ASSERT_GE(xmdf_read_times(g, 1, {&t, 1}), 0);
  ASSERT_GE(xmdf_read_mins_float(g, 1, {&mn, 1}), 0);
  ASSERT_GE(xmdf_read_maxs_float(g, 1, {&mx, 1}), 0);
  ASSERT_GE(xmdf_read_scalar_step_float(g, 1, 2, row), 0);
  EXPECT_EQ(t, 9.0);
  EXPECT_EQ(mn, 7.0f);
  EXPECT_EQ(mx, 8.0f);
  EXPECT_EQ(row[1], 8.0f);
  EXPECT_EQ(extent0(g, "Times"), 3u);
  xmdf_close_group(g);
}

TEST_F(XmdfDatasets, CreatingAgainReplacesTheDataset) {
  xid g = scalar("R");
  ASSERT_GE(xmdf_write_scalar_step_float(g, 1.0, 2, std::vector<float>{1, 2}), 0);
  xmdf_close_group(g);
  // Creating under an existing name discards the old steps, so the new group starts without a
  // "Times" dataset.
  g = scalar("R");
  EXPECT_FALSE(xmdf_p_dataset_exists(g, "Times"));
  int n = -1;
  EXPECT_EQ(xmdf_dataset_num_times(g, n), XMDF_ERR_DATASET);  // no "Times" yet
  xmdf_close_group(g);
  // A generic group of that name is replaced too.
  xid gen = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Was/Generic", gen), 0);
  xmdf_close_group(gen);
  g = scalar("Was/Generic");
  EXPECT_TRUE(xmdf_p_is_group_type(g, "DATASET SCALAR"));
  xmdf_close_group(g);
  // Deflate levels run from 0 to 9, so 10 is refused.
  EXPECT_EQ(xmdf_create_scalar_dataset(f_, "Bad", "m", "Hours", 10, g), XMDF_FAILURE);
}

TEST_F(XmdfDatasets, DoublePrecisionSteps) {
  xid g = scalar("D", -1);
  // The smallest positive float is about 1.4e-45, so 1e-300 would turn into 0 if any part of the
  // path went through single precision.
  const double v[3] = {1e-300, 2.0, -3.5};
  ASSERT_GE(xmdf_write_scalar_step_double(g, 0.25, 3, v), 0);
  int data_type = -1;
  xmdf_p_read_int_attr(g, "Data Type", 1, &data_type);
  EXPECT_EQ(data_type, 1);
  double back[3], mn = 0, mx = 0;
  ASSERT_GE(xmdf_read_scalar_step_double(g, 1, 3, back), 0);
  EXPECT_EQ(back[0], 1e-300);
  ASSERT_GE(xmdf_read_mins_double(g, 1, {&mn, 1}), 0);
  ASSERT_GE(xmdf_read_maxs_double(g, 1, {&mx, 1}), 0);
  EXPECT_EQ(mn, -3.5);
  EXPECT_EQ(mx, 2.0);
  xmdf_close_group(g);
}

// Distinguishes the two kinds of refusal: a buffer or step number that does not fit gives the size
// error, while a group of the wrong kind or a request for too many times gives the dataset error.
TEST_F(XmdfDatasets, ReadersCheckTheirArguments) {
  xid g = scalar("Chk");
  for (int s = 1; s <= 2; ++s)
    ASSERT_GE(xmdf_write_scalar_step_float(g, s, 4, std::vector<float>{1, 2, 3, 4}), 0);
  float buf[4] = {-1, -1, -1, -1};
  EXPECT_EQ(xmdf_read_scalar_step_float(g, 1, 4, std::span<float>(buf, 3)), XMDF_ERR_SIZE);
  // Steps run from 1 to 2 here, so both 0 and 3 are out of range.
  EXPECT_EQ(xmdf_read_scalar_step_float(g, 0, 4, buf), XMDF_ERR_SIZE);
  EXPECT_EQ(xmdf_read_scalar_step_float(g, 3, 4, buf), XMDF_ERR_SIZE);
  // None of the refused reads may write into the buffer.
  EXPECT_EQ(buf[0], -1.0f);
  double times[3];
  EXPECT_EQ(xmdf_read_times(g, 3, times), XMDF_ERR_DATASET);
  EXPECT_EQ(xmdf_read_times(g, 2, std::span<double>(times, 1)), XMDF_ERR_SIZE);
  xid gen = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "NotData", gen), 0);
  EXPECT_EQ(xmdf_read_scalar_step_float(gen, 1, 4, buf), XMDF_ERR_DATASET);
  xmdf_close_group(gen);
  // A scalar reader refuses a vector group.
  xid vec = -1;
  ASSERT_GT(xmdf_create_vector_dataset(f_, "V", "m/s", "Hours", -1, vec), 0);
  EXPECT_EQ(xmdf_read_scalar_step_float(vec, 1, 4, buf), XMDF_ERR_DATASET);
  xmdf_close_group(vec);

  float series[2];
  // Location 3 over two steps; both steps hold 3 there.
  ASSERT_GE(xmdf_read_scalar_series_float(g, 3, 1, 2, series), 0);
  EXPECT_EQ(series[0], 3.0f);
  EXPECT_EQ(series[1], 3.0f);
  xmdf_close_group(g);
}

// The longest unit texts that can be read back are 25 characters for time and 100 for values. One
// character more does not stop the creation, but the reader then reports an error and leaves the
// caller's string as it was.
TEST_F(XmdfDatasets, UnitTextLimits) {
  struct Case {
    std::string time_units, units;
    bool time_ok, units_ok;
  };
  const Case cases[] = {{std::string(25, 'h'), std::string(100, 'u'), true, true},
                        {std::string(26, 'h'), std::string(101, 'u'), false, false}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    xid g = -1;
    ASSERT_GT(
        xmdf_create_scalar_dataset(f_, "U" + std::to_string(i++), c.units, c.time_units, -1, g), 0);
    std::string got = "unchanged";
    EXPECT_EQ(xmdf_read_time_units(g, got) >= 0, c.time_ok);
    EXPECT_EQ(got, c.time_ok ? c.time_units : "unchanged");
    got = "unchanged";
    EXPECT_EQ(xmdf_read_dataset_units(g, got) >= 0, c.units_ok);
    EXPECT_EQ(got, c.units_ok ? c.units : "unchanged");
    xmdf_close_group(g);
  }
}

TEST_F(XmdfDatasets, IndexedColumnsResolveToLocations) {
  xid g = scalar("Idx", -1);
  ASSERT_GE(xmdf_write_scalar_step_float(g, 0.0, 3, std::vector<float>{10, 20, 30}), 0);
  ASSERT_GE(xmdf_write_scalar_step_float(g, 1.0, 3, std::vector<float>{11, 21, 31}), 0);
  // "Indices" as other software writes it: entry j of row t is the location of column j.
  const int idx[2][3] = {{3, -1, 1}, {2, 3, 1}};
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 2, false, -1);
  xmdf_p_dcd_set_dim(d, 0, 2, 2, 0);
  xmdf_p_dcd_set_dim(d, 1, 3, 3, 0);
  ASSERT_GE(xmdf_p_create_write_int(g, "Indices", d, H5T_NATIVE_INT, &idx[0][0]), 0);
  int n = 0;
  EXPECT_EQ(xmdf_dataset_num_values(g, n), 1);
  // There are three columns, but two entries of the first row name a location.
  EXPECT_EQ(n, 2);
  // The answers must not depend on how the reading is cut into pieces, so very small sizes are
  // tried beside a large one.
  for (std::uint64_t piece : {std::uint64_t{2000000}, std::uint64_t{1}, std::uint64_t{2}}) {
    SCOPED_TRACE(piece);
    xmdf_set_piece_size(piece);
    // Filled with -1 because a location that no column names is left untouched by the reader.
    float out[3] = {-1, -1, -1};
    ASSERT_GE(xmdf_read_scalar_step_float(g, 1, 3, out), 0);
    EXPECT_EQ(out[0], 30.0f);
    EXPECT_EQ(out[1], -1.0f);  // no column names location 2
    EXPECT_EQ(out[2], 10.0f);
    float series[2];
    ASSERT_GE(xmdf_read_scalar_series_float(g, 1, 1, 2, series), 0);  // column 2 of step 1
    EXPECT_EQ(series[0], 30.0f);
    EXPECT_EQ(series[1], 31.0f);
    // Location 2 appears in the second row but not in the first, and the series starts at step 1,
    // so there is no column to follow.
    EXPECT_EQ(xmdf_read_scalar_series_float(g, 2, 1, 2, series), XMDF_ERR_SIZE);
  }
  // The piece size is set without a handle and so outlives this file; the value is put back for
  // the tests that follow.
  xmdf_set_piece_size(2000000);
  xmdf_close_group(g);
}

// Files made elsewhere: an "Indices" beside a "Values" of the wrong rank leaves no columns
// to walk, so the indexed readers refuse the group instead of guessing a column count.
TEST_F(XmdfDatasets, IndexedReadersRefuseValuesOfTheWrongRank) {
  struct Case {
    const char* label;
    bool vector;
    int values_rank;
  };
  const Case cases[] = {{"scalar, 1-D Values", false, 1},
                        {"scalar, 3-D Values", false, 3},
                        {"vector, 2-D Values", true, 2}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    xid g = -1;
    const std::string name = "Odd" + std::to_string(i++);
    if (c.vector)
      ASSERT_GT(xmdf_create_vector_dataset(f_, name, "m/s", "Hours", -1, g), 0);
    else
      g = scalar(name, -1);
    // Eight values are enough for the largest shape written below, 1 x 4 x 2; the other shapes use
    // the first four.
    const std::vector<float> four(4 * 2, 7.0f);
    DatasetCreationDesc v;
    xmdf_p_dcd_init(v, c.values_rank, false, -1);
    // (4), (1, 4) or (1, 4, 2): one step of four locations in the rank asked for.
    const hsize_t extents[3][3] = {{4, 0, 0}, {1, 4, 0}, {1, 4, 2}};
    for (int r = 0; r < c.values_rank; ++r) {
      // Row rank - 1 of the table describes the shape, so rank 2 picks (1, 4).
      const hsize_t e = extents[c.values_rank - 1][r];
      xmdf_p_dcd_set_dim(v, r, e, e, 0);
    }
    // Written directly, not through the step writer, because the step writer would not produce a
    // "Values" of this rank.
    ASSERT_GE(xmdf_p_create_write_float(g, "Values", v, four.data()), 0);
    // Column j names location j + 1, so the index itself is in order and the rank of "Values" is
    // the sole reason to refuse.
    const int idx[4] = {1, 2, 3, 4};
    DatasetCreationDesc d;
    xmdf_p_dcd_init(d, 2, false, -1);
    xmdf_p_dcd_set_dim(d, 0, 1, 1, 0);
    xmdf_p_dcd_set_dim(d, 1, 4, 4, 0);
    ASSERT_GE(xmdf_p_create_write_int(g, "Indices", d, H5T_NATIVE_INT, idx), 0);
    std::vector<float> out(8, -1.0f);
    if (c.vector) {
      EXPECT_EQ(xmdf_read_vector_step_float(g, 1, 4, 2, out), XMDF_ERR_DATASET);
      std::vector<double> outd(8, -1.0);
      EXPECT_EQ(xmdf_read_vector_step_double(g, 1, 4, 2, outd), XMDF_ERR_DATASET);
    } else {
      EXPECT_EQ(xmdf_read_scalar_step_float(g, 1, 4, out), XMDF_ERR_DATASET);
      std::vector<double> outd(4, -1.0);
      EXPECT_EQ(xmdf_read_scalar_step_double(g, 1, 4, outd), XMDF_ERR_DATASET);
      EXPECT_EQ(xmdf_read_scalar_series_float(g, 2, 1, 1, out), XMDF_ERR_DATASET);
    }
    hsize_t column = 99;
    // The column search on its own needs no more than a second dimension. It fails for 1-D values
    // but succeeds, with 1, for the 2-D and 3-D ones; there the refusal comes from the readers
    // above.
    EXPECT_EQ(xmdf_p_find_index_column(g, 0, 2, column), c.values_rank < 2 ? XMDF_ERR_DATASET : 1);
    EXPECT_EQ(out[0], -1.0f);  // nothing written
    xmdf_close_group(g);
  }
}

TEST_F(XmdfDatasets, ValuesAtListedLocations) {
  xid g = scalar("Pts", -1);
  for (int s = 1; s <= 4; ++s) {
    std::vector<float> v(6);
    // Step s holds 10 * s + location, so 32 can only be location 2 of step 3.
    for (int i = 0; i < 6; ++i) v[static_cast<std::size_t>(i)] = float(10 * s + i + 1);
    ASSERT_GE(xmdf_write_scalar_step_float(g, s, 6, v), 0);
  }
  const int locs[2] = {2, 5};
  float out[4];
  // Two locations, starting at step 3, for two steps. The output runs step by step: 32 and 35,
  // then 42 and 45.
  ASSERT_GE(xmdf_read_scalar_at_indices(g, 2, locs, 3, 2, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{32, 35, 42, 45}));
  // The dataset has six locations, so 7 is out of range.
  const int bad[1] = {7};
  EXPECT_EQ(xmdf_read_scalar_at_indices(g, 1, bad, 1, 1, out), XMDF_ERR_SIZE);

  // Overwriting values renews the step's extremes.
  const float nv[2] = {-100.0f, 100.0f};
  // Step 2 becomes 21, -100, 23, 24, 100, 26, which moves its minimum to -100 and its maximum to
  // 100.
  ASSERT_GE(xmdf_write_scalar_at_indices_step(g, 2, 2, locs, nv), 0);
  float row[6];
  ASSERT_GE(xmdf_read_scalar_step_float(g, 2, 6, row), 0);
  EXPECT_EQ(row[1], -100.0f);
  EXPECT_EQ(row[4], 100.0f);
  float mins[4], maxs[4];
  ASSERT_GE(xmdf_read_mins_float(g, 4, mins), 0);
  ASSERT_GE(xmdf_read_maxs_float(g, 4, maxs), 0);
  EXPECT_EQ(mins[1], -100.0f);
  EXPECT_EQ(maxs[1], 100.0f);
  // This sets the stored extremes as given, without looking at the values: the minimum becomes -1
  // although the row still holds -100.
  ASSERT_GE(xmdf_write_step_minmax_float(g, 2, -1.0f, 1.0f), 0);
  ASSERT_GE(xmdf_read_mins_float(g, 4, mins), 0);
  EXPECT_EQ(mins[1], -1.0f);
  xmdf_close_group(g);
}

// A step can be written in two phases. The header call takes the time, the width and the extremes,
// and hands back the step number; the values then follow in parts, each with its count and its
// first location.
TEST_F(XmdfDatasets, TwoPhaseWritesAndActivity) {
  xid g = scalar("Two", -1);
  std::int64_t step = 0;
  ASSERT_GE(xmdf_write_scalar_step_header(g, 1.0, 4, 0.0f, 9.0f, step), 0);
  EXPECT_EQ(step, 1);
  ASSERT_GE(xmdf_write_scalar_step_values(g, step, 2, 1, std::vector<float>{1, 2}), 0);
  // Two values from location 3 on complete the row that the call before began at location 1.
  ASSERT_GE(xmdf_write_scalar_step_values(g, step, 2, 3, std::vector<float>{3, 4}), 0);
  ASSERT_GE(xmdf_write_scalar_step_header(g, 2.0, 4, 0.0f, 9.0f, step), 0);
  EXPECT_EQ(step, 2);
  float row[4];
  ASSERT_GE(xmdf_read_scalar_step_float(g, 1, 4, row), 0);
  EXPECT_EQ(std::vector<float>(row, row + 4), (std::vector<float>{1, 2, 3, 4}));

  const unsigned char flags[4] = {1, 0, 2, 1};
  ASSERT_GE(xmdf_write_activity_step(g, 4, flags), 0);
  ASSERT_GE(xmdf_write_activity_step(g, 4, flags), 0);
  int n = 0;
  EXPECT_EQ(xmdf_dataset_num_active(g, n), 1);
  EXPECT_EQ(n, 4);
  unsigned char back[4] = {};
  ASSERT_GE(xmdf_read_activity_step(g, 2, 4, back), 0);
  // Flags are stored as given; a 2 is not reduced to 1.
  EXPECT_EQ(back[2], 2);
  unsigned char range[2] = {9, 9};
  // Location 2, from step 1, for two steps: the flag there is 0 in both.
  ASSERT_GE(xmdf_read_activity_range(g, 2, 1, 2, range), 0);
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(xmdf_write_activity_step(g, 3, flags), XMDF_ERR_DATASET);
  xid other = scalar("NoActive", -1);
  // A dataset without activity is not an error; the call succeeds with a count of 0.
  EXPECT_EQ(xmdf_dataset_num_active(other, n), 1);
  EXPECT_EQ(n, 0);
  xmdf_close_group(other);
  xmdf_close_group(g);
}

// A dataset made with a fill value can grow in width, and the locations added to old steps read as
// that value. Going from 3 to 5 keeps 1, 2, 3 and adds -5 twice.
TEST_F(XmdfDatasets, FillValueDatasetsWiden) {
  xid g = -1;
  ASSERT_EQ(xmdf_create_scalar_dataset_fill(f_, "Wide", "m", "Hours", -5.0f, -1, g), 1);
  ASSERT_GE(xmdf_write_scalar_step_float(g, 0.0, 3, std::vector<float>{1, 2, 3}), 0);
  EXPECT_EQ(xmdf_extend_scalar_dataset(g, 2), XMDF_FAILURE);  // never narrower
  ASSERT_GE(xmdf_extend_scalar_dataset(g, 5), 0);
  float row[5];
  ASSERT_GE(xmdf_read_scalar_step_float(g, 1, 5, row), 0);
  EXPECT_EQ(row[2], 3.0f);
  EXPECT_EQ(row[4], -5.0f);
  // After widening, new steps are written at the new width of 5.
  ASSERT_GE(xmdf_write_scalar_step_float(g, 1.0, 5, std::vector<float>{5, 4, 3, 2, 1}), 0);
  xid plain = scalar("Narrow", -1);
  ASSERT_GE(xmdf_write_scalar_step_float(plain, 0.0, 3, std::vector<float>{1, 2, 3}), 0);
  // A dataset made without a fill value has a fixed width, as the h5dump layout in the first test
  // shows, so it cannot be extended.
  EXPECT_LT(xmdf_extend_scalar_dataset(plain, 5), 0);
  xmdf_close_group(plain);
  xmdf_close_group(g);
}

TEST_F(XmdfDatasets, DatasetAttributes) {
  xid g = scalar("Attr", -1);
  bool exists = true;
  EXPECT_EQ(xmdf_reftime_exists(g, exists), 1);
  EXPECT_FALSE(exists);
  ASSERT_GE(xmdf_write_reftime(g, 2451545.0), 0);
  // The reference time can be written once, unlike the data location below, which may be written
  // again.
  EXPECT_LT(xmdf_write_reftime(g, 1.0), 0);
  double jd = 0;
  ASSERT_GE(xmdf_read_reftime(g, jd), 0);
  EXPECT_EQ(jd, 2451545.0);
  ASSERT_GE(xmdf_write_dataset_location_ijk(g, 1, 2, 3), 0);
  int i = 0, j = 0, k = 0, loc = 0;
  ASSERT_GE(xmdf_read_dataset_location_ijk(g, i, j, k), 0);
  EXPECT_EQ(k, 3);
  ASSERT_GE(xmdf_write_dataset_location(g, 4), 0);
  ASSERT_GE(xmdf_write_dataset_location(g, 5), 0);  // rewritten
  ASSERT_GE(xmdf_read_dataset_location(g, loc), 0);
  EXPECT_EQ(loc, 5);
  // Starts as true so that the false checked below must come from the reader, which clears the
  // flag even though it reports an error.
  bool local = true;
  EXPECT_LT(xmdf_read_local_coords(g, local), 0);
  EXPECT_FALSE(local);
  ASSERT_GE(xmdf_write_local_coords(g), 0);
  ASSERT_GE(xmdf_read_local_coords(g, local), 0);
  EXPECT_TRUE(local);
  xmdf_close_group(g);
}

TEST_F(XmdfDatasets, MultiDatasetContainers) {
  // This test makes its own files, and a later check expects that no file at all is open, so the
  // fixture's file must be closed first.
  close_file();
  const std::string name = path("multi.h5");
  const std::string guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  xid f = -1, g = -1;
  ASSERT_EQ(xmdf_setup_multi_datasets(name, "Datasets", "Run1", guid, MultiDatasetsMode::new_file, f, g), 1);
  xid d = -1;
  ASSERT_GT(xmdf_create_scalar_dataset(g, "Depth", "m", "Hours", -1, d), 0);
  xmdf_close_group(d);
  xmdf_close_group(g);
  xmdf_close_file(f);

  // Opening again with the same guid finds the group and its dataset.
  ASSERT_EQ(xmdf_setup_multi_datasets(name, "Datasets", "Run1", guid, MultiDatasetsMode::keep, f, g), 1);
  xmdf_close_group(g);
  xid multi = -1;
  ASSERT_GT(xmdf_open_group(f, "Datasets", multi), 0);
  // Counting does not enter typed groups other than generic ones: search from the container.
  int count = -1, longest = 0;
  // Searching from the file root gives 0 even though "Depth" exists, while the same search started
  // in the container gives 1.
  xmdf_count_scalar_datasets(f, count, longest);
  EXPECT_EQ(count, 0);
  xmdf_count_scalar_datasets(multi, count, longest);
  EXPECT_EQ(count, 1);
  xmdf_count_multi_datasets_groups(f, count, longest);
  EXPECT_EQ(count, 1);
  std::string stored;
  ASSERT_GE(xmdf_read_guid(multi, stored), 0);
  EXPECT_EQ(stored, guid);
  xmdf_close_group(multi);
  xmdf_close_file(f);

  // Another guid is refused and the file is left closed.
  EXPECT_EQ(xmdf_setup_multi_datasets(name, "Datasets", "Run1", "other", MultiDatasetsMode::keep, f, g), XMDF_FAILURE);
  // Counts the open files of the whole process, so a handle leaked by the refused setup would show
  // here.
  EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE), 0);

  // Clearing empties the subgroup.
  ASSERT_EQ(xmdf_setup_multi_datasets(name, "Datasets", "Run1", guid, MultiDatasetsMode::clear, f, g), 1);
  H5G_info_t info;
  H5Gget_info(g, &info);
  EXPECT_EQ(info.nlinks, 0u);
  xmdf_close_group(g);
  // A guid in its usual text form has 36 characters; 37 is refused for its length.
  EXPECT_EQ(xmdf_create_multi_datasets_group(f, "TooLong", std::string(37, 'g'), g), XMDF_ERR_SIZE);
  xmdf_close_file(f);

  // "Open or create" never replaces a file of another kind; "new file" does.
  const std::string notes = path("notes.h5");
  testing_xmdf::write_text_file(notes, "keep me\n");
  EXPECT_EQ(xmdf_setup_multi_datasets(notes, "Datasets", "", guid, MultiDatasetsMode::keep, f, g), XMDF_ERR_NOT_HDF5);
  // The text is eight bytes long, newline included, so the size shows that the file was not
  // replaced.
  EXPECT_EQ(testing_xmdf::fs::file_size(notes), 8u);
  ASSERT_EQ(xmdf_setup_multi_datasets(notes, "Datasets", "", guid, MultiDatasetsMode::new_file, f, g), 1);
  xmdf_close_group(g);
  xmdf_close_file(f);
}

// Without a subgroup, keeping leaves the container's datasets and clearing empties it but for
// its "Guid"; either makes the file when none stands there.
TEST_F(XmdfDatasets, MultiDatasetContainerKeptOrCleared) {
  close_file();
  const std::string guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // The container holds "Guid" and, after the first round, "Depth". Keeping leaves both links, and
  // clearing leaves "Guid" alone, hence 2 and 1.
  const struct {
    MultiDatasetsMode mode;
    hsize_t links;  // in the container when it is opened again
  } cases[] = {{MultiDatasetsMode::keep, 2u}, {MultiDatasetsMode::clear, 1u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const std::string name = path("multi" + std::to_string(static_cast<int>(c.mode)) + ".h5");
    xid f = -1, g = -1;
    // No file exists yet, so this first call has to create it in either mode.
    ASSERT_EQ(xmdf_setup_multi_datasets(name, "Datasets", "", guid, c.mode, f, g), 1);
    xid d = -1;
    ASSERT_GT(xmdf_create_scalar_dataset(g, "Depth", "m", "Hours", -1, d), 0);
    xmdf_close_group(d);
    xmdf_close_group(g);
    xmdf_close_file(f);

    // The second call with the same mode is the one under test: it now meets a container that
    // holds a dataset.
    ASSERT_EQ(xmdf_setup_multi_datasets(name, "Datasets", "", guid, c.mode, f, g), 1);
    H5G_info_t info;
    H5Gget_info(g, &info);
    EXPECT_EQ(info.nlinks, c.links);
    std::string stored;
    // Clearing must spare the guid, or the container could no longer be matched when it is next
    // opened.
    ASSERT_GE(xmdf_read_guid(g, stored), 0);
    EXPECT_EQ(stored, guid);
    xmdf_close_group(g);
    xmdf_close_file(f);
  }
}

}  // namespace
}  // namespace qel
