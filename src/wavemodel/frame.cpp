// The local frame of a view pass (origin corner, depths and widths turned into it), the
// friction field, the grid preparation (flags, node depths, column minima), the cell
// types with block cells and the reflection lists, and the boundary column.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// Coefficients of the frame and the local depths.
// A calm pass goes straight to output with heights of kCalmSeaHeight (m) and periods of
// kCalmSeaPeriod (s).
constexpr real kCalmSeaHeight = 0.01f;
constexpr real kCalmSeaPeriod = 1.0f;
// Boundary spectra of no sea start from this height (m).
constexpr real kBoundarySeaHeight = 0.02f;
// Mean depth (m) of a grid edge without water, for the choice of the frame's origin.
constexpr real kDryEdgeDepth = 10.0f;
// Columns whose depth sums differ by more than this (m) vary along the march.
constexpr real kSameDepthTolerance = 0.00001f;
// Direction offsets of boundary cells below this (bins) are no offset.
constexpr real kNoOffset = 0.01f;

// Depth of a node from the cells round it: the mean of its wet cells (depth above 0), or of
// all of them when none is wet. Land (-2.0002) or a dry cell averaged in with the water
// would make the water before every shore look shallower than it is: the group speed on
// the node line in front of land would raise the waves there (by sqrt(Cg(8 m)/Cg(3 m))
// before an 8 m deep headland), and the depth gradient beside land would turn them.
real node_depth(std::initializer_list<real> cells) {
  real all = 0.0f, wet = 0.0f;
  int n = 0;
  for (const real c : cells) {
    all += c;
    if (c > 0.0f) {
      wet += c;
      ++n;
    }
  }
  return n > 0 ? wet / static_cast<real>(n) : all / static_cast<real>(cells.size());
}

}  // namespace

// The grid's own counts again; `imod` keeps the frame of the last pass, which the
// steering layer reads after a call.
void swap_back(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  w.wm_ni = w.grid_ni;
  w.wm_nj = w.grid_nj;
}

