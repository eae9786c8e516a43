// Hydraulic-structure module: defaults, set-up (dataset-form rubble mounds, cell mapping,
// beds under the structures, the checks a run needs) and the summary (cards in cards.cpp).
#include "structures/structures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ftext.h"
#include "fileio/datasets.h"
#include "grid/cellmap.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "structures/choices.h"

namespace qel {

namespace {

// Degrees per radian: the summary multiplies the culvert outflow angles by it, so 1.5708 prints as
// 90.00.
constexpr real kRadToDeg = 57.295776f;

// Full-grid number of active cell c for messages. A c outside the table comes back unchanged, so
// building an error text never reads past full_id.
std::string full_id_of(const GridRecord& g, int c) {
  return std::to_string(c >= 1 && c <= g.full_id.size() ? g.full_id[c] : c);
}

// Mapping of one list of full-grid cell numbers to active numbers, in place.
void map_list(const GridRecord& g, DiagRecord& diag, Array1<int>& cells, int n) {
  // The list is overwritten with active numbers, so it may be mapped only once: a second pass
  // would read active numbers as full-grid ones.
  if (n > 0) map_cells_full2act(g, diag, std::span<int>(cells.data(), static_cast<std::size_t>(n)));
}

// Dataset form: every cell whose rubble-mound value is above 0 is one mound. Each property
// comes from its constant when that is above 0, else from its dataset at the mound's own
// cell, where it must be above 0.
void rubble_mounds_from_datasets(StructRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  const int nc = g.ncells;
  // One buffer sized for the ghosts too and shared by all the datasets, so each read overwrites
  // the one before.
  CellField<real> work(std::max(g.ncells_total, nc));
  auto read = [&](const StructDataset& ds) {
    // Clearing first keeps values of the previous dataset from passing as values of this one; a
    // cell that the read leaves alone stays 0 and fails the tests for a positive value.
    std::fill(work.begin(), work.end(), 0.0f);
    if (read_xmdf_scalar_dataset(g, diag, ds.file, ds.path, work) < 0)
      diag_print_error(diag, {"Could not read rubble mound dataset", "  File: " + ds.file, "  Path: " + ds.path});
  };
  read(s.rm_dset);
  // Active numbers of the mound cells, taken out before the property reads reuse work. This vector
  // counts from 0 and the mounds from 1, hence the k - 1 below.
  std::vector<int> mounds;
  for (int j = 1; j <= nc; ++j)
    if (work[j] > 0.0f) mounds.push_back(j);
  const int n = static_cast<int>(mounds.size());
  s.nrubmound = n;
  // Mound k owns the entries rm_cellptr[k-1] + 1 to rm_cellptr[k] of rm_cells. With one cell per
  // mound the pointer is just k: three mounds give 0, 1, 2, 3.
  s.rm_cellptr.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int k = 1; k <= n; ++k) s.rm_cellptr[static_cast<std::size_t>(k)] = k;
  s.rm_cells.assign(n, 0);
  for (Array1<real>* a : {&s.rm_diam, &s.rm_poros, &s.rm_meth, &s.rm_forch_a, &s.rm_forch_b, &s.rm_basedepth})
    a->assign(n, 0.0f);
  if (n == 0) return;
  // Stored as full-grid numbers although the active ones are at hand, because struct_setup maps
  // rm_cells afterwards together with the other structure lists.
  for (int k = 1; k <= n; ++k) s.rm_cells[k] = g.full_id[mounds[static_cast<std::size_t>(k - 1)]];

  auto property = [&](real constant, const StructDataset& ds, const char* what, Array1<real>& out) {
    if (constant > 0.0f) {
      std::fill(out.begin(), out.end(), constant);
      return;
    }
    read(ds);
    for (int k = 1; k <= n; ++k) {
      const int j = mounds[static_cast<std::size_t>(k - 1)];
      // Written as a negated test so that a NaN in the dataset is rejected as well as zero and
      // negative values.
      if (!(work[j] > 0.0f))
        diag_print_error(diag, {std::string("Rubble mound cell without a positive ") + what,
                                "  Cell: " + full_id_of(g, j), "  File: " + ds.file, "  Path: " + ds.path,
                                "  Value: " + ftext::G(work[j])});
      out[k] = work[j];
    }
  };
  property(s.rm_diam_const, s.rm_diam_dset, "rock diameter", s.rm_diam);
  property(s.rm_poros_const, s.rm_poros_dset, "porosity", s.rm_poros);
  property(s.rm_base_const, s.rm_base_dset, "base depth", s.rm_basedepth);
  property(s.rm_meth_const, s.rm_meth_dset, "Forchheimer coefficient method", s.rm_meth);

