// Structure cards: the single-line cards and the TIDE_GATE_BEGIN (with its schedule),
// WEIR_BEGIN, CULVERT_BEGIN and RUBBLE_MOUND_BEGIN blocks.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/cardstream.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "structures/choices.h"
#include "structures/structures.h"

namespace qel {

namespace {

// Reads the structure cards into the structure record: tide gates, weirs, culverts and rubble
// mounds, as single-line cards or as blocks with an end card. struct_cards looks the card up in
// struct_card_table, whose handler reads the values through a CardItems on the shared card stream.
// Arrays are sized from the counts before values go in, so a count card must come before the cards
// that depend on it; require enforces this. Cells and control values of several structures lie in
// one array, divided by a cumulative counter that starts at 0. Invalid input stops the run with
// the card's location.
constexpr real kDegToRad = 0.017453292f;

// What the structure cards fill and read: the structure record, the card file and the
// messages. A handler may say that a block held lines that are no structure cards (taken
// false): the card loop then reports the block's card as not found.
struct StructCards {
  StructRecord& structs;
  CardStream& card_unit;
  DiagRecord& diag;
  bool taken = true;
};

// Values of a card in free form, from the card's own line on and, when that line ends,
// on the following lines. A value that is missing or cannot be read stops the run.
class CardItems {
 public:
  CardItems(StructCards& sc, std::string card) : d_(sc.diag), cs_(sc.card_unit), card_(std::move(card)) {
    // The caller has already read the card's line to find its name, so the stream steps back and
    // the line is read again for its values. A CardItems must therefore be made before anything
    // else is read from the stream.
    cs_.backspace();
    std::string line;
    cs_.next(line);
    items_ = ftext::free_split(line);
    pos_ = 1;  // the card name
  }
  // Text beyond the width is cut without a message, and trailing blanks go after the cut, so that
  // the result compares equal to a plain name.
  std::string word(std::size_t width) {
    std::string w = next();
    if (w.size() > width) w.resize(width);
    return std::string(ftext::trim_right(w));
  }
  int integer() {
    const std::string w = next();
    // Read into a wide integer so that the range can be tested before the value is narrowed to
    // int.
    long long v = 0;
    if (!ftext::parse_int(w, v)) bad(w, "an integer");
    if (v < -1000000000LL || v > 1000000000LL)
      diag_print_error(d_, {"Invalid value for card: " + card_,
                            "  The value lies outside -1000000000 to 1000000000: " + w, card_location(cs_)});
    return static_cast<int>(v);
  }
  /// A count of structures or cells whose values the card file must hold: each takes at
  /// least one character there, so a count beyond the file's size is a slip that would
  /// only allocate memory before the values run out.
  int count(const char* what) {
    const int n = integer();
    check_count(n, what);
    return n;
  }
  // Zero and negative counts pass here and are left to the caller. When the file size cannot be
  // determined the check is skipped. In a file of 800 bytes a count of 800 passes and 801 stops
  // the run.
  void check_count(long long n, const char* what) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(cs_.file_name(), ec);
    if (!ec && n > 0 && static_cast<std::uintmax_t>(n) > bytes)
      diag_print_error(d_, {"Invalid value for card: " + card_,
                            "  " + std::to_string(n) + " " + what + " cannot be given in a card file of " +
                                std::to_string(bytes) + " bytes",
                            card_location(cs_)});
  }
  real number() {
    const std::string w = next();
    real v = 0;
    if (!ftext::parse_real(w, v) || !std::isfinite(v)) bad(w, "a finite number");
    return v;
  }
  // The values left on the card's lines read so far (for cards that take as many as fit).
  bool line_has_more() const { return pos_ < items_.size(); }
  /// Stops the run when the last line read holds more than the card's values: a value
  /// meant for the card would be dropped unseen. A "!" or "#" begins a comment.
  void done() {
    // Looks at the line already read only; nothing further is taken from the stream, so the next
    // card stays in place for the caller.
    if (!line_has_more()) return;
    const std::string& w = items_[pos_].text;
    if (!w.empty() && (w[0] == '!' || w[0] == '#')) return;
    diag_print_error(d_, {"Invalid value for card: " + card_, "  A value beyond the card's values: " + w,
                          card_location(cs_)});
  }

