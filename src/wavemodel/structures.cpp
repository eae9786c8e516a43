// Structures file: land, reef and trench features, floating, porous and permeable
// breakwaters, bottom mounds and run-up cells, with the depth edits they make, their
// summary, their re-application after a depth rebuild and their local cells per pass.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

constexpr std::size_t kMaxStructCells = 4000;
constexpr std::size_t kMaxRunup = 80000;
// A line's value below kGivenFrom is not given (a line without one holds kNotGiven): land
// then takes kLandDepth and a mound the level of the water.
constexpr real kNotGiven = -1000.0f;
constexpr real kGivenFrom = -999.0f;
// Breakwaters of types 3 and 6 need a value of at least this (m); below it the line makes
// none.
constexpr real kBreakwaterMinValue = 0.05f;
// A grid whose ground rises more than this above the water (m) is searched for run-up
// cells: those from kRunupHighest (depth, m: 3 m above the water) to kRunupDeepest (m).
constexpr real kRunupLandHeight = 0.01f;
constexpr real kRunupHighest = -3.0f;
constexpr real kRunupDeepest = 0.05f;

struct Line {
  int i = 0, j = 0;
  WaveStructType type{};  ///< the file's number, 0 when the line gives none
  real value = kNotGiven;
};

// Reads the count line of the file; 0 for a file without any item. A count that cannot
// be read stops, naming the file and the line: every structure would be dropped unseen.
int read_count(const WaveContext& m, ftext::TextInFile& f) {
  ftext::FreeRecord r(f);
  int n = 0;
  const int st = r.read(n);
  if (st == ftext::kReadMissing) return 0;
  if (st != ftext::kReadOk) {
    std::string text;
    f.backspace();
    f.read_line(text);
    read_error(m, f.name(), f.line(), std::string(ftext::trim_right(text)), "the structure count");
  }
  return n;
}

enum class LineRead { ok, end, bad };

// The next structure line.
LineRead read_line(ftext::TextInFile& f, Line& l, std::string& text) {
  if (!f.read_line(text)) return LineRead::end;
  ftext::FreeReader r(std::string_view(text).substr(0, std::min<std::size_t>(180, text.size())));
  l = Line{};
  for (auto read : {+[](ftext::FreeReader& q, Line& x) { return q.read(x.i); },
                    +[](ftext::FreeReader& q, Line& x) { return q.read(x.j); },
                    +[](ftext::FreeReader& q, Line& x) {
                      int n = static_cast<int>(x.type);
                      const int st = q.read(n);
                      x.type = WaveStructType{n};
                      return st;
                    },
                    +[](ftext::FreeReader& q, Line& x) { return q.read(x.value); }}) {
    const int st = read(r, l);
    if (st > 0) return LineRead::bad;
    if (st == ftext::kReadMissing) break;
  }
  return LineRead::ok;
}

// The first pass takes every line of the count: a line that cannot be read, or a file
// that ends before the count, would otherwise end the list with part of it built.
bool read_line_checked(const WaveContext& m, ftext::TextInFile& f, Line& l, int k, int n) {
  std::string text;
  const LineRead st = read_line(f, l, text);
  if (st == LineRead::bad) read_error(m, f.name(), f.line(), std::string(ftext::trim_right(text)), "a structure line");
  if (st == LineRead::end)
    diag_print_error(m.diag, {"Could not read a structure line from " + f.name(),
                              "  The file ends at line " + std::to_string(f.line()) + " after " + std::to_string(k) +
                                  " of the count's " + std::to_string(n) + " structure lines"});
  return true;
}

std::string cell_text(const Line& l) {
  return "(" + std::to_string(l.i) + ", " + std::to_string(l.j) + ")";
}

void check_cell(const WaveContext& m, const ftext::TextInFile& f, const Line& l) {
  const WaveModelRecord& w = m.wavemodel;
  if (l.i < 1 || l.i > w.grid_ni || l.j < 1 || l.j > w.grid_nj)
    diag_print_error(m.diag, {"Structure cell outside the wave grid in " + f.name(),
                              "  Line " + std::to_string(f.line()) + ": cell " + cell_text(l) + ", the grid has " +
                                  std::to_string(w.grid_ni) + " x " + std::to_string(w.grid_nj) + " cells"});
}

void push_limited(const WaveContext& m, const ftext::TextInFile& f, const Line& l, std::vector<WaveStructCell>& list,
                  const WaveStructCell& c, const char* kind) {
  if (list.size() >= kMaxStructCells)
    diag_print_error(m.diag, {std::string("More than 4000 ") + kind + " cells in " + f.name(),
                              "  Line " + std::to_string(f.line()) + ": cell " + cell_text(l)});
  list.push_back(c);
}

