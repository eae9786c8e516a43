// Telescoping grid files: cell records with eight neighbour slots, active numbering in
// file order, faces in slot order and a ghost behind every open face (half size where
// the rest of the side has a neighbour).
#include "grid/telescoping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/ftext.h"

namespace qel {

namespace {

const char* const kMsgTele = "Problem reading telescoping file";

// Slot value of an open face while the grid is built: the face gets a ghost cell.
constexpr int kOpen = -99;
constexpr int kSlots = 8;
constexpr int kMaxFaces = 6;
// Slots go clockwise from the west half of the north side: N1 N2 E1 E2 S1 S2 W1 W2.
constexpr std::array<const char*, kSlots> kSlotNames = {"N1", "N2", "E1", "E2", "S1", "S2", "W1", "W2"};
constexpr int slot_direction(int k) { return k / 2 + 1; }  // k = 0..7 -> 1 N, 2 E, 3 S, 4 W

struct TeleCell {
  real x = 0.0f, y = 0.0f, dx = 0.0f, dy = 0.0f, depth = 0.0f;
  std::array<int, kSlots> slot{};
  int line = 0;  // line of the file the record starts on, for messages
};

// A number in the shortest form that shows it to six digits, for messages.
std::string short_num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The file marks an inactive cell by the depth -999.
bool inactive_depth(real depth) { return std::fabs(depth + 999.0f) < 1e-15f; }

class TeleReader {
 public:
  TeleReader(GridRecord& g, DiagRecord& d) : g_(g), d_(d) {}

  [[noreturn]] void stop(int line, const std::string& what) {
    diag_print_error(d_, {kMsgTele, "  File: " + g_.tele_file + ", line " + std::to_string(line), what});
  }
  [[noreturn]] void stop_cell(int line, int cell, const std::string& what) {
    diag_print_error(d_, {kMsgTele, "  File: " + g_.tele_file + ", line " + std::to_string(line),
                          "  Cell: " + std::to_string(cell), what});
  }

  // Next line that holds any item; false at the end of the file.
  bool next_items(std::vector<ftext::FreeItem>& items) {
    std::string text;
    while (std::getline(in_, text)) {
      ++line_;
      items = ftext::free_split(text);
      if (!items.empty()) return true;
    }
    return false;
  }

  void read_file() {
    in_.open(g_.tele_file);
    if (!in_) diag_print_error(d_, {kMsgTele, "  File: " + g_.tele_file, "  The file cannot be opened"});
    std::string text;
    if (!std::getline(in_, text)) stop(1, "  The file is empty");
    line_ = 1;

    // Line 2: three numbers not used, then the number of cells.
    std::vector<ftext::FreeItem> items;
    if (!std::getline(in_, text)) stop(2, "  No line with the number of cells");
    line_ = 2;
    items = ftext::free_split(text);
    long long nfull = -1;
    bool ok = items.size() >= 4;
    for (std::size_t i = 0; ok && i < 3; ++i) {
      double v = 0.0;
      ok = !items[i].null && ftext::parse_real(items[i].text, v);
    }
    // The cap keeps the cell and ghost numbers (up to five per cell) within int.
    ok = ok && !items[3].null && ftext::parse_int(items[3].text, nfull) && nfull >= 0 && nfull <= 100000000;
    if (!ok) stop(2, "  Expected three numbers and the number of cells: " + std::string(ftext::trim_right(text)));
    nfull_ = static_cast<int>(nfull);

    // One record of 14 values per cell, each on a line of its own.
    cells_.reserve(static_cast<std::size_t>(std::min(nfull_, 1000000)));
    for (int c = 1; c <= nfull_; ++c) {
      if (!next_items(items)) {
        stop_cell(line_, c, "  End of file after " + std::to_string(c - 1) + " of " + std::to_string(nfull_) +
                                " cell records");
      }
      cells_.push_back(parse_record(c, items));
    }
    // A record beyond the count would be dropped without a word, and the count is then
    // likely wrong for the records before it too.
    if (next_items(items)) {
      stop(line_, "  More cell records than the " + std::to_string(nfull_) + " cells of line 2");
    }
  }

