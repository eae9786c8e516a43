// The sub-blocks of a boundary block: discharge, water level, velocity, tidal and harmonic
// constituents, tidal station, parent simulation and tidal database. Each reads its lines
// from the card file into the block values; the block reader decides the kind.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "boundary/choices.h"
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

// The error_code overload keeps the query from throwing: a name that cannot be looked up counts as
// not existing. A folder also gives false, because only a regular file passes.
bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// The item after the card name of the current line, cut at `width`; a missing one stops.
std::string card_text(BndInput& in, const std::string& card, std::size_t width = 200) {
  // The reader starts at the card name, so that item is read away first. The position is noted
  // before the value is read, because the check needs the index of the value itself. At the end of
  // the line the failed read decides the test before the items are indexed, and a null item counts
  // as missing even when the read reports success.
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
Array1<std::string> name_list(BndInput& in, const std::string& card, int n, BndBlockLines& lines) {
  // The count is checked before it sizes the array. A count of 0 passes and gives an empty list
  // without reading another line.
  if (n < 0) card_value_error(in.diag, in.cs, card, "The count must not be negative");
  Array1<std::string> names(n);
  ftext::FreeReader r(in.cs.current());
  std::string skip;
  // Two items are read away here, the card name and the count, so that the loop starts at the
  // first constituent name.
  r.read(skip);
  r.read(skip);
  int got = 0;
  // Each pass takes names from the current line, cut at 6 characters, until n are found or the
  // line runs out. With "CONSTITUENTS 3 M2 S2" followed by "N2 K1", the first pass leaves got at
  // 2, the second line supplies N2, and K1 stays unread because got has reached n.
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
    // The continuation line came straight from the card stream and not through
    // BndBlockLines::next, so the block has to be told of it here for its line count.
    lines.count_line();
    r = ftext::FreeReader(line);
  }
  return names;
}

// Incident angle of the constituent sub-blocks, rad from the grid x axis.
void read_incident_angle(BndInput& in, const std::string& card, BndBlockValues& bv) {
  // The angle is kept twice: bv.given holds it as the input gave it, in degrees clockwise from
  // north, and inc_angle holds it in radians from the grid's x axis. Code that changes one has to
  // keep the other in step.
  bv.given.has_direction = true;
  bv.given.direction = number(in, card);
  bv.inc_angle = bnd_grid_direction_rad(in.grid_angle, bv.given.direction);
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
  // Amplitude and phase sit in b and c for both forms of the line, since both have them as the
  // second and third value. In a named line a stays 0, because the speed then comes from the
  // constituent table.
  float a = 0, b = 0, c = 0;
  std::string line, location;
};
ConstituentLine read_constituent_line(BndInput& in, const std::string& card, bool named) {
  // Item 0 is the card name, so the line's own values start at item 1.
  const std::vector<ftext::FreeItem> items = ftext::free_split(in.cs.current());
  ConstituentLine cl;
  auto bad = [&](const std::string& why) {
    diag_print_error(in.diag, {"Invalid Card Specification: " + card, "  " + why, "  Line: " + in.cs.current(),
                               card_location(in.cs)});
  };
  auto value = [&](std::size_t i, float& v) {
    // The index is tested first, so a short line gives false without touching an item that is not
    // there. NaN and infinity are refused even when they parse as numbers, because they would pass
    // on into every level summed from the constituent.
    return i < items.size() && ftext::parse_real(items[i].text, v) && std::isfinite(v);
  };
  // The comma expression stores the first 6 characters of the name and then yields true, so a
  // named line only needs a second item to get past the first condition. After it both forms share
  // the tests of the amplitude and the phase.
  const bool ok = (named ? items.size() > 1 && (cl.name = items[1].text.substr(0, 6), true) : value(1, cl.a)) &&
                  value(2, cl.b) && value(3, cl.c);
  if (!ok)
    bad(named ? "Expected a constituent name, an amplitude and a phase (finite numbers)"
              : "Expected a speed, an amplitude and a phase (finite numbers)");
  // A fourth value has no place: it would be dropped unseen.
  if (items.size() > 4 && bnd_extra_value(items[4].text)) bad("A value after the phase: " + items[4].text);
  cl.name = std::string(ftext::trim_right(cl.name));
  // The unit cards may stand below this line in the block, so the amplitude cannot be checked
  // against its range yet. The text and place are copied now because the card stream will have
  // moved on when bnd_check_constituent needs them for its message.
  cl.line = in.cs.current();
  cl.location = card_location(in.cs);
  return cl;
}

}  // namespace

// Hands out the next card name of the block, leaving the line as the stream's current one for the
// handler to read. It returns false both at the end of the input, without a message, and at the
// line limit, with a warning. Comment lines are skipped but count towards the limit, while lines
// without a card name do not count.
bool BndBlockLines::next(std::string& card) {
  for (;;) {
    // The limit is tested before a line is taken, so the line after the last permitted one stays
    // unread in the stream. With the limit of 10 that FLUX_BEGIN uses, ten counted lines are
    // handed out or skipped, and the next pass warns and returns false.
    if (nread_ >= limit_) {
      diag_print_warning(in_.diag, {"Boundary input reached its line limit without an end card",
                                    "  Block: " + opener_, "  Lines read: " + std::to_string(nread_),
                                    where_.empty() ? card_location(in_.cs) : where_});
      return false;
    }
    std::string line;
    do {
      if (!in_.cs.next(line)) return false;
      card = card_name_of(line);
    } while (card.empty());
    ++nread_;
    // Indexing the first character is valid here because the loop above ends only with a card name
    // that is not empty.
    if (card[0] == '!' || card[0] == '#') continue;
    return true;
  }
}

void BndBlockLines::passed_over(const std::string& card) const {
  diag_print_warning(in_.diag, {"Line passed over in a " + opener_ + " block: " + card + " is not one of its cards",
                                "  Line: " + trim_trailing(in_.cs.current()), card_location(in_.cs)});
}

// Expects values already converted to metres and radians per hour. A null speed means there is
// none to check, as for named constituents, whose speed comes from the table. When both values are
// out of range only the amplitude is reported.
void bnd_check_constituent(DiagRecord& diag, const std::string& line, const std::string& location, real amp,
                           const real* speed) {
  std::string why;
  // The comparison is written as "not within the limit" so that NaN, which fails every ordered
  // comparison, is refused too. Turning it into "greater than the limit" would let NaN through.
  if (!(std::fabs(amp) <= kBndMaxTideAmplitude))
    why = "The amplitude " + ftext::G(amp) + " m lies beyond 100 m";
  else if (speed && !(std::fabs(*speed) <= kBndMaxHarmonicSpeed))
    why = "The speed " + ftext::G(*speed / kDegToRad) + " deg/h is more than a cycle a minute (21600 deg/h)";
  if (!why.empty()) diag_print_error(diag, {"Invalid harmonic constituent", "  " + why, "  Line: " + line, location});
}

// Tells a stray value from a trailing comment: "! spring tide" after the phase is accepted, while
// a further number there stops the run through read_constituent_line.
bool bnd_extra_value(const std::string& item) { return !item.empty() && item[0] != '!' && item[0] != '#'; }

namespace {

// Takes the constituent table of the run start as it stands now.
void take_table(BndInput& in, BndBlockValues& bv, TideConstituentTable& table) {
  // The table is worked out for the start date as read so far, so the date used is stored next to
  // the flag. Without it nothing in the block values would tell which start the nodal factors and
  // arguments belong to.
  tide_constituent_table(in.start_date[0], table);
  bv.table_used = true;
  bv.table_start = in.start_date;
}

}  // namespace

// Keeps pos as the list of table indices in order of first appearance, each index once. For a
// repeated name it only warns and leaves pos alone; the caller then writes the new amplitude and
// phase at the same index j, so the last entry counts.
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

