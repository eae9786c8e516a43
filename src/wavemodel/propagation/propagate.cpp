// Propagation driver: the forward march over the columns of the local grid with its
// limiters and multi-column steps, the wave parameters of every results column, the
// radiation stresses of a column and the wave forces.
#include "wavemodel/propagation/propagate.h"

#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "model/model.h"
#include "waves/formulas/formulas.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// Wave parameters of results column r; returns the cell of the largest height.
int wave_parameters(Model& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int nj = w.wm_nj_loc, nf = w.wm_nfw;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  ColumnSpectrum& e = w.row_spec;
  const std::string col = ftext::format_record("('Column ',I0)", {ftext::FormatValue((long long)r)})[0];
  say(m, col);
  if (r % 10 == 0) echo_only(m, col);
  // Heights and breaking.
  real hbig = 0.0f, sum = 0.0f;
  int cbig = std::max(1, nj / 2), count = 0;
  int mb = static_cast<int>((w.pi2 + 0.0f - w.wm_dtheta) / w.wm_dtheta + 1.5f);
  mb = std::clamp(mb, jd1, jd2);
  for (int j = 1; j <= nj; ++j) {
    if (w.wm_hloc(r, j) < 0.01f) continue;
    real h = 4.0f * std::sqrt(std::max(w.row_m0(j), 1e-15f));
    bool capped = false;
    if (r > 1) {
      const real k = std::fabs(w.row_k(j, w.wm_kpeak, mb));
      const real hmax = wave_height_max(w.wm_hloc(r, j), 0.0f, k);
      if (h / 1.4142135f >= 1.01f * hmax) {
        const real q = hmax / (h / 1.4142135f);
        const real q2 = q * q;
        for (int mm = jd1; mm <= jd2; ++mm)
          for (int f = 1; f <= nf; ++f) e(j, f, mm) *= q2;
        h = 1.4142135f * hmax;
        w.wm_ibr(r, j) = 1;
        capped = true;
      }
    }
    if (!capped && w.wm_ibr(r, j) != 1) {
      // Land near: flagged as breaking.
      for (int rr = r; rr <= std::min(r + 3, w.wm_ni_loc) && w.wm_ibr(r, j) != 1; ++rr)
        for (int jj = std::max(j - 3, 1); jj <= std::min(j + 3, nj); ++jj) {
          if (!(w.wm_hloc(rr, jj) < 0.01f && w.wm_celltype(rr, jj) != -1)) continue;
          const int di = rr - r, dj = jj - j;
          const real dist = (static_cast<real>(di) * w.wm_dx_loc(r)) * (static_cast<real>(di) * w.wm_dx_loc(r)) +
                            (static_cast<real>(dj) * w.wm_dy_loc(j)) * (static_cast<real>(dj) * w.wm_dy_loc(j));
          if (di * di + dj * dj <= 2 || 10.0f * h * h >= std::trunc(dist)) {
            w.wm_ibr(r, j) = 1;
            break;
          }
        }
    }
    w.wm_hpass(r, j) = h;
    if (w.ipass == 1) w.wm_hcomp(r, j) = h;
    if (h > hbig) {
      hbig = h;
      cbig = j;
    }
    if (h > 0.005f) {
      sum += h;
      ++count;
    }
    w.row_hs(j) = h;
  }
  // Frequency spectra and direction sums of every cell, the cells side by side in memory
  // (each sum still runs in bin or frequency order).
  real* const acc = &w.par_acc(1) - 1;
  real* const best = &w.par_best(1) - 1;
  real* const dss = &w.par_ss(1) - 1;
  real* const dsc = &w.par_sc(1) - 1;
  for (int f = 1; f <= nf; ++f) {
    for (int j = 1; j <= nj; ++j) acc[j] = 0.0f;
    for (int mm = jd1; mm <= jd2; ++mm) {
      const real* ec = e.cells(f, mm) - 1;
      for (int j = 1; j <= nj; ++j) acc[j] += ec[j];
    }
    for (int j = 1; j <= nj; ++j) w.fspec(j, f) = acc[j];
  }
  for (int j = 1; j <= nj; ++j) {
    w.row_peakdir(j) = w.wm_wind_dir;
    best[j] = dss[j] = dsc[j] = 0.0f;
  }
  for (int mm = jd1; mm <= jd2; ++mm) {
    for (int j = 1; j <= nj; ++j) acc[j] = 0.0f;
    for (int f = 1; f <= nf; ++f) {
      const real* ec = e.cells(f, mm) - 1;
      for (int j = 1; j <= nj; ++j) acc[j] += ec[j];
    }
    const real th = w.wm_theta(mm), sn = w.wm_sind(mm), cs = w.wm_cosd(mm);
    for (int j = 1; j <= nj; ++j) {
      const real dm = acc[j];
      if (dm > best[j]) {
        best[j] = dm;
        w.row_peakdir(j) = th;
      }
      dss[j] += dm * sn;
      dsc[j] += dm * cs;
    }
  }
  // Frequency, period and directions.
  for (int j = 1; j <= nj; ++j) {
    w.row_fp(j) = w.wm_freq(nf);
    real fmax = 0.0f;
    int kp = nf;
    for (int f = nf; f >= 1; --f) {
      const real ff = w.fspec(j, f);
      if (w.wm_freq(f) >= 0.04f && ff > fmax) {
        fmax = ff;
        kp = f;
        w.row_fp(j) = w.wm_freq(f);
      }
    }
    // Peak sharpness of the run-up work.
    real qsharp = 0.0f;
    if (o.irs >= 2)
      for (int f = 1; f <= nf; ++f) qsharp += w.fspec(j, f) * w.fspec(j, f) * w.wm_freq(f) / w.wm_df(f);
    // Swell and sea: frequencies 1..ks and ks + 1..nf.
    int ks = 0;
    real hs_old = 0.0f, hw_old = 0.0f;
    if (o.iwet < 0) {
      if (w.row_fp(j) > 0.09f) {
        ks = nf;
        for (int f = 1; f <= nf; ++f)
          if (w.wm_freq(f) > 0.09f) {
            ks = f == 1 ? 0 : f;
            break;
          }
      } else {
        ks = kp;
        if (kp + 1 < nf && w.wm_freq(kp + 1) <= 0.11f) ks = kp + 1;
      }
      real es = 0.0f, ms = 0.0f, ew = 0.0f, mw = 0.0f;
      for (int f = 1; f <= nf; ++f) {
        real& e1 = f <= ks ? es : ew;
        real& m1 = f <= ks ? ms : mw;
        e1 += w.fspec(j, f);
        m1 += w.fspec(j, f) * w.wm_freq(f);
      }
      real hs = std::sqrt(16.0f * es), hw = std::sqrt(16.0f * ew);
      real ts = es <= 1e-4f ? 10.0f : es / ms, tw = ew <= 1e-4f ? 1.0f : ew / mw;
      hs_old = w.wm_hswell(r, j);
      hw_old = w.wm_hsea(r, j);
      if (w.ipass == 2) {
        auto merge = [](real ho, real to, real& h, real& t) {
          t = (to * ho * ho + t * h * h) / (h * h + 0.01f + ho * ho);
          h = std::sqrt(h * h + ho * ho);
        };
        merge(hs_old, w.wm_tswell(r, j), hs, ts);
        merge(hw_old, w.wm_tsea(r, j), hw, tw);
      }
      w.wm_hswell(r, j) = hs;
      w.wm_tswell(r, j) = ts;
      w.wm_hsea(r, j) = hw;
      w.wm_tsea(r, j) = tw;
    }
    // Smoothed heights of the run-up work.
    if (o.irs >= 2 && w.wm_ibr(r, j) == 0 && w.wm_hpass(r, j) > 0.001f) {
      const real hp = w.wm_hpass(r, j);
      const real m0 = (hp / 4.0f) * (hp / 4.0f);
      const real qp = 2.0f * qsharp / (m0 * m0);
      w.hq(j) = 0.5f * (hp / std::sqrt(qp) + w.hq(j));
      if (std::fabs(w.sm_a(j) - hp) < 0.05f * w.sm_a(j)) w.sm_a(j) = 0.5f * (w.sm_a(j) + hp);
      w.sm_b(j) = 0.6666f * hp + 0.3333f * w.sm_b(j);
    }
    const real tp = 1.0f / w.row_fp(j);
    real t = tp;
    if (w.wm_struct_met == 0 && w.wm_hs0 < 0.3f && w.wm_wind_speed > 0.1f) {
      t = std::min(tp, std::max(1.0f, 0.5f * (std::sqrt(w.wm_hpass(r, j) / 0.04f) + 1.0f / w.wm_freq(nf))));
      w.row_fp(j) = 1.0f / t;
    }
    w.wm_period(r, j) = t;
    const real ss = dss[j], sc = dsc[j];
    const real th = (ss == 0.0f && sc == 0.0f) ? 0.0f : std::atan2(ss, sc);
    w.row_meandir(j) = th;
    if (w.ipass == 1) {
      w.wm_dcomp(r, j) = th;
      w.wm_tcomp(r, j) = t;
    }
    w.wm_dir(r, j) = th / (w.pi / 180.0f);
    if (o.iwet < 0) {
      real ss_s = 0.0f, sc_s = 0.0f, ss_w = 0.0f, sc_w = 0.0f, es = 0.0f, ew = 0.0f;
      for (int mm = jd1; mm <= jd2; ++mm) {
        real ds = 0.0f, dw = 0.0f;
        for (int f = 1; f <= nf; ++f) (f <= ks ? ds : dw) += e(j, f, mm);
        ss_s += ds * w.wm_sind(mm);
        sc_s += ds * w.wm_cosd(mm);
        ss_w += dw * w.wm_sind(mm);
        sc_w += dw * w.wm_cosd(mm);
        es += ds;
        ew += dw;
      }
      auto angle = [](real y, real x) { return (y == 0.0f && x == 0.0f) ? 0.0f : std::atan2(y, x); };
      real ths = angle(ss_s, sc_s), thw = angle(ss_w, sc_w);
      if (w.ipass == 2) {
        // The first pass's direction, turned into this pass's frame, weighted by the
        // squared heights of both passes.
        auto merge = [&](real stored, real ho, real hn2, real thn) {
          const real tho = stored * w.deg2rad + w.pi;
          return angle(ho * ho * std::sin(tho) + hn2 * std::sin(thn), ho * ho * std::cos(tho) + hn2 * std::cos(thn));
        };
        ths = merge(w.wm_dswell(r, j), hs_old, 16.0f * es, ths);
        thw = merge(w.wm_dsea(r, j), hw_old, 16.0f * ew, thw);
      }
      w.wm_dswell(r, j) = ths / (w.pi / 180.0f);
      w.wm_dsea(r, j) = thw / (w.pi / 180.0f);
    }
  }
  // Reference height under wind.
  if (w.wm_wind_speed >= 0.1f && nj >= 2) {
    std::vector<real>& ww = w.sys.work;  // scratch of at least nj + 1 entries
    auto hh = [&](int j) { return w.wm_row_href(j); };
    for (int j = 1; j <= nj; ++j) {
      const real d = w.wm_hloc(r, j);
      if (d > 2.5f) {
        ww[j] = hh(j);
        continue;
      }
      const real q = 5.0f / (std::max(d, 0.01f) + 2.5f);
      if (j == 1) {
        ww[j] = hh(2) / q;
      } else if (j == nj) {
        ww[j] = hh(nj - 1) / q;
      } else {
        const real dl = w.wm_hloc(r, j - 1), du = w.wm_hloc(r, j + 1);
        if (dl < 0.5f && du < 0.5f)
          ww[j] = 0.0f;
        else if (dl < 2.5f && du < 2.5f)
          ww[j] = (hh(j - 1) + hh(j) + hh(j + 1)) / 3.0f / q;
        else if (dl < 2.5f)
          ww[j] = (hh(j - 1) + hh(j)) / 2.0f / q;
        else if (du < 2.5f)
          ww[j] = (hh(j) + hh(j + 1)) / 2.0f / q;
        else
          ww[j] = hh(j);
      }
    }
    w.wm_row_href(1) = (ww[1] + ww[2]) / 2.0f;
    w.wm_row_href(nj) = (ww[nj - 1] + ww[nj]) / 2.0f;
    for (int j = 2; j <= nj - 1; ++j) w.wm_row_href(j) = (ww[j - 1] + ww[j] + ww[j + 1]) / 3.0f;
  }
  const real avg = count >= 1 ? sum / static_cast<real>(count) : 0.0f;
  const std::string line = ftext::format_record(
      w.ipass <= 1 ? "('Average wave height = ',F10.4)" : "('Seaward wave height = ',F10.4)", {ftext::FormatValue((double)avg)})[0];
  say(m, line);
  if (r % 10 == 0) echo_only(m, line);
  return cbig;
}

