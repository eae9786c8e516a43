// The sub-blocks of a boundary block: discharge, water level, velocity, tidal and harmonic
// constituents, tidal station, parent simulation and tidal database. Each reads its lines
// from the card file into the block values; the block reader decides the kind.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "boundary/input.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "core/units.h"
#include "grid/proj.h"
#include "tides/constituents.h"

namespace qel {

namespace {

// pi/180 as the 32-bit value the constituent input has always used.
constexpr real kDegToRad = 0.017453292f;

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// An odd smoothing width (negative ones too) is made even: the moving average raises an
// even width by one again, so an input of 3 and one of 4 smooth alike.
int even_width(int w) { return (w % 2 != 0) ? w + 1 : w; }

bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// The line loop every sub-block shares: blank lines are passed over uncounted, every other
// line counts towards the limit, "!" and "#" lines are comments.
class SubBlockLines {
 public:
  SubBlockLines(BndInput& in, std::string opener, int limit)
      : in_(in), opener_(std::move(opener)), limit_(limit) {}

  /// The card name of the next line that is not a comment; false at the end of the file
  /// or when the limit is reached (with a warning, since the rest of the sub-block would
  /// otherwise fall to the block reader unseen).
  bool next(std::string& card) {
    for (;;) {
      if (nread_ >= limit_) {
        diag_print_warning(in_.diag, {"Boundary input reached its line limit without an end card",
                                      "  Block: " + opener_,
                                      "  Lines read: " + std::to_string(nread_),
                                      card_location(in_.cs)});
        return false;
      }
      std::string line;
      do {
        if (!in_.cs.next(line)) return false;
        card = card_name_of(line);
      } while (card.empty());
      ++nread_;
      if (card[0] == '!' || card[0] == '#') continue;
      return true;
    }
  }
  /// Counts a continuation line read by a card of the sub-block.
  void count_line() { ++nread_; }

