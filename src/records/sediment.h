// Sediment transport settings, the card-time size-class and bed-layer records, and the
// sediment state of a run (concentrations, capacities, bed fractions, layers, bed change).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace qel {

struct Model;

/// The percentiles for which a percentile-diameter dataset can be given (slots 1..13).
inline constexpr std::array<int, 13> pct_list = {5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95};

/// Slot (1..13) of percentile p in pct_list, 0 when p is not one of them.
constexpr int pct_index(int p) {
  for (int s = 1; s <= 13; ++s)
    if (pct_list[static_cast<std::size_t>(s - 1)] == p) return s;
  return 0;
}

// The choice settings; their rows (card words, summary labels, what each brings) are in
// sediment/choices.h.

/// Transport models: the net total-load model of concentrations and bed, or the bed alone
/// (Exner); the advection-diffusion model is known and refused.
enum class SedFormulation : int { net = 1, advection_diffusion = 2, exner = 3 };
/// Transport-capacity formulas.
enum class TransportFormula : int { lund_voka = 1, van_rijn = 2, watanabe = 3, soulsby = 4, wu = 5 };
/// Hiding and exposure formulas; unset until sed_init picks one from the grain sizes.
enum class HidingFormula : int { unset = -1, none = 0, egiazaroff = 1, parker = 2, wu = 3, ashida_michiue = 4, hayashi = 5 };
/// Vertical concentration profiles of the total-load correction.
enum class ConcProfile : int { exponential = 1, rouse = 2, lund_voka = 3, van_rijn = 4 };
/// Total-load correction factor: a constant, or from the table of an exponential or a Rouse profile.
enum class BtkMethod : int { constant = 0, exponential = 1, rouse = 2 };
/// Bed-slope corrections of the transport; unset until sed_init makes it none.
enum class BedslopeFormula : int { unset = -1, none = 0, dey = 1, bailard = 2, wu = 3 };
/// Sediment at inflow boundaries: the capacity times a loading factor, or a given rate.
enum class SedInflow : int { capacity = 1, inflow_rate = 2 };

/// Total-load adaptation: a constant length or time, a length per cell, lengths of erosion
/// and deposition, or from the bed-load and suspended-load lengths (the larger, or their
/// mean weighted by the suspended fraction).
enum class AdaptTotal : int {
  constant_length = 1,
  constant_time = 2,
  spatial_length = 3,
  constant_eros_depo_length = 4,
  max_bed_susp_length = 5,
  wght_avg_bed_susp_length = 6
};
/// Suspended-load adaptation of the combined total-load methods.
enum class AdaptSusp : int {
  constant_length = 1,
  constant_time = 2,
  constant_alpha = 3,
  constant_eros_depo_length = 4,
  armanini_disilvio = 5,
  lin = 6,
  gallappatti = 7,
  xbeach = 8
};
/// Bed-load adaptation of the combined total-load methods.
enum class AdaptBed : int {
  constant_length = 1,
  constant_time = 2,
  spatial_length = 3,
  constant_eros_depo_length = 4,
  depth_dependant = 5
};

/// How a bed layer's initial thickness is given: not at all (the nearest layer above that
/// has one, layer 1 the thickest layer), a constant, the layer's own thickness (the thickest
/// layer without one) or a dataset.
enum class LayerThickness : int { none = 0, constant = 1, layer_thickness = 2, layer_dataset = 3 };
/// How a bed layer's composition is given: not at all (the nearest layer above that has
/// one), by the median and geometric standard deviation, by three percentile diameters, by
/// the fraction of each class, by a dataset of fractions, or by any percentile datasets.
enum class LayerComposition : int {
  none = 0,
  d50_sigma = 1,
  d16_d50_d84 = 2,
  d35_d50_d90 = 3,
  size_class_fractions = 4,
  fractions_dataset = 5,
  percentiles = 6
};

/// How a size class's diameter is given: not at all, as the diameter, or as its limits.
enum class ClassDiameter : int { none = 0, diameter = 1, limits = 2 };
/// How a size class's fall velocity is found: given, or by Soulsby's or Wu and Wang's formula.
enum class FallVelocity : int { given = 1, soulsby = 2, wu_wang = 3 };
/// How a size class's incipient motion is found: a given Shields parameter or critical
/// stress, or the Shields parameter by Soulsby's formula or from the dimensionless grain size.
enum class CriticalShear : int { shields = 1, stress = 2, soulsby = 3, wu = 4 };

