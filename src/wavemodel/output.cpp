// Per-spectrum output step: the result fields assembled from the view passes, turned to
// the user's frame, and the text field files (wave field, breaking, radiation stress).
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// The stamp line of the field files.
std::string stamp_line(const WaveModelRecord& w) {
  using ftext::FormatValue;
  if (w.wm_spec_lead >= 1) {
    if (w.wm_spec_index > 9999)
      return ftext::format_record("(I8,I5)", {FormatValue(w.wm_spec_lead), FormatValue(w.wm_spec_index)})[0];
    return ftext::format_record("(I7,I6)", {FormatValue(w.wm_spec_lead / 10),
                                            FormatValue((w.wm_spec_lead % 10) * 100000 + w.wm_spec_index)})[0];
  }
  return ftext::format_record("(I8)", {FormatValue(w.wm_spec_index)})[0];
}

// One user row j of a local field, i = 1..ni in order.
template <class T>
void user_row(const WaveModelRecord& w, const Array2<T>& f, int j, std::vector<T>& row) {
  row.resize(static_cast<std::size_t>(w.wm_ni));
  for (int i = 1; i <= w.wm_ni; ++i) {
    int a, b;
    user_to_local(w, i, j, a, b);
    row[static_cast<std::size_t>(i - 1)] = f(a, b);
  }
}

void write_block(WaveModelRecord& w, std::ofstream& out, const Array2<real>& f, std::string_view layout) {
  std::vector<real> row;
  for (int j = w.wm_nj; j >= 1; --j) {
    user_row(w, f, j, row);
    put(out, ftext::format_reals(layout, w.wm_ni, row.data()));
  }
}

// A free-format record of reals, one per row.
std::string free_reals(const std::vector<real>& v) {
  std::string s;
  for (real x : v) s += " " + free_real(x);
  return s;
}

}  // namespace

