// Wave-to-flow interpolation after a wave run: the wave model's results onto the wave-grid
// fields of the steering (orientation undone, converted), the wave-grid corrections and
// smoothing, the roller, then the transfer to the _next fields of the flow grid.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "core/ftext.h"
#include "core/numutil.h"
#include "core/timeutil.h"
#include "records/model.h"
#include "steering/coupling.h"
#include "steering/wave_context.h"
#include "waves/wavegrid.h"
#include "waves/waves.h"

namespace qel {

namespace {

constexpr real kDegToRad = 0.017453292f;

int digits_of(long long v) {
  int n = 1;
  for (long long a = v < 0 ? -v : v; a >= 10; a /= 10) ++n;
  return n;
}

/// The progress lines of the stamp: the wave model keeps only the trailing part of a
/// long stamp in wm_spec_index, the rest in wm_spec_lead.
void stamp_lines(std::ostream& out, long long stamp) {
  out << "  Wave index = " << ftext::I(stamp, 10) << '\n';
  if (stamp <= 10000000) return;
  const int nd = digits_of(stamp);
  long long code = stamp;
  int minute_digits = 0;
  for (int k = nd; k > 10; --k) code /= 10;
  if (nd == 12) minute_digits = static_cast<int>(stamp % 100);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  date_code_to_calendar(static_cast<int>(code), year, month, day, hour, minute, second);
  if (nd == 12) minute = minute_digits;
  out << "  Wave date = " << ftext::I(year, 4);
  for (int v : {month, day, hour, minute, second}) out << ' ' << ftext::I(v, 2);
  out << '\n';
}

}  // namespace

long long steer_wave_stamp(const WaveModelRecord& wm) { return wm.wm_spec_lead * 100000LL + wm.wm_spec_index; }

void wave_to_flow_interp(Model& m) {
  SteerRecord& st = m.steer;
  WaveRecord& w = m.waves;
  const WaveModelRecord& wm = m.wavemodel;
  const GridRecord& g = m.grid;
  const HydroSettings& s = m.hydro.set;
  std::ostream& out = *m.diag.con.out;
  const int ni = st.wg.wave_ni, nj = st.wg.wave_nj;
  const WaveFrameTurn imod = wm.imod;
  const SteerSmoothIters& it = st.steer_smooth_iters;
  const real thr = st.steer_diss_threshold;

  // 1. Progress lines, console only.
  out << " Starting wave-to-flow interpolation\n";
  out << "  imod=" << ftext::I(static_cast<int>(imod), 3) << '\n';
  stamp_lines(out, steer_wave_stamp(wm));

  // 2. Copy with the wave model's orientation undone; the vectors keep its turn until the
  // rotation at the end.
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      int a, b;
      grid_to_local(imod, ni, nj, i, j, a, b);
      st.wg_wavestrx(i, j) = wm.wm_forcex(a, b);
      st.wg_wavestry(i, j) = wm.wm_forcey(a, b);
      st.wg_whgt(i, j) = wm.wm_height(a, b);
      st.wg_wper(i, j) = std::max(wm.wm_period(a, b), 1.0f);
      const real dir = wm.wm_dir(a, b) * kDegToRad;
      st.wg_wunitx(i, j) = std::cos(dir);
      st.wg_wunity(i, j) = std::sin(dir);
      const real ibr = static_cast<real>(wm.wm_ibr(a, b));
      st.wg_wbrkind(i, j) = std::max(ibr, 0.0f);
      st.wg_wavediss(i, j) = -(wm.wm_dissip(a, b) * s.rhow * ibr);
    }

  // 3. Corrections of the forcing and the dissipation.
  if (s.wave_flux_on) wave_flux_wavegrid(st, s.rhow, s.grav);
  wave_diss_flux_wavegrid(st, s.rhow, s.grav);

  // 4.-9. Breaking zone, smoothing and the forcing restricted to the breaking zone.
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j)
      if (st.wg_wavediss(i, j) <= thr) st.wg_wbrkind(i, j) = 0.0f;
  Array2<real>& scratch = st.wg_work1;
  for (int p = 1; p <= it.breaking; ++p) {
    // Dry wave cells count as fully breaking, so the index does not fade towards the shore.
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j)
        if (st.wg_depth(i, j) <= s.hdry) st.wg_wbrkind(i, j) = 1.0f;
    wave_grid_smooth(st.wg_wbrkind, scratch, st.wg_depth, s.hdry, WaveSmoothing::every_cell);
  }
  wave_grid_smooth2(st.wg_wavediss, it.dissipation, WaveSmoothing::every_cell, scratch, st.wg_depth, s.hdry);
  wave_grid_smooth2(st.wg_wavestrx, it.stresses, WaveSmoothing::every_cell, scratch, st.wg_depth, s.hdry);
  wave_grid_smooth2(st.wg_wavestry, it.stresses, WaveSmoothing::every_cell, scratch, st.wg_depth, s.hdry);
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      st.wg_wavestrx(i, j) *= st.wg_wbrkind(i, j);
      st.wg_wavestry(i, j) *= st.wg_wbrkind(i, j);
    }
  wave_grid_smooth2(st.wg_wper, it.period, WaveSmoothing::every_cell, scratch, st.wg_depth, s.hdry);

  // 10. Surface roller on the fields as they now stand.
  if (w.roller_on) roller_solve(st, w, s, wave_context(m));

  // 11. Transfer to the flow grid.
  steer_wave2flow_vector(st, w, st.wg_wavestrx, st.wg_wavestry, w.wavestrx_next, w.wavestry_next);
  steer_wave2flow_scalar(st, w, st.wg_whgt, w.Whgt_next);
  steer_wave2flow_scalar(st, w, st.wg_wper, w.Wper_next);
  steer_wave2flow_vector(st, w, st.wg_wunitx, st.wg_wunity, w.wunitx_next, w.wunity_next);
  steer_wave2flow_scalar(st, w, st.wg_wbrkind, w.wbrkind_next);
  steer_wave2flow_scalar(st, w, st.wg_wavediss, w.wavediss_next);

  // 12. Floors on the active cells.
  for (int ic = 1; ic <= g.ncells; ++ic) {
    w.Whgt_next[ic] = std::max(0.0f, w.Whgt_next[ic]);
    w.wbrkind_next[ic] = std::max(0.0f, w.wbrkind_next[ic]);
    w.Wper_next[ic] = std::max(1.0f, w.Wper_next[ic]);
  }

  // 13. To the flow grid's axes. The wave model's forces keep its turn (imod); its
  // directions are already given in the wave grid's own axes, so they turn by the grid
  // angles only (turning them by imod as well reverses them after a full-plane run).
  const real base = g.grid_angle - st.wg.wave_angle;
  real force_angle = base;
  switch (imod) {
    case WaveFrameTurn::none: break;
    case WaveFrameTurn::quarter: force_angle -= 90.0f; break;
    case WaveFrameTurn::half: force_angle -= 180.0f; break;
    case WaveFrameTurn::three_quarters: force_angle += 90.0f; break;
  }
  const int nt = g.ncells_total;
  rotate_vectors(nt, force_angle, w.wavestrx_next.data(), w.wavestry_next.data());
  rotate_vectors(nt, base, w.wunitx_next.data(), w.wunity_next.data());

  out << " Wave-to-flow interpolation complete\n";
}

}  // namespace qel