/// One size class as the cards describe it (diameters in mm, velocities in m/s, Pa).
struct SedSizeClass {
  std::string name;
  ClassDiameter diam_mode = ClassDiameter::none;
  real diameter = -1.0f;       ///< mm; negative: not given
  real diam_lower = -1.0f;     ///< mm
  real diam_upper = -1.0f;     ///< mm
  FallVelocity fall_mode = FallVelocity::soulsby;
  real fall_velocity = -1.0f;  ///< m/s
  CriticalShear shear_mode = CriticalShear::soulsby;
  real shields = -1.0f;
  real tau_crit = -1.0f;  ///< Pa
  real corey = 0.7f;
};

/// One percentile-diameter dataset slot of a bed layer (diameters in mm).
struct SedPctSlot {
  std::string file, path;
  bool given = false;
  CellField<real> diam;  ///< per-cell diameters once read
};

/// One initial bed layer as the cards describe it.
struct SedBedLayer {
  LayerThickness thick_mode = LayerThickness::none;
  real thickness = -999.0f;
  std::string thick_file, thick_path;
  bool specified = false;
  LayerComposition comp_mode = LayerComposition::none;
  Array1<real> fractions;   ///< nsed entries when given (empty: absent)
  real sigma = -999.0f;     ///< geometric standard deviation
  std::array<SedPctSlot, 13> pct_slots;  ///< slot s at [s - 1]
  std::string frac_file, frac_path;

  SedPctSlot& pct(int s) { return pct_slots[static_cast<std::size_t>(s - 1)]; }
  const SedPctSlot& pct(int s) const { return pct_slots[static_cast<std::size_t>(s - 1)]; }
};

/// The series of a sediment string: a total rate or a rate per class, on a flux string or
/// a source string.
enum class SedSeriesFormat : int { none = 0, flux_total = 1, flux_per_class = 2, source_total = 3, source_per_class = 4 };

/// One sediment string: boundary cells with a prescribed series of transport rates.
struct SedString {
  int str_ncells = 0;
  Array1<int> cells;     ///< 1..str_ncells active cells in string order
  Array1<int> faces;     ///< 1..str_ncells boundary face of each cell
  int ntimes = 0;
  int itime = 1;         ///< interval times(itime)..times(itime + 1) of the last look-up; only grows
  SedSeriesFormat input_format = SedSeriesFormat::none;
  Array1<real> times;    ///< h
  Array2<real> rates;    ///< (time, class) kg/s; a total series fills class 1
};

/// One line of the sediment budget: volumes of sediment in m^3 (solid volume for the
/// bed, mass over the grain density for the water and the boundaries).
struct SedBudgetTerms {
  double storage = 0.0;     ///< change of the suspended volume (net line: the volume held now)
  double bed_change = 0.0;  ///< net bed change, with the morphological factor
  double erosion = 0.0;     ///< sum of the negative bed changes (<= 0)
  double deposition = 0.0;  ///< sum of the positive bed changes (>= 0)
  double balance = 0.0;     ///< bed_change / max(morfac, 1) + efflux + storage
  double efflux = 0.0;      ///< volume out through the boundary strings (negative: in)
  double gross = 0.0;       ///< volume moved in all
  double error_pct = 0.0;   ///< 100 balance / gross
};

struct SedRecord {
  // ---- switches and model choice
  bool sedtrans = false;  ///< CALC_SEDIMENT_TRANSPORT
  SedFormulation sed_formulation = SedFormulation::net;
  TransportFormula transport_formula = TransportFormula::lund_voka;
  bool sed_coupling = true;
  bool sed_budget = false;
  bool wave_sed_trans = false;

  // ---- properties and grain size
  real rhosed = 2650.0f;
  real porosity = 0.4f;
  real corey_shape = 0.7f;
  int nsed = 0;
  bool singlesize = true;
  real sed_grain_size = 0.0f;  ///< mm; left alone by sed_default
  bool var_d50 = false;
  bool transport_grain_given = false;
  bool const_grain_given = false;
  bool d50_from_dataset = false;

  // ---- capacity and total-load correction
  real capacity_max = 200.0f;
  real scale_bedload = 1.0f;
  real scale_suspload = 1.0f;
  real watanabe_a = 0.5f;
  BtkMethod btk_method = BtkMethod::exponential;
  real btk_const = 0.3f;
  ConcProfile conc_profile = ConcProfile::exponential;

  // ---- hiding and exposure
  HidingFormula hiding_formula = HidingFormula::unset;
  real hiding_coef = -1.0f;
  real hiding_min = 0.01f;
  real hiding_max = 100.0f;

