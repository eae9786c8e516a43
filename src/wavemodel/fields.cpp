// Gridded input fields of every spectrum: the wind file chosen at start-up with its
// steering cycle, the mud and friction headers checked at start-up, and per view pass the
// friction, mud, current (file or steering layer) and wind fields turned into the local
// frame, the two current rules and the node currents.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// Smallest bottom friction coefficient a cell takes: the log names the raised value.
constexpr real kMinFriction = 0.001f;
// A uniform coefficient whose product with the incident height (m) exceeds this is too
// large for a drag coefficient and can only be a Manning n.
constexpr real kManningProduct = 0.05f;
// A Manning n becomes the coefficient n^2 / h^(1/3), with h no less than kManningMinDepth
// (m) so that a shallow cell's friction stays bounded; the third as the model rounds it.
constexpr real kManningMinDepth = 0.3f;
constexpr real kManningDepthPower = 0.333333f;
// File currents are raised by this factor when infragravity waves are on.
constexpr real kInfragravityCurrent = 1.2f;
// An edge row whose depth is within kFlatEdgeDepth (m) of the next row's and whose cross
// current differs from it by more than kCrossCurrentStep (m/s) takes the next row's.
constexpr real kFlatEdgeDepth = 0.01f;
constexpr real kCrossCurrentStep = 0.01f;
// First current rule: from incident heights of kRule1Height (m) with friction of at least
// kRule1Friction, a current running more alongshore than across turns offshore.
constexpr real kRule1Height = 0.002f;
constexpr real kRule1Friction = 0.01f;
// Second current rule: from heights of kRule2Height (m) with friction below
// kRule2Friction, the same turn where the bed is steep for the waves, fp^2 Hs / s^2 below
// kRule2Steep, the slope s taken as no less than kRule2MinSlope.
constexpr real kRule2Height = 0.001f;
constexpr real kRule2Friction = 0.005f;
constexpr real kRule2MinSlope = 0.02f;
constexpr real kRule2Steep = 20.0f;
// Added to the wind's x component so that the direction of a calm cell is that of +x.
constexpr real kWindDirGuard = 0.0001f;
// Depth of the offshore column when the sea grows from the wind alone (m): land, so that
// no incident sea enters.
constexpr real kWindOnlyOffshore = -100.0f;

// A grid cell (grid frame) of a field file and the value it holds.
struct FieldCell {
  int I = 0, J = 0;
  real value = 0.0f;
};

// One field record of a gridded file: NJ rows (J = NJ down to 1), each one read of NI
// values (NI pairs when `second` is given) placed by the orientation mapping. A pair puts
// its first value into `second` under the transposed codes, so that negating whole arrays
// afterwards turns the components into the local frame. False when a row cannot be read;
// `line` and `text` then tell where (text empty: the file ended). With `negative` given, a
// negative value also stops the read and is named there.
bool read_field(WaveModelRecord& w, ftext::TextInFile& f, Array2<real>& first, Array2<real>* second, int& line,
                std::string& text, FieldCell* negative = nullptr) {
  const int NI = w.grid_ni, NJ = w.grid_nj;
  const bool swap = second != nullptr && frame_turn_transposes(w.imod);
  for (int J = NJ; J >= 1; --J) {
    ftext::FreeRecord r(f);
    for (int I = 1; I <= NI; ++I) {
      int a, b;
      grid_to_local(w.imod, NI, NJ, I, J, a, b);
      real v1 = 0.0f, v2 = 0.0f;
      int st = r.read(v1);
      if (st == ftext::kReadOk && second != nullptr) st = r.read(v2);
      if (st != ftext::kReadOk) {
        line = st == ftext::kReadMissing ? f.line() : r.line();
        text = st == ftext::kReadMissing ? std::string() : r.bad_text();
        return false;
      }
      if (negative != nullptr && v1 < 0.0f) {
        line = r.line();
        text = free_real(v1);
        *negative = {I, J, v1};
        return false;
      }
      if (second == nullptr) {
        first(a, b) = v1;
      } else if (swap) {
        (*second)(a, b) = v1;
        first(a, b) = v2;
      } else {
        first(a, b) = v1;
        (*second)(a, b) = v2;
      }
    }
  }
  return true;
}