// Scales the spectrum of cell j (every frequency and bin) by q.
void scale_cell(WaveModelRecord& w, int j, real q) {
  for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
    for (int f = 1; f <= w.wm_nfw; ++f) w.row_spec(j, f, mm) *= q;
}

void copy_cell(WaveModelRecord& w, int to, int from, real q) {
  for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
    for (int f = 1; f <= w.wm_nfw; ++f) w.row_spec(to, f, mm) = q * w.row_spec(from, f, mm);
}


// Energy of backward reflection cell k (list order), frequency f, bin m.
inline real& saved(WaveModelRecord& w, std::size_t k, int f, int mm) {
  return w.wm_bref_spec[(k * static_cast<std::size_t>(w.nf_alloc) + static_cast<std::size_t>(f - 1)) *
                            static_cast<std::size_t>(w.wm_nd + 1) +
                        static_cast<std::size_t>(mm - 1)];
}

// Keeps the spectra of the backward reflection cells of results column r.
void save_reflected(WaveModelRecord& w, int r) {
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    const int k = w.wm_bref_at(r, j);
    if (k == 0) continue;
    for (int f = 1; f <= w.wm_nfw; ++f)
      for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm) saved(w, k - 1, f, mm) = w.row_spec(j, f, mm);
  }
}

// Turns the fields the row solver reads end for end along the march (self-inverse):
// cell lengths, depths, node depths and currents, the currents' x components negated.
// Cells i and ni + 1 - i trade places; node lines, one more than the columns, trade i with
// ni + 2 - i, so that every cell keeps its own two faces. (Trading node lines like cells
// would hand each cell the faces of its forward neighbour: a wave reflected at a wall would
// never see the wall face it shoaled against on the way in, and would leave the wall with
// the shoaled height, carrying more flux than the coefficient allows.)
void mirror_fields(WaveModelRecord& w) {
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  for (int n = 1; n <= ni / 2; ++n) std::swap(w.wm_dx_loc(n), w.wm_dx_loc(ni + 1 - n));
  for (int i = 1; i <= ni / 2; ++i) {
    const int q = ni + 1 - i;
    for (int j = 1; j <= nj; ++j) {
      std::swap(w.wm_hloc(i, j), w.wm_hloc(q, j));
      std::swap(w.wm_vloc(i, j), w.wm_vloc(q, j));
      const real u = w.wm_uloc(i, j);
      w.wm_uloc(i, j) = -w.wm_uloc(q, j);
      w.wm_uloc(q, j) = -u;
    }
  }
  if (ni % 2 == 1)
    for (int j = 1; j <= nj; ++j) w.wm_uloc((ni + 1) / 2, j) = -w.wm_uloc((ni + 1) / 2, j);
  const int nn = ni + 1;
  for (int i = 1; i <= nn / 2; ++i) {
    const int q = nn + 1 - i;
    for (int j = 1; j <= nj + 1; ++j) {
      std::swap(w.wm_depth_node(i, j), w.wm_depth_node(q, j));
      std::swap(w.wm_vnode(i, j), w.wm_vnode(q, j));
      const real u = w.wm_unode(i, j);
      w.wm_unode(i, j) = -w.wm_unode(q, j);
      w.wm_unode(q, j) = -u;
    }
  }
  if (nn % 2 == 1)
    for (int j = 1; j <= nj + 1; ++j) w.wm_unode((nn + 1) / 2, j) = -w.wm_unode((nn + 1) / 2, j);
}

