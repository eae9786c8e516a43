// Runs steered from outside: the cycle in the simulation file's name, .wav and wav.spc
// files continued by later cycles, the continuation files, and the second wave file of
// the second view pass.
#include <gtest/gtest.h>

#include <sstream>

#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

using testsupport::lines_of;
using testsupport::WaveRun;

TEST(WaveSteer, SimulationNamesTellTheCycle) {
  struct Case {
    const char* name;
    int isteer, iidate;
    bool first;
  };
  const Case cases[] = {
      {"C:\\run\\1swsteer.sim", 1, 1, true},   {"/run/1swsteer.sim", 1, 1, true},
      {"1swsteer.sim", 1, 1, true},            {"C:\\run\\3swsteer.sim", 1, 3, false},
      {"bay.sim", 0, 0, false},                {"/run/123456swsteer.sim", 1, 123456, false},
      {"/run/abc12345678swsteer.sim", 0, 0, false},  // no separator among the seven characters
      {"/run/11swsteer.sim", 1, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveModelRecord w;
    w.sim_name = c.name;
    wm::steering_name(w);
    EXPECT_EQ(w.isteer, c.isteer);
    EXPECT_EQ(w.iidate, c.iidate);
    EXPECT_EQ(wm::first_cycle_name(c.name), c.first);
  }
}

std::string nested_spectrum(int stamp, double h, int points = 1) {
  std::ostringstream s;
  for (int p = 0; p < points; ++p) {
    s << stamp << " 0.0 0.0 0.10 0.0 0.0 35.0 " << h << "\n";
    for (int f = 1; f <= 3; ++f) {
      for (int b = 1; b <= 35; ++b) s << " " << ((f == 2 && b == 18) ? 6.4458 * h * h / 0.09 : 0.0);
      s << "\n";
    }
  }
  return s.str();
}

TEST(WaveSteer, LaterCyclesAppendToTheWavFilesWithoutHeaders) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458});
  // Model-data output asked for, all three .wav files, a nesting cell and both passes.
  r.write("1swsteer.sim", testsupport::beach_sim() + "NEST  beach.nst\n");
  r.write("3swsteer.sim", testsupport::beach_sim() + "NEST  beach.nst\n");
  r.write("beach.opt", "0 0 1 1 0 0 -4 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 1 0\n1\n30 4\n");
  ASSERT_EQ(r.run("1swsteer.sim"), 0) << r.console().substr(0, 3000);
  EXPECT_EQ(r.m->wavemodel.isteer, 1);
  EXPECT_EQ(r.m->wavemodel.iidate, 1);
  EXPECT_EQ(r.m->wavemodel.opt.ixmdf, WaveOutputFiles::text);
  EXPECT_FALSE(std::filesystem::exists(r.path("beach_out.h5")));
  EXPECT_TRUE(std::filesystem::exists(r.path("beach.wfd")));
  for (const char* name : {"total.wav", "swell.wav", "sea.wav"}) {
    SCOPED_TRACE(name);
    const auto l = lines_of(r.read(name));
    ASSERT_EQ(l.size(), 2u + 3u * 28u);
    EXPECT_EQ(l[0], " 60 7 10.0");
    EXPECT_EQ(l[1], " 1");  // the cycle number stands for the stamp
  }
  const auto spc1 = lines_of(r.read("wav.spc"));
  ASSERT_EQ(spc1.size(), 2u + 10u);
  EXPECT_EQ(spc1[0], " 3 35 1 0.0");
  // nst.dat is started by a first cycle and copies the nesting records.
  const auto nst1 = lines_of(r.read("nst.dat"));
  ASSERT_EQ(nst1.size(), 2u + 10u);
  EXPECT_EQ(nst1[2], lines_of(r.read("beach.nst"))[2]);

  ASSERT_EQ(r.run("3swsteer.sim"), 0) << r.console().substr(0, 3000);
  for (const char* name : {"total.wav", "swell.wav", "sea.wav"}) {
    SCOPED_TRACE(name);
    const auto l = lines_of(r.read(name));
    ASSERT_EQ(l.size(), 2u + 2u * 3u * 28u + 1u);
    EXPECT_EQ(l[2 + 84], " 3");
  }
  EXPECT_EQ(lines_of(r.read("wav.spc")).size(), 2u + 2u * 10u);
  EXPECT_EQ(lines_of(r.read("nst.dat")).size(), 2u + 2u * 10u);
}