[[noreturn]] void field_error(const WaveContext& m, const std::string& file, int line, const std::string& text,
                              const std::string& what) {
  if (text.empty()) end_error(m, file, line, what);
  read_error(m, file, line, text, what);
}

// Opens the field file `name` (`kind` names it in the open failure) and reads the grid
// counts that begin its first record (`what` names them in a read failure); whatever else
// that record holds is passed over, so the next read starts on the field's first row.
void open_field_file(const WaveContext& m, ftext::TextInFile& f, const std::string& name, const std::string& kind,
                     const std::string& what, int& ni, int& nj) {
  if (!f.open(name)) diag_print_error(m.diag, {"Could not open the " + kind + " file " + name});
  ftext::FreeRecord r(f);
  need(m, r, f, ni, what);
  need(m, r, f, nj, what);
}

// The sign changes that finish the turn of a vector field into the local frame.
void turn_components(WaveFrameTurn turn, Array2<real>& u, Array2<real>& v) {
  auto negate = [](Array2<real>& a) {
    for (real* p = a.data(), *e = a.data() + static_cast<std::size_t>(a.size1()) * a.size2(); p != e; ++p) *p = -*p;
  };
  switch (turn) {
    case WaveFrameTurn::none: break;
    case WaveFrameTurn::quarter: negate(v); break;
    case WaveFrameTurn::half:
      negate(u);
      negate(v);
      break;
    case WaveFrameTurn::three_quarters: negate(u); break;
  }
}

// The first value of an index line (its first 150 characters); false when it holds none.
bool index_of(const std::string& line, double& idx) {
  ftext::FreeReader r(std::string_view(line).substr(0, std::min<std::size_t>(150, line.size())));
  return r.read(idx) == ftext::kReadOk;
}

void cycle_block(const WaveContext& m, int cycle, const std::string& modify) {
  say(m, " ");
  say(m, " *** Please check Cycle Number ***");
  say(m, free_record({"     You are in Cycle", cycle}));
  say(m, "     Check Cycle Number is correct not!!");
  say(m, modify);
  say(m, " ");
}

}  // namespace

void write_cycle_file(const WaveContext& m, const std::string& name, int next, const std::string& modify) {
  {
    std::ofstream f(name, std::ios::trunc);
    if (!f) diag_print_error(m.diag, {"Could not write the steering cycle file " + name});
    f << free_record({next}) << '\n';
  }
  cycle_block(m, next, modify);
}

int read_cycle_file(const WaveContext& m, const std::string& name, const std::string& what) {
  ftext::TextInFile f;
  if (!f.open(name)) diag_print_error(m.diag, {"Could not open the steering cycle file " + name});
  ftext::FreeRecord r(f);
  int cycle = 0;
  need(m, r, f, cycle, what);
  if (cycle < 0) read_error(m, name, r.line(), std::to_string(cycle), what + " (0 or more)");
  return cycle;
}

bool first_cycle_name(const std::string& sim_name) {
  std::string d;
  return cycle_digits(sim_name, d) && d == "1";
}

void open_wind_file(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  w.wind_file_open = false;
  w.in_units.erase(27);
  auto try_open = [&](const std::string& name, const char* second_line) {
    say(m, " *** wind FILE FOUND ***");
    say(m, second_line);
    say(m, " ");
    echo_only(m, " *** wind FILE FOUND ***");
    echo_only(m, "     Read wind file");
    echo_only(m, " ");
    ftext::TextInFile& f = w.in_units[27];
    if (!f.open(name)) diag_print_error(m.diag, {"Could not open the wind file " + name});
    ftext::FreeRecord r(f);
    int a = 0, b = 0;
    if (r.read(a) == ftext::kReadOk && r.read(b) == ftext::kReadOk) w.wind_file_open = true;
    if (!w.wind_file_open) w.in_units.erase(27);
  };
  const std::string local = work_path(w, "wind.dat");
  std::string looked_at = w.files.wind;
  if (file_exists(local)) {
    looked_at = local;
    try_open(local, "      Read wind.dat");
  }
  if (!w.wind_file_open && file_exists(w.files.wind)) {
    looked_at = w.files.wind;
    try_open(w.files.wind, "     Read wind file");
  }
  // The wind cycle: how many records each spectrum passes over, kept for the next run.
  w.wm_wind_cycle = 0;
  const std::string cycle_file = work_path(w, "wind1.dat");
  const bool first = first_cycle_name(w.sim_name);
  const std::string modify = " *** Modify wind1.dat for correct cycle?";
  if (file_exists(cycle_file)) {
    w.wm_wind_cycle = read_cycle_file(m, cycle_file, "the wind steering cycle");
    if (first) {
      w.wm_wind_cycle = 0;
      say(m, "*** Wind Steering No.1 Cycle ***");
    }
    write_cycle_file(m, cycle_file, w.wm_wind_cycle + 1, modify);
  }
  if (file_exists(looked_at)) write_cycle_file(m, cycle_file, w.wm_wind_cycle + 1, modify);
}