// Packs the chosen constituents into c. The arrays amp and phase are indexed by table index j,
// those of c by position i, and pos links the two: with pos = {5, 2}, c.amp[1] comes from amp[5]
// and c.amp[2] from amp[2]. The factors famp and fphase must lead to metres and radians; the
// table's speeds and arguments are turned from degrees here.
void bnd_constituents_from_table(const TideConstituentTable& t, const Array1<int>& pos, const Array1<real>& amp,
                                 const Array1<real>& phase, real famp, real fphase, BndConstituents& c) {
  const int n = pos.size();
  // All six arrays get the same length n, and assign drops what an earlier block left in them, so
  // no old constituent can survive beside the new ones.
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

// Turns a compass direction (clockwise from north) into an angle in degrees counted
// counter-clockwise from the grid's x axis. With a grid angle of 0, a direction of 90 gives 0 and
// one of 270 gives 90 - 270 = -180, which becomes 180. With a grid angle of 30, a direction of 45
// gives 15.
real bnd_grid_direction(real grid_angle, real d) {
  real r = 90.0f - grid_angle - d;
  // At most one turn is added or taken off, which brings the result into 0 to 360 as long as 90 -
  // grid_angle - d lies between -360 and 720. Exactly 360 is left as it is and not turned into 0.
  if (r < 0.0f)
    r += 360.0f;
  else if (r > 360.0f)
    r -= 360.0f;
  return r;
}

real bnd_grid_direction_rad(real grid_angle, real d) { return bnd_grid_direction(grid_angle, d) * kDegToRad; }

void bnd_grid_gradients(real grid_angle, real gx, real gy, real& grid_gx, real& grid_gy) {
  const real a = grid_angle * kDegToRad;
  grid_gx = gx * std::cos(a) + gy * std::sin(a);
  grid_gy = gy * std::cos(a) - gx * std::sin(a);
}

// ---- discharge

namespace {

// The unit stays plain text until the block has been read, because FLUX_VALUE may carry its own
// unit word and FLUX_UNITS may stand before or after it. The last word given wins, and
// bnd_flux_block interprets it once at the end.
struct FluxCtx : BndBlockCtx {
  std::string units = "m^3/s/cell";
};

constexpr CardKind kNone = CardKind::none, kNumber = CardKind::number, kInteger = CardKind::integer,
                   kWord = CardKind::word, kText = CardKind::text, kFile = CardKind::file,
                   kDataset = CardKind::dataset, kOnOff = CardKind::on_off, kList = CardKind::list,
                   kBlock = CardKind::block, kDate = CardKind::date;

// The smoothing cards of the level, velocity and database sub-blocks: their names and the
// handlers that set field F of the block values.
constexpr std::array<std::string_view, 6> kSpaceIterNames = {
    "SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS", "SPACIAL_SMOOTHING_ITERATIONS", "SMOOTHING_ITERATIONS",
    "SMOOTH_ITERATIONS", "SMOOTHING_ITER"};
// Places of the array without a name hold empty string views, so lists of different lengths share
// one type and can stand in the same field of a card row.
constexpr std::array<std::string_view, 6> kSpaceWidthNames = {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH",
                                                               "SMOOTHING_WIDTH", "SMOOTH_WIDTH"};
constexpr std::array<std::string_view, 6> kOrderNames = {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"};
constexpr std::array<std::string_view, 6> kIncidentNames = {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"};
constexpr std::array<std::string_view, 6> kProjNames = {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"};

// The target field is a template argument, so each instance is a plain function of context and
// card name, just like the lambdas without captures in the tables. The same template thus serves
// the levels, the velocities and the tidal database. The number of passes is stored as read,
// without bounds.
template <class Ctx, int BndBlockValues::*F>
void space_iter(Ctx& c, const std::string& card) {
  c.bv.*F = integer(c.in, card);
}
template <class Ctx, int BndBlockValues::*F>
void space_width(Ctx& c, const std::string& card) {
  c.bv.*F = even_width(integer(c.in, card));
}
// Values outside Lo to Hi are moved to the nearer bound without a message: with bounds 1 and 3, an
// input of 7 is stored as 3 and one of 0 as 1.
template <class Ctx, int BndBlockValues::*F, int Lo, int Hi>
void clamped(Ctx& c, const std::string& card) {
  c.bv.*F = clamp_int(integer(c.in, card), Lo, Hi);
}
template <class Ctx>
void incident_angle(Ctx& c, const std::string& card) {
  read_incident_angle(c.in, card, c.bv);
}

constexpr std::string_view kSpaceIterText = "Smoothing passes along the string";
constexpr std::string_view kSpaceWidthText =
    "Width of the smoothing along the string, in cells (odd widths are raised by one)";
constexpr std::string_view kIncidentText = "Direction the tide comes from, clockwise from north";

// Each row holds the accepted names of a card, the handler that stores its value, and the entry
// for the card reference. The table is used twice, by bnd_read_block to read the block and by
// bnd_sub_block_sections to describe it, so a card added here shows up in both. The row without a
// handler is the end card.
const std::array flux_cards = std::to_array<BndBlockCard<FluxCtx>>({
    {{"FLUX_BOUNDARY_END", "FLUX_END", "END"}, nullptr, {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"RATING_CURVE", "STAGE_FLOW_CURVE", "STAGE_FLUX_CURVE"},
     [](FluxCtx& c, const std::string&) {
       // The rating curve, the constant and the time curve each set flux_input together with the
       // kind, so when a block gives several of them the last one decides. The kind is also what
       // tells bnd_flux_block that flow data were given at all.
       card_read_dataset(c.in.diag, c.in.cs, c.in.mp_file, c.in.flow_path, c.bv.flux_file, c.bv.flux_path);
       c.bv.flux_input = BndFluxInput::rating;
       c.bv.bnd_kind = BndKind::flux;
     },
     {kDataset, "", nullptr, "bnd.bnd_flux_str.data_file", "A rating curve: the flow rate against the water depth"}},
    {{"FLUX_CONSTANT", "FLUX_VALUE", "VALUE"},
     [](FluxCtx& c, const std::string& card) {
       // The value through the card reader (missing, unreadable or infinite values stop);
       // the unit as text: "m^3/s/cell" is one word (a "/" inside a word belongs to it).
       c.bv.flux_value = number(c.in, card);
       // Item 1 is the value already read above and item 2 the optional unit. A line without a
       // unit leaves the word that was set before, either the default or that of an earlier
       // FLUX_UNITS.
       const auto items = ftext::free_split(c.in.cs.current());
       if (items.size() > 2 && !items[2].null) c.units = items[2].text.substr(0, 40);
       c.bv.flux_input = BndFluxInput::constant;
       c.bv.bnd_kind = BndKind::flux;
     },
     {kNumber, "", nullptr, "bnd.bnd_flux_str.flux_value",
      "A constant flow rate, with an optional unit word of FLUX_UNITS", "value [unit]"}},
    {{"FLUX_CURVE", "FLUX_DATA", "FLUX_TIMESERIES", "CURVE"},
     [](FluxCtx& c, const std::string&) {
       card_read_dataset(c.in.diag, c.in.cs, c.in.mp_file, c.in.flow_path, c.bv.flux_file, c.bv.flux_path);
       c.bv.flux_input = BndFluxInput::curve;
       c.bv.bnd_kind = BndKind::flux;
     },
     {kDataset, "", nullptr, "bnd.bnd_flux_str.data_file", "A flow-rate curve in time"}},
    {{"FLUX_UNITS", "UNITS"},
     [](FluxCtx& c, const std::string&) {
       const auto items = ftext::free_split(c.in.cs.current());
       if (items.size() > 1 && !items[1].null) c.units = items[1].text.substr(0, 40);
     },
     {kWord, "", nullptr, "bnd.bnd_flux_str.flux_units",
      "Unit of the flow rates: per cell or per boundary, in cubic metres or feet a second (a comment in the "
      "word's place is per cell)",
      {}, choice_card_words<bnd_flux_units_card>}},
    {{"INFLOW_DIRECTION", "INFLOW_ANGLE", "ANGLE", "DIRECTION", "POSITIVE_FLOW_DIRECTION"},
     [](FluxCtx& c, const std::string& card) {
       c.bv.given.has_direction = true;
       c.bv.given.direction = number(c.in, card);
       // Unlike inc_angle of the tidal blocks, flux_dir is kept in degrees.
       c.bv.flux_dir = bnd_grid_direction(c.in.grid_angle, c.bv.given.direction);
     },
     {kNumber, "deg", nullptr, "bnd.bnd_flux_str.direction",
      "Direction of inflow, clockwise from north; without it the flow enters normal to the string"}},
    {{"CONVEYANCE_COEFFICIENT", "CONVEYANCE_COEF", "CONVEYANCE"},
     [](FluxCtx& c, const std::string& card) {
       // Out-of-range exponents are limited silently: 0.3 becomes 0.5 and 1.4 becomes 1, while
       // 0.667 is kept.
       real v = number(c.in, card);
       if (v > 1.0f) v = 1.0f;
       if (v < 0.5f) v = 0.5f;
       c.bv.conveyance = v;
     },
     {kNumber, "", nullptr, "bnd.bnd_flux_str.conveyance",
      "Exponent of the depth in each cell's share of the flow (depth^c / Manning's n), 0.5 to 1 (clamped)"}},
    {kOrderNames, clamped<FluxCtx, &BndBlockValues::flux_order, 1, 3>,
     {kInteger, "", nullptr, "bnd.bnd_flux_str.interp_order", "Order of the interpolation in time, 1 to 3 (clamped)"}},
    {{"TIME_SMOOTH_ITER"},
     clamped<FluxCtx, &BndBlockValues::flux_smooth_iter, 0, 3>,
     {kInteger, "", nullptr, "bnd.bnd_flux_str.smooth_iter", "Smoothing passes over the curve, 0 to 3 (clamped)"}},
    {{"TIME_SMOOTH_WIDTH"},
     clamped<FluxCtx, &BndBlockValues::flux_smooth_width, 0, 9>,
     {kInteger, "", nullptr, "bnd.bnd_flux_str.smooth_width",
      "Width of the smoothing window, in curve points, 0 to 9 (clamped)"}},
});

}  // namespace

void bnd_flux_block(BndInput& in, BndBlockValues& bv) {
  // The kind is cleared so that the test after the block can tell whether one of the flow data
  // cards was met; a kind left by an earlier sub-block would hide a block without data.
  bv.bnd_kind = BndKind::none;
  BndBlockLines lines(in, "FLUX_BEGIN", 10);
  // The inner braces fill the base with the input, the block values and the line reader; units
  // keeps its default because it is not named.
  FluxCtx c{{in, bv, lines}};
  bnd_read_block(c, flux_cards);
  const std::string& units = c.units;
  if (bv.bnd_kind == BndKind::none)
    diag_print_error(in.diag, {"Input flux data must be specified for flux block", card_location(in.cs)});
  // A comment where the unit word stands ("!" or "#" and what follows) gives the default,
  // per cell.
  const bool comment = !units.empty() && (units[0] == '!' || units[0] == '#');
  // The comment test has to come before the lookup, since a word such as "!per" is no unit and
  // would end in the error below.
  if (comment) {
    bv.flux_units = BndFluxUnits::m3s_cell;
  } else if (const BndFluxUnitsRow* u = choice_find(bnd_flux_units_card, units)) {
    bv.flux_units = u->value;
  } else {
    // The four units by the words the documents use (each row's label).
    std::string words;
    // The first label gets the indent and later ones a comma, and the labels come from the table
    // of units itself, so a new unit appears in the message without a change here.
    for (const BndFluxUnitsRow& r : bnd_flux_units) words += (words.empty() ? "  " : ", ") + std::string(r.label);
    diag_print_error(in.diag, {"Unrecognized Flux Units", " Optional units are:", words, "  Units: " + units,
                               card_location(in.cs)});
  }
}

// ---- water level

namespace {

using WseCtx = BndBlockCtx;

// Several of these cards choose where the levels come from by setting bnd_kind, and the last one
// read wins. The constant, curve, dataset and parent cards also clear nodal_corr, because their
// levels are not a sum of tidal constituents.
const std::array wse_cards = std::to_array<BndBlockCard<WseCtx>>({
    {{"WSE_BOUNDARY_END", "WSE_END", "WSE_FORCING_END", "END"},
     nullptr,
     {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"WSE_CONSTANT", "WSE_VALUE", "VALUE"},
     [](WseCtx& c, const std::string&) {
       card_read_scalar(c.in.diag, c.in.cs, "m", "m", c.bv.wse_value);
       c.bv.bnd_kind = BndKind::wse;
       c.bv.nodal_corr = false;
       // Order 0 lies below the 1 to 3 that TIME_INTERP_ORDER can store, as a constant has nothing
       // to interpolate. The handlers run in input order, so a TIME_INTERP_ORDER below this card
       // replaces the 0.
       c.bv.interp_order = 0;
     },
     {kNumber, "m", nullptr, "bnd.bnd_wse_str.wse_value", "A constant water level"}},
    {{"WSE_CURVE", "CURVE"},
     [](WseCtx& c, const std::string&) {
       card_read_dataset(c.in.diag, c.in.cs, c.in.mp_file, c.in.flow_path, c.bv.wse_file, c.bv.wse_path);
       c.bv.bnd_kind = BndKind::wse;
       c.bv.nodal_corr = false;
     },
     {kDataset, "", nullptr, "bnd.bnd_wse_str.data_file", "A water-level curve in time, one for the whole string"}},
    {{"WSE_DATA", "WSE_DATASET", "DATASET", "DATA", "CURVES"},
     [](WseCtx& c, const std::string&) {
       card_read_dataset(c.in.diag, c.in.cs, c.in.mp_file, c.in.flow_path, c.bv.wse_file, c.bv.wse_path);
       // The difference from WSE_CURVE lies in the kind alone: both fill the same file and path,
       // but multi_wse takes one curve for each cell where wse takes one for the whole string.
       c.bv.bnd_kind = BndKind::multi_wse;
       c.bv.nodal_corr = false;
     },
     {kDataset, "", nullptr, "bnd.bnd_mwse_str.data_file", "Water-level curves in time, one for each cell"}},
    {{"WSE_OUTPUT", "OUT", "OUTPUT"},
     [](WseCtx& c, const std::string&) { card_read_boolean(c.in.diag, c.in.cs, c.bv.out_wse); },
     {kOnOff, "", nullptr, "bnd.bnd_nest_wse_str.wse_out", "Writes the levels a nested string takes from its parent"}},
    {{"WSE_OUTPUT_FILE", "OUTPUT_FILE"},
     [](WseCtx& c, const std::string& card) {
       // The output name goes into the same field that the curve cards use for their input file.
       // Giving a name also switches the output on, so WSE_OUTPUT is not needed beside it.
       c.bv.wse_file = card_text(c.in, card);
       c.bv.out_wse = true;
     },
     {kFile, "", nullptr, "bnd.bnd_nest_wse_str.wse_out_file",
      "File of the levels a nested string takes from its parent (and writes them)"}},
    {{"WSE_NEST", "WSE_PARENT", "SIMULATION", "SOLUTION", "WSE_SOLUTION"},
     [](WseCtx& c, const std::string&) {
       c.bv.bnd_kind = BndKind::nest_wse;
       c.bv.nodal_corr = false;
     },
     {kNone, "", nullptr, "bnd.bnd_nest_wse_str", "The levels come from the parent simulation (PARENT_BEGIN)"}},
    {{"INTERPOLATION_METHOD"},
     [](WseCtx& c, const std::string& card) {
       // An unknown word does not stop the run here; it takes the fallback value of the choice
       // list.
       const auto* r = choice_find(bnd_interp_method_card, card_text(c.in, card, 40));
       c.bv.interp_method = r ? r->value : bnd_interp_method_card.other_value;
     },
     {kWord, "", nullptr, "bnd.bnd_wse_str.interp_method", "Interpolation of the curve in time", {},
      choice_card_words<bnd_interp_method_card>}},
    {{"TIME_INTERP_ORDER"},
     [](WseCtx& c, const std::string& card) {
       // Asking for an order implies polynomial interpolation, so the method is set along with it.
       // An INTERPOLATION_METHOD further down can still change the method and leaves the order as
       // it is.
       c.bv.interp_order = clamp_int(integer(c.in, card), 1, 3);
       c.bv.interp_method = BndInterpMethod::polynomial;
     },
     {kInteger, "", nullptr, "bnd.bnd_wse_str.interp_order",
      "Order of the polynomial interpolation in time, 1 to 3 (clamped)"}},
    {{"TIME_SMOOTH_ITER"}, clamped<WseCtx, &BndBlockValues::smooth_iter, 0, 10>,
     {kInteger, "", nullptr, "bnd.bnd_wse_str.smooth_iter", "Smoothing passes over the curve, 0 to 10 (clamped)"}},
    {{"TIME_SMOOTH_WIDTH"}, clamped<WseCtx, &BndBlockValues::smooth_width, 0, 9>,
     {kInteger, "", nullptr, "bnd.bnd_wse_str.smooth_width",
      "Width of the smoothing window, in curve points, 0 to 9 (clamped)"}},
    {kSpaceIterNames, space_iter<WseCtx, &BndBlockValues::space_iter>,
     {kInteger, "", nullptr, "bnd.bnd_mwse_str.space_iter", kSpaceIterText}},
    {kSpaceWidthNames, space_width<WseCtx, &BndBlockValues::space_width>,
     {kInteger, "", nullptr, "bnd.bnd_mwse_str.space_width", kSpaceWidthText}},
    {{"WSE_OFFSET", "OFFSET_WSE", "OFFSET"},
     [](WseCtx& c, const std::string&) { card_read_scalar(c.in.diag, c.in.cs, "m", "m", c.bv.wse_offset); },
     {kNumber, "m", nullptr, "bnd.bnd_wse_str.wse_offset", "Added to the levels"}},
    {{"WSE_ADJUSTMENT", "ADJUSTMENT", "WIND_WAVE_CORRECTION", "WIND_WAVE_ADJUSTMENT", "CORRECTION"},
     [](WseCtx& c, const std::string&) { card_read_boolean(c.in.diag, c.in.cs, c.bv.wse_corr); },
     {kOnOff, "", nullptr, "bnd.bnd_wse_str.forcing_corr",
      "Corrects the levels along the string for the wind and the waves"}},
    {{"WSE_GRADIENTS"},
     [](WseCtx& c, const std::string& card) {
       if (c.bv.bnd_kind == BndKind::multi_wse) {
         diag_print_error(c.in.diag, {"Cannot specify wse gradients for ", "   nested boundary conditions",
                                      card_location(c.in.cs)});
       }
       ftext::FreeReader r(c.in.cs.current());
       std::string skip;
       r.read(skip);
       float gx = 0.0f, gy = 0.0f;
       // Both slopes have to be readable; a single one is not completed with 0.
       if (r.read(gx) != ftext::kReadOk || r.read(gy) != ftext::kReadOk)
         card_value_error(c.in.diag, c.in.cs, card, "Two gradients are needed (x and y, m/m)");
       // The slopes are kept as given, along the world's axes, and also turned into grid axes.
       // Only grad_x and grad_y are in the grid's directions, so the two pairs must not be mixed.
       c.bv.given.has_gradients = true;
       c.bv.given.grad_x = gx;
       c.bv.given.grad_y = gy;
       bnd_grid_gradients(c.in.grid_angle, gx, gy, c.bv.grad_x, c.bv.grad_y);
     },
     {kList, "m/m", nullptr, "bnd.bnd_wse_str.wse_grad_x",
      "Slope of the level in the x and y of the world's axes (not with WSE_DATA)", "x y"}},
    {{"WSE_CONSTITUENTS"},
     [](WseCtx& c, const std::string& card) {
       const std::string w = card_text(c.in, card, 40);
       const BndConstituentRow* r = choice_find(bnd_wse_constituents_card, w);
       // The lines after this test use r without a further check, so they rely on diag_print_error
       // not returning.
       if (r == nullptr) {
         diag_print_error(c.in.diag, {"Invalid value for card WSE_CONSTITUENTS", "  Valid options are:",
                                      "    TIDAL_CONSTITUENTS", "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE",
                                      "  Value: " + w, card_location(c.in.cs)});
       }
       c.bv.bnd_kind = r->kind;
       // The database word leaves the tidal-or-harmonic flag as it was.
       if (r->kind == BndKind::tidal) c.bv.nodal_corr = r->tidal;
     },
     {kWord, "", nullptr, "bnd.bnd_tide_str.tidal_corr",
      "What sums the levels: the constituent sub-block's kind or a database", {},
      choice_card_words<bnd_wse_constituents_card>}},
});

}  // namespace

void bnd_wse_block(BndInput& in, BndBlockValues& bv) {
  // Without a card that names a source the kind is still none at the end. Unlike bnd_flux_block
  // this function reports nothing then and leaves that case to its caller.
  bv.bnd_kind = BndKind::none;
  BndBlockLines lines(in, "WSE_BEGIN", 20);
  WseCtx c{in, bv, lines};
  bnd_read_block(c, wse_cards);
}

// ---- velocity

namespace {

using VelCtx = BndBlockCtx;

const std::array vel_cards = std::to_array<BndBlockCard<VelCtx>>({
    {{"VEL_BOUNDARY_END", "VEL_END", "VEL_FORCING_END", "END"},
     nullptr,
     {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"VEL_DATA", "VEL_DATASET", "DATASET", "DATA", "CURVES"},
     [](VelCtx& c, const std::string&) {
       card_read_dataset(c.in.diag, c.in.cs, c.in.mp_file, c.in.flow_path, c.bv.vel_file, c.bv.vel_path);
       // The kinds set in this table stand for levels and velocities together, although the block
       // itself reads only the velocity side; the levels' file and path in bv are not touched.
       c.bv.bnd_kind = BndKind::multi_wse_vel;
     },
     {kDataset, "", nullptr, "bnd.bnd_mwsevel_str.vel_file", "Velocity curves in time, one pair for each cell"}},
    {{"VEL_NEST", "VEL_PARENT", "SIMULATION", "SOLUTION", "VEL_SOLUTION"},
     [](VelCtx& c, const std::string&) { c.bv.bnd_kind = BndKind::nest_wse_vel; },
     {kNone, "", nullptr, "bnd.bnd_nest_wsevel_str", "The velocities come from the parent simulation (PARENT_BEGIN)"}},
    {{"VEL_OUTPUT", "OUT", "OUTPUT"},
     [](VelCtx& c, const std::string&) { card_read_boolean(c.in.diag, c.in.cs, c.bv.out_vel); },
     {kOnOff, "", nullptr, "bnd.bnd_nest_wsevel_str.vel_out",
      "Writes the velocities a nested string takes from its parent"}},
    {{"VEL_OUTPUT_FILE", "OUTPUT_FILE"},
     [](VelCtx& c, const std::string& card) {
       c.bv.vel_file = card_text(c.in, card);
       c.bv.out_vel = true;
     },
     {kFile, "", nullptr, "bnd.bnd_nest_wsevel_str.vel_out_file",
      "File of the velocities a nested string takes from its parent (and writes them)"}},
    {kOrderNames, clamped<VelCtx, &BndBlockValues::vel_order, 1, 3>,
     {kInteger, "", nullptr, "bnd.bnd_nest_wsevel_str.vel_order",
      "Order of the interpolation in time, 1 to 3 (clamped)"}},
    {{"TIME_SMOOTH_ITER"}, clamped<VelCtx, &BndBlockValues::vel_smooth_iter, 0, 10>,
     {kInteger, "", nullptr, "bnd.bnd_mwsevel_str.vsmooth_iter",
      "Smoothing passes over the curves, 0 to 10 (clamped)"}},
    {{"TIME_SMOOTH_WIDTH"}, clamped<VelCtx, &BndBlockValues::vel_smooth_width, 0, 9>,
     {kInteger, "", nullptr, "bnd.bnd_mwsevel_str.vsmooth_width",
      "Width of the smoothing window, in curve points, 0 to 9 (clamped)"}},
    {kSpaceIterNames, space_iter<VelCtx, &BndBlockValues::vel_space_iter>,
     {kInteger, "", nullptr, "bnd.bnd_mwsevel_str.vspace_iter", kSpaceIterText}},
    {kSpaceWidthNames, space_width<VelCtx, &BndBlockValues::vel_space_width>,
     {kInteger, "", nullptr, "bnd.bnd_mwsevel_str.vspace_width", kSpaceWidthText}},
    {{"VEL_CONSTITUENTS"},
     [](VelCtx& c, const std::string& card) {
       const std::string w = card_text(c.in, card, 40);
       const BndConstituentRow* r = choice_find(bnd_vel_constituents_card, w);
       // As in the level block, r is used right after this test, which holds only because the
       // error does not return.
       if (r == nullptr) {
         diag_print_error(c.in.diag, {"Invalid value for card VEL_CONSTITUENTS", "  Only valid options is:",
                                      "    TIDAL_DATABASE", "  Value: " + w, card_location(c.in.cs)});
       }
       c.bv.bnd_kind = r->kind;
     },
     {kWord, "", nullptr, "bnd.bnd_tdb_wsevel_str", "The velocities come from the tidal database", {},
      choice_card_words<bnd_vel_constituents_card>}},
});

}  // namespace

void bnd_vel_block(BndInput& in, BndBlockValues& bv) {
  // This overwrites a kind that a WSE_BEGIN block has left in bv. A caller that needs the kind of
  // the levels has to take it before calling.
  bv.bnd_kind = BndKind::none;
  BndBlockLines lines(in, "VEL_BEGIN", 10);
  VelCtx c{in, bv, lines};
  bnd_read_block(c, vel_cards);
}

// ---- tidal constituents by name

namespace {

// Collects the block in input units. The arrays amp, phase and lines_of are all indexed by the
// constituent's place in the table, while pos lists the places in use, in input order.
struct TidalCtx : BndBlockCtx {
  // Only a reference: the table is a local of bnd_tidal_block and has to outlive the context.
  const TideConstituentTable& t;
  std::string amp_units = "m";
  std::string phase_units = "deg";
  Array1<int> pos{};
  Array1<real> amp = Array1<real>(kTideNcons, 0.0f), phase = Array1<real>(kTideNcons, 0.0f);
  // A std::vector counts from 0 while table indices start at 1, so one extra element lets the
  // index be used unchanged; element 0 stays unused.
  std::vector<ConstituentLine> lines_of = std::vector<ConstituentLine>(kTideNcons + 1);
};

const std::array tidal_cards = std::to_array<BndBlockCard<TidalCtx>>({
    {{"TIDAL_CONSTITUENTS_END", "TIDAL_END", "END"}, nullptr, {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"AMPLITUDE_UNITS"}, [](TidalCtx& c, const std::string& card) { c.amp_units = unit_word(c.in, card); },
     {kWord, "", nullptr, "bnd.bnd_tide_str.amp", "Unit of the amplitudes (m by default)"}},
    {{"PHASE_UNITS"}, [](TidalCtx& c, const std::string& card) { c.phase_units = unit_word(c.in, card); },
     {kWord, "", nullptr, "bnd.bnd_tide_str.phase", "Unit of the phases (deg by default)"}},
    {kIncidentNames, incident_angle<TidalCtx>,
     {kNumber, "deg", nullptr, "bnd.bnd_tide_str.inc_angle", kIncidentText}},
    {{"CONSTITUENT"},
     [](TidalCtx& c, const std::string& card) {
       const ConstituentLine cl = read_constituent_line(c.in, card, true);
       const int j = tide_constituent_index(c.t, cl.name);
       // Index 0 means that the table has no such name. Leaving here, before pos is touched, keeps
       // the constituent out of the count and out of the sum.
       if (j == 0) {
         // Not a constituent of the table: passed over, by name.
         diag_print_warning(c.in.diag, {"Tidal constituent not known: " + cl.name + " (passed over)",
                                        "  Line: " + cl.line, cl.location,
                                        "  The constituents known are listed in docs/cards.md"});
         return;
       }
       // The index is noted first and the values are stored after it in any case. A second line
       // for M2 therefore adds no entry to pos, but its amplitude, phase and source line replace
       // those of the first.
       bnd_note_constituent(c.in.diag, c.in.cs, c.pos, j, cl.name);
       c.amp[j] = cl.b;
       c.phase[j] = cl.c;
       c.lines_of[static_cast<std::size_t>(j)] = cl;
     },
     {kList, "", nullptr, "bnd.bnd_tide_str.amp",
      "A constituent of the table by its name (others are passed over); a repeated one replaces the first",
      "name amplitude phase"}},
});

}  // namespace

void bnd_tidal_block(BndInput& in, BndBlockValues& bv) {
  TideConstituentTable t;
  // The table must be filled before the cards are read, because the CONSTITUENT handler looks its
  // names up in it.
  take_table(in, bv, t);
  bv.bnd_kind = BndKind::tidal;
  BndBlockLines lines(in, "TIDAL_CONSTITUENTS_BEGIN", 10);
  TidalCtx c{{in, bv, lines}, t};
  bnd_read_block(c, tidal_cards);
  // Without a constituent the sea boundary would hold its level still, with no tide.
  if (c.pos.size() == 0)
    diag_print_error(in.diag, {"Tidal constituent block without a known constituent",
                               "  Give lines CONSTITUENT name amplitude phase, with names of the table",
                               card_location(in.cs)});
  // The amplitudes are converted only now, so that AMPLITUDE_UNITS may stand anywhere in the
  // block. The range check needs metres: 400 given in feet is about 122 m and is refused, though
  // 400 as a bare number says nothing yet.
  const real fa = unit_convert_entry(in.diag, c.amp_units, "m");
  for (int i = 1; i <= c.pos.size(); ++i) {
    const ConstituentLine& cl = c.lines_of[static_cast<std::size_t>(c.pos[i])];
    bnd_check_constituent(in.diag, cl.line, cl.location, fa * c.amp[c.pos[i]], nullptr);
  }
  const real fp = unit_convert_entry(in.diag, c.phase_units, "rad");
  bv.ncons = c.pos.size();
  bnd_constituents_from_table(t, c.pos, c.amp, c.phase, fa, fp, bv.cons);
}

// ---- harmonic components by speed

namespace {

// The speed unit names only the angle; the time in it is the hour throughout. The components are
// kept in input order and in input units until the whole block is read.
struct HarmonicCtx : BndBlockCtx {
  std::string amp_units = "m", phase_units = "deg", speed_units = "deg";
  std::vector<ConstituentLine> comps{};
};

const std::array harmonic_cards = std::to_array<BndBlockCard<HarmonicCtx>>({
    {{"HARMONIC_CONSTITUENTS_END", "HARMONIC_END", "END"}, nullptr, {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"AMPLITUDE_UNITS"}, [](HarmonicCtx& c, const std::string& card) { c.amp_units = unit_word(c.in, card); },
     {kWord, "", nullptr, "bnd.bnd_tide_str.amp", "Unit of the amplitudes (m by default)"}},
    {{"PHASE_UNITS"}, [](HarmonicCtx& c, const std::string& card) { c.phase_units = unit_word(c.in, card); },
     {kWord, "", nullptr, "bnd.bnd_tide_str.phase", "Unit of the phases (deg by default)"}},
    {{"SPEED_UNITS"}, [](HarmonicCtx& c, const std::string& card) { c.speed_units = unit_word(c.in, card); },
     {kWord, "", nullptr, "bnd.bnd_tide_str.speed", "Unit of the angle of the speeds, per hour (deg by default)"}},
    {kIncidentNames, incident_angle<HarmonicCtx>,
     {kNumber, "deg", nullptr, "bnd.bnd_tide_str.inc_angle", kIncidentText}},
    {{"HARMONIC", "CONSTITUENT"},
     [](HarmonicCtx& c, const std::string& card) { c.comps.push_back(read_constituent_line(c.in, card, false)); },
     {kList, "", nullptr, "bnd.bnd_tide_str.amp", "A component: its speed, amplitude and phase",
      "speed amplitude phase"}},
});

}  // namespace

void bnd_harmonic_block(BndInput& in, BndBlockValues& bv) {
  bv.bnd_kind = BndKind::tidal;
  // The place is taken before the block is read. Afterwards the stream stands at the block's last
  // line, and the message about an empty block should point to its start.
  const std::string opened = card_location(in.cs);
  BndBlockLines lines(in, "HARMONIC_CONSTITUENTS_BEGIN", 20);
  HarmonicCtx c{{in, bv, lines}};
  bnd_read_block(c, harmonic_cards);
  const std::vector<ConstituentLine>& comps = c.comps;
  const real fa = unit_convert_entry(in.diag, c.amp_units, "m");
  const real fp = unit_convert_entry(in.diag, c.phase_units, "rad");
  // The factor turns the angle of the speed into radians, so 30 deg/h becomes about 0.5236 rad/h,
  // a period of 12 hours.
  const real fs = unit_convert_entry(in.diag, c.speed_units, "rad");
  const int n = static_cast<int>(comps.size());
  // A block without a component would hold the boundary at its mean level unseen.
  if (n == 0) diag_print_error(in.diag, {"Harmonic block without a HARMONIC line", opened});
  bv.ncons = n;
  // Starts from an empty set, so that nodal factors, arguments and names from an earlier tidal or
  // station block do not stay behind. A harmonic component has none of these; only amplitude,
  // phase and speed are filled.
  bv.cons = BndConstituents{};
  bv.cons.amp.assign(n);
  bv.cons.phase.assign(n);
  bv.cons.speed.assign(n);
  for (int i = 1; i <= n; ++i) {
    // Inside the loop c is the component and hides the context of the same name. The vector counts
    // from 0 and the constituent arrays from 1, hence the shift by one.
    const ConstituentLine& c = comps[static_cast<std::size_t>(i - 1)];
    bv.cons.speed[i] = fs * c.a;
    bv.cons.amp[i] = fa * c.b;
    bv.cons.phase[i] = fp * c.c;
    bnd_check_constituent(in.diag, c.line, c.location, bv.cons.amp[i], &bv.cons.speed[i]);
  }
}

// ---- tidal station from the station database

namespace {

// The arrays are indexed like the constituent table, so a station's values can be passed straight
// on to bnd_constituents_from_table.
struct StationLine {
  std::string name;
  int id = 0;
  float lat = 0.0f, lon = 0.0f;
  Array1<real> phase = Array1<real>(kTideNcons, 0.0f);
  Array1<real> amp = Array1<real>(kTideNcons, 0.0f);
};

// Reads a station line up to its longitude (`full` false) or with its 37 pairs.
bool read_station_line(const std::string& line, bool full, StationLine& s) {
  // The first number of the line is read only to get past it. A line on which one of the leading
  // items is missing or unreadable gives false, which the search in bnd_station_block takes as the
  // end of the list.
  ftext::FreeReader r(line);
  int skip = 0;
  if (r.read(skip) != ftext::kReadOk || r.read(s.name, 100) != ftext::kReadOk ||
      r.read(s.id) != ftext::kReadOk || r.read(s.lat) != ftext::kReadOk || r.read(s.lon) != ftext::kReadOk)
    return false;
  s.name = std::string(ftext::trim_right(s.name));
  if (!full) return true;
  // The pairs carry no names: pair j belongs to constituent j of the table, so the columns of the
  // database must follow the table's order. In each pair the phase comes before the amplitude. One
  // missing pair makes the whole line fail.
  for (int j = 1; j <= kTideNcons; ++j) {
    float p = 0.0f, a = 0.0f;
    if (r.read(p) != ftext::kReadOk || r.read(a) != ftext::kReadOk) return false;
    s.phase[j] = p;
    s.amp[j] = a;
  }
  return true;
}

}  // namespace

namespace {

struct StationCtx : BndBlockCtx {
  int station_id = 0;
  // The value -999 marks a coordinate that was not given; bnd_station_block searches by position
  // only when both have been set.
  real lon = -999.0f, lat = -999.0f;
  std::string db_name = "station_database.txt", db_path{}, db_file{};
  Array1<std::string> names{};
};

const std::array station_cards = std::to_array<BndBlockCard<StationCtx>>({
    {{"TIDAL_STATION_END", "STATION_END", "END"}, nullptr, {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"DATABASE_NAME", "STATION_DATABASE"},
     [](StationCtx& c, const std::string& card) { c.db_name = card_text(c.in, card, 100); },
     {kFile, "", nullptr, "", "Name of the station database (station_database.txt by default)"}},
    {{"DATABASE_PATH"}, [](StationCtx& c, const std::string& card) { c.db_path = card_text(c.in, card, 100); },
     {kText, "", nullptr, "", "Folder of the station database"}},
    {{"DATABASE_FILE", "DATABASE"},
     [](StationCtx& c, const std::string& card) { c.db_file = card_text(c.in, card, 100); },
     {kFile, "", nullptr, "", "The station database, folder and name"}},
    {{"STATION_NAME", "NAME"},
     [](StationCtx& c, const std::string& card) { c.bv.station_name = card_text(c.in, card, 100); },
     {kText, "", nullptr, "bnd.bnd_tide_str.station", "The station by its name (without a STATION_ID)"}},
    {{"STATION_ID", "ID", "ID_NUMBER"},
     [](StationCtx& c, const std::string& card) { c.station_id = integer(c.in, card); },
     {kInteger, "", nullptr, "", "The station by its number; it goes before a name"}},
    {{"LONGITUDE"}, [](StationCtx& c, const std::string& card) { c.lon = number(c.in, card); },
     {kNumber, "deg", nullptr, "", "With LATITUDE, the station nearest the place (without an ID or a name)"}},
    {{"LATITUDE"}, [](StationCtx& c, const std::string& card) { c.lat = number(c.in, card); },
     {kNumber, "deg", nullptr, "", "With LONGITUDE, the station nearest the place"}},
    {{"CONSTITUENTS"},
     [](StationCtx& c, const std::string& card) {
       // A second list replaces the first.
       const int n = integer(c.in, card);
       // The names stay text here and are looked up after the block. The count goes into bv.ncons,
       // where a value other than 0 later means that the user chose the constituents.
       c.names = name_list(c.in, card, n, c.lines);
       c.bv.ncons = n;
     },
     {kList, "", nullptr, "bnd.bnd_tide_str.con_name",
      "The constituents taken, the names on the same and the next lines; without it every one of 1 mm or more",
      "count name name ..."}},
    {kIncidentNames, incident_angle<StationCtx>,
     {kNumber, "deg", nullptr, "bnd.bnd_tide_str.inc_angle", kIncidentText}},
});

}  // namespace

void bnd_station_block(BndInput& in, BndBlockValues& bv) {
  TideConstituentTable t;
  take_table(in, bv, t);
  bv.bnd_kind = BndKind::tidal;
  // Station name and count are cleared because both steer the search below: a name left from an
  // earlier block would select by name, and a count other than 0 would be taken for a list of
  // constituents.
  bv.station_name.clear();
  bv.ncons = 0;
  BndBlockLines lines(in, "TIDAL_STATION_BEGIN", 10);
  StationCtx c{{in, bv, lines}};
  bnd_read_block(c, station_cards);
  const int station_id = c.station_id;
  const real lon = c.lon, lat = c.lat;
  const Array1<std::string>& names = c.names;

  // DATABASE_FILE names the whole file; otherwise folder and name are joined.
  std::string file = c.db_file;
  if (file.empty()) {
    file = c.db_path;
    // A separator is added only where the folder lacks one, so "tides" and "tides/" lead to the
    // same file. An empty folder gets none, as a leading "/" would point to the root.
    if (!file.empty() && file.back() != '/' && file.back() != '\\') file += '/';
    file += c.db_name;
  }
  // The name is tried as it stands first, which covers absolute paths and the working folder, and
  // then below the folder of the flow input. If neither exists the name stays unchanged, and the
  // open below reports it.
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
  // A positive number goes before a name and a name before a position. These flags must be fixed
  // before the loop, since the search by position writes bv.station_name as it goes and would
  // otherwise look like a search by name.
  const bool by_id = station_id > 0;
  const bool by_name = !by_id && !bv.station_name.empty();
  const bool by_position = !by_id && !by_name && std::fabs(lon + 999.0f) > 0.001f && std::fabs(lat + 999.0f) > 0.001f;
  // At most 1000 station lines are searched, and the first line that cannot be read as a station
  // ends the list. Each line is first read only up to its longitude; the constituent pairs are
  // read for stations that are selected.
  for (int k = 0; k < 1000 && std::getline(db, line); ++k) {
    StationLine s;
    if (!read_station_line(line, false, s)) break;
    if (by_id) {
      if (s.id != station_id) continue;
      // The line is read again, now with its pairs. full_ok is kept apart from selected so that a
      // station that was found but has incomplete pairs still ends in the error after the loop.
      full_ok = read_station_line(line, true, s);
      bv.station_name = s.name;
      sel = s;
      selected = true;
      break;
    }
    if (by_name) {
      // The whole name has to match, regardless of upper and lower case, and the first match ends
      // the search.
      if (to_lower(s.name) != to_lower(bv.station_name)) continue;
      full_ok = read_station_line(line, true, s);
      sel = s;
      selected = true;
      break;
    }
    if (by_position) {
      // The distance is a plain one in degrees and serves only to rank the stations. A place at
      // -75.3, 36.4 lies 0.5 from a station at -75, 36. The longitude has to follow the database's
      // own convention, because 285 and -75 count as 360 apart.
      const double d = std::sqrt(double(lon - s.lon) * (lon - s.lon) + double(lat - s.lat) * (lat - s.lat));
      // The strict comparison keeps the first of two equally near stations. Every nearer one
      // replaces name, values and full_ok together, so at the end all three belong to the same
      // station.
      if (d < best) {
        best = d;
        bv.station_name = s.name;
        full_ok = read_station_line(line, true, s);
        sel = s;
        selected = true;
      }
    }
  }
  // One message covers no match, no way of selecting a station, and a selected line whose pairs
  // could not all be read.
  if (!selected || !full_ok)
    diag_print_error(in.diag, {"Problem reading Station Constituents", "  Station database: " + file});

  Array1<int> pos{};
  // Without a list, every constituent of at least 0.001 m at this station is taken, in table
  // order. With a list the order is that of the input, and the size of the amplitudes does not
  // matter.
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
  // The count is set again from what was really taken: a list of 4 names with one unknown gives 3.
  // It has to equal the length of the arrays filled on the next line.
  bv.ncons = pos.size();
  // The database's amplitudes go in unscaled, as metres, and its phases are taken as degrees.
  bnd_constituents_from_table(t, pos, sel.amp, sel.phase, 1.0f, kDegToRad, bv.cons);
}

// ---- parent simulation

namespace {

using ParentCtx = BndBlockCtx;

const std::array parent_cards = std::to_array<BndBlockCard<ParentCtx>>({
    {{"PARENT_END", "PARENT_SIMULATION_END", "END"}, nullptr, {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"CONTROL_FILE", "PARENT_CONTROL_FILE", "PARENT_CTL_FILE", "CTL_FILE"},
     [](ParentCtx& c, const std::string& card) {
       c.bv.par_ctl_file = card_text(c.in, card);
       // The folder goes into the boundary record at once and not into the block values, because
       // the dataset cards of this same block already use it to find their files.
       c.in.bnd.par_folder = path_directory(c.bv.par_ctl_file);
     },
     {kFile, "", nullptr, "bnd.bnd_parent_sim.ctl_file",
      "The parent's card or control file; its folder is where the parent's files are looked for"}},
    {{"GRID_FILE", "PARENT_GRID_FILE"},
     [](ParentCtx& c, const std::string& card) { c.bv.par_grid_file = card_text(c.in, card); },
     {kFile, "", nullptr, "bnd.bnd_parent_sim.grid_file",
      "The parent's grid file (found from the control file without it)"}},
    {{"PARAMS_FILE", "PARAMETERS_FILE", "PARENT_PARAMETERS_FILE"},
     [](ParentCtx& c, const std::string& card) { c.in.bnd.par_params_file = card_text(c.in, card); },
     {kFile, "", nullptr, "bnd.par_params_file", "The parent's model-data file of its dataset cards"}},
    {{"SOL_FILE", "SOLUTION_FILE"},
     [](ParentCtx& c, const std::string& card) {
       // One file serves both quantities. A WSE_FILE or VEL_FILE further down can still replace
       // one of the two.
       c.bv.par_wse_file = card_text(c.in, card);
       c.bv.par_vel_file = c.bv.par_wse_file;
     },
     {kFile, "", nullptr, "bnd.bnd_parent_sim.wse_file", "The parent's solution file, of levels and velocities"}},
    {{"WSE_FILE", "PARENT_WSE_FILE", "WSE_OUT_FILE", "WSE_SOL_FILE"},
     [](ParentCtx& c, const std::string& card) { c.bv.par_wse_file = card_text(c.in, card); },
     {kFile, "", nullptr, "bnd.bnd_parent_sim.wse_file", "The parent's file of levels"}},
    {{"VEL_FILE", "PARENT_VEL_FILE", "VEL_OUT_FILE", "VEL_SOL_FILE"},
     [](ParentCtx& c, const std::string& card) { c.bv.par_vel_file = card_text(c.in, card); },
     {kFile, "", nullptr, "bnd.bnd_parent_sim.vel_file", "The parent's file of velocities"}},
    {{"WSE_SOLUTION", "WSE_DATASET"},
     [](ParentCtx& c, const std::string&) {
       BndRecord& b = c.in.bnd;
       // The dataset is looked up with the parameter file and folder as they stand at this line,
       // so PARAMS_FILE and CONTROL_FILE have to come above it in the block. The same holds for
       // the velocity dataset.
       card_read_dataset(c.in.diag, c.in.cs, b.par_params_file, b.par_folder, c.bv.par_wse_file, c.bv.par_wse_path);
     },
     {kDataset, "", nullptr, "bnd.bnd_parent_sim.wse_path", "The parent's level dataset"}},
    {{"VEL_SOLUTION", "VEL_DATASET"},
     [](ParentCtx& c, const std::string&) {
       BndRecord& b = c.in.bnd;
       card_read_dataset(c.in.diag, c.in.cs, b.par_params_file, b.par_folder, c.bv.par_vel_file, c.bv.par_vel_path);
     },
     {kDataset, "", nullptr, "bnd.bnd_parent_sim.vel_path", "The parent's velocity dataset"}},
    {{"STARTING_DATE_TIME", "START_DATE_TIME", "PARENT_STARTING_DATE_TIME"},
     [](ParentCtx& c, const std::string&) {
       const CardDate d = card_read_date(c.in.diag, c.in.cs);
       // The parent's start is kept both as a Julian day and as hours after the run's start. A
       // parent that starts two days before the run gets -48 hours. The difference is formed in
       // days before it is narrowed to real, since a Julian day is too large a number to keep the
       // hours in a 32-bit value.
       c.bv.par_start_day = julian_day_fraction(d.year, d.month, d.day, d.hour, d.minute, d.second);
       c.bv.par_start_hrs = static_cast<real>((c.bv.par_start_day - c.in.start_jdate) * 24.0);
       // Keeps the run start that the hours were measured from, because the hours are only right
       // relative to that date.
       c.bv.par_start_jdate_used = c.in.start_jdate;
     },
     {kDate, "", nullptr, "bnd.bnd_parent_sim.start_jday", "The parent's start"}},
    {{"RELATIVE_START_TIME", "REFERENCE_TIME", "PARENT_STARTING_TIME"},
     [](ParentCtx& c, const std::string&) {
       card_read_scalar(c.in.diag, c.in.cs, "hrs", "hrs", c.bv.par_start_hrs);
       // The reverse of the date card: the hours are given and the day follows from them, so 36
       // hours put the parent's start 1.5 days after the run's. Of the two cards the later one
       // replaces all three fields.
       c.bv.par_start_day = c.in.start_jdate + static_cast<dreal>(c.bv.par_start_hrs) / 24.0;
       c.bv.par_start_jdate_used = c.in.start_jdate;
     },
     {kNumber, "hrs", nullptr, "bnd.bnd_parent_sim.start_hrs", "The parent's start, after the run's own"}},
    {kOrderNames, clamped<ParentCtx, &BndBlockValues::interp_order, 1, 3>,
     {kInteger, "", nullptr, "bnd.bnd_parent_sim.wse_order",
      "Order of the interpolation of the levels in time, 1 to 3 (clamped)"}},
    {kProjNames, [](ParentCtx& c, const std::string&) { horiz_proj_block(c.in.diag, c.in.cs, c.bv.par_proj); },
     {kBlock, "", nullptr, "bnd.bnd_parent_sim.proj",
      "The parent's horizontal projection, to HORIZONTAL_PROJECTION_END"}},
});

}  // namespace

// Sets no kind: this block only describes the parent, while WSE_NEST or VEL_NEST in the other
// sub-blocks makes the string a nested one.
void bnd_parent_block(BndInput& in, BndBlockValues& bv) {
  BndBlockLines lines(in, "PARENT_BEGIN", 10);
  ParentCtx c{in, bv, lines};
  bnd_read_block(c, parent_cards);
}

// ---- tidal database

namespace {

using TdbCtx = BndBlockCtx;

const std::array tdb_cards = std::to_array<BndBlockCard<TdbCtx>>({
    {{"TIDAL_DATABASE_END", "DATABASE_END", "END"}, nullptr, {kNone, "", nullptr, "", "Ends the sub-block"}},
    {{"CONSTITUENTS"},
     [](TdbCtx& c, const std::string& card) {
       // A second list replaces the first.
       const int n = integer(c.in, card);
       // The names are stored as read, without a lookup in the constituent table, so the count
       // here is the number asked for. name_list returns only with n names, which keeps the count
       // and the array in step.
       c.bv.tdb_con_name = name_list(c.in, card, n, c.lines);
       c.bv.tdb_ncons = n;
     },
     {kList, "", nullptr, "bnd.bnd_tdb_wse_str.req_name",
      "The constituents taken, the names on the same and the next lines", "count name name ..."}},
    {{"TIDAL_DATABASE_NAME", "DATABASE_NAME", "NAME"},
     [](TdbCtx& c, const std::string& card) { c.bv.tdb_name = card_text(c.in, card, 10); },
     {kText, "", nullptr, "bnd.bnd_tdb_wse_str.tdb_name", "The tidal database"}},
    {{"TIDAL_DATABASE_PATH", "DATABASE_PATH", "PATH"},
     [](TdbCtx& c, const std::string& card) {
       c.bv.tdb_path = card_text(c.in, card);
       // "/" serves every platform; a blank folder stays blank (the working folder).
       std::string& p = c.bv.tdb_path;
       // File names can then be joined to the folder directly: "tides" becomes "tides/", and a
       // path that already ends in either separator is left alone.
       if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
     },
     {kText, "", nullptr, "bnd.bnd_tdb_wse_str.tdb_path", "Folder of the tidal database"}},
    {kProjNames, [](TdbCtx& c, const std::string&) { horiz_proj_block(c.in.diag, c.in.cs, c.bv.tdb_proj); },
     {kBlock, "", nullptr, "bnd.bnd_tdb_wse_str.proj",
      "The database's horizontal projection, to HORIZONTAL_PROJECTION_END"}},
    {kSpaceIterNames, space_iter<TdbCtx, &BndBlockValues::tdb_space_iter>,
     {kInteger, "", nullptr, "bnd.bnd_tdb_wse_str.space_iter", kSpaceIterText}},
    {kSpaceWidthNames, space_width<TdbCtx, &BndBlockValues::tdb_space_width>,
     {kInteger, "", nullptr, "bnd.bnd_tdb_wse_str.space_width", kSpaceWidthText}},
});

}  // namespace

// Leaves bnd_kind as it is; whether levels, or levels and velocities, come from the database is
// chosen by WSE_CONSTITUENTS and VEL_CONSTITUENTS.
void bnd_tdb_block(BndInput& in, BndBlockValues& bv) {
  BndBlockLines lines(in, "TIDAL_DATABASE_BEGIN", 10);
  TdbCtx c{in, bv, lines};
  bnd_read_block(c, tdb_cards);
}

// Builds the reference sections from the same tables that read the blocks, so their card rows
// cannot drift from what is accepted. The titles and closing texts are written by hand, and a new
// sub-block needs an entry of its own here.
std::vector<CardRefSection> bnd_sub_block_sections() {
  return {
      {"Boundary block: FLUX_BEGIN", "A flow rate, to FLUX_END.", card_table_rows(flux_cards), "FLUX_BEGIN"},
      {"Boundary block: WSE_BEGIN", "A water level, to WSE_END.", card_table_rows(wse_cards), "WSE_BEGIN"},
      {"Boundary block: VEL_BEGIN", "Velocities beside the levels, to VEL_END.", card_table_rows(vel_cards),
       "VEL_BEGIN"},
      {"Boundary block: TIDAL_CONSTITUENTS_BEGIN", "Tidal constituents by name, to TIDAL_CONSTITUENTS_END.",
       card_table_rows(tidal_cards), "TIDAL_CONSTITUENTS_BEGIN"},
      {"Boundary block: HARMONIC_CONSTITUENTS_BEGIN", "Harmonic components by speed, to HARMONIC_CONSTITUENTS_END.",
       card_table_rows(harmonic_cards), "HARMONIC_CONSTITUENTS_BEGIN"},
      {"Boundary block: TIDAL_STATION_BEGIN",
       "The constituents of a station of the station database, to TIDAL_STATION_END.", card_table_rows(station_cards),
       "TIDAL_STATION_BEGIN"},
      {"Boundary block: PARENT_BEGIN", "The parent simulation of a nested string, to PARENT_END.",
       card_table_rows(parent_cards), "PARENT_BEGIN"},
      {"Boundary block: TIDAL_DATABASE_BEGIN", "Levels (and velocities) from a tidal database, to TIDAL_DATABASE_END.",
       card_table_rows(tdb_cards), "TIDAL_DATABASE_BEGIN"},
  };
}

}  // namespace qel