 private:
  BndInput& in_;
  std::string opener_;
  int limit_;
  int nread_ = 0;
};

bool is_one_of(const std::string& card, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (card == n) return true;
  return false;
}

// The item after the card name of the current line, cut at `width`; a missing one stops.
std::string card_text(BndInput& in, const std::string& card, std::size_t width = 200) {
  ftext::FreeReader r(in.cs.current());
  std::string skip;
  r.read(skip);
  std::string v;
  const std::size_t at = r.position();
  if (r.read(v, width) != ftext::kReadOk || r.items()[at].null) card_missing_value(in.diag, in.cs, card);
  return std::string(ftext::trim_right(v));
}

real number(BndInput& in, const std::string& card) { return card_read_number(in.diag, in.cs, card); }
int integer(BndInput& in, const std::string& card) { return card_read_integer(in.diag, in.cs, card); }

// Reads the items of the current line after the card name, then continues over the
// following lines until `n` names have been read ("CONSTITUENTS n name name ...").
Array1<std::string> name_list(BndInput& in, const std::string& card, int n, SubBlockLines& lines) {
  if (n < 0) card_value_error(in.diag, in.cs, card, "The count must not be negative");
  Array1<std::string> names(n);
  ftext::FreeReader r(in.cs.current());
  std::string skip;
  r.read(skip);
  r.read(skip);
  int got = 0;
  for (;;) {
    std::string w;
    while (got < n && r.read(w, 6) == ftext::kReadOk) names[++got] = std::string(ftext::trim_right(w));
    if (got >= n) break;
    std::string line;
    if (!in.cs.next(line)) {
      diag_print_error(in.diag, {"Invalid Card Specification: " + card,
                                 "  Expected " + std::to_string(n) + " constituent names, found " +
                                     std::to_string(got),
                                 card_location(in.cs)});
    }
    lines.count_line();
    r = ftext::FreeReader(line);
  }
  return names;
}

// Incident angle of the constituent sub-blocks, rad from the grid x axis.
void read_incident_angle(BndInput& in, const std::string& card, BndBlockValues& bv) {
  bv.inc_angle = bnd_grid_direction(in.grid_angle, number(in, card)) * kDegToRad;
}

// A unit word of the constituent sub-blocks: its first 6 characters.
std::string unit_word(BndInput& in, const std::string& card) {
  std::string w = card_text(in, card);
  if (w.size() > 6) w.resize(6);
  return w;
}

// Three numbers after the card name (or a name and two numbers when `named`), with the
// line's place for the checks made once the block's units are known.
struct ConstituentLine {
  std::string name;
  float a = 0, b = 0, c = 0;
  std::string line, location;
};
ConstituentLine read_constituent_line(BndInput& in, const std::string& card, bool named) {
  const std::vector<ftext::FreeItem> items = ftext::free_split(in.cs.current());
  ConstituentLine cl;
  auto bad = [&](const std::string& why) {
    diag_print_error(in.diag, {"Invalid Card Specification: " + card, "  " + why, "  Line: " + in.cs.current(),
                               card_location(in.cs)});
  };
  auto value = [&](std::size_t i, float& v) {
    return i < items.size() && ftext::parse_real(items[i].text, v) && std::isfinite(v);
  };
  const bool ok = (named ? items.size() > 1 && (cl.name = items[1].text.substr(0, 6), true) : value(1, cl.a)) &&
                  value(2, cl.b) && value(3, cl.c);
  if (!ok)
    bad(named ? "Expected a constituent name, an amplitude and a phase (finite numbers)"
              : "Expected a speed, an amplitude and a phase (finite numbers)");
  // A fourth value has no place: it would be dropped unseen.
  if (items.size() > 4 && bnd_extra_value(items[4].text)) bad("A value after the phase: " + items[4].text);
  cl.name = std::string(ftext::trim_right(cl.name));
  cl.line = in.cs.current();
  cl.location = card_location(in.cs);
  return cl;
}

}  // namespace

void bnd_check_constituent(DiagRecord& diag, const std::string& line, const std::string& location, real amp,
                           const real* speed) {
  std::string why;
  if (!(std::fabs(amp) <= kBndMaxTideAmplitude))
    why = "The amplitude " + ftext::G(amp) + " m lies beyond 100 m";
  else if (speed && !(std::fabs(*speed) <= kBndMaxHarmonicSpeed))
    why = "The speed " + ftext::G(*speed / kDegToRad) + " deg/h is more than a cycle a minute (21600 deg/h)";
  if (!why.empty()) diag_print_error(diag, {"Invalid harmonic constituent", "  " + why, "  Line: " + line, location});
}

bool bnd_extra_value(const std::string& item) { return !item.empty() && item[0] != '!' && item[0] != '#'; }

namespace {

// Takes the constituent table of the run start as it stands now.
void take_table(BndInput& in, BndBlockValues& bv, TideConstituentTable& table) {
  tide_constituent_table(in.start_date[0], table);
  bv.table_used = true;
  bv.table_start = in.start_date;
}

}  // namespace

void bnd_note_constituent(DiagRecord& diag, const CardStream& cs, Array1<int>& pos, int j,
                          const std::string& name) {
  for (int i = 1; i <= pos.size(); ++i) {
    if (pos[i] == j) {
      // The values are replaced; a second entry would force the tide with it twice.
      diag_print_warning(diag, {"Repeated tidal constituent: " + name, card_location(cs)});
      return;
    }
  }
  pos.vec().push_back(j);
}

void bnd_constituents_from_table(const TideConstituentTable& t, const Array1<int>& pos, const Array1<real>& amp,
                                 const Array1<real>& phase, real famp, real fphase, BndConstituents& c) {
  const int n = pos.size();
  c.amp.assign(n);
  c.phase.assign(n);
  c.speed.assign(n);
  c.nodal_f.assign(n);
  c.eq_arg.assign(n);
  c.con_name.assign(n);
  for (int i = 1; i <= n; ++i) {
    const int j = pos[i];
    c.amp[i] = famp * amp[j];
    c.phase[i] = fphase * phase[j];
    c.speed[i] = t.speed[j] * kDegToRad;
    c.nodal_f[i] = t.nodal_f[j];
    c.eq_arg[i] = t.eq_arg[j] * kDegToRad;
    c.con_name[i] = t.name[j];
  }
}

real bnd_grid_direction(real grid_angle, real d) {
  real r = 90.0f - grid_angle - d;
  if (r < 0.0f)
    r += 360.0f;
  else if (r > 360.0f)
    r -= 360.0f;
  return r;
}

// ---- discharge

void bnd_flux_block(BndInput& in, BndBlockValues& bv) {
  bv.bnd_kind = 0;
  std::string units = "m^3/s/cell";
  SubBlockLines lines(in, "FLUX_BEGIN", 10);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"FLUX_BOUNDARY_END", "FLUX_END", "END"})) break;
    if (is_one_of(card, {"RATING_CURVE", "STAGE_FLOW_CURVE", "STAGE_FLUX_CURVE"})) {
      card_read_dataset(in.diag, in.cs, in.mp_file, in.flow_path, bv.flux_file, bv.flux_path);
      bv.flux_input = 3;
      bv.bnd_kind = 1;
    } else if (is_one_of(card, {"FLUX_CONSTANT", "FLUX_VALUE", "VALUE"})) {
      // The value through the card reader (missing, unreadable or infinite values stop);
      // the unit as text: "m^3/s/cell" is one word (a "/" inside a word belongs to it).
      bv.flux_value = number(in, card);
      const auto items = ftext::free_split(in.cs.current());
      if (items.size() > 2 && !items[2].null) units = items[2].text.substr(0, 40);
      bv.flux_input = 1;
      bv.bnd_kind = 1;
    } else if (is_one_of(card, {"FLUX_CURVE", "FLUX_DATA", "FLUX_TIMESERIES", "CURVE"})) {
      card_read_dataset(in.diag, in.cs, in.mp_file, in.flow_path, bv.flux_file, bv.flux_path);
      bv.flux_input = 2;
      bv.bnd_kind = 1;
    } else if (is_one_of(card, {"FLUX_UNITS", "UNITS"})) {
      const auto items = ftext::free_split(in.cs.current());
      if (items.size() > 1 && !items[1].null) units = items[1].text.substr(0, 40);
    } else if (is_one_of(card, {"INFLOW_DIRECTION", "INFLOW_ANGLE", "ANGLE", "DIRECTION",
                                "POSITIVE_FLOW_DIRECTION"})) {
      bv.flux_dir = bnd_grid_direction(in.grid_angle, number(in, card));
    } else if (is_one_of(card, {"CONVEYANCE_COEFFICIENT", "CONVEYANCE_COEF", "CONVEYANCE"})) {
      real c = number(in, card);
      if (c > 1.0f) c = 1.0f;
      if (c < 0.5f) c = 0.5f;
      bv.conveyance = c;
    } else if (is_one_of(card, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      bv.flux_order = clamp_int(integer(in, card), 1, 3);
    } else if (card == "TIME_SMOOTH_ITER") {
      bv.flux_smooth_iter = clamp_int(integer(in, card), 0, 3);
    } else if (card == "TIME_SMOOTH_WIDTH") {
      bv.flux_smooth_width = clamp_int(integer(in, card), 0, 9);
    }
  }
  if (bv.bnd_kind == 0)
    diag_print_error(in.diag, {"Input flux data must be specified for flux block", card_location(in.cs)});
  if (units == "m^3/s/cell" || units == "m^3/sec/cell" || units == "CUBIC_METERS_PER_SECOND_PER_CELL" ||
      units[0] == '!' || units[0] == '#') {
    bv.flux_units = 0;
  } else if (units == "m^3/s" || units == "m^3/s/boundary" || units == "m^3/sec" ||
             units == "m^3/sec/boundary" || units == "CUBIC_METERS_PER_SECOND_PER_BOUNDARY") {
    bv.flux_units = 1;
  } else if (units == "ft^3/s" || units == "ft^3/sec" || units == "ft^3/s/boundary" ||
             units == "ft^3/sec/boundary" || units == "CUBIC_FEET_PER_SECOND_PER_BOUNDARY") {
    bv.flux_units = 2;
  } else if (units == "ft^3/s/cell" || units == "ft^3/sec/cell" || units == "CUBIC_FEET_PER_SECOND_PER_CELL") {
    bv.flux_units = 3;
  } else {
    diag_print_error(in.diag, {"Unrecognized Flux Units", " Optional units are:",
                               "  CUBIC_METERS_PER_SECOND_PER_CELL", "  CUBIC_METERS_PER_SECOND_PER_BOUNDARY",
                               "  CUBIC_FEET_PER_SECOND_PER_BOUNDARY", "  Units: " + units,
                               card_location(in.cs)});
  }
}

