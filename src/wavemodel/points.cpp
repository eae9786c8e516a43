// Output on a regular point grid: simgrid.dat, read at every spectrum computed in the
// grid's own frame, and the wave results interpolated onto its points in wave.pts.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// A corner of no height (below kDryCornerHeight, m) with the calm period of 1 s (below
// kDryCornerPeriod, s) is dry and has no weight.
constexpr real kDryCornerHeight = 0.001f;
constexpr real kDryCornerPeriod = 1.01f;
// Corner weights summing to no more than this (m^2) leave the point calm.
constexpr real kNoWeight = 0.01f;

}  // namespace

bool read_point_grid(const std::string& name, PointGrid& g) {
  ftext::TextInFile f;
  if (!f.open(name)) return false;
  {
    ftext::FreeRecord r(f);
    real unused = 0.0f;
    if (r.read(g.x0) != ftext::kReadOk || r.read(g.y0) != ftext::kReadOk || r.read(unused) != ftext::kReadOk)
      return false;
  }
  ftext::FreeRecord r(f);
  return r.read(g.nx) == ftext::kReadOk && r.read(g.ny) == ftext::kReadOk && r.read(g.s) == ftext::kReadOk;
}

int bracket(const std::vector<real>& c, int n, real u) {
  if (n < 2) return 0;
  // The first centre at or beyond u closes the first pair that holds u.
  const auto end = c.begin() + n + 1;
  const auto it = std::lower_bound(c.begin() + 2, end, u);
  if (it == end) return 0;
  const int i = static_cast<int>(it - c.begin()) - 1;
  const std::size_t k = static_cast<std::size_t>(i);
  return (u - c[k]) * (u - c[k + 1]) <= 0.0f ? i : 0;
}

void write_point_grid(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  if (w.imod != WaveFrameTurn::none) return;
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  std::vector<real> xc(static_cast<std::size_t>(nil) + 2, 0.0f), yc(static_cast<std::size_t>(njl) + 2, 0.0f);
  xc[1] = 0.5f * w.wm_dx_loc(1);
  for (int i = 2; i <= nil; ++i)
    xc[static_cast<std::size_t>(i)] = xc[static_cast<std::size_t>(i) - 1] + 0.5f * (w.wm_dx_loc(i - 1) + w.wm_dx_loc(i));
  yc[1] = 0.5f * w.wm_dy_loc(1);
  for (int j = 2; j <= njl; ++j)
    yc[static_cast<std::size_t>(j)] = yc[static_cast<std::size_t>(j) - 1] + 0.5f * (w.wm_dy_loc(j - 1) + w.wm_dy_loc(j));
  const std::string name = work_path(w, "simgrid.dat");
  PointGrid g;
  if (!file_exists(name) || !read_point_grid(name, g) || w.ipass == 1) return;
  std::ofstream* out = out_unit(w, 25);
  if (!out) out = &open_out(m, 25, work_path(w, "wave.pts"));
  put(*out, field_stamp_line(w));
  const real th = w.wm_azimuth * w.deg2rad, ct = std::cos(th), st = std::sin(th);
  const real d2r = w.pi / 180.0f;
  for (int p = 1; p <= g.nx; ++p)
    for (int q = 1; q <= g.ny; ++q) {
      const real x = g.x0 + (static_cast<real>(p) - 0.5f) * g.s, y = g.y0 + (static_cast<real>(q) - 0.5f) * g.s;
      const real u = (x - w.wm_x0) * ct + (y - w.wm_y0) * st, v = -(x - w.wm_x0) * st + (y - w.wm_y0) * ct;
      int i = bracket(xc, nil, u), j = bracket(yc, njl, v);
      // Corners A (i, j), B (i, j+1), C (i+1, j), D (i+1, j+1); outside every centre all
      // four are the far cell.
      int ca[4][2];
      if (i > 0 && j > 0) {
        const int set[4][2] = {{i, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}};
        std::copy(&set[0][0], &set[0][0] + 8, &ca[0][0]);
      } else {
        i = std::max(1, nil - 1);
        j = std::max(1, njl - 1);
        for (auto& c : ca) {
          c[0] = nil;
          c[1] = njl;
        }
      }
      const std::size_t iu = static_cast<std::size_t>(i), ju = static_cast<std::size_t>(j);
      real wt[4] = {std::fabs((u - xc[iu + 1]) * (v - yc[ju + 1])), std::fabs((u - xc[iu + 1]) * (v - yc[ju])),
                    std::fabs((u - xc[iu]) * (v - yc[ju + 1])), std::fabs((u - xc[iu]) * (v - yc[ju]))};
      real sw = 0.0f, sh = 0.0f, stp = 0.0f, ss = 0.0f, sc = 0.0f;
      for (int k = 0; k < 4; ++k) {
        const real h = w.wm_height(ca[k][0], ca[k][1]), t = w.wm_period(ca[k][0], ca[k][1]);
        if (h < kDryCornerHeight && t < kDryCornerPeriod) wt[k] = 0.0f;
        const real phi = (w.wm_dir(ca[k][0], ca[k][1]) + w.wm_azimuth) * d2r;
        sw += wt[k];
        sh += wt[k] * h;
        stp += wt[k] * t;
        ss += wt[k] * h * std::sin(phi);
        sc += wt[k] * h * std::cos(phi);
      }
      real h = 0.0f, t = 1.0f, d = 0.0f;
      if (sw > kNoWeight) {
        h = sh / sw;
        t = stp / sw;
        d = std::atan2(ss, sc) / d2r;
      }
      using ftext::FormatValue;
      put(*out, ftext::format_record("(2F12.3,F7.2,2F7.1)",
                                     {FormatValue(static_cast<double>(x)), FormatValue(static_cast<double>(y)),
                                      FormatValue(static_cast<double>(h)), FormatValue(static_cast<double>(t)),
                                      FormatValue(static_cast<double>(d))}));
    }
}

}  // namespace qel::wm