bool choose_frame(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  real& ws = w.wm_wind_speed;
  if (w.ipass == 2) {
    say(m, " ");
    say(m, " *** Set Local Upper-Right Corner as Origin");
    w.imod = WaveFrameTurn::half;
    local_depths(m);
    return true;
  }
  w.hs_orig = w.wm_hs0;
  say_echo(m, free_record({"Original 4*sqrt(E) :", w.wm_hs0, "m"}));
  say(m, free_record({"isteer,iidate =", w.isteer, w.iidate}));
  if (w.wind_file_open) ws = 1.0f;
  if (ws < kCalmWind && w.isteer == 0 && w.wm_hs0 < w.wm_hs_calm) {
    // Calm sea: no propagation.
    const int ni = w.wm_ni, nj = w.wm_nj;
    for (int i = 1; i <= w.nalloc; ++i)
      for (int j = 1; j <= w.nalloc; ++j) w.wm_hloc(i, j) = w.wm_dep(i, j) + w.wm_tide;
    w.wm_ni_loc = ni;
    w.wm_nj_loc = nj;
    w.wm_hpass.fill(kCalmSeaHeight);
    w.wm_period.fill(kCalmSeaPeriod);
    w.wm_dir.fill(0.0f);
    w.wm_hcomp.fill(0.0f);
    w.wm_tcomp.fill(kCalmSeaPeriod);
    w.wm_dcomp.fill(0.0f);
    for (int k = 1; k <= ni; ++k) {
      say(m, ftext::format_record("('Column ',I0)", {ftext::FormatValue((long long)k)})[0]);
      say(m, ftext::format_record("('Average wave height = ',F10.4)", {ftext::FormatValue((double)w.wm_hpass(k, 1))})[0]);
    }
    return false;
  }
  if (w.ipass == 0) {
    bool corner = true;
    if (o.ibnd > WaveBoundary::spectrum && w.wm_hs0 < kNoSeaHeight) w.wm_hs0 = kBoundarySeaHeight;
    if (ws < kCalmWind) corner = false;
    if (corner && o.ibnd <= WaveBoundary::spectrum && w.wm_hs0 < kNoSeaHeight) w.iprp_pass = WaveWind::turned;
    if (corner && w.iprp_pass == WaveWind::turned) {
      real wd = w.wm_wind_dir;
      if (wd > 180.0f) wd -= 360.0f;
      if (wd < -180.0f) wd += 360.0f;
      auto mean_pos = [&](auto get, int n) {
        real s = 0.0f;
        int c = 0;
        for (int k = 1; k <= n; ++k)
          if (get(k) > 0.0f) {
            s += get(k);
            ++c;
          }
        return c > 0 ? s / static_cast<real>(c) : kDryEdgeDepth;
      };
      const int NI = w.grid_ni, NJ = w.grid_nj;
      const real dc = mean_pos([&](int j) { return w.wm_dep(1, j); }, NJ);
      const real dr1 = mean_pos([&](int i) { return w.wm_dep(i, 1); }, NI);
      const real drn = mean_pos([&](int i) { return w.wm_dep(i, NJ); }, NI);
      Array2<real>& e = w.wm_ein;
      const int am = w.am, last = w.wm_dir_last;
      auto report = [&]() {
        real sum = 0.0f;
        for (int mm = w.wm_dir_first; mm <= last; ++mm)
          for (int i = 1; i <= w.wm_nfw; ++i) sum += e(i, mm) * w.wm_df(i);
        w.wm_hs0 = kHm0PerRootM0 * std::sqrt(w.wm_dtheta * sum);
        say(m, free_record({"Original 4*sqrt(E) =", w.wm_hs0, "m"}));
      };
      if (std::fabs(wd) <= 45.0f) {
        say(m, " *** Set Local Lower-Left Corner as Origin");
        w.imod = WaveFrameTurn::none;
      } else if (std::fabs(wd - 90.0f) < 45.0f) {
        say(m, " *** Set Local Lower-Right Corner as Origin");
        w.imod = WaveFrameTurn::quarter;
        wd -= 90.0f;
        const real r = std::min(1.0f, std::sqrt(dr1 / dc));
        for (int i = 1; i <= w.wm_nfw; ++i) {
          for (int j = 1; j <= am - 1; ++j) {
            e(i, j) = r * e(i, j + am);
            e(i, j + am) = 0.0f;
          }
          if (2 * am == last) {
            e(i, am) = r * e(i, last);
            e(i, last) = 0.0f;
          } else {
            e(i, am) = 0.0f;
          }
        }
        report();
      } else if (std::fabs(wd + 90.0f) < 45.0f) {
        say(m, " *** Set Local Upper-Left Corner as Origin");
        w.imod = WaveFrameTurn::three_quarters;
        wd += 90.0f;
        const real r = std::min(1.0f, std::sqrt(drn / dc));
        for (int i = 1; i <= w.wm_nfw; ++i) {
          for (int j = w.wm_dir_first; j <= am - 1; ++j) {
            e(i, j + am) = r * e(i, j);
            e(i, j) = 0.0f;
          }
          if (2 * am == last) {
            e(i, last) = r * e(i, am);
            e(i, am) = 0.0f;
          } else {
            e(i, am) = 0.0f;
          }
        }
        report();
      } else {
        say(m, " *** Set Local Upper-Right Corner as Origin");
        w.imod = WaveFrameTurn::half;
        if (wd < 0.0f) wd += 360.0f;
        wd -= 180.0f;
        e.fill(0.0f);
        w.wm_hs0 = 0.0f;
        say(m, free_record({"Original 4*sqrt(E) =", 0.0f, "m"}));
      }
      w.wm_wind_dir = wd;
    }
    say(m, " ");
  }
  local_depths(m);
  return true;
}