void summary(const WaveContext& m, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) say_echo(m, l);
}

}  // namespace

void read_structures(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  w.wm_land.clear();
  w.wm_breakwater.clear();
  w.wm_mound.clear();
  w.wm_runup_cells.clear();
  auto it = w.in_units.find(23);
  if (it == w.in_units.end() || !it->second.is_open()) return;
  ftext::TextInFile& f = it->second;
  Array2<real>& dep = w.wm_dep;
  const Array2<real>& eta = w.wm_etaw;
  // First pass: depth edits and the structure lists.
  f.rewind();
  const int n = read_count(m, f);
  for (int k = 0; k < n; ++k) {
    Line l;
    read_line_checked(m, f, l, k, n);
    if (l.j == 0) continue;
    check_cell(m, f, l);
    const bool bw3 = l.type == WaveStructType::floating && l.value >= kBreakwaterMinValue;
    const bool bw6 = struct_porous(l.type) && l.value >= kBreakwaterMinValue;
    WaveStructCell c;
    c.i = l.i;
    c.j = l.j;
    c.type = l.type;
    if (struct_land(l.type)) {
      c.value = l.value < kGivenFrom ? kLandDepth : l.value;
      dep(l.i, l.j) = c.value;
      push_limited(m, f, l, w.wm_land, c, "land/reef");
    } else if (bw3 || bw6) {
      c.value = l.value;
      if (bw6) {
        c.depth0 = dep(l.i, l.j);
        dep(l.i, l.j) = std::max(l.value, dep(l.i, l.j));
      }
      if (l.value <= dep(l.i, l.j)) push_limited(m, f, l, w.wm_breakwater, c, "breakwater");
      if (bw6) dep(l.i, l.j) += eta(l.i, l.j);
    } else if (struct_mound(l.type)) {
      c.value = l.value < kGivenFrom ? eta(l.i, l.j) - dep(l.i, l.j) : l.value;
      push_limited(m, f, l, w.wm_mound, c, "bottom-mound");
      dep(l.i, l.j) = eta(l.i, l.j) - c.value;
    }
  }
  // Run-up cells: found from the depths, or the type-2 lines of a second pass.
  f.rewind();
  const int ni = w.grid_ni, nj = w.grid_nj;
  if (w.opt.irunup > WaveRunup::off && w.wm_dmin < -kRunupLandHeight) {
    for (int j = 1; j <= nj && w.wm_runup_cells.size() < kMaxRunup - 1; ++j)
      for (int i = 1; i <= ni && w.wm_runup_cells.size() < kMaxRunup - 1; ++i) {
        const real d = dep(i, j);
        if (d > kRunupHighest && d < kRunupDeepest) w.wm_runup_cells.push_back({i, j, -d, false});
      }
    if (w.wm_runup_cells.size() > kMaxRunup - 2)
      for (const char* l : {" ", " ***************************************************",
                  " ************ WARNING  WARNING  WARNING ************",
                  " ***************************************************",
                  " This version of QEL-Wave is statically dimensioned.",
                  " It has a limit of total wave run-up cells  = 80000.",
                  " The total wave runup cells found is over the limit.",
                  " This Run-up setting covers only partial model area.",
                  " Suggest switch to non-automatic mode, use *.struct.",
                  " ***************************************************", " "})
        say(m, l);
    say(m, " *** Automatic Runup trigger ***");
  } else {
    const int n2 = read_count(m, f);
    for (int k = 0; k < n2; ++k) {
      Line l;
      std::string text;
      if (read_line(f, l, text) != LineRead::ok) break;
      if (l.j == 0 || l.type != WaveStructType::runup) continue;
      if (w.wm_runup_cells.size() >= kMaxRunup)
        stop(m, {" ", " ***************************************************",
                 " This version of QEL-Wave is statically dimensioned.",
                 " It has a limit of total wave run-up cells  = 80000.",
                 " The input total wave run-up cells is over the limit",
                 " Please revise the data in *.struct file and re-run.",
                 " ***************************************************"});
      WaveRunupCell c{l.i, l.j, 0.0f, false};
      if (l.value >= 0.0f) {
        c.h = l.value - eta(l.i, l.j);
        c.set_depth = true;
        dep(l.i, l.j) = -c.h;
      } else {
        c.h = -dep(l.i, l.j);
      }
      w.wm_runup_cells.push_back(c);
    }
    f.close();
  }
  // Summary.
  auto count = [](std::size_t v) { return static_cast<int>(v); };
  if (!w.wm_land.empty())
    summary(m, {" ", " *** Land/reef/trench feature ***", "    (need feature depth info,",
                "     can be negative for land)", free_record({"Total Struc 1 Cell(s)=", count(w.wm_land.size())})});
  if (!w.wm_runup_cells.empty()) {
    for (const char* l : {" ", " *** Wave run-up calculation ***", "     (input max beach height,",
                          "      or top structure elev.,", "      no effect if elev < 0 m)"})
      say_echo(m, l);
    // The console line has two more blanks before the count than the diagnostics copy.
    const std::string n = std::to_string(w.wm_runup_cells.size());
    say(m, " Total Struc 2 Cell(s)=   " + n);
    echo_only(m, " Total Struc 2 Cell(s)= " + n);
    w.opt.irs = WaveStresses::setup;
  }
  for (const WaveBreakwaterRow& kd : wave_breakwaters) {
    const int c = static_cast<int>(std::count_if(w.wm_breakwater.begin(), w.wm_breakwater.end(),
                                                 [&](const WaveStructCell& s) { return s.type == kd.value; }));
    if (c == 0) continue;
    summary(m, {kd.head.begin(), kd.head.end()});
    summary(m, {free_record({"Total Struc " + std::to_string(static_cast<int>(kd.value)) + " Cell(s)=", c})});
  }
  if (!w.wm_mound.empty())
    summary(m, {" ", " *** Bottom-mound Breakwater ***", "     (input crest elevation,",
                "      can be submerged < 0 m)", free_record({"Total Struc 4/5 Cell(s)=", count(w.wm_mound.size())})});
}

