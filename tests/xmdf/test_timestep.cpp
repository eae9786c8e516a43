// The time-step portion layer: what "NumTimes" hides and what it does not, appends at the
// end of the valid steps, the skip-write switch and the console lines of failing readers.
#include <hdf5.h>

#include <functional>

#include "xmdf/private.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::TempDirTest;

// Time s goes with step s, so "Times" holds 1 to 5 and step 4 holds 41, 42, 43. "NumTimes" is not
// set here; a test that wants it sets it itself.
class XmdfTimestep : public TempDirTest {
 protected:
  // A scalar group with 5 stored steps of 3 values (value = 10 * step + location).
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_GE(xmdf_create_file(path("ts.h5"), f_, true), 0);
    ASSERT_GT(xmdf_create_scalar_dataset(f_, "S", "m", "Hours", -1, g_), 0);
    for (int s = 1; s <= 5; ++s) {
      const float v[3] = {10.0f * s + 1, 10.0f * s + 2, 10.0f * s + 3};
      ASSERT_GE(xmdf_write_scalar_step_float(g_, s, 3, v), 0);
    }
  }
  void TearDown() override {
    // The skip-write switch is set without a file or group id, so it is not tied to the file of
    // one test; clearing it here keeps it from reaching the next one.
    xmdf_p_clear_skip_write();
    xmdf_close_file(f_);
    TempDirTest::TearDown();
  }
  xid f_ = -1, g_ = -1;
};

TEST_F(XmdfTimestep, NumTimesLimitsSeriesButNotRowReads) {
  ASSERT_GE(xmdf_set_num_times(g_, 3), 0);
  int rank = 0;
  std::vector<hsize_t> cur, max;
  // Five rows are stored, but the extent reported is NumTimes, 3. With the flag true it is one
  // less, 2: the rows in front of the newest counted step, which is where a writer that has
  // already raised NumTimes puts its row.
  ASSERT_EQ(xftGetSimpleDataspaceInfoFromName(g_, "Values", false, rank, cur, max), 0);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(cur[0], 3u);
  ASSERT_EQ(xftGetSimpleDataspaceInfoFromName(g_, "Values", true, rank, cur, max), 0);
  EXPECT_EQ(cur[0], 2u);

  double t[5];
  EXPECT_GE(xftReadDset1DDouble(g_, "Times", 3, t), 0);
  EXPECT_EQ(t[2], 3.0);
  EXPECT_EQ(xftReadDset1DDouble(g_, "Times", 5, t), XMDF_ERR_DATASET);
  float row[3];
  EXPECT_GE(xftReadDset2DFloatPortion(g_, "Values", 3, 1, 0, 3, row), 0);  // row 4 is stored
  EXPECT_EQ(row[0], 41.0f);
  float column[3];
  EXPECT_GE(xftReadDset2DFloatPortion(g_, "Values", 0, 3, 1, 1, column), 0);
  EXPECT_EQ(std::vector<float>(column, column + 3), (std::vector<float>{12, 22, 32}));
  // Rows 4 and 5 are asked for, one past the five stored rows.
  EXPECT_EQ(xftReadDset2DFloatPortion(g_, "Values", 4, 2, 0, 3, row), XMDF_ERR_SIZE);
  int ints[3];
  EXPECT_EQ(xftReadDset2DIntPortion(g_, "Values", 0, 1, 0, 3, ints), XMDF_ERR_DATASET);
}

TEST_F(XmdfTimestep, AppendsGoBehindTheValidStepsAndNeverShrink) {
  ASSERT_GE(xmdf_set_num_times(g_, 3), 0);
  xftIncrementNumTimes(g_);  // as a step writer does before it appends
  int n = 0;
  xftGetNumTimes(g_, n);
  EXPECT_EQ(n, 4);
  const double t = 99.0;
  // NumTimes is 4 now, so the value lands at index 3 and replaces the old time 4.0; the row of
  // floats below lands the same way.
  ASSERT_GE(xftAppendDset1DDouble(g_, "Times", 1, &t), 0);
  const float v[3] = {7, 8, 9};
  ASSERT_GE(xftAppendDset2DFloatRows(g_, "Values", 1, 3, v), 0);
  int rank = 0;
  std::vector<hsize_t> cur, max;
  xmdf_p_dataset_dims(g_, "Values", rank, cur, max);
  EXPECT_EQ(cur[0], 5u);  // the stored rows stay
  double times[4];
  ASSERT_GE(xftReadDset1DDouble(g_, "Times", 4, times), 0);
  EXPECT_EQ(times[3], 99.0);
  float row[3];
  ASSERT_GE(xftReadDset2DFloatPortion(g_, "Values", 3, 1, 0, 3, row), 0);
  EXPECT_EQ(row[2], 9.0f);
  ASSERT_GE(xftReadDset2DFloatPortion(g_, "Values", 4, 1, 0, 3, row), 0);
  // Step 5, location 3, is still 10 * 5 + 3: the append left the row behind its own untouched.
  EXPECT_EQ(row[2], 53.0f);
  // Rows must have the stored width of 3 and, for the call below, the stored float type.
  EXPECT_EQ(xftAppendDset2DFloatRows(g_, "Values", 1, 4, v), XMDF_ERR_DATASET);
  EXPECT_EQ(xftExtendDset2DRows(g_, "Values", 1, 3, H5T_NATIVE_INT), XMDF_ERR_DATASET);
}

