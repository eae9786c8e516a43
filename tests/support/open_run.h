// Flow runs from card files with open boundaries: the program's start on a card file in a
// private folder, then the flow driver with its hydrodynamic step wrapped by a probe that
// looks at the model after every step.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "records/model.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "steering/steering.h"
#include "cart_grid_text.h"
#include "console_model.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"

namespace qel::test {

using testsupport::cart_grid_text;
using testsupport::west_east_bid;

/// The working folder changed to `p` until the end of the scope (for runs whose files go
/// to the working folder).
struct WorkingFolder {
  std::filesystem::path old = std::filesystem::current_path();
  explicit WorkingFolder(const std::filesystem::path& p) { std::filesystem::current_path(p); }
  ~WorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(old, ec);
  }
};

struct OpenRun : testsupport::ConsoleModel {
  testsupport::TestTempDir dir;
  /// Called after every hydrodynamic step with the state of the new time.
  std::function<void(Model&)> probe;
  /// Called at the start of every hydrodynamic step (time and ramp of the new time set).
  std::function<void(Model&)> before;

  OpenRun() = default;
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

  void run(const std::string& cards) {
    write("run.qlcards", cards + "END_PARAMETERS\n");
    m.run.model_version = VersionRecord{};
    steer_default(m.steer, m.run);
    get_run_files(m, {path("run.qlcards")});
    print_banner(m);
    FlowSteps s = flow_steps_default();
    const ModelOp step = s.hydro_step;
    s.hydro_step = [this, step](Model& mm) {
      if (before) before(mm);
      step(mm);
      if (probe) probe(mm);
    };
    s.hydro_dealloc = nullptr;
    try {
      flow_run(m, s);
    } catch (...) {
      ADD_FAILURE() << out.str();
      throw;
    }
  }
};

/// Level (m) of cell i.
inline double level(const Model& m, int i) { return m.hydro.flow.p[i] * m.hydro.set.gravinv; }

/// Water in the active cells, m^3.
inline double water_volume(const Model& m) {
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    v += (static_cast<double>(m.hydro.flow.p[i]) * m.hydro.set.gravinv - m.grid.zb[i]) * m.grid.areap[i];
  return v;
}

/// A one-step scalar dataset (time 0, units m) at `path` of a new model-data file, e.g. an
/// initial water level; with `add` into the file as it stands.
inline void write_scalar(const std::string& file, const std::string& path, const std::vector<float>& v,
                         bool add = false) {
  xid st = 0, f = -1, ds = -1;
  if (add)
    ASSERT_GE(xf_open_file(file, false, f, st), 0);
  else
    ASSERT_GE(xf_create_file(file, true, f, st), 0);
  ASSERT_GE(xf_create_scalar_dataset(f, path, "m", "hours", -1, ds, st), 0);
  ASSERT_GE(xf_write_scalar_step_float(ds, 0.0, static_cast<int>(v.size()), v, st), 0);
  xf_close_group(ds, st);
  xf_close_file(f, st);
}

}  // namespace qel::test
