// Sediment start-up: resolves the automatic settings, fixes the size classes and their
// properties, builds the single-size bed, and allocates and fills the sediment state.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "records/model.h"
#include "sediment/choices.h"
#include "sediment/datasets.h"
#include "sediment/formulas.h"
#include "sediment/layers.h"
#include "sediment/sedbnd.h"
#include "sediment/sediment.h"
#include "sediment/transport.h"
#include "structures/structures.h"

namespace qel {

namespace {

std::string value_text(real v) { return ftext::list_field(v); }

// Derived constants of the water and the grains.
void derived_constants(SedRecord& s, const HydroRecord& hydro) {
  const HydroSettings& w = hydro.set;
  s.solid_frac = 1.0f - s.porosity;
  s.sgd_gprime = (s.rhosed / w.rhow - 1.0f) * w.grav;
  // This is the cube root of g' over viscosity squared, so that class_properties gets D* by one
  // multiplication with the diameter in metres. It must be set before that call.
  s.dstar_factor = std::cbrt(s.sgd_gprime) / std::pow(w.viscos, 2.0f / 3.0f);
}

// A D50 dataset of mm into d50 (m); every active cell must hold a positive diameter.
void read_d50_dataset(SedRecord& s, const GridRecord& g, DiagRecord& diag, const SedPctSlot& slot) {
  // The values stay in millimetres until the range check below has passed, because the limit is in
  // millimetres too. The division by 1000 comes last.
  const int st = sed_read_cell_dataset(g, diag, slot.file, slot.path, s.d50);
  if (st < 0)
    diag_print_error(diag, {"Could not read the D50 dataset", "  File: " + slot.file, "  Path: " + slot.path,
                            "  Status: " + std::to_string(st)});
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    // The test is written as a negated range so that a NaN, which fails every comparison, is
    // rejected as well.
    if (!(s.d50[i] > 0.0f && s.d50[i] <= kMaxGrainSizeMm))
      diag_print_error(diag, {"Invalid grain size in the D50 dataset", "  File: " + slot.file,
                              "  Path: " + slot.path, "  Cell: " + std::to_string(i),
                              "  Value: " + value_text(s.d50[i]),
                              "  Grain sizes must be larger than 0 mm and at most 4096 mm"});
  }
  for (int i = 1; i <= s.d50.size(); ++i) s.d50[i] /= 1000.0f;
}

[[noreturn]] void missing_grain_size(DiagRecord& d, int k) {
  diag_print_error(d, {"Missing grain size for ", "  Size class: " + std::to_string(k)});
}

// Steps 4 and 5: one grain size, possibly with a spatially varying D50.
void single_size_bed(SedRecord& s, const GridRecord& g, DiagRecord& diag) {
  const int nt = g.ncells_total;
  // With one size class its fraction is 1 in each cell, so the products with pbk elsewhere need no
  // special case for a single size.
  s.pbk.assign(nt, 1, 1, 1.0f);

  const int d50_slot = pct_index(50);
  // A D50 dataset on the only bed layer turns the variable D50 on by itself. The next line must
  // come after this one: a constant grain size that was given wins over the dataset.
  if (s.nlay == 1 && s.bed_layer.size() >= 1 && !s.bed_layer[1].pct(d50_slot).file.empty()) s.var_d50 = true;
  if (s.const_grain_given) s.var_d50 = false;
  if (s.var_d50) {
    // The size is tested before layer 1 is indexed. A variable D50 that was asked for without a
    // dataset is not fatal here; the run goes on with the transport grain size.
    if (s.bed_layer.size() < 1 || s.bed_layer[1].pct(d50_slot).file.empty()) {
      diag_print_warning(diag, {"Missing D50 dataset for variable D50", "  Using transport grain size as D50"});
      s.var_d50 = false;
    } else {
      read_d50_dataset(s, g, diag, s.bed_layer[1].pct(d50_slot));
    }
  }

  // A class without a diameter takes the mean D50 of the dataset; without a dataset there
  // is no grain size at all.
  const bool has_diameter = s.size_class.size() >= 1 && s.size_class[1].diameter > 0.0f;
  // This branch is also reached when there is no size class at all. The counts are therefore
  // raised first, then the two grow calls run, and only then is size_class[1] written.
  if (!has_diameter) {
    if (!s.var_d50) missing_grain_size(diag, 1);
    s.d50_from_dataset = true;
    s.nsed = 1;
    s.nlay = std::max(s.nlay, 1);
    sed_size_class_grow(s);
    sed_bed_layer_grow(s);
    // Class diameters are kept in millimetres but d50 is already in metres, hence the factor 1000.
    // A mean of 0.0002 m is stored as 0.2 and becomes 0.0002 again in diam below. The mean covers
    // the active cells only.
    s.size_class[1].diameter = 1000.0f * array_mean(g.ncells, s.d50.data());
  }

  s.diam.assign(s.nsed, s.size_class[1].diameter / 1000.0f);
  // With a variable D50 the dataset values stay in d50, and diam may differ from them; otherwise
  // both hold the same diameter. d90 follows d50 cell by cell, so it has to be filled after this
  // line.
  if (!s.var_d50) s.d50.fill(s.diam[1]);
  for (int i = 1; i <= nt; ++i) s.d90[i] = 2.5f * s.d50[i];
}

// Step 9: fall velocity, incipient motion and shape of every class.
void class_properties(SedRecord& s, const HydroRecord& hydro, DiagRecord& diag) {
  const HydroSettings& w = hydro.set;
  const int n = s.nsed;
  s.wsfall.assign(n, 0.0f);
  s.dstar_k.assign(n, 0.0f);
  s.thetacr_k.assign(n, 0.0f);
  s.taucr_k.assign(n, 0.0f);
  s.corey_k.assign(n, 0.0f);
  // Submerged weight per unit volume, the link between the two threshold measures: stress =
  // Shields parameter x drho_g x diameter. With densities 2650 and 1000 and gravity 9.81 it is
  // about 16187, so 0.05 at 0.0002 m gives 0.16 Pa.
  const real drho_g = (s.rhosed - w.rhow) * w.grav;
  for (int k = 1; k <= n; ++k) {
    const SedSizeClass& c = s.size_class[k];
    const real d = s.diam[k];
    s.dstar_k[k] = s.dstar_factor * d;
    s.corey_k[k] = c.corey;
    switch (c.fall_mode) {
      case FallVelocity::given: s.wsfall[k] = c.fall_velocity; break;
      case FallVelocity::wu_wang: s.wsfall[k] = fallvel_wu_wang(w.viscos, s.corey_k[k], d, s.dstar_k[k]); break;
      // The zero concentration makes the factor a in fallvel_soulsby equal to 1, which gives the
      // velocity of a single grain in clear water.
      case FallVelocity::soulsby: s.wsfall[k] = fallvel_soulsby(w.viscos, d, s.dstar_k[k], 0.0f); break;
    }
    // The exchange with the bed divides by the fall velocity: zero is as wrong as negative.
    if (!(s.wsfall[k] > 0.0f))
      diag_print_error(diag, {"Problem specifying sediment fall velocity", "  Size class: " + std::to_string(k),
                              "  Fall velocity: " + value_text(s.wsfall[k]) + " m/s"});
    // Whichever measure is given or computed, the other is derived from it, so thetacr_k and
    // taucr_k stay a consistent pair. A change to one must be carried over to the other.
    switch (c.shear_mode) {
      case CriticalShear::shields:
        s.thetacr_k[k] = c.shields;
        s.taucr_k[k] = drho_g * d * s.thetacr_k[k];
        break;
      case CriticalShear::stress:
        s.taucr_k[k] = c.tau_crit;
        s.thetacr_k[k] = s.taucr_k[k] / (drho_g * d);
        break;
      case CriticalShear::wu:
        s.thetacr_k[k] = shields_crit_by_dstar(s.dstar_k[k]);
        s.taucr_k[k] = s.thetacr_k[k] * d * drho_g;
        break;
      case CriticalShear::soulsby:
        s.thetacr_k[k] = shields_crit_soulsby(s.dstar_k[k]);
        s.taucr_k[k] = s.thetacr_k[k] * d * drho_g;
        break;
    }
    if (s.thetacr_k[k] < 0.0f || s.taucr_k[k] < 0.0f)
      diag_print_error(diag, {"Problem specifying incipient motion", "  Size class: " + std::to_string(k)});
  }
}

[[noreturn]] void adaptation_error(DiagRecord& d, const char* card, real v) {
  diag_print_error(d, {"Invalid sediment adaptation setting", std::string("  Card: ") + card,
                       "  Value: " + value_text(v), "  The value must be larger than 0"});
}

// The adaptation methods divide by their lengths, times and coefficients: a value that
// is not positive would give an infinite or undefined exchange rate.
void check_adaptation(const SedRecord& s, DiagRecord& d) {
  // The negated comparison also catches NaN. Only the settings that the chosen method uses are
  // passed in, so an unused one may hold anything.
  auto need = [&](real v, const char* card) {
    if (!(v > 0.0f)) adaptation_error(d, card, v);
  };
  switch (s.adapt_method_total) {
    case AdaptTotal::constant_length: need(s.adapt_len_total, "ADAPTATION_LENGTH_TOTAL"); break;
    case AdaptTotal::constant_time: need(s.adapt_time_total, "ADAPTATION_TIME_TOTAL"); break;
    case AdaptTotal::constant_eros_depo_length:
      need(s.adapt_eros_len_total, "ADAPTATION_EROS_LENGTH_TOTAL");
      need(s.adapt_depo_len_total, "ADAPTATION_DEPO_LENGTH_TOTAL");
      break;
    case AdaptTotal::max_bed_susp_length:
    case AdaptTotal::wght_avg_bed_susp_length:
      // The spatial bed method needs the constant too, because adaptation_lengths fills vLbed from
      // adapt_len_bed whichever bed method is set.
      if (s.adapt_method_bed == AdaptBed::constant_length || s.adapt_method_bed == AdaptBed::spatial_length)
        need(s.adapt_len_bed, "ADAPTATION_LENGTH_BED");
      if (s.adapt_method_bed == AdaptBed::constant_time) need(s.adapt_time_bed, "ADAPTATION_TIME_BED");
      if (s.adapt_method_susp == AdaptSusp::constant_length) need(s.adapt_len_susp, "ADAPTATION_LENGTH_SUSPENDED");
      if (s.adapt_method_susp == AdaptSusp::constant_time) need(s.adapt_time_susp, "ADAPTATION_TIME_SUSPENDED");
      if (s.adapt_method_susp == AdaptSusp::constant_alpha)
        need(s.adapt_coef_susp, "ADAPTATION_COEFFICIENT_SUSPENDED");
      break;
    case AdaptTotal::spatial_length: break;  // the dataset's lengths are checked as read
  }
}

// Step 11: the adaptation lengths that the total-load method uses.
void adaptation_lengths(SedRecord& s, const GridRecord& g, DiagRecord& diag) {
  const int nt = g.ncells_total;
  const bool spatial = s.adapt_method_total == AdaptTotal::spatial_length;
  if (adapt_combined(s)) {
    s.vLbed.assign(nt, s.adapt_len_bed);
    s.vLsus.assign(nt, s.adapt_len_susp);
  }
  // For the spatial method this fill gives the ghost cells their value, since the dataset is read
  // onto the active cells only.
  if (spatial || adapt_combined(s)) s.vLtot.assign(nt, s.adapt_len_total);
  if (!spatial) return;
  const int st = sed_read_cell_dataset(g, diag, s.adapt_len_file, s.adapt_len_path, s.vLtot);
  if (st < 0)
    diag_print_error(diag, {"Could not read the adaptation length dataset", "  File: " + s.adapt_len_file,
                            "  Path: " + s.adapt_len_path, "  Status: " + std::to_string(st)});
  for (int i = 1; i <= g.ncells; ++i)
    if (!(s.vLtot[i] > 0.0f))
      diag_print_error(diag, {"Invalid adaptation length in the dataset", "  File: " + s.adapt_len_file,
                              "  Path: " + s.adapt_len_path, "  Cell: " + std::to_string(i),
                              "  Value: " + value_text(s.vLtot[i]), "  Adaptation lengths must be larger than 0 m"});
}

void hiding_settings(SedRecord& s, const GridRecord& g) {
  // With one class Wu's sums are equal and its factor is 1, so it cannot show a varying D50.
  // Parker's formula compares the cell's d50 with the class diameter and can.
  if (s.hiding_formula == HidingFormula::unset)
    s.hiding_formula = (s.nsed == 1 && s.var_d50) ? HidingFormula::parker : HidingFormula::wu;
  if (s.hiding_formula != HidingFormula::none) s.varsigma.assign(g.ncells_total, s.nsed, 1.0f);
  // A negative coefficient means that none was given, and the row of the transport formula
  // supplies it.
  if (s.hiding_coef < 0.0f) s.hiding_coef = transport_formula_row(s).hiding_coef;
}

}  // namespace

