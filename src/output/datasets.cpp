// The table of solution datasets and the one writer that walks it for the model-data files
// and the ASCII super files (one ".dat" file per quantity beside the card file, listed in
// the "_sol.sup" super file). A new dataset is one row here, with its switch and card row.
#include "output/datasets.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/strutil.h"
#include "fileio/datasets.h"
#include "fileio/super_files.h"
#include "hydro/checks.h"
#include "hydro/friction.h"
#include "hydro/water.h"
#include "met/choices.h"
#include "records/model.h"
#include "numerics/gradient.h"
#include "output/output.h"
#include "sediment/percentile.h"
#include "waves/wavegrid.h"

namespace qel {

namespace {

// ---- forming the values ---------------------------------------------------------------------

int ntotal(const Model& m) { return m.grid.ncells_total; }
// Cells are numbered from 1. Cells 1 to nactive are the active ones and nactive + 1 to ntotal are
// the ghost cells, so the upper bound of a loop below decides whether ghost values are formed.
int nactive(const Model& m) { return m.grid.ncells; }

// A field whose producer has not created it is read as zeros, never past its end.
const CellField<real>& held(const Model& m, const CellField<real>& v) {
  // The size is tested against the total count, so a field held for the active cells alone also
  // counts as absent and is replaced as a whole. The zeros array is shared by all callers and must
  // itself span ntotal cells.
  return v.size() >= ntotal(m) ? v : m.out.zeros;
}

// An OutFormed holds addresses, not copies: the field has to stay alive and unchanged until the
// writer has used it. The null second address is what later marks the dataset as a scalar.
OutFormed scalar(const CellField<real>& x) { return {&x, nullptr}; }
OutFormed vector(const CellField<real>& x, const CellField<real>& y) { return {&x, &y}; }

// A field of a record as it stands.
template <auto Field>
OutFormed flow(Model& m, OutTarget, const OutIndex&) { return scalar(m.hydro.flow.*Field); }
// The member pointers are template arguments, so each instance is a plain function with the
// signature that the table's values column expects.
template <auto X, auto Y>
OutFormed flow2(Model& m, OutTarget, const OutIndex&) { return vector(m.hydro.flow.*X, m.hydro.flow.*Y); }
template <auto Field>
OutFormed sed(Model& m, OutTarget, const OutIndex&) { return scalar(m.sed.*Field); }
template <auto Field>
OutFormed wave(Model& m, OutTarget, const OutIndex&) { return scalar(m.waves.*Field); }
template <auto X, auto Y>
OutFormed wave2(Model& m, OutTarget, const OutIndex&) { return vector(m.waves.*X, m.waves.*Y); }
template <auto Field>
OutFormed met(Model& m, OutTarget, const OutIndex&) { return scalar(m.met.*Field); }
template <auto X, auto Y>
OutFormed met2(Model& m, OutTarget, const OutIndex&) { return vector(m.met.*X, m.met.*Y); }
template <auto Field>
OutFormed fric(Model& m, OutTarget, const OutIndex&) { return scalar(m.fric.*Field); }

// Magnitude of (u, v) over the active cells into `out`.
const CellField<real>& magnitude(const Model& m, const CellField<real>& u0, const CellField<real>& v0,
                                 CellField<real>& out) {
  // Both components go through held, so a missing one counts as zero and the result is then the
  // size of the other.
  const CellField<real>& u = held(m, u0);
  const CellField<real>& v = held(m, v0);
  // Ghost cells of `out` are not touched and keep what they had. A caller that needs them defined
  // sets them itself, as wind_magnitude does.
  for (int i = 1; i <= nactive(m); ++i) out[i] = std::sqrt(u[i] * u[i] + v[i] * v[i]);
  return out;
}

// The current without the wave mass-flux velocity, with the flux on.
OutFormed current(Model& m, OutTarget, const OutIndex&) {
  const FlowState& f = m.hydro.flow;
  // With the flux off, the record's own arrays are handed over and no scratch is used.
  if (!m.hydro.set.wave_flux_on) return vector(f.u, f.v);
  OutRecord& o = m.out;
  // If the flux velocity has not been created yet, the zeros make the current equal to the stored
  // velocity.
  const CellField<real>& us = held(m, f.us);
  const CellField<real>& vs = held(m, f.vs);
  for (int i = 1; i <= ntotal(m); ++i) {
    // u and v are total velocities here. For example u = 0.50 and us = -0.10 give a current of
    // 0.60.
    o.scratch1[i] = f.u[i] - us[i];
    o.scratch2[i] = f.v[i] - vs[i];
  }
  return vector(o.scratch1, o.scratch2);
}

// The target decides the source: the model-data files get eta itself, while the super files get a
// copy with the ghost cells filled in.
OutFormed water_elevation(Model& m, OutTarget target, const OutIndex&) {
  const FlowState& f = m.hydro.flow;
  if (target == OutTarget::model_data) return scalar(f.eta);
  // The super files carry ghost cells: they show the level of their pressure; the model's
  // own eta stays as it is.
  const CellField<real>& eta = held(m, f.eta);
  // Pressure here is in m^2/s^2, already divided by density, so dividing by g is enough to turn it
  // into metres of level.
  const CellField<real>& p = held(m, f.p);
  const real gi = m.hydro.set.gravinv;
  CellField<real>& out = m.out.scratch1;
  // Active cells keep the model's own eta rather than a level recomputed from the pressure.
  for (int i = 1; i <= nactive(m); ++i) out[i] = eta[i];
  // The two loops together cover 1 to ntotal with no overlap. A pressure of 9.81 with g = 9.81
  // gives a level of 1 m.
  for (int i = nactive(m) + 1; i <= ntotal(m); ++i) out[i] = gi * p[i];
  return scalar(out);
}

// The level gradient: the pressure gradient over g, which the super files always carry and
// the model-data files under the implicit scheme; the other schemes keep their own arrays.
template <int Axis>
OutFormed level_gradient(Model& m, OutTarget target, const OutIndex&) {
  const FlowState& f = m.hydro.flow;
  // Only this combination reads detax and detay. Any other target or scheme derives the gradient
  // from dpx or dpy below.
  if (target == OutTarget::model_data && m.hydro.set.solution_scheme != SolutionScheme::implicit)
    return scalar(Axis == 0 ? f.detax : f.detay);
  const CellField<real>& dp = held(m, Axis == 0 ? f.dpx : f.dpy);
  CellField<real>& out = Axis == 0 ? m.out.scratch1 : m.out.scratch2;
  const real gi = m.hydro.set.gravinv;
  // Ghost cells are included because the super files show them. A dpx of 0.00981 m/s^2 becomes a
  // slope of 0.001.
  for (int i = 1; i <= ntotal(m); ++i) out[i] = dp[i] * gi;
  return scalar(out);
}

// Continuity residual of each cell as a percentage of its water volume.
OutFormed volume_error(Model& m, OutTarget, const OutIndex&) {
  CellField<real>& out = m.out.scratch1;
  // The residual is put in scratch1 first and then scaled in place, so this call must come before
  // the loop.
  hydro_continuity_residual(m, out);
  // Plan area times depth is the water volume. A residual of 0.02 in a cell of 100 m^2 with 2 m of
  // water gives 0.02 * 100 / 200 = 0.01 percent.
  for (int i = 1; i <= nactive(m); ++i) out[i] = out[i] * 100.0f / (m.grid.areap[i] * m.hydro.flow.h[i]);
  return scalar(out);
}

// This hands over the uv array kept by the flow record, whereas the total magnitude below is
// worked out afresh from u and v.
OutFormed current_magnitude(Model& m, OutTarget, const OutIndex&) { return scalar(m.hydro.flow.uv); }

OutFormed total_magnitude(Model& m, OutTarget, const OutIndex&) {
  // u and v still include the wave mass flux, which is the difference from the current magnitude.
  return scalar(magnitude(m, m.hydro.flow.u, m.hydro.flow.v, m.out.scratch3));
}

// Second derivatives of u (Var 0) or v (Var 1) along x (Axis 0) or y (Axis 1).
template <int Var, int Axis>
OutFormed curvature(Model& m, OutTarget, const OutIndex&) {
  const FlowState& f = m.hydro.flow;
  // One call fills both directions, and the Axis argument only picks which result is returned. For
  // curvature<1, 0> the inputs are dvx and dvy and the answer is scratch1, the second derivative
  // of v along x. The wet-cell operator must already be built, which the curvature_operator
  // condition checks before this is called.
  der_eval_dxdy(m.grid, m.der.grad_op_wet, Var == 0 ? f.dux : f.dvx, Var == 0 ? f.duy : f.dvy, m.out.scratch1,
                m.out.scratch2);
  return scalar(Axis == 0 ? m.out.scratch1 : m.out.scratch2);
}

// Curvature of the current itself: the wave flux velocity is taken out (zero without it).
OutFormed streamwise_curvature(Model& m, OutTarget, const OutIndex&) {
  const FlowState& f = m.hydro.flow;
  // Read once before the loop. With the flux off, us and vs are not read at all.
  const bool flux = m.hydro.set.wave_flux_on;
  const CellField<real>& us = held(m, f.us);
  const CellField<real>& vs = held(m, f.vs);
  CellField<real>& out = m.out.scratch3;
  for (int i = 1; i <= nactive(m); ++i) {
    const real up = flux ? f.u[i] - us[i] : f.u[i];
    const real vp = flux ? f.v[i] - vs[i] : f.v[i];
    // The third argument is the squared speed, so the stored magnitude uv is multiplied by itself.
    out[i] = streamline_curvature(up, vp, f.uv[i] * f.uv[i], f.dux[i], f.duy[i], f.dvx[i], f.dvy[i]);
  }
  return scalar(out);
}

// Column ks of a (cell, class) array into `out`.
const CellField<real>& column(const Model& m, const Array2<real>& a, int ks, CellField<real>& out) {
  const int n = ntotal(m);
  // Both extents are checked before the loop, so a smaller array gives a column of zeros instead
  // of a read past its end. Asking for class 3 of a two-class array yields 0 in every cell.
  const bool has = a.size1() >= n && a.size2() >= ks;
  for (int i = 1; i <= n; ++i) out[i] = has ? a(i, ks) : 0.0f;
  return out;
}

// The class number comes from the writer's loop over 1 to nsed and is used directly as the 1-based
// column.
OutFormed class_concentration(Model& m, OutTarget, const OutIndex& ix) {
  return scalar(column(m, m.sed.Ctk, ix.cls, m.out.scratch1));
}
OutFormed class_capacity(Model& m, OutTarget, const OutIndex& ix) {
  return scalar(column(m, m.sed.Ctkstar, ix.cls, m.out.scratch1));
}

// Wave-induced transport summed over the classes: its onshore size (Along false) or its
// components along the mean wave direction (Along true).
template <bool Along>
void wave_sed_transport(Model& m) {
  const SedRecord& s = m.sed;
  const int n = nactive(m);
  // The transport array may not have been created. The sum then stays at zero and the datasets are
  // still written.
  const bool has_q = s.Qws.size1() >= n;
  const CellField<real>& wx = held(m, m.waves.wunitx);
  const CellField<real>& wy = held(m, m.waves.wunity);
  OutRecord& o = m.out;
  for (int i = 1; i <= n; ++i) {
    real q = 0.0f;
    // The class count is taken from the array's own second extent, so the sum cannot run past it.
    if (has_q)
      for (int ks = 1; ks <= s.Qws.size2(); ++ks) q += s.Qws(i, ks);
    // Along is fixed at compile time, so each instance fills only its own arrays: scratch1 for the
    // size, scratch2 and scratch3 for the components.
    if (!Along) {
      o.scratch1[i] = q;
    } else {
      // The mean wave direction is a unit vector, so the size is preserved. Class transports of
      // 0.2 and 0.3 sum to q = 0.5, and a direction of (0.6, 0.8) gives (0.3, 0.4).
      o.scratch2[i] = wx[i] * q;
      o.scratch3[i] = wy[i] * q;
    }
  }
}
OutFormed wave_sed_onshore(Model& m, OutTarget, const OutIndex&) {
  // The sum has to be formed before scratch1 is handed over, because the returned value only
  // points at it.
  wave_sed_transport<false>(m);
  return scalar(m.out.scratch1);
}
OutFormed wave_sed_vector(Model& m, OutTarget, const OutIndex&) {
  wave_sed_transport<true>(m);
  return vector(m.out.scratch2, m.out.scratch3);
}

OutFormed depth(Model& m, OutTarget, const OutIndex&) {
  const CellField<real>& zb = m.grid.zb;
  // Depth is positive downwards while the bed level is positive upwards: a bed at -3.5 m is
  // written as 3.5, and dry land comes out negative.
  for (int i = 1; i <= ntotal(m); ++i) m.out.scratch1[i] = -zb[i];
  return scalar(m.out.scratch1);
}

OutFormed morphology_change(Model& m, OutTarget, const OutIndex&) {
  const int n = ntotal(m);
  const CellField<real>& zb = m.grid.zb;
  // Without a stored initial bed, the present bed stands in for it and the change is zero
  // everywhere. Using held here would subtract zeros and report the whole bed level as change.
  const CellField<real>& zb0 = m.sed.zb0.size() >= n ? m.sed.zb0 : zb;
  // Positive means the bed has risen: from -3.2 m to -3.0 m is +0.2 m.
  for (int i = 1; i <= n; ++i) m.out.scratch1[i] = zb[i] - zb0[i];
  return scalar(m.out.scratch1);
}

OutFormed wave_height_vector(Model& m, OutTarget, const OutIndex&) {
  const WaveRecord& w = m.waves;
  // A missing height or direction is read as zeros, which makes the vector zero rather than
  // undefined.
  const CellField<real>& h = held(m, w.Whgt);
  const CellField<real>& ux = held(m, w.wunitx);
  const CellField<real>& uy = held(m, w.wunity);
  for (int i = 1; i <= ntotal(m); ++i) {
    // The height is spread over the direction's components, so the vector's length is the wave
    // height: 2 m along (0.6, 0.8) gives (1.2, 1.6).
    m.out.scratch1[i] = ux[i] * h[i];
    m.out.scratch2[i] = uy[i] * h[i];
  }
  return vector(m.out.scratch1, m.out.scratch2);
}

OutFormed wave_stress_magnitude(Model& m, OutTarget, const OutIndex&) {
  return scalar(magnitude(m, m.waves.wavestrx, m.waves.wavestry, m.out.scratch3));
}

OutFormed wave_flux_magnitude(Model& m, OutTarget, const OutIndex&) {
  // magnitude reads us and vs through held, so a run that never created them gets zeros in the
  // active cells.
  return scalar(magnitude(m, m.hydro.flow.us, m.hydro.flow.vs, m.out.scratch3));
}

OutFormed roller_energy(Model& m, OutTarget, const OutIndex&) {
  const CellField<real>& e2 = held(m, m.waves.roller_energy_x2);
  // The wave record stores twice the roller energy. A stored 3000 is written as 1500.
  for (int i = 1; i <= ntotal(m); ++i) m.out.scratch1[i] = 0.5f * e2[i];
  return scalar(m.out.scratch1);
}

// The roller's stress and dissipation live on the wave grid: they reach the cells here.
OutFormed roller_stress(Model& m, OutTarget, const OutIndex&) {
  OutRecord& o = m.out;
  // The scratch arrays may still carry an earlier dataset, and any cell that the transfer from the
  // wave grid does not set would show those old values.
  o.scratch1.fill(0.0f);
  o.scratch2.fill(0.0f);
  steer_wave2flow_vector(m.steer, m.waves, m.waves.roller_strx, m.waves.roller_stry, o.scratch1, o.scratch2);
  return vector(o.scratch1, o.scratch2);
}
OutFormed roller_dissipation(Model& m, OutTarget, const OutIndex&) {
  // Cleared for the same reason as in the stress transfer above.
  m.out.scratch1.fill(0.0f);
  steer_wave2flow_scalar(m.steer, m.waves, m.waves.roller_diss, m.out.scratch1);
  return scalar(m.out.scratch1);
}

// The forming functions and the row conditions share this test, so the decision to write a wind
// dataset and the choice of its source cannot disagree.
bool wind_field(const Model& m) { return m.met.set.wind_field_on || m.met.set.met_stations_on; }

// Wind from a field, or a spatially constant wind (model-data files only): the same vector
// at every cell.
OutFormed wind_velocity(Model& m, OutTarget, const OutIndex&) {
  // With a field, the arrays are passed on as they stand. They may still be too short at this
  // point, because the writer applies held to both components before using them.
  if (wind_field(m)) return vector(m.met.wind_vel_x, m.met.wind_vel_y);
  // The two entries are the x and y components of the constant wind.
  const real wx = m.met.set.wind_vel_const[0], wy = m.met.set.wind_vel_const[1];
  for (int i = 1; i <= ntotal(m); ++i) {
    m.out.scratch1[i] = wx;
    m.out.scratch2[i] = wy;
  }
  return vector(m.out.scratch1, m.out.scratch2);
}
OutFormed wind_magnitude(Model& m, OutTarget, const OutIndex&) {
  CellField<real>& out = m.out.scratch3;
  if (wind_field(m)) {
    // The result goes to scratch1 on this path and to scratch3 on the constant-wind path. Each
    // path returns the array that it filled.
    magnitude(m, m.met.wind_vel_x, m.met.wind_vel_y, m.out.scratch1);
    // magnitude fills only the active cells, so the ghost cells are set to zero here to keep
    // leftovers of an earlier dataset out of the file.
    for (int i = nactive(m) + 1; i <= ntotal(m); ++i) m.out.scratch1[i] = 0.0f;
    return scalar(m.out.scratch1);
  }
  const real wx = m.met.set.wind_vel_const[0], wy = m.met.set.wind_vel_const[1];
  // Worked out once because it is the same in every cell: (3, 4) gives 5 m/s.
  const real mag = std::sqrt(wx * wx + wy * wy);
  for (int i = 1; i <= ntotal(m); ++i) out[i] = mag;
  return scalar(out);
}
OutFormed wind_stress_magnitude(Model& m, OutTarget, const OutIndex&) {
  return scalar(magnitude(m, m.met.tauwindx, m.met.tauwindy, m.out.scratch1));
}

// Grain sizes in mm.
const CellField<real>& in_mm(Model& m, const CellField<real>& d) {
  const CellField<real>& v = held(m, d);
  CellField<real>& out = m.out.scratch1;
  // Diameters are held in metres, so 0.0002 m becomes 0.2 mm. The result is always in scratch1,
  // whichever field was passed in.
  for (int i = 1; i <= ntotal(m); ++i) out[i] = 1000.0f * v[i];
  return out;
}
// pct_index counts from 1 and the array from 0, hence the subtraction. p must be one of the
// percentiles that pct_index knows.
bool percentile_used(const Model& m, int p) { return m.sed.pct_present[static_cast<std::size_t>(pct_index(p) - 1)]; }

OutFormed d50(Model& m, OutTarget, const OutIndex&) { return scalar(in_mm(m, m.sed.d50)); }
OutFormed d90(Model& m, OutTarget, const OutIndex&) { return scalar(in_mm(m, m.sed.d90)); }
// Other percentiles are not kept as fields of their own, so this one is worked out on demand from
// the bed fractions and the class limits.
OutFormed percentile(Model& m, OutTarget, const OutIndex& ix) {
  const SedRecord& s = m.sed;
  CellField<real>& d = m.out.scratch2;
  // Zeroed first so that the ghost cells, and all cells when the bed data are incomplete, give 0
  // mm instead of old scratch values.
  for (int i = 1; i <= ntotal(m); ++i) d[i] = 0.0f;
  // nsed classes are bounded by nsed + 1 limits: three classes need four. The percentile is found
  // for the active cells only.
  if (s.pbk.size1() >= nactive(m) && s.lndlim.size() >= s.nsed + 1 && s.nsed > 0)
    diameter_percentile(s, nactive(m), ix.pct, d);
  // The metres are in scratch2 and the millimetres go to scratch1, so d is still intact while it
  // is being converted.
  return scalar(in_mm(m, d));
}

OutFormed layer_thickness(Model& m, OutTarget, const OutIndex& ix) {
  // The layer number is used as the column index, so layer 1 is the first column of db.
  return scalar(column(m, m.sed.db, ix.lay, m.out.scratch1));
}
OutFormed layer_fraction(Model& m, OutTarget, const OutIndex& ix) {
  const SedRecord& s = m.sed;
  const int n = ntotal(m);
  // All three extents are tested together. The class extent is tested against nsed because the
  // writer asks for no class above it.
  const bool has = s.pbk.size1() >= n && s.pbk.size2() >= s.nsed && s.pbk.size3() >= ix.lay;
  for (int i = 1; i <= n; ++i) m.out.scratch1[i] = has ? s.pbk(i, ix.cls, ix.lay) : 0.0f;
  return scalar(m.out.scratch1);
}

OutFormed apparent_roughness(Model& m, OutTarget, const OutIndex&) {
  const CellField<real>& cf = held(m, m.fric.cfrict);
  const CellField<real>& ue = held(m, m.fric.uelwc);
  const CellField<real>& uv = m.hydro.flow.uv;
  // Inverts the drag relation in each active cell from the wave-current speed, the current speed
  // and the friction coefficient.
  for (int i = 1; i <= nactive(m); ++i) m.out.scratch1[i] = roughness_length_from_drag(ue[i], uv[i], cf[i]);
  return scalar(m.out.scratch1);
}
OutFormed normalised_roughness(Model& m, OutTarget, const OutIndex&) {
  const CellField<real>& z0 = held(m, m.fric.z0);
  // Roughness length over total water depth, which is dimensionless: 0.002 m in 4 m of water gives
  // 0.0005.
  for (int i = 1; i <= nactive(m); ++i) m.out.scratch1[i] = z0[i] / m.hydro.flow.h[i];
  return scalar(m.out.scratch1);
}
OutFormed roughness_height(Model& m, OutTarget, const OutIndex&) {
  const CellField<real>& z0 = held(m, m.fric.z0);
  // Uses the usual relation that the equivalent roughness height is 30 times the roughness length:
  // z0 = 0.001 m gives 0.03 m.
  for (int i = 1; i <= nactive(m); ++i) m.out.scratch1[i] = 30.0f * z0[i];
  return scalar(m.out.scratch1);
}

// ---- conditions beyond the switches ----------------------------------------------------------

bool model_data_only(const Model&, OutTarget t) { return t == OutTarget::model_data; }
bool wave_flux(const Model& m, OutTarget) { return m.hydro.set.wave_flux_on; }
// This comes on top of the row's own magnitude switch, so the total magnitude is written only when
// the vector is asked for as well.
bool total_velocity_model_data(const Model& m, OutTarget t) {
  return m.hydro.set.wave_flux_on && m.out.total_vel_output && t == OutTarget::model_data;
}
// The four curvature rows depend on this: the operator must cover all cells, ghost cells included,
// before it is applied.
bool curvature_operator(const Model& m, OutTarget) { return m.der.grad_op_wet.ncell >= ntotal(m); }
// Under the exner formulation no capacity dataset is written, whatever the switches say.
bool not_exner(const Model& m, OutTarget) { return m.sed.sed_formulation != SedFormulation::exner; }
bool not_exner_model_data(const Model& m, OutTarget t) { return not_exner(m, t) && t == OutTarget::model_data; }
bool debug_model_data(const Model& m, OutTarget t) { return m.diag.debug_mode && t == OutTarget::model_data; }
bool wave_sed(const Model& m, OutTarget t) { return m.sed.wave_sed_trans && t == OutTarget::model_data; }
// Only the x array is looked at, so both stress arrays have to be created together.
bool roller_stress_held(const Model& m, OutTarget) { return m.waves.roller_strx.size1() > 0; }
bool roller_diss_held(const Model& m, OutTarget) { return m.waves.roller_diss.size1() > 0; }
// A stress-and-pressure file gives no wind velocity; a constant wind curve goes to the
// model-data files alone.
bool wind_velocity_given(const Model& m, OutTarget t) {
  // With a wind field the target does not matter. Only the kind of meteorological file can rule
  // the velocity out.
  if (wind_field(m)) return !met_file_row(m.met.set).stress;
  return m.met.set.wind_curve_on && t == OutTarget::model_data;
}
bool wind_magnitude_given(const Model& m, OutTarget t) {
  // The magnitude goes to the model-data files alone, so the tests below need not look at the
  // target again.
  if (t != OutTarget::model_data) return false;
  // A field needs the magnitude switch as well, while a constant wind curve is enough by itself.
  // That is why the table row has no switch.
  if (wind_field(m)) return !met_file_row(m.met.set).stress && m.out.wind_mag_output;
  return m.met.set.wind_curve_on;
}
bool wind_field_any(const Model& m, OutTarget) { return wind_field(m); }
bool wind_field_model_data(const Model& m, OutTarget t) { return wind_field(m) && t == OutTarget::model_data; }
// D90 has a row of its own but is still written only when that percentile is among those marked as
// present.
bool d90_used(const Model& m, OutTarget t) { return t == OutTarget::model_data && percentile_used(m, 90); }

using O = OutRecord;
// The dry-cell choice is passed on only by the model-data branch of the writer. The ASCII writers
// are not given it.
constexpr DryCells kNull = DryCells::null;   // dry cells written as -999
constexpr DryCells kValue = DryCells::keep;  // dry cells keep their values
constexpr auto each_class = OutRepeat::each_class;
constexpr auto each_layer = OutRepeat::each_layer;
constexpr auto each_layer_class = OutRepeat::each_layer_class;
constexpr auto each_percentile = OutRepeat::each_percentile;

// group, name, super-file name, short name, units, dry cells, switch, condition, values.
const std::array kRows = {
    // WSE
    OutDatasetRow{kOutWse, "Water_Elevation", "Water_Elevation", "eta", "m", kNull, nullptr, nullptr, water_elevation},
    OutDatasetRow{kOutWse, "Pres_Norm_Res", "Pres_Norm_Res", "rsp", "none", kNull, &O::pressure_residuals_output,
                  nullptr, flow<&FlowState::rsp>},
    OutDatasetRow{kOutWse, "Pressure", "Pressure", "p", "m^2/s^2", kValue, &O::pressure_output, nullptr,
                  flow<&FlowState::p>},
    OutDatasetRow{kOutWse, "Total_Water_Depth", "Total_Water_Depth", "h", "m", kNull, &O::total_depth_output, nullptr,
                  flow<&FlowState::h>},
    OutDatasetRow{kOutWse, "detax", "detax", "detax", "none", kNull, &O::water_level_gradient_output, nullptr,
                  level_gradient<0>},
    OutDatasetRow{kOutWse, "detay", "detay", "detay", "none", kNull, &O::water_level_gradient_output, nullptr,
                  level_gradient<1>},
    OutDatasetRow{kOutWse, "dpx", "dpx", "dpx", "none", kValue, &O::pressure_gradient_output, nullptr,
                  flow<&FlowState::dpx>},
    OutDatasetRow{kOutWse, "dpy", "dpy", "dpy", "none", kValue, &O::pressure_gradient_output, nullptr,
                  flow<&FlowState::dpy>},
    OutDatasetRow{kOutWse, "Pressure_Correction", "Pressure_Correction", "pp", "m^2/s^2", kValue,
                  &O::pressure_correction_output, nullptr, flow<&FlowState::pp>},
    OutDatasetRow{kOutWse, "dppx", "dppx", "dppx", "m/s^2", kValue, &O::pressure_correction_gradient_output, nullptr,
                  flow<&FlowState::dppx>},
    OutDatasetRow{kOutWse, "dppy", "dppy", "dppy", "m/s^2", kValue, &O::pressure_correction_gradient_output, nullptr,
                  flow<&FlowState::dppy>},
    OutDatasetRow{kOutWse, "Vol_Per_Err", "", "", "", kNull, &O::vol_res_output, nullptr, volume_error},
    // VEL
    OutDatasetRow{kOutVel, "Current_Magnitude", "", "", "m/s", kNull, &O::vel_mag_output, nullptr, current_magnitude},
    OutDatasetRow{kOutVel, "Current_Velocity", "Current_Velocity", "vel", "m/s", kNull, nullptr, nullptr, current},
    OutDatasetRow{kOutVel, "Total_Flux_Velocity", "Total_Velocity", "totvel", "m/s", kNull, &O::total_vel_output,
                  wave_flux, flow2<&FlowState::u, &FlowState::v>},
    OutDatasetRow{kOutVel, "Total_Flux_Velocity_Magnitude", "", "", "m/s", kNull, &O::total_vel_mag_output,
                  total_velocity_model_data, total_magnitude},
    OutDatasetRow{kOutVel, "dux", "dux", "dux", "none", kNull, &O::velocity_gradient_output, nullptr,
                  flow<&FlowState::dux>},
    OutDatasetRow{kOutVel, "duy", "duy", "duy", "none", kNull, &O::velocity_gradient_output, nullptr,
                  flow<&FlowState::duy>},
    OutDatasetRow{kOutVel, "dvx", "dvx", "dvx", "none", kNull, &O::velocity_gradient_output, nullptr,
                  flow<&FlowState::dvx>},
    OutDatasetRow{kOutVel, "dvy", "dvy", "dvy", "none", kNull, &O::velocity_gradient_output, nullptr,
                  flow<&FlowState::dvy>},
    OutDatasetRow{kOutVel, "d2udx2", "d2udx2", "d2udx2", "1/m/s", kNull, &O::velocity_curvature_output,
                  curvature_operator, curvature<0, 0>},
    OutDatasetRow{kOutVel, "d2udy2", "d2udy2", "d2udy2", "1/m/s", kNull, &O::velocity_curvature_output,
                  curvature_operator, curvature<0, 1>},
    OutDatasetRow{kOutVel, "d2vdx2", "d2vdx2", "d2vdx2", "1/m/s", kNull, &O::velocity_curvature_output,
                  curvature_operator, curvature<1, 0>},
    OutDatasetRow{kOutVel, "d2vdy2", "d2vdy2", "d2vdy2", "1/m/s", kNull, &O::velocity_curvature_output,
                  curvature_operator, curvature<1, 1>},
    OutDatasetRow{kOutVel, "Streamwise_Curvature", "curv", "curv", "1/m", kNull, &O::streamwise_curvature_output,
                  nullptr, streamwise_curvature},
    OutDatasetRow{kOutVel, "Vx_Norm_Res", "Vx_Norm_Res", "rsu", "none", kNull, &O::velocity_residuals_output, nullptr,
                  flow<&FlowState::rsu>},
    OutDatasetRow{kOutVel, "Vy_Norm_Res", "Vy_Norm_Res", "rsv", "none", kNull, &O::velocity_residuals_output, nullptr,
                  flow<&FlowState::rsv>},
    // EDDY
    OutDatasetRow{kOutEddy, "Eddy_Viscosity", "Eddy_Viscosity", "vis", "m^2/s", kNull, nullptr, nullptr,
                  flow<&FlowState::vis>},
    // SED
    OutDatasetRow{kOutSed, "Concentration", "Concentration", "Ct", "kg/m^3", kNull, &O::conc_output, nullptr,
                  sed<&SedRecord::Ct>},
    OutDatasetRow{kOutSed, "Capacity", "Capacity", "Ctstar", "kg/m^3", kNull, &O::capac_output, not_exner,
                  sed<&SedRecord::Ctstar>},
    OutDatasetRow{kOutSed, "Concentration", "", "", "kg/m^3", kNull, &O::conc_frac_output, model_data_only,
                  class_concentration, each_class},
    OutDatasetRow{kOutSed, "Capacity", "", "", "kg/m^3", kNull, &O::conc_frac_output, not_exner_model_data,
                  class_capacity, each_class},
    OutDatasetRow{kOutSed, "Total_Sediment_Transport", "Total_Sediment_Transport", "Qt", "kg/m/s", kNull, nullptr,
                  nullptr, [](Model& m, OutTarget, const OutIndex&) { return vector(m.sed.qtx, m.sed.qty); }},
    OutDatasetRow{kOutSed, "Fraction_Suspended", "Fraction_Suspended", "rs", "none", kNull, &O::frac_susp_output,
                  nullptr, sed<&SedRecord::rs>},
    OutDatasetRow{kOutSed, "Conc_Res", "", "", "-", kNull, nullptr, debug_model_data, sed<&SedRecord::conc_res>},
    OutDatasetRow{kOutSed, "alphat", "", "", "", kNull, &O::adapt_coef_total_output, model_data_only,
                  sed<&SedRecord::alphat>},
    OutDatasetRow{kOutSed, "Wave_Sed_Trans_Onshore", "", "", "kg/m/s", kNull, nullptr, wave_sed, wave_sed_onshore},
    OutDatasetRow{kOutSed, "Wave_Sed_Trans", "", "", "kg/m/s", kNull, nullptr, wave_sed, wave_sed_vector},
    // MORPH
    OutDatasetRow{kOutMorph, "Depth", "Depth", "dep", "m", kValue, nullptr, nullptr, depth},
    OutDatasetRow{kOutMorph, "Morphology_Change", "Morphology_Change", "dzb", "m", kValue, &O::morph_output, nullptr,
                  morphology_change},
    // SALT
    OutDatasetRow{kOutSalt, "Salinity", "Salinity", "sal", "ppt", kNull, nullptr, nullptr,
                  [](Model& m, OutTarget, const OutIndex&) { return scalar(m.sal.sal); }},
    // WAVE
    OutDatasetRow{kOutWave, "Wave_Height", "Wave_Height", "Hs", "m", kNull, nullptr, nullptr, wave<&WaveRecord::Whgt>},
    OutDatasetRow{kOutWave, "Wave_Period", "Wave_Period", "Tp", "s", kNull, nullptr, nullptr, wave<&WaveRecord::Wper>},
    OutDatasetRow{kOutWave, "Wave_Height_Vec", "Wave_Vector", "wav", "m", kNull, nullptr, nullptr, wave_height_vector},
    OutDatasetRow{kOutWave, "Wave_Dissipation", "Wave_Dissipation", "wdiss", "none", kNull, &O::wave_diss_output,
                  nullptr, wave<&WaveRecord::wavediss>},
    OutDatasetRow{kOutWave, "Wave_Breaking", "Wave_Breaking", "wbrkind", "none", kNull, &O::wave_break_index_output,
                  nullptr, wave<&WaveRecord::wbrkind>},
    OutDatasetRow{kOutWave, "Wave_Rad_Str", "Wave_Stress", "rad", "none", kNull, &O::wave_rad_output, nullptr,
                  wave2<&WaveRecord::wavestrx, &WaveRecord::wavestry>},
    OutDatasetRow{kOutWave, "Wave_Rad_Str_Mag", "", "", "none", kNull, &O::wave_rad_output, model_data_only,
                  wave_stress_magnitude},
    OutDatasetRow{kOutWave, "Wave_Bot_Orb_Vel", "Wave_Bot_Orb_Vel", "wOrb", "m/s", kNull, &O::wave_orb_vel_output,
                  nullptr, wave<&WaveRecord::Worb>},
    OutDatasetRow{kOutWave, "Wave_Length", "Wave_Length", "wLen", "m", kNull, &O::wave_length_output, nullptr,
                  wave<&WaveRecord::Wlen>},
    OutDatasetRow{kOutWave, "Wave_Flux_Velocity", "Wave_Flux_Velocity", "wvel", "m/s", kNull, &O::wave_velocity_output,
                  nullptr, flow2<&FlowState::us, &FlowState::vs>},
    OutDatasetRow{kOutWave, "Wave_Flux_Velocity_Magnitude", "", "", "m/s", kNull, &O::wave_velocity_mag_output,
                  [](const Model& m, OutTarget t) { return m.out.wave_velocity_output && t == OutTarget::model_data; },
                  wave_flux_magnitude},
    OutDatasetRow{kOutWave, "Roller_Energy", "Roller_Energy", "rolenergy", "", kNull, &O::roller_energy_output,
                  nullptr, roller_energy},
    OutDatasetRow{kOutWave, "Roller_Stress", "Roller_Stress", "rolstress", "m/s", kNull, &O::roller_stress_output,
                  roller_stress_held, roller_stress},
    OutDatasetRow{kOutWave, "Roller_Dissipation", "Roller_Dissipation", "roldiss", "", kNull,
                  &O::roller_dissipation_output, roller_diss_held, roller_dissipation},
    // MET
    OutDatasetRow{kOutMet, "Wind_Velocity", "Wind_Velocity", "wind", "m/s", kValue, nullptr, wind_velocity_given,
                  wind_velocity},
    OutDatasetRow{kOutMet, "Wind_Magnitude", "", "", "m/s", kValue, nullptr, wind_magnitude_given, wind_magnitude},
    OutDatasetRow{kOutMet, "Wind_Stress", "Wind_Stress", "wndstr", "N/m^2", kValue, &O::wind_stress_output,
                  wind_field_any, met2<&MetRecord::tauwindx, &MetRecord::tauwindy>},
    OutDatasetRow{kOutMet, "Wind_Stress_Magnitude", "", "", "N/m^2", kValue, &O::wind_stress_mag_output,
                  wind_field_model_data, wind_stress_magnitude},
    OutDatasetRow{kOutMet, "Atm_Pressure", "", "", "Pa", kValue, &O::atm_press_output, model_data_only,
                  met<&MetRecord::pressatm>},
    OutDatasetRow{kOutMet, "Atm_Pressure_GradX", "", "", "Pa/m", kValue, &O::atm_press_grad_output, model_data_only,
                  met<&MetRecord::pressatm_gradx>},
    OutDatasetRow{kOutMet, "Atm_Pressure_GradY", "", "", "Pa/m", kValue, &O::atm_press_grad_output, model_data_only,
                  met<&MetRecord::pressatm_grady>},
    // BEDCOMP
    OutDatasetRow{kOutBedcomp, "D50", "", "", "mm", kValue, nullptr, model_data_only, d50},
    OutDatasetRow{kOutBedcomp, "D90", "", "", "mm", kValue, nullptr, d90_used, d90},
    OutDatasetRow{kOutBedcomp, "D", "", "", "mm", kValue, nullptr, model_data_only, percentile, each_percentile},
    OutDatasetRow{kOutBedcomp, "Thickness", "", "", "m", kValue, &O::thickness_output, model_data_only,
                  layer_thickness, each_layer},
    OutDatasetRow{kOutBedcomp, "Fraction", "", "", "none", kValue, &O::bed_frac_output, model_data_only,
                  layer_fraction, each_layer_class},
    // FRIC
    OutDatasetRow{kOutFric, "Bed_Shear_Stress_Mean", "", "", "Pa", kNull, &O::mean_bed_shear_output, model_data_only,
                  fric<&FricRecord::taub>},
    OutDatasetRow{kOutFric, "Norm_App_Rough", "", "", "-", kNull, &O::norm_app_roughness_output, model_data_only,
                  apparent_roughness},
    OutDatasetRow{kOutFric, "Norm_Rough", "", "", "-", kNull, &O::norm_roughness_output, model_data_only,
                  normalised_roughness},
    OutDatasetRow{kOutFric, "Roughness_Height_Total", "", "", "-", kNull, &O::roughness_height_output,
                  model_data_only, roughness_height},
    OutDatasetRow{kOutFric, "Roughness_Height_Ripple", "", "", "-", kNull, &O::ripple_roughness_output,
                  model_data_only, fric<&FricRecord::rough_ripple>},
    OutDatasetRow{kOutFric, "Roughness_Height_Megaripple", "", "", "-", kNull, &O::megaripple_roughness_output,
                  model_data_only, fric<&FricRecord::rough_megaripple>},
    OutDatasetRow{kOutFric, "Roughness_Height_Dune", "", "", "-", kNull, &O::dune_roughness_output, model_data_only,
                  fric<&FricRecord::rough_dune>},
    OutDatasetRow{kOutFric, "Roughness_Height_Grain", "", "", "-", kNull, &O::grain_roughness_output,
                  model_data_only, fric<&FricRecord::rough_grain>},
    OutDatasetRow{kOutFric, "Roughness_Height_Transport_Current", "", "", "-", kNull, &O::transport_roughness_output,
                  model_data_only, fric<&FricRecord::rough_transport>},
    OutDatasetRow{kOutFric, "Mannings_Coefficient", "", "", "-", kNull, &O::mannings_output, model_data_only,
                  fric<&FricRecord::mannings_n>},
};

// ---- the groups ------------------------------------------------------------------------------

// When a due group writes the progress line: always, never, or when the run has wind.
enum class Label { always, never, wind };

// One entry per output group: its number, its rule for the progress line, and whether the
// model-data writer looks at it at all.
struct GroupRow {
  int group;
  Label label;
  bool model_data;  // tested by the model-data writer (SEDFRAC only by the super files')
};

// The order in which the groups are tested for being due. Groups without datasets for a
// target are still tested: a due list time sets the current time.
constexpr std::array kGroups = {
    GroupRow{kOutWse, Label::always, true},     GroupRow{kOutVel, Label::always, true},
    GroupRow{kOutEddy, Label::always, true},    GroupRow{kOutSed, Label::always, true},
    GroupRow{kOutMorph, Label::always, true},   GroupRow{kOutSalt, Label::never, true},
    GroupRow{kOutWave, Label::always, true},    GroupRow{kOutMet, Label::wind, true},
    GroupRow{kOutBedcomp, Label::never, true},  GroupRow{kOutSedfrac, Label::never, false},
    GroupRow{kOutFric, Label::never, true},
};

// Tells only whether a due group may ask for the progress line. The caller's flag is handled where
// the line is requested.
bool labels(const Model& m, Label l) {
  switch (l) {
    case Label::always: return true;
    case Label::never: return false;
    // A constant wind curve counts as wind too, not only a wind field or stations.
    case Label::wind: return wind_field(m) || m.met.set.wind_curve_on;
  }
  return false;
}

// Lets a per-layer row and a per-layer-and-class row share one block, although their repeat values
// differ.
bool is_layer_repeat(OutRepeat r) { return r == OutRepeat::each_layer || r == OutRepeat::each_layer_class; }

// Writes the datasets of one due group.
class GroupWriter {
 public:
  // The names are built once for the whole walk. A label "Run" gives the prefix "Run/", and a path
  // "out/" with project "bay" gives the stem "out/bay".
  GroupWriter(Model& m, OutTarget target)
      : m_(m), target_(target), prefix_(trim_trailing(m.out.simulation_label) + "/"),
        stem_(trim_trailing(m.run.flow_path) + trim_trailing(m.run.project_name)) {}

