// Grid and depth input at start-up, the water level of every later spectrum, and the
// sizing of the wave model's fields to the grid.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

constexpr int kMaxGrid = 2500;
// Characters of a header line that are read (the rest is free for a comment).
constexpr std::size_t kHeaderChars = 150;
// A y width of 0 or of this value in the header asks for the lists of widths.
constexpr real kListedWidths = 999.0f;
// Start of the search for the shallowest depth (m): deeper than any sea.
constexpr real kDepthSearchStart = 10000.0f;
// Heights below which a sea counts as calm (m): 5 cm where the grid is deeper than
// kFieldDepth (m), 1 mm on shallower, flume-sized grids.
constexpr real kFieldDepth = 3.0f;
constexpr real kCalmHeightField = 0.05f;
constexpr real kCalmHeightFlume = 0.001f;
// Breaker index: no incident height exceeds this share of the deepest boundary depth.
constexpr real kBreakerIndex = 0.78f;

// Depth of a cell as the march reads it (m): land no higher than kHighestLand and, under
// the wetting option, every dry cell made land.
real working_depth(real d, WaveWetting iwet) {
  d = std::max(d, kHighestLand);
  if (iwet == WaveWetting::shallow_land && d < kDryDepth) d = kLandDepth;
  return d;
}

// A cell width the march can divide by and sum: a zero, negative or infinite width gives
// heights of 0 or wrong shoaling without a word, and so does a width no wave grid has
// (below a centimetre no wave is resolved, beyond 100 km no wave breaks in a cell).
constexpr real kMinWidth = 0.01f, kMaxWidth = 100000.0f;  // m
bool positive_width(real d) { return d >= kMinWidth && d <= kMaxWidth; }
const std::string kWidthRule = "The cell widths of the wave grid must lie in 0.01 to 100000 m: ";

// Reads the n widths of one list (a record of its own) into a(1..n); false when the file
// ends or a value is no number (the caller falls back to square cells). A width that is
// not positive and finite stops the run, naming the file, the list, the line and the value.
bool read_widths(const WaveContext& m, ftext::TextInFile& f, Array1<real>& a, int n, const char* list) {
  ftext::FreeRecord r(f);
  for (int k = 1; k <= n; ++k) {
    if (r.read(a(k)) != ftext::kReadOk) return false;
    if (!positive_width(a(k)))
      diag_print_error(m.diag, {kWidthRule + f.name(),
                                "  Line " + std::to_string(r.line()) + ": width " + std::to_string(k) + " of the " +
                                    list + " list is " + free_real(a(k))});
  }
  return true;
}

// Fills the water-level gaps along j, copies edge rows over equal depths and adds the
// level to the working depth (missing levels become 0).
void finish_levels(WaveModelRecord& w) {
  const int ni = w.grid_ni, nj = w.grid_nj;
  for (int i = 1; i <= ni; ++i)
    for (int j = 2; j <= nj - 1; ++j)
      if (std::fabs(w.wm_etaw(i, j)) >= kNoValueMark && std::fabs(w.wm_etaw(i, j + 1)) < kNoValueMark &&
          std::fabs(w.wm_etaw(i, j - 1)) < kNoValueMark)
        w.wm_etaw(i, j) = (w.wm_etaw(i, j - 1) + w.wm_etaw(i, j + 1)) / 2.0f;
  if (nj >= 2)
    for (int i = 1; i <= ni; ++i) {
      if (w.wm_dep(i, 2) == w.wm_dep(i, 1)) w.wm_etaw(i, 1) = w.wm_etaw(i, 2);
      if (w.wm_dep(i, nj - 1) == w.wm_dep(i, nj)) w.wm_etaw(i, nj) = w.wm_etaw(i, nj - 1);
    }
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      if (std::fabs(w.wm_etaw(i, j)) >= kNoValueMark) w.wm_etaw(i, j) = 0.0f;
      w.wm_dep(i, j) += w.wm_etaw(i, j);
    }
}

}  // namespace