  const HydroSettings& hs = hydro.set;
  for (int k = 1; k <= n; ++k) {
    // A zero porosity would divide the storage and the bed change by zero.
    if (!(s.rm_poros[k] > 0.0f && s.rm_poros[k] <= 1.0f))
      diag_print_error(diag, {"Rubble mound porosity must lie in (0, 1]",
                              "  Cell: " + full_id_of(g, mounds[static_cast<std::size_t>(k - 1)]),
                              "  Porosity: " + ftext::G(s.rm_poros[k])});
    // Only an exact 2 or 3 is kept; another value, say 2.5, is computed by method 1. This matters
    // because struct_forchheimer leaves a and b unchanged for a method it does not know. rm_meth
    // itself keeps the value given.
    const real meth = s.rm_meth[k] == 2.0f || s.rm_meth[k] == 3.0f ? s.rm_meth[k] : 1.0f;
    struct_forchheimer(meth, s.rm_diam[k], s.rm_poros[k], hs.viscos, hs.grav, s.rm_forch_a[k], s.rm_forch_b[k]);
  }
}

// Every gate needs an operation type, and a regular gate its three schedule values.
void check_schedules(const StructRecord& s, DiagRecord& diag) {
  for (int i = 1; i <= s.ntidegate; ++i) {
    // The size tests come first, so a gate beyond the end of the schedule arrays is reported
    // without being looked up there.
    const bool have = s.tg_optype.size() >= i && s.tg_ctlptr.size() > static_cast<std::size_t>(i) &&
                      choice_row(gate_operations, s.tg_optype[i]) != nullptr;
    if (!have) diag_print_error(diag, {"Missing tide gate operation schedule", "  Gate: " + std::to_string(i)});
    // The control values of gate i lie between two neighbouring pointers: with pointers 0, 3, 7
    // gate 1 has three values and gate 2 has four.
    const int nctl = s.tg_ctlptr[static_cast<std::size_t>(i)] - s.tg_ctlptr[static_cast<std::size_t>(i - 1)];
    if (s.tg_optype[i] == GateOperation::regular && nctl < 3)
      diag_print_error(diag, {"A regular tide gate needs a start time, an opening period and a duration",
                              "  Gate: " + std::to_string(i),
                              "  Control values: " + std::to_string(nctl)});
  }
}

// A gate or weir cell passes water from its backward to its forward side: it needs a face
// in each of those directions.
void check_side_faces(const GridRecord& g, DiagRecord& diag, const char* kind, int n, const std::vector<int>& ptr,
                      const Array1<int>& cells, const Array1<int>& fwd, const Array1<int>& back) {
  for (int i = 1; i <= n; ++i)
    for (int c = ptr[static_cast<std::size_t>(i - 1)] + 1; c <= ptr[static_cast<std::size_t>(i)]; ++c) {
      // Used as an index into the active grid, so the cell lists must be mapped before this check
      // runs.
      const int ic = cells[c];
      bool has_f = false, has_b = false;
      for (int k = 1; k <= g.ncface[ic]; ++k) {
        // Only the direction of the face counts, not what lies across it, and one match among
        // several faces on the same side is enough.
        has_f = has_f || g.idirface(ic, k) == fwd[i];
        has_b = has_b || g.idirface(ic, k) == back[i];
      }
      // One message per cell: when both faces are missing it names the forward one.
      if (!has_f || !has_b)
        diag_print_error(diag, {std::string("Structure cell without a face in its ") +
                                    (has_f ? "backward" : "forward") + " direction",
                                std::string("  ") + kind + ": " + std::to_string(i), "  Cell: " + full_id_of(g, ic)});
    }
}

}  // namespace