// Mirrors the forward reflection list with the fields (cells and angles).
void mirror_forward_list(WaveModelRecord& w) {
  const int ni = w.wm_ni_loc;
  for (const WaveReflCell& c : w.wm_fref) w.wm_fref_at(c.i, c.j) = 0;
  for (WaveReflCell& c : w.wm_fref) {
    c.i = ni + 1 - c.i;
    c.angle = -c.angle;
  }
  for (std::size_t k = w.wm_fref.size(); k-- > 0;) w.wm_fref_at(w.wm_fref[k].i, w.wm_fref[k].j) = static_cast<int>(k + 1);
}

// Waves reflected from land ahead, carried back over the mirrored grid towards the
// boundary; their height, period and direction go into the companion fields. Every field
// it mirrors is put back in its forward state when the pass ends.
void backward_pass(Model& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  ColumnSpectrum& e = w.row_spec;
  w.wm_no_breaking = 1;
  w.wm_backward_pass = 1;
  say(m, " ");
  say(m, " *** Backward Reflection Calculation ***");
  say(m, " ");
  w.type_back = w.wm_celltype;
  mirror_fields(w);
  const bool fwd_list = w.wm_refl_fwd_on == 1 && !w.wm_fref.empty();
  wave_backward_types(m);
  if (fwd_list) mirror_forward_list(w);

  e.fill(0.0f);
  w.wm_refl_bwd_on = 0;
  bool started = false;
  for (int b = 1; b <= ni; ++b) {
    const int fi = ni + 1 - b;
    if ((b - 1) % 25 == 0) say(m, free_record({"Calc. Backward Reflection at ", b}));
    const bool any = wave_inject_reflected(m, fi);
    if (!any && !started) continue;
    wave_row_solve(m, b, w.wm_ncol_open);
    for (int c = 1; c <= nj; ++c) {
      const real d = w.wm_hloc(b, c), hf = w.wm_hpass(fi, c);
      const real mb = std::max(0.0f, (d * d - hf * hf) / 16.0f);
      real& m0 = w.row_m0(c);
      if (m0 > mb) {
        if (m0 > 1e-15f) {
          const real q = mb / m0;
          for (int f = 1; f <= nf; ++f)
            for (int mm = jd1; mm <= jd2; ++mm) e(c, f, mm) *= q;
        }
        m0 = mb;
      }
      if (m0 >= 1e-15f) {
        w.wm_hcomp(fi, c) = 4.0f * std::sqrt(m0);
        w.wm_tcomp(fi, c) = 1.0f / w.row_fp(c);
        real sn = 0.0f, cs = 0.0f;
        for (int mm = jd1; mm <= jd2; ++mm) {
          real dm = 0.0f;
          for (int f = 1; f <= nf; ++f) dm += e(c, f, mm);
          sn += dm * w.wm_sind(mm);
          cs += dm * w.wm_cosd(mm);
        }
        const real th = std::atan2(sn, cs) / w.deg2rad;
        w.wm_dcomp(fi, c) = th >= 0.0f ? 180.0f - th : -180.0f - th;
      }
    }
    if (o.irs > 0) wave_radstress_row(m, fi);
    started = true;
  }
  // Everything mirrored is put back: the output of this pass reads it.
  w.wm_refl_bwd_on = 1;
  w.wm_backward_pass = 0;
  mirror_fields(w);
  w.wm_celltype = w.type_back;
  if (fwd_list) mirror_forward_list(w);
}


// The last column takes the set-up of the column before where it is deep; the first
// column that of the second.
void setup_last_column(WaveModelRecord& w) {
  const int r = w.wm_ni_loc;
  if (r < 2) return;
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    if (w.wm_hloc(r, j) > 1.0f) w.wm_etaw(r, j) = w.wm_etaw(r - 1, j);
    if (w.wm_hloc(1, j) > 0.0001f) w.wm_etaw(1, j) = w.wm_etaw(2, j);
  }
}

}  // namespace

