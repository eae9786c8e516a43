// Steering set-up of a coupled run: the wave grid on the flow side and the two sets of
// interpolation coefficients, reused from their files while these fit both grids.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/files.h"
#include "core/ftext.h"
#include "fileio/coeffile.h"
#include "records/model.h"
#include "spatial/gridinterp.h"
#include "steering/coupling.h"
#include "steering/wave_context.h"
#include "wavemodel/run.h"
#include "waves/waves.h"

namespace qel {

namespace {

// Prepares what a coupled run needs to pass fields between the flow cells and the wave grid. The
// set-up copies the wave model's grid into m.steer.wg, names the two coefficient files and sizes
// the exchange arrays. Each of the two coefficient routines then settles its distance, describes
// both grids in a header, and either reads its file or calculates the coefficients and tries to
// save them. The order matters: a wave model run comes first, then the set-up, the two coefficient
// routines, and last the release of the wave grid axes, which the routines still need.
std::string trimmed(const std::string& s) { return std::string(ftext::trim_right(s)); }

/// Stops the run on a distance the builders cannot work with (0, negative or not finite).
void check_distance(Model& m, const char* card, real dist) {
  // A NaN fails the first comparison and positive infinity the second, so both reach the error as
  // 0 and negative values do.
  if (dist > 0.0f && std::isfinite(dist)) return;
  diag_print_error(m.diag, {std::string("Invalid ") + card + ": " + ftext::G(dist),
                            "  The extrapolation distance must be greater than 0 m"});
}

// Depends on m.steer.wg being filled, so it is meaningful only between steer_init_interp and
// steer_free_wave_arrays.
std::uint32_t geometry_crc(const Model& m) {
  CoefCrc crc;
  coef_crc_flow_grid(crc, m.grid);
  coef_crc_wave_grid(crc, m.steer.wg);
  return crc.value();
}

// The same header serves for checking an existing file and for writing a new one, so whatever the
// coefficients depend on has to be entered here or by the caller.
CoefFileHeader header_of(const Model& m, int kind, real dist, real tol) {
  const GridRecord& g = m.grid;
  const WaveGridGeom& wg = m.steer.wg;
  CoefFileHeader h;
  h.kind = kind;
  h.grid_mod_number = g.grid_mod_number;
  h.counts = {g.ncells, g.ncells_total, wg.wave_ni, wg.wave_nj};
  h.distance = dist;
  h.distance_tol = tol;
  h.geometry = geometry_crc(m);
  return h;
}

/// Removes a coefficient file that did not fit. False (after one warning) when it is still
/// there: an input of the run is never overwritten, and a file that cannot be removed will
/// not take the new coefficients either.
bool remove_stale(Model& m, const std::string& path) {
  // Only a completed deletion lets the caller save; a refusal and a failure differ just in the
  // warning text.
  const int status = file_delete(m.run, path);
  if (status == kFileDeleted) return true;
  diag_print_warning(m.diag, {status == kFileRefused
                                  ? "Interpolation coefficient file is an input of the run: not replaced"
                                  : "Could not delete interpolation coefficient file",
                              "  File: " + path,
                              "  The coefficients are calculated for this run only"});
  return false;
}

// A warning is enough, because the coefficients are already in memory and only the next run loses
// the shortcut.
void save_failed(Model& m, const std::string& path) {
  diag_print_warning(m.diag, {"Could not write interpolation coefficient file", "  File: " + path,
                              "  The coefficients are calculated for this run only"});
}

// The error_code overload does not throw: a path that cannot be examined counts as absent, and the
// coefficients are calculated.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

/// Flags of the active cells on any boundary string (1..ncells).
std::vector<char> string_cells(const Model& m) {
  // One element more than the cells, so that cell numbers index it directly; element 0 stays
  // unused.
  std::vector<char> on(static_cast<std::size_t>(m.grid.ncells) + 1, 0);
  for (int s = 1; s <= m.bnd.nbnd_cellstr && s <= m.bnd.bnd_cellstr.size(); ++s) {
    const BndCellString& cs = m.bnd.bnd_cellstr[s];
    for (int k = 1; k <= cs.ncells && k <= cs.cells.size(); ++k) {
      const int c = cs.cells[k];
      // Cell numbers outside 1..ncells are skipped, as they would index past the flags; a cell on
      // two strings is simply set twice.
      if (c >= 1 && c <= m.grid.ncells) on[static_cast<std::size_t>(c)] = 1;
    }
  }
  return on;
}

}  // namespace

void steer_wave_model_run(Model& m) {
  // A function installed in the record takes the place of the built-in wave model; an empty one
  // tests false.
  if (m.steer.wave_run)
    m.steer.wave_run(m);
  else
    wave_model_run(wave_context(m));
}

void steer_init_interp(Model& m) {
  SteerRecord& st = m.steer;
  const WaveModelRecord& wm = m.wavemodel;
  // The names are joined without a separator, so both folders must end with one; an empty folder
  // gives a path relative to the working directory.
  st.steer_w2f_file = trimmed(st.steer_sim_path) + "Intpcoef_wavfl.bin";
  st.steer_f2w_file = trimmed(m.run.flow_path) + "Intpcoef_flwav.bin";
  steer_alloc_flow_arrays(m.waves, m.grid, m.hydro.set.hdry);

  const int ni = wm.wm_ni, nj = wm.wm_nj;
  // The coefficient builders and the roller spacings need a neighbour along each axis.
  if (ni < 2 || nj < 2 || wm.wm_dx.size() < ni || wm.wm_dy.size() < nj)
    diag_print_error(m.diag, {"Wave grid must have at least 2 cells in each direction",
                              "  Cells: " + std::to_string(ni) + " x " + std::to_string(nj)});
  WaveGridGeom& wg = st.wg;
  wg.wave_ni = ni;
  wg.wave_nj = nj;
  wg.wg_xc.assign(ni, 0.0f);
  wg.wg_yc.assign(nj, 0.0f);
  wg.wg_dx.assign(ni, 0.0f);
  wg.wg_dy.assign(nj, 0.0f);
  for (Array2<real>* a : {&st.wg_whgt, &st.wg_wper, &st.wg_wunitx, &st.wg_wunity, &st.wg_wavestrx,
                          &st.wg_wavestry, &st.wg_wavediss, &st.wg_wbrkind, &st.wg_dep, &st.wg_depth,
                          &st.wg_dep0, &st.wg_wse, &st.wg_ucur, &st.wg_vcur, &st.wg_cover,
                          &st.wg_work1, &st.wg_work2, &st.wg_work3})
    a->assign(ni, nj, 0.0f);
  st.wg_ones.assign(ni, nj, 1);
  // The last dimension is at least 1 even when the grid reports 0 cells per node, matching the
  // size passed when the file is read.
  st.f2w.assign(ni, nj, std::max(m.grid.nmaxcells_node, 1));
  st.steer_scratch.assign(m.grid.ncells_total, 0.0f);

  for (int i = 1; i <= ni; ++i) wg.wg_dx[i] = wm.wm_dx[i];
  for (int j = 1; j <= nj; ++j) wg.wg_dy[j] = wm.wm_dy[j];
  // Centres are measured from the grid's edge. Widths of 10, 20 and 30 m give 5, then 5 + 15 = 20,
  // then 20 + 25 = 45 m.
  wg.wg_xc[1] = 0.5f * wg.wg_dx[1];
  for (int i = 2; i <= ni; ++i) wg.wg_xc[i] = wg.wg_xc[i - 1] + 0.5f * (wg.wg_dx[i - 1] + wg.wg_dx[i]);
  wg.wg_yc[1] = 0.5f * wg.wg_dy[1];
  for (int j = 2; j <= nj; ++j) wg.wg_yc[j] = wg.wg_yc[j - 1] + 0.5f * (wg.wg_dy[j - 1] + wg.wg_dy[j]);

  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      // All three depth arrays start from the same wave model depth.
      const real d = wm.wm_depth(i, j);
      st.wg_dep(i, j) = d;
      st.wg_depth(i, j) = d;
      st.wg_dep0(i, j) = d;
    }
  wg.wave_x0 = wm.wm_x0;
  wg.wave_y0 = wm.wm_y0;
  wg.wave_angle = wm.wm_azimuth;
}

