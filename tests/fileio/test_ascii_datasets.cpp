// ASCII dataset files read: the worked example, the layouts of values and cards, the
// block and file levels, the stops with the dataset's name, file and line, and the
// one-list reader of scalar and vector blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/ascii_datasets.h"
#include "fileio_test_util.h"

namespace qel {
namespace {

using fileiotest::FileCase;

// The values of step k of a dataset, point after point (x, y pairs for vectors).
std::vector<real> step_values(const AsciiDataset& r, int k) {
  std::vector<real> v;
  // Points and components count from 1, and the component loop is the inner one, so the pairs come
  // out as the file lists them although the dataset stores them by component. A dataset with nd 0
  // gives an empty list.
  for (int p = 1; p <= r.nd; ++p)
    for (int c = 1; c <= r.ncomp; ++c) v.push_back(r.value(p, k, c));
  return v;
}

TEST(AsciiDatasetRead, WorkedExample) {
  FileCase c;
  const std::string f = c.write("ic.dat",
                                "DATASET\n"
                                "OBJTYPE \"scat2d\"\n"
                                "BEGVEC\n"
                                "ND 2\n"
                                "NAME \"Current_Velocity\"\n"
                                "TIMEUNITS hours\n"
                                "TS 0 0.0\n"
                                "0.1 0.2\n"
                                "0.3 0.4\n"
                                "TS 1 1.0\n"
                                "1 0\n"
                                "0.5 0.6 0.7 0.8\n"
                                "ENDDS\n");
  const AsciiDatasetFile d = read_ascii_dataset_file(c.m.diag, f);
  ASSERT_EQ(d.scalars.size(), 0u);
  // The size check is fatal so that vectors[0] is not reached on an empty list.
  ASSERT_EQ(d.vectors.size(), 1u);
  const AsciiDataset& r = d.vectors[0];
  EXPECT_EQ(r.name, "Current_Velocity");
  EXPECT_EQ(r.nd, 2);
  EXPECT_EQ(r.ntimes, 2);
  EXPECT_EQ(r.istat, 1);
  EXPECT_EQ(r.timeunits, "hours");
  EXPECT_EQ(r.times, (std::vector<real>{0.0f, 1.0f}));
  EXPECT_EQ(step_values(r, 1), (std::vector<real>{0.1f, 0.2f, 0.3f, 0.4f}));
  // Step 2 begins with TS 1, so its first line, 1 0, is read as one flag per point, and the four
  // numbers on the next line are the values of both points.
  EXPECT_EQ(step_values(r, 2), (std::vector<real>{0.5f, 0.6f, 0.7f, 0.8f}));
  // Within a step all x components come before all y components.
  EXPECT_EQ(r.values, (std::vector<real>{0.1f, 0.3f, 0.2f, 0.4f, 0.5f, 0.7f, 0.6f, 0.8f}));
  ASSERT_TRUE(r.has_stat());
  EXPECT_EQ(r.flag(1, 2), 1);
  EXPECT_EQ(r.flag(2, 2), 0);
  EXPECT_EQ(r.flag(1, 1), 0);  // step 1 carried no flags
  EXPECT_FALSE(r.has_reftime);
  // Without an RT_JULIAN card the reference time stays at -1, and has_reftime tells that none was
  // given.
  EXPECT_EQ(r.reftime, -1.0f);
  EXPECT_EQ(c.take_out(), "");
}

TEST(AsciiDatasetRead, Layouts) {
  struct Case {
    const char* what;
    const char* block;  // between BEGSCL and ENDDS
    int nd;
    std::vector<real> times;
    std::vector<real> last;  // values of the last step
    int istat;
    bool stat;
  };
  // Surplus items on the line that completes a list are dropped, as in 1, 2, 3 4 5 for ND 3;
  // surplus value lines stop the read, as the Stops test shows. With TS before ND the count is
  // still 0, so TS 0 5 is passed as the flag line and TS 0 6 as the value line, which leaves one
  // step at time 1. Card names are case-sensitive: Nd 3 leaves nd at 1.
  const std::vector<Case> cases = {
      {"one value a line", "ND 3\nTS 0 0.5\n1\n2\n3\n", 3, {0.5f}, {1, 2, 3}, 0, false},
      {"five to a line", "ND 7\nTS 0 0.5\n1 2 3 4 5\n6 7\n", 7, {0.5f}, {1, 2, 3, 4, 5, 6, 7}, 0, false},
      {"all on one line, items after the last ignored", "ND 3\nTS 0 0.5\n1, 2, 3 4 5\n", 3, {0.5f}, {1, 2, 3}, 0,
       false},
      {"flag 1 reads the flags first", "ND 2\nTS 1 2\n1\n0\n7 8\n", 2, {2}, {7, 8}, 1, true},
      {"flag 2 reads no flags", "ND 2\nTS 2 2\n7 8\n", 2, {2}, {7, 8}, 2, false},
      {"a card without its value takes the next line's first item", "ND\n2 ignored\nTS 0 2\n7 8\n", 2, {2}, {7, 8},
       0, false},
      {"TS without its time takes the first value", "ND 2\nTS 0\n9.5\n7 8\n", 2, {9.5f}, {7, 8}, 0, false},
      {"TS before ND passes one line for flags and one for values", "TS 1 1\nTS 0 5\nTS 0 6\n", 0, {1}, {}, 1,
       false},
      {"lower-case ts and its lines are passed over", "ND 1\nts 0 1\n4\nTS 0 2\n5\nNd 3\n", 1, {2}, {5}, 0, false},
      {"other cards and blank lines pass", "OBJID 17255\n\nND 1\nNC 1\nRT_JULIAN 2451545.5\nTS 0 3\n6\n", 1, {3},
       {6}, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    // ENDDS follows the block directly, so a value list that took one line too many would swallow
    // it and stop the read.
    const std::string f = c.write("a.dat", std::string("DATASET\nBEGSCL\n") + k.block + "ENDDS\n");
    const AsciiDatasetFile d = read_ascii_dataset_file(c.m.diag, f);
    ASSERT_EQ(d.scalars.size(), 1u);
    const AsciiDataset& r = d.scalars[0];
    EXPECT_EQ(r.nd, k.nd);
    EXPECT_EQ(r.times, k.times);
    EXPECT_EQ(r.ntimes, static_cast<int>(k.times.size()));
    EXPECT_EQ(step_values(r, r.ntimes), k.last);
    EXPECT_EQ(r.istat, k.istat);
    // has_stat follows the flags actually read, not istat: flag 2, and flag 1 with no points, both
    // leave it false.
    EXPECT_EQ(r.has_stat(), k.stat);
  }
}

// Text between blocks must not reach a dataset: the TS 0 9 there adds no step. An OBJTYPE word
// passes at file level, while inside a block the card takes a number.
TEST(AsciiDatasetRead, FileLevelAndFields) {
  FileCase c;
  const std::string long_name(60, 'n');
  const std::string f = c.write("many.dat",
                                "DATASET\nOBJTYPE \"scat2d\"\n"
                                "BEGSCL\nND 1\nNAME \"" + long_name + "\"\nTIMEUNITS minutes_and_more\n"
                                "RT_JULIAN 2451545.0\nOBJTYPE 3\nNC 4\nTS 0 1\n1\nENDDS\n"
                                "between blocks\nTS 0 9\n"
                                "BEGVEC\nND 2\nTS 0 1\n1 2 3 4\nENDDS\n"
                                "BEGSCL\nNAME second\nND 1\nTS 0 1\n2\nENDDS\n");
  const AsciiDatasetFile d = read_ascii_dataset_file(c.m.diag, f);
  // The vector block stands between the two scalar ones, yet the scalars take indexes 0 and 1 of
  // their own list.
  ASSERT_EQ(d.scalars.size(), 2u);
  ASSERT_EQ(d.vectors.size(), 1u);
  // Names are cut to 50 characters and time units to 10: minutes_and_more becomes minutes_an.
  EXPECT_EQ(d.scalars[0].name, long_name.substr(0, 50));
  EXPECT_EQ(d.scalars[0].timeunits, "minutes_an");
  EXPECT_TRUE(d.scalars[0].has_reftime);
  EXPECT_EQ(d.scalars[0].reftime, 2451545.0f);
  EXPECT_EQ(d.scalars[0].objtype, 3);
  EXPECT_EQ(d.scalars[0].nc, 4);
  EXPECT_EQ(d.scalars[1].name, "second");
  // The first block's cards do not carry over: without TIMEUNITS the second falls back to seconds,
  // and without RT_JULIAN it has no reference time.
  EXPECT_EQ(d.scalars[1].timeunits, "seconds");
  EXPECT_FALSE(d.scalars[1].has_reftime);
  // Four numbers on one line: point 1 is (1, 2), point 2 is (3, 4).
  EXPECT_EQ(step_values(d.vectors[0], 1), (std::vector<real>{1, 2, 3, 4}));

  // A missing file and a file without blocks read as empty.
  for (const std::string& name : {c.path("none.dat"), c.write("empty.dat", "DATASET\nOBJTYPE scat2d\n")}) {
    const AsciiDatasetFile e = read_ascii_dataset_file(c.m.diag, name);
    EXPECT_TRUE(e.scalars.empty() && e.vectors.empty());
  }
  // This covers the missing file too: not even a warning is printed for it.
  EXPECT_EQ(c.take_out(), "");
}

TEST(AsciiDatasetRead, Stops) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"OBJTYPE word inside a block", "BEGSCL\nNAME eta\nOBJTYPE scat2d\n",
       {"ERROR: Problem reading scalar dataset:", "eta", "  File: @", "  Line: 3"}},
      {"the end of the file inside a block", "BEGVEC\nND 1\nNAME \"vel\"\nTS 0 1\n1 2\n",
       {"ERROR: Problem reading vector dataset:", "vel", "  File: @", "  Line: end of file after line 5"}},
      {"a value that is no number, no name yet", "BEGSCL\nND 2\nTS 0 1\n1 x\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "", "  File: @", "  Line: 4"}},
      {"a word after ND", "BEGSCL\nNAME a\nND two\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 3"}},
      {"a malformed flag", "BEGSCL\nNAME a\nND 2\nTS 1 1\n1 0.5\n1 2\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 5"}},
      {"ND changed after the first step", "BEGSCL\nNAME a\nND 1\nTS 0 1\n1\nND 2\nTS 0 2\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 7"}},
      {"ND given after the last step", "BEGSCL\nNAME a\nTS 0 1\n\n\nND 2\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 7"}},
      // A list that holds more or fewer values than ND gives would shift or cut the points.
      {"a step one value short, ended by ENDDS", "BEGSCL\nNAME a\nND 3\nTS 0 1\n1\n2\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 7", "  Step 1 holds 2 values; ND 3 gives 3"}},
      {"a second step short, ended by the next TS", "BEGSCL\nNAME a\nND 2\nTS 0 0\n1 2\nTS 0 1\n3\nTS 0 2\n4 5\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 8", "  Step 2 holds 1 values; ND 2 gives 2"}},
      {"a vector step cut by the end of the file", "BEGVEC\nNAME v\nND 2\nTS 0 0\n1 2\n3\n",
       {"ERROR: Problem reading vector dataset:", "v", "  File: @", "  Line: end of file after line 6",
        "  Step 1 holds 3 values; ND 2 x 2 components gives 4"}},
      {"two value lines beyond the count", "BEGSCL\nNAME a\nND 2\nTS 0 0\n1\n2\n3\n\n4 5\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 7", "  Step 1 holds 5 values; ND 2 gives 2"}},
      {"a vector point beyond the count", "BEGVEC\nNAME v\nND 1\nTS 0 0\n1 2\n3 4\nENDDS\n",
       {"ERROR: Problem reading vector dataset:", "v", "  File: @", "  Line: 6",
        "  Step 1 holds 4 values; ND 1 x 2 components gives 2"}},
      {"a step time that is not finite", "BEGSCL\nNAME a\nND 1\nTS 0 nan\n1\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 4", "  Not a finite time: nan"}},
      {"a flag list one short", "BEGSCL\nNAME a\nND 2\nTS 1 0\n1\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 6", "  Step 1 holds 1 status flags; ND 2 gives 2"}},
      {"a flag list one long shows as a long value list", "BEGSCL\nNAME a\nND 2\nTS 1 0\n1\n0\n1\n7\n8\nENDDS\n",
       {"ERROR: Problem reading scalar dataset:", "a", "  File: @", "  Line: 9", "  Step 1 holds 3 values; ND 2 gives 2"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh FileCase for each text keeps the messages of one stop out of the next comparison.
    FileCase c;
    const std::string f = c.write("bad.dat", k.text);
    const std::string text = c.stop_text([&] { read_ascii_dataset_file(c.m.diag, f); });
    const std::string want = fileiotest::error_block(k.lines, f);
    EXPECT_EQ(text, want + fileiotest::kPressKey);
    // The diagnostic file gets the same block without the key prompt.
    EXPECT_EQ(c.diag_text(), want);
  }
}