// ---- water level

void bnd_wse_block(BndInput& in, BndBlockValues& bv) {
  bv.bnd_kind = 0;
  SubBlockLines lines(in, "WSE_BEGIN", 20);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"WSE_BOUNDARY_END", "WSE_END", "WSE_FORCING_END", "END"})) break;
    if (is_one_of(card, {"WSE_CONSTANT", "WSE_VALUE", "VALUE"})) {
      card_read_scalar(in.diag, in.cs, "m", "m", bv.wse_value);
      bv.bnd_kind = 3;
      bv.nodal_corr = false;
      bv.interp_order = 0;
    } else if (is_one_of(card, {"WSE_CURVE", "CURVE"})) {
      card_read_dataset(in.diag, in.cs, in.mp_file, in.flow_path, bv.wse_file, bv.wse_path);
      bv.bnd_kind = 3;
      bv.nodal_corr = false;
    } else if (is_one_of(card, {"WSE_DATA", "WSE_DATASET", "DATASET", "DATA", "CURVES"})) {
      card_read_dataset(in.diag, in.cs, in.mp_file, in.flow_path, bv.wse_file, bv.wse_path);
      bv.bnd_kind = 4;
      bv.nodal_corr = false;
    } else if (is_one_of(card, {"WSE_OUTPUT", "OUT", "OUTPUT"})) {
      card_read_boolean(in.diag, in.cs, bv.out_wse);
    } else if (is_one_of(card, {"WSE_OUTPUT_FILE", "OUTPUT_FILE"})) {
      bv.wse_file = card_text(in, card);
      bv.out_wse = true;
    } else if (is_one_of(card, {"WSE_NEST", "WSE_PARENT", "SIMULATION", "SOLUTION", "WSE_SOLUTION"})) {
      bv.bnd_kind = 7;
      bv.nodal_corr = false;
    } else if (card == "INTERPOLATION_METHOD") {
      const std::string w = card_text(in, card, 40);
      bv.interp_method = (w == "CUBIC_SPLINE" || w == "CS") ? 2 : 1;
    } else if (card == "TIME_INTERP_ORDER") {
      bv.interp_order = clamp_int(integer(in, card), 1, 3);
      bv.interp_method = 1;
    } else if (card == "TIME_SMOOTH_ITER") {
      bv.smooth_iter = clamp_int(integer(in, card), 0, 10);
    } else if (card == "TIME_SMOOTH_WIDTH") {
      bv.smooth_width = clamp_int(integer(in, card), 0, 9);
    } else if (is_one_of(card, {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS", "SPACIAL_SMOOTHING_ITERATIONS",
                                "SMOOTHING_ITERATIONS", "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
      bv.space_iter = integer(in, card);
    } else if (is_one_of(card, {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH", "SMOOTHING_WIDTH",
                                "SMOOTH_WIDTH"})) {
      bv.space_width = even_width(integer(in, card));
    } else if (is_one_of(card, {"WSE_OFFSET", "OFFSET_WSE", "OFFSET"})) {
      card_read_scalar(in.diag, in.cs, "m", "m", bv.wse_offset);
    } else if (is_one_of(card, {"WSE_ADJUSTMENT", "ADJUSTMENT", "WIND_WAVE_CORRECTION",
                                "WIND_WAVE_ADJUSTMENT", "CORRECTION"})) {
      card_read_boolean(in.diag, in.cs, bv.wse_corr);
    } else if (card == "WSE_GRADIENTS") {
      if (bv.bnd_kind == 4) {
        diag_print_error(in.diag, {"Cannot specify wse gradients for ", "   nested boundary conditions",
                                   card_location(in.cs)});
      }
      ftext::FreeReader r(in.cs.current());
      std::string skip;
      r.read(skip);
      float gx = 0.0f, gy = 0.0f;
      if (r.read(gx) != ftext::kReadOk || r.read(gy) != ftext::kReadOk)
        card_value_error(in.diag, in.cs, card, "Two gradients are needed (x and y, m/m)");
      const real a = in.grid_angle * kDegToRad;
      bv.grad_x = gx * std::cos(a) + gy * std::sin(a);
      bv.grad_y = gy * std::cos(a) - gx * std::sin(a);
    } else if (card == "WSE_CONSTITUENTS") {
      const std::string w = card_text(in, card, 40);
      if (w == "TIDAL_CONSTITUENTS" || w == "TIDAL") {
        bv.bnd_kind = 2;
        bv.nodal_corr = true;
      } else if (w == "HARMONIC_CONSTITUENTS" || w == "HARMONIC") {
        bv.bnd_kind = 2;
        bv.nodal_corr = false;
      } else if (w == "TIDAL_DATABASE") {
        bv.bnd_kind = 9;
      } else {
        diag_print_error(in.diag, {"Invalid value for card WSE_CONSTITUENTS", "  Valid options are:",
                                   "    TIDAL_CONSTITUENTS", "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE",
                                   "  Value: " + w, card_location(in.cs)});
      }
    }
  }
}