int sed_auto_max_iter(int ncells, int nsed, real morfac) {
  // For 100000 cells, one class and morfac 1, x is 0.15 x 10 = 1.5, cut to 1, and the result is
  // 19. Five classes raise x to about 10.3 and the result to 28.
  const real x = 0.15f * std::sqrt(static_cast<real>(ncells) / 1000.0f) *
                 std::pow(static_cast<real>(nsed), 1.2f) * std::pow(morfac, 0.8f);
  // Held below what an integer counts: a huge acceleration factor would not convert.
  return static_cast<int>(std::min(x, 1e9f)) + 18;
}

// The order matters: the derived constants come first, then the bed, which settles the number of
// classes and their diameters, then the class properties. The arrays after that are sized with the
// final nsed, so nothing may change it later.
void sed_init(Model& m) {
  SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  const int nt = g.ncells_total;

  derived_constants(s, m.hydro);
  s.d50.assign(nt, 0.0f);
  s.d90.assign(nt, 0.0f);
  if (s.nsed >= 2) s.singlesize = false;
  if (s.singlesize)
    single_size_bed(s, g, m.diag);
  else
    sed_init_multi_size(s, g, m.diag);
  class_properties(s, m.hydro, m.diag);

  // Transport state. The older level exists whenever the three-level weight is set, so
  // that the level copy and the step restore find it whatever scheme the run ends up in.
  const int ns = s.nsed;
  const bool three_level = m.hydro.set.implicit_weight > 1e-4f;
  s.Ctk.assign(nt, ns, 0.0f);
  s.Ctk1.assign(nt, ns, 0.0f);
  if (three_level) s.Ctk2.assign(nt, ns, 0.0f);
  // The double remainders hold what rounding to 32 bits took off the concentrations. Field plus
  // remainder is the full value that sed_conc_solve works with, so the two must be copied and
  // restored together.
  s.Ctk_rem.assign(nt, ns, 0.0);
  s.Ctk_rem1.assign(nt, ns, 0.0);
  if (three_level) s.Ctk_rem2.assign(nt, ns, 0.0);
  s.Ct.assign(nt, 0.0f);
  s.Ctkstar.assign(nt, ns, 0.0f);
  s.CtstarP.assign(nt, ns, 0.0f);
  s.Ctstar.assign(nt, 0.0f);
  // A ratio of 1 leaves only the visk_sed part of the face diffusion in face_coefs and none of the
  // bed-load dispersion.
  s.rsk.assign(nt, ns, 1.0f);
  s.rs.assign(nt, 1.0f);
  s.cref_ik.assign(nt, ns, 0.0f);
  s.eps_ik.assign(nt, ns, 0.0f);
  s.dCtkx.assign(nt, ns, 0.0f);
  s.dCtky.assign(nt, ns, 0.0f);
  s.sed_res.assign(nt, 0.0f);
  s.conc_res.assign(nt, 0.0f);
  s.qtx.assign(nt, 0.0f);
  s.qty.assign(nt, 0.0f);
  s.dzb.assign(nt, 0.0f);
  s.zb1 = g.zb;
  s.zb0 = g.zb;
  sed_bed_from_grid(s, nt);
  s.alphat.assign(nt, 1.0f);

  check_adaptation(m.sed, m.diag);
  adaptation_lengths(s, g, m.diag);

  // From here on repose_angle holds the tangent, no longer degrees: 32 becomes about 0.625.
  // Running this line twice on the same record would convert twice.
  s.repose_angle = std::tan(s.repose_angle * 0.017453292f);
  s.Sb.assign(nt, ns, 0.0f);
  if (s.bedslope_formula == BedslopeFormula::unset) s.bedslope_formula = BedslopeFormula::none;
  s.bslope_k.assign(nt, ns, 0.0f);
  hiding_settings(s, g);

  hardbottom_init(s, g, m.structs, m.diag);

  if (s.sed_max_iter < 0) s.sed_max_iter = sed_auto_max_iter(g.ncells, s.nsed, s.morfac);
  // The floor of 5 matters for a count given by the user; the automatic one is never below 18.
  s.sed_max_iter = std::max(s.sed_max_iter, 5);

  // Constant waves switch the run mode on only after this start-up: they count as waves.
  if (!has_waves(m.run.run_mode) && !m.waves.const_waves) s.wave_sed_trans = false;
  if (s.wave_sed_trans) {
    // The products are formed once here, so the scale factors must have their final values before
    // this start-up runs.
    s.cw_roller_susp = s.scale_onshore * s.scale_suspload * s.scale_roller;
    s.cw_asym_bed = s.scale_bedload * s.scale_onshore * s.scale_wave_asym;
    s.cw_undertow_susp = s.scale_suspload * s.scale_offshore * s.scale_undertow;
    s.cw_undertow_bed = s.scale_bedload * s.scale_offshore * s.scale_undertow;
    s.Qws.assign(nt, ns, 0.0f);
    s.qwpot_ik.assign(nt, ns, 0.0f);
  }
  s.watanabe_coef = s.watanabe_a * m.hydro.set.gravinv / m.hydro.set.rhow;

  // The time levels start equal. They must not be zero, because sed_conc_coefs divides by them; at
  // a value of 1 the correction (1 / btk - 1) h vanishes.
  s.btk.assign(nt, ns, s.btk_const);
  s.btk1.assign(nt, ns, s.btk_const);
  if (three_level) s.btk2.assign(nt, ns, s.btk_const);
  if (s.btk_method != BtkMethod::constant) sedtable_init(s, s.btk_method);
  s.bsk.assign(nt, ns, s.btk_const);

  // Only one of the two mixing settings stays in effect. A Schmidt number this large makes a term
  // divided by it negligible; in the other case a mixing coefficient that was set is cleared.
  if (s.const_mixing)
    s.schmidt_number = 1.0e25f;
  else
    s.mixing_coef = 0.0f;
  // The concentration cannot exceed the mass of solids in a unit volume of bed, 1590 kg/m3 for
  // porosity 0.4 and density 2650. sed_conc_solve clips to this value.
  s.capacity_max = std::min(s.capacity_max, (1.0f - s.porosity) * s.rhosed);

  // Cells whose bed the structures hold fixed, and the work space of avalanching.
  s.bed_fixed.assign(nt, 0);
  std::vector<int> fixed;
  struct_sed_fixed_cells(m.structs, fixed);
  for (int c : fixed)
    if (c >= 1 && c <= g.ncells) s.bed_fixed[c] = 1;
  if (s.avalanching) {
    s.aval_z.assign(nt, 0.0f);
    s.aval_e.assign(nt, g.nmaxfaces, 0.0f);
    s.aval_simple.assign(nt, 0);
    for (int k = 1; k <= g.ncells_simple && k <= g.id_simple.size(); ++k) s.aval_simple[g.id_simple[k]] = 1;
  }

  // Work space of the step.
  s.visk_sed.assign(nt, g.nmaxfaces, 0.0f);
  s.c_work.assign(nt, 0.0f);
  s.c_delta.assign(nt, 0.0f);
  s.c_time.assign(nt, 0.0);
  s.gx_work.assign(nt, 0.0f);
  s.gy_work.assign(nt, 0.0f);
  s.wfall_cell.assign(nt, 0.0f);

  sed_bnd_init(s, g, m.bnd, m.run, m.diag);
  if (s.sed_budget) {
    sed_budget_init(s);
    int nf = 0;
    for (int j = 1; j <= m.bnd.nbnd_cellstr; ++j) nf += m.bnd.bnd_cellstr[j].ncells;
    // One entry per boundary face, counted through the strings in the same order as in
    // sed_conc_solve and string_efflux. At least one entry is kept because sed_conc_solve takes an
    // empty array to mean that no budget is wanted.
    s.bnd_af.assign(std::max(nf, 1), 0.0f);
  }
}

}  // namespace qel