 private:
  std::string next() {
    // A loop and not a single read, because a blank line yields no items and has to be passed
    // over. The end of the card file is reported as a missing value of this card.
    while (pos_ >= items_.size()) {
      std::string line;
      if (!cs_.next(line)) card_missing_value(d_, cs_, card_);
      items_ = ftext::free_split(line);
      pos_ = 0;
    }
    return items_[pos_++].text;
  }
  [[noreturn]] void bad(const std::string& w, const char* kind) {
    diag_print_error(d_, {"Invalid value for card: " + card_, "  The value is not " + std::string(kind) + ": " + w,
                          card_location(cs_)});
  }
  DiagRecord& d_;
  CardStream& cs_;
  std::string card_;
  std::vector<ftext::FreeItem> items_;
  std::size_t pos_ = 0;
};

// Does not return, so the callers go on after a failed check without a return of their own.
[[noreturn]] void card_stop(StructCards& sc, const std::string& card, const std::string& why) {
  diag_print_error(sc.diag, {"Invalid Card Specification: " + card, "  " + why, card_location(sc.card_unit)});
}

// The pairs are 1 with 3 and 2 with 4: 1 gives 3, and 4 gives 2. Only 1 to 4 make sense here,
// which set_directions checks before it calls.
int opposite(int dir) { return dir <= 2 ? dir + 2 : dir - 2; }

// Orientations 1..4 only: a gate or weir needs a forward and a backward direction.
void set_directions(StructCards& sc, const std::string& card, const Array1<int>& orient, Array1<int>& fwd,
                    Array1<int>& back) {
  // fwd and back must already have the size of orient; the allocation functions give all three one
  // entry per structure. An orientation never read is still 0 and stops the run here.
  for (int i = 1; i <= orient.size(); ++i) {
    if (orient[i] < 1 || orient[i] > 4)
      card_stop(sc, card, "Orientation of structure " + std::to_string(i) + " must be 1 to 4 (N, E, S, W): " +
                             std::to_string(orient[i]));
    fwd[i] = orient[i];
    back[i] = opposite(orient[i]);
  }
}

// Cumulative counter from per-structure counts. The sum is taken wide: counts that add
// beyond an int would wrap and pass the order check.
std::vector<int> cumulate(CardItems& it, const std::vector<int>& counts, const char* what) {
  // Counts of 2, 3 and 1 give the counter 0, 2, 5, 6. The last entry is the total, by which the
  // callers size their arrays.
  std::vector<int> c(counts.size() + 1, 0);
  long long sum = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // A negative count adds nothing to the checked sum but does go into the counter, which then
    // decreases there, so that the caller's check_counter reports it. The sum is checked before
    // the int counter is advanced.
    sum += std::max(counts[i], 0);
    it.check_count(sum, what);
    c[i + 1] = c[i] + counts[i];
  }
  return c;
}

// Equal neighbours are accepted, which is a structure with no cells. Because entry 0 is 0, a
// negative first value is found as well. It must run before the last entry is used as an array
// size.
void check_counter(StructCards& sc, const std::string& card, const std::vector<int>& c) {
  for (std::size_t i = 1; i < c.size(); ++i)
    if (c[i] < c[i - 1])
      card_stop(sc, card, "Cell counts must not decrease: " + std::to_string(c[i]) + " after " + std::to_string(c[i - 1]));
}

// Keeps the order of cards: a card whose arrays have not been sized yet stops the run with the
// name of the card that has to come first.
void require(StructCards& sc, const std::string& card, bool ok, const std::string& before) {
  if (!ok) card_stop(sc, card, "The card must follow " + before);
}

// ---- tide gates

void tg_alloc_gates(StructRecord& s, int n) {
  s.ntidegate = n;
  // One entry more than there are gates, so the counter is not empty even for zero gates; the
  // block reader takes a non-empty counter as the sign that the gates were allocated. The per-cell
  // arrays are not touched here.
  s.tg_cellptr.assign(static_cast<std::size_t>(n) + 1, 0);
  for (Array1<int>* a : {&s.tg_orient, &s.tg_dirback, &s.tg_dirfwd}) a->assign(n, 0);
  s.tg_meth.assign(n, StructMethod{});
  for (Array1<real>* a : {&s.tg_openhgt, &s.tg_botelev, &s.tg_flow}) a->assign(n, 0.0f);
  s.tg_flowcoef.assign(n, 2, 0.0f);
}

// Takes its size from the last counter entry, so the counter must be complete and checked.
// Repeating it sets the per-cell values back to zero.
void tg_alloc_cells(StructRecord& s) {
  const int nc = s.tg_cellptr.back();
  s.tg_cells.assign(nc, 0);
  s.tg_open.assign(nc, 0);
  for (Array1<real>* a : {&s.tg_q, &s.tg_distcoef, &s.tg_dqdn, &s.tg_dqup}) a->assign(nc, 0.0f);
}

// Like the tide gates: the counter gets n + 1 entries, and a repeated count clears what was read
// per weir before.
void wr_alloc_weirs(StructRecord& s, int n) {
  s.nweir = n;
  s.wr_cellptr.assign(static_cast<std::size_t>(n) + 1, 0);
  for (Array1<int>* a : {&s.wr_orient, &s.wr_type, &s.wr_dirback, &s.wr_dirfwd}) a->assign(n, 0);
  s.wr_meth.assign(n, StructMethod{});
  for (Array1<real>* a : {&s.wr_crest, &s.wr_flow}) a->assign(n, 0.0f);
  s.wr_flowcoef.assign(n, 2, 0.0f);
}

// Call after the weir counter has been filled and checked, as its last entry is the number of
// cells.
void wr_alloc_cells(StructRecord& s) {
  const int nc = s.wr_cellptr.back();
  s.wr_cells.assign(nc, 0);
  for (Array1<real>* a : {&s.wr_q, &s.wr_distcoef, &s.wr_dqdn, &s.wr_dqup}) a->assign(nc, 0.0f);
}

