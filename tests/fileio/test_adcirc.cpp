// ADCIRC fort.63 and fort.64 steps read forward from an open file: layouts over lines,
// node numbers ignored, extra columns, the large-velocity warning and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/adcirc.h"
#include "fileio_test_util.h"

namespace qel {
namespace {

using fileiotest::FileCase;

// Opens `text` as a parent solution file and passes its two header lines.
ListReader open_parent(FileCase& c, const std::string& name, const std::string& text) {
  ListReader in;
  // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and do not
  // compile in a function that returns a reader. After a failed open the function still goes on to
  // the skips.
  EXPECT_TRUE(in.open(c.write(name, text)));
  EXPECT_TRUE(in.skip_line());
  EXPECT_TRUE(in.skip_line());
  return in;
}

// One reader serves both calls, so the second step must start exactly where the first one stopped.
// In the one-value-a-line case the time stands alone and the 1 after it is already the first node
// number: taking it for a step counter would pair the values wrongly.
TEST(Fort63, StepsReadForwardInAnyLayout) {
  struct Case {
    const char* what;
    const char* steps;
  };
  // Two steps of three nodes: levels 0.1 0.2 0.3 at 3600 s, 0.4 0.5 0.6 at 7200 s.
  const std::vector<Case> cases = {
      {"one pair a line", "3600.0 1\n1 0.1\n2 0.2\n3 0.3\n7200.0 2\n1 0.4\n2 0.5\n3 0.6\n"},
      {"several pairs a line", "3600.0 1\n1 0.1 2 0.2\n3 0.3\n7200.0 2\n1 0.4 2 0.5 3 0.6 ignored\n"},
      {"one value a line", "3600.0\n1\n0.1\n2\n0.2\n3\n0.3\n  7.2E3  2\n1\n0.4\n2\n0.5\n3\n0.6\n"},
      {"node numbers out of order", "3600.0 1\n3 0.1\n1 0.2\n2 0.3\n7200.0 2\n2 0.4\n3 0.5\n1 0.6\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    ListReader in = open_parent(c, "fort.63", std::string("run title\n 2 3 3600 1 1\n") + k.steps);
    Array1<real> eta(3, 0.0f);
    real time = 0.0f;
    EXPECT_EQ(read_fort63_step(c.m.diag, in, 3, time, std::span<real>(eta.data(), 3)), 0);
    EXPECT_EQ(time, 3600.0f);
    // Values land by position: the out-of-order case gives 0.1 to node 3, yet it is stored in
    // element 0.
    EXPECT_EQ(std::vector<real>(eta.begin(), eta.end()), (std::vector<real>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(read_fort63_step(c.m.diag, in, 3, time, std::span<real>(eta.data(), 3)), 0);
    EXPECT_EQ(time, 7200.0f);
    EXPECT_EQ(std::vector<real>(eta.begin(), eta.end()), (std::vector<real>{0.4f, 0.5f, 0.6f}));
    EXPECT_EQ(c.take_out(), "");
  }
}

TEST(Fort63, Stops) {
  struct Case {
    const char* what;
    const char* steps;
    std::vector<std::string> lines;
  };
  // In the first case one step reads well and the second call meets the end of the file, so the
  // message shows timesec=3600, left by the first call. The other two cases stop during the first
  // call.
  const std::vector<Case> cases = {
      {"past the last step", "3600.0 1\n1 0.1\n2 0.2\n",
       {"ERROR: Could not read time stamp information in", "  ADCIRC fort.63 file", "  timesec=3600.00000",
        "  ierr=-1", "  File: @, end of file"}},
      {"a level that is no number", "3600.0 1\n1 0.1\n2 x\n",
       {"ERROR: Could not read water level data in", "  ADCIRC fort.63 file", "  File: @, line 5"}},
      {"the end of the file inside a step", "3600.0 1\n1 0.1\n",
       {"ERROR: Could not read water level data in", "  ADCIRC fort.63 file", "  File: @, end of file"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    ListReader in = open_parent(c, "fort.63", std::string("title\nheader\n") + k.steps);
    Array1<real> eta(2, 0.0f);
    real time = 0.0f;
    const std::string text = c.stop_text([&] {
      read_fort63_step(c.m.diag, in, 2, time, std::span<real>(eta.data(), 2));
      read_fort63_step(c.m.diag, in, 2, time, std::span<real>(eta.data(), 2));
    });
    // The @ in the expected lines stands for the file's name, filled in here.
    const std::string want = fileiotest::error_block(k.lines, in.file_name());
    // The screen text ends with the key prompt; the diagnostic file holds the error block alone.
    EXPECT_EQ(text, want + fileiotest::kPressKey);
    EXPECT_EQ(c.diag_text(), want);
  }
}

// The second node line carries number 7 although the arrays hold three values; as the number is
// ignored, its velocities go to element 1.
TEST(Fort64, ExtraColumnsAndTheLargeVelocityWarning) {
  FileCase c;
  ListReader in = open_parent(c, "fort.64",
                              "title\n 2 3 3600 1 2\n"
                              "3600.0 1\n"
                              "1 0.5 -0.25 9.9 extra\n"
                              "7 5.0 -5.0\n"
                              "3 0.0 5.01\n");
  Array1<real> u(3, 0.0f), v(3, 0.0f);
  real time = 0.0f;
  // The warning is no failure: the step still returns 0 and 5.01 is stored unchanged.
  EXPECT_EQ(read_fort64_step(c.m.diag, in, 3, time, std::span<real>(u.data(), 3), std::span<real>(v.data(), 3)), 0);
  EXPECT_EQ(time, 3600.0f);
  EXPECT_EQ(std::vector<real>(u.begin(), u.end()), (std::vector<real>{0.5f, 5.0f, 0.0f}));
  EXPECT_EQ(std::vector<real>(v.begin(), v.end()), (std::vector<real>{-0.25f, -5.0f, 5.01f}));
  // Exactly 5 passes; 5.01 warns once, naming the node index.
  const std::string warning =
      "\nWARNING: Large velocities found in\n  ADCIRC fort.64 file\n  k=3\n  un(k)=0.00000000\n"
      "  vn(k)=5.01000023\n\n";
  EXPECT_EQ(c.take_out(), warning);
  EXPECT_EQ(c.diag_text(), warning);
}

TEST(Fort64, Stops) {
  struct Case {
    const char* what;
    const char* steps;
    std::vector<std::string> lines;
  };
  // ierr is -1 at the end of the file and 1 for text that does not parse. A velocity stop also
  // names the node: in both such cases the first pair is read and k=2 fails.
  const std::vector<Case> cases = {
      {"no time line", "",
       {"ERROR: Could not read time stamp information in", "  ADCIRC fort.64 file", "  timesec=0.00000000",
        "  ierr=-1", "  File: @, end of file"}},
      {"a time that is no number", "t1 1\n",
       {"ERROR: Could not read time stamp information in", "  ADCIRC fort.64 file", "  timesec=0.00000000",
        "  ierr=1", "  File: @, line 3"}},
      {"a velocity that is no number", "3600 1\n1 0.5 0.5\n2 0.5 abc\n",
       {"ERROR: Could not read velocity data in", "  ADCIRC fort.64 file", "  k=2", "  ierr=1", "  File: @, line 5"}},
      {"too few node lines", "3600 1\n1 0.5 0.5\n",
       {"ERROR: Could not read velocity data in", "  ADCIRC fort.64 file", "  k=2", "  ierr=-1",
        "  File: @, end of file"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    ListReader in = open_parent(c, "fort.64", std::string("title\nheader\n") + k.steps);
    Array1<real> u(2, 0.0f), v(2, 0.0f);
    // The start value shows in the messages: both time stops print timesec=0.00000000 because no
    // time was read.
    real time = 0.0f;
    const std::string text = c.stop_text([&] {
      read_fort64_step(c.m.diag, in, 2, time, std::span<real>(u.data(), 2), std::span<real>(v.data(), 2));
    });
    const std::string want = fileiotest::error_block(k.lines, in.file_name());
    EXPECT_EQ(text, want + fileiotest::kPressKey);
  }
}

}  // namespace
}  // namespace qel