void struct_default(StructRecord& s) {
  s.ntidegate = 0;
  s.nweir = 0;
  s.nculvert = 0;
  s.nrubmound = 0;
}

// The order matters: dataset mounds are built first so that their cells are mapped with the rest,
// and the side-face check, the beds and the shares all index by active number, so they follow the
// mapping. Running it twice on the same record would map the cells twice.
void struct_setup(StructRecord& s, GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  if (s.rm_from_datasets) rubble_mounds_from_datasets(s, g, hydro, diag);
  check_schedules(s, diag);

  // Full-grid to active numbers: gates, weirs, bay ends, sea ends, mounds.
  if (s.ntidegate > 0) map_list(g, diag, s.tg_cells, s.tg_cellptr.back());
  // The last pointer is the total number of cells over all weirs. The count is tested first
  // because back() needs a pointer list that is not empty.
  if (s.nweir > 0) map_list(g, diag, s.wr_cells, s.wr_cellptr.back());
  if (s.nculvert > 0)
    for (int end = 1; end <= 2; ++end) {
      // map_list works on one contiguous list, so each end's column of cv_cells is copied out,
      // mapped and written back.
      Array1<int> ends(s.nculvert);
      for (int j = 1; j <= s.nculvert; ++j) ends[j] = s.cv_cells(j, end);
      map_list(g, diag, ends, s.nculvert);
      for (int j = 1; j <= s.nculvert; ++j) s.cv_cells(j, end) = ends[j];
    }
  if (s.nrubmound > 0) map_list(g, diag, s.rm_cells, s.rm_cellptr.back());

  check_side_faces(g, diag, "Tide gate", s.ntidegate, s.tg_cellptr, s.tg_cells, s.tg_dirfwd, s.tg_dirback);
  check_side_faces(g, diag, "Weir", s.nweir, s.wr_cellptr, s.wr_cells, s.wr_dirfwd, s.wr_dirback);

  // The tolerance is relative to the width but never below 1e-4: a width of 2 allows a difference
  // of 0.0002, a width of 0.5 allows 0.0001. A mismatch only warns and the set-up goes on.
  for (int j = 1; j <= s.nculvert; ++j)
    if (s.cv_type[j] == CulvertShape::circular && std::fabs(s.cv_height[j] - s.cv_width[j]) > 1e-4f * std::max(s.cv_width[j], 1.0f))
      diag_print_warning(diag, {"Circular culvert height differs from its diameter",
                                "  Culvert: " + std::to_string(j),
                                "  The barrel is taken as a full circle of the diameter"});

  // Beds under the structures.
  for (int i = 1; i <= s.ntidegate; ++i)
    for (int c = s.tg_cellptr[static_cast<std::size_t>(i - 1)] + 1; c <= s.tg_cellptr[static_cast<std::size_t>(i)]; ++c)
      g.zb[s.tg_cells[c]] = std::max(g.zb[s.tg_cells[c]], s.tg_botelev[i]);
  // The bed is only ever raised: with a crest at -1 a bed at -3 becomes -1, while a bed at -0.5
  // stays.
  for (int i = 1; i <= s.nweir; ++i)
    for (int c = s.wr_cellptr[static_cast<std::size_t>(i - 1)] + 1; c <= s.wr_cellptr[static_cast<std::size_t>(i)]; ++c)
      g.zb[s.wr_cells[c]] = std::max(g.zb[s.wr_cells[c]], s.wr_crest[i]);
  // The opposite of gates and weirs: the bed at each end is lowered to the invert where it lies
  // above it, so that it does not stand higher than the barrel's mouth. A bed at -1 with an invert
  // at -2 becomes -2.
  for (int j = 1; j <= s.nculvert; ++j) {
    g.zb[s.cv_cells(j, 1)] = std::min(g.zb[s.cv_cells(j, 1)], s.cv_invert_bay[j]);
    g.zb[s.cv_cells(j, 2)] = std::min(g.zb[s.cv_cells(j, 2)], s.cv_invert_sea[j]);
  }
  // The bed is replaced, not limited, and the base depth counts downwards: a depth of 4 gives zb =
  // -4. Coming last, this overrides what another structure set in the same cell.
  for (int i = 1; i <= s.nrubmound; ++i)
    for (int c = s.rm_cellptr[static_cast<std::size_t>(i - 1)] + 1; c <= s.rm_cellptr[static_cast<std::size_t>(i)]; ++c)
      g.zb[s.rm_cells[c]] = -s.rm_basedepth[i];
  // Needs the mapped cell numbers, since the shares are stored per active cell.
  struct_share_setup(s, g);
}