void wave_backward_types(Model& m) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  const Array2<int>& t0 = w.type_march;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const int t = t0(i, j), t2 = t0(std::min(i + 1, ni), j);
      // Going back, the forward cell ahead lies behind: where it is land or a structure
      // the cell takes a type with nothing flowing in, except a reflection cell, through
      // which the reflected energy enters.
      const bool keep = w.wm_bref_at(i, j) != 0 || (t2 > 0 && t2 < 6);
      int n = t;
      switch (t) {
        case 1: n = keep ? 1 : 8; break;
        case 2: n = 3; break;
        case 3: n = keep ? 3 : 9; break;
        case 4: n = keep ? 4 : 6; break;
        case 5: n = keep ? 5 : 7; break;
        case 6: n = 4; break;
        case 7: n = 5; break;
        case 8: n = 1; break;
        case 9: n = 3; break;
        default: break;
      }
      w.wm_celltype(ni + 1 - i, j) = n;
    }
  for (int i = 1; i <= ni; ++i)
    for (int j : {1, nj})
      if (w.wm_celltype(i, j) == 3) w.wm_celltype(i, j) = 2;
}

bool wave_inject_reflected(Model& m, int fi) {
  WaveModelRecord& w = m.wavemodel;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  ColumnSpectrum& e = w.row_spec;
  bool any = false;
  for (std::size_t k = 0; k < w.wm_bref.size(); ++k) {
    const WaveReflCell& c = w.wm_bref[k];
    if (c.i != fi) continue;
    any = true;
    const int n = static_cast<int>(2.0f * c.angle * (w.pi / 180.0f) / w.wm_dtheta);
    const real r2 = c.coef * c.coef;
    for (int f = 1; f <= nf; ++f)
      for (int mm = jd1; mm <= jd2; ++mm)
        if (mm - n >= jd1 && mm - n <= jd2) e(c.j, f, mm - n) = r2 * saved(w, k, f, mm);
  }
  return any;
}

// In-line set-up of results column r (1 < r < ni) from the radiation-stress gradient, then
// the run-up on the shore: a rising level wets the dry cells ahead, changing the depths,
// types and node depths of columns not yet marched.
void wave_setup_column(Model& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  Array2<real>& et = w.wm_etaw;
  Array2<real>& h = w.wm_hloc;
  Array2<real>& hp = w.wm_hpass;
  Array2<real>& dn = w.wm_depth_node;
  Array2<int>& t = w.wm_celltype;
  const real hfl = w.wm_dmax > 1.0f ? 0.5f : 0.05f;
  const real dx = w.wm_dx_loc(r);
  const real tide = w.wm_tide;
  // Set-up, at most 1 mm per column outside breaking cells.
  for (int j = 2; j <= nj - 1; ++j) {
    const real d = h(r, j);
    if (!(d > 0.001f)) continue;
    const real g = (w.wm_sxx(r, j) - w.wm_sxx(r - 1, j)) +
                   0.5f * (w.wm_sxy(r, j + 1) - w.wm_sxy(r, j - 1)) * dx / w.wm_dy_loc(j);
    const real hh = std::max({d, hfl, h(r - 1, j) - 0.05f * dx});
    const real dd = std::clamp(g / hh, -0.001f, 0.001f);
    real v = et(r - 1, j) - dd;
    if (w.wm_ibr(r, j) == 1) v = std::max(0.0f, (h(r - 1, j) - d) / 5.0f + et(r - 1, j));
    et(r, j) = d <= 2.0f ? v : std::min(0.01f, v);
  }
  for (int j = 2; j <= nj - 1; ++j) {
    if (!(h(r, j) > 0.001f)) continue;
    if (h(r, j - 1) <= 0.001f) et(r, j) = et(r, j + 1);
    if (h(r, j + 1) <= 0.001f) et(r, j) = et(r, j - 1);
    if (h(r + 1, j) <= 0.001f) et(r, j) = 0.5f * (0.085f * (hp(r - 1, j) + hp(r, j)) + et(r - 1, j));
  }
  Array1<real>& ww = w.work_w;
  Array1<real>& vv = w.work_v;
  for (int j = 2; j <= nj - 1; ++j)
    if (h(r, j) > 0.001f) ww(j) = (et(r, j - 1) + et(r, j) + et(r, j + 1)) / 3.0f;
  for (int j = 2; j <= nj - 1; ++j)
    if (h(r, j) > 0.001f) et(r, j) = 0.5f * (ww(j) + et(r - 1, j));
  if (h(r, 1) > 0.001f && nj >= 2) et(r, 1) = et(r, 2);
  if (h(r, nj) > 0.001f && nj >= 2) et(r, nj) = et(r, nj - 1);

  // Run-up.
  ColumnSpectrum& e = w.row_spec;
  const real gt = w.wm_tp > 3.0f ? 1.5f * std::tanh(w.wm_tp - 3.0f) + 1.0f : 1.0f;
  bool taken = false;
  for (int j = 1; j <= nj; ++j) {
    if (h(r + 1, j) > 0.05f && et(r, j) > 0.01f) et(r, j) = 0.5f * et(r, j) + 0.005f;
    if (!(h(r, j) > 0.001f && h(r + 1, j) <= 0.5f * hp(r, j))) continue;
    for (int k = w.runup_first(r + 1, j); k != 0; k = w.runup_next[k]) {
      taken = true;
      const real hk = w.wm_runup_cells[k - 1].h;
      const real d1 = h(r - 1, j), e1 = et(r - 1, j), d = h(r, j);
      const real u = ((d1 - tide - e1) + hk) / 5.0f;
      const real slope = (d1 - d) / dx;
      if (h(r + 1, j) <= 0.001f && w.runup_p(j) == 1.0f)
        w.runup_p(j) = slope > 0.0f && slope < 0.25f ? 34.0f * std::pow(slope, 2.8f) + 0.299f : 0.99999f;
      const real v = e1 + u;
      if (d1 < 0.01f) {
        et(r, j) = v;
      } else {
        // A previous height of nothing counts as no growth.
        const real hprev = hp(r - 1, j);
        const real g = hprev > 1e-6f ? hp(r, j) / hprev : 0.0f;
        if (g < 1.05f) {
          et(r, j) = v;
        } else {
          hp(r, j) = 1.1f * hp(r, j) / g;
          et(r, j) = 1.1f * v / g;
          w.row_m0(j) /= g * g;
          for (int f = 1; f <= w.wm_nfw; ++f)
            for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm) e(j, f, mm) /= g * g;
        }
      }
      if (d >= 2.0f * d1) et(r, j) = e1 - u;
      const real lim = std::max(w.sm_a(j), std::min(1.5f * w.sm_b(j), 2.3f * w.hq(j) * gt)) * w.runup_p(j);
      if (et(r, j) > lim) {
        et(r, j) = 0.5f * (et(r, j) + e1);
        continue;
      }
      const real wl = 2.0f * et(r, j) + tide - hk;
      if (wl <= 0.001f) continue;
      const real d_old = h(r + 1, j);
      t(r + 1, j) = 1;
      const bool over = !(et(r, j) <= hk - tide);
      const real dnew = over ? std::max(0.01f, tide + et(r, j) - hk) : std::max(0.01f, (d + wl) / 2.0f);
      h(r + 1, j) = dnew;
      const real dl = j > 1 ? h(r, j - 1) : d, dr = j < nj ? h(r, j + 1) : d;
      dn(r + 1, j) = (dl + d + dnew) / 3.0f;
      dn(r + 1, j + 1) = (d + dnew + dr) / 3.0f;
      if (over && d_old != -2.0002f && r + 2 <= ni)
        for (int n = 0; n < 30 && r + 2 + n <= ni; ++n) {
          const int c = r + 2 + n;
          if (h(c, j) != d_old) break;
          t(c, j) = 1;
          if (n == 0) et(r, j) *= 0.5f;
          h(c, j) = dnew;
          dn(c, j) = dnew;
          dn(c, j + 1) = dnew;
        }
    }
  }
  if (!taken) return;
  for (int j = 2; j <= nj - 1; ++j)
    if (t(r + 1, j) >= 4 && t(r + 1, j - 1) >= 1 && t(r + 1, j + 1) >= 1) t(r + 1, j) = 1;
  if (nj < 3) return;
  for (int j = 2; j <= nj - 1; ++j) {
    ww(j) = (et(r, j - 1) + et(r, j) + et(r, j + 1)) / 3.0f;
    if (h(r, j) > 0.001f) {
      if (h(r, j + 1) <= 0.001f)
        ww(j) = (et(r, j - 1) + et(r, j)) / 2.0f;
      else if (h(r, j - 1) <= 0.001f)
        ww(j) = (et(r, j) + et(r, j + 1)) / 2.0f;
    }
    vv(j) = (h(r + 1, j - 1) + h(r + 1, j + 1)) / 2.0f;
    if (h(r + 1, j + 1) < 0.001f) vv(j) = h(r + 1, j - 1) / 2.0f;
    if (h(r + 1, j - 1) < 0.001f) vv(j) = h(r + 1, j + 1) / 2.0f;
  }
  ww(1) = ww(2);
  ww(nj) = ww(nj - 1);
  vv(1) = vv(2);
  vv(nj) = vv(nj - 1);
  for (int j = 1; j <= nj; ++j) {
    et(r, j) = (j >= 2 && j <= nj - 1 && h(r, j) <= 0.001f) ? (ww(j - 1) + ww(j) + ww(j + 1)) / 3.0f : ww(j);
    const bool wet_side = (j > 1 && h(r + 1, j - 1) > 0.001f) || (j < nj && h(r + 1, j + 1) > 0.001f);
    if (wet_side && vv(j) > h(r + 1, j)) {
      h(r + 1, j) = vv(j);
      dn(r + 1, j) = dn(r + 1, j + 1) = (h(r, j) + vv(j)) / 2.0f;
    }
  }
}

