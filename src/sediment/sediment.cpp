// The sediment step of one hydrodynamic time step: per-step coefficients, the iteration
// between the concentration equations and the bed change, then the bed, depth and
// concentration update, the totals and the reports.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/diag.h"
#include "records/model.h"
#include "numerics/gradient.h"
#include "sediment/choices.h"
#include "sediment/layers.h"
#include "sediment/percentile.h"
#include "sediment/sedcap.h"
#include "sediment/sediment.h"
#include "sediment/transport.h"
#include "spatial/transfer.h"
#include "structures/structures.h"
#include "wave_formulas/formulas.h"
#include "wave_formulas/quasi3d.h"

namespace qel {

namespace {

// Mixing coefficient of the formulas that do not work one out themselves.
void mixing_from_eddy_viscosity(Model& m) {
  SedRecord& s = m.sed;
  const FlowState& f = m.hydro.flow;
  const int n = m.grid.ncells, ns = s.nsed;
  const real grav = m.hydro.set.grav;
  const bool waves = has_waves(m.run.run_mode);
  for (int i = 1; i <= n; ++i) {
    const real us = q3d_effective_velocity(m.waves, m.hydro, m.met, m.grid, waves, i).w;
    const real nu = eddy_viscosity_depth(m.waves, grav, f.h[i], m.fric.taub[i], us);
    for (int k = 1; k <= ns; ++k) s.eps_ik(i, k) = nu / s.schmidt_number;
  }
}

// Face diffusivity of the concentration equation, in its own array so that the flow's
// face viscosity is left to the flow.
void face_diffusivity(SedRecord& s, const GridRecord& g, const HydroRecord& hydro) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells;
  const real sc = s.schmidt_number, mix = s.mixing_coef;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) s.visk_sed(i, k) = f.visk_transport(i, k) / sc + mix;
}

// The stop test of the iterations; true to stop.
bool iterations_done(SedRecord& s) {
  if (!(s.sed_iter >= s.sed_max_iter / 2 || s.sed_res_max < 1e-13f)) return false;
  if (s.singlesize) {
    if (s.sed_res_max <= s.sed_res_tol) return true;
    const real d = std::fabs(s.sed_res_max - s.sed_res_max_prev);
    if (d <= 1e-8f || d / std::max(s.sed_res_max_prev, s.sed_res_tol) <= 0.01f) return true;
    s.sed_res_max_prev = s.sed_res_max;
    return false;
  }
  if (s.sed_res_max <= s.sed_res_tol && s.pbk_err <= s.pbk_err_tol) return true;
  s.sed_res_max_prev = s.sed_res_max;
  s.pbk_err_prev = s.pbk_err;
  return false;
}

void console_line(DiagRecord& d, const std::string& line) { *d.con.out << line << '\n'; }

// The final iteration line in the diagnostics file, under its header.
void diag_file_iteration_record(DiagRecord& d, const std::string& header, const std::string& line) {
  const bool opened = diag_file_acquire(d);
  if (d.file.is_open()) d.file << header << '\n' << line << '\n';
  diag_file_release(d, opened);
}

// Bed, slopes, face beds and depth after the bed change; concentrations keep the cell's
// suspended mass where both depths are clearly wet.
void apply_bed_change(Model& m) {
  SedRecord& s = m.sed;
  GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const int n = g.ncells, ns = s.nsed;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 1 && std::fabs(s.dzb[i]) > 0.5f * f.h[i]) {
      diag_print_warning(m.diag, {"Large bed change"});
      sed_nan_dump(s, sed_context(m), m.diag, i, 1);
    }
  }
  for (int i = 1; i <= n; ++i) bed_from_change(s, g.zb, i);
  if (s.avalanching) bed_avalanche(s, g, m.diag);
  der_grad_limited(m.der, g, m.der.grad_op_full, SlopeLimiter::none, g.zb, g.dzbx, g.dzby);
  interp_cell_to_face(g, m.interp, f.iwet, m.hydro.set.skewness_correction, g.zb, FaceMethod::linear, g.zbk,
                      &g.dzbx, &g.dzby);
  const real hdry = m.hydro.set.hdry, gravinv = m.hydro.set.gravinv;
  for (int i = 1; i <= n; ++i) {
    const real h_old = f.h[i];
    f.h[i] = std::max(hdry, f.p[i] * gravinv - g.zb[i]);
    if (f.h[i] > 2.0f * hdry && h_old > 2.0f * hdry) {
      const real r = h_old / f.h[i];
      const bool rem = i <= s.Ctk_rem.size1();
      for (int k = 1; k <= ns; ++k) {
        const dreal c = (s.Ctk(i, k) + (rem ? s.Ctk_rem(i, k) : 0.0)) * static_cast<dreal>(r);
        s.Ctk(i, k) = static_cast<real>(c);
        if (rem) s.Ctk_rem(i, k) = c - static_cast<dreal>(s.Ctk(i, k));
      }
    }
  }
}

}  // namespace

