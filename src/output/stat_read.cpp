// Statistics of a continued run: the last period that the earlier run wrote at or before
// the restored time, loaded back as maxima and as sums with their step count, so that the
// first period after the restart joins the stored one.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/strutil.h"
#include "fileio/datasets.h"
#include "records/model.h"
#include "output/statistics.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

constexpr real kNegInf = -std::numeric_limits<real>::infinity();

bool is_null(real v) { return std::fabs(v - kDatasetNull) < 0.5f; }

// How a stored value goes back into its accumulator; -999 marks a cell without a wet step.
enum class Load {
  max,       // as stored; -infinity where null
  value,     // as stored; 0 where null
  sum,       // times the period's step count n; 0 where null
  weighted,  // divided by the sediment weight; 0 where null
};

class StatLoader {
 public:
  explicit StatLoader(Model& m) : m_(m), s_(m.out.stat) {
    const dreal dt = m.hydro.time.timestep_base;
    tol_h_ = (dt > 0.0 ? 0.5 * dt : 1e-4) / 3600.0;
  }

  // The step of the last write at or before time_hrs, with its time; 0 when there is none.
  // A dataset that is not in the file stops the run.
  int step_of(const std::string& name, real& t) {
    const std::string path = s_.group_path + name;
    XfFileGuard fg;
    xid st = 0, gid = -1;
    if (xf_open_file(s_.file, true, fg.id, st) < 0 || fg.id < 0) {
      fg.id = -1;
      missing(path);
    }
    if (xf_open_group(fg.id, path, gid, st) < 0 || gid < 0) missing(path);
    int nt = 0;
    std::vector<double> times;
    if (xf_dataset_num_times(gid, nt, st) >= 0 && nt > 0) {
      times.assign(static_cast<std::size_t>(nt), 0.0);
      if (xf_read_times(gid, nt, times, st) < 0) times.clear();
    }
    xf_close_group(gid, st);
    const double now = m_.hydro.time.time_hrs;
    int k = 0;
    for (std::size_t j = 0; j < times.size(); ++j)
      if (times[j] <= now + tol_h_) {
        k = static_cast<int>(j) + 1;
        t = static_cast<real>(times[j]);
      }
    return k;
  }

  // Steps the stored period accumulated: 1 for the write at the window's start, a whole
  // period otherwise.
  int steps_of(const StatWindow& w, real t) const {
    const dreal dt = m_.hydro.time.timestep_base;
    if (std::fabs(static_cast<double>(t) - w.start / 3600.0) <= tol_h_ || !(dt > 0.0)) return 1;
    return std::max(1, static_cast<int>(std::lround((static_cast<double>(w.end) - w.start) / dt)));
  }

  // Reads one scalar (or, with `b`, vector) dataset at its last step at or before the
  // restored time into the accumulators. False when the dataset holds no such step.
  bool load(const std::string& name, Load how, double factor, CellField<real>& a, CellField<real>* b = nullptr) {
    real t = 0.0f;
    const int k = step_of(name, t);
    if (k < 1) return false;
    const std::string path = s_.group_path + name;
    int st = 0;
    if (b == nullptr)
      st = read_xmdf_scalar_timestep(m_.grid, m_.diag, s_.file, path, k, t, s_.work);
    else
      st = read_xmdf_vector_timestep(m_.grid, m_.diag, s_.file, path, k, t, s_.work, s_.work2);
    if (st == kDatasetMissing) missing(path);
    if (st != 0) return false;  // the reader has reported the unreadable step
    store(how, factor, s_.work, a);
    if (b != nullptr) store(how, factor, s_.work2, *b);
    return true;
  }

 private:
  void store(Load how, double factor, const CellField<real>& in, CellField<real>& out) const {
    const int n = m_.grid.ncells;
    for (int i = 1; i <= n; ++i) {
      const real v = in[i];
      const bool null = is_null(v);
      switch (how) {
        case Load::max: out[i] = null ? kNegInf : v; break;
        case Load::value: out[i] = null ? 0.0f : v; break;
        case Load::sum: out[i] = null ? 0.0f : static_cast<real>(v * factor); break;
        case Load::weighted: out[i] = null ? 0.0f : static_cast<real>(v / factor); break;
      }
    }
  }
  [[noreturn]] void missing(const std::string& path) {
    diag_print_error(m_.diag, {"Could not open dataset from", "  File: " + s_.file, "  Path: " + path});
  }

