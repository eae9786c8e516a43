// Bed composition of one layer: lognormal distributions, percentile-diameter datasets,
// fraction datasets, and class bounds from a median-diameter field. Diameters in mm.
#include "sediment/composition.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/diag.h"
#include "core/numutil.h"
#include "core/strutil.h"
#include "fileio/datasets.h"
#include "records/grid.h"
#include "records/sediment.h"
#include "sediment/datasets.h"

namespace qel {

namespace {

// NaN fails every comparison, so it falls to the floor as well.
real floored(real v, real floor) { return v >= floor ? v : floor; }

// One lognormal fraction builder; s_of(i) gives ln sigma of cell i.
template <class SigmaOf>
void lognormal_fractions(int ncells, int nsed, const Array1<real>& diam, const Array1<real>& dlim,
                         const CellField<real>& d50, SigmaOf s_of, Array3<real>& pbk, int layer) {
  // The class width times the density at its representative diameter stands in for the integral
  // over the class, so the raw fractions need not add up to one and are rescaled afterwards. Cells
  // beyond ncells are left untouched.
  for (int i = 1; i <= ncells; ++i) {
    const real mu = std::log(d50[i]);
    const real s = s_of(i);
    real sum = 0.0f;
    for (int k = 1; k <= nsed; ++k) {
      // The floor keeps the sum above zero. If every class of a cell falls to it, the rescaling
      // gives each class the equal share 1/nsed.
      const real f = floored(lognormal_pdf(diam[k], mu, s) * (dlim[k + 1] - dlim[k]), 1e-20f);
      pbk(i, k, layer) = f;
      sum += f;
    }
    for (int k = 1; k <= nsed; ++k) pbk(i, k, layer) /= sum;
  }
}

}  // namespace

// The low and high quantiles become the geometric centres of the first and last classes, so the
// outermost bounds lie half a step in ln d beyond them. The medians must be positive, and ncells
// at least 1, because their logarithms are taken.
void class_bounds_from_d50_sigma(int ncells, int nsed, const CellField<real>& d50, real sigma, Array1<real>& dlim) {
  real dmin = 1000.0f, dmax = -1000.0f;
  for (int i = 1; i <= ncells; ++i) {
    dmin = std::min(dmin, d50[i]);
    dmax = std::max(dmax, d50[i]);
  }
  const real ls = std::log(sigma);
  const real dlow = lognormal_quantile(0.001f, std::log(dmin), ls);
  const real dhigh = lognormal_quantile(0.98f, std::log(dmax), ls);
  const real lo = std::log(std::max(dlow, 0.05f));
  // There are nsed - 1 steps between the centres of nsed classes; the inner maximum avoids a
  // division by zero for a single class.
  const real step = (std::log(dhigh) - lo) / static_cast<real>(std::max(nsed - 1, 1));
  dlim.assign(nsed + 1, 0.0f);
  // With a low diameter of 0.1, a high one of 1.6 and five classes, the step is ln 2: the bounds
  // start at 0.071 and 0.141 and end at 2.26.
  for (int j = 1; j <= nsed + 1; ++j) dlim[j] = std::exp(lo + (static_cast<real>(j) - 1.5f) * step);
}

void fractions_from_d50_sigma(int ncells, int nsed, const Array1<real>& diam, const Array1<real>& dlim,
                              const CellField<real>& d50, real sigma, Array3<real>& pbk, int layer) {
  const real ls = std::log(sigma);
  lognormal_fractions(ncells, nsed, diam, dlim, d50, [ls](int) { return ls; }, pbk, layer);
}

void fractions_from_d16_d50_d84(int ncells, int nsed, const Array1<real>& diam, const Array1<real>& dlim,
                                const CellField<real>& d16, const CellField<real>& d50, const CellField<real>& d84,
                                Array3<real>& pbk, int layer) {
  // D16 and D84 lie about one standard deviation either side of the median in ln d, so their ratio
  // is sigma squared; 0.1 and 0.4 mm give sigma = 2.
  lognormal_fractions(
      ncells, nsed, diam, dlim, d50, [&](int i) { return std::log(std::sqrt(d84[i] / d16[i])); }, pbk, layer);
}

void fractions_from_d35_d50_d90(int ncells, int nsed, const Array1<real>& diam, const Array1<real>& dlim,
                                const CellField<real>& d35, const CellField<real>& d50, const CellField<real>& d90,
                                Array3<real>& pbk, int layer) {
  // In a lognormal distribution ln(D90 / D35) spans about 1.67 ln sigma, and the exponent is close
  // to the inverse of that.
  lognormal_fractions(
      ncells, nsed, diam, dlim, d50, [&](int i) { return std::log(std::pow(d90[i] / d35[i], 0.61f)); }, pbk,
      layer);
}

void percentile_dataset_error(DiagRecord& d, const std::string& file, const std::string& path) {
  diag_write_block(d, std::vector<std::string>{" ERROR: Could not find percentile dataset ",
                                                    "        File: " + trim_trailing(file),
                                                    "        Path: " + trim_trailing(path),
                                                    " Check input files and restart"});
  diag_console_stop(d, {"Press <RETURN> to continue..."});
}

// Builds the percent-finer curve at each class bound and takes differences between neighbouring
// bounds as fractions. The bounds dlim must be set beforehand, and the diameters should rise with
// the slot number in each cell.
int bed_from_percentiles(SedRecord& s, const GridRecord& g, DiagRecord& diag, int layer) {
  SedBedLayer& rec = s.bed_layer[layer];
  const int n = g.ncells, nt = g.ncells_total, ns = s.nsed;
  int found[13] = {};
  int nfound = 0;
  for (int slot = 1; slot <= 13; ++slot) {
    SedPctSlot& ps = rec.pct(slot);
    if (!ps.given) continue;
    ps.diam.assign(nt, 0.0f);
    if (sed_read_cell_dataset(g, diag, ps.file, ps.path, ps.diam) < 0) {
      ps.given = false;
      percentile_dataset_error(diag, ps.file, ps.path);
    }
    found[nfound++] = slot;
  }
  // With no dataset given, the layer's fractions stay as they were.
  if (nfound == 0) return 0;
  real P[13], D[13];
  Array1<real> c(ns + 1, 0.0f);
  for (int i = 1; i <= n; ++i) {
    for (int q = 0; q < nfound; ++q) {
      P[q] = static_cast<real>(pct_list[static_cast<std::size_t>(found[q] - 1)]);
      D[q] = rec.pct(found[q]).diam[i];
    }
    c.fill(0.0f);
    int m0 = 0;
    for (int l = 1; l <= ns + 1; ++l) {
      const real d = s.dlim[l];
      if (d < D[0]) {
        c[l] = 0.0f;
      } else if (d > D[nfound - 1]) {
        // The bounds rise with l, so the remaining ones are also coarser than the largest
        // diameter. The curve is not extrapolated: it jumps to 0 or 100 outside the given
        // diameters.
        for (int ll = l; ll <= ns + 1; ++ll) c[ll] = 100.0f;
        break;
      } else {
        // The search resumes at the last matched interval, which relies on rising bounds.
        for (int q = m0; q < nfound - 1; ++q) {
          // The strict lower comparison means a matched interval has a width above zero, so the
          // division below is defined.
          if (D[q] < d && d <= D[q + 1]) {
            const real t = std::min(std::max((d - D[q]) / (D[q + 1] - D[q]), 0.0f), 1.0f);
            // With D16 = 0.2 and D50 = 0.4, a bound at 0.3 gives t = 0.5 and 33 percent finer.
            c[l] = (1.0f - t) * P[q] + t * P[q + 1];
            m0 = q;
            break;
          }
        }
      }
    }
    real sum = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      const real f = floored((c[k + 1] - c[k]) / 100.0f, 1e-10f);
      s.pbk(i, k, layer) = f;
      sum += f;
    }
    // The differences telescope, so the sum is essentially the share of the curve between the
    // first and last bounds. A low sum only warns; the fractions are still rescaled to one.
    if (sum < 0.8f)
      diag_print_warning(diag, {"Sum of fractions is less than 0.8", "  Cell: " + std::to_string(i) +
                                                                         "  Bed Layer: " + std::to_string(layer)});
    for (int k = 1; k <= ns; ++k) s.pbk(i, k, layer) /= sum;
  }
  return nfound;
}