void local_depths(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  transform_frame(m);
  // Land, the wind direction as peak direction for a wind-only sea, the incident column.
  const int ni = w.wm_ni, nj = w.wm_nj;
  Array2<real>& d = w.wm_hloc;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j)
      if (d(i, j) <= -kDryDepth) d(i, j) = kLandMarker;
  if (w.wm_hs0 < kWindOnlyHeight && w.wm_wind_speed >= kCalmWind) w.wm_theta_peak = w.wm_wind_dir * w.deg2rad;
  // The incident column is water. On the second pass it is the grid's far end, often the
  // shore: its land stays land, or the pass would put waves on dry ground.
  for (int j = 1; j <= nj; ++j)
    if (w.ipass != 2 || d(1, j) > -kDryDepth) d(1, j) = std::max(d(1, j), kMinDepth);
  // Clean-up of thin water.
  for (int j = 1; j <= nj - 2; ++j)
    if (d(ni, j + 1) < kDryDepth && d(ni, j + 2) >= 0.0f && d(ni, j) >= 0.0f)
      d(ni, j + 1) = std::max(kMinDepth, (d(ni, j) + d(ni, j + 2)) / 2.0f);
  if (d(ni, nj) > 0.0f && d(ni, nj - 1) <= 0.0f) d(ni, nj) = 0.0f;
  if (d(ni, 1) > 0.0f && d(ni, 2) <= 0.0f) d(ni, 1) = 0.0f;
  for (int i = 2; i <= ni; ++i) {
    if (d(i, 1) >= kDryDepth && d(i, 2) < kDryDepth) d(i, 1) = 0.0f;
    if (d(i, nj) >= kDryDepth && d(i, nj - 1) < kDryDepth) d(i, nj) = 0.0f;
  }
  for (int j = 2; j <= nj - 1; ++j)
    for (int i = 2; i <= ni; ++i)
      if (d(i, j) >= 0.0f && d(i, j) < kDryDepth) d(i, j) = 0.0f;
  for (int j = 2; j <= nj - 1; ++j)
    for (int i = 2; i <= ni; ++i)
      if (d(i, j) >= kDryDepth && d(i, j - 1) <= 0.0f && d(i, j + 1) <= 0.0f) d(i, j) = 0.0f;
}

void transform_frame(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const int NI = w.grid_ni, NJ = w.grid_nj;
  for (int I = 1; I <= NI; ++I)
    for (int J = 1; J <= NJ; ++J) {
      int a, b;
      grid_to_local(w.imod, NI, NJ, I, J, a, b);
      w.wm_hloc(a, b) = w.wm_dep(I, J) + w.wm_tide;
      w.wm_celltype(a, b) = WaveCellType::open;
    }
  const bool transposed = frame_turn_transposes(w.imod);
  const int nl_i = transposed ? NJ : NI, nl_j = transposed ? NI : NJ;
  for (int i = 1; i <= nl_i; ++i) {
    switch (w.imod) {
      case WaveFrameTurn::none: w.wm_dx_loc(i) = w.wm_dx(i); break;
      case WaveFrameTurn::quarter: w.wm_dx_loc(i) = w.wm_dy(i); break;
      case WaveFrameTurn::half: w.wm_dx_loc(i) = w.wm_dx(NI + 1 - i); break;
      case WaveFrameTurn::three_quarters: w.wm_dx_loc(i) = w.wm_dy(NJ + 1 - i); break;
    }
  }
  for (int j = 1; j <= nl_j; ++j) {
    switch (w.imod) {
      case WaveFrameTurn::none: w.wm_dy_loc(j) = w.wm_dy(j); break;
      case WaveFrameTurn::quarter: w.wm_dy_loc(j) = w.wm_dx(NI + 1 - j); break;
      case WaveFrameTurn::half: w.wm_dy_loc(j) = w.wm_dy(NJ + 1 - j); break;
      case WaveFrameTurn::three_quarters: w.wm_dy_loc(j) = w.wm_dx(j); break;
    }
  }
  // One beyond the local grid reads the last column or row.
  w.wm_dx_loc(nl_i + 1) = w.wm_dx_loc(nl_i);
  w.wm_dy_loc(nl_j + 1) = w.wm_dy_loc(nl_j);
  w.wm_ni = nl_i;
  w.wm_nj = nl_j;
  w.wm_ni_loc = w.wm_ni;
  w.wm_nj_loc = w.wm_nj;
}

