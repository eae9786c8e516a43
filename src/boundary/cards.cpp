// The boundary cards of the card file: velocity damping, the single-line cell-string cards
// of every kind, the constituent and harmonic card blocks that pair with a tidal cell
// string, and the opener of a boundary block.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "boundary/input.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "tides/constituents.h"

namespace qel {

namespace {

constexpr real kDegToRad = 0.017453292f;

bool is_one_of(const std::string& card, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (card == n) return true;
  return false;
}

// File and ID of a single-line cell-string card into a record head.
void read_head(BndInput& in, BndStrHead& h) {
  const BidCard bc = card_read_bid_file(in.diag, in.cs, in.flow_path);
  h.bid_file = bc.file;
  h.bid_path = bc.id_text;
  h.id = bc.id;
  h.strtype = BndStrType::cells;
}

// TIDAL_CELLSTRING / HARMONIC_CELLSTRING: completes the record of a constituent block that
// waits for its string, or appends one that waits for its constituents.
void tidal_cellstring(BndInput& in, bool harmonic) {
  BndRecord& b = in.bnd;
  if (!b.bnd_tide_wait_str) bnd_add_tidal(b);
  BndTideStr& r = b.bnd_tide_str[b.nbnd_tide];
  read_head(in, r);
  b.bnd_tide_wait_cons = !b.bnd_tide_wait_str;
  b.bnd_tide_wait_str = false;
  if (harmonic) r.tidal_corr = false;
}

// The record a constituent card block fills: the waiting one, or a new one.
BndTideStr& block_record(BndRecord& b) {
  if (!b.bnd_tide_wait_cons) bnd_add_tidal(b);
  return b.bnd_tide_str[b.nbnd_tide];
}

void close_pairing(BndRecord& b, bool was_waiting) {
  if (was_waiting) {
    b.bnd_tide_wait_cons = false;
    b.bnd_tide_wait_str = false;
  }
}

bool blank_line(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

[[noreturn]] void bad_constituent_line(BndInput& in) {
  diag_print_error(in.diag, {"Could not read tidal constituent line: ", in.cs.current(), card_location(in.cs)});
}

// TIDAL_CONSTITUENTS_BEGIN: lines "<word> amplitude phase", the constituent named by the
// word's characters 19 on; "_END" there ends the block, and the end line is left to the
// card loop.
void tidal_card_block(BndInput& in) {
  BndRecord& b = in.bnd;
  const bool wait_str_before = b.bnd_tide_wait_str;
  b.bnd_tide_wait_str = true;
  TideConstituentTable t;
  tide_constituent_table(in.start_date[0], t);
  Array1<int> pos;
  Array1<real> amp(kTideNcons, 0.0f), phase(kTideNcons, 0.0f);
  std::string line;
  for (int k = 0; k < kTideNcons; ++k) {
    if (!in.cs.next(line)) {
      // The file ends inside the block: nothing is filled.
      b.bnd_tide_wait_str = wait_str_before;
      return;
    }
    // Blank lines inside the block are passed over, as in every block.
    if (blank_line(line)) {
      --k;
      continue;
    }
    ftext::FreeReader r(line);
    std::string word;
    r.read(word, 32);
    word = std::string(ftext::trim_right(word));
    std::string name = word.size() > 18 ? word.substr(18, 6) : std::string();
    name = std::string(ftext::trim_right(name));
    if (name.rfind("_END", 0) == 0) {
      in.cs.backspace();
      break;
    }
    float a = 0.0f, p = 0.0f;
    std::string extra;
    if (r.read(a) != ftext::kReadOk || r.read(p) != ftext::kReadOk || !std::isfinite(a) || !std::isfinite(p) ||
        (r.read(extra) == ftext::kReadOk && bnd_extra_value(extra)))
      bad_constituent_line(in);
    bnd_check_constituent(in.diag, line, card_location(in.cs), a, nullptr);
    const int j = tide_constituent_index(t, name);
    if (j == 0) {
      // Not a constituent of the table, or no name after the card word's first 18
      // characters: passed over, by name.
      diag_print_warning(in.diag, {name.empty() ? "Tidal constituent line without a constituent name (passed over)"
                                                : "Tidal constituent not known: " + name + " (passed over)",
                                   "  Line: " + trim_trailing(line), card_location(in.cs),
                                   "  A line reads TIDAL_CONSTITUENT_<name> amplitude phase"});
      continue;
    }
    bnd_note_constituent(in.diag, in.cs, pos, j, name);
    amp[j] = a;
    phase[j] = p;
  }
  // Without a constituent the sea boundary would hold its level still, with no tide.
  if (pos.size() == 0)
    diag_print_error(in.diag, {"Tidal constituent block without a known constituent",
                               "  Give lines TIDAL_CONSTITUENT_<name> amplitude phase, with names of the table",
                               card_location(in.cs)});
  const bool was_waiting = b.bnd_tide_wait_cons;
  BndTideStr& rec = block_record(b);
  BndConstituents c;
  bnd_constituents_from_table(t, pos, amp, phase, 1.0f, kDegToRad, c);
  rec.ncons = pos.size();
  rec.amp = std::move(c.amp);
  rec.speed = std::move(c.speed);
  rec.phase = std::move(c.phase);
  rec.nodal_f = std::move(c.nodal_f);
  rec.eq_arg = std::move(c.eq_arg);
  rec.con_name = std::move(c.con_name);
  rec.table_used = true;
  rec.start_used = in.start_date;
  *in.diag.con.out << "Tidal Constituents read\n";
  close_pairing(b, was_waiting);
}

// HARMONIC_BEGIN: "HARM..." lines give amplitude, phase and s (speed 180 s deg/h); other
// lines speed, amplitude and phase.
void harmonic_card_block(BndInput& in) {
  BndRecord& b = in.bnd;
  b.bnd_tide_wait_str = true;
  struct Comp {
    float speed, amp, phase;
  };
  std::vector<Comp> comps;
  std::string line;
  for (int k = 0; k < kTideNcons; ++k) {
    if (!in.cs.next(line)) break;
    // Blank lines inside the block are passed over, as in every block.
    if (blank_line(line)) {
      --k;
      continue;
    }
    ftext::FreeReader r(line);
    std::string word;
    r.read(word, 32);
    word = std::string(ftext::trim_right(word));
    if (!word.empty() && (word[0] == '!' || word[0] == '#')) continue;
    // The end lines the card loop takes as closing a card block end this one too.
    if (is_one_of(word, {"HARMONIC_END", "HARMONICS_END", "HARMONIC_COMPONENTS_END", "END",
                         "TIDAL_CONSTITUENTS_END"})) {
      in.cs.backspace();
      break;
    }
    Comp c{0.0f, 0.0f, 0.0f};
    bool ok;
    if (word.rfind("HARM", 0) == 0) {
      float s = 0.0f;
      ok = r.read(c.amp) == ftext::kReadOk && r.read(c.phase) == ftext::kReadOk && r.read(s) == ftext::kReadOk;
      c.speed = 180.0f * s;
    } else {
      ok = r.read(c.speed) == ftext::kReadOk && r.read(c.amp) == ftext::kReadOk && r.read(c.phase) == ftext::kReadOk;
    }
    // A line that is neither a component nor an end line (a mistyped number, a card
    // written before the end line) would end the block with the components read so far
    // and lose the line: the run would go on with fewer harmonics than the file holds.
    std::string extra;
    ok = ok && std::isfinite(c.speed) && std::isfinite(c.amp) && std::isfinite(c.phase) &&
         !(r.read(extra) == ftext::kReadOk && bnd_extra_value(extra));
    if (!ok)
      diag_print_error(in.diag, {"Could not read harmonic component line: ", in.cs.current(), card_location(in.cs),
                                 "  A component line holds speed (deg/h), amplitude (m) and phase (deg),",
                                 "  or HARMONIC, amplitude, phase and s, as finite numbers and nothing more;",
                                 "  HARMONIC_END ends the block"});
    const real speed = c.speed * kDegToRad;
    bnd_check_constituent(in.diag, line, card_location(in.cs), c.amp, &speed);
    comps.push_back(c);
  }
  // A block without a component would hold the boundary at its mean level unseen.
  if (comps.empty()) diag_print_error(in.diag, {"Harmonic block without a component line", card_location(in.cs)});
  const bool was_waiting = b.bnd_tide_wait_cons;
  BndTideStr& rec = block_record(b);
  const int n = static_cast<int>(comps.size());
  rec.tidal_corr = false;
  rec.ncons = n;
  rec.amp.assign(n);
  rec.speed.assign(n);
  rec.phase.assign(n);
  rec.nodal_f.clear();
  rec.eq_arg.clear();
  rec.con_name.clear();
  for (int i = 1; i <= n; ++i) {
    const Comp& c = comps[static_cast<std::size_t>(i - 1)];
    rec.amp[i] = c.amp;
    rec.speed[i] = c.speed * kDegToRad;
    rec.phase[i] = c.phase * kDegToRad;
  }
  *in.diag.con.out << "Harmonic components read\n";
  close_pairing(b, was_waiting);
}

// A cell-string card of the kind R: a new record of the kind with the file and ID of the card.
template <class R, R& (*Add)(BndRecord&)>
R& string_card(BndInput& in) {
  R& r = Add(in.bnd);
  read_head(in, r);
  return r;
}

using CardEntry = CardTableEntry<BndInput, 5>;

constexpr CardKind kString = CardKind::text, kBlock = CardKind::block;

// In the order they are looked for.
const std::array bnd_card_table = std::to_array<CardEntry>({
    {{"BOUNDARY_VELOCITY_DAMPING", "VELOCITY_DAMPING"},
     [](BndInput& in, const std::string& card) {
       const real v = card_read_number(in.diag, in.cs, card);
       in.bnd.bnd_vel_damping = v < 0.0f ? 0.0f : (v > 100.0f ? 100.0f : v);
     },
     {CardKind::number, "", nullptr, "bnd.bnd_vel_damping",
      "Damping of the velocities at boundaries, 0 to 100 (clamped)"}},
    {{"BOUNDARY_BEGIN"}, [](BndInput& in, const std::string&) { bnd_block_read(in); },
     {kBlock, "", nullptr, "bnd", "A boundary of any kind, to BOUNDARY_END: its cell string and forcing"}},
    {{"QDRIVER_CELLSTRING"},
     [](BndInput& in, const std::string&) {
       BndFluxStr& r = string_card<BndFluxStr, bnd_add_flux>(in);
       r.data_file = r.bid_file;
       r.data_path = r.bid_path;
     },
     {kString, "", nullptr, "bnd.bnd_flux_str", "A flow-rate boundary: the boundary ID file and the string ID"}},
    {{"TIDAL_CELLSTRING"}, [](BndInput& in, const std::string&) { tidal_cellstring(in, false); },
     {kString, "", nullptr, "bnd.bnd_tide_str",
      "A tidal boundary: the boundary ID file and the string ID; pairs with a TIDAL_CONSTITUENTS block"}},
    {{"TIDAL_CONSTITUENTS_BEGIN"}, [](BndInput& in, const std::string&) { tidal_card_block(in); },
     {kBlock, "", nullptr, "bnd.bnd_tide_str",
      "Tidal constituents, to TIDAL_CONSTITUENTS_END: a line per constituent with amplitude (m) and phase (deg)"}},
    // The end line of a card block, left for the card loop: nothing to do.
    {{"TIDAL_CONSTITUENTS_END", "END", "HARMONIC_END", "HARMONICS_END", "HARMONIC_COMPONENTS_END"},
     [](BndInput&, const std::string&) {},
     {CardKind::none, "", nullptr, "", "End of a tidal or harmonic block"}},
    {{"HARMONIC_CELLSTRING"}, [](BndInput& in, const std::string&) { tidal_cellstring(in, true); },
     {kString, "", nullptr, "bnd.bnd_tide_str",
      "A harmonic boundary: the boundary ID file and the string ID; pairs with a HARMONIC block"}},
    {{"HARMONIC_BEGIN", "HARMONICS_BEGIN", "HARMONIC_COMPONENTS_BEGIN"},
     [](BndInput& in, const std::string&) { harmonic_card_block(in); },
     {kBlock, "", nullptr, "bnd.bnd_tide_str",
      "Harmonic components, to HARMONIC_END: a line per component with speed (deg/h), amplitude (m) and phase (deg)"}},
    {{"TIDAL_CORRECTIONS"},
     [](BndInput& in, const std::string&) {
       BndRecord& b = in.bnd;
       if (b.nbnd_tide == 0) {
         diag_print_warning(in.diag, {"No tidal boundary for card TIDAL_CORRECTIONS", card_location(in.cs)});
       } else {
         card_read_boolean(in.diag, in.cs, b.bnd_tide_str[b.nbnd_tide].tidal_corr);
       }
     },
     {CardKind::on_off, "", nullptr, "bnd.bnd_tide_str", "Nodal corrections of the last tidal boundary"}},
    {{"HDRIVER_CELLSTRING"},
     [](BndInput& in, const std::string&) {
       BndWseStr& r = string_card<BndWseStr, bnd_add_wse>(in);
       r.data_file = r.bid_file;
       r.data_path = r.bid_path;
     },
     {kString, "", nullptr, "bnd.bnd_wse_str", "A water-level boundary: the boundary ID file and the string ID"}},
    {{"MULTI_HDRIVER_CELLSTRING"},
     [](BndInput& in, const std::string&) {
       BndMultiWseStr& r = string_card<BndMultiWseStr, bnd_add_multiwse>(in);
       r.data_file = r.bid_file;
       r.data_path = r.bid_path;
     },
     {kString, "", nullptr, "bnd.bnd_mwse_str",
      "A water-level boundary with a level per cell: the boundary ID file and the string ID"}},
    {{"MULTI_VDRIVER_CELLSTRING", "MULTI_HVDRIVER_CELLSTRING"},
     [](BndInput& in, const std::string&) {
       BndMultiWseVelStr& r = string_card<BndMultiWseVelStr, bnd_add_multiwsevel>(in);
       r.wse_file = r.vel_file = r.bid_file;
       r.wse_path = r.vel_path = r.bid_path;
     },
     {kString, "", nullptr, "bnd.bnd_mwsevel_str",
      "A water-level and velocity boundary with values per cell: the boundary ID file and the string ID"}},
    {{"CROSS-SHORE_CELLSTRING", "CROSS_SHORE_CELLSTRING"},
     [](BndInput& in, const std::string&) { string_card<BndXshoreStr, bnd_add_crossshore>(in); },
     {kString, "", nullptr, "bnd.bnd_xshore_str",
      "A cross-shore boundary: the boundary ID file and the string ID"}},
});

}  // namespace

bool bnd_cards(BndInput& in, const std::string& card) { return card_table_take(bnd_card_table, in, card); }

std::vector<CardRefRow> bnd_card_rows() { return card_table_rows(bnd_card_table); }

}  // namespace qel