void wave_breakwater_transmission(Model& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  for (const WaveStructCell& s : w.wm_breakwater) {
    if (s.li != r) continue;
    const int j = s.lj;
    real x = 1.0f;
    if (s.type >= 6) {
      // Column 1 has no column behind it: the incident height stands in for it.
      const real hp = r >= 2 ? w.wm_hpass(r - 1, j) : w.wm_hs0;
      const real k = std::clamp(0.64f * std::pow(hp / w.wm_dx_loc(r), 0.31f) + 0.4f * std::max(0.0f, s.depth0) / (hp + 0.01f),
                                0.01f, 0.99f);
      x = 1.0f / (k * k);
      const real q = 4.0f * std::sqrt(std::max(w.row_m0(j), 0.0f)) / (hp + 0.01f);
      if (s.type == 6 && q > 0.9f) x = 1.25f * q * q;
      if (s.type == 7 && q > 1.01f) x = 1.5f * q * q;
    } else {
      w.wm_struct_met = 1;
      int mb = static_cast<int>((w.pi2 + w.row_meandir(j) - w.wm_dtheta) / w.wm_dtheta + 1.5f);
      mb = std::clamp(mb, jd1, jd2);
      const real f0 = r > 1 ? 1.0f / w.wm_period(r - 1, j) : 1.0f / w.wm_tp;
      int kb = 1;
      for (int f = 2; f <= nf; ++f)
        if (std::fabs(w.wm_freq(f) - f0) < std::fabs(w.wm_freq(kb) - f0)) kb = f;
      const real k = std::fabs(w.row_k(j, kb, mb));
      const real h = w.wm_hloc(r, j);
      const real xx = std::sinh(std::min(k * h, 10.0f)) * w.wm_dx_loc(r) * k / std::cosh(std::min(k * std::fabs(h - s.value), 10.0f));
      x = 1.0f + xx * xx;
    }
    w.row_m0(j) /= x;
    scale_cell(w, j, 1.0f / x);
  }
}

void wave_bottom_mounds(Model& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni_loc;
  Array2<real>& d = w.wm_hloc;
  Array2<real>& nd = w.wm_depth_node;
  for (const WaveStructCell& s : w.wm_mound) {
    if (s.li != r + 1 || r + 1 > ni) continue;
    const int j = s.lj;
    const real h = w.wm_hpass(r, j);
    const real d0 = d(r + 1, j);
    const bool ahead = r + 2 <= ni;
    if (d0 != 0.01f) {
      // Floored at 0.01: a mound cell that is also a run-up cell may stand at 0 or below.
      const real dn = d0 + 0.5f * h * std::min(1.0f, 0.5f * h / std::max(d0, 0.01f));
      d(r + 1, j) = dn;
      if (ahead && dn >= d(r + 2, j) && s.overflow == 0) d(r + 2, j) = dn;
    } else {
      const real q = w.wm_etaw(r, j) + s.crest_depth;
      real dd = 0.01f;
      if (s.type == 4 || s.type == 5) {
        dd = (s.type == 4 ? 0.89f : 0.73f) * h + q;
        if (dd < 0.01f) {
          const real p = std::fabs(q) / (h + 0.01f);
          dd = p > 0.5f ? h / ((s.type == 4 ? 5.0f : 20.0f) * p) : 0.01f;
        }
      }
      d(r + 1, j) = dd;
    }
    // Beyond the last column the depth is the last column's, as for the cell widths.
    const real mean = (d(r + 1, j) + d(std::min(r + 2, ni), j)) / 2.0f;
    nd(r + 1, j) = nd(r + 1, j + 1) = mean;
    nd(r + 2, j) = std::max(nd(r + 2, j), mean);
    nd(r + 2, j + 1) = std::max(nd(r + 2, j + 1), mean);
    const real cap = s.type == 4 ? 0.38f * h : s.type == 5 ? 0.27f * h : 0.01f;
    for (int ip = r + 2; ip <= std::min(r + 31, ni); ++ip) {
      if (d(ip, j) != 0.01f) break;
      d(ip, j) = std::min(d(r + 1, j), cap);
    }
  }
}