// ---- velocity

void bnd_vel_block(BndInput& in, BndBlockValues& bv) {
  bv.bnd_kind = 0;
  SubBlockLines lines(in, "VEL_BEGIN", 10);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"VEL_BOUNDARY_END", "VEL_END", "VEL_FORCING_END", "END"})) break;
    if (is_one_of(card, {"VEL_DATA", "VEL_DATASET", "DATASET", "DATA", "CURVES"})) {
      card_read_dataset(in.diag, in.cs, in.mp_file, in.flow_path, bv.vel_file, bv.vel_path);
      bv.bnd_kind = 5;
    } else if (is_one_of(card, {"VEL_NEST", "VEL_PARENT", "SIMULATION", "SOLUTION", "VEL_SOLUTION"})) {
      bv.bnd_kind = 8;
    } else if (is_one_of(card, {"VEL_OUTPUT", "OUT", "OUTPUT"})) {
      card_read_boolean(in.diag, in.cs, bv.out_vel);
    } else if (is_one_of(card, {"VEL_OUTPUT_FILE", "OUTPUT_FILE"})) {
      bv.vel_file = card_text(in, card);
      bv.out_vel = true;
    } else if (is_one_of(card, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      bv.vel_order = clamp_int(integer(in, card), 1, 3);
    } else if (card == "TIME_SMOOTH_ITER") {
      bv.vel_smooth_iter = clamp_int(integer(in, card), 0, 10);
    } else if (card == "TIME_SMOOTH_WIDTH") {
      bv.vel_smooth_width = clamp_int(integer(in, card), 0, 9);
    } else if (is_one_of(card, {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS", "SPACIAL_SMOOTHING_ITERATIONS",
                                "SMOOTHING_ITERATIONS", "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
      bv.vel_space_iter = integer(in, card);
    } else if (is_one_of(card, {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH", "SMOOTHING_WIDTH",
                                "SMOOTH_WIDTH"})) {
      bv.vel_space_width = even_width(integer(in, card));
    } else if (card == "VEL_CONSTITUENTS") {
      const std::string w = card_text(in, card, 40);
      if (w == "TIDAL_DATABASE") {
        bv.bnd_kind = 9;
      } else {
        diag_print_error(in.diag, {"Invalid value for card VEL_CONSTITUENTS", "  Only valid options is:",
                                   "    TIDAL_DATABASE", "  Value: " + w, card_location(in.cs)});
      }
    }
  }
}

// ---- tidal constituents by name

void bnd_tidal_block(BndInput& in, BndBlockValues& bv) {
  TideConstituentTable t;
  take_table(in, bv, t);
  bv.bnd_kind = 2;
  std::string amp_units = "m";
  std::string phase_units = "deg";
  Array1<int> pos;
  Array1<real> amp(kTideNcons, 0.0f), phase(kTideNcons, 0.0f);
  std::vector<ConstituentLine> lines_of(kTideNcons + 1);
  SubBlockLines lines(in, "TIDAL_CONSTITUENTS_BEGIN", 10);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"TIDAL_CONSTITUENTS_END", "TIDAL_END", "END"})) break;
    if (card == "AMPLITUDE_UNITS") {
      amp_units = unit_word(in, card);
    } else if (card == "PHASE_UNITS") {
      phase_units = unit_word(in, card);
    } else if (is_one_of(card, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
      read_incident_angle(in, card, bv);
    } else if (card == "CONSTITUENT") {
      const ConstituentLine cl = read_constituent_line(in, card, true);
      const int j = tide_constituent_index(t, cl.name);
      if (j == 0) continue;  // not a constituent of the table: ignored
      bnd_note_constituent(in.diag, in.cs, pos, j, cl.name);
      amp[j] = cl.b;
      phase[j] = cl.c;
      lines_of[j] = cl;
    }
  }
  const real fa = unit_convert_entry(in.diag, amp_units, "m");
  for (int i = 1; i <= pos.size(); ++i) {
    const ConstituentLine& cl = lines_of[static_cast<std::size_t>(pos[i])];
    bnd_check_constituent(in.diag, cl.line, cl.location, fa * amp[pos[i]], nullptr);
  }
  const real fp = unit_convert_entry(in.diag, phase_units, "rad");
  bv.ncons = pos.size();
  bnd_constituents_from_table(t, pos, amp, phase, fa, fp, bv.cons);
}