// Culverts have no cell counter: each has exactly two cells, so one allocation sizes everything.
void cv_alloc(StructRecord& s, int n) {
  s.nculvert = n;
  s.cv_cells.assign(n, 2, 0);
  s.cv_type.assign(n, CulvertShape::box);
  s.cv_flap.assign(n, FlapGate::none);
  for (Array1<real>* a : {&s.cv_radius, &s.cv_width, &s.cv_height, &s.cv_length, &s.cv_invert_bay,
                          &s.cv_invert_sea, &s.cv_angle_bay, &s.cv_angle_sea, &s.cv_q, &s.cv_dqbay, &s.cv_dqsea,
                          &s.cv_vel})
    a->assign(n, 0.0f);
  // Head losses and friction start from usable non-zero values, which stay in force when a
  // CULVERT_BEGIN block leaves out their cards. The single-line card gives these values for each
  // culvert and so replaces them.
  for (Array1<real>* a : {&s.cv_entry_bay, &s.cv_entry_sea, &s.cv_exit_bay, &s.cv_exit_sea}) a->assign(n, 0.5f);
  s.cv_darcy.assign(n, 0.04f);
  s.cv_manning.assign(n, 0.02f);
}

// Reads n values of one kind into a 1-based array.
template <class T, class Read>
void read_into(Array1<T>& a, int n, Read read) {
  // The array must already hold at least n entries; nothing is resized here. The values are taken
  // from the card in index order.
  for (int i = 1; i <= n; ++i) a[i] = read();
}

}  // namespace

/// Forchheimer coefficients (a linear, b quadratic) of rock diameter d and porosity n by
/// method 1..4; false for any other method.
bool struct_forchheimer(real method, real d, real n, real nu, real g, real& a, real& b) {
  // The method is a real compared for exact equality, so 2.5 matches no method and returns false,
  // with a and b left as they were.
  if (method == 1.0f) {
    const ForchheimerCoefs c = forchheimer_fit_coefs(d, n);
    a = c.a;
    b = c.b;
  } else if (method == 2.0f) {
    const ForchheimerCoefs c = forchheimer_porous_coefs(nu, g, d, n);
    a = c.a;
    b = c.b;
  } else if (method == 3.0f) {
    // Porosity plays no part in this method. With nu = 1e-6, g = 9.81 and d = 0.1, a is about
    // 0.00367 and b about 10.64. Both terms divide by d, so it must not be zero.
    a = 360.0f * nu / (g * d * d);
    b = 10.44f / (g * d);
  } else if (method == 4.0f) {
    // Here g is not used. A porosity of 0.4 and a diameter of 0.25 give b = 0.16 / 0.5 = 0.32.
    a = nu * n / d;
    b = n * n / std::sqrt(d);
  } else {
    return false;
  }
  return true;
}

