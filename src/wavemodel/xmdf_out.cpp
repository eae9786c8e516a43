// The wave model-data file: one time step per incident spectrum of height, period,
// direction, the wave vector, the wave forces and the breaking field, on the user's grid.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "xmdf/xf.h"
#include "records/steering.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

struct Dataset {
  const char* name;
  bool vector;
  const std::vector<float>* values;
  int loc_j = 0;  ///< J location of a vector dataset
};

// Julian day of a date stamp yyyymmddhh or yyyymmddhhmm.
double stamp_julian(double stamp) {
  // A stamp read from a spectrum file may be any finite number: one beyond the
  // 12 digits of a date is held where it still converts.
  long long s = static_cast<long long>(std::clamp(stamp, -kStampLimit, kStampLimit));
  int minute = 0;
  if (s >= 100000000000LL) {
    minute = static_cast<int>(s % 100);
    s /= 100;
  }
  const int hour = static_cast<int>(s % 100);
  s /= 100;
  const int day = static_cast<int>(s % 100);
  s /= 100;
  const int month = static_cast<int>(s % 100);
  const int year = static_cast<int>(s / 100);
  double jd = 0.0;
  xid st = 0;
  xf_calendar_to_julian(1, year, month, day, hour, minute, 0, jd, st);
  return jd;
}

// The model-data file of the run may not replace one of the run's own input files.
bool is_input(const WaveModelRecord& w, const std::string& name) {
  const WaveFileNames& n = w.files;
  for (const std::string* s : {&n.opts, &n.dep, &n.curr, &n.spec, &n.struc, &n.eta, &n.mud, &n.fric, &n.fref,
                               &n.bref, &n.wind, &n.spec2})
    if (*s == name) return true;
  return name == w.sim_name;
}

}  // namespace

