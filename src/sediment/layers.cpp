// The layered bed of multi-size runs: the mixing-layer thickness, the exchange of every
// class between the water column and the mixing layer, and the layer bookkeeping below it.
#include <algorithm>
#include <cmath>

#include "records/grid.h"
#include "records/hydro.h"
#include "sediment/layers.h"
#include "records/sediment.h"
#include "sediment/sedcap.h"
#include "records/waves.h"

namespace qel {

real mixing_layer_thickness_of(const SedRecord& s, real d50) {
  if (s.mixlay_const) return std::min(std::max(s.mixlay_thick, 2.0f * d50), s.bedlay_max_thick);
  // Half the height of a current bedform of 142.85715 d50.
  return std::min(std::max({71.42857f * d50, 2.0f * d50, s.mixlay_min_thick}), s.bedlay_max_thick);
}

void mixing_layer_thickness(SedRecord& s, int n, const WaveRecord& w, bool run_has_waves) {
  // With waves the mixing layer is half the larger of the wave-ripple and the current
  // bedform height.
  const bool waves = !s.mixlay_const && run_has_waves && w.Worb.size() >= n && w.Wper.size() >= n;
  if (waves) {
    for (int i = 1; i <= n; ++i)
      s.db(i, 1) = mixing_layer_thickness_waves(w.Worb[i], w.Wper[i], s.d50[i], s.sgd_gprime, s.mixlay_min_thick,
                                                s.bedlay_max_thick);
    return;
  }
  for (int i = 1; i <= n; ++i) s.db(i, 1) = mixing_layer_thickness_of(s, s.d50[i]);
}

void bed_layer_update(SedRecord& s, const GridRecord& g, const HydroRecord& hydro) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells, ns = s.nsed;
  const real tm = s.morfac * hydro.time.dt;
  const real R = s.rhosed * s.solid_frac;
  Array1<real>& t_k = s.lay_t;  // per class: t / u
  Array1<real>& o_k = s.lay_o;  // per class: o / u
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 0) {
      s.dzb[i] = 0.0f;
      for (int k = 1; k <= ns; ++k) s.dzbk(i, k) = 0.0f;
      continue;
    }
    const real d = s.db(i, 1), d1 = s.db1(i, 1);
    // The bottom of the mixing layer moved up or stood (by the last bed change): the
    // material crossing it is the previous mixing layer's, else layer 2's.
    const bool up = s.dzb[i] - d + d1 >= 0.0f;
    real sum_t = 0.0f, sum_o = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      s.pbk_exch(i, k) = up ? s.pbk1(i, k) : s.pbk(i, k, 2);
      const real cp = s.Ctkstar(i, k) / s.pbk(i, k, 1);
      const real a = s.alphat[i] * s.wsfall[k];
      const real u = a * tm * cp + R * d;
      const real t =
          tm * (s.Sb(i, k) * d + a * (s.Ctk(i, k) * d - cp * (s.pbk_exch(i, k) * (d - d1) + s.pbk1(i, k) * d1)));
      const real o = s.pbk_exch(i, k) * tm * a * cp;
      t_k[k] = t / u;
      o_k[k] = o / u;
      sum_t += t_k[k];
      sum_o += o_k[k];
    }
    const real dzb = sum_t / (1.0f - sum_o);
    s.dzb[i] = dzb;
    real sum_p = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      s.dzbk(i, k) = o_k[k] * dzb + t_k[k];
      const real p_old = s.pbk(i, k, 1);
      const real p_new = (s.pbk1(i, k) * d1 + s.dzbk(i, k) - s.pbk_exch(i, k) * (dzb - d + d1)) / d;
      // Half relaxation: the fractions and the bed change converge together over the iterations.
      const real p = 0.5f * (p_new + p_old);
      s.lay_q[k] = p_old;
      s.pbk(i, k, 1) = p >= 1e-20f ? p : 1e-20f;
      sum_p += s.pbk(i, k, 1);
    }
    for (int k = 1; k <= ns; ++k) {
      s.pbk(i, k, 1) /= sum_p;
      s.pbk_err = std::max(s.pbk_err, std::fabs(s.pbk(i, k, 1) - s.lay_q[k]));
    }
  }
}

void mixing_layer_keep_classes(SedRecord& s, const GridRecord& g, const HydroRecord& hydro) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells, ns = s.nsed;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 0) continue;
    const dreal d = s.db(i, 1), d1 = s.db1(i, 1);
    const dreal rise = static_cast<dreal>(s.dzb[i]) - d + d1;  // of the bottom of the layer
    // The iterations relax the fractions toward this balance; the relaxed value of the
    // last one would move a little of one class into the others.
    auto balance = [&](int k) {
      const dreal q = static_cast<dreal>(s.pbk1(i, k)) + s.pbk_rem1(i, k);
      const dreal p = (q * d1 + static_cast<dreal>(s.dzbk(i, k)) - static_cast<dreal>(s.pbk_exch(i, k)) * rise) / d;
      return std::max(p, 1e-20);
    };
    dreal sum = 0.0;
    for (int k = 1; k <= ns; ++k) sum += balance(k);
    for (int k = 1; k <= ns; ++k) {
      const dreal p = balance(k) / sum;
      s.pbk(i, k, 1) = static_cast<real>(p);
      s.pbk_rem(i, k) = p - static_cast<dreal>(s.pbk(i, k, 1));
    }
  }
}