namespace {

// ---- single-line cards

void tide_gate_card(StructCards& sc, const std::string& card) {
  StructRecord& s = sc.structs;
  CardItems it(sc, card);
  const int n = it.count("tide gates");
  // A count below one leaves the record as it was, including gates read from an earlier card.
  if (n < 1) return;
  tg_alloc_gates(s, n);
  // This card gives the counter itself and not the cells per gate: two gates with 3 and 5 cells
  // are written as 3 8. Entry 0 keeps the zero from the allocation. The blocks take plain counts
  // instead and add them up.
  for (int i = 1; i <= n; ++i) s.tg_cellptr[static_cast<std::size_t>(i)] = it.integer();
  check_counter(sc, card, s.tg_cellptr);
  // The total is held against the file size before the cell arrays are allocated by it.
  it.check_count(s.tg_cellptr.back(), "tide-gate cells");
  tg_alloc_cells(s);
  const int nc = s.tg_cellptr.back();
  read_into(s.tg_cells, nc, [&] { return it.integer(); });
  read_into(s.tg_distcoef, nc, [&] { return it.number(); });
  for (int i = 1; i <= n; ++i) {
    s.tg_orient[i] = it.integer();
    s.tg_flowcoef(i, 1) = it.number();
    s.tg_flowcoef(i, 2) = it.number();
    s.tg_openhgt[i] = it.number();
    s.tg_botelev[i] = it.number();
    s.tg_meth[i] = StructMethod{it.integer()};
  }
  // Done after the loop because it needs the orientations of all gates.
  set_directions(sc, card, s.tg_orient, s.tg_dirfwd, s.tg_dirback);
}

void tide_gate_schedule_card(StructCards& sc, const std::string& card) {
  StructRecord& s = sc.structs;
  // The number of gates is not on this card but comes from the record, so the gates must have been
  // read before it.
  require(sc, card, s.ntidegate >= 1 && !s.tg_cellptr.empty(), "a tide-gate card that gives the number of gates");
  const int n = s.ntidegate;
  CardItems it(sc, card);
  s.tg_optype.assign(n, GateOperation::unset);
  s.tg_ctlptr.assign(static_cast<std::size_t>(n) + 1, 0);
  read_into(s.tg_optype, n, [&] { return GateOperation{it.integer()}; });
  // Cumulative like the cell counter: with two gates, 3 6 gives each of them three control values.
  // A gate may have none, in which case its entry repeats the one before.
  for (int i = 1; i <= n; ++i) s.tg_ctlptr[static_cast<std::size_t>(i)] = it.integer();
  check_counter(sc, card, s.tg_ctlptr);
  it.check_count(s.tg_ctlptr.back(), "control values");
  s.tg_ctlval.assign(s.tg_ctlptr.back(), 0.0f);
  read_into(s.tg_ctlval, s.tg_ctlptr.back(), [&] { return it.number(); });
}

// Follows the order of the TIDE_GATE card up to the distribution coefficients. The values per weir
// then differ: a type follows the orientation, and one crest elevation stands in place of opening
// height and bottom elevation.
void weir_card(StructCards& sc, const std::string& card) {
  StructRecord& s = sc.structs;
  CardItems it(sc, card);
  const int n = it.count("weirs");
  if (n < 1) return;
  wr_alloc_weirs(s, n);
  for (int i = 1; i <= n; ++i) s.wr_cellptr[static_cast<std::size_t>(i)] = it.integer();
  check_counter(sc, card, s.wr_cellptr);
  it.check_count(s.wr_cellptr.back(), "weir cells");
  wr_alloc_cells(s);
  const int nc = s.wr_cellptr.back();
  read_into(s.wr_cells, nc, [&] { return it.integer(); });
  read_into(s.wr_distcoef, nc, [&] { return it.number(); });
  for (int i = 1; i <= n; ++i) {
    s.wr_orient[i] = it.integer();
    s.wr_type[i] = it.integer();
    s.wr_flowcoef(i, 1) = it.number();
    s.wr_flowcoef(i, 2) = it.number();
    s.wr_crest[i] = it.number();
    s.wr_meth[i] = StructMethod{it.integer()};
  }
  set_directions(sc, card, s.wr_orient, s.wr_dirfwd, s.wr_dirback);
}

void culvert_card(StructCards& sc, const std::string& card) {
  StructRecord& s = sc.structs;
  CardItems it(sc, card);
  const int n = it.count("culverts");
  if (n < 1) return;
  cv_alloc(s, n);
  for (int i = 1; i <= n; ++i) {
    // The two cells are a pair whose order matters to whoever fills the card: they are stored in
    // columns 1 and 2 as given, without a check on the numbers.
    s.cv_cells(i, 1) = it.integer();
    s.cv_cells(i, 2) = it.integer();
    s.cv_type[i] = CulvertShape{it.integer()};
    s.cv_flap[i] = FlapGate{it.integer()};
    s.cv_width[i] = it.number();
    s.cv_height[i] = it.number();
    s.cv_invert_bay[i] = it.number();
    s.cv_invert_sea[i] = it.number();
    s.cv_length[i] = it.number();
    // The losses go by side here, entry and exit of the bay and then of the sea. The block cards
    // go by kind instead, with bay and sea for the entry losses on one card and for the exit
    // losses on another.
    s.cv_entry_bay[i] = it.number();
    s.cv_exit_bay[i] = it.number();
    s.cv_entry_sea[i] = it.number();
    s.cv_exit_sea[i] = it.number();
    s.cv_darcy[i] = it.number();
    s.cv_manning[i] = it.number();
    // Angles are given in degrees and kept in radians: 30 becomes about 0.5236.
    s.cv_angle_bay[i] = it.number() * (3.1415927f / 180.0f);
    s.cv_angle_sea[i] = it.number() * (3.1415927f / 180.0f);
    // The card has no radius, so it follows from the width, which for a round culvert is the
    // diameter.
    s.cv_radius[i] = 0.5f * s.cv_width[i];
  }
}

// ---- blocks

// A block card name as the blocks print it: 34 characters, blank padded.
std::string pad34(const std::string& name) { return name + std::string(34 - std::min<std::size_t>(34, name.size()), ' '); }

// Console-only warning of a gate, weir or schedule block, with its pause.
void block_warning_pause(StructCards& sc, const std::string& name34) {
  std::ostream& out = *sc.diag.con.out;
  out << "WARNING: Card " << name34 << " not found\n";
  out << "Press any key to continue.\n";
  // Flushed so that the prompt is visible before the read waits. One line of the console input is
  // used up; when that input has ended, the read returns at once and the run goes on.
  out.flush();
  std::string line;
  std::getline(*sc.diag.con.in, line);
}

// The next block line's card name cut to `width` (trailing blanks removed); false at the
// end of the card file.
bool block_card(StructCards& sc, std::size_t width, std::string& name) {
  // The line is consumed, and the CardItems made for the card steps back over it. That works only
  // if nothing else is read in between.
  std::string line;
  if (!sc.card_unit.next(line)) return false;
  name = card_name_of(line);
  if (name.size() > width) name.resize(width);
  name = std::string(ftext::trim_right(name));
  return true;
}

// Reads up to SCHEDULE_END or END for the gates already in the record. The control values have no
// index on their cards: pos counts the value cards since NUM_CONTROL_ELEMENT, and the order of
// those cards decides where the values go.
void schedule_block(StructCards& sc) {
  StructRecord& s = sc.structs;
  const int n = s.ntidegate;
  s.tg_optype.assign(n, GateOperation::unset);
  s.tg_ctlptr.assign(static_cast<std::size_t>(n) + 1, 0);
  int pos = 0;
  bool have_ctl = false;
  std::string name;
  // The limit of 30 counts the lines read here. Further lines that a CardItems reads for its
  // values do not count.
  for (int line = 1; line <= 30 && block_card(sc, 34, name); ++line) {
    if (name == "SCHEDULE_END" || name == "END") return;
    auto need_ctl = [&] { require(sc, name, have_ctl, "NUM_CONTROL_ELEMENT"); };
    if (name == "OPERATION_TYPE") {
      CardItems it(sc, name);
      for (int i = 1; i <= n; ++i) {
        const auto* r = choice_find(gate_operation_card, it.word(100));
        // A word that is not among the choices is no error: it takes the table's value for other
        // input.
        s.tg_optype[i] = r ? r->value : gate_operation_card.other_value;
      }
    } else if (name == "NUM_CONTROL_ELEMENT") {
      CardItems it(sc, name);
      std::vector<int> counts(static_cast<std::size_t>(n));
      for (int& c : counts) c = it.integer();
      s.tg_ctlptr = cumulate(it, counts, "control values");
      // cumulate lets a negative count through as a decrease, so this check has to come before the
      // control values are sized.
      check_counter(sc, name, s.tg_ctlptr);
      s.tg_ctlval.assign(s.tg_ctlptr.back(), 0.0f);
      // A new set of counts has just cleared the control values, so filling starts again at the
      // first one.
      pos = 0;
      have_ctl = true;
    } else if (name == "REG_START_TIME" || name == "REG_OPEN_FREQUENCY" || name == "REG_OPEN_DURATION") {
      need_ctl();
      CardItems it(sc, name);
      // Each of these cards gives one value for the next free place: start time, frequency and
      // duration in that order fill 1, 2 and 3, and three more cards fill 4, 5 and 6.
      ++pos;
      if (pos > s.tg_ctlval.size()) card_stop(sc, name, "More control values than NUM_CONTROL_ELEMENT gives");
      s.tg_ctlval[pos] = it.number();
    } else if (name == "DES_START_TIME" || name == "DES_OPEN_DURATION") {
      need_ctl();
      CardItems it(sc, name);
      ++pos;
      // One card gives every second value from pos on. With six control values, a first
      // DES_START_TIME card fills 1, 3 and 5, and the DES_OPEN_DURATION card after it starts at 2
      // and fills 2, 4 and 6.
      for (int k = pos; k <= s.tg_ctlval.size(); k += 2) s.tg_ctlval[k] = it.number();
    } else {
      block_warning_pause(sc, pad34(name));
    }
  }
}

// Reads the cards of the block in turn, each into arrays that an earlier count card sized. What
// has been allocated is judged from the record and not from flags of its own, so gates from an
// earlier card also count as present.
void tide_gate_block(StructCards& sc) {
  StructRecord& s = sc.structs;
  std::string name;
  for (int line = 1; line <= 30 && block_card(sc, 34, name); ++line) {
    if (name == "TIDE_GATE_END" || name == "END") return;
    const bool have_gates = !s.tg_cellptr.empty();
    // The sizes are compared because a repeated NUMBER_TIDE_GATE zeroes the counter but leaves the
    // old cell arrays: their size then differs from the total of 0, and NUM_CELL_TIDE_GATE is
    // asked for again. The test of tg_open rules out a total of no cells.
    const bool have_cells = have_gates && s.tg_cells.size() == s.tg_cellptr.back() && !s.tg_open.empty();
    const int n = s.ntidegate;
    if (name == "NUMBER_TIDE_GATE") {
      CardItems it(sc, name);
      // A negative count is taken as zero gates, which still allocates the counter and so
      // satisfies the cards that ask for this one.
      tg_alloc_gates(s, std::max(it.count("tide gates"), 0));
      it.done();
    } else if (name == "NUM_CELL_TIDE_GATE") {
      require(sc, name, have_gates, "NUMBER_TIDE_GATE");
      CardItems it(sc, name);
      std::vector<int> counts(static_cast<std::size_t>(n));
      for (int& c : counts) c = it.integer();
      it.done();
      // Replaces the zeroed counter by the running sum of the counts: 3 and 5 cells give 0, 3, 8.
      // Checking it before the allocation keeps a negative count from becoming an array size.
      s.tg_cellptr = cumulate(it, counts, "tide-gate cells");
      check_counter(sc, name, s.tg_cellptr);
      tg_alloc_cells(s);
    } else if (name == "CELLS" || name == "DISTRIBUTION_COEFFICIENT") {
      require(sc, name, have_cells, "NUM_CELL_TIDE_GATE");
      CardItems it(sc, name);
      if (name == "CELLS")
        read_into(s.tg_cells, s.tg_cells.size(), [&] { return it.integer(); });
      else
        read_into(s.tg_distcoef, s.tg_distcoef.size(), [&] { return it.number(); });
      it.done();
    } else if (name == "ORIENTATION" || name == "OPEN_HEIGHT" || name == "BOTTOM_ELEVATION" || name == "METH" ||
               name == "FLOW_COEFFICIENT") {
      require(sc, name, have_gates, "NUMBER_TIDE_GATE");
      CardItems it(sc, name);
      if (name == "ORIENTATION") read_into(s.tg_orient, n, [&] { return it.integer(); });
      if (name == "OPEN_HEIGHT") read_into(s.tg_openhgt, n, [&] { return it.number(); });
      if (name == "BOTTOM_ELEVATION") read_into(s.tg_botelev, n, [&] { return it.number(); });
      if (name == "FLOW_COEFFICIENT")
        for (int i = 1; i <= n; ++i) {
          s.tg_flowcoef(i, 1) = it.number();
          s.tg_flowcoef(i, 2) = it.number();
        }
      if (name == "METH") {
        read_into(s.tg_meth, n, [&] { return StructMethod{it.integer()}; });
        // The directions are derived when METH is read, so ORIENTATION has to come before it;
        // orientations still at zero stop the run.
        set_directions(sc, name, s.tg_orient, s.tg_dirfwd, s.tg_dirback);
      }
      it.done();
    } else if (name == "SCHEDULE_BEGIN") {
      require(sc, name, have_gates, "NUMBER_TIDE_GATE");
      // Reads on in the same card stream and returns after the schedule's end card. An END inside
      // the schedule closes the schedule only, and this loop goes on with the gate cards.
      schedule_block(sc);
    } else {
      block_warning_pause(sc, pad34(name));
    }
  }
}

// The weir counterpart of tide_gate_block, with the same order of cards and the same limit on
// lines, but without a schedule.
void weir_block(StructCards& sc) {
  StructRecord& s = sc.structs;
  std::string name;
  for (int line = 1; line <= 30 && block_card(sc, 34, name); ++line) {
    if (name == "WEIR_END" || name == "END") return;
    const bool have_weirs = !s.wr_cellptr.empty();
    // A repeated NUMBER_WEIRS leaves a zero counter beside cell arrays of the old size, which this
    // comparison detects. wr_q is allocated together with the cells, so it is empty until
    // NUM_CELL_WEIRS has given at least one.
    const bool have_cells = have_weirs && s.wr_cells.size() == s.wr_cellptr.back() && !s.wr_q.empty();
    const int n = s.nweir;
    if (name == "NUMBER_WEIRS") {
      CardItems it(sc, name);
      wr_alloc_weirs(s, std::max(it.count("weirs"), 0));
      it.done();
    } else if (name == "NUM_CELL_WEIRS") {
      require(sc, name, have_weirs, "NUMBER_WEIRS");
      CardItems it(sc, name);
      std::vector<int> counts(static_cast<std::size_t>(n));
      for (int& c : counts) c = it.integer();
      it.done();
      // The card gives cells per weir; the record keeps their running sum, which must be checked
      // before it sizes the cell arrays.
      s.wr_cellptr = cumulate(it, counts, "weir cells");
      check_counter(sc, name, s.wr_cellptr);
      wr_alloc_cells(s);
    } else if (name == "CELLS" || name == "DISTRIBUTION_COEFFICIENT") {
      require(sc, name, have_cells, "NUM_CELL_WEIRS");
      CardItems it(sc, name);
      if (name == "CELLS")
        read_into(s.wr_cells, s.wr_cells.size(), [&] { return it.integer(); });
      else
        read_into(s.wr_distcoef, s.wr_distcoef.size(), [&] { return it.number(); });
      it.done();
    } else if (name == "ORIENTATION" || name == "TYPE" || name == "CREST_ELEVATION" || name == "METH" ||
               name == "FLOW_COEFFICIENT") {
      require(sc, name, have_weirs, "NUMBER_WEIRS");
      CardItems it(sc, name);
      if (name == "ORIENTATION") read_into(s.wr_orient, n, [&] { return it.integer(); });
      if (name == "TYPE") read_into(s.wr_type, n, [&] { return it.integer(); });
      if (name == "CREST_ELEVATION") read_into(s.wr_crest, n, [&] { return it.number(); });
      if (name == "FLOW_COEFFICIENT")
        for (int i = 1; i <= n; ++i) {
          s.wr_flowcoef(i, 1) = it.number();
          s.wr_flowcoef(i, 2) = it.number();
        }
      if (name == "METH") {
        read_into(s.wr_meth, n, [&] { return StructMethod{it.integer()}; });
        // As for the gates, the orientations must have been read by the time METH comes.
        set_directions(sc, name, s.wr_orient, s.wr_dirfwd, s.wr_dirback);
      }
      it.done();
    } else {
      block_warning_pause(sc, pad34(name));
    }
  }
}

// Reads the lines itself instead of through block_card, as it passes over comment lines and blank
// lines without a warning. These still count towards the limit of 20 lines; value lines read by a
// CardItems do not.
void culvert_block(StructCards& sc) {
  StructRecord& s = sc.structs;
  CardStream& cs = sc.card_unit;
  std::string line;
  for (int k = 1; k <= 20 && cs.next(line); ++k) {
    const std::string_view t = ftext::trim_right(line);
    const std::size_t first = t.find_first_not_of(' ');
    // Tested on the first character that is not a blank, so an indented comment is skipped too.
    if (first != std::string_view::npos && (t[first] == '!' || t[first] == '#')) continue;
    std::string name = card_name_of(line);
    if (name == "CULVERT_END" || name == "END") return;
    const int n = s.nculvert;
    if (name == "NUMBER_CULVERTS") {
      CardItems it(sc, name);
      cv_alloc(s, std::max(it.count("culverts"), 0));
      it.done();
      continue;
    }
    if (name.empty()) continue;
    // A name must stand both here and in the chain of tests below. One missing here is reported as
    // not found and its values are not read; one missing in the chain reads nothing, and done()
    // then stops at its first value.
    static const std::array<std::string_view, 13> known = {
        "CELLS", "TYPE", "FLAP_GATE", "RADIUS", "WIDTH", "HEIGHT", "LENGTH", "DARCY_FRICTION_FACTOR",
        "MANNINGS_COEFFICIENT", "INVERT_ELEVATIONS", "ENTRY_HEAD_LOSSES", "EXIT_HEAD_LOSSES", "OUTFLOW_ANGLES"};
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      *sc.diag.con.out << "WARNING: Card " << name << " not found\n";
      // Unlike the gate and weir blocks, this warning does not wait for a key.
      continue;
    }
    // Ensures that the arrays were sized for this number of culverts, and that there is at least
    // one, before any value is stored.
    require(sc, name, s.cv_type.size() == n && n > 0, "NUMBER_CULVERTS");
    CardItems it(sc, name);
    // Values come in pairs per culvert, the bay side first: for two culverts bay 1, sea 1, bay 2,
    // sea 2. f converts or limits each value on its way in.
    auto pairs = [&](Array1<real>& a, Array1<real>& b, auto f) {
      for (int i = 1; i <= n; ++i) {
        a[i] = f(it.number());
        b[i] = f(it.number());
      }
    };
    auto same = [](real x) { return x; };
    if (name == "CELLS")
      for (int i = 1; i <= n; ++i) {
        s.cv_cells(i, 1) = it.integer();
        s.cv_cells(i, 2) = it.integer();
      }
    else if (name == "TYPE")
      read_into(s.cv_type, n, [&] {
        const auto* r = choice_find(culvert_shape_card, it.word(37));
        return r ? r->value : culvert_shape_card.other_value;
      });
    else if (name == "FLAP_GATE")
      read_into(s.cv_flap, n, [&] { return it.word(37).rfind("ON", 0) == 0 ? FlapGate::fitted : FlapGate::none; });
    else if (name == "RADIUS")
      for (int i = 1; i <= n; ++i) {
        s.cv_radius[i] = it.number();
        // Radius and width are kept in step: a radius of 0.6 sets a width of 1.2, and the WIDTH
        // card does the reverse. When both cards are given, the later one decides.
        s.cv_width[i] = 2.0f * s.cv_radius[i];
      }
    else if (name == "WIDTH")
      for (int i = 1; i <= n; ++i) {
        s.cv_width[i] = it.number();
        s.cv_radius[i] = 0.5f * s.cv_width[i];
      }
    else if (name == "HEIGHT")
      read_into(s.cv_height, n, [&] { return it.number(); });
    else if (name == "LENGTH")
      read_into(s.cv_length, n, [&] { return it.number(); });
    else if (name == "DARCY_FRICTION_FACTOR")
      read_into(s.cv_darcy, n, [&] { return std::max(it.number(), 0.001f); });
    else if (name == "MANNINGS_COEFFICIENT")
      read_into(s.cv_manning, n, [&] { return std::max(it.number(), 0.001f); });
    else if (name == "INVERT_ELEVATIONS")
      pairs(s.cv_invert_bay, s.cv_invert_sea, same);
    else if (name == "ENTRY_HEAD_LOSSES")
      pairs(s.cv_entry_bay, s.cv_entry_sea, [](real x) { return std::max(x, 0.0f); });
    else if (name == "EXIT_HEAD_LOSSES")
      pairs(s.cv_exit_bay, s.cv_exit_sea, [](real x) { return std::max(x, 0.0f); });
    else if (name == "OUTFLOW_ANGLES")
      pairs(s.cv_angle_bay, s.cv_angle_sea, [](real x) { return x * kDegToRad; });
    // One check for the whole chain: a value more than the number of culverts calls for stops the
    // run, whichever card it stands on.
    it.done();
  }
}