void write_xmdf(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int NI = w.grid_ni, NJ = w.grid_nj;
  const std::size_t n = static_cast<std::size_t>(NI) * NJ;
  const real c = std::cos(w.wm_azimuth * w.pi / 180.0f), s = std::sin(w.wm_azimuth * w.pi / 180.0f);
  const real alpha = (w.wm_azimuth + static_cast<real>(frame_turn_degrees(w.imod))) * w.pi / 180.0f;
  const real ca = std::cos(alpha), sa = std::sin(alpha);
  const bool coupled = m.run_mode == RunMode::wave_inline;
  std::vector<float> wave(2 * n), rad(2 * n), height(n), period(n), direction(n), brk(n);
  std::vector<float> depth, level, currents;
  if (coupled) {
    depth.resize(n);
    level.resize(n);
    currents.resize(2 * n);
  }
  for (int J = 1; J <= NJ; ++J)
    for (int I = 1; I <= NI; ++I) {
      const std::size_t k = static_cast<std::size_t>(I - 1) + static_cast<std::size_t>(J - 1) * NI;
      int a, b;
      user_to_local(w, I, J, a, b);
      const real h = w.wm_height(a, b);
      height[k] = h;
      period[k] = w.wm_period(a, b);
      real v = w.wm_dir(a, b) + w.wm_azimuth;
      if (v < 0.0f) v += 360.0f;
      if (v > 360.0f) v -= 360.0f;
      direction[k] = v;
      const real th = v * w.pi / 180.0f;
      wave[2 * k] = h * std::cos(th);
      wave[2 * k + 1] = h * std::sin(th);
      const real fx = w.wm_forcex(a, b), fy = w.wm_forcey(a, b);
      rad[2 * k] = ca * fx - sa * fy;
      rad[2 * k + 1] = sa * fx + ca * fy;
      brk[k] = o.ibk == WaveBreakingOutput::index ? static_cast<float>(w.wm_ibr(a, b)) : w.wm_dissip(a, b);
      if (coupled) {
        // The steering fields lie on the user's grid already; a transposed frame writes
        // the local total depth.
        depth[k] = frame_turn_transposes(w.imod) ? w.wm_hloc(a, b) : w.wm_depth(I, J);
        level[k] = w.wm_eta(I, J);
        const real u = w.wm_ucur(I, J), v = w.wm_vcur(I, J);
        currents[2 * k] = c * u - s * v;
        currents[2 * k + 1] = s * u + c * v;
      }
    }
  // Time of the step: hours since the first spectrum's date for date stamps, the index otherwise.
  double time = static_cast<double>(static_cast<float>(w.wm_spec_index));
  bool reftime = false;
  if (m.run_mode == RunMode::wave_inline) {
    // Each run at its steering time; with a zero interval (a run at every flow step) at the
    // flow time of the run.
    const real hrs = m.steer_interval == 0.0f
                         ? m.flow_time / 3600.0f
                         : static_cast<float>(m.steer_count - 1) * m.steer_interval / 3600.0f;
    time = static_cast<double>(hrs);
  } else if (w.wm_spec_lead >= 1) {
    const double jd = stamp_julian(w.stamp);
    if (w.xmdf_reftime <= 0.0) w.xmdf_reftime = jd;
    time = (jd - w.xmdf_reftime) * 24.0;
    reftime = true;
  }
  xid st = 0;
  xf_init(st);
  const std::string& name = w.files.xmdf;
  if (w.itms == 1) {
    std::error_code ec;
    bool refused = false;
    if (std::filesystem::exists(name, ec)) {
      refused = is_input(w, name) || !std::filesystem::remove(name, ec) || ec;
    }
    if (refused) {
      say(m, ftext::format_record("(A,A50)", {std::string("ERROR: Could not access: "), name})[0]);
      say(m, "Press <RETURN> to continue");
      wait_key(m);
      return;
    }
  }
  XfFileGuard file;
  xf_open_file(name, false, file.id, st);
  if (st < 0) {
    xf_create_file(name, false, file.id, st);
    say(m, " ");
    if (st < 0) stop(m, {" ERROR CREATING XMDF FILE " + name});
    say(m, " BINARY FILE CREATED: " + name);
  }
  xid group = -1;
  xf_open_group(file.id, "Dataset", group, st);
  if (st < 0) {
    xf_create_generic_group(file.id, "Dataset", group, st);
    if (st < 0) stop(m, {" COULD NOT CREATE DATASET - Dataset"});
  }
  std::vector<Dataset> sets = {{"Wave", true, &wave}};
  if (o.irs > WaveStresses::none) sets.push_back({"RadStress", true, &rad});
  sets.push_back({"Height", false, &height});
  sets.push_back({"Period", false, &period});
  sets.push_back({"Direction", false, &direction});
  if (o.ibk > WaveBreakingOutput::none) sets.push_back({"Breaking_Dissipation", false, &brk});
  if (coupled) {
    // The depths the flow sends; a number beyond the methods, given as an argument, too.
    if (m.steer_bed_method > SteerBedMethod::wave) sets.push_back({"Depth", false, &depth});
    sets.push_back({"Water_Level", false, &level});
    sets.push_back({"Currents", true, &currents, 4});
  }
  for (const Dataset& d : sets) {
    auto fail = [&]() {
      stop(m, {std::string(d.vector ? " Could not write vector dataset: " : " Could not write scalar dataset: ") + d.name,
               " " + name + " Dataset/" + d.name});
    };
    xid id = -1;
    xf_open_group(group, d.name, id, st);
    if (st < 0) {
      if (d.vector)
        xf_create_vector_dataset(group, d.name, "none", "Hours", 0, id, st);
      else
        xf_create_scalar_dataset(group, d.name, "none", "Hours", 0, id, st);
      if (st <= 0) stop(m, {std::string(" COULD NOT CREATE DATASET - ") + d.name});
      say(m, std::string(" CREATED DATASET - ") + d.name);
      if (d.vector)
        xf_write_dataset_location_ij(id, 0, d.loc_j, st);
      else
        xf_write_dataset_location(id, 0, st);
      if (st < 0) fail();
    }
    if (coupled) {
      // The flow run's reference time, rewritten at every step.
      xid rst = 0;
      xf_write_reftime(id, m.output_reftime, rst);
    } else if (reftime) {
      // The reference time is that of the first date: the model-data library creates the
      // attribute once and does not rewrite it, so it is written where it is missing.
      bool exists = false;
      xf_group_reftime_exists(id, exists, st);
      if (!exists) {
        xf_write_reftime(id, w.xmdf_reftime, st);
        if (st < 0) fail();
      }
    }
    if (d.vector)
      xf_write_vector_step_float(id, time, static_cast<int>(n), 2, *d.values, st);
    else
      xf_write_scalar_step_float(id, time, static_cast<int>(n), *d.values, st);
    if (st < 0) fail();
    xf_close_group(id, st);
    if (st < 0) fail();
  }
  xf_close_group(group, st);
  xf_close_file(file.id, st);
  file.id = -1;
}

}  // namespace qel::wm