  // ---- adaptation
  AdaptTotal adapt_method_total = AdaptTotal::constant_length;
  real adapt_len_total = 10.0f;
  real adapt_time_total = 2.0f;
  real adapt_eros_len_total = 10.0f;
  real adapt_depo_len_total = 5.0f;
  std::string adapt_len_file, adapt_len_path;
  AdaptBed adapt_method_bed = AdaptBed::constant_length;
  real adapt_len_bed = 10.0f;
  real adapt_time_bed = 2.0f;
  real adapt_depth_factor_bed = 10.0f;
  real adapt_eros_len_bed = 10.0f;
  real adapt_depo_len_bed = 5.0f;
  AdaptSusp adapt_method_susp = AdaptSusp::constant_length;
  real adapt_len_susp = 10.0f;
  real adapt_time_susp = 2.0f;
  real adapt_coef_susp = 2.0f;
  real adapt_eros_len_susp = 10.0f;
  real adapt_depo_len_susp = 5.0f;

  // ---- mixing and bed slope
  bool const_mixing = false;
  real schmidt_number = 1.0f;
  real mixing_coef = 0.0f;  ///< left alone by sed_default
  real bedload_dispersion = 0.0f;
  BedslopeFormula bedslope_formula = BedslopeFormula::unset;
  real bedslope_coef_bed = 1.6f;
  real bedslope_coef_susp = 0.02f;
  bool bedslope_diffusion = true;
  real bedslope_diff_coef = 0.1f;

  // ---- avalanching
  bool avalanching = false;
  real repose_angle = 32.0f;  ///< degrees as read; its tangent after sed_init
  int aval_max_iter = 200;
  real aval_relax = 0.1f;

  // ---- morphology timing and iteration control
  real morfac = 1.0f;
  bool morph_active = false;
  real morph_start_hrs = 0.0f;
  bool calc_bed_comp = true;
  real bed_comp_start_hrs = 0.0f;
  int sed_max_iter = -1;
  int bed_max_iter = 10;
  real sed_res_tol = 1e-8f;
  real pbk_err_tol = 1e-8f;
  real dry_erosion_frac = 0.5f;

  // ---- bed layers
  int nlay = 0;  ///< bed layers (layer 1 is the mixing layer)
  int nlay_list = 0;
  bool mixlay_const = false;
  real mixlay_thick = 0.01f;
  real mixlay_min_thick = 1e-4f;
  real bedlay_min_thick = 0.05f;
  real bedlay_max_thick = 0.5f;

  // ---- hard bottom
  bool hardbottom_on = false;
  std::string hardbottom_file, hardbottom_path;
  int nhardbottom = 0;

  // ---- inflow, sources and fluxes
  SedInflow sed_inflow_mode = SedInflow::capacity;
  real sed_inflow_rate = 0.0f;
  real sed_inflow_factor = 1.0f;
  int nsed_source = 0, nsed_flux = 0, nsed_str = 0;
  std::string sed_source_file, sed_flux_file;
  std::vector<std::string> sed_source_strings, sed_flux_strings;
  std::vector<std::string> sed_source_files, sed_flux_files;  ///< the file on each card
  Array1<SedString> sed_str;  ///< flux strings 1..nsed_flux, then the sources
  Array2<real> sed_str_rate;   ///< (string, class) rate now, kg/s

  // ---- sediment budget (positions 0..nsed, 0 the sum over the classes; sized by sed_init
  // when sed_budget is on)
  std::vector<SedBudgetTerms> sed_bud_step, sed_bud_cum, sed_bud_net;
  std::vector<double> bnd_efflux;  ///< 1..nsed mass out through the string faces in the last solve, kg/s
  /// 1..nsed mass the wave-induced transport of the last iteration moved out through the
  /// faces to ghost cells, kg/s; it leaves the bed, not the water column
  std::vector<double> wave_efflux;
  Array1<real> bnd_af;             ///< face coefficient of each string face before the closure (scratch)

  // ---- wave-induced transport
  real scale_onshore = 1.0f;
  real scale_offshore = 1.0f;
  real scale_roller = 1.0f;
  real scale_undertow = 1.0f;
  real scale_wave_asym = 1.0f;

  /// Entry k true when a dataset of percentile pct_list(k) is given for some layer.
  std::array<bool, 13> pct_present{};

  // ---- card-time records (positions 1..nsed and 1..nlay)
  Array1<SedSizeClass> size_class;
  Array1<SedBedLayer> bed_layer;

  // ---- derived constants of the start-up
  real solid_frac = 0.6f;
  real sgd_gprime = 0.0f;    ///< (rhosed / rhow - 1) g, m/s^2
  real dstar_factor = 0.0f;  ///< D* per metre of diameter
  real watanabe_coef = 0.0f;
  real cw_roller_susp = 0.0f, cw_asym_bed = 0.0f, cw_undertow_susp = 0.0f, cw_undertow_bed = 0.0f;