std::string fraction_dataset_name(const std::string& path, int k, int layer) {
  // Class 3 of layer 2 adds "_03 (2)" to the path, and class 12 adds "_12 (2)".
  const std::string kk = (k < 10 ? "_0" : "_") + std::to_string(k);
  return trim_trailing(path) + kk + " (" + std::to_string(layer) + ")";
}

void fractions_from_datasets(SedRecord& s, const GridRecord& g, DiagRecord& diag, int layer,
                             const std::string& file, const std::string& path) {
  const int n = g.ncells, nt = g.ncells_total, ns = s.nsed;
  CellField<real> w(nt, 0.0f);
  for (int k = 1; k <= ns; ++k) {
    for (int i = 1; i <= nt; ++i) w[i] = s.pbk(i, k, layer);
    const std::string name = fraction_dataset_name(path, k, layer);
    // The layer text is optional: a file of one layer names its datasets without it. A
    // dataset found under neither name stops (the second read stops when it is missing).
    real time = 0.0f;
    if (read_xmdf_scalar_timestep(g, diag, file, name, 1, time, w) != 0) {
      // The layer text holds the last space of the name, so cutting there leaves spaces within the
      // path intact.
      const std::string bare = name.substr(0, name.rfind(' '));
      if (sed_read_cell_dataset(g, diag, file, bare, w) != 0)
        diag_print_error(diag, {"Could not read bed fraction dataset", "  File: " + trim_trailing(file),
                                "  Path: " + name, "  Path: " + bare});
    }
    for (int i = 1; i <= n; ++i) s.pbk(i, k, layer) = w[i];
  }
  // Rescaling waits until every class has been read, since the sum needs them all.
  for (int i = 1; i <= n; ++i) {
    real sum = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      s.pbk(i, k, layer) = floored(s.pbk(i, k, layer), 1e-20f);
      sum += s.pbk(i, k, layer);
    }
    for (int k = 1; k <= ns; ++k) s.pbk(i, k, layer) /= sum;
  }
}

}  // namespace qel