void write_step(Model& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  const real d2r = w.pi / 180.0f;

  // A. Height assembly.
  for (int i = 1; i <= nil; ++i)
    for (int j = 1; j <= njl; ++j) {
      const real h = w.wm_hpass(i, j);
      if (w.wm_refl_bwd_on == 1) {
        const real th = w.wm_dir(i, j) * d2r, ww = w.wm_hcomp(i, j), ph = w.wm_dcomp(i, j) * d2r;
        w.wm_dir(i, j) = std::atan2(h * std::sin(th) + ww * std::sin(ph), h * std::cos(th) + ww * std::cos(ph)) / d2r;
      }
      if (o.iview == 0) {
        w.wm_height(i, j) = h + w.wm_hcomp(i, j);
      } else if (w.ipass == 2) {
        const int ii = nil + 1 - i, jj = njl + 1 - j;
        const real ww = w.wm_hcomp(ii, jj), t1 = w.wm_tcomp(ii, jj), ph = w.wm_dcomp(ii, jj) + w.pi;
        const real t2 = w.wm_period(i, j), th = w.wm_dir(i, j) * d2r;
        w.wm_height(i, j) = std::sqrt(h * h + ww * ww);
        w.wm_dir(i, j) = std::atan2(h * h * std::sin(th) + ww * ww * std::sin(ph),
                                    h * h * std::cos(th) + ww * ww * std::cos(ph)) / d2r;
        w.wm_period(i, j) = (t2 * h * h + t1 * ww * ww) / (h * h + 1e-10f + ww * ww);
      } else {
        w.wm_height(i, j) = h;
      }
    }
  // B. Block cells of the first column carry no height.
  if (w.wm_block_found == 1) {
    ftext::TextInFile f;
    if (f.open(work_path(w, "block.dat"))) {
      int n = 0;
      {
        ftext::FreeRecord r(f);
        r.read(n);
      }
      for (int k = 0; k < n; ++k) {
        ftext::FreeRecord r(f);
        int i = 0, j = 0;
        if (r.read(i) != ftext::kReadOk || r.read(j) != ftext::kReadOk) break;
        if (i == 1 && j >= 1 && j <= njl) w.wm_height(1, j) = 0.0f;
      }
    }
  }
  // C. Laterally uniform fill from the middle row.
  if (o.icur <= 0 && w.wm_wind_dir == 0.0f && o.iarkr == 0 && w.wm_block_found == 0) {
    const int mid = std::max(1, njl / 2);
    for (int i = 1; i <= nil - 1; ++i) {
      if (w.wm_col_vary2(i) == 1) break;
      for (int j = 1; j <= njl; ++j) {
        w.wm_height(i, j) = w.wm_height(i, mid);
        w.wm_period(i, j) = w.wm_period(i, mid);
        w.wm_dir(i, j) = w.wm_dir(i, mid);
        if (o.ibk == 1) w.wm_ibr(i, j) = w.wm_ibr(i, mid);
        if (o.ibk >= 2) w.wm_dissip(i, j) = w.wm_dissip(i, mid);
        if (o.irs > 0 && !(i + 2 <= nil && w.wm_col_vary3(i) == 1)) {
          w.wm_forcex(i, j) = w.wm_forcex(i, mid);
          w.wm_forcey(i, j) = w.wm_forcey(i, mid);
        }
      }
    }
  }
  // 6. Breaking dissipation and radiation stress, before the directions turn.
  if (w.ipass != 1 && o.ixmdf == 0) {
    if (o.ibk >= 2) {
      if (std::ofstream* f = out_unit(w, 17)) {
        put(*f, stamp_line(w));
        std::vector<real> row;
        for (int j = w.wm_nj; j >= 1; --j) {
          user_row(w, w.wm_dissip, j, row);
          put(*f, free_reals(row));
        }
      }
    }
    if (o.kout >= 0 && o.irs > 0) {
      if (std::ofstream* f = out_unit(w, 18)) {
        put(*f, stamp_line(w));
        for (int j = w.wm_nj; j >= 1; --j) {
          std::string s;
          for (int i = 1; i <= w.wm_ni; ++i) {
            int a, b;
            user_to_local(w, i, j, a, b);
            const real fx = w.wm_forcex(a, b), fy = w.wm_forcey(a, b);
            real p = fx, q = fy;
            switch (w.imod) {
              case 1: p = -fy; q = fx; break;
              case 2: p = -fx; q = -fy; break;
              case 3: p = fy; q = -fx; break;
              default: break;
            }
            s += " " + free_real(p) + " " + free_real(q);
          }
          put(*f, s);
        }
      }
    }
  }
  if (w.ipass == 1) return;
  // D. Directions to the user's frame.
  {
    const real s = 90.0f * static_cast<real>(w.imod);
    const bool swell_turns = o.iwet == -1 || o.iwet == -3;
    for (int i = 1; i <= nil; ++i)
      for (int j = 1; j <= njl; ++j) {
        real& d = w.wm_dir(i, j);
        real& ds = w.wm_dswell(i, j);
        real& dw = w.wm_dsea(i, j);
        if (w.imod == 0) {
          if (o.iview == 0) {
            d = std::max(-99.9f, d);
            ds = std::max(-99.9f, ds);
            dw = std::max(-99.9f, dw);
          }
        } else if (o.iview != 0) {
          d += s;
          if (swell_turns) {
            ds += s;
            dw += s;
          }
        } else {
          d = std::max(-99.9f, d + s);
          ds = std::max(-99.9f, swell_turns ? ds + s : ds);
          dw = std::max(-99.9f, swell_turns ? dw + s : dw);
        }
      }
  }
  // 10. Breaking flags and the wave field file.
  if (o.ixmdf == 0) {
    if (o.ibk == 1) {
      if (std::ofstream* f = out_unit(w, 17)) {
        put(*f, stamp_line(w));
        std::vector<int> row;
        for (int j = w.wm_nj; j >= 1; --j) {
          user_row(w, w.wm_ibr, j, row);
          put(*f, ftext::format_ints("(16I5)", w.wm_ni, row.data()));
        }
      }
    }
    if (std::ofstream* f = out_unit(w, 66)) {
      put(*f, stamp_line(w));
      write_block(w, *f, w.wm_height, "(16F7.3)");
      write_block(w, *f, w.wm_period, w.wm_dmax >= 1.0f ? "(16F5.1)" : "(16F7.3)");
      write_block(w, *f, w.wm_dir, "(16F6.1)");
    }
  }
  for (auto& [unit, f] : w.out_units) f->flush();
}

}  // namespace qel::wm
