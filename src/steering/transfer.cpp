// Flow-to-wave transfer: bed, water level and current of the flow handed to the wave grid
// by the three steering methods, the wet rule of the wave cells and the wave model's inputs.
#include <cmath>
#include <ostream>

#include "core/diag.h"
#include "core/ftext.h"
#include "records/model.h"
#include "spatial/gridinterp.h"
#include "steering/coupling.h"

namespace qel {

namespace {

// Brings the flow's bed, water level and current onto the wave grid and fills the wave model's
// input fields from them. The coverage is taken first, then bed, level and current, and the wet
// rule comes last because it needs the other four. An interpolated value may come back as kNull,
// and each step replaces it before the field is used further. For bed and level the gap is also
// marked in the shared coverage st.wg_cover, which the wet rule reads to set the cell dry.
constexpr real kNull = -999.0f;
constexpr real kDegToRad = 0.017453292f;

bool is_null(real v) { return std::fabs(v + 999.0f) < 1e-3f; }

}  // namespace

// Works with the wet flags and the flow-to-wave weights held in the model, so both must be set for
// the current flow state before the call.
void steer_flow2wave_scalar(Model& m, const Array1<real>& v, Array2<real>& out, Extrapolation mode) {
  interp_apply_flow2wave_scalar(v, m.hydro.flow.iwet, m.steer.f2w, out, kNull, mode);
}

void steer_flow2wave_vector(Model& m, const Array1<real>& vx, const Array1<real>& vy,
                            Array2<real>& outx, Array2<real>& outy, Extrapolation mode) {
  interp_apply_flow2wave_vector(vx, vy, m.hydro.flow.iwet, m.steer.f2w, outx, outy, kNull, mode);
}

void steer_flow2wave(Model& m) {
  SteerRecord& st = m.steer;
  WaveRecord& w = m.waves;
  WaveModelRecord& wm = m.wavemodel;
  const FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  const int ni = st.wg.wave_ni, nj = st.wg.wave_nj, nt = g.ncells_total;
  const real gravinv = m.hydro.set.gravinv;
  CellField<real>& scratch = st.steer_scratch;
  // The coverage weight doubles as the dry mark: a cell whose bed change or level comes
  // back as the null value gets coverage -999 and is dry by the wet rule, so that the
  // null value never enters the arithmetic.
  Array2<real>& cover = st.wg_cover;

  *m.diag.con.out << "\n Starting flow-to-wave interpolation\n";

  // A wave cell that the interpolation does not write keeps full coverage from this fill.
  cover.fill(1.0f);
  steer_flow2wave_scalar(m, w.steer_wet_max, cover, Extrapolation::none);

  switch (st.steer_bed_method) {
    case SteerBedMethod::flow:
      st.wg_dep = st.wg_dep0;
      // Bed elevation is positive upward and depth positive downward, hence the sign: a bed at -3
      // m gives a depth of 3 m.
      for (int ic = 1; ic <= nt; ++ic) scratch[ic] = -g.zb[ic];
      steer_flow2wave_scalar(m, scratch, st.wg_dep, Extrapolation::blend);
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
          if (is_null(st.wg_dep(i, j))) {
            cover(i, j) = kNull;
            st.wg_dep(i, j) = st.wg_dep0(i, j);
          }
      break;
    case SteerBedMethod::change: {
      const CellField<real>& zb0 = m.sed.zb0;
      // Change is positive where the bed has risen. Flow cells beyond the end of zb0 have no
      // starting bed to compare with and count as unchanged.
      for (int ic = 1; ic <= nt; ++ic) scratch[ic] = ic <= zb0.size() ? g.zb[ic] - zb0[ic] : 0.0f;
      st.wg_dep.fill(0.0f);
      steer_flow2wave_scalar(m, scratch, st.wg_dep, Extrapolation::scale);
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
          // The test comes before the subtraction: with an own depth of 5 m a null would give 5 +
          // 999 = 1004 m and pass as deep water. A real rise of 0.4 m gives 4.6 m.
          if (is_null(st.wg_dep(i, j))) {
            cover(i, j) = kNull;
            st.wg_dep(i, j) = st.wg_dep0(i, j);
          } else {
            st.wg_dep(i, j) = st.wg_dep0(i, j) - st.wg_dep(i, j);
          }
        }
      break;
    }
    default: break;  // the wave model keeps its own depths (also for a number of no method)
  }