TEST(WaveSteer, ContinuationFilesHoldTheNextCycle) {
  WaveRun r;
  testsupport::write_beach(r, {});
  r.write("beach.sim", testsupport::beach_sim() + "SPEC2 beach.sp2\n");
  // iprp 1 with a second wave file keeps both view passes; a nested boundary.
  r.write("beach.opt", "1 0 1 1 0 1 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 2 0\n");
  r.write("wind.dat", "60 7\n");
  r.write("beach.spc", "3 35 1 0.0\n0.09 0.10 0.11\n" + nested_spectrum(1, 0.3));
  r.write("nest.dat", "3 35 1 0.0\n0.09 0.10 0.11\n" + nested_spectrum(1, 0.3));
  r.write("beach.sp2", "3 35 1\n0.09 0.10 0.11\n" + nested_spectrum(1, 0.2));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const std::string con = r.console();
  for (const char* file : {"wind1.dat", "wave1.dat", "nest1.dat"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(r.read(file), " 1\n");
    EXPECT_NE(con.find(std::string(" *** Modify ") + file + " for correct cycle?"), std::string::npos);
  }
  EXPECT_NE(con.find(" 2nd Wave File header = 3 35 1\n"), std::string::npos);
  EXPECT_NE(con.find(" Wave Spc Input Index = 1.0\n"), std::string::npos) << con.substr(0, 6000);
  // A second run goes on with the next cycle: "nest.dat" ends and gives its last step
  // again; a run that is not steered from outside passes over no second-wave spectra.
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  EXPECT_EQ(r.read("wind1.dat"), " 2\n");
  EXPECT_EQ(r.read("nest1.dat"), " 2\n");
  EXPECT_EQ(r.read("wave1.dat"), " 2\n");
  EXPECT_NE(r.console().find(" *** Reset Input Spectrum to No. 1\n"), std::string::npos);
}

TEST(WaveSteer, SecondWaveFileGivesTheSecondPassItsSpectrum) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458});
  r.write("beach.sim", testsupport::beach_sim() + "SPEC2 beach.sp2\n");
  r.write("beach.opt", "0 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 2 0\n");
  // 0.2 m in the second wave file.
  r.write("beach.sp2", "3 35 1\n0.09 0.10 0.11\n7 0.0 0.0 0.10 0.0 0.0 0.0 0.2\n" +
                           [] {
                             const std::string rec = testsupport::spectrum_record(7, 6.4458 * 4.0 / 9.0);
                             return rec.substr(rec.find('\n') + 1);
                           }());
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const std::string con = r.console();
  EXPECT_NE(con.find(" *** 2nd Wave FILE FOUND ***\n     Read 2nd wave file\n\n 2nd Wave File header = 3 35 1\n"),
            std::string::npos)
      << con.substr(0, 3000);
  const std::size_t at = con.find(" Wave Spc Input Index = 7.0\n");
  ASSERT_NE(at, std::string::npos);
  const std::size_t check = con.find(" Check 4*sqrt(E) =", at);
  ASSERT_NE(check, std::string::npos);
  EXPECT_NEAR(std::stod(con.substr(check + 18)), 0.2, 0.005);

  // Counts that differ from the spectrum file's stop the run naming both files; with
  // iview 1 the second wave file is not looked at.
  r.write("beach.sp2", "4 35 1\n0.08 0.09 0.10 0.11\n");
  EXPECT_EQ(r.run(), 1);
  EXPECT_NE(r.console().find("beach.sp2 has 4 frequencies"), std::string::npos) << r.console().substr(0, 3000);
  EXPECT_NE(r.console().find("beach.spc has 3"), std::string::npos);
  r.write("beach.opt", "0 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 1 0\n");
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  EXPECT_EQ(r.console().find("2nd Wave"), std::string::npos);
}

}  // namespace
}  // namespace qel
