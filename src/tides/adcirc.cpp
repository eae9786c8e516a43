// ADCIRC grid files and subgrids.
#include "tides/adcirc.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/ftext.h"
#include "tides/records.h"

namespace qel {

void adcirc_grid_read(DiagRecord& d, const std::string& file, AdcircGrid& g) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    diag_print_error(d, {"Could not find ADCIRC grid file: ", file});
  NumberLines in(d, file, "ADCIRC grid file");
  in.skip_line();
  int counts[2];
  in.read(counts, 2);
  g.ne = counts[0], g.np = counts[1];
  if (g.ne < 0 || g.np < 0 || g.ne > 100000000 || g.np > 100000000)
    in.fail("  Element and node counts must be 0 .. 100000000");
  // Every node and element takes a line of at least two characters: counts beyond the
  // file are refused before the lists are allocated and read for a minute. (A file
  // that only ends early says how many lines it holds, below.)
  const auto bytes = std::filesystem::file_size(file, ec);
  if (!ec && 2.0 * g.np + 2.0 * g.ne > static_cast<double>(bytes))
    in.fail("  " + std::to_string(g.np) + " nodes and " + std::to_string(g.ne) + " elements cannot be in a file of " +
            std::to_string(bytes) + " bytes");
  g.x.assign(g.np), g.y.assign(g.np), g.depth.assign(g.np);
  g.elems.assign(g.ne, 3, 0);
  g.node_map.clear();
  // A file that ends inside a list says how many of its lines it holds. (Lines beyond
  // the counts are the boundary lists ADCIRC grids go on with; a node list longer or
  // shorter than NP shows as broken element numbering.)
  for (int k = 1; k <= g.np; ++k) {
    double v[4];
    in.in_list("node lines", "NP", k, g.np);
    in.read(v, 4);
    g.x[k] = static_cast<real>(v[1]), g.y[k] = static_cast<real>(v[2]), g.depth[k] = static_cast<real>(v[3]);
    if (!std::isfinite(g.x[k]) || !std::isfinite(g.y[k]) || !std::isfinite(g.depth[k]))
      in.fail("  Node " + std::to_string(k) + ": coordinates and depth must be finite numbers");
  }
  for (int k = 1; k <= g.ne; ++k) {
    int v[5];
    in.in_list("element lines", "NE", k, g.ne);
    in.read(v, 5);
    if (v[0] != k) {
      diag_print_error(d, {"Problem reading ADCIRC grid connectivity at ", "  Element: " + std::to_string(k),
                           "  File: " + file});
    }
    for (int c = 0; c < 3; ++c) {
      // A node number outside the grid would be read out of bounds by every user.
      if (v[2 + c] < 1 || v[2 + c] > g.np)
        in.fail("  Node number out of range 1.." + std::to_string(g.np) + ": " + std::to_string(v[2 + c]));
      g.elems(k, c + 1) = v[2 + c];
    }
  }
  in.end_list();
}

void adcirc_grid_write(DiagRecord& d, const std::string& file, const std::string& title,
                       const AdcircGrid& g) {
  std::ofstream out(file, std::ios::trunc);
  if (!out) diag_print_error(d, {"Could not write ADCIRC grid file: ", file});
  out << title << '\n' << ftext::I(g.ne, 6) << ftext::I(g.np, 6) << '\n';
  for (int k = 1; k <= g.np; ++k)
    out << ftext::I(k, 6) << ' ' << ftext::F(g.x[k], 20, 10) << ' ' << ftext::F(g.y[k], 20, 10) << ' '
        << ftext::F(g.depth[k], 20, 10) << '\n';
  for (int e = 1; e <= g.ne; ++e)
    out << ftext::I(e, 6) << ' ' << ftext::I(3, 3) << ' ' << ftext::I(g.elems(e, 1), 6) << ' '
        << ftext::I(g.elems(e, 2), 6) << ' ' << ftext::I(g.elems(e, 3), 6) << '\n';
}

void adcirc_subgrid_extract(DiagRecord& d, const AdcircGrid& full, real xmin, real xmax,
                            real ymin, real ymax, AdcircGrid& sub) {
  std::vector<char> eflag(static_cast<std::size_t>(full.ne) + 1, 0), nflag(static_cast<std::size_t>(full.np) + 1, 0);
  auto inside = [&](int n) {
    return xmin <= full.x[n] && full.x[n] <= xmax && ymin <= full.y[n] && full.y[n] <= ymax;
  };
  int ne = 0;
  for (int e = 1; e <= full.ne; ++e) {
    if (!inside(full.elems(e, 1)) && !inside(full.elems(e, 2)) && !inside(full.elems(e, 3))) continue;
    eflag[static_cast<std::size_t>(e)] = 1;
    ++ne;
    for (int c = 1; c <= 3; ++c) nflag[static_cast<std::size_t>(full.elems(e, c))] = 1;
  }
  int np = 0;
  for (int n = 1; n <= full.np; ++n) np += nflag[static_cast<std::size_t>(n)];
  std::vector<int> renum(static_cast<std::size_t>(full.np) + 1, 0);
  sub.ne = ne, sub.np = np;
  sub.node_map.assign(np, 0);
  int j = 0;
  for (int n = 1; n <= full.np; ++n)
    if (nflag[static_cast<std::size_t>(n)]) {
      renum[static_cast<std::size_t>(n)] = ++j;
      sub.node_map[j] = n;
    }
  if (j != np) diag_print_error(d, {"Problem counting nodes on subgrid"});
  sub.elems.assign(ne, 3, 0);
  int i = 0;
  for (int e = 1; e <= full.ne; ++e) {
    if (!eflag[static_cast<std::size_t>(e)]) continue;
    ++i;
    for (int c = 1; c <= 3; ++c) sub.elems(i, c) = renum[static_cast<std::size_t>(full.elems(e, c))];
  }
  if (i != ne) diag_print_error(d, {"Problem counting elements on subgrid"});
  sub.x.assign(np), sub.y.assign(np), sub.depth.assign(np);
  for (int k = 1; k <= np; ++k) {
    const int n = sub.node_map[k];
    sub.x[k] = full.x[n], sub.y[k] = full.y[n], sub.depth[k] = full.depth[n];
  }
}

}  // namespace qel