void grid_preparation(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni, nj = w.wm_nj;
  Array2<real>& d = w.wm_hloc;
  structure_cells(m);
  // Lateral-uniformity flags.
  w.wm_col_vary2.fill(0);
  w.wm_col_vary3.fill(0);
  for (int i = 1; i <= ni - 1; ++i) {
    real m2 = 0.0f, m3 = 0.0f;
    for (int j = 1; j <= nj; ++j) {
      m2 += d(i, j) + d(i + 1, j);
      if (i + 2 <= ni) m3 += d(i, j) + d(i + 1, j) + d(i + 2, j);
    }
    m2 /= static_cast<real>(nj);
    m3 /= static_cast<real>(nj);
    bool stop_scan = false;
    for (int j = 1; j <= nj; ++j) {
      if (i + 1 >= w.wm_col_struct) {
        w.wm_col_vary2(i) = w.wm_col_vary3(i) = 1;
        stop_scan = true;
        break;
      }
      if (std::fabs(d(i, j) + d(i + 1, j) - m2) > kSameDepthTolerance) {
        w.wm_col_vary2(i) = 1;
        stop_scan = true;
        break;
      }
    }
    if (stop_scan) break;
    for (int j = 1; j <= nj; ++j)
      if (i + 2 <= ni && std::fabs(d(i, j) + d(i + 1, j) + d(i + 2, j) - m3) > kSameDepthTolerance) {
        w.wm_col_vary3(i) = 1;
        break;
      }
  }
  for (int i = 1; i <= ni - 1; ++i) {
    if (w.wm_col_vary2(i) == 1) w.wm_col_vary2(i + 1) = 1;
    if (w.wm_col_vary3(i) == 1) w.wm_col_vary3(i + 1) = 1;
  }
  // Node depths.
  Array2<real>& nd = w.wm_depth_node;
  nd(1, 1) = d(1, 1);
  nd(1, nj + 1) = d(1, nj);
  bool deep_node = false;
  for (int j = 2; j <= nj; ++j) {
    nd(1, j) = std::max(kMinDepth, node_depth({d(1, j - 1), d(1, j)}));
    if (nd(1, j) > kMinDepth) deep_node = true;
  }
  for (int i = 2; i <= ni; ++i) {
    nd(i, 1) = node_depth({d(i - 1, 1), d(i, 1)});
    nd(i, nj + 1) = node_depth({d(i - 1, nj), d(i, nj)});
    for (int j = 2; j <= nj; ++j)
      nd(i, j) = std::max(kMinDepth, node_depth({d(i - 1, j - 1), d(i, j - 1), d(i - 1, j), d(i, j)}));
  }
  for (int i = 2; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) w.wm_colmin(i) = std::min(w.wm_colmin(i), d(i, j));
  w.wm_colmin(1) = w.wm_colmin(std::min(2, ni));
  if (!deep_node && ni >= 2) {
    nd(2, 1) = d(2, 1);
    nd(2, nj + 1) = d(2, nj);
    for (int j = 2; j <= nj; ++j) nd(2, j) = std::max(kMinDepth, node_depth({d(2, j - 1), d(2, j)}));
  }
  nd(ni + 1, 1) = d(ni, 1);
  nd(ni + 1, nj + 1) = d(ni, nj);
  for (int j = 2; j <= nj; ++j) nd(ni + 1, j) = std::max(kMinDepth, node_depth({d(ni, j - 1), d(ni, j)}));
}

