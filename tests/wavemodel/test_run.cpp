// Wave runs end to end on the planar beach: control files, incident spectra, field files
// and the stops on bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;
using testsupport::write_beach;

using testsupport::lines_of;

// The first number after `label` on the console.
double number_after(const std::string& text, const std::string& label) {
  const std::size_t p = text.find(label);
  if (p == std::string::npos) return -1e30;
  return std::stod(text.substr(p + label.size()));
}

TEST(WaveRun, CalmSeaWritesTheFieldFilesWithoutPropagation) {
  WaveRun r;
  write_beach(r, {0.114592});
  ASSERT_EQ(r.run(), 0) << r.console();
  const std::string con = r.console();
  EXPECT_NE(con.find(" iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr\n"
                     "  1       0       1       1       0       0       0       0       0       0\n"),
            std::string::npos)
      << con;
  EXPECT_NE(con.find("Wave Input Index =       1\n"), std::string::npos);
  EXPECT_NEAR(number_after(con, " Original 4*sqrt(E) :"), 0.04, 1e-5);
  EXPECT_NE(con.find("Column 60\nAverage wave height =     0.0100\n"), std::string::npos);

  // Wave field: header, stamp, three blocks of 7 rows of 60 values in lines of 16, 16, 16, 12.
  const auto wf = lines_of(r.read("beach.wfd"));
  ASSERT_EQ(wf.size(), 2u + 3u * 7u * 4u);
  EXPECT_EQ(wf[0], " 60 7 10.0");
  EXPECT_EQ(wf[1], "       1");
  std::string h16, h12, t16, d16;
  for (int k = 0; k < 16; ++k) h16 += "  0.010", t16 += "  1.0", d16 += "   0.0";
  for (int k = 0; k < 12; ++k) h12 += "  0.010";
  EXPECT_EQ(wf[2], h16);
  EXPECT_EQ(wf[5], h12);
  EXPECT_EQ(wf[2 + 28], t16);
  EXPECT_EQ(wf[2 + 56], d16);
  // Breaking flags (16I5) and radiation stresses (60 pairs per row), both with header and stamp.
  const auto br = lines_of(r.read("beach.brk"));
  ASSERT_EQ(br.size(), 2u + 7u * 4u);
  EXPECT_EQ(br[1], "       1");
  EXPECT_EQ(br[2], std::string(16 * 5, ' ').replace(0, 0, "").substr(0, 0) + [] {
    std::string s;
    for (int k = 0; k < 16; ++k) s += "    0";
    return s;
  }());
  const auto rs = lines_of(r.read("beach.rad"));
  ASSERT_EQ(rs.size(), 2u + 7u);
  EXPECT_EQ(rs[0], " 60 7 10.0");
  std::istringstream row(rs[2]);
  int count = 0;
  double v;
  while (row >> v) {
    EXPECT_EQ(v, 0.0);
    ++count;
  }
  EXPECT_EQ(count, 120);
  // The structure file is created empty beside the simulation file.
  EXPECT_TRUE(testsupport::WaveRun{}.dir.path().empty() == false);
  EXPECT_EQ(r.read("struct.dat"), "");
  EXPECT_EQ(con.find("struct.dat FILE FOUND"), std::string::npos);
  // A second run in the same folder finds the struct.dat the first one left.
  ASSERT_EQ(r.run(), 0);
  EXPECT_NE(r.console().find(" *** struct.dat FILE FOUND ***"), std::string::npos);
}

TEST(WaveRun, IncidentSpectrumIsReportedAndEverySpectrumIsOnePass) {
  WaveRun r;
  write_beach(r, {6.4458, 6.4458, 6.4458});
  ASSERT_EQ(r.run(), 0) << r.console();
  const std::string con = r.console();
  EXPECT_NE(con.find(" Total frequency bin = 3\n"), std::string::npos) << con;
  EXPECT_NE(con.find(" NO CHANGE OF INPUT SPECTRUM\n"), std::string::npos);
  EXPECT_NEAR(number_after(con, " Check 4*sqrt(E) ="), 0.3, 1e-4);
  EXPECT_NEAR(number_after(con, " TS(=TP/1.05)"), 9.5238, 1e-4);
  EXPECT_NE(con.find("Wave Input Index =       3\n"), std::string::npos);
  EXPECT_EQ(con.find("end of file encountered"), std::string::npos);  // a silent end
  const std::string wf = r.read("beach.wfd");
  for (const char* stamp : {"\n       1\n", "\n       2\n", "\n       3\n"}) EXPECT_NE(wf.find(stamp), std::string::npos);
}

