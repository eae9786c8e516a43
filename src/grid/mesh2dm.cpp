// Reader of unstructured 2dm meshes: a counting pass sizes every array, a second pass
// fills nodes and cells; then segment ghosts, the neighbour search, wall ghosts, the
// node-to-cell table and the backward face index. Also the connectivity dumps.
#include "grid/mesh2dm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/run_record.h"
#include "records/output.h"

namespace qel {

namespace {

// A nodestring holds at most this many nodes (the reader's work list).
constexpr int kMaxStringNodes = 1000;

std::string num(long long v) { return std::to_string(v); }

// Why an item of a mesh line could not be taken, for the message.
std::string read_problem(int status) {
  if (status == ftext::kReadNull) return "  An item is empty";
  if (status == ftext::kReadNotFinite) return "  Coordinates and depth must be finite numbers";
  if (status == ftext::kReadMissing) return "  Too few values";
  return "  A value is not a number of its kind";
}

// Card name of a 2dm line: its first item cut to 10 characters; empty for a blank line.
std::string card_of(ftext::FreeReader& r) {
  std::string card;
  if (r.read(card, 10) != ftext::kReadOk) return {};
  return card;
}

struct MeshFile {
  const std::string& name;
  const std::vector<std::string>& lines;
  DiagRecord& d;