void reapply_structures(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  Array2<real>& dep = w.wm_dep;
  const Array2<real>& eta = w.wm_etaw;
  // In the order of the file's first pass, then the run-up cells of the second.
  for (const WaveStructCell& c : w.wm_land) dep(c.i, c.j) = c.value;
  for (const WaveStructCell& c : w.wm_breakwater)
    if (struct_porous(c.type)) dep(c.i, c.j) = std::max(c.value, dep(c.i, c.j)) + eta(c.i, c.j);
  for (const WaveStructCell& c : w.wm_mound) dep(c.i, c.j) = eta(c.i, c.j) - c.value;
  for (const WaveRunupCell& c : w.wm_runup_cells)
    if (c.set_depth) dep(c.i, c.j) = -c.h;
}

void structure_cells(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  int c = 10000;
  auto local = [&](auto& s) {
    user_to_local(w, s.i, s.j, s.li, s.lj);
    return s.li;
  };
  for (WaveRunupCell& s : w.wm_runup_cells)
    if (s.li >= 1) w.runup_first(s.li, s.lj) = 0;
  for (WaveRunupCell& s : w.wm_runup_cells) c = std::min(c, local(s));
  // The entries of each local cell in list order, for the run-up of the march.
  w.runup_next.assign(w.wm_runup_cells.size() + 1, 0);
  for (std::size_t k = w.wm_runup_cells.size(); k-- > 0;) {
    const WaveRunupCell& s = w.wm_runup_cells[k];
    w.runup_next[k + 1] = w.runup_first(s.li, s.lj);
    w.runup_first(s.li, s.lj) = static_cast<int>(k + 1);
  }
  for (WaveStructCell& s : w.wm_breakwater) c = std::min(c, local(s));
  for (WaveStructCell& s : w.wm_land) local(s);
  const int NI = w.grid_ni, NJ = w.grid_nj;
  for (WaveStructCell& s : w.wm_mound) {
    const int i = local(s), j = s.lj;
    int I2 = s.i, J2 = s.j;  // the grid cell of local (i + 1, j)
    switch (w.imod) {
      case WaveFrameTurn::none: I2 = std::min(s.i + 1, NI); break;
      case WaveFrameTurn::quarter: J2 = std::min(s.j + 1, NJ); break;
      case WaveFrameTurn::half: I2 = std::max(s.i - 1, 1); break;
      case WaveFrameTurn::three_quarters: J2 = std::max(s.j - 1, 1); break;
    }
    s.crest_depth = w.wm_tide + w.wm_etaw(s.i, s.j) - s.value;
    s.overflow = (w.wm_etaw(s.i, s.j) - w.wm_etaw(I2, J2)) / w.wm_dx_loc(i) > 0.0f ? 1 : 0;
    const bool runup = std::any_of(w.wm_runup_cells.begin(), w.wm_runup_cells.end(),
                                   [&](const WaveRunupCell& r) { return r.li == i && r.lj == j; });
    w.wm_hloc(i, j) = runup ? s.crest_depth : std::max(kMinDepth, s.crest_depth);
    c = std::min(c, i);
  }
  w.wm_col_struct = c - 1;
}

}  // namespace qel::wm