void cell_types(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni, nj = w.wm_nj;
  Array2<real>& d = w.wm_hloc;
  Array2<WaveCellType>& t = w.wm_celltype;
  // Block cells of block.dat in the working folder (local cells, no mapping).
  std::vector<WaveCell> blocks;
  const std::string block_name = work_path(w, "block.dat");
  w.wm_block_found = file_exists(block_name);
  if (w.wm_block_found) {
    say(m, " *** block.dat FILE FOUND ***");
    say(m, "     Read block cell file");
    say(m, " ");
    ftext::TextInFile f;
    f.open(block_name);
    int n = 0;
    {
      ftext::FreeRecord r(f);
      need(m, r, f, n, "the number of block cells");
    }
    for (int k = 0; k < n; ++k) {
      ftext::FreeRecord r(f);
      WaveCell c;
      need(m, r, f, c.i, "a block cell");
      need(m, r, f, c.j, "a block cell");
      if (c.i < 1 || c.i > ni || c.j < 1 || c.j > nj)
        diag_print_error(m.diag, {"Block cell outside the wave grid in " + block_name,
                                  "  Line " + std::to_string(f.line()) + ": cell (" + std::to_string(c.i) + ", " +
                                      std::to_string(c.j) + "), the grid has " + std::to_string(ni) + " x " +
                                      std::to_string(nj) + " cells"});
      blocks.push_back(c);
      if (c.i != 1) d(c.i, c.j) = 0.0f;
    }
  }
  for (int i = 1; i <= ni; ++i) {
    t(i, 1) = WaveCellType::lateral;
    t(i, nj) = WaveCellType::lateral;
  }
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j)
      if (d(i, j) <= 0.0f) t(i, j) = WaveCellType::dry;
  for (int j = 2; j <= nj - 1; ++j)
    for (int i = 2; i <= ni; ++i)
      if (d(i, j) > 0.0f) {
        if (d(i, j - 1) <= 0.0f) t(i, j) = WaveCellType::land_below;
        if (d(i, j + 1) <= 0.0f) t(i, j) = WaveCellType::land_above;
        if (d(i - 1, j) <= 0.0f) {
          t(i, j) = WaveCellType::behind_land;
          if (d(i, j - 1) <= 0.0f) t(i, j) = WaveCellType::behind_land_below;
          if (d(i, j + 1) <= 0.0f) t(i, j) = WaveCellType::behind_land_above;
        }
      }
  for (int i = 2; i <= ni; ++i) {
    if (d(i, 1) > 0.0f && d(i - 1, 1) <= 0.0f) t(i, 1) = WaveCellType::lateral_behind_land;
    if (d(i, nj) > 0.0f && d(i - 1, nj) <= 0.0f) t(i, nj) = WaveCellType::lateral_behind_land;
  }
  for (const WaveCell& c : blocks) {
    t(c.i, c.j) = WaveCellType::block;
    if (c.j + 1 <= nj && t(c.i, c.j + 1) == WaveCellType::land_below) t(c.i, c.j + 1) = WaveCellType::lateral;
    if (c.j - 1 >= 1 && t(c.i, c.j - 1) == WaveCellType::land_above) t(c.i, c.j - 1) = WaveCellType::lateral;
  }
  // Leading open-water columns.
  // The grid's own smallest still-water depth: in a coupled run `wm_depth` holds the
  // steering layer's depths, whose -999 markers of cells without flow data say nothing of
  // the grid.
  w.wm_ncol_open = 1;
  if (w.wm_dmin > 1.0f) {
    for (int i = 2; i <= ni; ++i) {
      bool pass = true;
      for (int j = 2; j <= nj - 1; ++j)
        if (!(t(i, j) == WaveCellType::open || t(i, j) == WaveCellType::block || d(i, j) >= 5.0f)) {
          pass = false;
          break;
        }
      if (!pass) break;
      w.wm_ncol_open = i;
    }
  }
  reflection_lists(m);
}