void check_field_files(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  WaveOptions& o = w.opt;
  // Reflection coefficient fields, read whole; without its file an option 2 falls back to
  // the constant coefficient.
  auto reflection = [&](WaveReflection& flag, real& constant, const std::string& name, Array2<real>& field,
                        const std::vector<std::string>& found, int echoed, const std::string& wrong) {
    if (flag == WaveReflection::none) constant = 0.0f;
    if (flag != WaveReflection::field) return;
    if (!file_exists(name)) {
      flag = WaveReflection::constant;
      return;
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
      say(m, found[k]);
      if (static_cast<int>(k) < echoed) echo_only(m, found[k]);
    }
    ftext::TextInFile f;
    if (!f.open(name)) diag_print_error(m.diag, {"Could not open the reflection field file " + name});
    std::string header;
    if (!f.read_line(header)) end_error(m, name, 0, "the header of the reflection field");
    ftext::FreeReader r(header);
    int ni = 0, nj = 0;
    real dx = 0.0f;
    if (r.read(ni) != ftext::kReadOk || r.read(nj) != ftext::kReadOk || r.read(dx) != ftext::kReadOk)
      read_error(m, name, 1, std::string(ftext::trim_right(header)), "the header of the reflection field (ni nj dx)");
    if (ni != w.grid_ni || nj != w.grid_nj || dx != w.wm_dx0)
      stop(m, {wrong, free_record({"File " + name + ", line 1: \"" + std::string(ftext::trim_right(header)) +
                                       "\"; the grid has", w.grid_ni, w.grid_nj, w.wm_dx0})});
    const WaveFrameTurn saved = w.imod;
    w.imod = WaveFrameTurn::none;  // the field stays on the grid's own cells
    int line = 0;
    std::string text;
    const bool ok = read_field(w, f, field, nullptr, line, text);
    w.imod = saved;
    if (!ok) field_error(m, name, line, text, "the reflection field");
  };
  reflection(o.iark, o.ark, w.files.fref, w.wm_refl_fwd,
             {" *** FrflFile Found ***", "     Read forward reflection coef file", " "}, 3,
             "Wrong forward reflection field file");
  reflection(o.iarkr, o.arkr, w.files.bref, w.wm_refl_bwd,
             {" *** BrflFile FOUND ***", "     Read backward reflection coef file", " "}, 2,
             "Wrong backward reflection field file");
  // Mud: after the start-up imud below 1 means a mud file matching the grid.
  if (o.imud < WaveMud::off && file_exists(w.files.mud)) {
    say_echo(m, " ");
    say_echo(m, " *** MudFile Found ***");
    say_echo(m, " ");
    ftext::TextInFile f;
    if (!f.open(w.files.mud)) diag_print_error(m.diag, {"Could not open the mud file " + w.files.mud});
    std::string header;
    f.read_line(header);
    ftext::FreeReader r(header);
    int ni = 0, nj = 0;
    real dx = 0.0f;
    if (r.read(ni) != ftext::kReadOk || r.read(nj) != ftext::kReadOk) {
      o.imud = WaveMud::off;
    } else {
      const bool dx_given = r.read(dx) == ftext::kReadOk;
      if (ni != w.grid_ni || nj != w.grid_nj || (dx_given && dx != w.wm_dx0))
        stop(m, {"Wrong mud field file",
                 free_record({"File " + w.files.mud + ", line 1: \"" + std::string(ftext::trim_right(header)) +
                              "\"; the grid has", w.grid_ni, w.grid_nj, w.wm_dx0})});
    }
  } else {
    o.imud = WaveMud::off;
  }
  // Friction: only the counts are compared; the field is read for every pass.
  w.fric_file = false;
  if (o.ibf != WaveFriction::none && file_exists(w.files.fric)) {
    say(m, " ");
    say(m, " *** FricFile FOUND ***");
    say(m, "     Read friction coef file");
    say(m, " ");
    ftext::TextInFile f;
    int ni = 0, nj = 0;
    open_field_file(m, f, w.files.fric, "friction", "the grid size of the friction field", ni, nj);
    if (ni != w.grid_ni || nj != w.grid_nj)
      stop(m, {"Wrong friction field file",
               free_record({"File " + w.files.fric + ", line 1:", ni, nj, "; the grid has", w.grid_ni, w.grid_nj})});
    w.fric_file = true;
  }
}