  TeleCell parse_record(int c, const std::vector<ftext::FreeItem>& items) {
    TeleCell t;
    t.line = line_;
    if (items.size() != 14) {
      stop_cell(line_, c, "  Record holds " + std::to_string(items.size()) + " values, 14 expected");
    }
    auto text = [&](std::size_t i) -> const std::string& {
      if (items[i].null) stop_cell(line_, c, "  Value " + std::to_string(i + 1) + " is empty");
      return items[i].text;
    };
    auto number = [&](std::size_t i, const char* name) {
      real v = 0.0f;
      if (!ftext::parse_real(text(i), v) || !std::isfinite(v))
        stop_cell(line_, c, std::string("  ") + name + " is not a number: " + text(i));
      return v;
    };
    long long id = 0;
    if (!ftext::parse_int(text(0), id)) stop_cell(line_, c, "  id is not an integer: " + text(0));
    t.x = number(1, "x");
    t.y = number(2, "y");
    t.dx = number(3, "dx");
    t.dy = number(4, "dy");
    for (int k = 0; k < kSlots; ++k) {
      const std::size_t i = 5 + static_cast<std::size_t>(k);
      long long v = 0;
      if (!ftext::parse_int(text(i), v))
        stop_cell(line_, c, std::string("  Neighbor ") + kSlotNames[k] + " is not an integer: " + text(i));
      // A neighbour is a position in the file or 0; anything else would index outside it.
      if (v < 0 || v > nfull_) {
        stop_cell(line_, c, std::string("  Neighbor ") + kSlotNames[k] + " outside 0.." + std::to_string(nfull_) +
                                ": " + text(i));
      }
      t.slot[static_cast<std::size_t>(k)] = static_cast<int>(v);
    }
    t.depth = number(13, "depth");
    if (t.dx < 0.0f || t.dy < 0.0f) stop_cell(line_, c, "  Negative cell size: " + text(3) + " " + text(4));
    return t;
  }

  bool active(int v) const { return v >= 1 && !inactive_depth(cells_[static_cast<std::size_t>(v - 1)].depth); }

