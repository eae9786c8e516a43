// The structure discharges as the cells' volume balance sees them: which cells give and
// take the discharge of each method-1 gate or weir cell and of each culvert, and cutting
// back what a cell gives when it would give more than it holds.
#include <algorithm>
#include <vector>

#include "records/grid.h"
#include "structures/structures.h"

namespace qel {

void struct_share_setup(StructRecord& s, const GridRecord& g) {
  s.share_first.clear();
  s.share_list.clear();
  if (s.ntidegate + s.nweir + s.nculvert < 1) return;
  const int n = g.ncells;
  std::vector<std::vector<StructShare>> per(static_cast<std::size_t>(n) + 1);
  // The neighbours across the backward faces give the cell's discharge per unit width
  // times the face length, those across the forward faces take it; ghosts are not solved.
  auto sides = [&](StructCarrier carrier, int k, int c, int fwd, int back) {
    for (int l = 1; l <= g.ncface[c]; ++l) {
      const int nb = g.cell2cell(c, l), d = g.idirface(c, l);
      if (nb < 1 || nb > n || (d != fwd && d != back)) continue;
      const real ds = grid_ds(g, c, l);
      per[static_cast<std::size_t>(nb)].push_back({carrier, k, d == back ? ds : -ds});
    }
  };
  for (int i = 1; i <= s.ntidegate; ++i) {
    if (s.tg_meth[i] != StructMethod::discharge) continue;
    for (int k = first_cell(s.tg_cellptr, i); k <= last_cell(s.tg_cellptr, i); ++k)
      sides(StructCarrier::gate, k, s.tg_cells[k], s.tg_dirfwd[i], s.tg_dirback[i]);
  }
  for (int i = 1; i <= s.nweir; ++i) {
    if (s.wr_meth[i] != StructMethod::discharge) continue;
    for (int k = first_cell(s.wr_cellptr, i); k <= last_cell(s.wr_cellptr, i); ++k)
      sides(StructCarrier::weir, k, s.wr_cells[k], s.wr_dirfwd[i], s.wr_dirback[i]);
  }
  for (int j = 1; j <= s.nculvert; ++j) {
    per[static_cast<std::size_t>(s.cv_cells(j, 1))].push_back({StructCarrier::culvert, j, 1.0f});
    per[static_cast<std::size_t>(s.cv_cells(j, 2))].push_back({StructCarrier::culvert, j, -1.0f});
  }
  s.share_first.assign(static_cast<std::size_t>(n) + 2, 0);
  for (int i = 1; i <= n; ++i) {
    const std::vector<StructShare>& v = per[static_cast<std::size_t>(i)];
    s.share_list.insert(s.share_list.end(), v.begin(), v.end());
    s.share_first[static_cast<std::size_t>(i) + 1] = static_cast<int>(s.share_list.size());
  }
}

void struct_cut_outflow(StructRecord& s, const GridRecord& g, int i, double theta, std::vector<int>& takers) {
  if (s.share_first.empty()) return;
  const int n = g.ncells;
  const int end = s.share_first[static_cast<std::size_t>(i) + 1];
  for (int j = s.share_first[static_cast<std::size_t>(i)]; j < end; ++j) {
    const StructShare& sh = s.share_list[static_cast<std::size_t>(j)];
    real& q = struct_share_q(s, sh);
    if (sh.coef * q <= 0.0f) continue;
    q = static_cast<real>(theta * q);
    // Every other cell of the carrier takes less now (or, on the giving side, gives less).
    if (sh.carrier == StructCarrier::culvert) {
      for (int e = 1; e <= 2; ++e)
        if (s.cv_cells(sh.index, e) != i) takers.push_back(s.cv_cells(sh.index, e));
      continue;
    }
    const int c = sh.carrier == StructCarrier::gate ? s.tg_cells[sh.index] : s.wr_cells[sh.index];
    for (int l = 1; l <= g.ncface[c]; ++l) {
      const int nb = g.cell2cell(c, l);
      if (nb >= 1 && nb <= n && nb != i) takers.push_back(nb);
    }
  }
}

}  // namespace qel