void wave_radstress_row(Model& m, int i) {
  WaveModelRecord& w = m.wavemodel;
  const int nj = w.wm_nj_loc;
  // In the backward pass the depths are mirrored: the forward column i lies at column
  // ni + 1 - i of the field, so the stresses use the depths of their own physical column.
  const int id = w.wm_backward_pass == 0 ? i : w.wm_ni_loc + 1 - i;
  for (int j = 2; j <= nj - 1; ++j) {
    real sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    const real d = w.wm_hloc(id, j);
    if (d > 0.001f) {
      real hb = (w.wm_hloc(id, j - 1) + d + w.wm_hloc(id, j + 1)) / 3.0f;
      if (hb <= 0.01f) hb = d;
      for (int k = w.wm_dir_first; k <= w.wm_dir_last; ++k) {
        const real c = w.wm_cosd(k), s = w.wm_sind(k);
        for (int f = 1; f <= w.wm_nfw; ++f) {
          const real kk = w.row_k(j, f, k);
          if (!(kk > 1e-10f)) continue;
          const real e = w.row_spec(j, f, k);
          const real x = 2.0f * kk * hb;
          const real n = 0.5f * (x / std::sinh(std::min(x, 10.0f)) + 1.0f);
          sxx += ((c * c + 1.0f) * n - 0.5f) * e;
          syy += ((s * s + 1.0f) * n - 0.5f) * e;
          sxy += s * c * n * e;
        }
      }
    }
    if (w.wm_backward_pass == 0) {
      w.wm_sxx(i, j) = w.g * sxx;
      w.wm_syy(i, j) = w.g * syy;
      w.wm_sxy(i, j) = w.g * sxy;
    } else {
      w.wm_sxx(i, j) += w.g * sxx;
      w.wm_syy(i, j) += w.g * syy;
      w.wm_sxy(i, j) -= w.g * sxy;
    }
  }
  if (nj >= 2) {
    for (Array2<real>* f : {&w.wm_sxx, &w.wm_syy, &w.wm_sxy}) {
      (*f)(i, 1) = (*f)(i, 2);
      (*f)(i, nj) = (*f)(i, nj - 1);
    }
  }
}

