// Helpers of the salinity tests: a model with its console on string streams whose cards go
// through the hydrodynamic and salinity readers, Cartesian text grids, the flow start-up
// of the program on them, and time steps taken as the flow driver takes them.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cardvalues.h"
#include "core/diag.h"
#include "fileio/datasets.h"
#include "hydro/hydro.h"
#include "hydro/step.h"
#include "model/model.h"
#include "run/flow_driver.h"
#include "salinity/salinity.h"
#include "card_feed.h"
#include "test_files.h"
#include "xmdf/xf.h"

namespace qel::saltest {

/// A model whose console writes to `out` and whose "press a key" reads end of input.
struct SalModel {
  Model m;
  std::ostringstream out;
  std::istringstream in{""};
  std::vector<std::string> not_taken;

  SalModel() {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    m.steer.run_mode = 2;
    hydro_default(m);
    sal_default(m);
  }

  /// Offers every card line of `text` to the hydrodynamic, then the salinity reader, as
  /// the card loop does; the names neither took are kept in not_taken.
  void cards(const std::string& text) {
    const std::vector<std::string> left =
        testsupport::feed_card_lines(m.run.card_unit, text, [&](const std::string& name) {
          return name[0] == '!' || name[0] == '#' || hydro_cards(m, name) || sal_cards(m, name);
        });
    not_taken.insert(not_taken.end(), left.begin(), left.end());
  }

  std::string take_out() {
    std::string s = out.str();
    out.str("");
    return s;
  }
};

inline bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

/// Text of a Cartesian GRID_* file of nx x ny cells of dx m, all active, `depth` m deep.
inline std::string cart_grid_text(int nx, int ny, double dx, double depth = 2.0) {
  std::ostringstream s;
  s << "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\n"
    << "GRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny << "\n"
    << "GRID_RESOLUTION_X " << dx << " m\nGRID_RESOLUTION_Y " << dx << " m\n";
  s << "GRID_DEPTHS_BEGIN\n";
  for (int i = 0; i < nx * ny; ++i) s << depth << "\n";
  s << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (int i = 0; i < nx * ny; ++i) s << "1\n";
  s << "GRID_ACTIVITY_END\n";
  return s.str();
}

/// Writes "grid.cart" (nx x ny cells of dx m) and "run.qlcards" with the grid, the time and
/// `cards` into the working folder and runs the flow start-up on them.
inline void start_up(SalModel& sm, const std::string& cards, int nx = 10, int ny = 4, double dx = 100.0,
                     const std::string& timing = "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n") {
  testing::write_file("grid.cart", cart_grid_text(nx, ny, dx));
  testing::write_file("run.qlcards", "GRID_FILE grid.cart\n" + timing + cards + "END_PARAMETERS\n");
  sm.m.run.card_file = "run.qlcards";
  sm.m.run.project_name = "run";
  flow_init(sm.m, flow_steps_default());
}

/// One time step as the flow driver takes it, with or without the hydrodynamic step.
inline void advance(Model& m, bool hydro = true) {
  flow_progress_report(m);
  if (hydro) hydro_step(m);
  if (m.sal.calc_salinity) sal_solve(m);
  flow_store_levels(m);
}

/// Total salt over the wet active cells: sum of areap * h * sal, in double.
inline double total_salt(const Model& m) {
  double s = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    if (m.hydro.flow.iwet[i] == 1)
      s += static_cast<double>(m.grid.areap[i]) * m.hydro.flow.h[i] * m.sal.sal[i];
  return s;
}

/// Writes "ic.h5" with the scalar dataset "Datasets/Salinity" on an nx x ny grid of dx m:
/// value(model, i) at active cell i.
template <class F>
void write_ic_dataset(int nx, int ny, F value, double dx = 100.0) {
  SalModel g;
  start_up(g, "", nx, ny, dx);
  CellField<real> v(g.m.grid.ncells_total, 0.0f);
  for (int i = 1; i <= g.m.grid.ncells; ++i) v[i] = value(g.m, i);
  write_xmdf_scalar_step(g.m, "ic.h5", "Datasets/", "Salinity", v, "ppt", 0.0f, 1);
}

/// A model-data file with one group per entry holding real properties ("Sal_Times",
/// "Salinity") or nothing (an empty group).
struct H5Group {
  std::string path;
  std::vector<std::pair<std::string, std::vector<float>>> props;
};
inline void write_groups(const std::string& file, const std::vector<H5Group>& groups) {
  xid st = 0;
  XfFileGuard f;
  ASSERT_GE(xf_create_file(file, true, f.id, st), 0);
  for (const H5Group& g : groups) {
    xid id = -1;
    ASSERT_GE(xf_create_generic_group(f.id, g.path, id, st), 0);
    for (const auto& [name, v] : g.props)
      ASSERT_GE(xf_write_property_floats(id, name, static_cast<int>(v.size()), v, 0, st), 0);
    xf_close_group(id, st);
  }
}

}  // namespace qel::saltest