void friction_field(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  WaveOptions& o = w.opt;
  bool from_file = false;
  if (o.ibf != WaveFriction::none && w.fric_file) {
    ftext::TextInFile f;
    int ni = 0, nj = 0;  // checked at start-up
    open_field_file(m, f, w.files.fric, "friction", "the grid size of the friction field", ni, nj);
    int line = 0;
    std::string text;
    from_file = read_field(w, f, w.wm_fric, nullptr, line, text);
    if (!from_file) say(m, " *** Error reading friction field data ***");
  }
  if (!from_file) {
    // The log gives the coefficient the cells get.
    say(m, free_record({"Use friction coef=", std::max(o.bf, kMinFriction)}));
    if (w.wm_hs0 * o.bf > kManningProduct && o.ibf == WaveFriction::coefficient) {
      // A coefficient this large for these waves can only be a Manning n.
      o.ibf = WaveFriction::manning;
      say(m, free_record({"Friction coef x incident height =", w.wm_hs0 * o.bf,
                          "> 0.05: taken as a Manning coefficient from here on"}));
    }
    say(m, " ");
    w.wm_fric.fill(o.bf);
  }
  w.fric_max = 0.0f;
  for (int i = 1; i <= w.wm_ni; ++i)
    for (int j = 1; j <= w.wm_nj; ++j) {
      real& f = w.wm_fric(i, j);
      f = std::max(f, kMinFriction);
      if (o.ibf >= WaveFriction::manning)
        f = f * f / std::pow(std::max(w.wm_hloc(i, j), kManningMinDepth), kManningDepthPower);
      w.fric_max = std::max(w.fric_max, f);
    }
}

