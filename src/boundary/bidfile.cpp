// Boundary ID files: the cells and boundary faces of a string from a model-data file (a
// group with a "Cells" property), a text list file (".bid") or a nodestring of the 2dm
// mesh the grid was read from.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "boundary/setup.h"
#include "fileio/datasets.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "grid/cellmap.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

// A sequential reader of the integers of a ".bid" file: every read starts on a new line
// and goes on over the following lines while it needs items.
class BidReader {
 public:
  BidReader(DiagRecord& d, std::string file) : d_(d), file_(std::move(file)), in_(file_) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file_, ec);
    bytes_ = ec ? 0 : static_cast<long long>(size);
  }
  bool is_open() const { return static_cast<bool>(in_); }

  /// Reads the count of a list on the next line: a negative count, or one beyond the
  /// integers the rest of the file can hold (a digit and a separator each), stops the run
  /// naming the line before anything is reserved for it.
  int read_count(const char* what) {
    const int n = read_one();
    if (n < 0)
      fail("  Line " + std::to_string(lineno_) + ": the " + what + " " + std::to_string(n) + " is negative");
    const long long left = bytes_ - static_cast<long long>(in_.tellg() < 0 ? bytes_ : static_cast<long long>(in_.tellg()));
    if (static_cast<long long>(n) > left / 2 + 1)
      fail("  Line " + std::to_string(lineno_) + ": the " + what + " " + std::to_string(n) +
           " is more than the rest of the file can hold");
    return n;
  }

  /// Reads n integers starting on the next line; stops the run on a value that is not an
  /// integer or on the end of the file.
  std::vector<int> read(int n) {
    std::vector<int> v;
    v.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) return v;  // an empty list has no line
    bool first = true;
    while (first || static_cast<int>(v.size()) < n) {
      first = false;
      std::string line;
      if (!std::getline(in_, line)) fail("  The file ends inside a list");
      ++lineno_;
      for (const auto& item : ftext::free_split(line)) {
        long long x = 0;
        if (static_cast<int>(v.size()) >= n) {
          // Words after a list are a label ("3 east edge"); a number there would be a cell
          // of a list that no longer lines up with its count (a line lost or one too many).
          if (!item.null && ftext::parse_int(item.text, x))
            fail("  Line " + std::to_string(lineno_) + ": " + item.text + " stands beyond the " + std::to_string(n) +
                 (n == 1 ? " value" : " values") + " the line's list holds");
          break;
        }
        if (item.null || !ftext::parse_int(item.text, x) || x < INT32_MIN || x > INT32_MAX)
          fail("  Line " + std::to_string(lineno_) + ": " + item.text + " is not an integer");
        v.push_back(static_cast<int>(x));
      }
    }
    return v;
  }
  int read_one() { return read(1)[0]; }

  /// Stops the run when a number follows the last list: a line lost earlier, or lists
  /// beyond the file's count, would have shifted every list read. Words (a note) pass.
  void expect_end() {
    for (std::string line; std::getline(in_, line);) {
      ++lineno_;
      for (const auto& item : ftext::free_split(line)) {
        long long x = 0;
        if (!item.null && ftext::parse_int(item.text, x))
          fail("  Line " + std::to_string(lineno_) + ": " + std::string(ftext::trim_right(line)) +
               " stands after the last of the file's strings");
      }
    }
  }

  [[noreturn]] void fail(const std::string& why) {
    diag_print_error(d_, {"Could not read Boundary ID File: ", file_, why});
  }

 private:
  DiagRecord& d_;
  std::string file_;
  std::ifstream in_;
  long long bytes_ = 0;
  int lineno_ = 0;
};

bool is_ghost(const GridRecord& g, int c, int k) { return g.cell2cell(c, k) > g.ncells; }

// The pairs (cell, face) of a cell string given by active cell numbers.
void cell_string_pairs(const GridRecord& g, const std::vector<int>& c, std::vector<int>& cells,
                       std::vector<int>& faces) {
  const int n = static_cast<int>(c.size());
  auto add = [&](int cell, int face) {
    cells.push_back(cell);
    faces.push_back(face);
  };
  auto all_open = [&](int cell) {
    for (int k = 1; k <= g.ncface[cell]; ++k)
      if (is_ghost(g, cell, k)) add(cell, k);
  };
  // An end cell takes, for every open direction of its neighbour along the string, its own
  // face in that direction, only when that face is open too: a closed one would put a
  // string face against an active cell.
  auto end_cell = [&](int cell, int nbr) {
    for (int f = 1; f <= g.ncface[nbr]; ++f) {
      if (!is_ghost(g, nbr, f)) continue;
      const int dir = g.idirface(nbr, f);
      for (int j = 1; j <= g.ncface[cell]; ++j) {
        if (g.idirface(cell, j) == dir) {
          if (is_ghost(g, cell, j)) add(cell, j);
          break;
        }
      }
    }
  };
  if (n == 1) {
    all_open(c[0]);  // a one-cell string is its own middle cell
    return;
  }
  if (n < 1) return;
  end_cell(c[0], c[1]);
  for (int i = 1; i < n - 1; ++i) all_open(c[static_cast<std::size_t>(i)]);
  end_cell(c[static_cast<std::size_t>(n - 1)], c[static_cast<std::size_t>(n - 2)]);
}