void struct_init(StructRecord& s, GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  struct_setup(s, g, hydro, diag);
}

std::vector<std::string> struct_summary_lines(const StructRecord& s) {
  using ftext::F;
  using ftext::I;
  // Rubble mounds are not counted here, so a run with mounds alone reports OFF.
  if (s.ntidegate + s.nweir + s.nculvert < 1) return {"  Structures:                   OFF"};
  std::vector<std::string> lines{"  Structures:                   ON"};
  if (s.ntidegate > 0) lines.push_back("    Number of Tidal Gates: " + I(s.ntidegate, 8));
  if (s.nweir > 0) lines.push_back("    Number of Weirs: " + I(s.nweir, 8));
  if (s.nculvert > 0) {
    lines.push_back("    Number of Culverts:     " + I(s.nculvert, 8));
    // These headings are fixed text laid out over the field widths of the rows below; changing a
    // width there means shifting the headings too.
    lines.push_back("                                                 Loss Coefficients                     Outflow");
    lines.push_back("                                     Elevation    Exit      Entry     Friction         Angles ");
    lines.push_back("    ID, Type, Width, Height, Length, Bay, Sea,  Bay, Sea, Bay, Sea, Darcy, Mannings, Bay,    Sea");
    for (int j = 1; j <= s.nculvert; ++j)
      lines.push_back(I(j, 5) + I(static_cast<int>(s.cv_type[j]), 5) + "  " + F(s.cv_width[j], 7, 3) + F(s.cv_height[j], 7, 3) + " " +
                      F(s.cv_length[j], 7, 2) + " " + F(s.cv_invert_bay[j], 6, 2) + F(s.cv_invert_sea[j], 6, 2) +
                      F(s.cv_exit_bay[j], 5, 2) + F(s.cv_exit_sea[j], 5, 2) + F(s.cv_entry_bay[j], 5, 2) +
                      F(s.cv_entry_sea[j], 5, 2) + F(s.cv_darcy[j], 6, 3) + "  " + F(s.cv_manning[j], 6, 3) + "  " +
                      F(s.cv_angle_bay[j] * kRadToDeg, 7, 2) + F(s.cv_angle_sea[j] * kRadToDeg, 7, 2));
  }
  return lines;
}

void struct_summary_print(const StructRecord& s, DiagRecord& diag) { diag_write_block(diag, struct_summary_lines(s)); }

// Despite the name it goes through the tide gates only. Because it takes the maximum, a hard
// bottom already above the gate bottom is kept, and calling it again changes nothing. The cells
// must already be active numbers.
void struct_weir_hardbottom(const StructRecord& s, CellField<real>& hb) {
  for (int gate = 1; gate <= s.ntidegate; ++gate)
    for (int c = s.tg_cellptr[static_cast<std::size_t>(gate - 1)] + 1;
         c <= s.tg_cellptr[static_cast<std::size_t>(gate)]; ++c) {
      const int cell = s.tg_cells[c];
      hb[cell] = std::max(hb[cell], s.tg_botelev[gate]);
    }
}

// Appends without clearing the list or dropping duplicates, so a cell listed for both a gate and a
// weir appears twice. Call it after the set-up, when the lists hold active numbers.
void struct_sed_fixed_cells(const StructRecord& s, std::vector<int>& cells) {
  for (int c = 1; c <= s.tg_cells.size(); ++c) cells.push_back(s.tg_cells[c]);
  for (int c = 1; c <= s.wr_cells.size(); ++c) cells.push_back(s.wr_cells[c]);
}

}  // namespace qel
