// A wave run in a folder of its own: the planar beach of the wave-model tests, written
// into a TestTempDir, and a model whose console writes to a string.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/diag.h"
#include "records/model.h"
#include "steering/wave_context.h"
#include "test_temp_dir.h"
#include "run/entry.h"
#include "wavemodel/run.h"

namespace qel::testsupport {

struct WaveRun {
  TestTempDir dir;
  std::unique_ptr<Model> m = std::make_unique<Model>();
  std::ostringstream out;
  std::istringstream in{"\n\n\n"};
  int status = 0;
  /// Called on the fresh model of each run before it starts (settings no file holds).
  std::function<void(Model&)> prepare;

  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream f(path(name));
    f << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path(name));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  /// Runs the wave model alone on `sim` in the folder; status 0, or the RunStop status.
  int run(const std::string& sim = "beach.sim") {
    m = std::make_unique<Model>();
    out.str("");
    m->diag.con.out = &out;
    m->diag.con.in = &in;
    m->run.run_mode = RunMode::wave_alone;
    m->steer.steer_sim_path = dir.path().string() + "/";
    m->steer.steer_sim_file = sim;
    m->wavemodel.work_dir = dir.path().string() + "/";
    if (prepare) prepare(*m);
    try {
      wave_model_run(wave_context(*m));
      status = 0;
    } catch (const RunStop& s) {
      status = s.status;
    }
    return status;
  }
  /// Runs the program as a user does, `qel <sim>` in the folder (its entry, start and end
  /// summaries around the wave model); the exit status. Needs qel_run.
  int run_program(const std::string& sim = "beach.sim") {
    m = std::make_unique<Model>();
    out.str("");
    m->diag.con.out = &out;
    m->diag.con.in = &in;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const char* argv[] = {"qel", sim.c_str()};
    status = qel_main(*m, 2, argv);
    std::filesystem::current_path(old);
    return status;
  }
  std::string console() const { return out.str(); }
};

/// A cleared row system of n unknowns in the general form, for the solver tests.
inline void clear_row_system(WaveRowSystem& s, int n) {
  s.coef.assign(n + 1, {});
  s.col.assign(n + 1, {});
  s.rhs.assign(n + 1, 0.0f);
  s.sol.assign(n + 1, 0.0f);
  s.work.assign(n + 1, 0.0f);
}

/// Beach files: 60 x 7 cells of 10 m, d(i) = d1 - slope (i - 1); spectrum of 3
/// frequencies 0.09..0.11 Hz and 35 bins with `value` in bin `bin` of 0.10 Hz.
inline std::string beach_sim() {
  return "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\nWAVE  beach.wfd\n"
         "BREAK beach.brk\nRADS  beach.rad\nXMDF  beach.h5\n";
}
inline std::string beach_options() { return "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n"; }
inline std::string beach_depths(int ni = 60, int nj = 7, double d1 = 10.0, double slope = 0.2, double dx = 10.0) {
  std::ostringstream s;
  s << ni << " " << nj << " " << dx << " " << dx << "\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s << " " << d1 - slope * (i - 1);
    s << "\n";
  }
  return s.str();
}
inline std::string spectrum_record(int stamp, double value, int bin = 18, int nd = 35, int nf = 3, int fbin = 2,
                                   double wind = 0.0, double wdir = 0.0, double fpeak = 0.10) {
  std::ostringstream s;
  s << stamp << " " << wind << " " << wdir << " " << fpeak << " 0.0\n";
  for (int f = 1; f <= nf; ++f) {
    for (int b = 1; b <= nd; ++b) s << " " << ((f == fbin && b == bin) ? value : 0.0);
    s << "\n";
  }
  return s.str();
}
inline std::string beach_spectrum(const std::vector<double>& values, int bin = 18) {
  std::string s = "3 35\n0.09 0.10 0.11\n";
  for (std::size_t k = 0; k < values.size(); ++k) s += spectrum_record(static_cast<int>(k + 1), values[k], bin);
  return s;
}
/// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}
inline void write_beach(const WaveRun& r, const std::vector<double>& values) {
  r.write("beach.sim", beach_sim());
  r.write("beach.opt", beach_options());
  r.write("beach.dep", beach_depths());
  r.write("beach.spc", beach_spectrum(values));
}

}  // namespace qel::testsupport
