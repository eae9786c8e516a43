// The wave model inside a flow run: one spectrum per steering cycle, the spectrum file
// starting over, the steering layer's depth, level and current, the model-data steps of
// the flow run, the diagnostics echoes and the hot-start skip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

std::string shell(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::array<char, 4096> buf{};
  while (p && fgets(buf.data(), buf.size(), p.get())) out += buf.data();
  return out;
}

// Options: iprp icur ibk irs kout ibnd iwet ibf iark iarkr akap bf ark arkr iwvbk nonln
// igrav irunup imud iwnd isolv ixmdf iproc iview iroll.
std::string options(int icur, int irs, int ixmdf, int iprp = 1) {
  std::ostringstream s;
  s << iprp << " " << icur << " 0 " << irs << " 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 " << ixmdf << " 1 0 0\n";
  return s.str();
}

double bin_value(double h) { return (h / 4) * (h / 4) / (5.0 * M_PI / 180.0 * 0.01); }

std::string spectra(int count, double h = 0.3, double wind = 0.0, double wdir = 0.0) {
  std::ostringstream s;
  s << "3 35\n0.09 0.1 0.11\n";
  for (int k = 1; k <= count; ++k) s << testsupport::spectrum_record(k, bin_value(h), 18, 35, 3, 2, wind, wdir, 0.1);
  return s.str();
}

