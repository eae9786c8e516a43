// The waves of a coupled flow run: the wave start-up before the first time step (constant
// waves, the first wave run, or the first two levels of the wave datasets) and the
// steering step of every time step (wave runs or dataset levels at the steering times,
// the fields interpolated in time, the ramp).
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "core/diag.h"
#include "core/ftext.h"
#include "fileio/datasets.h"
#include "records/model.h"
#include "spatial/smooth.h"
#include "steering/coupling.h"
#include "waves/wavegrid.h"
#include "waves/triples.h"
#include "waves/waves.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

constexpr real kDegToRad = 0.017453292f;

void next_to_prev(Model& m) {
  WaveRecord& w = m.waves;
  const int nt = m.grid.ncells_total;
  for (const WaveTriple& t : kWaveTriples) {
    CellField<real>& p = w.*t.prev;
    const CellField<real>& n = w.*t.next;
    for (int ic = 1; ic <= nt; ++ic) p[ic] = n[ic];
  }
}

/// One wave model run with the diagnostics file held open (append), so that its messages
/// reach the file; released afterwards, also when the run stops.
void run_wave_model_held(Model& m) {
  DiagRecord& d = m.diag;
  const bool held = d.held_open;
  const bool opened = diag_file_acquire(d);
  d.held_open = d.file.is_open();
  try {
    steer_wave_model_run(m);
  } catch (...) {
    d.held_open = held;
    diag_file_release(d, opened);
    throw;
  }
  d.held_open = held;
  diag_file_release(d, opened);
}

real linear_ramp(const HydroTime& t) {
  if (!(t.ramp_duration > 0.0f)) return 1.0f;
  return std::min(t.time_hrs / t.ramp_duration, 1.0f);
}

// ---- wave datasets (run mode 4)

/// Seconds per stored time unit of a dataset by its "TimeUnits" attribute; 1 (seconds)
/// when it has none or an unknown one.
real seconds_per_unit(const std::string& file, const std::string& path) {
  XfFileGuard fg;
  xid st = 0;
  if (xf_open_file(ftext::trim_right(file), true, fg.id, st) < 0 || fg.id < 0) {
    fg.id = -1;
    return 1.0f;
  }
  xid gid = -1;
  if (xf_open_group(fg.id, ftext::trim_right(path), gid, st) < 0 || gid < 0) return 1.0f;
  std::string units;
  const bool ok = xf_read_time_units(gid, units, st) >= 0;
  xf_close_group(gid, st);
  if (!ok) return 1.0f;
  std::string u(ftext::trim_right(units));
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u == "MINUTES") return 60.0f;
  if (u == "HOURS") return 3600.0f;
  if (u == "DAYS") return 86400.0f;
  return 1.0f;
}

/// Beyond any wave on earth: height (m), period (s), and a stress or dissipation.
constexpr real kMostWaveHeight = 50.0f;
constexpr real kMostWavePeriod = 100.0f;
constexpr real kMostWaveForce = 1e10f;

/// The wave datasets of one level. Each must be whole: a dataset, a time or a value that
/// cannot be used stops the run naming it (a level read in part would force the flow with
/// waves of the wrong direction or none). Only the height's running out of steps ends the
/// levels; any other dataset must hold every step the height holds.
class LevelReader {
 public:
  LevelReader(Model& m, bool first) : m_(m), first_(first) {}

  /// Step k of a scalar dataset into `values`, its time (s) into `time`; the status.
  int scalar(WaveDataset which, int k, real& time, CellField<real>& values) {
    const std::string& path = path_of(which);
    real t = time;
    const int st = read_xmdf_scalar_step_checked(m_.grid, m_.diag, m_.grid.grid_file, path, k, t, values);
    if (st == 0) check_range(which, k, path, values);
    if (st == 0 && which == WaveDataset::height) height_ = &values;
    return finish(which, k, st, path, t, time);
  }
  int vector(WaveDataset which, int k, real& time, CellField<real>& u, CellField<real>& v) {
    const std::string& path = path_of(which);
    real t = time;
    const int st = read_xmdf_vector_step_checked(m_.grid, m_.diag, m_.grid.grid_file, path, k, t, u, v);
    if (st == 0) {
      check_range(which, k, path, u);
      check_range(which, k, path, v);
    }
    return finish(which, k, st, path, t, time);
  }