SedContext sed_context(const Model& m) { return {m.grid, m.hydro, m.fric, m.waves, m.run.run_mode}; }

void sed_step(Model& m) {
  SedRecord& s = m.sed;
  const int n = m.grid.ncells;
  const real time_hrs = m.hydro.time.time_hrs;

  sed_hiding(s, n);
  if (s.bedslope_formula == BedslopeFormula::dey) sed_bedslope_dey(s, m.grid, m.hydro);
  sed_capacity(s, sed_context(m));
  if (transport_formula_row(s).eddy_mixing) mixing_from_eddy_viscosity(m);
  face_diffusivity(s, m.grid, m.hydro);
  if (s.bedslope_formula == BedslopeFormula::bailard) sed_bedslope_bailard(s, m.grid, m.hydro, m.fric);
  sed_inflow_bc(s, m.grid, m.bnd, m.hydro, m.diag);
  s.morph_active = time_hrs >= s.morph_start_hrs && s.morfac >= 1e-6f;
  s.bed_comp_active = s.calc_bed_comp && time_hrs >= s.bed_comp_start_hrs;
  sed_fall_adapt(s, m.grid, m.hydro, m.fric);
  // A bed that a structure holds exchanges nothing with the water column.
  for (int i = 1; i <= n; ++i)
    if (s.bed_fixed[i] == 1) s.alphat[i] = 0.0f;
  sed_correction_factors(s, n, m.hydro, m.fric);
  if (s.nsed > 1) mixing_layer_thickness(s, n, m.waves, has_waves(m.run.run_mode));

  const bool two_values = s.nsed > 1 && s.sed_coupling;
  const std::string header =
      two_values ? " Sediment: iter     Ctk_res       pbk_err" : " Sediment: iter      Ctk_res";
  console_line(m.diag, header);
  s.sed_iter = 1;
  s.sed_res_max_prev = 0.0f;
  s.pbk_err_prev = 0.0f;
  while (s.sed_iter <= s.sed_max_iter) {
    s.sed_res_max = 0.0f;
    s.pbk_err = 0.0f;
    s.conc_res.fill(0.0f);
    for (int k = 1; k <= s.nsed; ++k) sed_conc_solve(m, k);
    if (s.bedslope_diffusion) sed_bedslope_diffusion(s, m.grid, m.hydro, m.interp, m.bnd);
    if (s.wave_sed_trans) {
      // Without the diffusion, which rebuilds Sb, the wave term starts from zero.
      if (!s.bedslope_diffusion) s.Sb.fill(0.0f);
      sed_wave_transport(s, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
    }
    if (s.singlesize)
      bed_change_single(s, n, m.hydro.time.dt);
    else
      bed_layer_update(s, m.grid, m.hydro);
    struct_sed_bed_change(m.structs, m.sed);
    hardbottom_damp(s);
    if (s.sed_iter == 1 || s.sed_iter % 10 == 0)
      console_line(m.diag, sed_iter_line(s.sed_iter, s.sed_res_max, two_values, s.pbk_err));
    if (iterations_done(s)) break;
    ++s.sed_iter;
  }
  m.solver.solver_rms[4] = s.sed_res_max;

  // Without morphology the bed change of the iterations is discarded before the layers
  // see it, so that no thickness moves while the bed stands still.
  if (!s.morph_active) {
    for (int i = 1; i <= n; ++i) s.dzb[i] = 0.0f;
    if (s.nsed > 1 && !s.dzbk.empty())
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= s.nsed; ++k) s.dzbk(i, k) = 0.0f;
  }
  if (!s.singlesize && s.bed_comp_active) {
    // The layers keep each class's sediment: the mixing layer takes the composition that
    // balances the step's bed change class by class, layer 2 what crossed its top.
    if (s.morph_active) mixing_layer_keep_classes(s, m.grid, m.hydro);
    bed_layers_adjust(s, m.grid, m.hydro);
  }

  const std::string last = sed_iter_line(s.sed_iter, s.sed_res_max, two_values, s.pbk_err);
  diag_file_iteration_record(m.diag, header, last);
  if (s.sed_iter % 10 != 0 && s.sed_iter < s.sed_max_iter - 1) console_line(m.diag, last);

  if (!s.singlesize) {
    diameter_percentile(s, n, 50, s.d50);
    diameter_percentile(s, n, 90, s.d90);
  }
  if (s.morph_active) apply_bed_change(m);

  sed_total_load_sums(s, m.grid, m.hydro, m.waves);
  sed_step_report(s, m.grid, m.hydro, m.diag);
  if (s.sed_budget && s.morph_active) sed_balance_log(s, m.grid, m.hydro, m.diag);
  sed_bnd_ghost(s, m.grid, m.bnd);
}

}  // namespace qel