// A flow run's steering of the wave model: the caller's settings, the diagnostics file
// held open, and one call per cycle with the cycle count raised first.
struct Coupled {
  testsupport::TestTempDir dir;
  std::unique_ptr<Model> m = std::make_unique<Model>();
  std::ostringstream out;
  std::istringstream in{"\n\n\n"};
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
  std::string read(const std::string& name) const {
    std::ifstream f(path(name));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  Coupled() {
    write("beach.sim", testsupport::beach_sim() + "CURR  beach.cur\n");
    write("beach.opt", options(0, 0, 1));
    write("beach.dep", testsupport::beach_depths(60, 7, 10.0, 0.0));
    write("beach.spc", spectra(1));
  }
  void start(RunMode run_mode = RunMode::wave_inline) {
    m = std::make_unique<Model>();
    m->diag.con.out = &out;
    m->diag.con.in = &in;
    m->run.run_mode = run_mode;
    m->steer.steer_interval = 10800.0f;
    m->steer.steer_count = 0;
    m->steer.steer_sim_path = dir.path().string() + "/";
    m->steer.steer_sim_file = "beach.sim";
    m->wavemodel.work_dir = dir.path().string() + "/";
    m->out.output_reftime = 2451545.0;
    m->diag.diag_file = path("run.dgn");
    diag_file_acquire(m->diag);
    m->diag.held_open = true;
  }
  /// One steering cycle; the console of the call.
  std::string cycle() {
    out.str("");
    ++m->steer.steer_count;
    wave_model_run(wave_context(*m));
    m->diag.file.flush();
    return out.str();
  }
};

// The context refers into the model it was taken from: the steering, output and flow values
// it hands the wave model are the model's as they stand at the call, and what the wave model
// writes lands in the model's own record and diagnostics.
TEST(WaveCoupled, TheWaveContextFollowsTheModelItWasTakenFrom) {
  auto m = std::make_unique<Model>();
  const WaveContext c = wave_context(*m);
  m->run.run_mode = RunMode::wave_inline;
  m->steer.steer_count = 7;
  m->steer.steer_interval = 600.0f;
  m->steer.steer_sim_path = "waves/";
  m->steer.steer_sim_file = "beach.sim";
  m->steer.steer_bed_method = SteerBedMethod::change;
  m->out.output_reftime = 2459000.5;
  m->out.coldstart = false;
  m->hydro.time.time = 1800.0f;
  EXPECT_EQ(c.run_mode, RunMode::wave_inline);
  EXPECT_EQ(c.steer_count, 7);
  EXPECT_EQ(c.steer_interval, 600.0f);
  EXPECT_EQ(c.steer_sim_path + c.steer_sim_file, "waves/beach.sim");
  EXPECT_EQ(c.steer_bed_method, SteerBedMethod::change);
  EXPECT_EQ(c.output_reftime, 2459000.5);
  EXPECT_FALSE(c.coldstart);
  EXPECT_EQ(c.flow_time, 1800.0f);
  c.wavemodel.wm_hs0 = 1.25f;
  EXPECT_EQ(m->wavemodel.wm_hs0, 1.25f);
  EXPECT_EQ(&c.diag, &m->diag);
}

TEST(WaveCoupled, OneSpectrumPerCycleIntoTheFlowRunsModelDataFile) {
  for (int bed : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "bed method " << bed);
    Coupled c;
    c.start();
    c.m->steer.steer_bed_method = SteerBedMethod{bed};
    const WaveModelRecord& w = c.m->wavemodel;
    const std::string first = c.cycle();
    EXPECT_EQ(first.find("Reset Input Spectrum"), std::string::npos);
    EXPECT_EQ(w.wm_spec_index, 1);
    EXPECT_EQ(w.opt.irs, WaveStresses::stresses);
    EXPECT_EQ(w.wm_xmdf_output, WaveOutputFiles::model_data);
    EXPECT_NEAR(w.wm_height(30, 4), 0.3, 0.01);
    for (int k = 2; k <= 3; ++k) {
      SCOPED_TRACE(testing::Message() << "cycle " << k);
      const std::string con = c.cycle();
      EXPECT_NE(con.find("\n *** Reset Input Spectrum ***\n\n"), std::string::npos) << con.substr(0, 1500);
      EXPECT_EQ(w.wm_spec_index, k);
      EXPECT_EQ(w.itms, k);
      EXPECT_EQ(con.find("QEL-Wave"), std::string::npos);  // no second start-up
    }
    const std::string h5 = c.path("beach_out.h5");
    EXPECT_NE(shell("h5dump -d /Dataset/Height/Times " + h5 + " 2>&1").find("(0): 0, 3, 6"), std::string::npos);
    for (const char* d : {"Wave", "Height", "Water_Level", "Currents"}) {
      const std::string ref = shell(std::string("h5dump -m %.10g -a /Dataset/") + d + "/Reftime " + h5 + " 2>&1");
      EXPECT_NE(ref.find("(0): 2451545"), std::string::npos) << d << ref;
      EXPECT_NE(shell(std::string("h5dump -d /Dataset/") + d + "/Times " + h5 + " 2>&1").find("(0): 0, 3, 6"),
                std::string::npos) << d;
    }
    EXPECT_NE(shell("h5dump -a /Dataset/Currents/DatasetLocationJ " + h5 + " 2>&1").find("(0): 4"), std::string::npos);
    const std::string depth = shell("h5dump -d /Dataset/Depth/Values -c 1,3 " + h5 + " 2>&1");
    EXPECT_EQ(depth.find("(0,0): 10, 10, 10") != std::string::npos, bed > 0) << depth.substr(0, 600);
    // The echoes of the diagnostics file.
    const std::string dgn = c.read("run.dgn");
    for (const char* text : {"\n inside time loop, itms = 1\n", "\n inside time loop, itms = 3\n",
                             "\n Original 4*sqrt(E) :", "\n Total frequency bin = 3\n", " iprp    icur    ibk"})
      EXPECT_NE(dgn.find(text), std::string::npos) << text;
  }
  // A wave run alone writes nothing to the diagnostics file.
  Coupled c;
  c.write("beach.opt", options(0, 1, 0));
  c.start(RunMode::wave_alone);
  c.cycle();
  EXPECT_EQ(c.read("run.dgn"), "");
}

TEST(WaveCoupled, TheSteeringLayersCurrentActsAsTheCurrentFileDoes) {
  auto ramp = [](int i) { return -std::clamp((i - 10) / 20.0, 0.0, 1.0); };
  // The file current.
  Coupled f;
  f.write("beach.opt", options(1, 1, 0));
  std::ostringstream cur;
  cur << "60 7\n1\n";
  for (int j = 7; j >= 1; --j) {
    for (int i = 1; i <= 60; ++i) cur << " " << ramp(i) << " 0";
    cur << "\n";
  }
  f.write("beach.cur", cur.str());
  f.start(RunMode::wave_alone);
  f.cycle();
  // The same current from the steering layer at the second cycle; missing data count 0.
  Coupled c;
  c.write("beach.opt", options(0, 0, 0));
  c.start();
  c.cycle();
  WaveModelRecord& w = c.m->wavemodel;
  for (int i = 1; i <= 60; ++i)
    for (int j = 1; j <= 7; ++j) {
      w.wm_ucur(i, j) = static_cast<real>(ramp(i));
      w.wm_vcur(i, j) = 0.0f;
    }
  w.wm_eta(1, 1) = -999.0f;
  w.wm_vcur(1, 1) = -999.0f;
  c.cycle();
  EXPECT_EQ(w.wm_etaw(1, 1), 0.0f);
  EXPECT_EQ(w.wm_vloc(1, 1), 0.0f);
  for (int i = 1; i <= 60; ++i) EXPECT_NEAR(w.wm_height(i, 4), f.m->wavemodel.wm_height(i, 4), 1e-5) << "column " << i;
  EXPECT_GT(w.wm_height(45, 4), 1.1f * w.wm_height(5, 4));
}