 private:
  // Values no wave field has (a height below 0 or beyond any sea's, a period of 0 or below
  // under waves, a direction off the compass, a stress of 1e30) force the flow with waves
  // it never had, or end as a divergent run that names no file.
  void check_range(WaveDataset which, int k, const std::string& path, const CellField<real>& v) {
    real lo = -kMostWaveForce, hi = kMostWaveForce;
    std::string allowed = "finite, of size at most 1e10";
    switch (which) {
      case WaveDataset::height: lo = 0.0f, hi = kMostWaveHeight, allowed = "0 to 50 m"; break;
      case WaveDataset::period: lo = 0.0f, hi = kMostWavePeriod, allowed = "above 0 to 100 s (0 only without waves)"; break;
      case WaveDataset::direction: lo = -720.0f, hi = 720.0f, allowed = "-720 to 720 degrees"; break;
      default: break;
    }
    for (int i = 1; i <= m_.grid.ncells; ++i) {
      bool ok = v[i] >= lo && v[i] <= hi;
      // A period of 0 stands only where the height of the level is 0 (no waves).
      if (ok && which == WaveDataset::period && v[i] == 0.0f) ok = height_ != nullptr && (*height_)[i] == 0.0f;
      if (ok) continue;
      diag_print_error(m_.diag, {"Invalid value in wave dataset", "  File: " + std::string(ftext::trim_right(m_.grid.grid_file)),
                                 "  Path: " + std::string(ftext::trim_right(path)), "  Time step: " + std::to_string(k),
                                 "  Cell " + std::to_string(i) + ": " + ftext::G(v[i]), "  Allowed: " + allowed});
    }
  }

  const std::string& path_of(WaveDataset which) const {
    return m_.steer.steer_wave_datasets[static_cast<std::size_t>(which)];
  }
  int finish(WaveDataset which, int k, int st, const std::string& path, real t, real& time) {
    const std::string file(ftext::trim_right(m_.grid.grid_file));
    const std::string shown(ftext::trim_right(path));
    // At the first level a missing dataset would run the flow with zero waves.
    if (st == kDatasetMissing && first_)
      diag_print_error(m_.diag, {"Could not open dataset from", "  File: " + file, "  Path: " + shown});
    if (st == kNoSuchStep && (first_ || which != WaveDataset::height))
      diag_print_error(m_.diag, {which == WaveDataset::height ? "Wave dataset has no time step"
                                                              : "Wave dataset ends before the wave height's",
                                 "  File: " + file, "  Path: " + shown, "  It holds no time step " + std::to_string(k)});
    if (st != 0) return st;
    time = t * seconds_per_unit(m_.grid.grid_file, path);
    return st;
  }

  Model& m_;
  bool first_;
  const CellField<real>* height_ = nullptr;  ///< the heights of the level, once read
};

/// Density scaling, breaking index from the threshold, direction in degrees (Wang as
/// scratch) to unit vectors in the flow grid's axes.
void convert_level(Model& m, CellField<real>& diss, CellField<real>& brk, CellField<real>& ux, CellField<real>& uy) {
  WaveRecord& w = m.waves;
  const real rhow = m.hydro.set.rhow, thr = m.steer.steer_diss_threshold, ga = m.grid.grid_angle;
  for (int ic = 1; ic <= m.grid.ncells_total; ++ic) {
    diss[ic] = -rhow * diss[ic];
    brk[ic] = diss[ic] > thr ? 1.0f : 0.0f;
    const real a = (w.Wang[ic] - ga) * kDegToRad;
    ux[ic] = std::cos(a);
    uy[ic] = std::sin(a);
  }
}

void smooth_level(Model& m, CellField<real>& brk, CellField<real>& diss, CellField<real>& sx, CellField<real>& sy,
                  CellField<real>& per) {
  const GridRecord& g = m.grid;
  const CellField<int>& iwet = m.hydro.flow.iwet;
  const SteerSmoothIters& it = m.steer.steer_smooth_iters;
  CellField<real>& scratch = m.waves.smooth_scratch;
  for (int p = 1; p <= it.breaking; ++p) {
    // Dry cells count as fully breaking, so that the index does not fade at the shore.
    for (int ic = 1; ic <= g.ncells_total; ++ic)
      if (iwet[ic] == 0) brk[ic] = 1.0f;
    steer_smooth_scalar(g, iwet, brk, 1, scratch);
  }
  steer_smooth_scalar(g, iwet, diss, it.dissipation, scratch);
  steer_smooth_vector(g, iwet, sx, sy, it.stresses, scratch);
  steer_smooth_scalar(g, iwet, per, it.period, scratch);
}