  [[noreturn]] void fail(std::string_view what, int line, std::initializer_list<std::string> more = {}) const {
    // The error writer takes a fixed list; build the longest form and pass what is used.
    std::vector<std::string> l;
    l.emplace_back(std::string(what) + name);
    l.emplace_back("  Line " + num(line) + ": " + std::string(ftext::trim_right(lines[static_cast<std::size_t>(line - 1)])));
    for (const auto& s : more) l.push_back(s);
    l.resize(4);
    if (more.size() == 0) diag_print_error(d, {l[0], l[1]});
    if (more.size() == 1) diag_print_error(d, {l[0], l[1], l[2]});
    diag_print_error(d, {l[0], l[1], l[2], l[3]});
  }
};

// Reads the nodestring that opens at line index li (0-based) and returns the index of its
// last line. Ten ids to a line; the string ends at the first negative id from its second
// id on, and that id is made positive.
int read_nodestring(const MeshFile& f, int li, std::vector<int>& ids) {
  ids.clear();
  const int nlines = static_cast<int>(f.lines.size());
  ftext::FreeReader r(f.lines[static_cast<std::size_t>(li)]);
  card_of(r);
  for (;;) {
    int taken = 0;
    while (taken < 10) {
      int v = 0;
      const int st = r.read_required(v);
      if (st == ftext::kReadMissing) break;
      if (st != ftext::kReadOk) f.fail("Could not read nodestring of 2dm file: ", li + 1, {read_problem(st)});
      // Checked before the sign is taken off: no node has the id 0, and the most negative
      // integer has no positive counterpart.
      if (v == 0 || v < -2147483647)
        f.fail("Node id out of range in nodestring of 2dm file: ", li + 1, {"  Node: " + num(v)});
      ++taken;
      if (static_cast<int>(ids.size()) == kMaxStringNodes)
        f.fail("Nodestring of more than 1000 nodes in 2dm file: ", li + 1);
      ids.push_back(v);
      if (ids.size() >= 2 && v < 0) {
        ids.back() = -v;
        return li;
      }
    }
    if (taken < 10)
      f.fail("Nodestring not ended by a negative node id in 2dm file: ", li + 1);
    ++li;
    if (li >= nlines)
      f.fail("Nodestring not ended by a negative node id in 2dm file: ", li,
             {"  The file ends inside the nodestring"});
    r = ftext::FreeReader(f.lines[static_cast<std::size_t>(li)]);
    if (card_of(r) != "NS")
      f.fail("Nodestring not ended by a negative node id in 2dm file: ", li + 1,
             {"  Expected an NS line continuing the nodestring"});
  }
}

// Elements that overlap (an element line one node short reads its material as a node) give
// faces shared by more than two cells.
constexpr const char* kOverlapHint =
    "  Elements overlap here: is an element line one node short (its material read as a node)?";

// Where an element card stood, and whether a value (its material) followed its nodes.
struct ElementLine {
  int line = 0;
  bool more = false;
};

// The items of a line after the element's nodes: its material, nothing more.
int items_left(ftext::FreeReader& r) {
  int n = 0;
  for (std::string item; r.read(item) == ftext::kReadOk;) ++n;
  return n;
}

// Twice the signed area of the triangle (a, b, c) of mesh nodes.
double twice_area(const GridRecord& g, int a, int b, int c) {
  const double ax = g.xnode[a], ay = g.ynode[a];
  return (g.xnode[b] - ax) * (static_cast<double>(g.ynode[c]) - ay) -
         (g.ynode[b] - ay) * (static_cast<double>(g.xnode[c]) - ax);
}

// Every element must be a convex polygon: no node twice, no three corners on a line and,
// for a quadrilateral, sides that neither cross nor turn inwards (a concave cell overlaps
// its neighbours' faces and its centre may lie outside it). An element one node short
// takes its material for the last node and makes such a shape, or one that overlaps its
// neighbours; the message says so when the line has no value after its nodes.
void check_elements(const MeshFile& f, const GridRecord& g, const std::vector<ElementLine>& cells) {
  for (int id = 1; id <= g.ncells; ++id) {
    const int nc = g.ncface[id];
    if (nc < 3) continue;
    int p[4] = {0, 0, 0, 0};
    for (int j = 0; j < nc; ++j) p[j] = g.cell2node(id, j + 1);
    std::string why;
    for (int j = 0; j < nc && why.empty(); ++j)
      for (int k = j + 1; k < nc && why.empty(); ++k)
        if (p[j] == p[k]) why = "  The element names node " + num(p[j]) + " twice";
    // The turn at each corner: none straight, all the same way.
    double turn[4] = {0.0, 0.0, 0.0, 0.0};
    for (int j = 0; j < nc && why.empty(); ++j) {
      turn[j] = twice_area(g, p[(j + nc - 1) % nc], p[j], p[(j + 1) % nc]);
      if (turn[j] == 0.0) why = "  The element's corner at node " + num(p[j]) + " lies on a line with its neighbours";
    }
    // A quadrilateral is crossed when neither diagonal splits it into two triangles
    // turning the same way.
    if (why.empty() && nc == 4 && twice_area(g, p[0], p[1], p[2]) * twice_area(g, p[0], p[2], p[3]) < 0.0 &&
        twice_area(g, p[1], p[2], p[3]) * twice_area(g, p[1], p[3], p[0]) < 0.0)
      why = "  The element's sides cross";
    // Concave: one corner turns against the other three.
    int left_turns = 0;
    for (int j = 0; j < nc; ++j) left_turns += turn[j] > 0.0;
    if (why.empty() && left_turns != 0 && left_turns != nc) {
      int odd = 0;
      for (int j = 0; j < nc; ++j)
        if ((turn[j] > 0.0) == (left_turns == 1)) odd = j;
      why = "  The element is not convex: its corner at node " + num(p[odd]) + " turns inwards";
    }
    if (why.empty()) continue;
    const ElementLine& e = cells[static_cast<std::size_t>(id)];
    if (e.more)
      f.fail("Invalid element in 2dm file: ", e.line, {why});
    f.fail("Invalid element in 2dm file: ", e.line,
           {why, "  The line ends with a node: the element may be one node short, its material read as a node"});
  }
  // Two elements turning the same way that go along one side in the same direction lie on
  // the same side of it: they overlap (neighbours go along their side in opposite ways).
  std::unordered_map<std::uint64_t, int> sides;
  sides.reserve(static_cast<std::size_t>(g.ncells) * 4);
  for (int id = 1; id <= g.ncells; ++id) {
    const int nc = g.ncface[id];
    if (nc < 3) continue;
    const bool left = twice_area(g, g.cell2node(id, 1), g.cell2node(id, 2), g.cell2node(id, 3)) > 0.0;
    for (int j = 1; j <= nc; ++j) {
      const int a = g.cell2node(id, j), b = g.cell2node(id, j == nc ? 1 : j + 1);
      const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 33) |
                                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(b)) << 1) | (left ? 1u : 0u);
      const auto [at, fresh] = sides.emplace(key, id);
      if (fresh) continue;
      const ElementLine& e = cells[static_cast<std::size_t>(id)];
      const std::string why = "  It overlaps the element of line " + num(cells[static_cast<std::size_t>(at->second)].line) +
                              " along the side from node " + num(a) + " to node " + num(b);
      if (e.more) f.fail("Invalid element in 2dm file: ", e.line, {why});
      f.fail("Invalid element in 2dm file: ", e.line,
             {why, "  The line ends with a node: the element may be one node short, its material read as a node"});
    }
  }
}