void allocate_fields(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const int n = std::max(w.wm_ni, w.wm_nj) + 1;
  w.nalloc = n;
  for (Array2<real>* f :
       {&w.wm_depth, &w.wm_eta, &w.wm_ucur, &w.wm_vcur, &w.wm_dep, &w.wm_etaw, &w.wm_hloc, &w.wm_height,
        &w.wm_period, &w.wm_dir, &w.wm_dissip, &w.wm_forcex, &w.wm_forcey, &w.wm_hpass, &w.wm_hcomp,
        &w.wm_tcomp, &w.wm_dcomp, &w.wm_hswell, &w.wm_tswell, &w.wm_dswell, &w.wm_hsea, &w.wm_tsea,
        &w.wm_dsea, &w.wm_sxx, &w.wm_syy, &w.wm_sxy, &w.wm_fric, &w.wm_uloc, &w.wm_vloc, &w.wm_wxloc,
        &w.wm_wyloc, &w.wm_mud, &w.wm_dsxx_dx, &w.wm_dsxy_dx, &w.wm_dsxy_dy, &w.wm_dsyy_dy, &w.wm_celer,
        &w.roller, &w.scratch1, &w.scratch2, &w.wm_refl_fwd, &w.wm_refl_bwd, &w.level, &w.wm_still})
    f->assign(n, n, 0.0f);
  for (Array2<real>* f : {&w.wm_depth_node, &w.wm_unode, &w.wm_vnode}) f->assign(n + 1, n + 1, 0.0f);
  w.wm_ibr.assign(n, n, 0);
  w.wm_celltype.assign(n, n, WaveCellType::open);
  w.wm_fref_at.assign(n + 1, n + 1, 0);
  w.wm_bref_at.assign(n + 1, n + 1, 0);
  w.type_march.assign(n, n, WaveCellType::dry);
  w.type_back.assign(n, n, WaveCellType::dry);
  w.runup_first.assign(n + 1, n + 1, 0);
  for (Array1<real>* a : {&w.runup_p, &w.work_w, &w.work_v}) a->assign(n + 2, 0.0f);
  w.wm_fref.reserve(10000);
  w.wm_bref.reserve(5000);
  for (Array1<real>* a : {&w.wm_dx, &w.wm_dy, &w.wm_dx_loc, &w.wm_dy_loc, &w.wm_colmin, &w.wm_bnd_factor,
                          &w.wm_bnd_offset, &w.wm_row_href, &w.row_m0, &w.row_m0_prev, &w.row_hs, &w.row_fp,
                          &w.row_peakdir, &w.row_meandir, &w.hq, &w.sm_a, &w.sm_b, &w.act_sum, &w.cell_h,
                          &w.cell_c, &w.cell_len, &w.cell_sig, &w.cell_refr, &w.cell_cos, &w.cell_sin, &w.cell_sig0,
                          &w.cell_sig_up, &w.cell_k0, &w.par_acc, &w.par_best, &w.par_ss, &w.par_sc})
    a->assign(n + 1, 0.0f);
  w.wm_col_vary2.assign(n + 1, 0);
  w.wm_col_vary3.assign(n + 1, 0);
}

void check_grid_size(const WaveContext& m, const std::string& file, int ni, int nj) {
  if (ni > kMaxGrid || nj > kMaxGrid) {
    for (const char* l : {"****************************************************",
                          "This version of QEL-Wave is statically dimensioned", "and has a limit of NI = 2500, NJ = 2500",
                          "in the near future a dynamically dimensioned version", "will become available. ",
                          "****************************************************"})
      say_echo(m, std::string(" ") + l);
    diag_print_error(m.diag, {"The wave grid is larger than QEL-Wave holds: " + file,
                              "  Line 1: " + std::to_string(ni) + " x " + std::to_string(nj) + " cells"});
  }
  if (ni < 3 || nj < 3)
    diag_print_error(m.diag, {"The wave grid needs at least 3 cells along each side: " + file,
                              "  Line 1: " + std::to_string(ni) + " x " + std::to_string(nj) + " cells"});
}