// Forward reflection cells (wet cells beside land across the row) and backward
// reflection cells (wet cells with land straight ahead), with their angles and
// coefficients; built for every pass, reported only when the reflection is on.
void reflection_lists(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int ni = w.wm_ni, nj = w.wm_nj;
  const Array2<WaveCellType>& t = w.wm_celltype;
  for (const WaveReflCell& c : w.wm_fref) w.wm_fref_at(c.i, c.j) = 0;
  for (const WaveReflCell& c : w.wm_bref) w.wm_bref_at(c.i, c.j) = 0;
  w.wm_fref.clear();
  w.wm_bref.clear();
  w.wm_nfref = 0;
  w.wm_nbref = 0;
  bool full = false;
  for (int j = 2; j <= nj - 1 && !full; ++j)
    for (int i = 2; i <= ni - 1; ++i) {
      if (!cell_land_across(t(i, j))) continue;
      if (++w.wm_nfref > 10000) {
        full = true;
        break;
      }
      real a = 0.0f;
      if (cell_beside_land(t(i - 1, j - 1)) && !cell_beside_land(t(i + 1, j - 1))) a = 45.0f;
      if (cell_beside_land(t(i - 1, j + 1)) && !cell_beside_land(t(i + 1, j + 1))) a = -45.0f;
      if (cell_beside_land(t(i + 1, j - 1)) && !cell_beside_land(t(i - 1, j - 1))) a = -45.0f;
      if (cell_beside_land(t(i + 1, j + 1)) && !cell_beside_land(t(i - 1, j + 1))) a = 45.0f;
      if (cell_beside_land(t(i - 1, j)) && cell_beside_land(t(i + 1, j + 1))) a = 30.0f;
      if (cell_beside_land(t(i - 1, j)) && cell_beside_land(t(i + 1, j - 1))) a = -30.0f;
      if (cell_beside_land(t(i + 1, j)) && cell_beside_land(t(i - 1, j + 1))) a = -30.0f;
      if (cell_beside_land(t(i + 1, j)) && cell_beside_land(t(i - 1, j - 1))) a = 30.0f;
      const real field = w.wm_refl_fwd(i, j);
      const real r = (!reflection_field(o.iark) || field > 1.0f) ? o.ark : field;
      w.wm_fref.push_back({i, j, r, a});
      w.wm_fref_at(i, j) = static_cast<int>(w.wm_fref.size());
    }
  if (o.iark > WaveReflection::none) {
    say(m, free_record({"Total forward reflection cells  =", w.wm_nfref}));
    if (w.wm_nfref > 10000)
      stop(m, {free_record({"Total forward reflection cells >", 10000}), " Need to increase total reflection cells",
               " allowed -- Stop run"});
    say(m, " ");
  }
  full = false;
  for (int j = 1; j <= nj && !full; ++j)
    for (int i = 2; i <= ni - 1; ++i) {
      if (t(i, j) == WaveCellType::dry || t(i + 1, j) != WaveCellType::dry) continue;
      if (++w.wm_nbref > 5000) {
        full = true;
        break;
      }
      const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
      real a = 0.0f;
      if (t(i + 1, jp) == WaveCellType::dry && t(i + 1, jm) != WaveCellType::dry) a = 30.0f;
      if (t(i + 1, jm) == WaveCellType::dry && t(i + 1, jp) != WaveCellType::dry) a = -30.0f;
      if (t(i, jp) == WaveCellType::dry && t(i, jm) != WaveCellType::dry)
        a = t(i + 1, jm) == WaveCellType::dry ? 30.0f : 45.0f;
      if (t(i, jm) == WaveCellType::dry && t(i, jp) != WaveCellType::dry)
        a = t(i + 1, jp) == WaveCellType::dry ? -30.0f : -45.0f;
      const real field = w.wm_refl_bwd(i, j);
      const real r = (!reflection_field(o.iarkr) || field > 1.0f) ? o.arkr : field;
      if (j == 1) {
        a = 0.0f;
        if (t(i, jp) == WaveCellType::dry) a = -30.0f;
        if (t(i - 1, jp) == WaveCellType::dry) a = -45.0f;
      }
      if (j == nj) {
        a = 0.0f;
        if (t(i, jm) == WaveCellType::dry) a = 30.0f;
        if (t(i - 1, jm) == WaveCellType::dry) a = 45.0f;
      }
      w.wm_bref.push_back({i, j, r, a});
      w.wm_bref_at(i, j) = static_cast<int>(w.wm_bref.size());
    }
  if (o.iarkr > WaveReflection::none) {
    say(m, free_record({"Total backward reflection cells =", w.wm_nbref}));
    if (w.wm_nbref > 5000)
      stop(m, {free_record({"Total backward reflection cells >", 5000}), " Need to increase total reflection cells",
               " allowed -- Stop run"});
    say(m, " ");
  }
  // Room for the spectra saved at the backward cells.
  const std::size_t need = w.wm_bref.size() * static_cast<std::size_t>(w.nf_alloc) * (w.wm_nd + 1);
  if (w.wm_bref_spec.size() < need) w.wm_bref_spec.resize(need);
}