/// Dissipation below the threshold cleared; forcing only in the breaking zone.
void prune_level(Model& m, CellField<real>& diss, const CellField<real>& brk, CellField<real>& sx, CellField<real>& sy) {
  const real thr = m.steer.steer_diss_threshold;
  for (int ic = 1; ic <= m.grid.ncells_total; ++ic) {
    if (diss[ic] < thr) diss[ic] = 0.0f;
    sx[ic] *= brk[ic];
    sy[ic] *= brk[ic];
  }
}

/// The four datasets after the height of level k into the _next fields, converted,
/// smoothed and pruned.
void read_next_rest(Model& m, LevelReader& r, int k) {
  WaveRecord& w = m.waves;
  SteerRecord& st = m.steer;
  r.scalar(WaveDataset::period, k, st.wave_time_next, w.Wper_next);
  r.scalar(WaveDataset::direction, k, st.wave_time_next, w.Wang);
  r.scalar(WaveDataset::dissipation, k, st.wave_time_next, w.wavediss_next);
  r.vector(WaveDataset::rstress, k, st.wave_time_next, w.wavestrx_next, w.wavestry_next);
  convert_level(m, w.wavediss_next, w.wbrkind_next, w.wunitx_next, w.wunity_next);
  smooth_level(m, w.wbrkind_next, w.wavediss_next, w.wavestrx_next, w.wavestry_next, w.Wper_next);
  prune_level(m, w.wavediss_next, w.wbrkind_next, w.wavestrx_next, w.wavestry_next);
}

void direction_from_vectors(Model& m) {
  WaveRecord& w = m.waves;
  for (int ic = 1; ic <= m.grid.ncells_total; ++ic) w.Wang[ic] = std::atan2(w.wunity[ic], w.wunitx[ic]);
}

// ---- start-up

void coupled_startup(Model& m) {
  SteerRecord& st = m.steer;
  WaveRecord& w = m.waves;
  HydroTime& t = m.hydro.time;
  ++st.steer_count;
  run_wave_model_held(m);
  steer_init_interp(m);
  steer_coef_flow2wave(m);
  steer_coef_wave2flow(m);
  roller_init(m.waves, m.steer, m.diag);
  steer_free_wave_arrays(m);
  wave_to_flow_interp(m);
  diag_print_message(m.diag, {"*** Finished QEL-Wave Run ***", " ", "*** Starting QEL-Flow Run ***"});

  t.time_hrs = t.time / 3600.0f;
  st.wave_time_prev = t.time;
  st.wave_time_next = t.time;
  t.ramp_factor = linear_ramp(t);
  st.steer_tide_wave = steer_tide_level(m.diag, m.bnd, m.hydro.time, st.wave_time_next);
  st.steer_tide_flow = st.steer_tide_wave;

  next_to_prev(m);
  const real r = t.ramp_factor, sr = std::sqrt(r);
  for (int ic = 1; ic <= m.grid.ncells_total; ++ic) {
    w.wavestrx[ic] = r * w.wavestrx_next[ic];
    w.wavestry[ic] = r * w.wavestry_next[ic];
    w.wavediss[ic] = r * w.wavediss_next[ic];
    w.Whgt[ic] = sr * w.Whgt_next[ic];
    w.Wper[ic] = w.Wper_next[ic];
    w.wunitx[ic] = w.wunitx_next[ic];
    w.wunity[ic] = w.wunity_next[ic];
    w.wbrkind[ic] = w.wbrkind_next[ic];
  }
}

