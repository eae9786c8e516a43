// Full-grid <-> active maps through active_id. Sizes the callers pass are checked once up
// front, so that a short array is a clear fault and never a read past its end.
#include "grid/cellmap.h"

#include <stdexcept>
#include <string>

#include "core/ftext.h"

namespace qel {

namespace {

// Converts cell lists and fields between the two numberings by walking or indexing active_id,
// where 0 marks a full-grid cell with no active counterpart. Both directions loop over full-grid
// cells, so the one table serves to scatter and to gather. The act2full pair first fills its
// target with the null value and then lets spread overwrite the cells that qualify, while the
// full2act pair writes into arrays the caller has already sized. Short arrays throw
// std::invalid_argument, whereas a bad entry in a cell list goes to the error writer.
void require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}

// Copies active values onto the full grid under the dry-cell rule; `put(c, a)` writes one cell.
template <class Put>
void spread(const GridRecord& g, DryCells dry, const CellField<int>& iwet, Put put) {
  const int nfull = g.ncells_full;
  require(g.active_id.size() >= nfull, "full/active map: active_id shorter than the full grid");
  // With keep the wet flags are never read, so an iwet of any size, even empty, passes.
  if (dry != DryCells::keep)
    require(iwet.size() >= g.ncells, "full/active map: wet flags shorter than the active cells");
  for (int c = 1; c <= nfull; ++c) {
    const int a = g.active_id[c];
    if (a == 0) continue;
    // With active_id 0, 1, 2 and iwet 1, 0, keep writes cells 2 and 3, while the other rule writes
    // only cell 2.
    if (dry == DryCells::keep || iwet[a] == 1) put(c, a);
  }
}

}  // namespace

// Converts in place, so a list must go through once only: a second pass would take its active
// numbers for full-grid ones.
void map_cells_full2act(const GridRecord& g, DiagRecord& d, std::span<int> cells,
                        const std::vector<std::string>& where) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    int& c = cells[i];
    // The range tests come first because && stops at the first failure, so active_id is never
    // indexed with a number outside it.
    const int a = (c >= 1 && c <= g.ncells_full && c <= g.active_id.size()) ? g.active_id[c] : 0;
    if (a == 0) {
      std::vector<std::string> lines = {"Problem mapping cell from full grid to active",
                                        "  Cell: " + ftext::list_field(c),
                                        "  Check all cell references including cell strings and structures."};
      if (!where.empty()) {
        lines.push_back("  The cell is number " + std::to_string(i + 1) + " of the " + std::to_string(cells.size()) +
                        " cells of:");
        lines.insert(lines.end(), where.begin(), where.end());
        lines.push_back(c >= 1 && c <= g.ncells_full
                            ? "  It is an inactive cell of the grid: make it active or take it out of the list"
                            : "  The grid has cells 1 to " + std::to_string(g.ncells_full) +
                                  ", numbered row by row from the south-west corner");
      }
      diag_print_error(d, lines);
    }
    c = a;
  }
}

void map_scal_act2full(const GridRecord& g, const CellField<real>& act, Array1<real>& full, DryCells dry,
                       const CellField<int>& iwet) {
  require(act.size() >= g.ncells, "full/active map: active field shorter than the active cells");
  // Must come before spread, which skips inactive and dry cells and so leaves this null value
  // standing there.
  full.assign(g.ncells_full, kFullGridNull);
  spread(g, dry, iwet, [&](int c, int a) { full[c] = act[a]; });
}

void map_vec_act2full(const GridRecord& g, const CellField<real>& actx, const CellField<real>& acty,
                      Array2<real>& full, DryCells dry, const CellField<int>& iwet) {
  require(actx.size() >= g.ncells && acty.size() >= g.ncells,
          "full/active map: active field shorter than the active cells");
  full.assign(g.ncells_full, 2, kFullGridNull);
  spread(g, dry, iwet, [&](int c, int a) {
    full(c, 1) = actx[a];
    full(c, 2) = acty[a];
  });
}

void map_scal_full2act(const GridRecord& g, const Array1<real>& full, CellField<real>& act) {
  const int nfull = g.ncells_full;
  require(full.size() >= nfull, "full/active map: full-grid field shorter than the full grid");
  require(g.active_id.size() >= nfull, "full/active map: active_id shorter than the full grid");
  require(act.size() >= g.ncells, "full/active map: active field shorter than the active cells");
  for (int c = 1; c <= nfull; ++c) {
    const int a = g.active_id[c];
    // Inactive cells are skipped, since index 0 lies outside the 1-based active field.
    if (a != 0) act[a] = full[c];
  }
}

void map_vec_full2act(const GridRecord& g, const Array2<real>& full, CellField<real>& actx,
                      CellField<real>& acty) {
  const int nfull = g.ncells_full;
  // The second dimension is checked too, as the loop reads columns 1 (x) and 2 (y).
  require(full.size1() >= nfull && full.size2() >= 2, "full/active map: full-grid field shorter than the full grid");
  require(g.active_id.size() >= nfull, "full/active map: active_id shorter than the full grid");
  require(actx.size() >= g.ncells && acty.size() >= g.ncells,
          "full/active map: active field shorter than the active cells");
  for (int c = 1; c <= nfull; ++c) {
    const int a = g.active_id[c];
    if (a == 0) continue;
    actx[a] = full(c, 1);
    acty[a] = full(c, 2);
  }
}

}  // namespace qel