// The pairs of a nodestring: for each segment the first active cell around its first node
// with a face joining the two nodes.
void nodestring_pairs(const GridRecord& g, DiagRecord& d, const std::vector<int>& nodes, std::vector<int>& cells,
                      std::vector<int>& faces) {
  for (std::size_t p = 0; p + 1 < nodes.size(); ++p) {
    const int a = nodes[p], b = nodes[p + 1];
    int found_cell = 0, found_face = 0;
    if (a >= 1 && a <= g.nnodes) {
      for (int j = 1; j <= g.nncell[a] && found_cell == 0; ++j) {
        const int c = g.node2cell(a, j);
        if (c < 1 || c > g.ncells) continue;
        const int nf = g.ncface[c];
        for (int k = 1; k <= nf; ++k) {
          const int n1 = g.cell2node(c, k), n2 = g.cell2node(c, k == nf ? 1 : k + 1);
          if ((n1 == a && n2 == b) || (n1 == b && n2 == a)) {
            found_cell = c;
            found_face = k;
            break;
          }
        }
      }
    }
    if (found_cell == 0) {
      diag_print_error(d, {"Nodestring segment is not a grid edge",
                           "  Nodes: " + std::to_string(a) + " " + std::to_string(b)});
    }
    cells.push_back(found_cell);
    faces.push_back(found_face);
  }
}

int id_from_path(DiagRecord& d, const BndStrHead& h) {
  long long v = 0;
  if (!ftext::parse_int(std::string(ftext::trim_right(h.bid_path)), v))
    diag_print_error(d, {"Could not read boundary string ID: ", h.bid_path, "  Boundary ID file: " + h.bid_file});
  return static_cast<int>(v);
}

// A cell named twice in a string (or a nodestring passing a face twice) would give one
// boundary face two entries: a discharge shared over the entries would reach the face only
// once, and the balance would count the face twice. Each face keeps its first entry; the
// user hears of the repeats once, at set-up.
void drop_repeated_pairs(const GridRecord& g, DiagRecord& d, const BndStrHead& h, std::vector<int>& cells,
                         std::vector<int>& faces) {
  std::vector<int> repeated;
  std::size_t kept = 0;
  for (std::size_t j = 0; j < cells.size(); ++j) {
    bool seen = false;
    for (std::size_t q = 0; q < kept && !seen; ++q) seen = cells[q] == cells[j] && faces[q] == faces[j];
    if (seen) {
      if (std::find(repeated.begin(), repeated.end(), cells[j]) == repeated.end()) repeated.push_back(cells[j]);
      continue;
    }
    cells[kept] = cells[j];
    faces[kept] = faces[j];
    ++kept;
  }
  if (repeated.empty()) return;
  cells.resize(kept);
  faces.resize(kept);
  std::string list;
  for (int c : repeated) {
    const int id = c >= 1 && c <= g.full_id.size() ? g.full_id[c] : c;
    list += (list.empty() ? "" : " ") + std::to_string(id);
  }
  diag_print_warning(d, {"Boundary string names a cell more than once; each boundary face is taken once",
                         "  Boundary ID file: " + h.bid_file + ", string " + h.bid_path, "  Cells named again: " + list});
}

}  // namespace

void bnd_dataset_not_found_error(DiagRecord& d, std::string_view file, std::string_view path,
                                 std::string_view name) {
  dataset_not_found_error(d, file, path, name);
}

Array1<int> read_bid_file(DiagRecord& d, const std::string& file, int id) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    diag_print_error(d, {"Could not find the Boundary ID file: ", file});
  BidReader r(d, file);
  if (!r.is_open()) diag_print_error(d, {"Could not find the Boundary ID file: ", file});
  const int nlists = r.read_count("string count");
  if (id > nlists)
    diag_print_error(d, {"Boundary ID number is larger than the number of ", "  strings in the Boundary ID File: ",
                         file});
  if (nlists <= 0 || id < 1) diag_print_error(d, {"Could not read Boundary ID File: ", file});
  // Every string is read, so that the counts and lists are proven to line up to the end.
  std::vector<int> v;
  for (int k = 1; k <= nlists; ++k) {
    std::vector<int> cells = r.read(r.read_count("cell count"));
    if (k == id) v = std::move(cells);
  }
  r.expect_end();
  const int n = static_cast<int>(v.size());
  Array1<int> list(n);
  for (int i = 1; i <= n; ++i) list[i] = v[static_cast<std::size_t>(i - 1)];
  return list;
}