// Rubble-mound dataset form; false when a line of the block was not a rubble-mound card.
bool rubble_mound_block(StructCards& sc) {
  StructRecord& s = sc.structs;
  s.rm_from_datasets = true;
  // Reading goes on after an unknown line, so the cards that follow it are still stored; only the
  // result tells the caller about it.
  bool all_known = true;
  std::string name;
  for (int line = 1; line <= 10 && block_card(sc, 34, name); ++line) {
    if (name == "RUBBLE_MOUND_END" || name == "END") break;
    // A card name selects the field its value goes to. The dataset names and the constant names do
    // not overlap, so at most one of the two pointers is set, and a line with neither is no
    // rubble-mound card.
    StructDataset* dset = name == "RUBBLE_MOUND_DATASET"               ? &s.rm_dset
                          : name == "ROCK_DIAMETER_DATASET"            ? &s.rm_diam_dset
                          : name == "STRUCTURE_POROSITY_DATASET"       ? &s.rm_poros_dset
                          : name == "STRUCTURE_BASE_DEPTH_DATASET"     ? &s.rm_base_dset
                          : name == "FORCHHEIMER_COEFF_METHOD_DATASET" ? &s.rm_meth_dset
                                                                       : nullptr;
    // The method constant is stored as a real like the others, which is also the type
    // struct_forchheimer takes it in.
    real* constant = name == "ROCK_DIAMETER_CONSTANT"          ? &s.rm_diam_const
                     : name == "STRUCTURE_POROSITY_CONSTANT"   ? &s.rm_poros_const
                     : name == "STRUCTURE_BASE_DEPTH_CONSTANT" ? &s.rm_base_const
                     : name == "FORCHHEIMER_COEFF_METHOD"      ? &s.rm_meth_const
                                                               : nullptr;
    if (dset) {
      CardItems it(sc, name);
      // A dataset card has two words, the file and then the path inside it, each cut to 200
      // characters.
      dset->file = it.word(200);
      dset->path = it.word(200);
    } else if (constant) {
      CardItems it(sc, name);
      *constant = it.number();
    } else {
      all_known = false;
    }
  }
  return all_known;
}

}  // namespace