void wave_propagate(Model& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  const real tlast = 1.0f / w.wm_freq(nf);
  w.wm_hpass.fill(0.0f);
  w.wm_period.fill(tlast);
  w.wm_dir.fill(0.0f);
  w.wm_etaw.fill(0.0f);
  if (w.ipass < 2) {
    w.wm_hcomp.fill(0.0f);
    w.wm_tcomp.fill(tlast);
    w.wm_dcomp.fill(0.0f);
  }
  w.hq.fill(w.wm_hs0);
  w.sm_a.fill(w.wm_hs0);
  w.sm_b.fill(w.wm_hs0);
  w.wm_no_breaking = 0;
  w.wm_step_lock = 0;
  w.wm_backward_pass = 0;
  w.type_march = w.wm_celltype;
  ColumnSpectrum& e = w.row_spec;
  ColumnSpectrum& ep = w.row_spec_prev;
  int i = 1, s = 1;
  for (;;) {
    wave_row_solve(m, i, w.wm_ncol_open);
    // With a wind field the row solver leaves the wind of the last cell it treated: the
    // limiters and the step rules read the wind as it stands now, not the spectrum's.
    const real ws = w.wm_wind_speed;
    // Second-pass wind limiter.
    if (w.ipass >= 2 && i >= 2 && ws >= 3.0f) {
      const real gg = 1.02f + 0.001f * ws * std::fabs(std::sin(w.wm_wind_dir));
      for (int j = 1; j <= nj - 1; ++j)
        if (std::sin(w.row_peakdir(j + 1)) > 0.0f && w.row_m0(j + 1) >= 0.001f && w.wm_hloc(i, j) >= 1.0f &&
            w.row_m0(j) >= 0.01f && w.row_m0(j + 1) / w.row_m0(j) > gg) {
          w.row_m0(j + 1) = gg * w.row_m0(j);
          copy_cell(w, j + 1, j, gg);
        }
      for (int j = nj - 1; j >= 1; --j)
        if (std::sin(w.row_peakdir(j)) < 0.0f && w.row_m0(j) >= 0.001f && w.wm_hloc(i, j + 1) >= 1.0f &&
            w.row_m0(j + 1) >= 0.01f && w.row_m0(j) / w.row_m0(j + 1) > gg) {
          w.row_m0(j) = gg * w.row_m0(j + 1);
          copy_cell(w, j, j + 1, gg);
        }
      for (int j = 1; j <= nj; ++j) {
        if (!(w.wm_hloc(i - 1, j) < 0.01f && w.wm_hloc(i, j) >= 0.1f)) continue;
        const real r = std::sqrt(w.row_m0(j)) / w.wm_hloc(i, j);
        if (r > 0.1f) {
          w.row_m0(j) = 0.01f * w.wm_hloc(i, j) * w.wm_hloc(i, j);
          scale_cell(w, j, 0.01f / (r * r));
        }
      }
    }
    // Single-step limiters.
    if (s == 1) {
      if (ws >= 0.1f && i == 1) {
        if (o.ibnd == 0)
          for (int j = 1; j <= nj; ++j) {
            if (w.wm_hloc(1, j) < 0.01f) continue;
            const real r = 4.0f * std::sqrt(std::max(w.row_m0(j), 1e-15f)) / w.wm_row_href(j);
            if (r >= 1.2f) {
              w.row_m0(j) = (w.wm_row_href(j) / 4.0f) * (w.wm_row_href(j) / 4.0f);
              scale_cell(w, j, 1.0f / (r * r));
            }
          }
      } else if (ws >= 0.1f && i >= 2) {
        for (int j = 1; j <= nj; ++j) {
          if (w.wm_hloc(i, j) < 0.01f || w.row_m0(j) < 1e-5f) continue;
          const real h = 4.0f * std::sqrt(w.row_m0(j));
          const real hp = w.wm_hpass(i - 1, j);
          if (hp / h > 0.85f) continue;
          real hr;
          if (w.wm_hloc(i - 1, j) < 0.01f) {
            hr = 0.5f;
          } else {
            hr = hp;
            if (hp < 0.012f) {
              if (w.wm_hloc(i, j) < 0.1f) continue;
              hr = 0.012f;
            }
          }
          if (h / hr >= 1.5f) {
            w.row_m0(j) = 2.0f * (hr / 4.0f) * (hr / 4.0f);
            scale_cell(w, j, 2.0f / ((h / hr) * (h / hr)));
          }
        }
      } else if (ws < 0.1f && i >= 2) {
        for (int j = 1; j <= nj; ++j) {
          if (w.wm_hloc(i, j) < 0.01f) continue;
          const real h = 4.0f * std::sqrt(w.row_m0(j));
          const real hp = w.wm_hpass(i - 1, j);
          if (h >= 0.5f && hp >= 0.5f && h / hp >= 1.15f) {
            w.row_m0(j) = 1.32f * (hp / 4.0f) * (hp / 4.0f);
            scale_cell(w, j, 1.32f / ((h / hp) * (h / hp)));
          }
        }
      }
    }
    // Block-cell borders.
    if (w.wm_block_found == 1 && nj >= 9)
      for (int j = 5; j <= nj - 4; ++j) {
        if (w.wm_celltype(i, j) != 2) continue;
        if (w.wm_celltype(i, j + 1) == 0) {
          w.row_m0(j) = w.row_m0(j - 1);
          copy_cell(w, j, j - 1, 1.0f);
        }
        if (w.wm_celltype(i, j - 1) == 0) {
          w.row_m0(j) = w.row_m0(j + 1);
          copy_cell(w, j, j + 1, 1.0f);
        }
      }
    // First lateral cell: its wave numbers follow cell 2 when they differ by more than 5 %.
    if (nj >= 2) {
      real k1 = 0.0f, k2 = 0.0f;
      for (int mm = jd1; mm <= jd2; ++mm)
        for (int f = 1; f <= nf; ++f) {
          k1 += w.row_k(1, f, mm);
          k2 += w.row_k(2, f, mm);
        }
      const real cnt = static_cast<real>(nf * (jd2 - jd1 + 1));
      k1 /= cnt;
      k2 /= cnt;
      if (k2 != 0.0f && std::fabs(k1 / k2 - 1.0f) > 0.05f) {
        for (int mm = jd1; mm <= jd2; ++mm)
          for (int f = 1; f <= nf; ++f) {
            w.row_k(1, f, mm) = w.row_k(2, f, mm);
            e(1, f, mm) = e(2, f, mm);
          }
        w.row_m0(1) = w.row_m0(2);
      }
    }
    // Multi-column step: back to the last solved column, the increments in the copies.
    const real rs = static_cast<real>(s);
    if (s > 1) {
      for (std::size_t q = 0; q < e.v.size(); ++q) {
        const real dd = (e.v[q] - ep.v[q]) / rs;
        e.v[q] = ep.v[q];
        ep.v[q] = dd;
      }
      for (int j = 1; j <= nj; ++j) {
        const real dd = (w.row_m0(j) - w.row_m0_prev(j)) / rs;
        w.row_m0(j) = w.row_m0_prev(j);
        w.row_m0_prev(j) = dd;
      }
    }
    int cbig = std::max(1, nj / 2);
    for (int r = i - s + 1; r <= i; ++r) {
      if (s > 1) {
        for (std::size_t q = 0; q < e.v.size(); ++q) e.v[q] += ep.v[q];
        for (int j = 1; j <= nj; ++j) w.row_m0(j) += w.row_m0_prev(j);
      }
      if (!w.wm_breakwater.empty()) wave_breakwater_transmission(m, r);
      keep_output_spectra(m, r);
      cbig = wave_parameters(m, r);
      if (w.wm_refl_bwd_on == 1 && !w.wm_bref.empty()) save_reflected(w, r);
      if (o.irs > 0) wave_radstress_row(m, r);
      if (o.irs >= 2 && r > 1 && r < ni) wave_setup_column(m, r);
      if (o.irs >= 2 && r == ni) setup_last_column(w);
      if (!w.wm_mound.empty()) wave_bottom_mounds(m, r);
    }
    // Stop rules.
    if (w.wm_hpass(i, cbig) < 1e-15f && i >= ni / 2) break;
    if (i >= ni) break;
    // The next step.
    s = 1;
    bool skip_to_7 = false;
    if (w.wm_step_lock == 1) {
      skip_to_7 = true;
    } else {
      for (int j = 2; j <= nj - 1; ++j)
        if (w.wm_celltype(i, j) != -1 && (w.wm_hloc(i, j) < 0.01f || w.wm_ibr(i, j) == 1)) {
          w.wm_step_lock = 1;
          skip_to_7 = true;
          break;
        }
    }
    if (!skip_to_7) {
      if (i + 2 <= ni) {
        for (int ip = i + 2; ip <= ni && ip < w.wm_col_struct; ++ip) {
          bool deep = true;
          for (int j = 2; j <= nj - 1; ++j)
            if (w.wm_celltype(ip, j) == -1 || w.wm_hloc(ip, j) < 25.0f) {
              deep = false;
              break;
            }
          if (!deep) break;
          ++s;
        }
        if (s > 10 && ws >= 0.1f) s = 10;
      }
      if (ws >= 10.0f) {
        const real h = w.wm_colmin(i);
        s = h < 30.0f ? 2 : std::min(s, 3);
        if (h < 20.0f) s = 1;
        if (i < 20) s = 1;
      }
    }
    s = std::min(s, ni - i);
    // Length limit of 250 m.
    real len = 0.0f;
    int cut = s;
    for (int n = 0; n < s; ++n) {
      const real next = len + w.wm_dx_loc(i + n);
      if (s >= 2 && next > 250.0f) {
        cut = n;
        break;
      }
      len = next;
    }
    if (cut == 0) {
      s = 1;
      len = w.wm_dx_loc(i);
    } else {
      s = cut;
    }
    w.wm_dx_step = len;
    if (s > 1) {
      for (int j = 1; j <= nj; ++j) w.wm_period(i + s - 1, j) = w.wm_period(i, j);
      // A multi-column step starts from this column's spectra.
      ep.v = e.v;
      for (int j = 1; j <= nj; ++j) w.row_m0_prev(j) = w.row_m0(j);
    }
    i += s;
  }
  if (w.wm_refl_bwd_on == 1 && !w.wm_bref.empty()) backward_pass(m);
}