  // Finds the first row of the group and stops at the first row of another, so all rows of a group
  // must stand together in the table. A row placed elsewhere would not be written, and a group
  // without rows writes nothing.
  void write(int group) {
    const std::span<const OutDatasetRow> rows = out_dataset_rows();
    std::size_t r = 0;
    while (r < rows.size() && rows[r].group != group) ++r;
    while (r < rows.size() && rows[r].group == group) {
      // Rows repeated over the same index stand together and are written index by index.
      std::size_t end = r + 1;
      // The first row's repeat decides which of the following rows may join its block.
      const OutRepeat rep = rows[r].repeat;
      // For once and each_percentile rows the last test is false, so such a row forms a block by
      // itself. The per-class concentration and capacity rows stand together and form one block of
      // two.
      while (end < rows.size() && rows[end].group == group &&
             (rep == OutRepeat::each_class ? rows[end].repeat == rep
                                            : is_layer_repeat(rep) && is_layer_repeat(rows[end].repeat)))
        ++end;
      // The block is never empty, because end starts at r + 1. This also guarantees that the outer
      // loop moves forward.
      block(rows.subspan(r, end - r));
      r = end;
    }
  }

 private:
  // The first row stands for the whole block when the repeat is chosen. write makes sure that the
  // others are compatible with it.
  void block(std::span<const OutDatasetRow> rows) {
    const SedRecord& s = m_.sed;
    switch (rows.front().repeat) {
      case OutRepeat::once: one(rows.front(), {}); break;
      case OutRepeat::each_class:
        // The class loop is the outer one, so the order in the file is Concentration_01,
        // Capacity_01, Concentration_02, Capacity_02. With nsed = 0 nothing is written.
        for (int ks = 1; ks <= s.nsed; ++ks)
          for (const OutDatasetRow& row : rows) one(row, {ks, 0, 0});
        break;
      case OutRepeat::each_layer:
      case OutRepeat::each_layer_class:
        // Here the layer is the outer loop. With two classes the order is Thickness (1),
        // Fraction_01 (1), Fraction_02 (1), and then the same for layer 2.
        for (int lay = 1; lay <= s.nlay; ++lay)
          for (const OutDatasetRow& row : rows) {
            // The block can hold both kinds of row, so each row's own repeat is checked again to
            // decide whether it also needs a class loop.
            if (row.repeat == OutRepeat::each_layer) {
              one(row, {0, lay, 0});
            } else {
              for (int ks = 1; ks <= s.nsed; ++ks) one(row, {ks, lay, 0});
            }
          }
        break;
      case OutRepeat::each_percentile:
        // 50 and 90 are left out because D50 and D90 have rows of their own and would otherwise be
        // written twice.
        for (int p : pct_list)
          if (p != 50 && p != 90 && percentile_used(m_, p)) one(rows.front(), {0, 0, p});
        break;
    }
  }