  // A number of no method (an argument is stored as given) moves the level on by the tide.
  const SteerWseMethod wse_method = st.steer_wse_method;
  if (wse_method == SteerWseMethod::zero) {
    diag_print_message(m.diag, {"   wse(wave_time,wave_grid) = 0.0 m"});
    st.wg_wse.fill(0.0f);
  } else if (wse_method == SteerWseMethod::tide) {
    diag_print_message(m.diag, {"   wse(wave_time,wave_grid) = tide(wave_time) = " +
                                ftext::G(st.steer_tide_wave) + " m"});
    st.wg_wse.fill(st.steer_tide_wave);
  } else {
    real shift = 0.0f;
    if (wse_method == SteerWseMethod::flow) {
      diag_print_message(m.diag, {"   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)"});
    } else {
      diag_print_message(m.diag, {"   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
                                  "            + tide(wave_time) - tide(flow_time)",
                                  "   tide(flow_time) = " + ftext::list_field(st.steer_tide_flow) +
                                      "tide(wave_time) = " + ftext::list_field(st.steer_tide_wave) + " m"});
      // The flow's level is moved from its own time to the wave time: a tide of 0.4 m then and 0.6
      // m now adds 0.2 m to each cell that has a level.
      shift = st.steer_tide_wave - st.steer_tide_flow;
    }
    steer_flow2wave_scalar(m, f.p, st.wg_wse, Extrapolation::copy);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        real& s = st.wg_wse(i, j);
        if (is_null(s)) {
          cover(i, j) = kNull;
          s = 0.0f;
        } else {
          // The field interpolated is p, which gravinv turns into a level in metres. The shift is
          // already in metres, so it is added after the scaling.
          s = s * gravinv + shift;
        }
      }
  }

  if (st.steer_vel_method == SteerVelMethod::zero) {
    diag_print_message(m.diag, {"   vel(wave_time,wave_grid)=0.0"});
    st.wg_ucur.fill(0.0f);
    st.wg_vcur.fill(0.0f);
  } else {
    diag_print_message(m.diag, {"   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)"});
    // The us and vs parts are taken off the velocity only when both arrays hold a value for each
    // flow cell; otherwise u and v are passed on as they are.
    const bool flux = f.us.size() >= nt && f.vs.size() >= nt;
    for (int ic = 1; ic <= nt; ++ic) {
      w.steer_ucur[ic] = f.u[ic] - (flux ? f.us[ic] : 0.0f);
      w.steer_vcur[ic] = f.v[ic] - (flux ? f.vs[ic] : 0.0f);
    }
    steer_flow2wave_vector(m, w.steer_ucur, w.steer_vcur, st.wg_ucur, st.wg_vcur, Extrapolation::scale);
    // Turns the components from the flow grid's axes to the wave grid's. With a flow grid at 30
    // degrees and a wave grid at 0, u = 1 and v = 0 become about 0.87 and 0.5.
    const real a = (g.grid_angle - st.wg.wave_angle) * kDegToRad;
    const real ca = std::cos(a), sa = std::sin(a);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        real u = st.wg_ucur(i, j), v = st.wg_vcur(i, j);
        // One missing component clears both, since the rotation would mix the null into the other.
        // The coverage is left alone, so the cell can stay wet with no current.
        if (is_null(u) || is_null(v)) u = v = 0.0f;
        st.wg_ucur(i, j) = u * ca - v * sa;
        st.wg_vcur(i, j) = u * sa + v * ca;
      }
  }

  const real hdry = m.hydro.set.hdry;
  const bool set_depth =
      st.steer_bed_method == SteerBedMethod::flow || st.steer_bed_method == SteerBedMethod::change;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const real d = st.wg_dep(i, j), s = st.wg_wse(i, j);
      real& c = cover(i, j);
      // A cell marked -999 fails the coverage test whatever its depth. Dry cells get zero level
      // and current and a tiny positive total depth instead of zero or a negative value.
      if (d + s < hdry || c < 0.001f) {
        c = 0.0f;
        st.wg_wse(i, j) = 0.0f;
        st.wg_ucur(i, j) = 0.0f;
        st.wg_vcur(i, j) = 0.0f;
        st.wg_depth(i, j) = 1e-5f;
      } else {
        st.wg_depth(i, j) = d + s;
      }
      wm.wm_eta(i, j) = st.wg_wse(i, j);
      wm.wm_ucur(i, j) = st.wg_ucur(i, j);
      wm.wm_vcur(i, j) = st.wg_vcur(i, j);
      // The wave model gets the depth below datum here, not the total depth d + s, as the level
      // goes to it separately in wm_eta. Cells that are dry or covered to 0.95 or less keep the
      // depth they had.
      if (set_depth && c > 0.95f) wm.wm_depth(i, j) = d;
    }

  *m.diag.con.out << " Flow-to-wave interpolation complete\n\n";
}

}  // namespace qel