TEST(AsciiDatasetRead, OneListOfBothKinds) {
  FileCase c;
  const std::string f = c.write("both.dat",
                                "DATASET\nBEGVEC\nNAME v\nND 1\nTS 0 0\n1 2\nENDDS\n"
                                "BEGSCL\nNAME s\nND 2\nTS 0 0\n3 4\nENDDS\n");
  const std::vector<AsciiDataset> list = read_ascii_dataset_ncomp(c.m.diag, f);
  // Both kinds share one list, so ncomp is what tells a vector (2) from a scalar (1). The vector
  // block, first in the file, also comes first here.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "v");
  EXPECT_EQ(list[0].ncomp, 2);
  EXPECT_EQ(step_values(list[0], 1), (std::vector<real>{1, 2}));
  EXPECT_EQ(list[1].name, "s");
  EXPECT_EQ(list[1].ncomp, 1);
  EXPECT_EQ(step_values(list[1], 1), (std::vector<real>{3, 4}));
  const std::string bad = c.write("bad.dat", "BEGSCL\nNAME s\nND 1\n");
  // The text ends inside its block, with no ENDDS, so the read stops. This reader's message names
  // the dataset but neither its kind nor the file and line.
  EXPECT_EQ(c.stop_text([&] { read_ascii_dataset_ncomp(c.m.diag, bad); }),
            "\nERROR: Problem reading dataset:\ns\n" + fileiotest::kPressKey);
  // Without file and line, a count that disagrees with its list still says both numbers.
  const std::string longer = c.write("long.dat", "BEGSCL\nNAME s\nND 1\nTS 0 0\n3\n4\nENDDS\n");
  EXPECT_EQ(c.stop_text([&] { read_ascii_dataset_ncomp(c.m.diag, longer); }),
            "\nERROR: Problem reading dataset:\ns\n  Step 1 holds 2 values; ND 1 gives 1\n" + fileiotest::kPressKey);
}

}  // namespace
}  // namespace qel