  // Every dataset of both targets passes through here one at a time. Values are formed and written
  // before the next call, which is what lets the forming functions reuse the same few scratch
  // arrays.
  void one(const OutDatasetRow& row, const OutIndex& ix) {
    // Tested before anything is formed, since some forming functions rely on their condition for
    // the arrays or operators they use.
    if (!out_dataset_wanted(m_, row, target_)) return;
    const OutFormed v = row.form(m_, target_, ix);
    // The forming function may have passed on a record field that was never created. This swaps it
    // for zeros before a writer reads it.
    const CellField<real>& x = held(m_, *v.x);
    if (target_ == OutTarget::model_data) {
      // The group number doubles as the index into the group table, which holds the output file
      // for each group.
      const std::string& file = m_.out.groups[static_cast<std::size_t>(row.group)].file;
      const std::string name = out_dataset_name(row, ix);
      const real t = m_.hydro.time.time_hrs;
      if (v.y)
        write_xmdf_vector_step(m_, file, prefix_, name, x, held(m_, *v.y), row.units, t, row.dry);
      else
        write_xmdf_scalar_step(m_, file, prefix_, name, x, row.units, t, row.dry);
    } else {
      // The super files identify a dataset by its short name, which also forms the file name. The
      // display name may be replaced by one already registered for that file.
      const std::string name = super_dataset_name(m_, stem_, row.short_name, row.super_name);
      if (v.y)
        write_ascii_vector_dataset(m_, stem_, name, row.short_name, x, held(m_, *v.y));
      else
        write_ascii_scalar_dataset(m_, stem_, name, row.short_name, x);
    }
  }