void mud_and_current(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  WaveOptions& o = w.opt;
  const int NI = w.grid_ni, NJ = w.grid_nj;
  const int ni = w.wm_ni, nj = w.wm_nj;
  // Mud.
  if (o.imud < WaveMud::off) {
    ftext::TextInFile f;
    int a = 0, b = 0;  // the counts, checked at start-up
    open_field_file(m, f, w.files.mud, "mud", "the header of the mud field", a, b);
    int line = 0;
    std::string text;
    // A negative viscosity has no meaning: it would take the root of a negative number (or
    // feed energy in) and silently zero or raise the heights downstream.
    FieldCell bad;
    if (!read_field(w, f, w.wm_mud, nullptr, line, text, &bad)) {
      if (bad.I > 0)
        diag_print_error(m.diag, {"The mud field must not be negative: " + f.name(),
                                  "  Line " + std::to_string(line) + ": cell (" + std::to_string(bad.I) + ", " +
                                      std::to_string(bad.J) + ") holds " + free_real(bad.value)});
      field_error(m, f.name(), line, text, "the mud field");
    }
  }
  Array2<real>& u = w.wm_uloc;
  Array2<real>& v = w.wm_vloc;
  if (m.run_mode == RunMode::wave_inline) {
    // The steering layer's current, placed and turned as a file current is.
    for (int I = 1; I <= NI; ++I)
      for (int J = 1; J <= NJ; ++J) {
        int a, b;
        grid_to_local(w.imod, NI, NJ, I, J, a, b);
        real uc = w.wm_ucur(I, J), vc = w.wm_vcur(I, J);
        if (uc < -kNoValueMark) uc = 0.0f;
        if (vc < -kNoValueMark) vc = 0.0f;
        switch (w.imod) {
          case WaveFrameTurn::none: u(a, b) = uc; v(a, b) = vc; break;
          case WaveFrameTurn::quarter: u(a, b) = vc; v(a, b) = -uc; break;
          case WaveFrameTurn::half: u(a, b) = -uc; v(a, b) = -vc; break;
          case WaveFrameTurn::three_quarters: u(a, b) = -vc; v(a, b) = uc; break;
        }
      }
    return;
  }
  if (o.icur <= WaveCurrent::none) return;
  if (w.ipass != 2) {
    auto it = w.in_units.find(16);
    const bool is_open = it != w.in_units.end() && it->second.is_open();
    ftext::TextInFile& f = w.in_units[16];
    if (!is_open)
      open_field_file(m, f, w.files.curr, "current", "the grid size of the current field", w.cur_ni_hdr, w.cur_nj_hdr);
    if (w.cur_ni_hdr != NI || w.cur_nj_hdr != NJ)
      stop(m, {" current field size does not match depth grid size",
               free_record({"File " + w.files.curr + ":", w.cur_ni_hdr, w.cur_nj_hdr, "; the grid has", NI, NJ})});
    std::string line;
    if (!f.read_line(line)) end_error(m, f.name(), f.line(), "the index line of a current record");
    double idx = 0.0;
    if (!index_of(line, idx)) read_error(m, f.name(), f.line(), line, "the index of a current record");
    say(m, free_record({"Current Index =", idx}));
    say(m, " ");
    int at = 0;
    std::string text;
    if (!read_field(w, f, u, &v, at, text)) field_error(m, f.name(), at, text, "the current field");
    if (o.igrav > WaveInfragravity::off)
      for (Array2<real>* a : {&u, &v})
        for (real* p = a->data(), *e = a->data() + static_cast<std::size_t>(a->size1()) * a->size2(); p != e; ++p) *p *= kInfragravityCurrent;
    // Look ahead: at the end the file starts over with the next spectrum.
    std::string next;
    if (!f.read_line(next)) {
      w.in_units.erase(16);
      o.icur = WaveCurrent::held;
    } else {
      double nidx = 0.0;
      if (!index_of(next, nidx))
        stop(m, {"Current Input Index Error", "File " + f.name() + ", line " + std::to_string(f.line()) + ": \"" +
                                                  std::string(ftext::trim_right(next)) + "\""});
      f.backspace();
    }
  }
  turn_components(w.imod, u, v);
  // Lateral rows over a flat edge take the next row's cross current.
  if (nj >= 2)
    for (int i = 1; i <= ni; ++i) {
      if (std::fabs(w.wm_hloc(i, 1) - w.wm_hloc(i, 2)) < kFlatEdgeDepth &&
          std::fabs(v(i, 1) - v(i, 2)) > kCrossCurrentStep)
        v(i, 1) = v(i, 2);
      if (std::fabs(w.wm_hloc(i, nj) - w.wm_hloc(i, nj - 1)) < kFlatEdgeDepth &&
          std::fabs(v(i, nj) - v(i, nj - 1)) > kCrossCurrentStep)
        v(i, nj) = v(i, nj - 1);
    }
  // Current rule 1.
  if (w.wm_hs0 >= kRule1Height && w.imod == WaveFrameTurn::none && w.fric_max >= kRule1Friction)
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j)
        if (std::fabs(v(i, j)) > std::fabs(u(i, j))) u(i, j) = -std::fabs(v(i, j));
}

void current_rule2(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  if (!(w.wm_hs0 >= kRule2Height && w.imod == WaveFrameTurn::none && w.opt.icur > WaveCurrent::none && w.fric_max < kRule2Friction))
    return;
  const real K = w.fp * w.fp * w.wm_hs0;
  const int ni = w.wm_ni, nj = w.wm_nj;
  for (int i = 1; i <= ni - 1; ++i)
    for (int j = 1; j <= nj; ++j) {
      real s = (w.wm_hloc(i, j) - w.wm_hloc(i + 1, j)) / w.wm_dx_loc(i);
      s = std::max(s, kRule2MinSlope);
      if (K / (s * s) < kRule2Steep && std::fabs(w.wm_vloc(i, j)) > std::fabs(w.wm_uloc(i, j))) {
        w.wm_uloc(i, j) = -std::fabs(w.wm_vloc(i, j));
        w.wm_unode(i, j) = -std::fabs(w.wm_vnode(i, j));
      }
    }
}

