// Helpers of the output tests that run the program on a small basin and read back its
// model-data and text files.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "records/model.h"
#include "output/output.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "spatial/transfer.h"
#include "steering/steering.h"
#include "console_model.h"
#include "test_files.h"
#include "xmdf/xf.h"
#include "cart_grid_text.h"

namespace qel::outtest {

/// A 6 x 4 basin of 100 m cells, 1 to 5 m deep; cell 24 inactive when asked.
inline std::string basin_grid(bool corner_inactive) {
  testsupport::CartGridText g;
  g.nx = 6;
  g.ny = 4;
  g.dx = 100.0;
  g.depth = [](int i, int j) { return 1.0 + (i + 6 * (j - 1)) % 5; };
  g.active = [corner_inactive](int i, int j) { return corner_inactive && i + 6 * (j - 1) == 24 ? 0 : 1; };
  return g.text();
}

/// Step k of a scalar dataset over the first n cells of the full grid (empty when absent).
inline std::vector<float> step_of(const std::string& file, const std::string& path, int k, int n) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<float> v(static_cast<std::size_t>(n), -1.0f);
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) return {};
  xf_read_scalar_step_float(gid, k, n, v, st);
  xf_close_group(gid, st);
  return v;
}

/// The lines of a text file.
inline std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream f(file);
  std::vector<std::string> r;
  std::string l;
  while (std::getline(f, l)) r.push_back(l);
  return r;
}

/// The rows of a save-point file: the lines after its TS_BEGIN line, up to its end line
/// when it has one.
inline std::vector<std::string> sp_rows(const std::string& file) {
  const std::vector<std::string> l = lines_of(file);
  auto b = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.find("_TS_BEGIN") != std::string::npos; });
  auto e = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.find("_TS_END") != std::string::npos; });
  if (b == l.end() || e < b) return {};
  return {b + 1, e};
}

/// What h5dump prints for `args` on `file` (its errors included).
inline std::string h5dump(const std::string& args, const std::string& file) {
  const std::string cmd = "h5dump " + args + " '" + file + "' 2>&1";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
    ::pclose(p);
  }
  return text;
}

/// A card-file run of the program on `grid_file` in the working folder, its flow steps
/// changed by `edit` first. Returns the exit status; `console` gets the console text.
inline int run_cards(const std::string& cards, std::string& console, const std::function<void(FlowSteps&)>& edit,
                     const std::string& grid_file = "basin.cart") {
  const char* grid_card = grid_file.ends_with(".tel") ? "TELESCOPING " : "GRID_FILE ";
  testing::write_file("basin.qlcards", "QEL_VERSION 4.10\n" + (grid_card + grid_file) + "\nHYDRO_TIMESTEP 60\n"
                                       "STARTING_DATE_TIME 2000-01-01 12:00:00\n" + cards + "END_PARAMETERS\n");
  testsupport::ConsoleModel io;
  Model& m = io.m;
  int status = 0;
  try {
    m.run.model_version = VersionRecord{};
    steer_default(m.steer, m.run);
    get_run_files(m, {(std::filesystem::current_path() / "basin.qlcards").string()});
    print_banner(m);
    FlowSteps s = flow_steps_default();
    if (edit) edit(s);
    flow_run(m, s);
  } catch (const RunStop&) {
    status = 1;
  }
  console = io.out.str();
  return status;
}

/// As above, with `before` run ahead of every hydrodynamic step.
inline int run_cards(const std::string& cards, std::string& console, const std::function<void(Model&)>& before = {},
                     const std::string& grid_file = "basin.cart") {
  return run_cards(
      cards, console,
      [&before](FlowSteps& s) {
        const ModelOp step = s.hydro_step;
        s.hydro_step = [before, step](Model& mm) {
          if (before) before(mm);
          step(mm);
        };
      },
      grid_file);
}

inline constexpr double kAmplitude = 0.1;  // m, of the initial seiche level

// Writes the seiche's start (level kAmplitude cos(pi x / 600 m), still) as an
// initial-condition file in the current folder, through the hot-start writer.
inline void write_seiche_start(const std::string& grid_text) {
  testsupport::ConsoleModel io;
  Model& m = io.m;
  testing::write_file("basin.cart", grid_text);
  m.grid.grid_file = (std::filesystem::current_path() / "basin.cart").string();
  grid_read(m.diag, m.grid, m.run, m.out);
  interp_coef_init(m.grid, m.interp);
  out_default(m);
  hotstart_default(m);
  m.out.hotstart_file = (std::filesystem::current_path() / "seiche_start.h5").string();
  const int n = m.grid.ncells_total;
  FlowState& f = m.hydro.flow;
  f.iwet.assign(n, 1);
  for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.p}) a->assign(n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    f.eta[i] = static_cast<real>(kAmplitude * std::cos(3.14159265358979 * m.grid.x[i] / 600.0));
    f.p[i] = 9.806f * f.eta[i];
  }
  hotstart_write_file(m, 0.0f);
}

}  // namespace qel::outtest