TEST(WaveCoupled, OpenWaterColumnsFollowTheGridsOwnStillWaterDepth) {
  // A flat 10 m grid: every column is open water. A cell without flow data (-999) at the
  // lateral edge of the last column changes nothing of that.
  Coupled c;
  c.start();
  c.cycle();
  WaveModelRecord& w = c.m->wavemodel;
  EXPECT_EQ(w.wm_ncol_open, 60);
  w.wm_depth(60, 1) = -999.0f;
  w.wm_eta(60, 1) = -999.0f;
  c.cycle();
  EXPECT_EQ(w.wm_ncol_open, 60);
  EXPECT_NEAR(w.wm_height(30, 4), 0.3, 0.01);
}

TEST(WaveCoupled, AHotStartSkipsTheSpectraOfTheElapsedCycles) {
  struct Case {
    double intervals;
    int skipped;
    long long index;  // of the spectrum computed; 0: none
  };
  for (const Case& k : {Case{3.5, 3, 4}, Case{0.5, 0, 1}, Case{5.0, 5, 0}}) {
    SCOPED_TRACE(testing::Message() << k.intervals << " intervals");
    Coupled c;
    c.write("beach.spc", spectra(4));
    c.start();
    c.m->out.coldstart = false;
    c.m->hydro.time.time = static_cast<real>(k.intervals * 10800.0);
    const std::string con = c.cycle();
    const std::string line = "\n\n Skipping " + std::to_string(k.skipped) + " spectra\n";
    EXPECT_NE(con.find(line), std::string::npos) << con.substr(0, 2000);
    EXPECT_NE(c.read("run.dgn").find(line), std::string::npos);
    const WaveModelRecord& w = c.m->wavemodel;
    if (k.index == 0) {
      EXPECT_NE(con.find(" end of file encountered reading boundary spectrum"), std::string::npos);
      EXPECT_EQ(con.find("inside time loop"), std::string::npos);
      EXPECT_EQ(w.wm_height(30, 4), 0.0f);
    } else {
      EXPECT_EQ(w.wm_spec_index, k.index);
      EXPECT_NEAR(w.wm_height(30, 4), 0.3, 0.01);
    }
  }
}

TEST(WaveCoupled, ATransposedFrameIsTurnedBackAfterTheCall) {
  Coupled c;
  // No swell and a wind along the grid's y axis: the lower-right corner is the origin.
  c.write("beach.opt", options(0, 0, 1, 0));
  c.write("beach.spc", spectra(1, 0.0, 5.0, 90.0));
  c.write("beach.dep", testsupport::beach_depths(60, 7, 10.0, 0.1));
  c.start();
  c.cycle();
  WaveModelRecord& w = c.m->wavemodel;
  EXPECT_EQ(w.imod, WaveFrameTurn::quarter);
  EXPECT_EQ(w.wm_ni, 60);
  EXPECT_EQ(w.wm_nj, 7);
  EXPECT_EQ(c.m->wavemodel.in_units.count(11), 0u);  // the option file is closed after each call
  // "Depth" takes the local total depth: user cell (2, 1) is local cell (1, 59).
  const std::string depth = shell("h5dump -d /Dataset/Depth/Values -c 1,2 " + c.path("beach_out.h5") + " 2>&1");
  std::ostringstream want;
  want << "(0,0): " << w.wm_hloc(1, 60) << ", " << w.wm_hloc(1, 59);
  EXPECT_NE(depth.find(want.str()), std::string::npos) << depth.substr(0, 600) << want.str();
}

}  // namespace
}  // namespace qel