void steer_coef_flow2wave(Model& m) {
  SteerRecord& st = m.steer;
  const GridRecord& g = m.grid;
  // Without a card the distance is two mean cell sides: an average area of 400 m2 gives 2 x 20 =
  // 40 m. It is stored in the record before the check, so an average area of 0 is stopped too.
  if (!st.flow_extrap_given) st.flow_extrap_dist = 2.0f * std::sqrt(g.areap_avg);
  check_distance(m, "FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE", st.flow_extrap_dist);
  const std::string& path = st.steer_f2w_file;
  CoefFileHeader h = header_of(m, 7, st.flow_extrap_dist, 0.001f);
  // The coefficient array is sized by this count, so it belongs to the description of the file.
  h.has_nmax = true;
  h.nmaxcells_node = g.nmaxcells_node;

  bool may_save = true;
  if (exists(path)) {
    CoefFileReader r;
    // A header that does not fit and a failed read both fall through to the removal and a fresh
    // calculation.
    if (r.open(path, h)) {
      diag_print_message(m.diag, {"", "Reading flow-to-wave interpolation coefficients", ""});
      if (r.read_flow2wave(g.ncells_total, std::max(g.nmaxcells_node, 1), st.f2w)) return;
    }
    may_save = remove_stale(m, path);
  }

  diag_print_message(m.diag, {"", "Calculating flow-to-wave interpolation coefficients",
                              "   Extrapolation distance: " + ftext::G(st.flow_extrap_dist) + " m"});
  if (g.ncells_simple > 0)
    interp_coefs_flow_to_wave_rect(m.diag, g, st.wg, st.flow_extrap_dist, string_cells(m), st.f2w);
  else
    interp_coefs_flow_to_wave_poly(m.diag, g, st.wg, st.flow_extrap_dist, st.f2w);
  // The new coefficients are already in st.f2w and serve this run; only the saving is skipped.
  if (!may_save) return;
  diag_print_message(m.diag, {"", "Saving flow-to-wave interpolation coefficients", ""});
  if (!coef_write_flow2wave(path, h, st.f2w)) save_failed(m, path);
}

