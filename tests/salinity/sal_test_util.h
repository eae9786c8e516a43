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
#include "records/model.h"
#include "run/flow_driver.h"
#include "salinity/salinity.h"
#include "cart_grid_text.h"
#include "console_model.h"
#include "flow_start.h"
#include "h5_props.h"
#include "test_files.h"

namespace qel::saltest {

/// A model whose "press a key" reads end of input, flow model alone, whose cards go
/// through the hydrodynamic and salinity readers.
struct SalModel : testsupport::ConsoleModel {
  std::vector<std::string> not_taken;

  SalModel() : ConsoleModel("") {
    m.run.run_mode = RunMode::flow_alone;
    hydro_default(m);
    sal_default(m.sal);
  }

  /// Offers every card line of `text` to the hydrodynamic, then the salinity reader, as
  /// the card loop does; the names neither took are kept in not_taken.
  void cards(const std::string& text) {
    const std::vector<std::string> left =
        feed(text, [&](const std::string& name) { return hydro_cards(m, name) || sal_cards(m, name); });
    not_taken.insert(not_taken.end(), left.begin(), left.end());
  }
};

inline bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

using testsupport::cart_grid_text;

/// Writes "grid.cart" (nx x ny cells of dx m) and "run.qlcards" with the grid, the time and
/// `cards` into the working folder and runs the flow start-up on them.
inline void start_up(SalModel& sm, const std::string& cards, int nx = 10, int ny = 4, double dx = 100.0,
                     const std::string& timing = "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n") {
  testsupport::flow_start_up(sm.m, cart_grid_text(nx, ny, dx), timing + cards);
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
  write_xmdf_scalar_step(g.m, "ic.h5", "Datasets/", "Salinity", v, "ppt", 0.0f, DryCells::keep);
}

/// A model-data file with one group per entry holding real properties ("Sal_Times",
/// "Salinity") or nothing (an empty group).
struct H5Group {
  std::string path;
  std::vector<std::pair<std::string, std::vector<float>>> props;
};
inline void write_groups(const std::string& file, const std::vector<H5Group>& groups) {
  std::vector<testsupport::H5Prop> props;
  for (const H5Group& g : groups) {
    props.push_back({g.path, "", {}, {}});
    for (const auto& [name, v] : g.props) props.push_back({g.path, name, {}, v});
  }
  testsupport::write_h5(file, props);
}

}  // namespace qel::saltest