// ---- harmonic components by speed

void bnd_harmonic_block(BndInput& in, BndBlockValues& bv) {
  bv.bnd_kind = 2;
  std::string amp_units = "m", phase_units = "deg", speed_units = "deg";
  std::vector<ConstituentLine> comps;
  const std::string opened = card_location(in.cs);
  SubBlockLines lines(in, "HARMONIC_CONSTITUENTS_BEGIN", 20);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"HARMONIC_CONSTITUENTS_END", "HARMONIC_END", "END"})) break;
    if (card == "AMPLITUDE_UNITS") {
      amp_units = unit_word(in, card);
    } else if (card == "PHASE_UNITS") {
      phase_units = unit_word(in, card);
    } else if (card == "SPEED_UNITS") {
      speed_units = unit_word(in, card);
    } else if (is_one_of(card, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
      read_incident_angle(in, card, bv);
    } else if (is_one_of(card, {"HARMONIC", "CONSTITUENT"})) {
      comps.push_back(read_constituent_line(in, card, false));
    }
  }
  const real fa = unit_convert_entry(in.diag, amp_units, "m");
  const real fp = unit_convert_entry(in.diag, phase_units, "rad");
  const real fs = unit_convert_entry(in.diag, speed_units, "rad");
  const int n = static_cast<int>(comps.size());
  // A block without a component would hold the boundary at its mean level unseen.
  if (n == 0) diag_print_error(in.diag, {"Harmonic block without a HARMONIC line", opened});
  bv.ncons = n;
  bv.cons = BndConstituents{};
  bv.cons.amp.assign(n);
  bv.cons.phase.assign(n);
  bv.cons.speed.assign(n);
  for (int i = 1; i <= n; ++i) {
    const ConstituentLine& c = comps[static_cast<std::size_t>(i - 1)];
    bv.cons.speed[i] = fs * c.a;
    bv.cons.amp[i] = fa * c.b;
    bv.cons.phase[i] = fp * c.c;
    bnd_check_constituent(in.diag, c.line, c.location, bv.cons.amp[i], &bv.cons.speed[i]);
  }
}