TEST_F(XmdfTimestep, WithoutNumTimesAppendsFollowTheStoredRows) {
  const double t = 6.0;
  ASSERT_GE(xftAppendDset1DDouble(g_, "Times", 1, &t), 0);
  int rank = 0;
  std::vector<hsize_t> cur, max;
  xmdf_p_dataset_dims(g_, "Times", rank, cur, max);
  EXPECT_EQ(cur[0], 6u);
  // Row 5 is just past the five stored ones, so this write extends the dataset to six rows. The
  // column range cannot grow that way: 1 + 3 = 4 exceeds the width 3.
  ASSERT_GE(xftWriteDset2DFloatPortion(g_, "Values", 5, 1, 0, 3, std::vector<float>(3, 1).data()),
            0);
  xmdf_p_dataset_dims(g_, "Values", rank, cur, max);
  EXPECT_EQ(cur[0], 6u);
  EXPECT_EQ(xftWriteDset2DFloatPortion(g_, "Values", 0, 1, 1, 3, std::vector<float>(3).data()),
            XMDF_ERR_DATASET);  // the second extent is fixed
}

TEST_F(XmdfTimestep, SkipWriteExtendsButLeavesTheValueUnwritten) {
  xmdf_p_set_skip_write(1);
  const double t = 6.0;
  // EXPECT, not ASSERT, so that the switch is cleared on the next line even if the append fails.
  // Status 0 comes back although the 6.0 is not stored.
  EXPECT_EQ(xftAppendDset1DDouble(g_, "Times", 1, &t), 0);
  xmdf_p_clear_skip_write();
  double times[6];
  ASSERT_GE(xftReadDset1DDouble(g_, "Times", 6, times), 0);
  EXPECT_EQ(times[4], 5.0);
  EXPECT_EQ(times[5], 0.0);  // the fill value
}

TEST_F(XmdfTimestep, BlocksAndPoints) {
  // A block takes one entry from each array: the first is row 0, column 0 (11), the second is rows
  // 2 and 3, column 0 (31 and 41).
  const hsize_t s0[2] = {0, 2}, c0[2] = {1, 2}, s1[2] = {0, 0}, c1[2] = {1, 1};
  float out[3] = {};
  ASSERT_GE(xftReadWriteDset2DFloatBlocks(g_, "Values", false, 2, s0, c0, s1, c1, out), 0);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{11, 31, 41}));
  // Pairs of row and column, with values returned in the order listed: row 1, column 2 is 23, then
  // row 0, column 0 is 11.
  const hsize_t pts[4] = {1, 2, 0, 0};
  float pv[2] = {};
  ASSERT_GE(xftReadWriteDsetFloatPoints(g_, "Values", false, 2, pts, 2, pv), 0);
  EXPECT_EQ(pv[0], 23.0f);
  EXPECT_EQ(pv[1], 11.0f);
  const hsize_t outside[2] = {9, 0};
  EXPECT_EQ(xftReadWriteDsetFloatPoints(g_, "Values", false, 1, outside, 2, pv), XMDF_ERR_SIZE);
}

TEST_F(XmdfTimestep, FailingDoubleReadersNameTheirSourceLines) {
  struct Case {
    const char* what;
    std::function<xid()> call;
    xid status;
    const char* line;
  };
  double buf[8];
  const hsize_t st[2] = {9, 0}, ct[2] = {1, 3};
  const int ints[2] = {1, 2};
  ASSERT_GE(xmdf_write_property_ints(f_, "Ints", 2, ints, -1), 0);
  // In the "rank" row the text shows which half of the condition failed: the status 0 is fine, but
  // "Times" has rank 1.
  const Case cases[] = {
      {"missing", [&] { return xftReadDset2DDoublePortion(g_, "Nope", 0, 1, 0, 3, buf); },
       XMDF_ERR_DATASET,
       ".\\source\\xmdf_timestep:856: ERROR in xftReadDset2DDoublePortion: "
       "H5Dopen = -1\n"},
      {"outside", [&] { return xftReadDset2DDoublePortion(g_, "Values", 9, 1, 0, 3, buf); },
       XMDF_ERR_SIZE,
       ".\\source\\xmdf_timestep:929: ERROR in xftReadDset2DDoublePortion: "
       "H5Sselect_valid < 0\n"},
      {"rank", [&] { return xftReadDset2DDoublePortion(g_, "Times", 0, 1, 0, 1, buf); },
       XMDF_ERR_DATASET,
       ".\\source\\xmdf_timestep:901: ERROR in xftReadDset2DDoublePortion: "
       "xftGetSimpleDataspaceInfoFromName 0 < 0 || Rank 1 != 2\n"},
      {"private class", [&] { return xmdf_p_read_portion_1d_double(f_, "Ints", 0, 2, buf); },
       XMDF_ERR_DATASET, ".\\source\\xmdf_private:1223: ERROR: dataset must be H5T_FLOAT\n"},
      {"private outside", [&] { return xfpReadDset2DDoublePortion(g_, "Values", st, ct, buf); },
       XMDF_ERR_SIZE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStdout();
    const xid status = c.call();
    // The reader's line may still sit in the stdio buffer; it has to reach the capture before that
    // is read. The comparisons come after the capture ends, so failure messages of the test are
    // not caught in it.
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.line);
  }
}

}  // namespace
}  // namespace qel