void node_currents(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  // Coupled runs always build them from the steering currents; otherwise only with a
  // current field.
  if (m.run_mode != RunMode::wave_inline && w.opt.icur <= WaveCurrent::none) return;
  const int ni = w.wm_ni, nj = w.wm_nj;
  const Array2<real>& d = w.wm_hloc;
  // A node takes the mean current of its wet cells (depth above 0), as its depth does: land
  // carries no current, and its zeros averaged in would slow a current along a bank to half
  // its speed on the bank's nodes. With no wet cell round it, the mean of all of them.
  auto mean = [&](const Array2<real>& c, std::initializer_list<std::pair<int, int>> cells) {
    real all = 0.0f, wet = 0.0f;
    int n = 0;
    for (const auto& [i, j] : cells) {
      all += c(i, j);
      if (d(i, j) > 0.0f) {
        wet += c(i, j);
        ++n;
      }
    }
    return n > 0 ? wet / static_cast<real>(n) : all / static_cast<real>(cells.size());
  };
  auto nodes = [&](const Array2<real>& c, Array2<real>& n) {
    n(1, 1) = c(1, 1);
    n(1, nj + 1) = c(1, nj);
    for (int j = 2; j <= nj; ++j) n(1, j) = mean(c, {{1, j - 1}, {1, j}});
    for (int i = 2; i <= ni; ++i) {
      n(i, 1) = mean(c, {{i - 1, 1}, {i, 1}});
      n(i, nj + 1) = mean(c, {{i - 1, nj}, {i, nj}});
      for (int j = 2; j <= nj; ++j) n(i, j) = mean(c, {{i - 1, j - 1}, {i, j - 1}, {i - 1, j}, {i, j}});
    }
    n(ni + 1, 1) = c(ni, 1);
    n(ni + 1, nj + 1) = c(ni, nj);
    for (int j = 2; j <= nj; ++j) n(ni + 1, j) = mean(c, {{ni, j - 1}, {ni, j}});
  };
  nodes(w.wm_uloc, w.wm_unode);
  nodes(w.wm_vloc, w.wm_vnode);
}

void wind_field(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  if (!w.wind_file_open) return;
  const int ni = w.wm_ni, nj = w.wm_nj;
  Array2<real>& wx = w.wm_wxloc;
  Array2<real>& wy = w.wm_wyloc;
  if (w.ipass != 2) {
    ftext::TextInFile& f = w.in_units[27];
    // An index line; past the end the file wraps to its first record.
    auto index_line = [&]() {
      std::string line;
      double idx = 0.0;
      if (f.read_line(line) && index_of(line, idx)) return idx;
      f.rewind();
      std::string header;
      f.read_line(header);
      if (!f.read_line(line)) end_error(m, f.name(), f.line(), "the index line of a wind record");
      if (!index_of(line, idx)) read_error(m, f.name(), f.line(), line, "the index of a wind record");
      return idx;
    };
    auto record = [&]() {
      int at = 0;
      std::string text;
      if (!read_field(w, f, wx, &wy, at, text)) field_error(m, f.name(), at, text, "the wind field");
    };
    for (int k = 1; k <= w.wm_wind_cycle; ++k) {
      say(m, free_record({"Wind Index =", index_line()}));
      record();
    }
    say(m, free_record({"Wind Index =", index_line()}));
    say(m, " ");
    record();
  }
  turn_components(w.imod, wx, wy);
  real largest = 0.0f, sum = 0.0f;
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const real s = std::sqrt(wx(i, j) * wx(i, j) + wy(i, j) * wy(i, j));
      if (s > largest) {
        largest = s;
        w.wm_wind_dir = std::atan2(wy(i, j), wx(i, j) + kWindDirGuard) / kDegToRad;
      }
      sum += s;
    }
  // Half the grid mean, as the model has always used it.
  w.wm_wind_speed = sum / (2.0f * static_cast<real>(ni) * static_cast<real>(nj));
  if (w.wm_hs0 < kWindOnlyHeight && w.wm_wind_speed >= kCalmWind) {
    // No incident waves: the offshore column becomes land and the sea grows from the wind.
    for (int j = 1; j <= nj; ++j) w.wm_hloc(1, j) = kWindOnlyOffshore;
    w.wm_theta_peak = w.wm_wind_dir * kDegToRad;
  }
  say(m, free_record({"Max internal-grid wind (m/sec, deg)=", largest, w.wm_wind_dir}));
  say(m, " ");
}

}  // namespace qel::wm
