// Wave-induced sediment transport between cells: the potential rate of the capacity
// formula, taken from the bed present, moved upwind along the mean wave direction, and its
// net rate per unit bed area added to the exchange term Sb. Also the mixing-layer
// thickness of a rippled bed under waves.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/ftext.h"
#include "records/boundary.h"
#include "core/diag.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "records/sediment.h"
#include "sediment/sedcap.h"
#include "records/spatial.h"
#include "records/waves.h"

namespace qel {

namespace {

// The five console lines of a cell whose wave term turned very large; the run goes on.
void large_term_lines(const SedRecord& s, const GridRecord& g, const FaceField<real>& acoef, DiagRecord& diag, int i,
                      int k) {
  std::ostream& con = *diag.con.out;
  std::string a = " acoef(k,i) ";
  for (int f = 1; f <= g.ncface[i]; ++f) a += ftext::list_field(acoef(i, f));
  con << a << '\n';
  con << " pbk(i,ks,1)" << ftext::list_field(s.pbk(i, k, 1)) << '\n';
  con << " Qws(i,ks)" << ftext::list_field(s.Qws(i, k)) << '\n';
  con << " Ctk(i,ks)" << ftext::list_field(s.Ctk(i, k)) << '\n';
  con << " Ctkstar(i,ks)" << ftext::list_field(s.Ctkstar(i, k)) << '\n';
}

}  // namespace

void sed_wave_transport(SedRecord& s, const GridRecord& g, HydroRecord& hydro, const WaveRecord& w,
                        const InterpRecord& interp, const BndRecord& b, DiagRecord& diag) {
  FlowState& f = hydro.flow;
  FaceField<real>& acoef = f.acoef;
  const FaceField<real>& fintp = interp.fintp;
  const int n = g.ncells, ns = s.nsed;

  // Without the bed-slope diffusion nothing else rebuilds Sb in an iteration.
  if (!s.bedslope_diffusion) s.Sb.fill(0.0f);

  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) s.Qws(i, k) = s.pbk(i, k, 1) * s.qwpot_ik(i, k);

  // Face coefficients: positive where the waves leave the cell through the face.
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k <= g.ncface[j]; ++k) {
      const int nb = g.cell2cell(j, k);
      if (nb <= 0) {
        acoef(j, k) = 0.0f;
        continue;
      }
      real wx = w.wunitx[j], wy = w.wunity[j];
      if (nb <= n) {
        const real r = fintp(j, k);
        wx = (1.0f - r) * wx + r * w.wunitx[nb];
        wy = (1.0f - r) * wy + r * w.wunity[nb];
      }
      acoef(j, k) = static_cast<real>(f.iwet[nb] * f.iwet[j]) * grid_ds(g, j, k) * (grid_fnx(g, j, k) * wx + grid_fny(g, j, k) * wy);
    }
  }

  // Open boundaries: the ghost carries the rate of its cell.
  for (int is = 1; is <= b.nbnd_cellstr; ++is) {
    const BndCellString& str = b.bnd_cellstr[is];
    for (int j = 1; j <= str.ncells; ++j) {
      const int c = str.cells[j];
      const int gh = g.cell2cell(c, str.faces[j]);
      if (gh <= 0) continue;
      for (int k = 1; k <= ns; ++k) s.Qws(gh, k) = s.Qws(c, k);
    }
  }

  // An exposed hard bottom passes nothing to a lower neighbour.
  for (int ih = 1; ih <= s.nhardbottom; ++ih) {
    const int c = s.hardbottom_cells[ih];
    if (g.zb[c] > s.hardbottom[c]) continue;
    for (int k = 1; k <= g.ncface[c]; ++k) {
      const int nb = g.cell2cell(c, k);
      if (nb <= 0) continue;
      if (g.zb[nb] <= s.hardbottom[nb] || g.zb[c] > g.zb[nb]) {
        acoef(c, k) = 0.0f;
        acoef(nb, g.kback(c, k)) = 0.0f;
      }
    }
  }

  // Net rate: what leaves (the cell's own rate through outflow faces) less what arrives
  // (the neighbour's rate through inflow faces), per unit area; a loss erodes (Sb < 0).
  // What crosses a face to a ghost cell leaves the grid (or enters it) and is kept, per
  // class, for the sediment budget.
  const bool budget = s.wave_efflux.size() > static_cast<std::size_t>(ns);
  for (int k = 1; k <= ns; ++k) {
    double out = 0.0;
    for (int i = 1; i <= n; ++i) {
      real P = 0.0f, N = 0.0f;
      for (int fc = 1; fc <= g.ncface[i]; ++fc) {
        const real a = acoef(i, fc);
        const int nb = g.cell2cell(i, fc);
        if (a > 0.0f) {
          P += a;
          if (nb > n) out += static_cast<double>(a) * s.Qws(i, k);
        } else if (a < 0.0f) {
          N += a * s.Qws(nb, k);
          if (nb > n) out += static_cast<double>(a) * s.Qws(nb, k);
        }
      }
      s.Sb(i, k) -= (N + P * s.Qws(i, k)) / g.areap[i];
      if (s.Sb(i, k) > 50.0f) large_term_lines(s, g, acoef, diag, i, k);
    }
    if (budget) s.wave_efflux[static_cast<std::size_t>(k)] = out;
  }
}

real mixing_layer_thickness_waves(real worb, real wper, real d50, real gprime, real min_thick, real max_thick) {
  const real psi = worb * worb / (gprime * d50 + 1e-15f);
  const real A = worb * wper / 6.2831855f;
  real eta = 0.0f;
  if (psi <= 10.0f)
    eta = 0.22f * A;
  else if (psi < 250.0f)
    eta = 2.8e-13f * std::pow(250.0f - psi, 5.0f) * A;
  return std::min(std::max({0.5f * std::max(eta, 142.85715f * d50), 2.0f * d50, min_thick}), max_thick);
}

}  // namespace qel
