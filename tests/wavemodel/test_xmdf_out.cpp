// The wave model-data file, read back with h5dump: datasets, order, times, reference
// times and the failures of the file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// Runs a shell command and returns what it prints, which is how these tests see inside the
// model-data file. Each test builds a beach case in its own WaveRun, runs the model, then matches
// text in the console output or in an h5dump listing. The commands end in 2>&1, so an h5dump error
// lands in the returned text and shows in the failure message.
std::string shell(const std::string& cmd) {
  std::string out;
  // A failed popen leaves p null: the loop is skipped, pclose is not called and the result is
  // empty.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  // fgets takes at most 4095 characters at a time; a longer line comes in pieces that the appends
  // join again.
  std::array<char, 4096> buf{};
  while (p && fgets(buf.data(), buf.size(), p.get())) out += buf.data();
  return out;
}

void write_xmdf_beach(WaveRun& r, const std::string& spectra) {
  testsupport::write_beach(r, {});
  r.write("beach.opt", "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n");
  // The records follow the header unchanged, so the caller decides how many time steps the run
  // has.
  r.write("beach.spc", "3 35\n0.09 0.10 0.11\n" + spectra);
}

TEST(WaveXmdf, DatasetsInOrderWithTheirSteps) {
  WaveRun r;
  write_xmdf_beach(r, testsupport::spectrum_record(1, 6.4458) + testsupport::spectrum_record(2, 6.4458));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 2000);
  const std::string con = r.console();
  EXPECT_NE(con.find("\n\n BINARY FILE CREATED: " + r.path("beach_out.h5") + "\n"), std::string::npos);
  // Each search starts at the previous hit, so a dataset reported out of order is not found.
  std::size_t at = 0;
  for (const char* d : {"Wave", "RadStress", "Height", "Period", "Direction", "Breaking_Dissipation"}) {
    const std::size_t p = con.find(std::string(" CREATED DATASET - ") + d + "\n", at);
    EXPECT_NE(p, std::string::npos) << d;
    at = p;
  }
  // The last hit starts at the blank before CREATED, so 10 characters on is past that word and the
  // same message cannot match again.
  EXPECT_EQ(con.find("CREATED DATASET", at + 10), std::string::npos);  // the second spectrum only appends
  EXPECT_FALSE(std::filesystem::exists(r.path("beach.wfd")) && r.read("beach.wfd").size() > 20);
  const std::string times = shell("h5dump -d /Dataset/Height/Times " + r.path("beach_out.h5") + " 2>&1");
  EXPECT_NE(times.find("(0): 1, 2"), std::string::npos) << times;
  // Reads the first step only, 60 cells from the first one.
  const std::string h = shell("h5dump -d /Dataset/Height/Values -s 0,0 -c 1,60 " + r.path("beach_out.h5") + " 2>&1");
  EXPECT_NE(h.find("(0,0): 0.3"), std::string::npos) << h.substr(0, 600);
  const std::string loc = shell("h5dump -a /Dataset/Wave/DatasetLocationI " + r.path("beach_out.h5") + " 2>&1");
  EXPECT_NE(loc.find("(0): 0"), std::string::npos) << loc;
  // A second run replaces the file.
  ASSERT_EQ(r.run(), 0);
  EXPECT_NE(shell("h5dump -d /Dataset/Height/Times " + r.path("beach_out.h5") + " 2>&1").find("(0): 1, 2"),
            std::string::npos);
}

TEST(WaveXmdf, DateStampsGiveHoursAndAReferenceTime) {
  WaveRun r;
  write_xmdf_beach(r, testsupport::spectrum_record(1, 6.4458) + testsupport::spectrum_record(2, 6.4458));
  std::string spec = r.read("beach.spc");
  // The match starts at the line break, so + 1 lands on the one-digit step number, which the stamp
  // replaces.
  spec.replace(spec.find("\n1 0 ") + 1, 1, "2024123118");
  spec.replace(spec.find("\n2 0 ") + 1, 1, "2025010100");
  r.write("beach.spc", spec);
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 1500);
  const std::string times = shell("h5dump -d /Dataset/Direction/Times " + r.path("beach_out.h5") + " 2>&1");
  // From 18 h on 31 December to 0 h on 1 January is 6 hours, across the change of year.
  EXPECT_NE(times.find("(0): 0, 6"), std::string::npos) << times;
  for (const char* d : {"Wave", "Height", "Breaking_Dissipation"}) {
    const std::string ref = shell(std::string("h5dump -m %.10g -a /Dataset/") + d + "/Reftime " + r.path("beach_out.h5") + " 2>&1");
    // A Julian date: 2460676.5 is 0 h on 1 January 2025, and 6 hours earlier is 0.25 less. The
    // %.10g format is needed to print all nine digits.
    EXPECT_NE(ref.find("(0): 2460676.25"), std::string::npos) << ref;
  }
}

TEST(WaveXmdf, AFolderInTheWayIsReportedThenStops) {
  WaveRun r;
  write_xmdf_beach(r, testsupport::spectrum_record(1, 6.4458) + testsupport::spectrum_record(2, 6.4458));
  // The inner folder keeps beach_out.h5 from being empty, so a plain delete of it fails too.
  std::filesystem::create_directories(r.path("beach_out.h5/inner"));
  EXPECT_EQ(r.run(), 1);
  const std::string con = r.console();
  EXPECT_NE(con.find("ERROR: Could not access: "), std::string::npos);
  EXPECT_NE(con.find("Press <RETURN> to continue\n"), std::string::npos);
  EXPECT_NE(con.find(" ERROR CREATING XMDF FILE " + r.path("beach_out.h5")), std::string::npos) << con.substr(con.size() - 500);
}

}  // namespace
}  // namespace qel
