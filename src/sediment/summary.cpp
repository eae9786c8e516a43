// The "Sediment Transport" block of the model summary: the resolved settings, grain sizes,
// adaptation, bed slope, hiding and the numerical methods. Each line is a label padded to a
// fixed column and its value in a field of fixed width (the text layer's fields), so that
// the values of every run stand in the same columns: users compare summaries of runs side
// by side and tools read them by column.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "numerics/choices.h"
#include "records/model.h"
#include "sediment/choices.h"
#include "sediment/sediment.h"

namespace qel {

namespace {

using ftext::F;
using ftext::I;

template <std::size_t N>
std::string entry(const std::array<std::string_view, N>& names, int i) {
  return (i >= 0 && i < static_cast<int>(N)) ? std::string(names[static_cast<std::size_t>(i)]) : std::string();
}

// Appends the total-load method and the settings it uses. The bed-load and suspended-load blocks
// follow only when adapt_combined accepts the settings. A method with no number or file of its
// own, such as max_bed_susp_length, shows its label alone.
void adaptation_lines(const SedRecord& s, std::vector<std::string>& b) {
  b.push_back("  Total-load Adaptation Coefficient");
  b.push_back("    Method:                     " + std::string(choice_label(adapt_totals, s.adapt_method_total)));
  switch (s.adapt_method_total) {
    case AdaptTotal::constant_length:
      b.push_back("    Adaptation length:         " + F(s.adapt_len_total, 6, 2) + " m");
      break;
    case AdaptTotal::constant_time:
      b.push_back("    Adaptation time:           " + F(s.adapt_time_total, 6, 2) + " sec");
      break;
    case AdaptTotal::spatial_length:
      b.push_back("    Adaptation length file:     " + s.adapt_len_file);
      b.push_back("    Adaptation length path:     " + s.adapt_len_path);
      break;
    case AdaptTotal::constant_eros_depo_length:
      b.push_back("    Erosion length:            " + F(s.adapt_eros_len_total, 6, 2) + " m");
      b.push_back("    Deposition length:         " + F(s.adapt_depo_len_total, 6, 2) + " m");
      break;
    case AdaptTotal::max_bed_susp_length:
    case AdaptTotal::wght_avg_bed_susp_length: break;
  }
  // Past this point the separate bed and suspended methods matter; otherwise printing them would
  // show settings the run does not use.
  if (!adapt_combined(s)) return;
  const AdaptBed mb = s.adapt_method_bed;
  b.push_back("  Bed-load Adaptation Coefficient");
  b.push_back("    Method:                     " + std::string(choice_label(adapt_beds, mb)));
  // At most one of these tests holds, as each compares the same method. A method outside the three
  // leaves only its label above.
  if (mb == AdaptBed::constant_length) b.push_back("    Adaptation length:         " + F(s.adapt_len_bed, 6, 2) + " m");
  if (mb == AdaptBed::constant_time) b.push_back("    Adaptation time:           " + F(s.adapt_time_bed, 6, 2) + " sec");
  if (mb == AdaptBed::depth_dependant)
    b.push_back("    Depth dependant factor:    " + F(s.adapt_depth_factor_bed, 6, 2));
  const AdaptSusp ms = s.adapt_method_susp;
  b.push_back("  Suspended-load Adaptation Coefficient ");
  b.push_back("    Method:                     " + std::string(choice_label(adapt_susps, ms)));
  if (ms == AdaptSusp::constant_length) b.push_back("    Adaptation length:         " + F(s.adapt_len_susp, 6, 2) + " m");
  if (ms == AdaptSusp::constant_time) b.push_back("    Adaptation time:           " + F(s.adapt_time_susp, 6, 2) + " sec");
  if (ms == AdaptSusp::constant_alpha) b.push_back("    Adaptation coefficient:    " + F(s.adapt_coef_susp, 6, 2));
}

// Reads class 1 alone, so it fits only runs with singlesize set, which is how sed_summary_lines
// calls it. Lengths are held in metres and printed in mm: a diameter of 0.0002 m appears as 0.200.
void single_size_lines(const SedRecord& s, std::vector<std::string>& b) {
  b.push_back("    Charactestic Diameter:    " + F(s.diam[1] * 1000.0f, 8, 3) + ftext::A("mm", 5));
  b.push_back("    Fall Velocity:          " + F(s.wsfall[1], 10, 4) + " m/s");
  b.push_back("    Corey Shape Factor:     " + F(s.corey_k[1], 10, 4));
  // The critical stress and its Shields parameter are listed only for transport formulas whose
  // table row has the shields flag set.
  if (transport_formula_row(s).shields) {
    b.push_back("    Shields Parameter:      " + F(s.thetacr_k[1], 10, 4));
    b.push_back("    Critical Shear Stress:  " + F(s.taucr_k[1], 10, 4) + " Pa");
  }
  // The order of the tests is the order of precedence for the origin of the grain size: dataset
  // first, then transport grain, then constant size. With none of the flags set no origin is
  // printed.
  if (s.d50_from_dataset) {
    b.push_back("    Grain Size Determined from D50 Dataset");
  } else if (s.transport_grain_given) {
    b.push_back("    Transport Grain Size Specified");
  } else if (s.const_grain_given) {
    b.push_back("    Constant Grain Size Specified");
    // This branch is reached only when the size did not come from the dataset, so a D50 dataset
    // named in the input has no effect on the size shown above.
    if (s.var_d50) b.push_back("    WARNING: D50 Dataset will be Ignored");
  }
}

// Size-class table of a multi-size run.
void size_class_lines(const SedRecord& s, std::vector<std::string>& b) {
  // One flag chooses both the heading and the row layout, so the two must be changed together or
  // the values slip out from under their titles.
  const bool shields = transport_formula_row(s).shields;
  if (shields) {
    b.push_back("    Size   Characteristic    Fall        Shields    Critical   Corey Shape");
    b.push_back("    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor");
  } else {
    b.push_back("    Size   Characteristic    Fall      Corey Shape");
    b.push_back("    Class   Diameter,mm   Velocity,m/s   Factor");
  }
  // With the Shields columns the shape factor has three decimals, without them four; the field is
  // 10 wide in both cases.
  for (int k = 1; k <= s.nsed; ++k) {
    std::string r = "   " + I(k, 3) + " ";
    r += "   " + F(s.diam[k] * 1000.0f, 10, 4) + "   " + F(s.wsfall[k], 10, 4);
    if (shields)
      r += "   " + F(s.thetacr_k[k], 10, 4) + "   " + F(s.taucr_k[k], 10, 4) + "  " + F(s.corey_k[k], 10, 3);
    else
      r += "   " + F(s.corey_k[k], 10, 4);
    b.push_back(r);
  }
}

// "   ", k, then the bounds and the diameter of class k in mm.
std::string class_row_head(const SedRecord& s, int k) {
  // Class k lies between dlim[k] and dlim[k + 1], so neighbours share a bound and dlim needs nsed
  // + 1 entries. The head takes 42 characters (3+5+2+8+2+8+2+8+4); the fraction table and the
  // statistics table both build on it, so a change of width here also shifts both sets of
  // headings.
  return "   " + I(k, 5) + "  " + F(s.dlim[k] * 1000.0f, 8, 3) + "  " + F(s.dlim[k + 1] * 1000.0f, 8, 3) + "  " +
         F(s.diam[k] * 1000.0f, 8, 3) + "    ";
}

// Minimum, maximum and mean (percent) of every class in every layer over the active cells.
struct LayerStats {
  // While the cells are scanned mean holds a running sum; it becomes a percentage only in the
  // closing loop of layer_stats.
  Array2<real> lo, hi, mean;  // (class, layer)
};

// Scans the fractions of every cell once for all layers and classes. It needs ncells of at least
// 1: with no cells the start values of plus and minus 1e6 would stay in lo and hi, and the mean
// would divide by zero.
LayerStats layer_stats(const SedRecord& s, int ncells) {
  LayerStats st;
  const int ns = s.nsed, nl = s.nlay;
  st.lo.assign(ns, nl, 1.0e6f);
  st.hi.assign(ns, nl, -1.0e6f);
  st.mean.assign(ns, nl, 0.0f);
  for (int i = 1; i <= ncells; ++i)
    for (int l = 1; l <= nl; ++l)
      for (int k = 1; k <= ns; ++k) {
        // The bed array is indexed (cell, class, layer), the statistics (class, layer).
        const real v = s.pbk(i, k, l);
        st.lo(k, l) = std::min(st.lo(k, l), v);
        st.hi(k, l) = std::max(st.hi(k, l), v);
        st.mean(k, l) += v;
      }
  for (int l = 1; l <= nl; ++l)
    for (int k = 1; k <= ns; ++k) {
      // Fractions become percent here, once the extremes are final. Three cells with 0.2, 0.3 and
      // 0.4 of a class give a minimum of 20, a maximum of 40 and a mean of 30. The mean counts
      // cells equally, with no weight for their area or layer thickness.
      st.lo(k, l) *= 100.0f;
      st.hi(k, l) *= 100.0f;
      st.mean(k, l) = st.mean(k, l) * 100.0f / static_cast<real>(ncells);
    }
  return st;
}

// Prints where the dataset of percentile p came from; pct_index turns the percentile (50, for
// example) into the slot that stores it.
void pct_dataset_lines(const SedBedLayer& l, int p, std::vector<std::string>& b) {
  const SedPctSlot& ps = l.pct(pct_index(p));
  const std::string d = "    D" + std::to_string(p);
  b.push_back(d + " Dataset File:           " + ps.file);
  b.push_back(d + " Dataset Path:           " + ps.path);
}

// Mixing layer, layer limits and the listing of the initial bed layers.
void bed_layer_lines(const SedRecord& s, int ncells, std::vector<std::string>& b) {
  b.push_back("  Mixing Layer");
  // A thickness is shown only for a constant mixing layer. An automatic one is worked out during
  // the run, so there is no single value to list.
  if (s.mixlay_const) {
    b.push_back("    Formulation:                CONSTANT");
    b.push_back("    Thickness:                 " + F(s.mixlay_thick, 6, 2));
  } else {
    b.push_back("    Formulation:                AUTOMATIC");
  }
  b.push_back("  Minimum Layer Thickness:    " + F(s.bedlay_min_thick, 6, 2));
  b.push_back("  Maximum Layer Thickness:    " + F(s.bedlay_max_thick, 6, 2));
  b.push_back("  Number of Bed Layers:         " + I(s.nlay, 2));
  // Taken once before the loop, as each call passes over every cell, layer and class.
  const LayerStats st = layer_stats(s, ncells);
  const int nl = s.nlay;
  for (int l = 1; l <= nl; ++l) {
    const SedBedLayer& r = s.bed_layer[l];
    // A layer without a composition of its own is listed under the nearest layer above that has
    // one. With five layers and compositions given for 1 and 3, the listing shows "1 - 2" and "3 -
    // 5". Such layers ahead of the first composition are not listed.
    if (r.comp_mode == LayerComposition::none) continue;
    // The bound on last + 1 is tested before the layer is read, so the search stops at the deepest
    // layer.
    int last = l;
    while (last + 1 <= nl && s.bed_layer[last + 1].comp_mode == LayerComposition::none) ++last;
    if (last == l)
      b.push_back("   Bed Layer: " + I(l, 2));
    else
      b.push_back("   Bed Layers: " + I(l, 2) + " - " + I(last, 2));
    b.push_back("    Layer Thickness Method:     " + std::string(choice_label(layer_thickness_inputs, r.thick_mode)));
    if (r.thick_mode == LayerThickness::layer_dataset) {
      b.push_back("    Layer Thickness Dataset File:   " + r.thick_file);
      b.push_back("    Layer Thickness Dataset Path:   " + r.thick_path);
    } else {
      b.push_back("    Layer Thickness:          " + F(r.thickness, 6, 2) + " m");
    }
    // The row is used without a null test, so every composition mode other than none must have an
    // entry in layer_composition_inputs.
    const LayerCompositionRow& comp = *choice_row(layer_composition_inputs, r.comp_mode);
    b.push_back("    Composition Method:         " + std::string(comp.label));
    // A zero in the row's percentile list marks an unused place and is skipped.
    for (int p : comp.percentiles)
      if (p != 0) pct_dataset_lines(r, p, b);
    // Adds what the percentile datasets above do not tell; modes fully described by them fall to
    // the default.
    switch (r.comp_mode) {
      case LayerComposition::d50_sigma:
        b.push_back("    Geometric standard deviation:" + F(r.sigma, 6, 3) + " mm");
        break;
      case LayerComposition::size_class_fractions:
        b.push_back("            Lower     Upper  Characteristic  Size Class");
        b.push_back("    Class  bound,mm  bound,mm  diameter,mm   Fraction,% ");
        for (int k = 1; k <= s.nsed; ++k) {
          // The list of fractions may be shorter than the number of classes. With five classes and
          // three fractions, classes 4 and 5 print 0.00.
          const real f = k <= r.fractions.size() ? r.fractions[k] : 0.0f;
          b.push_back(class_row_head(s, k) + "   " + F(f * 100.0f, 8, 2));
        }
        break;
      case LayerComposition::percentiles:
        // Slots count from 1 while pct_list counts from 0, hence slot - 1. The 13 must agree with
        // the length of pct_list and the number of slots in the layer record. Only percentiles
        // that were given are listed.
        for (int slot = 1; slot <= 13; ++slot) {
          const SedPctSlot& ps = r.pct(slot);
          if (!ps.given) continue;
          const std::string d = "    D" + I(pct_list[static_cast<std::size_t>(slot - 1)], 2) + " Dataset";
          b.push_back(d + " File:            " + ps.file);
          b.push_back(d + " Path:            " + ps.path);
        }
        break;
      default: break;
    }
    // These figures come from the bed as built in the cells, unlike the input fractions above, and
    // describe layer l only, even when the heading covers a range.
    if (!comp.stats) continue;
    b.push_back("    Layer grain size distribution summary (all cells)");
    b.push_back("            Lower     Upper  Characteristic   Minimum    Maximum     Mean");
    b.push_back("    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%");
    for (int k = 1; k <= s.nsed; ++k)
      b.push_back(class_row_head(s, k) + "   " + F(st.lo(k, l), 8, 2) + "   " + F(st.hi(k, l), 8, 2) + "   " +
                  F(st.mean(k, l), 8, 2));
  }
}

void slope_and_avalanching_lines(const SedRecord& s, std::vector<std::string>& b) {
  if (s.hardbottom_on) {
    b.push_back("  Hardbottom:                   ON");
    b.push_back("    Hardbottom file:           " + s.hardbottom_file);
    if (!s.hardbottom_path.empty()) b.push_back("    Hardbottom path:           " + s.hardbottom_path);
  } else {
    b.push_back("  Hardbottom:                   OFF");
  }
  if (s.avalanching) {
    // Dividing by 0.017453292 (pi / 180) turns radians into degrees: a stored slope of 0.6249 has
    // an arctangent of 0.5585 rad and prints as 32.00.
    b.push_back("  Avalanching:                  ON");
    // The start-up keeps the critical slope; the angle is printed back in degrees.
    b.push_back("    Repose angle:               " + F(std::atan(s.repose_angle) / 0.017453292f, 6, 2) + " deg");
    b.push_back("    Relaxation coefficient:     " + F(s.aval_relax, 6, 2));
    b.push_back("    Maximum iterations:         " + I(s.aval_max_iter, 3));
  } else {
    b.push_back("  Avalanching:                  OFF");
  }
  b.push_back("  Scaling factors ");
  b.push_back("    Suspended Load:           " + F(s.scale_suspload, 6, 2));
  b.push_back("    Bed Load:                 " + F(s.scale_bedload, 6, 2));
  b.push_back("    Morphologic:              " + F(s.morfac, 6, 2));
  b.push_back("  Bed slope effects");
  b.push_back("    Diffusion coefficient:    " + F(s.bedslope_diff_coef, 6, 2));
  b.push_back("    Transport Correction:       " + std::string(choice_label(bedslope_formulas, s.bedslope_formula)));
  // The two coefficients belong to the Bailard correction and are left out for other formulas.
  if (s.bedslope_formula == BedslopeFormula::bailard) {
    b.push_back("    Bed-load coefficient:     " + F(s.bedslope_coef_bed, 6, 2));
    b.push_back("    Susp-load coefficient:    " + F(s.bedslope_coef_susp, 6, 2));
  }
}

void hiding_and_mixing_lines(const SedRecord& s, std::vector<std::string>& b) {
  // Hiding needs grains of different sizes, either across the cells or among the classes; a run
  // with one uniform size skips the block.
  if (s.var_d50 || !s.singlesize) {
    b.push_back("  Hiding and Exposure");
    b.push_back("    Formulation                 " + std::string(choice_label(hiding_formulas, s.hiding_formula)));
    const HidingFormulaRow* h = choice_row(hiding_formulas, s.hiding_formula);
    // The row may be absent, so it is tested before its coef flag is read.
    if (h && h->coef) b.push_back("    Coefficient:              " + F(s.hiding_coef, 6, 2));
  }
  // True for every formulation except exner. It controls the mixing and total-load correction
  // lines, while the inflow loading factor is printed in either case.
  const bool net = s.sed_formulation != SedFormulation::exner;
  if (net && s.const_mixing) b.push_back("  Constant Mixing Coefficient:" + F(s.mixing_coef, 6, 2));
  if (net && !s.const_mixing) b.push_back("  Schmidt Number:             " + F(s.schmidt_number, 8, 2));
  b.push_back("  Inflow Loading Factor:      " + F(s.sed_inflow_factor, 6, 2));
  if (!net) return;
  // A constant factor needs no concentration profile: sed_correction_factors returns at once for
  // this method, so the number itself is shown and the profile lines are skipped.
  if (s.btk_method == BtkMethod::constant) {
    b.push_back("  Constant Total Load Correction Factor: " + F(s.btk_const, 6, 2));
    return;
  }
  b.push_back("  Concentration profile:        " + std::string(choice_label(btk_methods, s.btk_method)));
  b.push_back("   Note: Used for Total Load Correction Factor");
}

// Takes the whole model because the solver, time scheme, advection and derivative settings live in
// records outside the sediment one.
void numerics_lines(const Model& m, std::vector<std::string>& b) {
  const SedRecord& s = m.sed;
  b.push_back(s.sed_budget ? "  Global Sediment Balance Log:  ON" : "  Global Sediment Balance Log:  OFF");
  b.push_back("  Numerical Methods");
  b.push_back("    Matrix Solver:              " + std::string(choice_label(solver_types, m.solver.solver_type)));
  // The implicit weight is listed only for the three-level scheme.
  if (m.hydro.time.time_levels == TimeLevels::two) {
    b.push_back("    Temporal Scheme:            TWO-LEVEL");
  } else {
    b.push_back("    Temporal Scheme:            THREE-LEVEL");
    b.push_back("    Implicit Weighting Factor:  " + F(m.hydro.set.implicit_weight, 6, 2));
  }
  b.push_back("    Advection Scheme:           " +
              std::string(choice_label(advection_schemes, m.hydro.set.advection_scheme)));
  b.push_back("    Spatial Derivative Scheme:  " + std::string(choice_label(deriv_schemes, m.der.deriv_scheme)));
  // This is an upper limit. The loop in sed_step may end sooner, though iterations_done does not
  // apply its tolerances before half the limit unless the residual is below 1e-13: with a limit of
  // 20, normally from iteration 10.
  b.push_back("    Maximum transport iterations:" + I(s.sed_max_iter, 3));
  if (!s.singlesize) b.push_back("    Maximum bed iterations:    " + I(s.bed_max_iter, 3));
}

}  // namespace

// Builds the block without writing it or changing the model. The values must already be resolved
// by sed_init, since diameters, fall velocities and bed fractions are read as they stand. Each
// helper appends to the same vector, so the order of the calls is the order of the printed text.
std::vector<std::string> sed_summary_lines(const Model& m) {
  const SedRecord& s = m.sed;
  std::vector<std::string> b;
  b.push_back("");
  // With transport off the block ends here, before any class or layer array is read.
  if (!s.sedtrans) {
    b.push_back("Sediment Transport:             OFF");
    return b;
  }
  // Only a starting size to limit reallocation; many bed layers or classes may need more lines and
  // the vector then grows.
  b.reserve(96);
  // Transport and bed change advance with the hydrodynamic step, so both time-step lines show this
  // one value.
  const real dt = m.hydro.time.dt;
  b.push_back("Sediment Transport:             ON");
  b.push_back("  Transport Model:              " + std::string(choice_label(sed_formulations, s.sed_formulation)));
  if (s.sed_formulation == SedFormulation::net) b.push_back("  Max Total-load Conc. Capacity: " + F(s.capacity_max, 8, 2) + " kg/m^3");
  b.push_back("  Transport Capacity Formula:   " + std::string(choice_label(transport_formulas, s.transport_formula)));
  b.push_back("  Timing");
  b.push_back("    Transport Time Step:       " + F(dt, 8, 2) + " sec");
  b.push_back("    Morphologic Time Step:     " + F(dt, 8, 2) + " sec");
  b.push_back("    Morphology Starting Time:  " + F(s.morph_start_hrs, 8, 2) + " hrs");
  if (s.nsed > 1) b.push_back("    Composition Starting Time: " + F(s.bed_comp_start_hrs, 8, 2) + " hrs");
  b.push_back("  Sediment Properties");
  b.push_back("    Density:                   " + F(s.rhosed, 8, 2) + " kg/m^3");
  b.push_back("    Porosity:                 " + F(s.porosity, 6, 2) + " ");
  if (s.singlesize)
    single_size_lines(s, b);
  else
    size_class_lines(s, b);
  adaptation_lines(s, b);
  slope_and_avalanching_lines(s, b);
  hiding_and_mixing_lines(s, b);
  // A single-size run can vary only its D50 over the cells, so it names that dataset. A multi-size
  // run lists its bed layers and their compositions instead.
  if (s.singlesize) {
    if (s.var_d50) {
      // The D50 dataset of a single-size run is kept in the percentile slot of the first bed
      // layer, so that record must exist here.
      const SedPctSlot& d50 = s.bed_layer[1].pct(pct_index(50));
      b.push_back("  Variable D50:                 ON");
      b.push_back("    D50 Dataset File:           " + d50.file);
      b.push_back("    D50 Dataset Path:           " + d50.path);
    } else {
      b.push_back("  Variable D50:                 OFF");
    }
  } else {
    bed_layer_lines(s, m.grid.ncells, b);
  }
  numerics_lines(m, b);
  return b;
}

// Writes the finished lines as one block through the diagnostics record, which is why the model is
// not const here.
void sed_summary_print(Model& m) { diag_write_block(m.diag, sed_summary_lines(m)); }

}  // namespace qel