namespace {

using CardEntry = CardTableEntry<StructCards, 1>;

// Gives a reader of a single-line card the signature the table calls. The reader is a template
// argument, so each one becomes a plain function of its own.
template <void (*Read)(StructCards&, const std::string&)>
void line_card(StructCards& sc, const std::string& card) {
  Read(sc, card);
}

// Drops the card name, as a block reads the names of its cards from the stream itself.
template <void (*Read)(StructCards&)>
void block(StructCards& sc, const std::string&) {
  Read(sc);
}

constexpr CardKind kList = CardKind::list, kBlock = CardKind::block;

// Joins each card name to its reader and to its description. struct_cards and struct_card_rows
// both work from this table, so a card added here is read and listed alike.
const std::array struct_card_table = std::to_array<CardEntry>({
    {{"TIDE_GATE"}, line_card<tide_gate_card>,
     {kList, "", nullptr, "structs.tg_cells",
      "Tide gates on one card: count, cell pointers, cells, distribution coefficients, then per gate "
      "orientation, two flow coefficients, opening height, bottom elevation and method"}},
    {{"TIDE_GATE_OPERATION_SCHEDULE"}, line_card<tide_gate_schedule_card>,
     {kList, "", nullptr, "structs.tg_optype",
      "Operation of the tide gates of a TIDE_GATE card: per gate a type and a control pointer, then the "
      "control values"}},
    {{"TIDE_GATE_BEGIN"}, block<tide_gate_block>,
     {kBlock, "", nullptr, "structs.tg_cells", "A tide gate, to TIDE_GATE_END, with its schedule block"}},
    {{"WEIR"}, line_card<weir_card>,
     {kList, "", nullptr, "structs.wr_cells",
      "Weirs on one card: count, cell pointers, cells, distribution coefficients, then per weir orientation, "
      "type, two flow coefficients, crest elevation and method"}},
    {{"WEIR_BEGIN"}, block<weir_block>, {kBlock, "", nullptr, "structs.wr_cells", "A weir, to WEIR_END"}},
    {{"CULVERT"}, line_card<culvert_card>,
     {kList, "", nullptr, "structs.cv_cells",
      "Culverts on one card: count, then per culvert two cells, type, flap gate, width, height, two inverts, "
      "length, four head losses, Darcy and Manning coefficients and two outflow angles (deg)"}},
    {{"CULVERT_BEGIN"}, block<culvert_block>,
     {kBlock, "", nullptr, "structs.cv_cells",
      "Culverts, to CULVERT_END: NUMBER_CULVERTS, then CELLS, TYPE, FLAP_GATE, RADIUS, WIDTH, HEIGHT, LENGTH, "
      "DARCY_FRICTION_FACTOR, MANNINGS_COEFFICIENT, INVERT_ELEVATIONS, ENTRY_HEAD_LOSSES, EXIT_HEAD_LOSSES, "
      "OUTFLOW_ANGLES with a value per culvert"}},
    {{"RUBBLE_MOUND"},
     [](StructCards& sc, const std::string& card) {
       // The single-line form gives no base depth, which every mound needs.
       card_stop(sc, card,
                 "Give rubble mounds in a RUBBLE_MOUND_BEGIN block (the single-line card has no base depth)");
     },
     {CardKind::none, "", nullptr, "", "Stops the run: rubble mounds are given in a RUBBLE_MOUND_BEGIN block"}},
    {{"RUBBLE_MOUND_BEGIN"}, [](StructCards& sc, const std::string&) { sc.taken = rubble_mound_block(sc); },
     {kBlock, "", nullptr, "structs.rm_dset",
      "Rubble mounds, to RUBBLE_MOUND_END: RUBBLE_MOUND_DATASET, and for rock diameter, porosity, base depth and "
      "Forchheimer method a _DATASET or a _CONSTANT card"}},
});

}  // namespace

// The order of the two operands matters: the handler may clear sc.taken while the table lookup
// runs, so it has to be read afterwards. False means either that the name is not in the table or
// that a rubble-mound block held an unknown line.
bool struct_cards(StructRecord& s, CardStream& card_unit, DiagRecord& d, const std::string& card_in) {
  StructCards sc{s, card_unit, d};
  return card_table_take(struct_card_table, sc, std::string(ftext::trim_right(card_in))) && sc.taken;
}

// The descriptions come from the same table that reads the cards, so the listing cannot name a
// card that is not read.
std::vector<CardRefRow> struct_card_rows() { return card_table_rows(struct_card_table); }

}  // namespace qel