  // ---- size-class properties (1..nsed; dlim, lndlim 1..nsed+1), metres after start-up
  Array1<real> diam, dlim, lndlim;
  Array1<real> wsfall;  ///< fall velocity per size class, m/s
  Array1<real> dstar_k, thetacr_k, taucr_k, corey_k;

  // ---- per cell (1..ncells_total) and, where two-index, per size class (i, ks)
  CellField<real> d50, d90;  ///< m
  CellField<real> alphat, dzb, zb1, zb0, hardbottom;
  /// Part of the bed elevation (m) that the single-precision zb cannot hold, now and at
  /// the previous time level: the bed is zb + zb_rem. A step often changes the bed by less
  /// than the spacing of single-precision elevations; rounded away, that change would be
  /// sediment lost.
  CellField<dreal> zb_rem, zb_rem1;
  CellField<real> Ct, Ctstar, rs, qtx, qty, sed_res, conc_res;
  CellField<real> vLtot, vLbed, vLsus;
  CellField<int> hardbottom_cells;
  Array2<real> varsigma, Sb, btk, btk1, btk2, bsk, CtstarP, Ctkstar, Ctk, Ctk1, Ctk2, dzbk, rsk, pbk1, pbk_exch;
  /// Part of each concentration (i, ks) that the single-precision Ctk cannot hold, kg/m^3,
  /// now and one and two levels back: the concentration is Ctk + Ctk_rem. Rounded away at
  /// every step, it would walk the suspended mass by a few parts in 1e7 over a thousand
  /// steps. Ghost cells hold 0.
  Array2<dreal> Ctk_rem, Ctk_rem1, Ctk_rem2;
  Array2<real> cref_ik, eps_ik, dCtkx, dCtky, bslope_k, Qws, qwpot_ik;
  Array3<real> pbk;      ///< bed fraction (i, ks, layer)
  Array2<real> db, db1;  ///< layer thickness (i, layer), m
  /// Parts of the layered bed that single precision cannot hold: of the mixing-layer
  /// fractions (i, ks) now and at the previous time level, and of layer 2's thickness (i, m)
  /// and fractions (i, ks). A step moves a few parts in 1e7 of a layer between the classes
  /// and between the layers; rounded away at every step, that would lose each class's
  /// sediment in proportion to the number of steps.
  Array2<dreal> pbk_rem, pbk_rem1, pbk2_rem;
  CellField<dreal> db2_rem;

  // ---- correction-factor table (built at start-up when btk_method is 1 or 2)
  BtkMethod sedtable_method = BtkMethod::constant;  ///< the profile of sedtable; constant: none
  Array2<real> sedtable;    ///< (row 1..120 of z0/h, column 1..100 of the profile parameter)

  // ---- state of the sediment step, kept between steps
  int sed_iter = 0;
  real sed_res_max = 0.0f;
  real sed_res_max_prev = 0.0f;
  real pbk_err = 0.0f;
  real pbk_err_prev = 0.0f;
  bool bed_comp_active = false;

  // ---- work space of the step, sized by sed_init (a step never allocates)
  FaceField<real> visk_sed;  ///< face diffusivity of the concentration equation, m^2/s
  CellField<real> c_work;    ///< one class's concentrations, as the solver takes them
  CellField<real> c_delta;   ///< correction of one class's concentrations solved for, kg/m^3
  CellField<dreal> c_time;   ///< time source of one class's equation, kg/s
  CellField<real> gx_work, gy_work;  ///< one class's gradients, previous values on entry
  CellField<real> wfall_cell;        ///< fall velocity per cell of the adaptation, m/s
  Array1<real> lay_t, lay_o, lay_q;  ///< per class or layer, scratch of the layered bed
  Array2<real> lay_p, lay_pn;        ///< (layer, class), scratch of the layer bookkeeping
  Array1<dreal> lay_x;               ///< per class, layer 2's fractions in double (scratch)
  CellField<real> aval_z;            ///< working bed of avalanching, m
  FaceField<real> aval_e;            ///< per-face bed increments of avalanching, m
  CellField<int> aval_simple;        ///< 1 for the simple cells of the grid
  CellField<int> bed_fixed;          ///< 1 where a structure holds the bed (no exchange)

  /// Writes the diagnostic datasets after a failed sediment solve; installed by the flow
  /// start-up once the output module can write them (nothing before).
  void (*debug_dump)(Model&) = nullptr;
};

/// The bed is the grid's zb as it stands (cells 1..n): no remainder, now or before; at
/// the start and after a bed read from a file.
inline void sed_bed_from_grid(SedRecord& s, int n) {
  s.zb_rem.assign(n, 0.0);
  s.zb_rem1.assign(n, 0.0);
}

}  // namespace qel