void wave_forces(Model& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  const real g = w.g, d2r = w.pi / 180.0f;
  Array2<real>& sxx = w.wm_sxx;
  Array2<real>& sxy = w.wm_sxy;
  Array2<real>& syy = w.wm_syy;
  Array1<real>& dx = w.wm_dx_loc;
  Array1<real>& dy = w.wm_dy_loc;
  // Surface roller.
  if (o.ibk >= 2 && o.iroll != 0 && nj >= 3) {
    const real q = static_cast<real>(o.iroll);
    Array2<real>& c = w.wm_celer;
    Array2<real>& r = w.roller;
    r.fill(0.0f);
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) c(i, j) = std::sqrt(g * std::max(w.wm_hloc(i, j), 0.01f));
    auto ff = [&](int i, int j) { return r(i, j) * c(i, j) * std::sin(w.wm_dir(i, j) * d2r); };
    for (int mm = 2; mm <= ni; ++mm) {
      for (int rr = 2; rr <= nj - 1; ++rr) {
        if (!(w.wm_hloc(mm - 1, rr) >= 0.01f && w.wm_hpass(mm - 1, rr) >= 0.01f)) continue;
        const real a = (ff(mm - 1, rr + 1) - ff(mm - 1, rr - 1)) / (0.5f * (dy(rr - 1) + dy(rr + 1)) + dy(rr));
        real src = -a - 0.025f * q * g * r(mm - 1, rr) / c(mm - 1, rr) + 0.25f * q * w.wm_dissip(mm, rr);
        if (dx(mm - 1) > 10.0f) {
          if (w.wm_ibr(mm, rr) == 0) src = std::max(src, -1e-7f);
          if (w.wm_ibr(mm, rr - 1) * w.wm_ibr(mm, rr + 1) == 0) src = std::max(src, -1e-7f);
        }
        r(mm, rr) = (r(mm - 1, rr) * c(mm - 1, rr) * std::cos(w.wm_dir(mm - 1, rr) * d2r) + dx(mm - 1) * src) /
                    std::max(0.5f, c(mm, rr) * std::cos(w.wm_dir(mm, rr) * d2r));
      }
      r(mm, 1) = r(mm, 2);
      r(mm, nj) = r(mm, nj - 1);
    }
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const real th = w.wm_dir(i, j) * d2r;
        sxx(i, j) -= r(i, j) * std::cos(th) * std::cos(th);
        // The roller's shear is taken as R sin 2 theta, twice the tensor value
        // R sin theta cos theta: the roller is opt-in and its constants (0.025, 0.25, the
        // -1e-7 floors, max(0.5, C cos theta)) are tuned with this factor.
        sxy(i, j) -= r(i, j) * std::sin(2.0f * th);
        syy(i, j) -= r(i, j) * std::sin(th) * std::sin(th);
      }
  }
  // Stress derivatives.
  if (ni >= 3)
    for (int j = 1; j <= nj; ++j) {
      for (auto [f, out] : {std::pair{&sxx, &w.wm_dsxx_dx}, std::pair{&sxy, &w.wm_dsxy_dx}}) {
        Array2<real>& F = *f;
        Array2<real>& D = *out;
        D(1, j) = (-3.0f * F(1, j) + 4.0f * F(2, j) - F(3, j)) / (dx(1) + dx(2));
        D(ni, j) = (3.0f * F(ni, j) - 4.0f * F(ni - 1, j) + F(ni - 2, j)) / (dx(ni - 1) + dx(ni));
        for (int i = 2; i <= ni - 1; ++i) D(i, j) = (F(i + 1, j) - F(i - 1, j)) / (0.5f * (dx(i - 1) + dx(i + 1)) + dx(i));
      }
    }
  if (nj >= 3) {
    for (int i = 1; i <= ni; ++i)
      for (auto [f, out] : {std::pair{&sxy, &w.wm_dsxy_dy}, std::pair{&syy, &w.wm_dsyy_dy}}) {
        Array2<real>& F = *f;
        Array2<real>& D = *out;
        for (int j = 2; j <= nj - 1; ++j) D(i, j) = (F(i, j + 1) - F(i, j - 1)) / (0.5f * (dy(j - 1) + dy(j + 1)) + dy(j));
      }
    for (Array2<real>* D : {&w.wm_dsxx_dx, &w.wm_dsxy_dx, &w.wm_dsxy_dy, &w.wm_dsyy_dy})
      for (int i = 1; i <= ni; ++i) {
        (*D)(i, 1) = (*D)(i, 2);
        (*D)(i, nj) = (*D)(i, nj - 1);
      }
  }
  // Pass 1 forces, already turned, are kept aside for pass 2.
  if (w.ipass == 2) {
    w.scratch1 = w.wm_forcex;
    w.scratch2 = w.wm_forcey;
  }
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      if (w.wm_hloc(i, j) < 0.01f) {
        w.wm_forcex(i, j) = w.wm_forcey(i, j) = 0.0f;
        continue;
      }
      const real fx = -(w.wm_dsxx_dx(i, j) + w.wm_dsxy_dy(i, j));
      const real fy = -(w.wm_dsxy_dx(i, j) + w.wm_dsyy_dy(i, j));
      auto dry = [&](int a, int b) {
        a = std::clamp(a, 1, ni);
        b = std::clamp(b, 1, nj);
        return w.wm_hloc(a, b) <= 0.0f ? 1 : 0;
      };
      int n = dry(i + 1, j) + dry(i - 1, j) + dry(i, j + 1) + dry(i, j - 1);
      if (n == 0) n = dry(i + 1, j + 1) + dry(i + 1, j - 1) + dry(i - 1, j + 1) + dry(i - 1, j - 1);
      real gx = fx, gy = fy;
      if (n > 0) {
        const real ratio = 0.0005f * std::sqrt(dx(i) * dx(i) + dy(j) * dy(j)) / static_cast<real>(n) /
                           std::sqrt(fx * fx + fy * fy + 1e-10f);
        if (ratio < 1.0f) {
          gx = ratio * fx;
          gy = ratio * fy;
        }
      }
      w.wm_forcex(i, j) = gx;
      w.wm_forcey(i, j) = gy;
    }
  if (w.ipass == 2) {
    for (int i = 1; i <= w.nalloc; ++i)
      for (int j = 1; j <= w.nalloc; ++j) {
        w.wm_forcex(i, j) += w.scratch1(i, j);
        w.wm_forcey(i, j) += w.scratch2(i, j);
      }
  } else if (w.ipass == 1) {
    w.scratch1 = w.wm_forcex;
    w.scratch2 = w.wm_forcey;
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        w.wm_forcex(i, j) = -w.scratch1(ni + 1 - i, nj + 1 - j);
        w.wm_forcey(i, j) = -w.scratch2(ni + 1 - i, nj + 1 - j);
      }
  }
}

}  // namespace qel::wm