void bed_layers_adjust(SedRecord& s, const GridRecord& g, const HydroRecord& hydro) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells, ns = s.nsed, nl = s.nlay;
  const real tmin = s.bedlay_min_thick, tmax = s.bedlay_max_thick;
  // Per cell: the old stack (t, p) and the new one (tn, pn); pn(1, k) holds layer 2's
  // fractions after the exchange.
  Array1<real>& t = s.lay_t;
  Array1<real>& tn = s.lay_o;
  Array2<real>& p = s.lay_p;
  Array2<real>& pn = s.lay_pn;
  // Layer 2's thickness and fractions are formed in double with their remainders, which
  // keep what a step adds below the single-precision spacing of the layer.
  Array1<dreal>& x = s.lay_x;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 0) {
      for (int l = 1; l <= nl; ++l) s.db(i, l) = s.db1(i, l);
      continue;
    }
    for (int l = 1; l <= nl; ++l) {
      t[l] = s.db1(i, l);
      tn[l] = t[l];
      for (int k = 1; k <= ns; ++k) p(l, k) = pn(l, k) = s.pbk(i, k, l);
    }
    const dreal F = static_cast<dreal>(t[2]) + s.db2_rem[i];
    const dreal G = static_cast<dreal>(s.dzb[i]) - s.db(i, 1) + s.db1(i, 1);
    dreal H = F + G;
    if (H > 0.0) {
      for (int k = 1; k <= ns; ++k) {
        x[k] = (G * s.pbk_exch(i, k) + F * (p(2, k) + s.pbk2_rem(i, k))) / H;
        pn(2, k) = static_cast<real>(x[k]);
      }
    } else {
      // Erosion deeper than layer 2: the rest comes from layers 3, 4, ... in turn, and the
      // emptied layers leave the stack (the bottom layer is repeated to refill it).
      real deficit = static_cast<real>(-H);
      int first = 3;
      while (first <= nl && deficit > 0.0f) {
        const real take = std::min(deficit, t[first]);
        t[first] -= take;
        deficit -= take;
        if (t[first] > 0.0f) break;
        ++first;
      }
      first = std::min(first, nl);
      for (int l = 3; l <= nl; ++l) {
        const int from = std::min(l - 3 + first, nl);
        tn[l] = t[from];
        for (int k = 1; k <= ns; ++k) pn(l, k) = p(from, k);
      }
      for (int l = 3; l <= nl; ++l) {
        t[l] = tn[l];
        for (int k = 1; k <= ns; ++k) {
          p(l, k) = pn(l, k);
          pn(2, k) = p(3, k);
        }
      }
      H = 0.0;
      for (int k = 1; k <= ns; ++k) x[k] = pn(2, k);
    }
    dreal t2 = H;  // the new layer 2
    if (H >= tmin && H <= tmax) {
      // Layer 2 within its limits: the deeper layers stay.
    } else if (H > tmax) {
      // Too thick: the two lowest layers merge and layer 2 splits.
      tn[nl] = t[nl - 1] + t[nl];
      for (int k = 1; k <= ns; ++k)
        pn(nl, k) = tn[nl] > 0.0f ? (t[nl - 1] * p(nl - 1, k) + t[nl] * p(nl, k)) / tn[nl] : p(nl, k);
      for (int l = 3; l <= nl - 2; ++l) {
        tn[l + 1] = t[l];
        for (int k = 1; k <= ns; ++k) pn(l + 1, k) = p(l, k);
      }
      for (int k = 1; k <= ns; ++k) pn(3, k) = pn(2, k);
      if (G > tmin) {
        t2 = G;
        tn[3] = static_cast<real>(F);
      } else {
        t2 = 0.5 * H;
        tn[3] = static_cast<real>(t2);
      }
    } else {
      // Too thin: layer 3 merges into it.
      const dreal tm = H + t[3];
      for (int k = 1; k <= ns; ++k) {
        x[k] = tm > 0.0 ? (t[3] * static_cast<dreal>(p(3, k)) + H * x[k]) / tm : p(3, k);
        pn(2, k) = static_cast<real>(x[k]);
      }
      t2 = tm;
      if (t[nl] < tmax) {
        // The bottom layer is repeated: an inexhaustible substrate.
        for (int l = 3; l <= nl - 1; ++l) {
          tn[l] = t[l + 1];
          for (int k = 1; k <= ns; ++k) pn(l, k) = p(l + 1, k);
        }
        tn[nl] = t[nl];
      } else {
        for (int l = 3; l <= nl - 2; ++l) {
          tn[l] = t[l + 1];
          for (int k = 1; k <= ns; ++k) pn(l, k) = p(l + 1, k);
        }
        tn[nl - 1] = tn[nl] = 0.5f * t[nl];
        for (int k = 1; k <= ns; ++k) pn(nl - 1, k) = p(nl, k);
      }
    }
    tn[2] = static_cast<real>(t2);
    s.db2_rem[i] = t2 - static_cast<dreal>(tn[2]);
    for (int k = 1; k <= ns; ++k) s.pbk2_rem(i, k) = x[k] - static_cast<dreal>(pn(2, k));
    for (int l = 2; l <= nl; ++l) {
      s.db(i, l) = tn[l];
      for (int k = 1; k <= ns; ++k) s.pbk(i, k, l) = pn(l, k);
    }
  }
}

}  // namespace qel