void dataset_startup(Model& m) {
  SteerRecord& st = m.steer;
  WaveRecord& w = m.waves;
  HydroTime& t = m.hydro.time;
  const int nt = m.grid.ncells_total;
  t.time_hrs = t.time / 3600.0f;
  ++st.steer_count;
  t.ramp_factor = linear_ramp(t);
  steer_alloc_flow_arrays(m.waves, m.grid, m.hydro.set.hdry);

  // First level into the _prev fields.
  {
    LevelReader r(m, true);
    const int k = st.steer_count;
    r.scalar(WaveDataset::height, k, st.wave_time_prev, w.Whgt_prev);
    r.scalar(WaveDataset::period, k, st.wave_time_prev, w.Wper_prev);
    r.scalar(WaveDataset::direction, k, st.wave_time_prev, w.Wang);
    r.scalar(WaveDataset::dissipation, k, st.wave_time_prev, w.wavediss_prev);
    r.vector(WaveDataset::rstress, k, st.wave_time_prev, w.wavestrx_prev, w.wavestry_prev);
  }
  convert_level(m, w.wavediss_prev, w.wbrkind_prev, w.wunitx_prev, w.wunity_prev);
  st.wave_time_next = std::max(st.wave_time_prev, t.time);
  st.wave_time_prev = std::min(st.wave_time_prev, t.time);
  smooth_level(m, w.wbrkind_prev, w.wavediss_prev, w.wavestrx_prev, w.wavestry_prev, w.Wper_prev);
  prune_level(m, w.wavediss_prev, w.wbrkind_prev, w.wavestrx_prev, w.wavestry_prev);
  const real r = t.ramp_factor, sr = std::sqrt(r);
  for (int ic = 1; ic <= nt; ++ic) {
    w.wunity[ic] = w.wunity_prev[ic];
    w.wunitx[ic] = w.wunitx_prev[ic];
    w.Wper[ic] = w.Wper_prev[ic];
    w.Whgt[ic] = sr * w.Whgt_prev[ic];
    w.wavestrx[ic] = r * w.wavestrx_prev[ic];
    w.wavestry[ic] = r * w.wavestry_prev[ic];
    w.wavediss[ic] = r * w.wavediss_prev[ic];
    w.wbrkind[ic] = w.wbrkind_prev[ic];
  }

  // Second level into the _next fields; without one the first level holds.
  ++st.steer_count;
  LevelReader rn(m, false);
  if (rn.scalar(WaveDataset::height, st.steer_count, st.wave_time_next, w.Whgt_next) != 0) {
    for (const WaveTriple& tr : kWaveTriples) w.*tr.next = w.*tr.prev;
  } else {
    read_next_rest(m, rn, st.steer_count);
  }
  direction_from_vectors(m);
}

// ---- steering cycles

void coupled_cycle(Model& m) {
  SteerRecord& st = m.steer;
  const real time = m.hydro.time.time;
  diag_print_message(m.diag, {"", "*** QEL-Flow run succesful ***"});
  st.wave_time_prev = st.wave_time_next;
  ++st.steer_count;
  // The flow fields handed over are those of the end of the last step: the clock has
  // already moved on by the step about to be made.
  const HydroTime& ht = m.hydro.time;
  const real flow_time = static_cast<real>(std::max(static_cast<dreal>(ht.time_start), ht.time_d - ht.timestep_d));
  st.steer_tide_flow = steer_tide_level(m.diag, m.bnd, ht, flow_time);
  next_to_prev(m);
  // A zero interval cycles at every flow step: the wave results belong to the flow time
  // itself, so the water level handed over is not shifted along the tide.
  st.wave_time_next = st.steer_interval == 0.0f ? time : st.wave_time_next + st.steer_interval;
  st.steer_tide_wave = steer_tide_level(m.diag, m.bnd, m.hydro.time, st.wave_time_next);
  steer_flow2wave(m);
  diag_print_message(m.diag, {"", "*** Starting QEL-Wave run ***"});
  run_wave_model_held(m);
  diag_print_message(m.diag, {"", "*** QEL-Wave run succesful ***"});
  wave_to_flow_interp(m);
  if (m.sed.sedtrans) m.waves.steer_wet_max.fill(0.0f);
  diag_print_message(m.diag, {"", "*** Starting QEL-Flow Run ***"});
  if (st.wave_time_next < st.wave_time_prev)
    diag_print_error(m.diag, {"Wave boundary input time series is wrong at: " + ftext::G(time)});
}