  Model& m_;
  StatRecord& s_;
  double tol_h_ = 0.0;
};

void read_flow(Model& m, StatLoader& ld) {
  StatRecord& s = m.out.stat;
  real t = 0.0f;
  if (!s.flow.on || ld.step_of("Water_Elevation_Max", t) < 1) return;
  const int n = ld.steps_of(s.flow, t);
  const double dn = n;
  ld.load("Current_Velocity_Max", Load::value, 1.0, s.cur_max_u, &s.cur_max_v);
  ld.load("Current_Velocity_Max_Mag", Load::max, 1.0, s.cur_max_mag);
  ld.load("Water_Elevation_Max", Load::max, 1.0, s.wse_max);
  ld.load("Current_Residual", Load::sum, dn, s.ures_sum, &s.vres_sum);
  ld.load("Current_Residual_Mag", Load::value, 1.0, s.cur_res_mag);
  ld.load("Hydroperiod", Load::sum, dn, s.wet_count);
  ld.load("Water_Elevation_Grad_Max_Mag", Load::max, 1.0, s.wse_grad_max);
  ld.load("Cur_Grad_Max_Mag", Load::max, 1.0, s.cur_grad_max);
  // The mean level is over the wet steps: back to a sum by each cell's wet-step count.
  if (ld.load("Water_Elevation_Avg", Load::value, 1.0, s.wse_sum))
    for (int i = 1; i <= m.grid.ncells; ++i) s.wse_sum[i] *= s.wet_count[i];
  // The other means of the kind go back to sums too: the count below divides them.
  ld.load("Flow_Curvature", Load::sum, dn, s.curv_sum);
  ld.load("Vx_Norm_Res_Avg", Load::sum, dn, s.rsu_sum);
  ld.load("Vy_Norm_Res_Avg", Load::sum, dn, s.rsv_sum);
  ld.load("Pres_Norm_Res_Avg", Load::sum, dn, s.rsp_sum);
  s.flow.count = n;
}

void read_sed(Model& m, StatLoader& ld) {
  StatRecord& s = m.out.stat;
  real t = 0.0f;
  if (!m.sed.sedtrans || !s.sed.on || ld.step_of("Sed_Transp_Net", t) < 1) return;
  const int n = ld.steps_of(s.sed, t);
  const double wgt = static_cast<double>(s.sed.interval) / (static_cast<double>(s.sed.end) - s.sed.start);
  ld.load("Sed_Transp_Net", Load::weighted, wgt, s.sed_net_x, &s.sed_net_y);
  ld.load("Sed_Transp_Net_Mag", Load::value, 1.0, s.sed_net_mag);
  ld.load("Sed_Transp_Gross_Mag", Load::weighted, wgt, s.sed_gross);
  ld.load("Sed_Transp_Max", Load::value, 1.0, s.sed_max_x, &s.sed_max_y);
  ld.load("Conc_Norm_Res_Avg", Load::sum, static_cast<double>(n), s.sed_cres_sum);
  // Cells that had a wet step in the stored period (their values are not null).
  const int nc = m.grid.ncells;
  for (int i = 1; i <= nc; ++i) s.sed_wet[i] = is_null(s.work[i]) ? 0.0f : static_cast<real>(n);
  s.sed.count = n;
}

}  // namespace

void stat_read(Model& m) {
  StatRecord& s = m.out.stat;
  const std::string label = trim_trailing(m.out.simulation_label);
  {
    XfFileGuard fg;
    xid st = 0, gid = -1;
    if (xf_open_file(s.file, true, fg.id, st) < 0 || fg.id < 0) {
      fg.id = -1;
      diag_print_warning(m.diag, {"Could not open simulation statistics file: ", s.file});
      return;
    }
    if (xf_open_group(fg.id, label, gid, st) < 0 || gid < 0) {
      diag_print_warning(m.diag, {"Invalid dataset in simulation statistics file: ", s.file, "  Path: ", label});
      return;
    }
    xf_close_group(gid, st);
  }
  if (s.work.size() < m.grid.ncells_total) return;
  StatLoader ld(m);
  read_flow(m, ld);
  read_sed(m, ld);
}

}  // namespace qel
