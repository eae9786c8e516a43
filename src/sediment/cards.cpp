// Sediment defaults and the sediment card reader: one table of card names (with their
// aliases) and handlers, the size-class block, and the cards that create size-class
// records or name percentile-diameter datasets.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "core/strutil.h"
#include "records/model.h"
#include "sediment/choices.h"
#include "sediment/sediment.h"

namespace qel {

namespace {

CardStream& cards_of(Model& m) { return m.run.card_unit; }

real read_number(Model& m, const std::string& card) { return card_read_number(m.diag, cards_of(m), card); }
int read_integer(Model& m, const std::string& card) { return card_read_integer(m.diag, cards_of(m), card); }
std::string read_word(Model& m, const std::string& card) { return card_read_word(m.diag, cards_of(m), card); }

// The value starts at 0, which is what the caller gets should the reader leave it untouched.
real read_scalar(Model& m, std::string_view default_unit, std::string_view stored_unit) {
  real v = 0.0f;
  card_read_scalar(m.diag, cards_of(m), default_unit, stored_unit, v);
  return v;
}

// Callers rely on this not coming back: they go on to use the value they have just rejected
// without a return of their own. The error call inside must therefore end the run.
[[noreturn]] void invalid_card(Model& m, const std::string& card, const std::string& why) {
  diag_print_error(m.diag, {"Invalid Card Specification: ", card, "  " + why, card_location(cards_of(m))});
}

// The first n characters of a word, blank-padded as a fixed-length text would be.
std::string head(std::string_view s, std::size_t n) {
  std::string h(s.substr(0, std::min(n, s.size())));
  h.resize(n, ' ');
  return h;
}

// A short word is padded before the comparison, so it does not match a longer pattern: CONSTANT
// matches CON over three characters, while CO becomes "CO " and does not. Case counts.
bool same_head(std::string_view a, std::string_view b, std::size_t n) { return head(a, n) == head(b, n); }

/// The n numbers after "NAME n" on the current card line; a line with fewer stops the run.
std::vector<real> read_list(Model& m, const std::string& card, int n) {
  CardStream& cs = cards_of(m);
  ftext::FreeReader r(cs.current());
  std::string name;
  int count = 0;
  // The reader starts at the beginning of the line, so the card name and the count have to be
  // consumed before the values. The count read here only moves the reader on; the caller's n sets
  // how many values follow.
  r.read(name);
  r.read(count);
  // A negative n gives an empty list instead of a huge unsigned size, and the loop below then does
  // not run.
  std::vector<real> v(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  for (int k = 0; k < n; ++k) {
    // The index k is also the number of values already read, so a line that promises 3 and holds 2
    // is reported as listing 2 of its 3 values.
    const int st = r.read(v[static_cast<std::size_t>(k)]);
    if (st == ftext::kReadMissing)
      card_value_error(m.diag, cs, card,
                       "The card lists " + std::to_string(k) + " of its " + std::to_string(n) + " values");
    if (st != ftext::kReadOk) card_value_error(m.diag, cs, card, "Value " + std::to_string(k + 1) + " is not a number");
    // Infinities and NaN have to stop here: a NaN would slip through later tests of the form v <
    // 0, because every such comparison with it is false.
    if (!std::isfinite(v[static_cast<std::size_t>(k)]))
      card_value_error(m.diag, cs, card, "Value " + std::to_string(k + 1) + " is not a finite number");
  }
  return v;
}

/// The count of a list card: a non-negative integer.
int read_count(Model& m, const std::string& card) {
  // Zero is accepted here. Cards that need more, such as the class limits with two and the
  // thickness list with one, test for it themselves afterwards.
  const int n = read_integer(m, card);
  if (n < 0) card_value_error(m.diag, cards_of(m), card, "The count must not be negative");
  return n;
}

// A grain size in mm beyond any boulder: a slip of the unit that would give fall
// velocities of kilometres a second.
void check_grain_size(Model& m, const std::string& card, real d_mm) {
  // The limit itself is accepted. Sizes are compared in mm, the unit in which the grain-size cards
  // store them, so this must run on the value as read and before any conversion to metres.
  if (d_mm > kMaxGrainSizeMm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", static_cast<double>(d_mm));
    card_value_error(m.diag, cards_of(m), card,
                     "Grain size " + std::string(text) + " mm is larger than 4096 mm (the largest boulders)");
  }
}

// ---- records ----------------------------------------------------------------------------

// The most size classes and bed layers the cards may describe: the output and hot-start
// datasets number them with two digits. Every class and layer costs a value in every
// cell for each of the other's entries, so that larger counts could exhaust the memory.
constexpr int kMaxSizeClasses = 99;
constexpr int kMaxBedLayers = 99;

// The count is a long long so that a caller can pass nsed + 1LL or a limit count less 1LL and have
// the sum done without int overflow before it is compared.
void check_class_bound(Model& m, const std::string& card, long long nsed) {
  if (nsed > kMaxSizeClasses)
    card_value_error(m.diag, cards_of(m), card,
                     "The card asks for " + std::to_string(nsed) + " size classes; at most " +
                         std::to_string(kMaxSizeClasses) + " are allowed");
}

void check_layer_bound(Model& m, const std::string& card, long long nlay) {
  if (nlay > kMaxBedLayers)
    card_value_error(m.diag, cards_of(m), card,
                     "The card asks for " + std::to_string(nlay) + " bed layers; at most " +
                         std::to_string(kMaxBedLayers) + " are allowed");
}

// A count below the records already made would drop records the cards described.
void check_class_count(Model& m, const std::string& card, int nsed) {
  // The comparison is with the records held and not with nsed, which the class-number card may
  // have raised without making records. With two records held a count of 1 stops and a count of 2
  // passes. It has to run before the resize, which would cut the array.
  if (nsed < m.sed.size_class.size())
    invalid_card(m, card,
                 "Sets " + std::to_string(nsed) + " size classes after " +
                     std::to_string(m.sed.size_class.size()) + " were described");
}

void check_layer_count(Model& m, const std::string& card, int nlay) {
  // The same rule for layers: nlay may be lowered as long as no existing record is lost, so a
  // count that was set without records does not block a smaller one.
  if (nlay < m.sed.bed_layer.size())
    invalid_card(m, card,
                 "Sets " + std::to_string(nlay) + " bed layers after " + std::to_string(m.sed.bed_layer.size()) +
                     " were described");
}

void check_fall_velocity(const SedRecord& s, DiagRecord& d) {
  // Tests the count rather than the records, so a class number of 2 is enough to refuse the
  // single-velocity card even before a class has been described.
  if (s.nsed > 1) diag_print_error(d, {"Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes"});
}

// Shared by the diameter list and both kinds of fraction list. The message names the diameter card
// even when it is the number of fractions that disagrees with the class count.
void diameter_count_error(Model& m) {
  diag_print_error(m.diag, {"Number of sediment classes is defined incorrectly",
                            "  Check card: SEDIMENT_SIZE_CLASS_DIAMETER", card_location(cards_of(m))});
}

// ---- settings cards ---------------------------------------------------------------------

using R = SedRecord;

// Given as a template argument to the generic card handlers, so that a table entry needs no more
// than a member pointer to say which field it fills.
R& sed_of(Model& m) { return m.sed; }
template <real R::*F>
constexpr auto number = card_number<sed_of, F, Model>;
template <bool R::*F>
constexpr auto on_off = card_on_off<sed_of, F, Model>;

// One handler per length field, chosen by the member pointer. The value is stored as read, without
// a range check, so a field that needs limits has its own handler instead.
template <real R::*F>
void metres(Model& m, const std::string&) {
  m.sed.*F = read_scalar(m, "m", "m");
}

template <real R::*F>
void seconds(Model& m, const std::string&) {
  m.sed.*F = read_scalar(m, "s", "s");
}

// The value on the line is not even read, so a malformed number after one of these names goes
// unnoticed, in contrast to the ignored list cards further down.
void accept(Model&, const std::string&) {}

void formulation(Model& m, const std::string& card) {
  const SedFormulationRow* r = choice_find(sed_formulation_card, read_word(m, card));
  // An unknown word leaves both the formulation and the transport formula as they were.
  if (r == nullptr) return;
  if (r->refused) diag_print_error(m.diag, {"A-D model is currently not supported in the inline model"});
  // A value-initialized formula marks a row that names none. Rows with a formula overwrite an
  // earlier transport-formula card, and a later transport-formula card overwrites theirs, so the
  // order of the cards decides.
  if (r->formula != TransportFormula{}) m.sed.transport_formula = r->formula;
  m.sed.sed_formulation = r->value;
}

void hardbottom_dataset(Model& m, const std::string&) {
  SedRecord& s = m.sed;
  card_read_dataset(m.diag, cards_of(m), m.grid.grid_file, m.run.flow_path, s.hardbottom_file, s.hardbottom_path);
  // The first four characters decide, as written: a path that starts with NONE leaves the hard
  // bottom off, and another path turns it on.
  s.hardbottom_on = head(s.hardbottom_path, 4) != "NONE";
}

void morph_accel(Model& m, const std::string& card) {
  const real v = read_number(m, card);
  // The small margins absorb 32-bit rounding around 0 and 1. So 0.5 and -1 stop the run, while
  // 0.9999995 passes as 1 and 1e-7 passes as 0.
  if (v < 0.0f || (v > 1e-6f && v < 0.999999f))
    diag_print_error(m.diag, {"Invalid value for morphologic acceleration factor",
                              "  Must be larger than 1.0 or equal to 0.0", card_location(cards_of(m))});
  // The automatic iteration count grows with the factor: far above any used in practice
  // a single step would iterate for days.
  card_check_range(m.diag, cards_of(m), card, v, {0.0, 10000.0});
  // The value is kept and only reported: 50 is stored as 50 with a warning, whereas more than
  // 10000 has already been refused above.
  if (v > 30.0f) {
    diag_print_warning(m.diag, {"Morphologic acceleration factor set above", "   the recommended upper limit of 30"});
    m.sed.morfac = v;
    return;
  }
  m.sed.morfac = std::max(v, 0.0f);
}

void transport_formula(Model& m, const std::string& card) {
  // A word that is not in the list changes nothing, so the default or the formula of an earlier
  // card stays in force.
  if (const TransportFormulaRow* r = choice_find(transport_formula_card, read_word(m, card)))
    m.sed.transport_formula = r->value;
}

void density(Model& m, const std::string&) { m.sed.rhosed = read_scalar(m, "kg/m^3", "kg/m^3"); }

void porosity(Model& m, const std::string& card) {
  const real v = read_number(m, card);
  // The bed's solid fraction 1 - porosity divides every bed change.
  card_check_range(m.diag, cards_of(m), card, v, {0.0, 1.0, false, true});
  const std::string value = "  Porosity: " + ftext::list_field(v);
  // Both warnings leave the value as given: 0.25 is reported and still stored as 0.25. The limits
  // 0.3 and 0.46 themselves pass silently.
  if (v < 0.3f)
    diag_print_warning(m.diag, {"Extremely low sediment porosity specified", value, "  Consider using a larger value",
                                "  Note: The sediment porosity is not a calibration parameter"});
  else if (v > 0.46f)
    diag_print_warning(m.diag, {"Extremely high sediment porosity specified", value,
                                "  Note: The sediment porosity is not a calibration parameter"});
  m.sed.porosity = v;
}

void corey_shape(Model& m, const std::string& card) {
  const real v = read_number(m, card);
  if (v > 1.0f) {
    diag_print_warning(m.diag, {"Corey shape factor cannot be greater than 1.0", "  Setting to 1.0"});
    m.sed.corey_shape = 1.0f;
    return;
  }
  // The message shows the value as read, before the floor is applied: 0.05 is reported as 0.05 and
  // stored as 0.1. Between 0.3 and 1 the value is stored without a message.
  if (v < 0.3f)
    diag_print_warning(m.diag,
                       {"Relatively small Corey shape factor specified", "  Corey Shape Factor: " + ftext::list_field(v)});
  m.sed.corey_shape = std::max(v, 0.1f);
}

void btk_constant(Model& m, const std::string& card) {
  real v = read_number(m, card);
  if (v > 1.0f) {
    diag_print_warning(m.diag, {"Total-load correction factor set larger than 1.0", "  Limiting to 1.0"});
    v = 1.0f;
  } else if (v < 0.01f) {
    diag_print_warning(m.diag, {"Total-load correction factor set to unrealistically ", "  small value lower than 0.01",
                                "  Limiting to 0.01"});
    v = 0.01f;
  }
  // Giving the constant also selects the constant method. The concentration-profile card sets the
  // same method field, so whichever of the two cards comes later decides how the factor is found.
  m.sed.btk_const = v;
  m.sed.btk_method = BtkMethod::constant;
}

void conc_profile(Model& m, const std::string& card) {
  const ConcProfileRow* r = choice_find(conc_profile_card, read_word(m, card));
  // An unknown word does not keep the earlier profile here but takes the fallback row. The row is
  // used without a null test, so the profile table must hold a row for the fallback value.
  if (r == nullptr) r = choice_row(conc_profiles, conc_profile_card.other_value);
  m.sed.conc_profile = r->value;
  m.sed.btk_method = r->btk;
}

void repose_angle(Model& m, const std::string&) {
  SedRecord& s = m.sed;
  s.repose_angle = read_scalar(m, "deg", "deg");
  // The margin lets an angle a rounding error short of 90 count as 90. At 5 degrees or less only a
  // warning is given and the avalanching switch stays as it was; angles in between turn it on,
  // even after a card that turned it off.
  if (s.repose_angle + 1e-5f >= 90.0f) {
    s.avalanching = false;
  } else if (s.repose_angle <= 5.0f) {
    diag_print_warning(m.diag,
                       {"Small input avalanching bed-slope angle:", "Repose angle: " + ftext::list_field(s.repose_angle)});
  } else {
    s.avalanching = true;
  }
}

void aval_iterations(Model& m, const std::string& card) { m.sed.aval_max_iter = read_integer(m, card); }

void bedslope_diffusion(Model& m, const std::string& card) {
  m.sed.bedslope_diff_coef = read_number(m, card);
  // The flag is cleared here but not set, so a coefficient of 1e-4 or more leaves the current
  // state of the switch alone.
  if (m.sed.bedslope_diff_coef < 1e-4f) m.sed.bedslope_diffusion = false;
}

void bedslope_formulation(Model& m, const std::string& card) {
  if (const auto* r = choice_find(bedslope_formula_card, read_word(m, card))) m.sed.bedslope_formula = r->value;
}

void bedslope_bed(Model& m, const std::string& card) {
  // Values outside the range are moved to its nearer end without a message: -1 becomes 0 and 5
  // becomes 4.
  m.sed.bedslope_coef_bed = std::min(std::max(read_number(m, card), 0.0f), 4.0f);
}

void bedslope_susp(Model& m, const std::string& card) {
  m.sed.bedslope_coef_susp = std::min(std::max(read_number(m, card), 0.0f), 0.06f);
}

void schmidt(Model& m, const std::string& card) {
  m.sed.schmidt_number = read_number(m, card);
  // This card and the constant-coefficient card below set the same switch in opposite directions.
  // If both are present the later one decides, though both numbers stay stored.
  m.sed.const_mixing = false;
}

void mixing_coefficient(Model& m, const std::string& card) {
  m.sed.mixing_coef = read_number(m, card);
  m.sed.const_mixing = true;
}

void inflow_bc(Model& m, const std::string& card) {
  const SedInflowRow* r = choice_find(sed_inflow_card, read_word(m, card));
  if (r == nullptr) return;
  m.sed.sed_inflow_mode = r->value;
  // Rows marked clear zero the loading factor as well as setting the mode. A loading-factor card
  // that comes later puts a new factor in its place, so the order of the two matters.
  if (r->clear) m.sed.sed_inflow_factor = 0.0f;
}

void morph_during_ramp(Model& m, const std::string&) {
  card_read_boolean(m.diag, cards_of(m), m.sed.morph_active);
  // The ramp length is copied as it stands when this card is read. A start-time card that follows
  // replaces it, and with the switch ON the start time is left alone.
  if (!m.sed.morph_active) m.sed.morph_start_hrs = m.hydro.time.ramp_duration;
}

void morph_start(Model& m, const std::string&) {
  // The value is read in days and kept in hours, so 2 becomes 48. Negative times become 0, the
  // start of the run.
  m.sed.morph_start_hrs = std::max(read_scalar(m, "days", "hours"), 0.0f);
}

void bed_comp_start(Model& m, const std::string&) {
  m.sed.bed_comp_start_hrs = std::max(read_scalar(m, "days", "hours"), 0.0f);
}

void hiding_formula(Model& m, const std::string& card) {
  const std::string w = read_word(m, card);
  const HidingFormulaRow* r = choice_find(hiding_formula_card, w);
  if (r == nullptr) diag_print_warning(m.diag, {"Invalid Sediment Hiding and Exposure Formula: ", w});
  // Unlike most word cards, an unknown word here does not keep the earlier setting: it is reported
  // and replaced by the fallback formula.
  m.sed.hiding_formula = r ? r->value : hiding_formula_card.other_value;
}

void hiding_coefficient(Model& m, const std::string& card) {
  m.sed.hiding_coef = std::max(std::min(read_number(m, card), 10.0f), 0.0f);
}

void hiding_maximum(Model& m, const std::string&) { m.sed.hiding_max = read_scalar(m, " ", " "); }

void mixlay_formulation(Model& m, const std::string& card) {
  // Three characters are compared, so CON and CONSTANT both select the fixed thickness. Another
  // word clears the switch, even when a thickness card has set it before.
  m.sed.mixlay_const = same_head(read_word(m, card), "CON", 3);
}

void mixlay_thickness(Model& m, const std::string&) {
  m.sed.mixlay_thick = read_scalar(m, "m", "m");
  // A thickness implies the constant formulation, so this card is enough by itself unless a
  // formulation card after it says otherwise.
  m.sed.mixlay_const = true;
}

void adapt_method_total(Model& m, const std::string& card) {
  if (const auto* r = choice_find(adapt_total_card, read_word(m, card))) m.sed.adapt_method_total = r->value;
}

void adapt_length_total(Model& m, const std::string&) {
  SedRecord& s = m.sed;
  const real len = read_scalar(m, "m", "m");
  s.adapt_len_total = len;
  // Negative lengths serve as codes, tested with a margin. A value within 0.1 of -1 takes the
  // larger of the bed and suspended lengths, and one below -1.9 their weighted mean; the code
  // itself stays in adapt_len_total. What is left below 0.1 becomes a constant length of 0.1, so
  // 0.05 gives 0.1 while 25 stays 25.
  if (std::fabs(1.0f + len) < 0.1f) {
    s.adapt_method_total = AdaptTotal::max_bed_susp_length;
  } else if (len < -1.9f) {
    s.adapt_method_total = AdaptTotal::wght_avg_bed_susp_length;
  } else if (len < 0.1f) {
    s.adapt_method_total = AdaptTotal::constant_length;
    s.adapt_len_total = 0.1f;
  } else {
    s.adapt_method_total = AdaptTotal::constant_length;
  }
}

void adapt_time_total(Model& m, const std::string&) {
  m.sed.adapt_time_total = read_scalar(m, "s", "s");
  // The time implies its method, just as a positive length does. The last of the total-load
  // method, length and time cards therefore decides which of them applies.
  m.sed.adapt_method_total = AdaptTotal::constant_time;
}

void adapt_length_dataset(Model& m, const std::string&) {
  // Only the file and path are recorded; the adaptation method is left as the other cards set it.
  card_read_dataset(m.diag, cards_of(m), m.grid.grid_file, m.run.flow_path, m.sed.adapt_len_file,
                    m.sed.adapt_len_path);
}

void adapt_method_susp(Model& m, const std::string& card) {
  if (const auto* r = choice_find(adapt_susp_card, read_word(m, card))) m.sed.adapt_method_susp = r->value;
}

// The suspended-load method by its number; another number is passed over.
void adapt_coef_method_susp(Model& m, const std::string& card) {
  const int i = read_integer(m, card);
  // A coef_number of 0 marks a method that cannot be chosen by number, so a card value of 0
  // matches no row instead of picking one of those.
  for (const AdaptSuspRow& r : adapt_susps)
    if (r.coef_number != 0 && r.coef_number == i) m.sed.adapt_method_susp = r.value;
}

void adapt_coefficient_susp(Model& m, const std::string& card) {
  m.sed.adapt_coef_susp = std::max(read_number(m, card), 0.0f);
}

void adapt_method_bed(Model& m, const std::string& card) {
  if (const auto* r = choice_find(adapt_bed_card, read_word(m, card))) m.sed.adapt_method_bed = r->value;
}

void adapt_length_bed(Model& m, const std::string&) {
  SedRecord& s = m.sed;
  const real v = read_scalar(m, "m", "m");
  // A negative value means a number of water depths. A positive one does too when an earlier card
  // has already chosen the depth-dependent method, so the order of the two cards changes the
  // meaning: 5 is 5 metres without that card and 5 depths after it.
  if (v < 0.0f || s.adapt_method_bed == AdaptBed::depth_dependant) {
    s.adapt_len_bed = std::fabs(v);
    s.adapt_method_bed = AdaptBed::depth_dependant;
    // The factor has a floor of 0.1 and the stored length has none: -0.05 leaves a length of 0.05
    // and a factor of 0.1.
    s.adapt_depth_factor_bed = std::max(std::fabs(v), 0.1f);
  } else {
    s.adapt_len_bed = v;
    s.adapt_method_bed = AdaptBed::constant_length;
  }
}

void adapt_depth_factor_bed(Model& m, const std::string& card) {
  // The sign is dropped, so -3 and 3 both mean three depths, and the method is switched to
  // depth-dependent whatever it was before.
  m.sed.adapt_depth_factor_bed = std::max(std::fabs(read_number(m, card)), 0.1f);
  m.sed.adapt_method_bed = AdaptBed::depth_dependant;
}

void max_iterations(Model& m, const std::string& card) { m.sed.sed_max_iter = std::max(read_integer(m, card), 5); }

void solver_iterations(Model& m, const std::string& card) {
  // Counts under 5 are raised to 5 without a message. Both arrays then get the same number at the
  // same entry, so the working count and its base start out equal.
  const int n = std::max(read_integer(m, card), 5);
  m.solver.solver_iters[4] = n;
  m.solver.solver_iters_base[4] = n;
}

// Accepted and without effect; the values are still read, so that a malformed line stops.
void ignored_values(Model& m, const std::string& card, int count) {
  const int i = read_integer(m, card);
  // The 1 stands where read_list expects the count and is skipped there, so the values begin right
  // after it. With another number the rest of the line is not looked at.
  if (i == 1) read_list(m, card, count);
}

void cohesive(Model& m, const std::string& card) { ignored_values(m, card, 19); }
void cohesive_simple(Model& m, const std::string& card) { ignored_values(m, card, 8); }
// The expected number of values grows with the layer count known at this point: 3 layers give 6 +
// 3 + 1 + 4 = 14. Cards that change nlay therefore have to come first for the count to fit the
// line.
void consolidation(Model& m, const std::string& card) { ignored_values(m, card, 6 + m.sed.nlay + 1 + 4); }

// "NAME file path": two texts as written.
void file_and_path(Model& m, const std::string& card, std::string& file, std::string& path) {
  ftext::FreeReader r(cards_of(m).current());
  std::string name;
  r.read(name);
  // The file is required, and a blank one counts as missing. The path is optional and becomes
  // empty when it cannot be read, so a caller has to expect an empty one.
  if (r.read(file, 200) != ftext::kReadOk || trim_trailing(file).empty()) card_missing_value(m.diag, cards_of(m), card);
  if (r.read(path, 200) != ftext::kReadOk) path.clear();
  file = trim_trailing(file);
  path = trim_trailing(path);
}

void source_string(Model& m, const std::string& card) {
  std::string path;
  file_and_path(m, card, m.sed.sed_source_file, path);
  // The path and the file are appended together and the count is raised by one, so that entry i of
  // both lists describes the same source. The single file field keeps the file of the last card.
  m.sed.sed_source_strings.push_back(path);
  m.sed.sed_source_files.push_back(m.sed.sed_source_file);
  m.sed.nsed_source += 1;
}

void flux_string(Model& m, const std::string& card) {
  std::string path;
  file_and_path(m, card, m.sed.sed_flux_file, path);
  // Same scheme as for the sources: strings, files and count must be extended together, or an
  // index would pair a cellstring with the wrong file.
  m.sed.sed_flux_strings.push_back(path);
  m.sed.sed_flux_files.push_back(m.sed.sed_flux_file);
  m.sed.nsed_flux += 1;
}

// ---- size-class and grain-size cards -----------------------------------------------------

void fall_velocity_formula(Model& m, const std::string& card) {
  const auto* r = choice_find(fall_velocity_card, read_word(m, card));
  if (r == nullptr) return;
  // Only records that exist now are changed. A class made by a later card starts with the initial
  // mode of its record, so this card belongs after the classes it is meant for.
  for (SedSizeClass& c : m.sed.size_class) c.fall_mode = r->value;
}

void fall_velocity(Model& m, const std::string& card) {
  check_fall_velocity(m.sed, m.diag);
  const real w = read_scalar(m, "m/s", "m/s");
  // Both checks come before the counts are set to 1, so a run that has described more classes or
  // layers stops instead of losing them in the resize below.
  check_class_count(m, card, 1);
  check_layer_count(m, card, 1);
  m.sed.nlay = 1;
  m.sed.nsed = 1;
  sed_size_class_grow(m.sed);
  // The velocity and the mode belong together: without the given mode the number would be stored
  // while the record still asked for a formula.
  m.sed.size_class[1].fall_velocity = w;
  m.sed.size_class[1].fall_mode = FallVelocity::given;
}

void fall_velocities(Model& m, const std::string& card) {
  const int n = read_count(m, card);
  check_class_bound(m, card, n);
  check_class_count(m, card, n);
  // The list is read before nsed changes, so a short or malformed line stops with the record
  // untouched.
  const std::vector<real> v = read_list(m, card, n);
  m.sed.nsed = n;
  sed_size_class_grow(m.sed);
  // Values go to the classes in the order written, without sorting: the list counts from 0 and the
  // records from 1, so v[0] belongs to class 1. The diameter lists are sorted on their own, so the
  // velocities have to be written in order of increasing diameter.
  for (int k = 1; k <= n; ++k) m.sed.size_class[k].fall_velocity = v[static_cast<std::size_t>(k - 1)];
  for (SedSizeClass& c : m.sed.size_class) c.fall_mode = FallVelocity::given;
}

void size_class_block(Model& m, const std::string&) { sed_size_class_block(m); }

// The three single-grain-size cards, which share one reader.
enum class GrainSizeCard { constant, sediment, transport };

void grain_size(Model& m, const std::string& card, GrainSizeCard kind) {
  SedRecord& s = m.sed;
  const real d = read_scalar(m, "mm", "mm");
  // All checks run before the first assignment. The counts then go to one class and one layer and
  // the records are made, since size_class[1] is written right after.
  check_grain_size(m, card, d);
  check_class_count(m, card, 1);
  check_layer_count(m, card, 1);
  s.sed_grain_size = d;
  s.nsed = 1;
  s.nlay = 1;
  sed_size_class_grow(s);
  sed_bed_layer_grow(s);
  s.size_class[1].diameter = d;
  s.singlesize = true;
  // The constant card rules out a varying median and a dataset for it. The sediment card clears
  // var_d50 but leaves d50_from_dataset alone, and a D50 dataset card read later sets var_d50
  // again. The transport card asks for a varying median that does not come from a dataset.
  switch (kind) {
    case GrainSizeCard::constant:
      s.const_grain_given = true;
      s.var_d50 = false;
      s.d50_from_dataset = false;
      break;
    case GrainSizeCard::sediment: s.var_d50 = false; break;
    case GrainSizeCard::transport:
      s.var_d50 = true;
      s.transport_grain_given = true;
      s.d50_from_dataset = false;
      break;
  }
}

void constant_grain_size(Model& m, const std::string& card) { grain_size(m, card, GrainSizeCard::constant); }
void sediment_grain_size(Model& m, const std::string& card) { grain_size(m, card, GrainSizeCard::sediment); }
void transport_grain_size(Model& m, const std::string& card) { grain_size(m, card, GrainSizeCard::transport); }

void size_class_number(Model& m, const std::string& card) {
  // A count of 0 or less is taken as 1. Only the number is stored; the records are made by the
  // first later card that calls sed_size_class_grow.
  const int n = std::max(read_integer(m, card), 1);
  check_class_bound(m, card, n);
  check_class_count(m, card, n);
  m.sed.nsed = n;
}

// Stream output keeps six significant digits, so a tiny value stays readable in a message: 1e-07
// appears as such, where std::to_string would print 0.000000.
std::string number_text(real v) {
  std::ostringstream t;
  t << v;
  return t.str();
}

// A class diameter of 0 gives class limits of 0 and no transport capacity: every
// diameter and limit on the cards is a positive size.
void check_diameters(Model& m, const std::string& card, const std::vector<real>& d) {
  // The test is written as not greater than zero so that a NaN fails it too. Positions are
  // reported from 1, as the user counts them on the card.
  for (std::size_t k = 0; k < d.size(); ++k)
    if (!(d[k] > 0.0f))
      card_value_error(m.diag, cards_of(m), card,
                       "Diameter " + std::to_string(k + 1) + " is not positive: " + number_text(d[k]));
  for (real dk : d) check_grain_size(m, card, dk);
}

// Diameters sorted in increasing order into classes 1..n, as given diameters.
void store_diameters(SedRecord& s, std::vector<real> d) {
  sort_index(static_cast<int>(d.size()), d.data());
  for (int k = 1; k <= static_cast<int>(d.size()); ++k) {
    s.size_class[k].diameter = d[static_cast<std::size_t>(k - 1)];
    s.size_class[k].diam_mode = ClassDiameter::diameter;
  }
  s.singlesize = false;
}

void multiple_grain_sizes(Model& m, const std::string& card) {
  const int n = read_count(m, card);
  check_class_bound(m, card, n);
  // Only existing records limit the count here. A larger number set earlier by the class-number
  // card is simply lowered, which the card for class diameters below does not allow.
  check_class_count(m, card, n);
  std::vector<real> d = read_list(m, card, n);
  check_diameters(m, card, d);
  m.sed.nsed = n;
  sed_size_class_grow(m.sed);
  store_diameters(m.sed, std::move(d));
}

void size_class_diameters(Model& m, const std::string& card) {
  const int n = read_count(m, card);
  check_class_bound(m, card, n);
  // A count below nsed stops even if no class has been described yet, so after a class number of 5
  // a list of 3 diameters is refused. A longer list raises nsed instead.
  if (n < m.sed.nsed) diameter_count_error(m);
  std::vector<real> d = read_list(m, card, n);
  check_diameters(m, card, d);
  check_class_count(m, card, n);
  m.sed.nsed = n;
  sed_size_class_grow(m.sed);
  store_diameters(m.sed, std::move(d));
}

void size_class_limits(Model& m, const std::string& card) {
  const int nlim = read_count(m, card);
  if (nlim < 2) card_value_error(m.diag, cards_of(m), card, "At least two class limits are needed");
  // Limits bound one class fewer than their number, so 100 limits make the 99 classes allowed. The
  // same reduction gives the count checked and stored below.
  check_class_bound(m, card, nlim - 1LL);
  std::vector<real> d = read_list(m, card, nlim);
  check_diameters(m, card, d);
  check_class_count(m, card, nlim - 1);
  m.sed.nsed = nlim - 1;
  sed_size_class_grow(m.sed);
  // Sorting first gives each class its lower limit before its upper one, and neighbours share a
  // limit: 0.4, 0.1 and 0.2 become the classes 0.1 to 0.2 and 0.2 to 0.4.
  sort_index(nlim, d.data());
  for (int k = 1; k <= m.sed.nsed; ++k) {
    SedSizeClass& c = m.sed.size_class[k];
    c.diam_lower = d[static_cast<std::size_t>(k - 1)];
    c.diam_upper = d[static_cast<std::size_t>(k)];
    c.diam_mode = ClassDiameter::limits;
  }
  m.sed.singlesize = false;
}

// ---- percentile datasets -----------------------------------------------------------------

// Gives every layer the dataset of percentile p.
void percentile_to_layers(Model& m, const std::string& card, int p, const std::string& file,
                          const std::string& path, bool card_form) {
  // Slot 0 means that no slot exists for this percentile, so it has to be refused before it is
  // used as an index.
  const int slot = pct_index(p);
  if (slot == 0) invalid_card(m, card, "Percentile " + std::to_string(p) + " is not one of the known percentiles");
  // Only the named percentile card turns on the varying median; the same percentile given through
  // the custom dataset card leaves the switch alone.
  if (card_form && p == 50) m.sed.var_d50 = true;
  m.sed.nlay = std::max(m.sed.nlay, 1);
  sed_bed_layer_grow(m.sed);
  // The layers present now receive the dataset. A layer added by a later card starts without it,
  // so cards that raise the layer count should come before this one.
  for (SedBedLayer& l : m.sed.bed_layer) {
    SedPctSlot& s = l.pct(slot);
    s.file = file;
    s.path = path;
    s.given = true;
  }
}

void custom_dataset(Model& m, const std::string& card) {
  std::string file, path;
  card_read_dataset(m.diag, cards_of(m), m.grid.grid_file, m.run.flow_path, file, path);
  const std::string p = trim_trailing(path);
  // The length is tested first, so the two index expressions cannot run before the start of a
  // short path. Trailing blanks are already gone, or the digits would not be last.
  const bool two_digits = p.size() >= 2 && std::isdigit(static_cast<unsigned char>(p[p.size() - 2])) &&
                          std::isdigit(static_cast<unsigned char>(p[p.size() - 1]));
  if (!two_digits) invalid_card(m, card, "The dataset path must end in the two digits of its percentile");
  // A path that ends in D50 gives 50. The conversion cannot fail because both characters were
  // found to be digits.
  percentile_to_layers(m, card, std::stoi(p.substr(p.size() - 2)), file, p, false);
}

// "Dpp_DATASET": true when the card has that form and was taken.
bool percentile_card(Model& m, const std::string& card) {
  // Three characters and the eight of _DATASET make 11, the shortest name of this form. Testing
  // the length first also keeps the digit positions inside the text.
  if (card.size() < 11 || card.compare(3, 8, "_DATASET") != 0) return false;
  if (!std::isdigit(static_cast<unsigned char>(card[1])) || !std::isdigit(static_cast<unsigned char>(card[2])))
    return false;
  // D05 gives 0 * 10 + 5 = 5 and D90 gives 90. An unknown percentile stops the run here, before
  // the dataset is read, and is not handed back as a card of another kind.
  const int p = (card[1] - '0') * 10 + (card[2] - '0');
  if (pct_index(p) == 0) invalid_card(m, card, "Percentile " + std::to_string(p) + " is not one of the known percentiles");
  std::string file, path;
  card_read_dataset(m.diag, cards_of(m), m.grid.grid_file, m.run.flow_path, file, path);
  percentile_to_layers(m, card, p, file, path, true);
  return true;
}

// ---- bed-layer cards ----------------------------------------------------------------------

// Every layer flagged as specified (a later block for one of them stops).
void specify_all_layers(SedRecord& s) {
  // A block opened later for a layer that exists now will find the flag and stop. Layers added
  // after this call are not flagged and can still be described.
  for (SedBedLayer& l : s.bed_layer) l.specified = true;
}

// Limits the deviation to 1.1 through 10: 0.5 becomes 1.1 and 20 becomes 10, without a message.
// The card and the block line both use it, so they accept the same range.
real clamped_sigma(real v) { return std::min(std::max(v, 1.1f), 10.0f); }

void bed_composition_input(Model& m, const std::string& card) {
  SedRecord& s = m.sed;
  const std::string w = read_word(m, card);
  // At least one layer must exist before layer 1 is written; the call turns a layer count of 0
  // into 1.
  sed_bed_layer_grow(s);
  if (const auto* r = choice_find(layer_composition_card, w)) s.bed_layer[1].comp_mode = r->value;
  // Runs for an unknown word as well: layer 1 then keeps its mode, and the other layers take that
  // mode over.
  for (SedBedLayer& l : s.bed_layer) l.comp_mode = s.bed_layer[1].comp_mode;
  specify_all_layers(s);
  s.singlesize = false;
}

void bed_fraction_dataset(Model& m, const std::string&) {
  SedRecord& s = m.sed;
  std::string file, path;
  card_read_dataset(m.diag, cards_of(m), m.grid.grid_file, m.run.flow_path, file, path);
  sed_bed_layer_grow(s);
  // The same file and path go to every layer, together with the mode that makes the composition
  // come from a dataset. Storing the path alone would leave an earlier mode in force.
  for (SedBedLayer& l : s.bed_layer) {
    l.frac_file = file;
    l.frac_path = path;
    l.comp_mode = LayerComposition::fractions_dataset;
  }
  specify_all_layers(s);
  s.singlesize = false;
}

void standard_deviation(Model& m, const std::string&) {
  SedRecord& s = m.sed;
  sed_bed_layer_grow(s);
  const real v = clamped_sigma(read_scalar(m, "mm", "mm"));
  for (SedBedLayer& l : s.bed_layer) {
    l.sigma = v;
    // The deviation brings its mode with it, so an earlier choice of fractions or of a dataset
    // gives way to a composition from the median and this value.
    l.comp_mode = LayerComposition::d50_sigma;
  }
  specify_all_layers(s);
}

void size_class_fractions(Model& m, const std::string& card) {
  SedRecord& s = m.sed;
  const int n = read_count(m, card);
  // As with the class diameters, the list may raise the class count but not go below it. No
  // size-class record is made here for an added class; that is left to the cards that call
  // sed_size_class_grow.
  if (n < s.nsed) diameter_count_error(m);
  check_class_bound(m, card, n);
  const std::vector<real> v = read_list(m, card, n);
  s.nsed = n;
  sed_bed_layer_grow(s);
  s.bed_layer[1].fractions.assign(n, 0.0f);
  for (int k = 1; k <= n; ++k) s.bed_layer[1].fractions[k] = v[static_cast<std::size_t>(k - 1)];
  for (SedBedLayer& l : s.bed_layer) l.comp_mode = LayerComposition::size_class_fractions;
  specify_all_layers(s);
}

void thickness_input(Model& m, const std::string& card) {
  SedRecord& s = m.sed;
  // The loop covers the layers that exist at this point and makes none itself, so before any layer
  // is described the word has no effect on thickness modes.
  if (const auto* r = choice_find(layer_thickness_card, read_word(m, card)))
    for (SedBedLayer& l : s.bed_layer) l.thick_mode = r->value;
  s.singlesize = false;
}

void thickness_dataset(Model& m, const std::string&) {
  SedRecord& s = m.sed;
  sed_bed_layer_grow(s);
  std::string file, path;
  card_read_dataset(m.diag, cards_of(m), m.grid.grid_file, m.run.flow_path, file, path);
  // Each layer receives the same dataset and the mode that selects it. A constant thickness stored
  // before stays in the record, and a later constant-thickness card makes it count again with its
  // own value.
  for (SedBedLayer& l : s.bed_layer) {
    l.thick_file = file;
    l.thick_path = path;
    l.thick_mode = LayerThickness::layer_dataset;
  }
  s.singlesize = false;
}

void layers_max_number(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  if (n < 1) card_value_error(m.diag, cards_of(m), card, "At least one bed layer is needed");
  check_layer_bound(m, card, n);
  // Lowering nlay is fine while no record is lost, so this runs before the assignment and the
  // resize that follows it.
  check_layer_count(m, card, n);
  m.sed.nlay = n;
  sed_bed_layer_grow(m.sed);
}

void layers_number(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  if (n < 0) card_value_error(m.diag, cards_of(m), card, "The count must not be negative");
  check_layer_bound(m, card, n);
  // Sets how many layers count as listed, not how many exist. The next bed-layer block takes the
  // number after it, so a 2 here makes that block describe layer 3 unless it names its own number.
  m.sed.nlay_list = n;
}

void layers_constant_thickness(Model& m, const std::string& card) {
  SedRecord& s = m.sed;
  // The records are made before the loop that fills them. Layers that come into being later are
  // not covered by this thickness.
  sed_bed_layer_grow(s);
  const real t = read_number(m, card);
  if (t < 0.0f) card_value_error(m.diag, cards_of(m), card, "A layer thickness must not be negative");
  for (SedBedLayer& l : s.bed_layer) {
    l.thickness = t;
    l.thick_mode = LayerThickness::constant;
  }
}

void layer_thickness_list(Model& m, const std::string& card) {
  SedRecord& s = m.sed;
  const int n = read_count(m, card);
  if (n < 1) card_value_error(m.diag, cards_of(m), card, "The list must give at least one layer thickness");
  check_layer_bound(m, card, n);
  const std::vector<real> t = read_list(m, card, n);
  // Every value is tested before the first layer is changed, so a bad entry stops with the layers
  // as they were.
  for (int j = 0; j < n; ++j)
    if (t[static_cast<std::size_t>(j)] < 0.0f)
      card_value_error(m.diag, cards_of(m), card, "A layer thickness must not be negative");
  // Listed layers count as described, so a bed-layer block after this card continues with layer n
  // + 1. The total only grows: a list of 2 with 4 layers present keeps all 4.
  s.nlay_list = n;
  s.nlay = std::max(s.nlay, n);
  sed_bed_layer_grow(s);
  for (int j = 1; j <= s.nlay; ++j) {
    // Layers beyond the list repeat its last entry: with 0.5 and 1.0 for 4 layers, the index
    // min(j, 2) - 1 gives 0.5, 1.0, 1.0, 1.0.
    s.bed_layer[j].thickness = t[static_cast<std::size_t>(std::min(j, n) - 1)];
    s.bed_layer[j].thick_mode = LayerThickness::constant;
  }
}

void bed_layer_block(Model& m, const std::string&) { sed_bed_layer_block(m); }

// ---- the table --------------------------------------------------------------------------

using CardEntry = CardTableEntry<Model, 5>;

constexpr CardKind kOnOff = CardKind::on_off, kNumber = CardKind::number, kInteger = CardKind::integer,
                   kWord = CardKind::word, kDataset = CardKind::dataset, kList = CardKind::list,
                   kBlock = CardKind::block;

// Each entry joins the accepted names, the handler and the reference row with kind, unit, field
// and description. Reading and the card reference both use this one table, so a new card is added
// here once. The reference text has to follow the handler by hand: limits stated in it are
// enforced only in the handler.
const std::array sed_card_table = std::to_array<CardEntry>({
    // Switches, formulas and timing.
    {{"CALC_SEDIMENT_TRANSPORT"}, on_off<&R::sedtrans>,
     {kOnOff, "", nullptr, "sed.sedtrans", "Sediment transport and bed change"}},
    {{"SED_TRAN_FORMULATION", "SED_TRANS_FORMULATION"}, formulation,
     {kWord, "", nullptr, "sed.sed_formulation",
      "Transport model: NET, or EXNER (WATANABE and LUND_VOKA: EXNER with the Watanabe or van Rijn capacity)",
      {}, choice_card_words<sed_formulation_card>}},
    {{"SED_TRAN_CALC_INTERVAL", "MORPH_UPDATE_INTERVAL"}, accept,
     {CardKind::none, "", nullptr, "", "Taken without effect"}},
    {{"HARDBOTTOM_DATASET"}, hardbottom_dataset,
     {kDataset, "", nullptr, "sed.hardbottom_file", "Non-erodible bed per cell (path NONE: none)"}},
    {{"BED_LOAD_SCALE_FACTOR"}, number<&R::scale_bedload>,
     {kNumber, "", nullptr, "sed.scale_bedload", "Factor on the bed-load transport"}},
    {{"SUSP_LOAD_SCALE_FACTOR"}, number<&R::scale_suspload>,
     {kNumber, "", nullptr, "sed.scale_suspload", "Factor on the suspended-load transport"}},
    {{"A_COEFFICIENT_WATANABE"}, number<&R::watanabe_a>,
     {kNumber, "", nullptr, "sed.watanabe_a", "Coefficient A of the Watanabe transport formula"}},
    {{"MORPH_ACCEL_FACTOR"}, morph_accel,
     {kNumber, "", nullptr, "sed.morfac",
      "Morphologic acceleration factor: 0, or 1 to 10000 (above 30 with a warning)"}},
    {{"NET_TRANSPORT_CAPACITY", "TRANSPORT_FORMULA"}, transport_formula,
     {kWord, "", nullptr, "sed.transport_formula", "Transport-capacity formula",
      {}, choice_card_words<transport_formula_card>}},
    {{"CONCENTRATION_CAPACITY_MAX", "CONCENTRATION_CAPACITY_MAX_TOTAL", "CAPACITY_MAX_TOTAL"},
     number<&R::capacity_max>,
     {kNumber, "", nullptr, "sed.capacity_max", "Largest equilibrium concentration"}},
    {{"SEDIMENT_DENSITY"}, density,
     {kNumber, "kg/m^3", nullptr, "sed.rhosed", "Density of the sediment grains"}},
    {{"SEDIMENT_POROSITY"}, porosity,
     {kNumber, "", nullptr, "sed.porosity", "Porosity of the bed, [0, 1) (warnings below 0.3 and above 0.46)"}},
    {{"SEDIMENT_COREY_SHAPE_FACTOR"}, corey_shape,
     {kNumber, "", nullptr, "sed.corey_shape", "Corey shape factor of the grains, 0.1 to 1 (clamped)"}},
    {{"TOTAL_LOAD_CORR_FACTOR_CONSTANT", "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT"}, btk_constant,
     {kNumber, "", nullptr, "sed.btk_const", "Constant total-load correction factor, 0.01 to 1 (clamped)"}},
    {{"CONCENTRATION_PROFILE"}, conc_profile,
     {kWord, "", nullptr, "sed.conc_profile", "Concentration profile of the total-load correction",
      {}, choice_card_words<conc_profile_card>}},
    // Avalanching, bed slope and mixing.
    {{"USE_AVALANCHING"}, on_off<&R::avalanching>,
     {kOnOff, "", nullptr, "sed.avalanching", "Avalanching of bed slopes steeper than the repose angle"}},
    {{"REPOSE_ANGLE", "AVALANCHE_CRITICAL_BEDSLOPE"}, repose_angle,
     {kNumber, "deg", nullptr, "sed.repose_angle", "Angle of repose of the bed; 90 or more switches avalanching off"}},
    {{"AVALANCHE_MAXIMUM_ITERATIONS", "AVALANCHE_MAX_ITERATIONS", "AVALANCHING_MAX_ITERATIONS"}, aval_iterations,
     {kInteger, "", nullptr, "sed.aval_max_iter", "Avalanching passes of a step"}},
    {{"AVALANCHE_RELAX", "AVALANCHE_RELAX_COEF", "AVALANCHE_RELAX_COEFFICIENT", "AVALANCHE_RELAXATION_COEFFICIENT"},
     number<&R::aval_relax>,
     {kNumber, "", nullptr, "sed.aval_relax", "Relaxation of the avalanching"}},
    {{"SLOPE_COEFFICIENT", "BEDSLOPE_COEFFICIENT", "BEDSLOPE_DIFFUSION_COEF", "BEDSLOPE_DIFFUSION_COEFFICIENT"},
     bedslope_diffusion,
     {kNumber, "", nullptr, "sed.bedslope_diff_coef", "Bed-slope diffusion coefficient (below 1e-4 switches it off)"}},
    {{"BEDSLOPE_TRANSPORT_FORMULATION", "BEDSLOPE_CAPACITY_FORMULATION"}, bedslope_formulation,
     {kWord, "", nullptr, "sed.bedslope_formula", "Bed-slope correction of the transport",
      {}, choice_card_words<bedslope_formula_card>}},
    {{"BEDSLOPE_BEDLOAD_COEFFICIENT"}, bedslope_bed,
     {kNumber, "", nullptr, "sed.bedslope_coef_bed", "Bed-slope coefficient of the bed load, 0 to 4 (clamped)"}},
    {{"BEDSLOPE_SUSPENDED_COEFFICIENT"}, bedslope_susp,
     {kNumber, "", nullptr, "sed.bedslope_coef_susp",
      "Bed-slope coefficient of the suspended load, 0 to 0.06 (clamped)"}},
    {{"SCHMIDT_NUMBER"}, schmidt,
     {kNumber, "", nullptr, "sed.schmidt_number", "Turbulent Schmidt number of the sediment mixing"}},
    {{"SEDIMENT_CONSTANT_MIX_COEFF", "SEDIMENT_CONSTANT_MIX_COEFFICIENT"}, mixing_coefficient,
     {kNumber, "", nullptr, "sed.mixing_coef", "Constant sediment mixing coefficient"}},
    {{"BEDLOAD_DISPERSION_PARAMETER"}, number<&R::bedload_dispersion>,
     {kNumber, "", nullptr, "sed.bedload_dispersion", "Dispersion of the bed load"}},
    // Inflow, waves and bed timing.
    {{"SEDIMENT_INFLOW_BC"}, inflow_bc,
     {kWord, "", nullptr, "sed.sed_inflow_mode",
      "Sediment at inflow boundaries: the capacity, none (CLEAR_WATER) or a given rate",
      {}, choice_card_words<sed_inflow_card>}},
    {{"SEDIMENT_INFLOW_TRANSPORT_RATE"}, number<&R::sed_inflow_rate>,
     {kNumber, "", nullptr, "sed.sed_inflow_rate", "Sediment inflow rate of INFLOW_RATE boundaries"}},
    {{"SEDIMENT_INFLOW_LOADING_FACTOR"}, number<&R::sed_inflow_factor>,
     {kNumber, "", nullptr, "sed.sed_inflow_factor", "Factor on the capacity at inflow boundaries"}},
    {{"WAVE_INDUCED_SED_TRANS", "WAVE-INDUCED_SED_TRANS"}, on_off<&R::wave_sed_trans>,
     {kOnOff, "", nullptr, "sed.wave_sed_trans", "Wave-induced sediment transport"}},
    {{"ONSHORE_SED_TRANS_SCALE_FACTOR"}, number<&R::scale_onshore>,
     {kNumber, "", nullptr, "sed.scale_onshore", "Factor on the onshore wave-induced transport"}},
    {{"OFFSHORE_SED_TRANS_SCALE_FACTOR"}, number<&R::scale_offshore>,
     {kNumber, "", nullptr, "sed.scale_offshore", "Factor on the offshore wave-induced transport"}},
    {{"ROLLER_SED_TRANS_SCALE_FACTOR"}, number<&R::scale_roller>,
     {kNumber, "", nullptr, "sed.scale_roller", "Factor on the roller-induced transport"}},
    {{"UNDERTOW_SED_TRANS_SCALE_FACTOR"}, number<&R::scale_undertow>,
     {kNumber, "", nullptr, "sed.scale_undertow", "Factor on the undertow transport"}},
    {{"WAVE_ASYM_SED_TRANS_SCALE_FACTOR"}, number<&R::scale_wave_asym>,
     {kNumber, "", nullptr, "sed.scale_wave_asym", "Factor on the wave-asymmetry transport"}},
    {{"CALC_MORPH_DURING_RAMP", "MORPH_DURING_RAMP_CALC"}, morph_during_ramp,
     {kOnOff, "", nullptr, "sed.morph_active", "Bed change during the ramp (OFF: from the ramp's end)"}},
    {{"MORPH_START_TIME", "BED_CHANGE_START_TIME"}, morph_start,
     {kNumber, "days", nullptr, "sed.morph_start_hrs", "Time the bed starts to change (stored in hours)"}},
    {{"CALC_BED_COMPOSITION", "BED_COMPOSITION_CALC"}, on_off<&R::calc_bed_comp>,
     {kOnOff, "", nullptr, "sed.calc_bed_comp", "Bed composition changes with the transport"}},
    {{"BED_COMPOSITION_START_TIME", "BED_COMP_START_TIME"}, bed_comp_start,
     {kNumber, "days", nullptr, "sed.bed_comp_start_hrs",
      "Time the bed composition starts to change (stored in hours)"}},
    {{"GLOBAL_SEDIMENT_BUDGET", "GLOBAL_SEDIMENT_BALANCE"}, on_off<&R::sed_budget>,
     {kOnOff, "", nullptr, "sed.sed_budget", "Sediment budget of the whole grid, in the diagnostics"}},
    // Hiding and exposure.
    {{"HIDING_EXPOSURE_FORMULA", "HIDING_EXPOSURE_FORMULATION"}, hiding_formula,
     {kWord, "", nullptr, "sed.hiding_formula", "Hiding and exposure formula: Egiazaroff, Parker or Wu",
      {}, choice_card_words<hiding_formula_card>}},
    {{"HIDING_EXPOSURE_COEFFICIENT", "HIDING_EXPOSURE_COEFF", "HIDING_EXPOSURE_COEF"}, hiding_coefficient,
     {kNumber, "", nullptr, "sed.hiding_coef", "Hiding and exposure coefficient, 0 to 10 (clamped)"}},
    {{"HIDING_EXPOSURE_MINIMUM", "HIDING_EXPOSURE_CORRECTION_MINIMUM", "HID_EXP_COR_MIN"}, number<&R::hiding_min>,
     {kNumber, "", nullptr, "sed.hiding_min", "Smallest hiding and exposure correction"}},
    {{"HIDING_EXPOSURE_MAXIMUM", "HIDING_EXPOSURE_CORRECTION_MAXIMUM", "HID_EXP_COR_MAX"}, hiding_maximum,
     {kNumber, "", nullptr, "sed.hiding_max", "Largest hiding and exposure correction"}},
    // Mixing layer and bed-layer limits.
    {{"MIXING_LAYER_FORMULATION", "ACTIVE_LAYER_FORMULATION"}, mixlay_formulation,
     {kWord, "", nullptr, "sed.mixlay_const",
      "CONSTANT thickness, or one that follows the bed forms (any other word)"}},
    {{"MIXING_LAYER_CONSTANT_THICKNESS", "MIXING_LAYER_THICKNESS", "MIXING_LAYER_THICKNESS_CONSTANT",
      "ACTIVE_LAYER_CONSTANT_THICKNESS", "ACTIVE_LAYER_THICKNESS_CONSTANT"},
     mixlay_thickness,
     {kNumber, "m", nullptr, "sed.mixlay_thick", "Constant thickness of the mixing layer"}},
    {{"BED_LAYERS_MIN_THICKNESS", "BED_LAYER_MIN_THICKNESS", "INACTIVE_LAYER_MIN_THICKNESS"},
     metres<&R::bedlay_min_thick>,
     {kNumber, "m", nullptr, "sed.bedlay_min_thick", "Thinnest bed layer below the mixing layer"}},
    {{"ACTIVE_LAYER_MIN_THICKNESS"}, metres<&R::mixlay_min_thick>,
     {kNumber, "m", nullptr, "sed.mixlay_min_thick", "Thinnest mixing layer"}},
    {{"BED_LAYERS_MAX_THICKNESS", "BED_LAYER_MAX_THICKNESS"}, metres<&R::bedlay_max_thick>,
     {kNumber, "m", nullptr, "sed.bedlay_max_thick", "Thickest bed layer"}},
    // Adaptation.
    {{"ADAPTATION_METHOD_TOTAL"}, adapt_method_total,
     {kWord, "", nullptr, "sed.adapt_method_total", "Total-load adaptation method",
      {}, choice_card_words<adapt_total_card>}},
    {{"ADAPTATION_LENGTH_TOTAL"}, adapt_length_total,
     {kNumber, "m", nullptr, "sed.adapt_len_total",
      "Total-load adaptation length (-1: the largest of bed and suspended, -2: their weighted mean)"}},
    {{"ADAPTATION_TIME_TOTAL"}, adapt_time_total,
     {kNumber, "s", nullptr, "sed.adapt_time_total", "Total-load adaptation time"}},
    {{"ADAPTATION_EROS_LENGTH_TOTAL", "ADAPTATION_LENGTH_TOTAL_EROSION"}, metres<&R::adapt_eros_len_total>,
     {kNumber, "m", nullptr, "sed.adapt_eros_len_total", "Total-load adaptation length of erosion"}},
    {{"ADAPTATION_DEPO_LENGTH_TOTAL", "ADAPTATION_DEPOS_LENGTH_TOTAL", "ADAPTATION_DEPOSITION_LENGTH_TOTAL",
      "ADAPTATION_LENGTH_TOTAL_DEPOSITION"},
     metres<&R::adapt_depo_len_total>,
     {kNumber, "m", nullptr, "sed.adapt_depo_len_total", "Total-load adaptation length of deposition"}},
    {{"ADAPTATION_LENGTH_DATASET"}, adapt_length_dataset,
     {kDataset, "", nullptr, "sed.adapt_len_file", "Total-load adaptation length per cell"}},
    {{"ADAPTATION_METHOD_SUSPENDED"}, adapt_method_susp,
     {kWord, "", nullptr, "sed.adapt_method_susp", "Suspended-load adaptation method of the combined total-load methods",
      {}, choice_card_words<adapt_susp_card>}},
    {{"ADAPTATION_COEFF_SUSPENDED", "ADAPTATION_COEFF_METHOD_SUSP"}, adapt_coef_method_susp,
     {kInteger, "", nullptr, "sed.adapt_method_susp", "Suspended-load adaptation coefficient method: 1 LIN or 2 ARMANINI_DISILVIO (another number is passed over)"}},
    {{"ADAPTATION_LENGTH_SUSPENDED"}, metres<&R::adapt_len_susp>,
     {kNumber, "m", nullptr, "sed.adapt_len_susp", "Suspended-load adaptation length"}},
    {{"ADAPTATION_TIME_SUSPENDED"}, seconds<&R::adapt_time_susp>,
     {kNumber, "s", nullptr, "sed.adapt_time_susp", "Suspended-load adaptation time"}},
    {{"ADAPTATION_COEFFICIENT_SUSPENDED"}, adapt_coefficient_susp,
     {kNumber, "", nullptr, "sed.adapt_coef_susp", "Suspended-load adaptation coefficient (0 or more)"}},
    {{"ADAPTATION_EROS_LENGTH_SUSPENDED"}, metres<&R::adapt_eros_len_susp>,
     {kNumber, "m", nullptr, "sed.adapt_eros_len_susp", "Suspended-load adaptation length of erosion"}},
    {{"ADAPTATION_DEPO_LENGTH_SUSPENDED", "ADAPTATION_DEPOS_LENGTH_SUSPENDED"}, metres<&R::adapt_depo_len_susp>,
     {kNumber, "m", nullptr, "sed.adapt_depo_len_susp", "Suspended-load adaptation length of deposition"}},
    {{"ADAPTATION_METHOD_BED"}, adapt_method_bed,
     {kWord, "", nullptr, "sed.adapt_method_bed", "Bed-load adaptation method of the combined total-load methods",
      {}, choice_card_words<adapt_bed_card>}},
    {{"ADAPTATION_LENGTH_BED"}, adapt_length_bed,
     {kNumber, "m", nullptr, "sed.adapt_len_bed", "Bed-load adaptation length (negative: that many depths)"}},
    {{"ADAPTATION_TIME_BED"}, seconds<&R::adapt_time_bed>,
     {kNumber, "s", nullptr, "sed.adapt_time_bed", "Bed-load adaptation time"}},
    {{"ADAPTATION_DEPTH_FACTOR_BED"}, adapt_depth_factor_bed,
     {kNumber, "", nullptr, "sed.adapt_depth_factor_bed", "Bed-load adaptation length in water depths (at least 0.1)"}},
    {{"ADAPTATION_EROS_LENGTH_BED"}, metres<&R::adapt_eros_len_bed>,
     {kNumber, "m", nullptr, "sed.adapt_eros_len_bed", "Bed-load adaptation length of erosion"}},
    {{"ADAPTATION_DEPO_LENGTH_BED"}, metres<&R::adapt_depo_len_bed>,
     {kNumber, "m", nullptr, "sed.adapt_depo_len_bed", "Bed-load adaptation length of deposition"}},
    // Iterations, sources and fluxes.
    {{"SEDIMENT_MAX_ITERATIONS", "SEDIMENT_MAX_ITER"}, max_iterations,
     {kInteger, "", nullptr, "sed.sed_max_iter", "Iterations of the sediment solve (at least 5)"}},
    {{"SEDIMENT_CONCENTRATION_ITERATIONS", "SEDIMENT_TRANSPORT_ITERATIONS"}, solver_iterations,
     {kInteger, "", nullptr, "solver.solver_iters", "Linear-solver iterations of the concentrations (at least 5)"}},
    {{"SEDIMENT_COUPLING"}, on_off<&R::sed_coupling>,
     {kOnOff, "", nullptr, "sed.sed_coupling", "Bed change fed back to the flow within a step"}},
    {{"COHESIVE_SEDIMENT"}, cohesive,
     {kList, "", nullptr, "", "Read and not used: 1 and 19 values, or another number"}},
    {{"COHESIVE_SEDIMENT_SIMPLE"}, cohesive_simple,
     {kList, "", nullptr, "", "Read and not used: 1 and 8 values, or another number"}},
    {{"BED_CONSOLIDATION"}, consolidation,
     {kList, "", nullptr, "", "Read and not used: 1 and its values, or another number"}},
    {{"SEDIMENT_SOURCE_CELLSTRING"}, source_string,
     {CardKind::text, "", nullptr, "sed.sed_source_strings", "A sediment source: file and cellstring"}},
    {{"SEDIMENT_FLUX_CELLSTRING"}, flux_string,
     {CardKind::text, "", nullptr, "sed.sed_flux_strings", "A sediment flux output: file and cellstring"}},
    // Fall velocities, grain sizes and size classes.
    {{"SEDIMENT_FALL_VELOCITY_FORMULA", "SEDIMENT_FALL_VEL_FORM", "FALL_VELOCITY_FORMULA"}, fall_velocity_formula,
     {kWord, "", nullptr, "sed.size_class.fall_mode", "Fall-velocity formula of every size class described so far",
      {}, choice_card_words<fall_velocity_card>}},
    {{"SEDIMENT_FALL_VELOCITY"}, fall_velocity,
     {kNumber, "m/s", nullptr, "sed.size_class", "Fall velocity of the one sediment class"}},
    {{"SEDIMENT_FALL_VELOCITIES"}, fall_velocities,
     {kList, "m/s", nullptr, "sed.size_class", "Count, then the fall velocity of each class"}},
    {{"SEDIMENT_SIZE_CLASS_BEGIN"}, size_class_block,
     {kBlock, "", nullptr, "sed.size_class",
      "A size class, to SEDIMENT_SIZE_CLASS_END: NAME, DIAMETER, DIAMETER_LIMITS, COREY_SHAPE_FACTOR, FALL_VELOCITY, "
      "FALL_VELOCITY_FORMULA, SHIELDS_PARAMETER, CRITICAL_SHEAR_FORMULA, CRITICAL_SHEAR_STRESS"}},
    {{"CONSTANT_GRAIN_SIZE"}, constant_grain_size,
     {kNumber, "mm", nullptr, "sed.sed_grain_size", "One grain size everywhere"}},
    {{"SEDIMENT_GRAIN_SIZE"}, sediment_grain_size,
     {kNumber, "mm", nullptr, "sed.sed_grain_size", "One grain size (a median per cell may follow from a dataset)"}},
    {{"TRANSPORT_GRAIN_SIZE"}, transport_grain_size,
     {kNumber, "mm", nullptr, "sed.sed_grain_size",
      "One transport grain size, with a median that varies over the grid"}},
    {{"SEDIMENT_SIZE_CLASS_NUMBER"}, size_class_number,
     {kInteger, "", nullptr, "sed.nsed", "Number of size classes (at least 1, at most 99)"}},
    {{"MULTIPLE_GRAIN_SIZES"}, multiple_grain_sizes,
     {kList, "mm", nullptr, "sed.size_class", "Count, then the diameter of each class"}},
    {{"SEDIMENT_SIZE_CLASS_DIAMETERS"}, size_class_diameters,
     {kList, "mm", nullptr, "sed.size_class", "Count, then the diameter of each class"}},
    {{"SEDIMENT_SIZE_CLASS_LIMITS"}, size_class_limits,
     {kList, "mm", nullptr, "sed.size_class", "Count, then the class limits (one more than the classes)"}},
    // Percentile datasets (the "Dpp_DATASET" form is tested after every name).
    {{"CUSTOM_DATASET"}, custom_dataset,
     {kDataset, "", nullptr, "sed.bed_layer",
      "A percentile diameter per cell; the path ends in the percentile's two digits"}},
    // Bed layers.
    {{"BED_LAYER_BEGIN"}, bed_layer_block,
     {kBlock, "", nullptr, "sed.bed_layer",
      "A bed layer, to BED_LAYER_END: LAYER_NUMBER, THICKNESS, THICKNESS_DATASET, COMPOSITION_INPUT, "
      "STANDARD_DEVIATION, SIZE_CLASS_FRACTIONS, FRACTIONS_DATASET, Dpp_DATASET"}},
    {{"BED_COMPOSITION_INPUT"}, bed_composition_input,
     {kWord, "", nullptr, "sed.bed_layer.comp_mode", "How the composition of every bed layer is given",
      {}, choice_card_words<layer_composition_card>}},
    {{"BED_FRACTIONAL_COMPOSITION_DATASET"}, bed_fraction_dataset,
     {kDataset, "", nullptr, "sed.bed_layer", "Size-class fractions of every layer per cell"}},
    {{"SEDIMENT_STANDARD_DEVIATION"}, standard_deviation,
     {kNumber, "mm", nullptr, "sed.bed_layer", "Geometric standard deviation of every layer, 1.1 to 10 (clamped)"}},
    {{"SEDIMENT_SIZE_CLASS_FRACTIONS"}, size_class_fractions,
     {kList, "", nullptr, "sed.bed_layer", "Count, then the fraction of each class in every layer"}},
    {{"BED_LAYER_THICKNESS_INPUT"}, thickness_input,
     {kWord, "", nullptr, "sed.bed_layer.thick_mode", "How the thickness of every bed layer described so far is given",
      {}, choice_card_words<layer_thickness_card>}},
    {{"BED_LAYER_THICKNESS_DATASET"}, thickness_dataset,
     {kDataset, "", nullptr, "sed.bed_layer", "Thickness of every layer per cell"}},
    {{"BED_LAYERS_MAX_NUMBER", "BED_LAYER_MAX_NUMBER"}, layers_max_number,
     {kInteger, "", nullptr, "sed.nlay", "Number of bed layers, 1 to 99"}},
    {{"BED_LAYERS_NUMBER"}, layers_number,
     {kInteger, "", nullptr, "sed.nlay_list", "Number of bed layers the lists describe, 0 to 99"}},
    {{"BED_LAYERS_CONSTANT_THICKNESS", "BED_LAYER_CONSTANT_THICKNESS", "BED_LAYERS_THICKNESS_CONSTANT",
      "BED_LAYER_THICKNESS_CONSTANT"},
     layers_constant_thickness,
     {kNumber, "m", nullptr, "sed.bed_layer", "Thickness of every bed layer (0 or more)"}},
    {{"BED_LAYERS_THICKNESS", "BED_LAYER_THICKNESSES", "BED_LAYER_THICKNESS", "BED_LAYER_THICKNESS_LIST"},
     layer_thickness_list,
     {kList, "m", nullptr, "sed.bed_layer", "Count, then the thickness of each layer (the last repeats)"}},
});

}  // namespace

void sed_default(SedRecord& s) {
  // Records already created, and the two values that have no default, stay as they are.
  Array1<SedSizeClass> classes = std::move(s.size_class);
  Array1<SedBedLayer> layers = std::move(s.bed_layer);
  const real grain = s.sed_grain_size;
  const real mixing = s.mixing_coef;
  s = SedRecord{};
  s.size_class = std::move(classes);
  s.bed_layer = std::move(layers);
  s.sed_grain_size = grain;
  s.mixing_coef = mixing;
}

bool sed_cards(Model& m, const std::string& card) {
  const std::string name(ftext::trim_right(card));
  // The exact names are tried first and the percentile pattern only when none of them matched.
  // False tells the caller that the card is not a sediment card.
  return card_table_take(sed_card_table, m, name) || percentile_card(m, name);
}

std::vector<CardRefRow> sed_card_rows() {
  // The table cannot supply the percentile cards, so their single row is added by hand. The
  // percentiles it lists have to agree with those that pct_index accepts.
  std::vector<CardRefRow> rows = card_table_rows(sed_card_table);
  // The percentile cards are matched by their pattern after the table.
  rows.push_back({{"Dpp_DATASET"},
                  {kDataset, "", nullptr, "sed.bed_layer",
                   "Percentile diameter pp (05, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90 or 95) per cell, "
                   "for every layer"}});
  return rows;
}

// Makes the records match nsed in both directions: a smaller count cuts the array, which is why
// the cards check the count before calling. New records hold their initial values. A resize can
// move the storage, so references to records taken earlier must not be used afterwards.
void sed_size_class_grow(SedRecord& s) {
  std::vector<SedSizeClass>& v = s.size_class.vec();
  if (static_cast<int>(v.size()) == s.nsed) return;
  v.resize(static_cast<std::size_t>(std::max(s.nsed, 0)));
}

void sed_bed_layer_grow(SedRecord& s) {
  // A count of 0 is raised to 1, so callers coming from an unset layer count can write to layer 1
  // straight away. The resize also shortens, as for the classes.
  if (s.nlay == 0) s.nlay = 1;
  std::vector<SedBedLayer>& v = s.bed_layer.vec();
  if (static_cast<int>(v.size()) == s.nlay) return;
  v.resize(static_cast<std::size_t>(std::max(s.nlay, 0)));
}

void sed_size_class_block(Model& m) {
  SedRecord& s = m.sed;
  CardStream& cs = cards_of(m);
  // The bound is tested on the count this block would lead to, before nsed changes: with 99
  // classes the next block stops.
  check_class_bound(m, "SEDIMENT_SIZE_CLASS_BEGIN", s.nsed + 1LL);
  s.nsed += 1;
  sed_size_class_grow(s);
  // The reference stays valid through the loop because no card in it resizes the class array.
  SedSizeClass& c = s.size_class[s.nsed];
  std::string line;
  // At most 10 lines are taken, with blank and comment lines counted among them. Without an end
  // card the block simply closes after that many lines or at the end of the input.
  for (int nread = 0; nread < 10 && cs.next(line); ++nread) {
    const std::string card = card_name_of(line);
    // The empty name is tested first, so a blank line is skipped before its first character is
    // looked at.
    if (card.empty() || line[0] == '!' || line[0] == '#') continue;
    if (card == "SEDIMENT_SIZE_CLASS_END" || card == "END") break;
    if (card == "NAME") {
      ftext::FreeReader r(line);
      std::string skip, name;
      r.read(skip);
      if (r.read(name, 100) != ftext::kReadOk) card_missing_value(m.diag, cs, card);
      c.name = trim_trailing(name);
    } else if (card == "DIAMETER" || card == "CHARACTERISTIC_DIAMETER") {
      c.diameter = read_scalar(m, "mm", "mm");
      // The diameter is tested as a list of one, so the block refuses zero, negative and oversized
      // values just as the list cards do.
      check_diameters(m, card, {c.diameter});
      c.diam_mode = ClassDiameter::diameter;
    } else if (card == "DIAMETER_LIMITS" || card == "DIAMETER_BOUNDS") {
      // This line has no count after its name, so read_list does not fit: it would swallow the
      // first limit as the count. Only the name is skipped, and exactly two numbers are needed.
      const std::vector<real> v = [&] {
        ftext::FreeReader r(line);
        std::string skip;
        r.read(skip);
        std::vector<real> d(2, 0.0f);
        for (int k = 0; k < 2; ++k) {
          const int st = r.read(d[static_cast<std::size_t>(k)]);
          if (st == ftext::kReadMissing) card_missing_value(m.diag, cs, card);
          if (st != ftext::kReadOk) card_value_error(m.diag, cs, card, "The limits must be two numbers");
        }
        return d;
      }();
      check_diameters(m, card, v);
      c.diam_lower = v[0];
      c.diam_upper = v[1];
      c.diam_mode = ClassDiameter::limits;
    } else if (card == "COREY_SHAPE_FACTOR" || card == "SHAPE_FACTOR" || card == "SHAPE") {
      c.corey = read_number(m, card);
    } else if (card == "FALL_VELOCITY") {
      // The word is first looked up as a formula name. If it is none, the same card is read again
      // as a number with its unit, so SOULSBY style words and plain velocities share one card.
      if (const auto* r = choice_find(fall_velocity_card, read_word(m, card))) {
        c.fall_mode = r->value;
      } else {
        c.fall_velocity = read_scalar(m, "m/s", "m/s");
        c.fall_mode = FallVelocity::given;
      }
    } else if (card == "FALL_VELOCITY_FORMULA") {
      const auto* r = choice_find(fall_formula_block_card, read_word(m, card));
      // A word that is not known is replaced by the fallback with a warning, so the class ends up
      // with a definite formula instead of the one it had.
      if (r == nullptr) diag_print_warning(m.diag, {"Invalid Sediment Fall Velocity Formula", "  Using SOULSBY"});
      c.fall_mode = r ? r->value : fall_formula_block_card.other_value;
    } else if (card == "SHIELDS_PARAMETER" || card == "SHIELDS" || card == "CRITICAL_SHIELDS" ||
               card == "CRITICAL_SHIELDS_PARAMETER") {
      c.shields = read_number(m, card);
      // The Shields value, a formula and a stress all write the same mode, so the last of these
      // lines in the block decides how the critical shear is found.
      c.shear_mode = CriticalShear::shields;
    } else if (card == "CRITICAL_SHEAR_FORMULA" || card == "CRITICAL_STRESS_FORMULA") {
      const auto* r = choice_find(shear_formula_block_card, read_word(m, card));
      if (r == nullptr)
        diag_print_warning(m.diag, {"Invalid Sediment Critical Shear Stress Formula", "  Using SOULSBY"});
      c.shear_mode = r ? r->value : shear_formula_block_card.other_value;
    } else if (card == "CRITICAL_SHEAR_STRESS" || card == "CRITICAL_STRESS" || card == "CRITICAL_SHEAR") {
      // Same double reading as for the fall velocity: a known word sets the mode, and anything
      // else is read as a stress in Pa.
      if (const auto* r = choice_find(critical_shear_card, read_word(m, card))) {
        c.shear_mode = r->value;
      } else {
        c.tau_crit = read_scalar(m, "Pa", "Pa");
        c.shear_mode = CriticalShear::stress;
      }
    } else {
      diag_print_warning(m.diag, {"Invalid Card: ", card, "  Found in block: ", "    SEDIMENT_SIZE_CLASS_BEGIN"});
    }
  }
  // Diameters read in the block were found positive, so a negative one can only be what the record
  // held before it: the block gave no DIAMETER line.
  if (c.diameter < 0.0f)
    diag_print_error(m.diag, {"No characteristic grain size specified for sediment size class", card_location(cs)});
  // Records in order of increasing diameter; records of equal diameter keep card order.
  std::vector<SedSizeClass>& v = s.size_class.vec();
  // After the sort c may refer to another class, since records change places, so it must not be
  // used past this point. Sorting whole records keeps the name, velocity and shear settings with
  // their diameter.
  std::stable_sort(v.begin(), v.end(),
                   [](const SedSizeClass& a, const SedSizeClass& b) { return a.diameter < b.diameter; });
}

namespace {

// Fills bed-layer record d from one card line of a bed-layer block; the layer-number
// card moves d itself.
void bed_layer_block_card(Model& m, const std::string& card, int& d) {
  SedRecord& s = m.sed;
  CardStream& cs = cards_of(m);
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (card == n) return true;
    return false;
  };
  if (is({"BED_LAYER_NUMBER", "LAYER_NUMBER", "BED_LAYER_ID", "LAYER", "LAYER_ID"})) {
    // Values on lines above this one went to the layer the block started with, so the number
    // belongs at the top of a block.
    const int v = read_integer(m, card);
    if (v < 1) invalid_card(m, card, "Bed layer numbers begin at 1; found " + std::to_string(v));
    check_layer_bound(m, card, v);
    d = v;
    // A number beyond the present layers makes the ones between as well: 4 with 2 layers present
    // adds layers 3 and 4, and layer 3 keeps its initial values.
    s.nlay = std::max(s.nlay, d);
    sed_bed_layer_grow(s);
    return;
  }
  // Taken anew for every line and only after the layer-number case, because that case can resize
  // the array and move the records.
  SedBedLayer& l = s.bed_layer[d];
  if (is({"INITIAL_THICKNESS_VALUE", "INITIAL_THICKNESS", "THICKNESS_VALUE", "THICKNESS", "THICKNESS_CONSTANT"})) {
    l.thickness = read_scalar(m, "m", "m");
    if (l.thickness < 0.0f) card_value_error(m.diag, cs, card, "A layer thickness must not be negative");
    l.thick_mode = LayerThickness::constant;
  } else if (is({"INITIAL_THICKNESS_DATASET", "THICKNESS_DATASET"})) {
    // Looked up as the card form and the other dataset cards are: beside the card file too.
    card_read_dataset(m.diag, cs, m.grid.grid_file, m.run.flow_path, l.thick_file, l.thick_path);
    l.thick_mode = LayerThickness::layer_dataset;
  } else if (is({"BED_COMPOSITION_INPUT", "COMPOSITION_INPUT", "COMPOSITION"})) {
    // An unknown word leaves the mode of this layer as it was.
    if (const auto* r = choice_find(layer_composition_card, read_word(m, card))) l.comp_mode = r->value;
  } else if (is({"SEDIMENT_STANDARD_DEVIATION", "GEOMETRIC_STANDARD_DEVIATION", "GEO_STD_DEV",
                 "STANDARD_DEVIATION", "SIGMA"})) {
    // Only the value is stored here; the composition mode stays, whereas the card of the same
    // purpose outside a block also sets the mode.
    l.sigma = clamped_sigma(read_scalar(m, "mm", "mm"));
  } else if (is({"SEDIMENT_SIZE_CLASS_FRACTIONS", "SIZE_CLASS_FRACTIONS", "FRACTIONS"})) {
    const int n = read_count(m, card);
    // The count must equal nsed exactly, as a single layer cannot change the number of classes.
    // The classes therefore have to be known before the fractions of a layer are given.
    if (n != s.nsed) diameter_count_error(m);
    const std::vector<real> v = read_list(m, card, n);
    real sum = 0.0f;
    for (real x : v) sum += x;
    // The sum divides every fraction below, so a list of zeros has to stop here.
    if (!(sum > 0.0f)) card_value_error(m.diag, cs, card, "The fractions must add up to more than 0");
    l.fractions.assign(n, 0.0f);
    // Fractions may be given in any common scale: 30, 50 and 20 are stored as 0.3, 0.5 and 0.2.
    for (int k = 1; k <= n; ++k) l.fractions[k] = v[static_cast<std::size_t>(k - 1)] / sum;
    l.comp_mode = LayerComposition::size_class_fractions;
  } else if (is({"FRACTIONS_DATASET", "SEDIMENT_FRACTIONS_DATASET"})) {
    card_read_dataset(m.diag, cs, m.grid.grid_file, m.run.flow_path, l.frac_file, l.frac_path);
    l.comp_mode = LayerComposition::fractions_dataset;
  } else if (card.size() >= 11 && card.compare(3, 8, "_DATASET") == 0) {
    std::string file, path;
    card_read_dataset(m.diag, cs, m.grid.grid_file, m.run.flow_path, file, path);
    // A line without a usable file or path is passed over, and the slot keeps whatever it had.
    if (trim_trailing(file).empty() || trim_trailing(path).empty()) return;
    const bool digits =
        std::isdigit(static_cast<unsigned char>(card[1])) && std::isdigit(static_cast<unsigned char>(card[2]));
    // When the two characters are not digits, -1 is looked up in place of a percentile, so one
    // test below handles both a malformed name and an unknown number.
    const int p = digits ? (card[1] - '0') * 10 + (card[2] - '0') : -1;
    const int slot = pct_index(p);
    if (slot == 0) invalid_card(m, card, "The percentile is not one of 05, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95");
    // Each percentile has its own slot in the layer, so different percentiles add up while a
    // second line for the same one replaces the first.
    SedPctSlot& ps = l.pct(slot);
    ps.file = file;
    ps.path = path;
    ps.given = true;
  } else {
    diag_print_warning(m.diag, {"Invalid Card: ", "  " + card, "Found in block:", "  BED_LAYER_BEGIN"});
  }
}

}  // namespace

void sed_bed_layer_block(Model& m) {
  SedRecord& s = m.sed;
  CardStream& cs = cards_of(m);
  // The bound is tested on the number this block would take, before the count of listed layers is
  // raised.
  check_layer_bound(m, "BED_LAYER_BEGIN", s.nlay_list + 1LL);
  s.nlay_list += 1;
  // The block describes the layer after the last listed one unless a layer-number line moves d.
  // That line does not change nlay_list, so the next block counts on from here and not from the
  // number given.
  int d = s.nlay_list;
  // The layer count may have been set without its records (as by the single-size
  // cards): the records always follow the count.
  s.nlay = std::max(s.nlay, d);
  sed_bed_layer_grow(s);
  std::string line;
  // Up to 30 lines are taken, comment and blank lines included, and a missing end card closes the
  // block at that point or at the end of the input.
  for (int nread = 0; nread < 30 && cs.next(line); ++nread) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    const std::string card = card_name_of(line);
    if (card.empty()) continue;
    if (card == "BED_LAYER_END" || card == "END") break;
    bed_layer_block_card(m, card, d);
  }
  // Looked up after the loop, since d may have changed and the array may have been resized while
  // the lines were read.
  SedBedLayer& l = s.bed_layer[d];
  // The test has to wait until the end because the layer number is not final before then. It stops
  // a second block for the same layer, and also a block for a layer that a card for all layers has
  // already flagged.
  if (l.specified)
    diag_print_error(m.diag, {"Problem specify sediment bed layers", "Bed layer " + std::to_string(d) + " already specified"});
  l.specified = true;
}

}  // namespace qel