  void build() {
    GridRecord& g = g_;
    g.nmaxfaces = kMaxFaces;
    g.nmaxfaces_dir = 4;
    g.ncells_full = nfull_;
    g.active_id.assign(nfull_, 0);

    // First pass: active numbers, and the open faces marked in the slots.
    int n = 0;
    int nghost = 0;
    for (int c = 1; c <= nfull_; ++c) {
      TeleCell& t = cells_[static_cast<std::size_t>(c - 1)];
      if (inactive_depth(t.depth)) continue;
      g.active_id[c] = ++n;
      int nfaces = 0;
      for (int s = 0; s < 4; ++s) {
        int& a = t.slot[static_cast<std::size_t>(2 * s)];
        int& b = t.slot[static_cast<std::size_t>(2 * s + 1)];
        const bool act_a = active(a), act_b = active(b);
        if (!act_a && !act_b) {
          // Nothing listed, or only inactive cells: the side is one open face.
          a = kOpen;
          b = 0;
          ++nghost;
        } else if (a != 0 && b != 0 && act_a != act_b) {
          // Half the side faces an inactive cell: that half is open.
          (act_a ? b : a) = kOpen;
          ++nghost;
        }
        for (int v : {a, b}) nfaces += (v == kOpen || v > 0);
      }
      if (nfaces > kMaxFaces) {
        stop_cell(t.line, c, "  " + std::to_string(nfaces) + " faces; a cell has room for " +
                                 std::to_string(kMaxFaces) + " (two neighbors on at most two sides)");
      }
    }
    g.ncells = n;
    const int nt = n + nghost;
    g.ncells_total = nt;

    g.full_id.assign(nt, 0);
    g.ncface.assign(nt, 0);
    g.zb.assign(nt, 0.0f);
    g.x.assign(nt, 0.0f);
    g.y.assign(nt, 0.0f);
    g.dxcell.assign(nt, 0.0f);
    g.dycell.assign(nt, 0.0f);
    g.cell2cell.assign(nt, kMaxFaces, 0);
    g.idirface.assign(nt, kMaxFaces, 0);
    g.zbk.assign(nt, kMaxFaces, 0.0f);

    // Second pass: cells, faces in slot order and the ghosts behind open faces.
    int gh = n;
    for (int c = 1; c <= nfull_; ++c) {
      const int ic = g.active_id[c];
      if (ic == 0) continue;
      const TeleCell& t = cells_[static_cast<std::size_t>(c - 1)];
      g.full_id[ic] = c;
      g.x[ic] = t.x;
      g.y[ic] = t.y;
      g.dxcell[ic] = t.dx;
      g.dycell[ic] = t.dy;
      g.zb[ic] = -t.depth;
      int f = 0;
      for (int k = 0; k < kSlots; ++k) {
        const int v = t.slot[static_cast<std::size_t>(k)];
        const int dir = slot_direction(k);
        if (v == kOpen) {
          if (gh >= nt) stop_cell(t.line, c, "  More ghost cells than counted");
          ++gh;
          ++f;
          g.ncface[ic] = f;
          g.cell2cell(ic, f) = gh;
          g.idirface(ic, f) = dir;
          g.ncface[gh] = 4;
          g.cell2cell(gh, face_opposite(dir)) = ic;
          g.zb[gh] = g.zb[ic];
          const int other = t.slot[static_cast<std::size_t>(k ^ 1)];
          place_ghost(g, gh, t, k, other > 0);
        } else if (v > 0 && g.active_id[v] > 0) {
          ++f;
          g.ncface[ic] = f;
          g.cell2cell(ic, f) = g.active_id[v];
          g.idirface(ic, f) = dir;
        }
      }
    }
    if (gh != nt) stop(line_, "  " + std::to_string(gh - n) + " ghost cells numbered, " + std::to_string(nghost) + " counted");
    check_centres();

    // A cell that meets only ghost cells can carry no flow.
    const real a = g.grid_angle * 0.017453292f;
    for (int ic = 1; ic <= n; ++ic) {
      bool isolated = true;
      for (int k = 1; k <= g.ncface[ic]; ++k) isolated = isolated && g.cell2cell(ic, k) > n;
      if (!isolated) continue;
      const real xg = g.grid_xorigin + g.x[ic] * std::cos(a) - g.y[ic] * std::sin(a);
      const real yg = g.grid_yorigin + g.x[ic] * std::sin(a) + g.y[ic] * std::cos(a);
      diag_print_error(d_, {"Invalid ocean cell ", "  id=" + ftext::I(g.full_id[ic], 6),
                            "   Coordinates: " + ftext::list_field(xg) + ftext::list_field(yg),
                            "  File: " + g.tele_file});
    }
  }