template <class T>
void grow_rows(Array2<T>& a, int n1) {
  Array2<T> b(n1, a.size2(), T());
  std::copy(a.data(), a.data() + static_cast<std::size_t>(a.size1()) * a.size2(), b.data());
  a = std::move(b);
}

std::string dump_name(const RunRecord& run, std::string_view suffix) {
  return std::string(ftext::trim_right(run.flow_path)) +
         std::string(ftext::trim_right(run.project_name)) + std::string(suffix);
}

bool open_dump(DiagRecord& d, std::ofstream& out, const std::string& name) {
  out.open(name, std::ios::out | std::ios::trunc);
  if (out) return true;
  diag_print_warning(d, {"Could not create file: " + name});
  return false;
}

// Number of faces walked for cell i: a ghost's single face is taken in both
// orientations (its two nodes); a ghost not yet made (face count 0) has none.
int ghost_aware_faces(const GridRecord& g, int i) {
  if (i <= g.ncells) return g.ncface[i];
  return g.ncface[i] >= 1 ? 2 : 0;
}

// One integer as the free layout writes it: a blank, then 11 columns.
std::string free_int(int v) { return " " + ftext::list_field(v); }

void write_cell2node(DiagRecord& d, const GridRecord& g, const RunRecord& run) {
  std::ofstream out;
  if (!open_dump(d, out, dump_name(run, "_cell2node.txt"))) return;
  out << "i,(cell2node(j,i),j=1,ncface(i))\n";
  for (int i = 1; i <= g.ncells_total; ++i) {
    std::string line = free_int(i);
    const int n = i <= g.ncells ? g.ncface[i] : 2;
    for (int j = 1; j <= n; ++j) line += free_int(g.cell2node(i, j));
    out << line << '\n';
  }
}

void write_cell2cell(DiagRecord& d, const GridRecord& g, const RunRecord& run) {
  std::ofstream out;
  if (!open_dump(d, out, dump_name(run, "_cell2cell.txt"))) return;
  out << "i,(cell2cell(j,i),j=1,ncface(i))\n";
  for (int i = 1; i <= g.ncells_total; ++i) {
    std::string line = free_int(i);
    for (int j = 1; j <= g.ncface[i]; ++j) line += free_int(g.cell2cell(i, j));
    out << line << '\n';
  }
}

void write_node2cell(DiagRecord& d, const GridRecord& g, const RunRecord& run) {
  std::ofstream out;
  if (!open_dump(d, out, dump_name(run, "_node2cell.txt"))) return;
  out << "j,(node2cell(i,j),i=1,nncell(j))\n";
  for (int n = 1; n <= g.nnodes; ++n) {
    std::string line = ftext::I(n, 6);
    for (int j = 1; j <= g.nncell[n]; ++j) {
      if (j > 1 && (j - 1) % 8 == 0) {
        out << line << '\n';
        line.clear();
      }
      line += ftext::I(g.node2cell(n, j), 8);
    }
    out << line << '\n';
  }
}

}  // namespace