void read_bnd_string(const GridRecord& g, DiagRecord& d, BndStrHead& h) {
  const std::string ext = to_lower(path_extension(h.bid_file));
  std::vector<int> full;  // full-grid cell numbers of a cell string
  std::vector<int> nodes;  // node numbers of a nodestring
  bool nodestring = false;
  if (ext == "h5") {
    if (h.strtype == BndStrType::nodes) diag_print_error(d, {"Only cellstrings allowed in *.h5 files"});
    xid st = 0;
    XfFileGuard f;
    if (xf_open_file(h.bid_file, true, f.id, st) < 0 || f.id < 0)
      diag_print_error(d, {"Could not open XMDF Boundary ID File: ", h.bid_file, "  Check the input and rerun"});
    xid grp = -1;
    if (xf_open_group(f.id, h.bid_path, grp, st) < 0 || grp < 0) {
      diag_print_error(d, {"Incorrect Boundary ID Path", "  File " + h.bid_file, "  Path " + h.bid_path,
                           "  Check the input and rerun"});
    }
    int n = 0;
    bool exists = false;
    xf_property_exists(grp, "Cells", exists, st);
    if (!exists || xf_property_count(grp, "Cells", n, st) < 0) {
      xf_close_group(grp, st);
      bnd_dataset_not_found_error(d, h.bid_file, h.bid_path, "Cells");
    }
    if (n > g.ncells) {
      xf_close_group(grp, st);
      diag_print_error(d, {"Too many cells in boundary string", "  File: " + h.bid_file, "  Path: " + h.bid_path,
                           "  " + std::to_string(n) + " cells; the grid has " + std::to_string(g.ncells) +
                               " active cells"});
    }
    full.assign(static_cast<std::size_t>(n), 0);
    if (n > 0 && xf_read_property_ints(grp, "Cells", n, full, st) < 0) {
      xf_close_group(grp, st);
      bnd_dataset_not_found_error(d, h.bid_file, h.bid_path, "Cells");
    }
    xf_close_group(grp, st);
  } else if (ext == "bid") {
    const int id = h.id == 0 ? id_from_path(d, h) : h.id;
    const Array1<int> list = read_bid_file(d, h.bid_file, id);
    std::vector<int>& into = h.strtype == BndStrType::cells ? full : nodes;
    into.assign(list.begin(), list.end());
    nodestring = h.strtype != BndStrType::cells;
  } else if (ext == "2dm") {
    if (h.strtype == BndStrType::cells) diag_print_error(d, {"Only nodestrings allowed in *.2dm files"});
    const int id = h.id == 0 ? id_from_path(d, h) : h.id;
    if (id < 1 || id > g.nnodestrings)
      diag_print_error(d, {"Boundary ID does not exist", "  File: " + h.bid_file, "  ID: " + std::to_string(id)});
    const Array1<int>& ns = g.nodestrings[id].nodes;
    nodes.assign(ns.begin(), ns.end());
    nodestring = true;
  } else {
    diag_print_error(d, {"Unsupported Boundary ID File type: ", h.bid_file, "  File must be *.h5, *.2dm, or *.bid"});
  }
  if (nodestring && h.strtype != BndStrType::nodes) diag_print_error(d, {"Invalid boundary string type"});

  std::vector<int> cells, faces;
  if (nodestring) {
    nodestring_pairs(g, d, nodes, cells, faces);
  } else {
    map_cells_full2act(g, d, full, {"  Boundary ID file: " + h.bid_file + ", string " + h.bid_path});
    cell_string_pairs(g, full, cells, faces);
  }
  if (cells.empty() && !nodestring && !full.empty()) {
    // The cells are there but none has an open face: the string lies inside the grid.
    std::string listed;
    for (std::size_t k = 0; k < full.size() && k < 10; ++k) listed += " " + std::to_string(full[k]);
    if (full.size() > 10) listed += " ...";
    diag_print_error(d, {"Boundary string has no open face", "  Boundary ID file: " + h.bid_file,
                         "  String: " + h.bid_path, "  Cells:" + listed,
                         "  None of its " + std::to_string(full.size()) +
                             " cells has a face without an active cell beyond it: a string must lie",
                         "  on the grid's edge or beside inactive cells, where the flow enters or leaves"});
  }
  if (cells.empty())
    diag_print_error(d, {"Boundary string has no cells", "  Boundary ID file: " + h.bid_file, "  String: " + h.bid_path});
  drop_repeated_pairs(g, d, h, cells, faces);
  h.ncells = static_cast<int>(cells.size());
  h.cells.assign(h.ncells);
  h.faces.assign(h.ncells);
  for (int j = 1; j <= h.ncells; ++j) {
    h.cells[j] = cells[static_cast<std::size_t>(j - 1)];
    h.faces[j] = faces[static_cast<std::size_t>(j - 1)];
  }
}

}  // namespace qel