// ---- tidal station from the station database

namespace {

struct StationLine {
  std::string name;
  int id = 0;
  float lat = 0.0f, lon = 0.0f;
  Array1<real> phase = Array1<real>(kTideNcons, 0.0f);
  Array1<real> amp = Array1<real>(kTideNcons, 0.0f);
};

// Reads a station line up to its longitude (`full` false) or with its 37 pairs.
bool read_station_line(const std::string& line, bool full, StationLine& s) {
  ftext::FreeReader r(line);
  int skip = 0;
  if (r.read(skip) != ftext::kReadOk || r.read(s.name, 100) != ftext::kReadOk ||
      r.read(s.id) != ftext::kReadOk || r.read(s.lat) != ftext::kReadOk || r.read(s.lon) != ftext::kReadOk)
    return false;
  s.name = std::string(ftext::trim_right(s.name));
  if (!full) return true;
  for (int j = 1; j <= kTideNcons; ++j) {
    float p = 0.0f, a = 0.0f;
    if (r.read(p) != ftext::kReadOk || r.read(a) != ftext::kReadOk) return false;
    s.phase[j] = p;
    s.amp[j] = a;
  }
  return true;
}

}  // namespace

void bnd_station_block(BndInput& in, BndBlockValues& bv) {
  TideConstituentTable t;
  take_table(in, bv, t);
  bv.bnd_kind = 2;
  bv.station_name.clear();
  int station_id = 0;
  real lon = -999.0f, lat = -999.0f;
  std::string db_name = "station_database.txt", db_path, db_file;
  bv.ncons = 0;
  Array1<std::string> names;
  SubBlockLines lines(in, "TIDAL_STATION_BEGIN", 10);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"TIDAL_STATION_END", "STATION_END", "END"})) break;
    if (is_one_of(card, {"DATABASE_NAME", "STATION_DATABASE"})) {
      db_name = card_text(in, card, 100);
    } else if (card == "DATABASE_PATH") {
      db_path = card_text(in, card, 100);
    } else if (is_one_of(card, {"DATABASE_FILE", "DATABASE"})) {
      db_file = card_text(in, card, 100);
    } else if (is_one_of(card, {"STATION_NAME", "NAME"})) {
      bv.station_name = card_text(in, card, 100);
    } else if (is_one_of(card, {"STATION_ID", "ID", "ID_NUMBER"})) {
      station_id = integer(in, card);
    } else if (card == "LONGITUDE") {
      lon = number(in, card);
    } else if (card == "LATITUDE") {
      lat = number(in, card);
    } else if (card == "CONSTITUENTS") {
      // A second list replaces the first.
      const int n = integer(in, card);
      names = name_list(in, card, n, lines);
      bv.ncons = n;
    } else if (is_one_of(card, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
      read_incident_angle(in, card, bv);
    }
  }

  // DATABASE_FILE names the whole file; otherwise folder and name are joined.
  std::string file = db_file;
  if (file.empty()) {
    file = db_path;
    if (!file.empty() && file.back() != '/' && file.back() != '\\') file += '/';
    file += db_name;
  }
  if (!file_exists(file) && file_exists(in.flow_path + file)) file = in.flow_path + file;
  std::ifstream db(file);
  if (!db) diag_print_error(in.diag, {"Could not open station database: ", file, card_location(in.cs)});
  std::string line;
  for (int k = 0; k < 3; ++k)
    if (!std::getline(db, line))
      diag_print_error(in.diag, {"Problem reading Station Constituents", "  Station database: " + file,
                                 "  The file ends before its three header lines"});
  StationLine sel;
  bool selected = false;
  bool full_ok = false;
  double best = 1e6;
  const bool by_id = station_id > 0;
  const bool by_name = !by_id && !bv.station_name.empty();
  const bool by_position = !by_id && !by_name && std::fabs(lon + 999.0f) > 0.001f && std::fabs(lat + 999.0f) > 0.001f;
  for (int k = 0; k < 1000 && std::getline(db, line); ++k) {
    StationLine s;
    if (!read_station_line(line, false, s)) break;
    if (by_id) {
      if (s.id != station_id) continue;
      full_ok = read_station_line(line, true, s);
      bv.station_name = s.name;
      sel = s;
      selected = true;
      break;
    }
    if (by_name) {
      if (to_lower(s.name) != to_lower(bv.station_name)) continue;
      full_ok = read_station_line(line, true, s);
      sel = s;
      selected = true;
      break;
    }
    if (by_position) {
      const double d = std::sqrt(double(lon - s.lon) * (lon - s.lon) + double(lat - s.lat) * (lat - s.lat));
      if (d < best) {
        best = d;
        bv.station_name = s.name;
        full_ok = read_station_line(line, true, s);
        sel = s;
        selected = true;
      }
    }
  }
  if (!selected || !full_ok)
    diag_print_error(in.diag, {"Problem reading Station Constituents", "  Station database: " + file});

  Array1<int> pos;
  if (bv.ncons == 0) {
    for (int j = 1; j <= kTideNcons; ++j)
      if (sel.amp[j] >= 0.001f) pos.vec().push_back(j);
  } else {
    for (int i = 1; i <= names.size(); ++i) {
      const int j = tide_constituent_index(t, names[i]);
      if (j == 0) {
        diag_print_warning(in.diag, {"Tidal constituent not in the constituent table: " + names[i],
                                     "  Station: " + bv.station_name, "  The constituent is left out"});
        continue;
      }
      pos.vec().push_back(j);
    }
  }
  bv.ncons = pos.size();
  bnd_constituents_from_table(t, pos, sel.amp, sel.phase, 1.0f, kDegToRad, bv.cons);
}