void read_2dm_grid(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out, const std::string& file) {
  g.igridtype = GridType::unstructured;
  g.nmaxfaces = 3;
  g.nmaxcells_node = 8;

  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    if (!in) diag_print_error(d, {"Could not open 2dm file: ", file});
    for (std::string s; std::getline(in, s);) lines.push_back(std::move(s));
  }
  const MeshFile f{file, lines, d};
  const int nlines = static_cast<int>(lines.size());

  // First pass: counts, and the nodestrings.
  g.ncells_poly = g.ncells_simple = g.ncells_joint = g.nnodes = 0;
  const int first_string = g.nnodestrings + 1;
  int nsegments = 0;
  std::vector<int> ids;
  ids.reserve(kMaxStringNodes);
  for (int li = 0; li < nlines; ++li) {
    ftext::FreeReader r(lines[static_cast<std::size_t>(li)]);
    const std::string card = card_of(r);
    if (card == "E3T") {
      ++g.ncells_poly;
      g.nmaxfaces = std::max(g.nmaxfaces, 3);
    } else if (card == "E4Q") {
      ++g.ncells_poly;
      g.nmaxfaces = std::max(g.nmaxfaces, 4);
    } else if (card == "E4R" || card == "E5J") {
      // These cards carry no corners here: their cells would have no area.
      f.fail("Unsupported element card " + card + " in 2dm file: ", li + 1,
             {"  Only E3T and E4Q elements can be read"});
    } else if (card == "ND") {
      ++g.nnodes;
    } else if (card == "NS") {
      li = read_nodestring(f, li, ids);
      const int n = static_cast<int>(ids.size());
      NodestringRec rec;
      rec.nsegments = n - 1;
      rec.nnodes = n;
      rec.seg_list1.assign(n - 1, 0);
      rec.seg_list2.assign(n - 1, 0);
      rec.nodes.assign(n, 0);
      std::copy(ids.begin(), ids.end(), rec.nodes.begin());
      g.nodestrings.vec().resize(static_cast<std::size_t>(g.nnodestrings));
      g.nodestrings.vec().push_back(std::move(rec));
      ++g.nnodestrings;
      nsegments += n - 1;
    }
  }
  g.ncells = g.ncells_simple + g.ncells_joint + g.ncells_poly;
  if (g.ncells < 1) diag_print_error(d, {"No E3T or E4Q elements found in 2dm file: ", file});
  for (int s = first_string; s <= g.nnodestrings; ++s)
    for (int j = 1; j <= g.nodestrings[s].nnodes; ++j) {
      const int p = g.nodestrings[s].nodes[j];
      if (p < 1 || p > g.nnodes)
        diag_print_error(d, {"Node id out of range in nodestring of 2dm file: ", file,
                             "  Nodestring: " + num(s - first_string + 1), "  Node: " + num(p),
                             "  Number of nodes: " + num(g.nnodes)});
    }

  g.ncells_total = g.ncells + nsegments;
  g.cell2node.assign(g.ncells_total, g.nmaxfaces, 0);
  g.ncface.assign(g.ncells_total, 0);
  g.xnode.assign(g.nnodes, 0.0f);
  g.ynode.assign(g.nnodes, 0.0f);
  g.znode.assign(g.nnodes, 0.0f);

  // Second pass: element and node cards.
  // Every id is in range and none comes twice, so each cell and node gets its card.
  int nd_ordinal = 0;
  std::vector<bool> node_seen(static_cast<std::size_t>(g.nnodes) + 1, false);
  std::vector<ElementLine> cells(static_cast<std::size_t>(g.ncells) + 1);
  for (int li = 0; li < nlines; ++li) {
    ftext::FreeReader r(lines[static_cast<std::size_t>(li)]);
    const std::string card = card_of(r);
    const int nc = card == "E3T" ? 3 : card == "E4Q" ? 4 : 0;
    if (nc > 0) {
      int id = 0;
      int nodes[4] = {0, 0, 0, 0};
      int st = r.read_required(id);
      for (int j = 0; j < nc && st == ftext::kReadOk; ++j) st = r.read_required(nodes[j]);
      if (st != ftext::kReadOk) f.fail("Could not read element of 2dm file: ", li + 1, {read_problem(st)});
      if (id < 1 || id > g.ncells)
        f.fail("Cell id out of range in 2dm file: ", li + 1,
               {"  Cell: " + num(id), "  Number of cells: " + num(g.ncells)});
      for (int j = 0; j < nc; ++j)
        if (nodes[j] < 1 || nodes[j] > g.nnodes)
          f.fail("Node id out of range in 2dm file: ", li + 1,
                 {"  Node: " + num(nodes[j]), "  Number of nodes: " + num(g.nnodes)});
      if (g.ncface[id] != 0)
        f.fail("Cell id given twice in 2dm file: ", li + 1, {"  Cell: " + num(id)});
      for (int j = 1; j <= nc; ++j) g.cell2node(id, j) = nodes[j - 1];
      g.ncface[id] = nc;
      const int left = items_left(r);
      // One value after the nodes is the material; a second means a node too many, or an
      // element card of another kind, and the nodes would be read one off.
      if (left > 1)
        f.fail("Invalid element in 2dm file: ", li + 1,
               {"  The line holds " + num(left) + " values after its " + num(nc) + " nodes; one (the material) is read",
                "  Is the element card (" + card + ") the right one?"});
      cells[static_cast<std::size_t>(id)] = {li + 1, left == 1};
    } else if (card == "ND") {
      int id = 0;
      real x = 0, y = 0, depth = 0;
      // An empty item (",,") is a missing value, not a zero; "nan" or "inf" would spread
      // into every metric of the mesh.
      int st = r.read_required(id);
      if (st == ftext::kReadOk) st = r.read_required(x);
      if (st == ftext::kReadOk) st = r.read_required(y);
      if (st == ftext::kReadOk) st = r.read_required(depth);
      if (st != ftext::kReadOk) f.fail("Could not read node of 2dm file: ", li + 1, {read_problem(st)});
      if (id < 1 || id > g.nnodes)
        f.fail("Node id out of range in 2dm file: ", li + 1,
               {"  Node: " + num(id), "  Number of nodes: " + num(g.nnodes)});
      if (node_seen[static_cast<std::size_t>(id)])
        f.fail("Node id given twice in 2dm file: ", li + 1, {"  Node: " + num(id)});
      node_seen[static_cast<std::size_t>(id)] = true;
      ++nd_ordinal;
      if (id != nd_ordinal) {
        // Nodes out of order: show both numbers and wait for the user; the end of the
        // console input counts as the answer.
        *d.con.out << free_int(id) << free_int(nd_ordinal) << '\n';
        std::string answer;
        std::getline(*d.con.in, answer);
      }
      g.xnode[id] = x;
      g.ynode[id] = y;
      g.znode[id] = -depth;
    }
  }

  check_elements(f, g, cells);
  clear_ghost_faces(g);
  build_node2cell(d, g, run, out);
  build_cell2cell_nodes(g);
  add_ghost_cells(d, g, run, out);
  build_node2cell(d, g, run, out);
  build_back_faces(g, d);
  g.ncells_full = g.nnodes;
}