void propagation_setup(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  // Peak index: the frequency nearest the working peak frequency (ties keep the lower).
  w.wm_kpeak = 1;
  real best = 1.0f;
  for (int f = 1; f <= w.wm_nfw; ++f)
    if (std::fabs(w.wm_freq(f) - w.fp) < best) {
      w.wm_kpeak = f;
      best = std::fabs(w.wm_freq(f) - w.fp);
    }
  w.wm_ni_loc = w.wm_ni;
  w.wm_nj_loc = w.wm_nj;
  w.wm_refl_fwd_on = w.opt.iark > WaveReflection::none;
  w.wm_refl_bwd_on = w.opt.iarkr > WaveReflection::none;
  w.wm_dx_step = w.wm_dx_loc(1);
  w.runup_p.fill(1.0f);
  for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
    for (int f = 1; f <= w.wm_nfw; ++f)
      for (int j = 1; j <= w.wm_nj_loc; ++j) {
        const real e = w.wm_ein(f, mm) * w.wm_bnd_factor(j);
        w.row_spec(j, f, mm) = e;
        w.row_spec_prev(j, f, mm) = e;
      }
  // Each boundary cell's spectrum turned by its direction offset from the parent's points.
  if (w.opt.ibnd == WaveBoundary::nested_turned) {
    const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
    std::vector<real> row(static_cast<std::size_t>(jd2) + 1, 0.0f);
    for (int j = 1; j <= w.wm_nj_loc; ++j) {
      const real d = w.wm_bnd_offset(j);
      if (std::fabs(d) < kNoOffset) continue;
      for (int f = 1; f <= w.wm_nfw; ++f) {
        for (int mm = jd1; mm <= jd2; ++mm) row[static_cast<std::size_t>(mm)] = w.row_spec(j, f, mm);
        shift_bins(row, jd1, jd2, d);
        for (int mm = jd1; mm <= jd2; ++mm) w.row_spec(j, f, mm) = w.row_spec_prev(j, f, mm) = row[static_cast<std::size_t>(mm)];
      }
    }
  }
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    w.row_hs(j) = w.wm_hs0;
    w.row_m0_prev(j) = (w.wm_hs0 / kHm0PerRootM0) * (w.wm_hs0 / kHm0PerRootM0);
    w.row_meandir(j) = w.wm_theta_peak;
  }
}

}  // namespace qel::wm