TEST(WaveRun, BadInputStopsWithAClearText) {
  struct Case {
    const char* name;
    std::string file, text, expect;
  };
  const Case cases[] = {
      {"missing option file", "beach.opt", "", "ERROR: Could not find file: "},
      {"missing spectrum file", "beach.spc", "", "ERROR: Could not find file: "},
      {"missing depth file", "beach.dep", "", "ERROR: Could not find file: "},
      {"too many cells", "beach.dep", "2501 7 10.0\n",
       " ****************************************************\n"
       " This version of QEL-Wave is statically dimensioned\n"
       " and has a limit of NI = 2500, NJ = 2500\n"
       " in the near future a dynamically dimensioned version\n"
       " will become available.\n"
       " ****************************************************\n"},
      {"51 frequencies", "beach.spc", "51 35\n",
       " ERROR: Number of input frequencies 51  is larger than then maximum value of 50\n  Press any key to continue\n"},
      {"cell count not an integer", "beach.dep", "60.0 7 10.0\n", "\"60.0\""},
      {"depth not a number", "beach.dep", "60 7 10.0\n 10.0 x5\n", "\"x5\""},
      // Frequencies of 0 or less, or out of order, gave NaN heights in a run ending with 0.
      {"a frequency of 0", "beach.spc", "3 35\n0.0 0.125 0.135\n1 0.0 0.0 0.125 0.0\n",
       "ERROR: Invalid frequencies in the spectrum file "},
      {"frequencies out of order", "beach.spc", "3 35\n0.115 0.135 0.125\n1 0.0 0.0 0.125 0.0\n",
       "beach.spc\n  Line 2: frequency 3 is 0.125; frequencies must be positive and increasing\n"},
      // A value that reads as NaN or infinity is a bad value, not the end of the list (the
      // energy kept the bin before's value, the option its default).
      {"an energy of NaN", "beach.spc", "3 35\n0.115 0.125 0.135\n1 0.0 0.0 0.125 0.0\n0 0 nan\n",
       "Could not read the energies of a spectrum from "},
      {"a negative energy", "beach.spc", "3 35\n0.115 0.125 0.135\n1 0.0 0.0 0.125 0.0\n0 0 -1\n",
       "Could not read the energies of a spectrum from "},
      {"an infinite option", "beach.opt", "1 0 2 1 0 0 0 0 0 0 inf 0.0 0.5 0.3 2\n",
       "Could not read the option akap from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveRun r;
    write_beach(r, {6.4458});
    if (c.text.empty())
      std::filesystem::remove(r.path(c.file));
    else
      r.write(c.file, c.text);
    EXPECT_EQ(r.run(), 1);
    EXPECT_NE(r.console().find(c.expect), std::string::npos) << r.console();
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(WaveRun, FullPlaneWithoutWindKeepsTheFirstPass) {
  testsupport::WaveRun r;
  testsupport::write_beach(r, {6.4458});
  r.write("beach.opt", "0 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 1 0\n");
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 2000);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_EQ(w.imod, WaveFrameTurn::none);  // exchanged back at the end
  EXPECT_EQ(r.console().find("Seaward wave height = "), std::string::npos);
  // Pass 2 was not computed: the heights are those of pass 1 (its companion field).
  EXPECT_NEAR(w.wm_height(60, 4), w.wm_hcomp(1, 4), 1e-6);
  EXPECT_GT(w.wm_height(60, 4), 0.29f);
}

TEST(WaveRun, FullPlaneWithAWindTowardsTheBoundaryRunsASecondPass) {
  testsupport::WaveRun r;
  testsupport::write_beach(r, {});
  r.write("beach.opt", "0 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 1 0\n");
  r.write("beach.spc", "3 35\n0.09 0.10 0.11\n" + testsupport::spectrum_record(1, 6.4458, 18, 35, 3, 2, 10.0, 180.0));
  ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 2000);
  EXPECT_NE(r.console().find(" *** Set Local Upper-Right Corner as Origin"), std::string::npos);
  EXPECT_NE(r.console().find("Seaward wave height = "), std::string::npos);
  // The fields are those of the second pass, in its frame: grid cell (I, J) is local cell
  // (61 - I, 8 - J). Its incident column is the grid's dry far end (1.8 m above the
  // water): land, no waves.
  const WaveModelRecord& w = r.m->wavemodel;
  for (int j = 1; j <= 7; ++j) {
    EXPECT_EQ(w.wm_hloc(1, j), -2.0002f);
    EXPECT_EQ(w.wm_hpass(1, j), 0.0f);
    EXPECT_EQ(w.wm_height(1, j), 0.0f);
  }
  // A sea grown by the wind from the shore out (the wind direction is its peak direction),
  // and every height the root sum of squares of the two passes at the same place (row 3
  // and its mirror row 5 of the first pass).
  EXPECT_FLOAT_EQ(w.wm_theta_peak, 0.0f);
  EXPECT_GT(w.wm_hpass(60, 4), 0.004f);
  for (int i = 1; i <= 60; ++i) {
    const double h = w.wm_hpass(i, 3), c = w.wm_hcomp(61 - i, 5);
    ASSERT_NEAR(w.wm_height(i, 3), std::sqrt(h * h + c * c), 1e-6 * (h + c) + 1e-9) << "column " << i;
    // A laterally uniform grid with the wind along it: the middle row over every row (the
    // last column is never filled).
    for (int j = 1; j <= 7 && i < 60; ++j) ASSERT_EQ(w.wm_height(i, j), w.wm_height(i, 3)) << i << " " << j;
  }
  // Seaward the first pass's 0.3 m swell dominates; on dry ground both passes are 0.
  EXPECT_NEAR(w.wm_hcomp(1, 4), 0.3, 0.01);
  EXPECT_EQ(w.wm_height(5, 4), 0.0f);  // grid column 56
}

}  // namespace
}  // namespace qel