// ---- parent simulation

void bnd_parent_block(BndInput& in, BndBlockValues& bv) {
  BndRecord& b = in.bnd;
  SubBlockLines lines(in, "PARENT_BEGIN", 10);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"PARENT_END", "PARENT_SIMULATION_END", "END"})) break;
    if (is_one_of(card, {"CONTROL_FILE", "PARENT_CONTROL_FILE", "PARENT_CTL_FILE", "CTL_FILE"})) {
      bv.par_ctl_file = card_text(in, card);
      b.par_folder = path_directory(bv.par_ctl_file);
    } else if (is_one_of(card, {"GRID_FILE", "PARENT_GRID_FILE"})) {
      bv.par_grid_file = card_text(in, card);
    } else if (is_one_of(card, {"PARAMS_FILE", "PARAMETERS_FILE", "PARENT_PARAMETERS_FILE"})) {
      b.par_params_file = card_text(in, card);
    } else if (is_one_of(card, {"SOL_FILE", "SOLUTION_FILE"})) {
      bv.par_wse_file = card_text(in, card);
      bv.par_vel_file = bv.par_wse_file;
    } else if (is_one_of(card, {"WSE_FILE", "PARENT_WSE_FILE", "WSE_OUT_FILE", "WSE_SOL_FILE"})) {
      bv.par_wse_file = card_text(in, card);
    } else if (is_one_of(card, {"VEL_FILE", "PARENT_VEL_FILE", "VEL_OUT_FILE", "VEL_SOL_FILE"})) {
      bv.par_vel_file = card_text(in, card);
    } else if (is_one_of(card, {"WSE_SOLUTION", "WSE_DATASET"})) {
      card_read_dataset(in.diag, in.cs, b.par_params_file, b.par_folder, bv.par_wse_file, bv.par_wse_path);
    } else if (is_one_of(card, {"VEL_SOLUTION", "VEL_DATASET"})) {
      card_read_dataset(in.diag, in.cs, b.par_params_file, b.par_folder, bv.par_vel_file, bv.par_vel_path);
    } else if (is_one_of(card, {"STARTING_DATE_TIME", "START_DATE_TIME", "PARENT_STARTING_DATE_TIME"})) {
      const CardDate d = card_read_date(in.diag, in.cs);
      bv.par_start_day = julian_day_fraction(d.year, d.month, d.day, d.hour, d.minute, d.second);
      bv.par_start_hrs = static_cast<real>((bv.par_start_day - in.start_jdate) * 24.0);
      bv.par_start_jdate_used = in.start_jdate;
    } else if (is_one_of(card, {"RELATIVE_START_TIME", "REFERENCE_TIME", "PARENT_STARTING_TIME"})) {
      card_read_scalar(in.diag, in.cs, "hrs", "hrs", bv.par_start_hrs);
      bv.par_start_day = in.start_jdate + static_cast<dreal>(bv.par_start_hrs) / 24.0;
      bv.par_start_jdate_used = in.start_jdate;
    } else if (is_one_of(card, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      bv.interp_order = clamp_int(integer(in, card), 1, 3);
    } else if (is_one_of(card, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      horiz_proj_block(in.diag, in.cs, bv.par_proj);
    }
  }
}