void clear_ghost_faces(GridRecord& g) {
  for (int i = g.ncells + 1; i <= g.ncells_total; ++i) g.ncface[i] = 0;
  int ghost = g.ncells;
  for (int s = 1; s <= g.nnodestrings; ++s) {
    const NodestringRec& ns = g.nodestrings[s];
    for (int j = 1; j <= ns.nnodes - 1 && ghost < g.ncells_total; ++j) {
      ++ghost;
      g.cell2node(ghost, 1) = ns.nodes[j];
      g.cell2node(ghost, 2) = ns.nodes[j + 1];
      g.ncface[ghost] = 1;
    }
  }
}

void build_node2cell(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out) {
  const int nmax = g.nmaxcells_node;
  g.node2cell.assign(g.nnodes, nmax, 0);
  g.nncell.assign(g.nnodes, 0);
  for (int i = 1; i <= g.ncells_total; ++i) {
    const int nf = ghost_aware_faces(g, i);
    for (int k = 1; k <= nf; ++k) {
      const int p = g.cell2node(i, k);
      if (++g.nncell[p] > nmax)
        diag_print_error(d, {"Problem calculating node to cell connectivity",
                             "  Node:                           " + num(p),
                             "  Neighboring cells:              " + num(g.nncell[p]),
                             "  Maximum # of neighboring cells: " + num(nmax), "  Grid file: " + g.grid_file,
                             kOverlapHint});
      g.node2cell(p, g.nncell[p]) = i;
    }
  }
  if (out.node_to_cell_output) write_node2cell(d, g, run);
}