  // Held by reference, so the writer must not outlive the model. It is only ever a local object of
  // the output call.
  Model& m_;
  OutTarget target_;
  std::string prefix_, stem_;
};

}  // namespace

// The span views the static table and so stays valid for the whole run. Its order is the order of
// writing within a group.
std::span<const OutDatasetRow> out_dataset_rows() { return kRows; }

std::string super_dataset_name(const Model& m, const std::string& stem, std::string_view short_name,
                               std::string_view name) {
  // The map is keyed by the full file name: stem "out/bay" and short name "eta" look up
  // "out/bay_eta.dat".
  const auto& files = m.out.ascii_dataset_files;
  const auto it = files.find(stem + "_" + std::string(short_name) + ".dat");
  // A name found in the map takes precedence, and the table's own name is used only when that file
  // has no entry.
  return it != files.end() ? it->second : std::string(name);
}

const OutDatasetRow& out_dataset_row(std::string_view name) {
  // Repeated rows are passed over because their names are not unique: "Concentration" is both the
  // total and the per-class row, and this returns the total.
  for (const OutDatasetRow& row : kRows)
    if (row.name == name && row.repeat == OutRepeat::once) return row;
  // An unknown name ends the program, as there is no row to refer to. The name must match exactly,
  // including its case.
  std::abort();
}

bool out_dataset_wanted(const Model& m, const OutDatasetRow& row, OutTarget target) {
  // An empty super-file name is how a row is kept out of the super files, whatever its switches
  // say.
  if (target == OutTarget::super && row.super_name.empty()) return false;
  // A null switch means that the row has none and is always on. Otherwise the member pointer is
  // read from the output record.
  if (row.flag && !(m.out.*row.flag)) return false;
  // The extra condition is called last, and only if the row has one.
  return !row.also || row.also(m, target);
}

std::string out_dataset_name(const OutDatasetRow& row, const OutIndex& ix) {
  // The empty start leaves the name unchanged for a row written once. The longest suffix, with two
  // full-width integers, takes 27 characters including the terminator and fits.
  char b[32] = "";
  switch (row.repeat) {
    case OutRepeat::once: break;
    // The class is padded to two digits, so class 3 gives "Concentration_03".
    case OutRepeat::each_class: std::snprintf(b, sizeof b, "_%02d", ix.cls); break;
    case OutRepeat::each_layer: std::snprintf(b, sizeof b, " (%d)", ix.lay); break;
    // Class first, then layer: class 2 in layer 1 gives "Fraction_02 (1)".
    case OutRepeat::each_layer_class: std::snprintf(b, sizeof b, "_%02d (%d)", ix.cls, ix.lay); break;
    // Padded with a blank, not a zero: 16 gives "D16" while 5 gives "D 5".
    case OutRepeat::each_percentile: std::snprintf(b, sizeof b, "%2d", ix.pct); break;
  }
  return std::string(row.name) + b;
}

void out_write_datasets(Model& m, OutTarget target, bool& labelled) {
  // This object has to last for the whole walk, because the forming functions work in the scratch
  // arrays of m.out. It is therefore a named local made before the writer, with room for the ghost
  // cells too.
  const OutScratch scratch(m.out, m.grid.ncells_total);
  GroupWriter writer(m, target);
  for (const GroupRow& g : kGroups) {
    // This skip must come before the time test, because testing a group can itself set the current
    // time.
    if (target == OutTarget::model_data && !g.model_data) continue;
    // Each group has its own output times, so one call may write some groups and pass over others.
    if (!out_time_due(m, g.group)) continue;
    // The same flag is passed for each group and goes back to the caller, so the groups share one
    // progress-line state.
    if (labels(m, g.label)) out_time_label(m, labelled);
    // Reached even if all the group's datasets are switched off, in which case nothing is written
    // but the time and label steps have been done.
    writer.write(g.group);
  }
}

// The same walk as for the model-data files. The rows without a super-file name drop out in
// out_dataset_wanted.
void out_write_super(Model& m, bool& labelled) { out_write_datasets(m, OutTarget::super, labelled); }

}  // namespace qel