void steer_coef_wave2flow(Model& m) {
  SteerRecord& st = m.steer;
  WaveRecord& w = m.waves;
  const GridRecord& g = m.grid;
  if (!st.wave_extrap_given) {
    // The widest cell along either axis sets the default: with widths up to 25 m the distance is
    // 50 m. The widths must not have been released yet.
    real widest = 0.0f;
    for (int i = 1; i <= st.wg.wave_ni; ++i) widest = std::max(widest, st.wg.wg_dx[i]);
    for (int j = 1; j <= st.wg.wave_nj; ++j) widest = std::max(widest, st.wg.wg_dy[j]);
    st.wave_extrap_dist = 2.0f * widest;
  }
  check_distance(m, "WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE", st.wave_extrap_dist);
  const std::string& path = st.steer_w2f_file;
  const CoefFileHeader h = header_of(m, 6, st.wave_extrap_dist, 0.0001f);

  bool may_save = true;
  if (exists(path)) {
    CoefFileReader r;
    if (r.open(path, h)) {
      diag_print_message(m.diag, {"", "Reading wave-to-flow interpolation coefficients", ""});
      if (r.read_cell_pairs(g.ncells_total, st.wg.wave_ni, st.wg.wave_nj, w.w2f_index, w.w2f_weight))
        return;
    }
    may_save = remove_stale(m, path);
  }

  diag_print_message(m.diag, {"", "Calculating wave-to-flow interpolation coefficients",
                              "   Extrapolation distance: " + ftext::G(st.wave_extrap_dist) + " m"});
  WaveToFlowCoefs c;
  if (g.ncells_simple > 0)
    interp_coefs_wave_to_flow_rect(m.diag, g, st.wg, st.wave_extrap_dist, c);
  else
    interp_coefs_wave_to_flow_poly(m.diag, g, st.wg, st.wave_extrap_dist, c);
  // The arrays are moved, not copied, so from here on the record's own arrays are the ones to use,
  // also for saving.
  w.w2f_index = std::move(c.index);
  w.w2f_weight = std::move(c.weight);
  if (!may_save) return;
  diag_print_message(m.diag, {"", "Saving wave-to-flow interpolation coefficients", ""});
  if (!coef_write_cell_pairs(path, h, w.w2f_index, w.w2f_weight)) save_failed(m, path);
}

// Only the centres and widths go; cell counts, origin and angle stay. Calling a coefficient
// routine again would first need steer_init_interp.
void steer_free_wave_arrays(Model& m) {
  WaveGridGeom& wg = m.steer.wg;
  wg.wg_xc.clear();
  wg.wg_yc.clear();
  wg.wg_dx.clear();
  wg.wg_dy.clear();
}

}  // namespace qel