void build_cell2cell_nodes(GridRecord& g) {
  g.cell2cell.assign(g.ncells_total, g.nmaxfaces, 0);
  auto faces_of = [&](int c) { return ghost_aware_faces(g, c); };
  for (int i = 1; i <= g.ncells_total; ++i) {
    const int m = faces_of(i);
    if (m < 1) continue;
    for (int k = 1; k <= m; ++k) {
      const int a = g.cell2node(i, k);
      const int b = g.cell2node(i, k == m ? 1 : k + 1);
      for (int j = 1; j <= g.nncell[a]; ++j) {
        const int c = g.node2cell(a, j);
        if (c == i) continue;
        const int mc = faces_of(c);
        for (int jj = 1; jj <= mc; ++jj)
          if (g.cell2node(c, jj) == b) {
            g.cell2cell(i, k) = c;  // the last matching cell of the walk wins
            break;
          }
      }
    }
  }
}

void add_ghost_cells(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out) {
  int nopen = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k)
      if (g.cell2cell(i, k) == 0) ++nopen;
  if (nopen > 0) {
    const int old = g.ncells_total;
    g.ncells_total += nopen;
    grow_rows(g.cell2cell, g.ncells_total);
    grow_rows(g.cell2node, g.ncells_total);
    g.ncface.vec().resize(static_cast<std::size_t>(g.ncells_total), 0);
    int ghost = old;
    for (int i = 1; i <= g.ncells; ++i) {
      const int nf = g.ncface[i];
      for (int k = 1; k <= nf; ++k) {
        if (g.cell2cell(i, k) != 0) continue;
        ++ghost;
        g.ncface[ghost] = 1;
        g.cell2cell(i, k) = ghost;
        g.cell2cell(ghost, 1) = i;
        g.cell2node(ghost, 1) = g.cell2node(i, k);
        g.cell2node(ghost, 2) = g.cell2node(i, k == nf ? 1 : k + 1);
      }
    }
  }
  if (out.cell_to_node_output) write_cell2node(d, g, run);
  if (out.cell_to_cell_output) write_cell2cell(d, g, run);
}

void build_back_faces(GridRecord& g, DiagRecord& d) {
  g.kback.assign(g.ncells_total, g.nmaxfaces, 0);
  for (int i = 1; i <= g.ncells_total; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      int kb = 0;
      if (nb >= 1)
        for (int j = 1; j <= g.ncface[nb]; ++j)
          if (g.cell2cell(nb, j) == i) kb = j;
      if (kb == 0)
        diag_print_error(d, {"Problem calculating backwards cell to cell connectivity", "  Cell: " + num(i),
                             "  Neighbor: " + num(nb), "  Grid file: " + g.grid_file, kOverlapHint});
      g.kback(i, k) = kb;
    }
  }
}

}  // namespace qel