  // Two cells that list each other across a side must lie side by side: their centres
  // half their summed sizes apart along the face direction (a tenth of a percent of slack
  // for the rounding of the written coordinates, plus a millimetre). A centre that
  // contradicts the neighbour lists would give faces of the wrong length and distance.
  void check_centres() {
    const GridRecord& g = g_;
    const int n = g.ncells;
    static constexpr std::array<const char*, 5> side = {"", "north", "east", "south", "west"};
    for (int ic = 1; ic <= n; ++ic) {
      for (int k = 1; k <= g.ncface[ic]; ++k) {
        const int nb = g.cell2cell(ic, k);
        const int dir = g.idirface(ic, k);
        if (nb > n || nb < ic) continue;  // ghosts, and each pair once
        bool mutual = false;
        for (int kb = 1; kb <= g.ncface[nb]; ++kb)
          mutual = mutual || (g.cell2cell(nb, kb) == ic && g.idirface(nb, kb) == face_opposite(dir));
        if (!mutual) continue;  // a one-sided listing is the geometry's back-link error
        const bool along_x = dir == 2 || dir == 4;
        const double sign = (dir == 1 || dir == 2) ? 1.0 : -1.0;
        const double gap = sign * (along_x ? static_cast<double>(g.x[nb]) - g.x[ic]
                                           : static_cast<double>(g.y[nb]) - g.y[ic]);
        const double want = 0.5 * (along_x ? static_cast<double>(g.dxcell[ic]) + g.dxcell[nb]
                                           : static_cast<double>(g.dycell[ic]) + g.dycell[nb]);
        if (std::fabs(gap - want) <= 1e-3 * want + 1e-3) continue;
        const TeleCell& t = cells_[static_cast<std::size_t>(g.full_id[ic] - 1)];
        const TeleCell& u = cells_[static_cast<std::size_t>(g.full_id[nb] - 1)];
        diag_print_error(
            d_, {kMsgTele, "  File: " + g_.tele_file + ", lines " + std::to_string(t.line) + " and " +
                               std::to_string(u.line),
                 "  Cells " + std::to_string(g.full_id[ic]) + " and " + std::to_string(g.full_id[nb]) +
                     " are neighbors across the " + side[static_cast<std::size_t>(dir)] + " side of cell " +
                     std::to_string(g.full_id[ic]),
                 "  Their centres lie " + short_num(gap) + " m apart in " +
                     (along_x ? "x" : "y") + "; the cell sizes give " + short_num(want) +
                     " m",
                 "  Centres: (" + short_num(t.x) + ", " + short_num(t.y) + ") and (" + short_num(u.x) + ", " +
                     short_num(u.y) + ")"});
      }
    }
  }

  // Centre and size of the ghost behind slot k (0..7) of cell t: a whole cell beyond the
  // side, or a half-size cell beyond the half of the side that slot covers.
  static void place_ghost(GridRecord& g, int gh, const TeleCell& t, int k, bool half) {
    const real x = t.x, y = t.y, dx = t.dx, dy = t.dy;
    if (!half) {
      static constexpr std::array<int, 4> sx = {0, 1, 0, -1}, sy = {1, 0, -1, 0};
      const std::size_t d = static_cast<std::size_t>(k / 2);
      g.x[gh] = sx[d] == 0 ? x : (sx[d] > 0 ? x + dx : x - dx);
      g.y[gh] = sy[d] == 0 ? y : (sy[d] > 0 ? y + dy : y - dy);
      g.dxcell[gh] = dx;
      g.dycell[gh] = dy;
      return;
    }
    // Offsets in quarters of the cell size, slot by slot (N1 N2 E1 E2 S1 S2 W1 W2).
    static constexpr std::array<int, kSlots> qx = {-1, 1, 3, 3, 1, -1, -3, -3};
    static constexpr std::array<int, kSlots> qy = {3, 3, 1, -1, -3, -3, -1, 1};
    const std::size_t s = static_cast<std::size_t>(k);
    g.x[gh] = x + static_cast<real>(qx[s]) * dx / 4.0f;
    g.y[gh] = y + static_cast<real>(qy[s]) * dy / 4.0f;
    g.dxcell[gh] = dx / 2.0f;
    g.dycell[gh] = dy / 2.0f;
  }

 private:
  GridRecord& g_;
  DiagRecord& d_;
  std::ifstream in_;
  int line_ = 0;
  int nfull_ = 0;
  std::vector<TeleCell> cells_;
};

}  // namespace

void read_tele_grid(GridRecord& g, DiagRecord& d) {
  TeleReader r(g, d);
  r.read_file();
  r.build();
}

}  // namespace qel
