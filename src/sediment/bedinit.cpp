// Start-up of a multi-size run: size-class diameters and limits, the composition and
// thickness of every initial bed layer, the mixing layer split off layer 1, d50 and d90.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "records/grid.h"
#include "records/sediment.h"
#include "sediment/choices.h"
#include "sediment/composition.h"
#include "sediment/datasets.h"
#include "sediment/layers.h"
#include "sediment/percentile.h"
#include "sediment/sediment.h"

namespace qel {

namespace {

std::string layer_line(int j) { return "  Bed Layer: " + std::to_string(j); }

// Percentile diameter dataset (mm) of slot `slot` of layer j into `out`; every active cell
// must hold a positive diameter.
void read_diameters(const SedRecord& s, const GridRecord& g, DiagRecord& diag, int j, int p, CellField<real>& out) {
  // p is the percentile number itself, such as 16 or 50, and pct_index turns it into the slot that
  // holds the dataset's file and path.
  const SedPctSlot& ps = s.bed_layer[j].pct(pct_index(p));
  out.assign(g.ncells_total, 0.0f);
  if (ps.file.empty()) diag_print_error(diag, {"Missing D" + std::to_string(p) + " dataset for ", layer_line(j)});
  if (sed_read_cell_dataset(g, diag, ps.file, ps.path, out) < 0) percentile_dataset_error(diag, ps.file, ps.path);
  // The negated comparison refuses NaN as well as zero and negative values. Only cells 1 to ncells
  // are checked; those beyond keep whatever the reader left there.
  for (int i = 1; i <= g.ncells; ++i)
    if (!(out[i] > 0.0f))
      diag_print_error(diag, {"Invalid grain size in percentile dataset", "  File: " + ps.file, "  Path: " + ps.path,
                              "  Cell: " + std::to_string(i), "  Value: " + ftext::list_field(out[i]),
                              "  Grain sizes must be larger than 0 mm"});
}

int given_slots(const SedBedLayer& l) {
  int n = 0;
  for (const SedPctSlot& ps : l.pct_slots) n += ps.given ? 1 : 0;
  return n;
}

// The composition mode of a layer that has none, from its percentile datasets.
void classify_layer(SedRecord& s, DiagRecord& d, int j) {
  // A mode that is already set is left alone, so a second call for the same layer changes nothing.
  // Layer 1 relies on this when its classes are derived from its own distribution before its
  // composition is built.
  SedBedLayer& l = s.bed_layer[j];
  using C = LayerComposition;
  if (l.comp_mode != C::none) return;
  auto has = [&](int p) { return l.pct(pct_index(p)).given; };
  const int n = given_slots(l);
  // With neither datasets nor fractions the mode stays none: an error for layer 1, while a deeper
  // layer later inherits from above.
  if (n == 0) {
    if (!l.fractions.empty()) l.comp_mode = C::size_class_fractions;
  } else if (n == 1) {
    // One dataset is enough only if it is the median and comes with a standard deviation of at
    // least 1, since the spread cannot be had from a single percentile.
    if (!has(50) || l.sigma < 1.0f)
      diag_print_error(d, {"Could not determine bed layer composition mode for ", layer_line(j)});
    l.comp_mode = C::d50_sigma;
  } else if (n == 2) {
    diag_print_error(d, {"Invalid number of input percentile diameter datasets for ", layer_line(j)});
  } else if (n == 3) {
    // The two distribution modes need their median too; any other three are percentiles.
    l.comp_mode = (has(16) && has(50) && has(84))   ? C::d16_d50_d84
                  : (has(35) && has(50) && has(90)) ? C::d35_d50_d90
                                                    : C::percentiles;
  } else {
    l.comp_mode = C::percentiles;
  }
}

// pct_index counts from 1 and pct_present from 0, hence the shift. Flags are only ever raised
// here, so they gather the percentiles of all specified layers.
void mark_present(SedRecord& s, std::initializer_list<int> ps) {
  for (int p : ps) s.pct_present[static_cast<std::size_t>(pct_index(p) - 1)] = true;
}

// Class limits and diameters (mm) derived from layer 1's distribution when no class was
// given a diameter.
void classes_from_layer_1(SedRecord& s, const GridRecord& g, DiagRecord& diag) {
  // This runs before the compositions are built, so layer 1 may not have its mode yet.
  classify_layer(s, diag, 1);
  const SedBedLayer& l = s.bed_layer[1];
  const int n = g.ncells;
  CellField<real> a, b, c;
  real sigma = 0.0f;
  switch (l.comp_mode) {
    case LayerComposition::d50_sigma:
      read_diameters(s, g, diag, 1, 50, b);
      sigma = l.sigma;
      break;
    case LayerComposition::d16_d50_d84:
      read_diameters(s, g, diag, 1, 16, a);
      read_diameters(s, g, diag, 1, 50, b);
      read_diameters(s, g, diag, 1, 84, c);
      // One spread serves the whole grid, taken from the means over the active cells; the address
      // of element 1 skips the unused start of the array. Means of 0.1 mm for D16 and 0.4 mm for
      // D84 give sqrt(4) = 2.
      sigma = std::sqrt(array_mean(n, &c[1]) / array_mean(n, &a[1]));
      break;
    case LayerComposition::d35_d50_d90:
      read_diameters(s, g, diag, 1, 35, a);
      read_diameters(s, g, diag, 1, 50, b);
      read_diameters(s, g, diag, 1, 90, c);
      // The same idea with the wider pair D35 and D90: a ratio of means of 4 gives 4 to the power
      // 0.61, about 2.33.
      sigma = std::pow(array_mean(n, &c[1]) / array_mean(n, &a[1]), 0.61f);
      break;
    default: diag_print_error(diag, {"Cannot determine sediment size class diameters"});
  }
  // Stricter than the check in classify_layer: a value of exactly 1 passes there but means no
  // spread at all, which leaves no range to divide into classes. NaN is refused too.
  if (!(sigma > 1.0f))
    diag_print_error(diag, {"Cannot determine sediment size class diameters",
                            "  Geometric standard deviation: " + ftext::list_field(sigma)});
  class_bounds_from_d50_sigma(n, s.nsed, b, sigma, s.dlim);
  // The loop below writes to size_class up to nsed, so the list is grown first.
  sed_size_class_grow(s);
  for (int k = 1; k <= s.nsed; ++k) {
    // The diameter is the geometric mean of the class limits: 0.1 and 0.4 mm give 0.2 mm. It is
    // also written back to the class record, in mm, as if it had been given there.
    s.diam[k] = std::sqrt(s.dlim[k] * s.dlim[k + 1]);
    s.size_class[k].diameter = s.diam[k];
    s.size_class[k].diam_mode = ClassDiameter::diameter;
  }
}

// Diameters and limits (mm) of the classes as their records give them.
void classes_from_records(SedRecord& s, DiagRecord& d) {
  const int ns = s.nsed;
  for (int k = 1; k <= ns; ++k) {
    const SedSizeClass& c = s.size_class[k];
    switch (c.diam_mode) {
      case ClassDiameter::diameter: s.diam[k] = c.diameter; break;
      case ClassDiameter::limits: s.diam[k] = std::sqrt(c.diam_lower * c.diam_upper); break;
      case ClassDiameter::none: diag_print_error(d, {"Missing grain size for ", "  Size class: " + std::to_string(k)});
    }
  }
  // Limit k is shared by classes k - 1 and k. Between classes given by diameter it is the
  // geometric mean, so 0.2 and 0.8 mm meet at 0.4 mm. A class given by limits sets both of its
  // own, and where two classes set the same limit the later assignment stands; the first and last
  // classes are handled after the loop and so have the final word on theirs.
  for (int k = 2; k <= ns; ++k) {
    const SedSizeClass& c = s.size_class[k];
    if (c.diam_mode == ClassDiameter::diameter) {
      s.dlim[k] = std::sqrt(s.diam[k] * s.diam[k - 1]);
    } else {
      s.dlim[k] = c.diam_lower;
      s.dlim[k + 1] = c.diam_upper;
    }
  }
  const SedSizeClass& c1 = s.size_class[1];
  if (c1.diam_mode == ClassDiameter::diameter) {
    // The outer limit mirrors the inner one about the diameter, so that the diameter stays their
    // geometric mean: 0.2 mm with an inner limit of 0.4 mm gives 0.04 / 0.4 = 0.1 mm. This needs
    // the loop above to have set limit 2, and therefore at least two classes.
    s.dlim[1] = s.diam[1] * s.diam[1] / s.dlim[2];
  } else {
    s.dlim[1] = c1.diam_lower;
    s.dlim[2] = c1.diam_upper;
  }
  const SedSizeClass& cn = s.size_class[ns];
  if (cn.diam_mode == ClassDiameter::diameter) {
    // The same mirroring at the last class: 0.8 mm with an inner limit of 0.4 mm gives 0.64 / 0.4
    // = 1.6 mm.
    s.dlim[ns + 1] = s.diam[ns] * s.diam[ns] / s.dlim[ns];
  } else {
    s.dlim[ns] = cn.diam_lower;
    s.dlim[ns + 1] = cn.diam_upper;
  }
}

// The composition of specified layer j by its (classified) mode.
void layer_composition(SedRecord& s, const GridRecord& g, DiagRecord& diag, int j) {
  SedBedLayer& l = s.bed_layer[j];
  const int n = g.ncells, nt = g.ncells_total, ns = s.nsed;
  classify_layer(s, diag, j);
  CellField<real> a, b, c;
  switch (l.comp_mode) {
    case LayerComposition::none:
      // A deeper layer without a mode is no error here; inherit_composition fills it afterwards.
      if (j == 1) diag_print_error(diag, {"Bed composition for first layer must be specified"});
      break;
    case LayerComposition::d50_sigma:
      mark_present(s, {35, 50, 90});
      // A layer whose mode was already set skips the check in classify_layer, so the standard
      // deviation is tested again.
      if (l.sigma < 1.0f)
        diag_print_error(diag, {"Geometric standard deviation not specified for ", layer_line(j)});
      // The datasets are in mm, and so are diam and dlim at this stage; they are turned into
      // metres only after the last composition is built.
      read_diameters(s, g, diag, j, 50, b);
      fractions_from_d50_sigma(n, ns, s.diam, s.dlim, b, l.sigma, s.pbk, j);
      break;
    case LayerComposition::d16_d50_d84:
    case LayerComposition::d35_d50_d90: {
      const bool d16 = l.comp_mode == LayerComposition::d16_d50_d84;
      // The table row of the mode gives its percentiles in order: the first is the low one, the
      // third the high one, with the median between them.
      const auto& pct = choice_row(layer_composition_inputs, l.comp_mode)->percentiles;
      const int lo = pct[0], hi = pct[2];
      mark_present(s, {lo, 50, hi});
      read_diameters(s, g, diag, j, lo, a);
      read_diameters(s, g, diag, j, 50, b);
      read_diameters(s, g, diag, j, hi, c);
      if (d16)
        fractions_from_d16_d50_d84(n, ns, s.diam, s.dlim, a, b, c, s.pbk, j);
      else
        fractions_from_d35_d50_d90(n, ns, s.diam, s.dlim, a, b, c, s.pbk, j);
      break;
    }
    case LayerComposition::size_class_fractions: {
      mark_present(s, {35, 50, 90});
      // A layer given its fractions by the card that lists the fractions of layer 1 only takes
      // layer 1's list.
      if (l.fractions.size() < ns && j > 1) l.fractions = s.bed_layer[1].fractions;
      if (l.fractions.size() < ns)
        diag_print_error(diag, {"Could not read sediment size class fractions ", " for bed layer " + std::to_string(j)});
      // Only the first ns entries count, and they are scaled to add up to 1, so percentages serve
      // as well as fractions: 20, 30 and 50 become 0.2, 0.3 and 0.5.
      real sum = 0.0f;
      for (int k = 1; k <= ns; ++k) sum += l.fractions[k];
      if (!(sum > 0.0f))
        diag_print_error(diag, {"Sediment size class fractions add up to 0", layer_line(j)});
      for (int k = 1; k <= ns; ++k) l.fractions[k] /= sum;
      for (int i = 1; i <= nt; ++i)
        for (int k = 1; k <= ns; ++k) s.pbk(i, k, j) = l.fractions[k];
      break;
    }
    case LayerComposition::fractions_dataset:
      mark_present(s, {35, 50, 90});
      fractions_from_datasets(s, g, diag, j, l.frac_file, l.frac_path);
      break;
    case LayerComposition::percentiles: {
      for (int slot = 1; slot <= 13; ++slot)
        if (l.pct(slot).given) s.pct_present[static_cast<std::size_t>(slot - 1)] = true;
      if (bed_from_percentiles(s, g, diag, j) == 0)
        diag_print_error(diag, {"Invalid number of input percentile diameter datasets for ", layer_line(j)});
      break;
    }
  }
}

// Layer j takes the composition of the nearest layer above it that has one.
void inherit_composition(SedRecord& s, const GridRecord& g, int j) {
  SedBedLayer& l = s.bed_layer[j];
  if (l.comp_mode != LayerComposition::none) return;
  // Layers are visited downwards and each one filled here also takes over a mode, so it can be the
  // source for the next. With layers 1 and 4 specified, 2 and 3 end up with the composition of 1,
  // and 5 with that of 4.
  int src = j - 1;
  while (src >= 1 && s.bed_layer[src].comp_mode == LayerComposition::none) --src;
  if (src < 1) return;
  const SedBedLayer& from = s.bed_layer[src];
  const int nt = g.ncells_total, ns = s.nsed;
  for (int i = 1; i <= nt; ++i)
    for (int k = 1; k <= ns; ++k) s.pbk(i, k, j) = s.pbk(i, k, src);
  l.comp_mode = from.comp_mode;
  l.sigma = from.sigma;        // part of a D50_SIGMA composition, listed with the layer
  l.fractions = from.fractions;  // listed with a SIZE_CLASS_FRACTIONS layer
  l.frac_file = from.frac_file;
  l.frac_path = from.frac_path;
  for (int slot = 1; slot <= 13; ++slot) {
    l.pct(slot).file = from.pct(slot).file;
    l.pct(slot).path = from.pct(slot).path;
    l.pct(slot).given = from.pct(slot).given;
  }
}

// Initial thickness of every layer.
void layer_thicknesses(SedRecord& s, const GridRecord& g, DiagRecord& diag) {
  const int n = g.ncells, nt = g.ncells_total, nl = s.nlay;
  s.db.assign(nt, nl, 0.0f);
  CellField<real> w(nt, 0.0f);
  for (int j = 1; j <= nl; ++j) {
    SedBedLayer& l = s.bed_layer[j];
    auto fill = [&](real v) {
      for (int i = 1; i <= nt; ++i) s.db(i, j) = v;
    };
    switch (l.thick_mode) {
      case LayerThickness::constant: fill(l.thickness); break;
      // A negative thickness counts as not given and falls back to the largest layer thickness.
      case LayerThickness::layer_thickness: fill(l.thickness >= 0.0f ? l.thickness : s.bedlay_max_thick); break;
      case LayerThickness::layer_dataset:
        // The work field is shared by all layers, so it is cleared to keep values of an earlier
        // dataset out of this one.
        for (int i = 1; i <= nt; ++i) w[i] = 0.0f;
        if (sed_read_cell_dataset(g, diag, l.thick_file, l.thick_path, w) != 0)
          diag_print_error(diag, {"Problem reading bed layer thickness dataset", "  File: " + l.thick_file,
                                  "  Path: " + l.thick_path});
        // Zero is allowed, as an empty layer; negative values and NaN are not.
        for (int i = 1; i <= n; ++i)
          if (!(w[i] >= 0.0f))
            diag_print_error(diag, {"Invalid bed layer thickness in dataset", "  File: " + l.thick_file,
                                    "  Path: " + l.thick_path, "  Cell: " + std::to_string(i),
                                    "  Value: " + ftext::list_field(w[i]), "  Thicknesses must not be negative"});
        for (int i = 1; i <= nt; ++i) s.db(i, j) = w[i];
        break;
      case LayerThickness::none:
        if (j == 1) {
          fill(s.bedlay_max_thick);
          l.thickness = s.bedlay_max_thick;
          break;
        }
        // The search passes over layers without a thickness of their own but stops at layer 1 at
        // the latest. If layer 1 has none either, this layer gets the largest thickness and is
        // marked constant, which makes it a source for the layers below.
        int src = j - 1;
        while (src > 1 && s.bed_layer[src].thick_mode == LayerThickness::none) --src;
        if (s.bed_layer[src].thick_mode != LayerThickness::none) {
          // The copy is made cell by cell, so a thickness read from a dataset carries over with
          // its variation in space.
          for (int i = 1; i <= nt; ++i) s.db(i, j) = s.db(i, src);
          l.thickness = s.bed_layer[src].thickness;  // listed with the layer
        } else {
          fill(s.bedlay_max_thick);
          l.thickness = s.bedlay_max_thick;
          l.thick_mode = LayerThickness::constant;
        }
        break;
    }
  }
  // The split reads the old thicknesses from db1 while it overwrites db, so both must start out
  // equal.
  s.db1 = s.db;
}

// The mixing layer is split off layer 1 where layer 1 is thick enough for both parts;
// the two deepest layers merge to keep the number of layers.
void split_mixing_layer(SedRecord& s, const GridRecord& g) {
  const int n = g.ncells, ns = s.nsed, nl = s.nlay;
  const real tmin = s.bedlay_min_thick;
  // The mixing layer depends on the median diameter, so d50 has to be known, in metres, before
  // this call.
  for (int i = 1; i <= n; ++i) s.db(i, 1) = mixing_layer_thickness_of(s, s.d50[i]);
  for (int i = 1; i <= n; ++i) {
    const real T = s.db1(i, 1);
    // A layer 2 thinner than the minimum (or negative) would be left by the split.
    if (T + 1e-6f < 2.0f * tmin || T - s.db(i, 1) < tmin) {
      // The cell is not split: layer 1 keeps its full thickness, and the deeper layers stay as
      // they were, without merging.
      s.db(i, 1) = T;
      continue;
    }
    // Thicknesses 0.5, 1, 1, 2, 3 with a mixing layer of 0.1 become 0.1, 0.4, 1, 1, 5: the total
    // of 7.5 is kept. The merge has to come first, because the shift below overwrites layer nl -
    // 1.
    s.db(i, nl) = s.db1(i, nl - 1) + s.db1(i, nl);
    // Two empty deepest layers merge into an empty one that keeps the deepest layer's
    // fractions (a mean weighted by no thickness at all has no value).
    if (s.db(i, nl) > 0.0f)
      for (int k = 1; k <= ns; ++k)
        s.pbk(i, k, nl) = (s.pbk(i, k, nl - 1) * s.db1(i, nl - 1) + s.pbk(i, k, nl) * s.db1(i, nl)) / s.db(i, nl);
    // The shift runs from the bottom up because the fractions move in place; going down, layer 2
    // would be copied into every layer beneath it.
    for (int j = nl - 2; j >= 2; --j) {
      s.db(i, j + 1) = s.db1(i, j);
      for (int k = 1; k <= ns; ++k) s.pbk(i, k, j + 1) = s.pbk(i, k, j);
    }
    s.db(i, 2) = T - s.db(i, 1);
    // Both parts of the old layer 1 have its fractions, so pbk1, d50 and d90, formed before the
    // split, still hold for the new layer 1.
    for (int k = 1; k <= ns; ++k) s.pbk(i, k, 2) = s.pbk(i, k, 1);
  }
  s.db1 = s.db;
}

}  // namespace

// The order of the steps matters: classes before compositions, compositions and conversion to
// metres before d50 and d90, and those and the thicknesses before the split of the mixing layer.
void sed_init_multi_size(SedRecord& s, const GridRecord& g, DiagRecord& diag) {
  const int n = g.ncells, nt = g.ncells_total;
  s.singlesize = false;
  // Fewer than two classes become five, and fewer than five layers become five; the class limits
  // and the layer merge above rely on more than one of each.
  if (s.nsed < 2) s.nsed = 5;
  if (s.nlay < 5) s.nlay = 5;
  sed_bed_layer_grow(s);
  // With a minimum of 0.05 and a given maximum of 0.1, the maximum is raised to 0.25, so a layer
  // that falls back to it is well above twice the minimum that the split asks for.
  s.bedlay_max_thick = std::max(s.bedlay_max_thick, 5.0f * s.bedlay_min_thick);
  if (s.mixlay_const) s.mixlay_thick = std::max(s.mixlay_thick, s.mixlay_min_thick);
  const int ns = s.nsed, nl = s.nlay;
  s.diam.assign(ns, 0.0f);
  s.dlim.assign(ns + 1, 0.0f);

  // A layer with percentile datasets counts as specified.
  for (SedBedLayer& l : s.bed_layer)
    if (given_slots(l) > 0) l.specified = true;

  // A single class with a diameter or limits is enough to take all classes from their records; any
  // class left without either is then an error.
  bool any_diameter = false;
  for (const SedSizeClass& c : s.size_class) any_diameter = any_diameter || c.diam_mode != ClassDiameter::none;
  if (any_diameter) {
    sed_size_class_grow(s);
    classes_from_records(s, diag);
  } else {
    classes_from_layer_1(s, g, diag);
  }

  s.dzbk.assign(nt, ns, 0.0f);
  s.pbk.assign(nt, ns, nl, 0.0f);
  s.pbk1.assign(nt, ns, 0.0f);
  s.pbk_exch.assign(nt, ns, 0.0f);
  s.pbk_rem.assign(nt, ns, 0.0);
  s.pbk_rem1.assign(nt, ns, 0.0);
  s.pbk2_rem.assign(nt, ns, 0.0);
  s.db2_rem.assign(nt, 0.0);
  for (int j = 1; j <= nl; ++j)
    if (s.bed_layer[j].specified) layer_composition(s, g, diag, j);
  // Catches a layer 1 that was not specified at all, which the loop above passes over. The layers
  // below need it as their last source.
  if (s.bed_layer[1].comp_mode == LayerComposition::none)
    diag_print_error(diag, {"Bed composition for first layer must be specified"});
  for (int j = 2; j <= nl; ++j) inherit_composition(s, g, j);

  // From here on diam and dlim are in metres, while the class records keep mm. A limit of 0.25 mm
  // becomes 0.00025 m, with a logarithm of about -8.29.
  for (int k = 1; k <= ns; ++k) s.diam[k] /= 1000.0f;
  s.lndlim.assign(ns + 1, 0.0f);
  for (int l = 1; l <= ns + 1; ++l) {
    s.dlim[l] /= 1000.0f;
    s.lndlim[l] = std::log(s.dlim[l]);
  }
  for (int i = 1; i <= nt; ++i)
    for (int k = 1; k <= ns; ++k) s.pbk1(i, k) = s.pbk(i, k, 1);
  diameter_percentile(s, n, 50, s.d50);
  diameter_percentile(s, n, 90, s.d90);

  layer_thicknesses(s, g, diag);
  split_mixing_layer(s, g);

  // The one-dimensional work arrays are as long as the larger of the two counts, so they can be
  // indexed by class or by layer.
  const int nw = std::max(ns, nl);
  s.lay_t.assign(nw, 0.0f);
  s.lay_o.assign(nw, 0.0f);
  s.lay_q.assign(nw, 0.0f);
  s.lay_x.assign(nw, 0.0);
  s.lay_p.assign(nl, ns, 0.0f);
  s.lay_pn.assign(nl, ns, 0.0f);
}

}  // namespace qel