// ---- tidal database

void bnd_tdb_block(BndInput& in, BndBlockValues& bv) {
  SubBlockLines lines(in, "TIDAL_DATABASE_BEGIN", 10);
  std::string card;
  while (lines.next(card)) {
    if (is_one_of(card, {"TIDAL_DATABASE_END", "DATABASE_END", "END"})) break;
    if (card == "CONSTITUENTS") {
      // A second list replaces the first.
      const int n = integer(in, card);
      bv.tdb_con_name = name_list(in, card, n, lines);
      bv.tdb_ncons = n;
    } else if (is_one_of(card, {"TIDAL_DATABASE_NAME", "DATABASE_NAME", "NAME"})) {
      bv.tdb_name = card_text(in, card, 10);
    } else if (is_one_of(card, {"TIDAL_DATABASE_PATH", "DATABASE_PATH", "PATH"})) {
      bv.tdb_path = card_text(in, card);
      // "/" serves every platform; a blank folder stays blank (the working folder).
      if (!bv.tdb_path.empty() && bv.tdb_path.back() != '/' && bv.tdb_path.back() != '\\') bv.tdb_path += '/';
    } else if (is_one_of(card, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      horiz_proj_block(in.diag, in.cs, bv.tdb_proj);
    } else if (is_one_of(card, {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS", "SPACIAL_SMOOTHING_ITERATIONS",
                                "SMOOTHING_ITERATIONS", "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
      bv.tdb_space_iter = integer(in, card);
    } else if (is_one_of(card, {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH", "SMOOTHING_WIDTH",
                                "SMOOTH_WIDTH"})) {
      bv.tdb_space_width = even_width(integer(in, card));
    }
  }
}

}  // namespace qel