void read_depths(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const std::string& file = w.files.dep;
  ftext::TextInFile f;
  if (!f.open(file)) diag_print_error(m.diag, {"Could not open the depth file " + file});
  std::string line1;
  if (!f.read_line(line1)) end_error(m, file, 0, "the grid size");
  {
    ftext::FreeReader r(std::string_view(line1).substr(0, std::min(kHeaderChars, line1.size())));
    auto take = [&](auto& v, const char* what, bool required) {
      const std::size_t at = r.position();
      const int st = r.read(v);
      if (st > 0) read_error(m, file, 1, r.items()[at].text, what);
      if (st == ftext::kReadMissing && required) read_error(m, file, 1, line1, what);
    };
    int ni = 0, nj = 0;
    real dx0 = 0, dy = 0;
    take(ni, "the number of cells along x", true);
    take(nj, "the number of cells along y", true);
    take(dx0, "the cell width", true);
    take(dy, "the cell width along y", false);
    check_grid_size(m, file, ni, nj);
    // Any other dy is the constant width along y.
    const bool dy_listed = dy == 0.0f || dy == kListedWidths;
    if (!positive_width(dx0) || (!dy_listed && !positive_width(dy)))
      diag_print_error(m.diag, {kWidthRule + file,
                                "  Line 1: \"" + std::string(ftext::trim_right(line1)) + "\""});
    w.wm_ni = w.grid_ni = ni;
    w.wm_nj = w.grid_nj = nj;
    w.wm_dx0 = dx0;
    w.dy_header = dy;
  }
  allocate_fields(m);
  const int ni = w.wm_ni, nj = w.wm_nj;
  const WaveOptions& o = w.opt;
  w.wm_dmax = w.wm_dmax_boundary = 0.0f;
  w.wm_dmin = w.wm_dmin_boundary = kDepthSearchStart;
  for (int j = nj; j >= 1; --j) {
    ftext::FreeRecord r(f);
    for (int i = 1; i <= ni; ++i) {
      real d = 0;
      need(m, r, f, d, "the depths of row " + std::to_string(j));
      if (i == 1) {
        w.wm_dmax_boundary = std::max(w.wm_dmax_boundary, d);
        w.wm_dmin_boundary = std::min(w.wm_dmin_boundary, d);
      }
      w.wm_still(i, j) = d;
      d = working_depth(d, o.iwet);
      w.wm_dmin = std::min(w.wm_dmin, d);
      w.wm_dmax = std::max(w.wm_dmax, d);
      w.wm_dep(i, j) = d;
    }
  }
  w.wm_hs_calm = w.wm_dmax > kFieldDepth ? kCalmHeightField : kCalmHeightFlume;
  w.wm_hs_cap = kBreakerIndex * w.wm_dmax_boundary;
  w.wm_depth = w.wm_dep;
  w.wm_etaw.fill(0.0f);

  // First water level (not in a coupled run, where the steering layer delivers it).
  w.eta_file_open.clear();
  w.in_units.erase(21);
  if (m.run_mode != RunMode::wave_inline && file_exists(w.files.eta)) {
    ftext::TextInFile& e = w.in_units[21];
    e.open(w.files.eta);
    w.eta_file_open = w.files.eta;
    std::string header, stamp;
    bool ok = e.read_line(header) && e.read_line(stamp);
    if (ok) {
      ftext::FreeRecord r(e);
      Array2<real> lev(ni, nj, 0.0f);
      for (int j = nj; j >= 1 && ok; --j)
        for (int i = 1; i <= ni && ok; ++i) ok = r.read(lev(i, j)) == ftext::kReadOk;
      if (ok) {
        for (int i = 1; i <= ni; ++i)
          for (int j = 1; j <= nj; ++j) w.wm_etaw(i, j) = lev(i, j);
        finish_levels(w);
      }
    }
  }
  w.wm_eta = w.wm_etaw;

  // Cell widths.
  w.wm_dx.fill(w.wm_dx0);
  w.wm_dy.fill(w.wm_dx0);
  const real dy = w.dy_header;
  if (dy != 0.0f && dy != kListedWidths) {
    w.wm_dy.fill(dy);
    say_echo(m, " ");
    say_echo(m, free_record({"Constant dx=", w.wm_dx0}));
    say_echo(m, free_record({"Constant dy=", dy}));
  } else {
    say(m, " ");
    const bool ok = read_widths(m, f, w.wm_dx, ni, "x-width") && read_widths(m, f, w.wm_dy, nj, "y-width");
    if (!ok) {
      w.wm_dx.fill(w.wm_dx0);
      w.wm_dy.fill(w.wm_dx0);
      say(m, " *** Incomplete dx dy arrays ***");
      say(m, "   So switch to square cell grid");
    } else {
      say(m, "  *** Variable dx and dy arrays ***");
      echo_only(m, " ");
      echo_only(m, " *** Variable dx & dy arrays ***");
      echo_only(m, " ");
    }
  }
  w.grid_len_x = w.grid_len_y = 0.0f;
  for (int i = 1; i <= ni; ++i) w.grid_len_x += w.wm_dx(i);
  for (int j = 1; j <= nj; ++j) w.grid_len_y += w.wm_dy(j);
}

void water_level_per_spectrum(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.grid_ni, nj = w.grid_nj;
  if (m.run_mode == RunMode::wave_inline) {
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        w.wm_etaw(i, j) = w.wm_eta(i, j) < -kNoValueMark ? 0.0f : w.wm_eta(i, j);
        w.wm_dep(i, j) = w.wm_depth(i, j) + w.wm_etaw(i, j);
      }
    reapply_structures(m);
    return;
  }
  if (w.itms < 2) return;
  if (w.eta_file_open.empty()) {
    w.wm_etaw.fill(0.0f);
    return;
  }
  ftext::TextInFile& e = w.in_units[21];
  std::string header;
  if (!e.read_line(header)) return;
  {
    ftext::FreeReader r(std::string_view(header).substr(0, std::min(kHeaderChars, header.size())));
    double stamp = 0;
    const std::size_t at = r.position();
    const int st = r.read(stamp);
    if (st != ftext::kReadOk)
      read_error(m, e.name(), e.line(), st > 0 ? r.items()[at].text : header,
                 "the stamp of a water-level record");
  }
  ftext::TextInFile d;
  if (!d.open(w.files.dep)) diag_print_error(m.diag, {"Could not open the depth file " + w.files.dep});
  std::string skip;
  d.read_line(skip);
  for (int j = nj; j >= 1; --j) {
    {
      ftext::FreeRecord r(d);
      for (int i = 1; i <= ni; ++i) need(m, r, d, w.wm_dep(i, j), "the depths of row " + std::to_string(j));
    }
    {
      ftext::FreeRecord r(e);
      bool ok = true;
      for (int i = 1; i <= ni && ok; ++i) ok = r.read(w.wm_etaw(i, j)) == ftext::kReadOk;
      if (!ok) {  // the update stops here
        reapply_structures(m);
        return;
      }
    }
    for (int i = 1; i <= ni; ++i) w.wm_dep(i, j) = working_depth(w.wm_dep(i, j), w.opt.iwet);
  }
  finish_levels(w);
  // The rebuilt depths are the file's own: the structures' edits are made again.
  reapply_structures(m);
}

}  // namespace qel::wm