void dataset_cycle(Model& m) {
  SteerRecord& st = m.steer;
  WaveRecord& w = m.waves;
  st.wave_time_prev = st.wave_time_next;
  next_to_prev(m);
  ++st.steer_count;
  LevelReader r(m, false);
  if (r.scalar(WaveDataset::height, st.steer_count, st.wave_time_next, w.Whgt_next) != 0) {
    // No further level: the last one holds for the rest of the run (re-reading the same
    // level every step would scale its dissipation again each time).
    st.wave_time_next = std::numeric_limits<real>::infinity();
    return;
  }
  read_next_rest(m, r, st.steer_count);
}


// Run mode 3 needs a wave simulation file: a steering interval alone (a flow-only card
// file) names no wave model to run, and the flow then runs without waves. A substitute
// wave model installed in the record counts as named.
bool wave_model_named(const SteerRecord& st) {
  return static_cast<bool>(st.wave_run) || !ftext::trim_right(st.steer_sim_file).empty();
}

}  // namespace

void wave_init(Model& m) {
  if (m.waves.const_waves) {
    m.run.run_mode = RunMode::constant_waves;
    wave_const_setup(m.waves, m.grid, m.hydro, m.diag);
  }
  if (m.run.run_mode == RunMode::wave_inline && wave_model_named(m.steer)) coupled_startup(m);
  else if (m.run.run_mode == RunMode::wave_datasets) dataset_startup(m);
}

void steer_step(Model& m) {
  SteerRecord& st = m.steer;
  const RunMode mode = m.run.run_mode;
  // Constant waves (mode 5) keep their fields; they have no wave times.
  if (mode != RunMode::wave_inline && mode != RunMode::wave_datasets) return;
  if (mode == RunMode::wave_inline && !wave_model_named(st)) return;
  WaveRecord& w = m.waves;
  const HydroTime& t = m.hydro.time;
  const real time = t.time;

  if (mode == RunMode::wave_inline && time > st.wave_time_next) coupled_cycle(m);
  else if (mode == RunMode::wave_datasets && time > st.wave_time_next - 1e-6f) dataset_cycle(m);

  // Fields at the flow time.
  const int nt = m.grid.ncells_total;
  const real prev = st.wave_time_prev, next = st.wave_time_next;
  // Between the wave times the weight f; before or after them the prev or next values.
  enum class Pick { interp, prev, next } pick = Pick::interp;
  real f = 0.0f;
  if (prev < time && time < next) f = st.steer_time_interp ? (time - prev) / ((1e-15f - prev) + next) : 0.0f;
  else if (time <= prev) pick = Pick::prev;
  else pick = Pick::next;
  for (const WaveTriple& tr : kWaveTriples) {
    CellField<real>& v = w.*tr.value;
    const CellField<real>& p = w.*tr.prev;
    const CellField<real>& n = w.*tr.next;
    if (pick == Pick::interp) {
      for (int ic = 1; ic <= nt; ++ic) v[ic] = p[ic] + (n[ic] - p[ic]) * f;
    } else {
      const CellField<real>& from = pick == Pick::prev ? p : n;
      for (int ic = 1; ic <= nt; ++ic) v[ic] = from[ic];
    }
  }
  for (int ic = 1; ic <= nt; ++ic) {
    const real norm = std::max(std::sqrt(w.wunitx[ic] * w.wunitx[ic] + w.wunity[ic] * w.wunity[ic]), 1e-5f);
    w.wunitx[ic] /= norm;
    w.wunity[ic] /= norm;
    w.Wang[ic] = std::atan2(w.wunity[ic], w.wunitx[ic]);
  }

  // The roller exists only with the wave runs of mode 3.
  const bool roller = mode == RunMode::wave_inline && w.roller_on && m.hydro.set.wave_flux_on && w.roller_energy.size1() > 0;
  if (roller) steer_wave2flow_scalar(m.steer, w, w.roller_energy, w.roller_energy_x2);

  const real r = t.ramp_factor;
  const real sr = r < 1e-10f ? 0.0f : std::sqrt(r);
  for (int ic = 1; ic <= m.grid.ncells; ++ic) {
    w.Wper[ic] = std::max(w.Wper[ic], 1.0f);
    w.wavestrx[ic] *= r;
    w.wavestry[ic] *= r;
    w.Whgt[ic] *= sr;
  }
  if (roller)
    for (int ic = 1; ic <= m.grid.ncells; ++ic) w.roller_energy_x2[ic] *= r;
}

}  // namespace qel
