// Hydrodynamic defaults and the card reader of the general and hydrodynamic cards: one
// table of card names (with their aliases) and handlers, searched in table order.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "hydro/choices.h"
#include "hydro/hydro.h"
#include "numerics/choices.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "records/model.h"
#include "core/strutil.h"
#include "core/timeutil.h"

namespace qel {

namespace {

// Ends the run through card_value_error with the card, its place in the card file and the reason.
// It does not return, so starting_jdate and starting_jdate_hour go on after their tests without an
// else branch.
[[noreturn]] void bad_value(Model& m, const std::string& card, const std::string& why) {
  card_value_error(m.diag, m.run.card_unit, card, why);
}

// This reader and the next two bind the run's diagnostics record and card stream to the shared
// card readers, so handlers pass just the card name for use in messages.
real read_number(Model& m, const std::string& card) { return card_read_number(m.diag, m.run.card_unit, card); }

int read_integer(Model& m, const std::string& card) { return card_read_integer(m.diag, m.run.card_unit, card); }

std::string read_word(Model& m, const std::string& card) { return card_read_word(m.diag, m.run.card_unit, card); }

// Reads a number that may carry a unit word. A bare number is taken in default_unit and the result
// is in stored_unit: DURATION_RAMP passes "days" and "hrs", so a plain 2 comes back as 48. The
// range tables hold stored units, so the callers test the value after this conversion.
real read_scalar(Model& m, std::string_view default_unit, std::string_view stored_unit) {
  real v = 0.0f;
  card_read_scalar(m.diag, m.run.card_unit, default_unit, stored_unit, v);
  return v;
}

// The value is taken as a double so that integer counts and reals share one test. Handlers call
// this before they assign, which keeps a refused value out of the settings.
void check(Model& m, const std::string& card, double v, const CardRange& r) {
  card_check_range(m.diag, m.run.card_unit, card, v, r);
}

// ---- valid ranges of the numeric cards, in the units the values are stored in -----------
// Where no rule of the model fixes a range, the physical one: a value outside it cannot
// describe coastal water, and the step would only turn it into NaN or an endless run.

constexpr CardRange kGravityRange{0.0, 100.0, true, false, "m/s^2"};
// Fresh water to dense brine; the salinity derived from it stays within the equation of state.
constexpr CardRange kDensityRange{900.0, 1300.0, false, false, "kg/m^3"};
// Where the one-atmosphere equation of state of sea water holds.
constexpr CardRange kTemperatureRange{-2.0, 40.0, false, false, "C"};
// The two flags exclude the lower and the upper bound in that order, as the range for
// over-relaxation shows with both set. Here 0 is refused while 1e-3 itself is accepted.
constexpr CardRange kViscosityRange{0.0, 1e-3, true, false, "m^2/s"};
// Wetting and drying depths: a threshold above 10 m would dry whole estuaries.
constexpr CardRange kDepthRange{0.0, 10.0, true, false, "m"};
// At least the smallest step the time loop handles, at most a day.
constexpr CardRange kTimestepRange{1e-6, 86400.0, false, false, "sec"};
// A century of simulated time: far beyond any flow run, and the time stays countable.
constexpr CardRange kDurationRange{0.0, 876600.0, false, false, "hrs"};
// Zero is allowed at the lower end: a constant part of 0 is also what use_mixing_terms stores to
// switch diffusion off. The same range serves the constant part and the cap.
constexpr CardRange kEddyViscosityRange{0.0, 1000.0, false, false, "m^2/s"};
// Shared by the bottom, horizontal, wave and breaking coefficients, which have no unit. A
// coefficient of 0 is valid and removes its contribution.
constexpr CardRange kEddyCoefRange{0.0, 100.0, false, false, ""};
// Outer iterations of a step and linear-solver iterations of a solve: the defaults lie
// between 3 and 100, and the solver may raise a count fourfold on a hard step.
constexpr CardRange kIterationRange{0.0, 1000.0, false, false, ""};
// Both ends are allowed. IMPLICIT_WEIGHTING_FACTOR has the same limits but does not use this
// range, since its handler clamps instead of refusing.
constexpr CardRange kFractionRange{0.0, 1.0, false, false, ""};
// Zero is excluded because it would cancel the pressure correction altogether; 2 itself is still
// accepted.
constexpr CardRange kPresRelaxRange{0.0, 2.0, true, false, ""};
// A factor of 1 is allowed and leaves the matrix diagonal unchanged, while 0.5 doubles it. Zero
// has to stay excluded because the factor is a divisor.
constexpr CardRange kVelRelaxRange{0.0, 1.0, true, false, ""};
// Successive over-relaxation converges only for factors strictly between 0 and 2.
constexpr CardRange kSorRange{0.0, 2.0, true, true, ""};
// Residual targets of the convergence test (defaults 1e-8 to 0.01).
constexpr CardRange kResidualRange{0.0, 1000.0, true, false, ""};
// Tested after the sign has been dropped, so the lower bound serves to refuse a speed of exactly
// 0.
constexpr CardRange kVelMaxRange{0.0, 1000.0, true, false, "m/s"};
// Applies to the level in metres, before wse_max multiplies it by gravity. Testing the stored
// value instead would shrink the allowed level by the factor of gravity.
constexpr CardRange kWseMaxRange{0.0, 10000.0, true, false, "m"};

// ---- value kinds of the table ----------------------------------------------------------


// A number within its range. Eddy-viscosity values: a negative viscosity, coefficient or
// cap would give negative diffusion conductances and an unsolvable momentum system.
HydroSettings& hydro_set(Model& m) { return m.hydro.set; }
// Builds the handler of a plain numeric card at compile time: hydro_set leads from the model to
// the settings, F picks the field and R gives the limits. R is a reference parameter, so a range
// used here must be an object with static storage, as the constants above are.
template <real HydroSettings::*F, const CardRange& R>
constexpr auto number = card_number_in<hydro_set, F, R, Model>;
// The switch counterpart of number. It reaches bool fields of HydroSettings; switches kept in
// HydroTime or in the wave record need handlers of their own, such as variable_timestep and
// roller_flux.
template <bool HydroSettings::*F>
constexpr auto on_off = card_on_off<hydro_set, F, Model>;

// Shared by the two cards that can remove advection, USE_ADVECTION_TERMS and ADVECTION_SCHEME, so
// both give the same warning.
void warn_no_advection(Model& m) {
  diag_print_warning(m.diag,
                     {"Turning off advection", "  Only recomended for testing or idealized cases"});
}

// The start-date values that follow from start_date (year .. second).
void derive_start_times(HydroTime& t) {
  // The six entries are year, month, day, hour, minute and second, at indices 0 to 5. Any handler
  // that changes one of them must call this function again, or the derived times would still
  // describe the old start.
  const auto& d = t.start_date;
  t.start_jdate = julian_day_fraction(d[0], d[1], d[2], d[3], d[4], d[5]);
  t.start_jdate_hrs = 24.0 * t.start_jdate;
  // Hours since the start of 1 January of the start year: 06:00 on 2 January gives 30. The
  // subtraction is done in double and narrowed afterwards, because Julian hours of present-day
  // dates are near 59 million, where neighbouring 32-bit floats lie 4 hours apart.
  t.start_year_hrs = static_cast<real>(t.start_jdate_hrs - 24.0 * julian_day(d[0], 1, 1));
}

// ---- handlers of the cards that are more than a number or a switch ----------------------

// The file name as written: the first blank- or comma-delimited token after the card
// name (quotes removed). The free layout would end the item at the first "/" of a path.
void params_file(Model& m, const std::string& card) {
  // Works on the raw card line, not on the card argument, because the name has to be cut from the
  // text as it was typed.
  const std::string& line = m.run.card_unit.current();
  auto is_sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  // The three loops move p over leading separators, the card name and the separators after it. For
  // a line PARAMS_FILE "a b.h5" p stops at 12, on the quote. With nothing after the card name p
  // ends at line.size().
  std::size_t p = 0;
  while (p < line.size() && is_sep(line[p])) ++p;
  while (p < line.size() && !is_sep(line[p])) ++p;  // the card name
  while (p < line.size() && is_sep(line[p])) ++p;
  // Stays empty when the line has no value, which the test further down treats as a missing file
  // name.
  std::string f;
  if (p < line.size() && (line[p] == '\'' || line[p] == '"')) {
    // The closing quote must be the same character as the opening one, so an apostrophe inside
    // double quotes belongs to the name, as do blanks and commas.
    const char q = line[p];
    const std::size_t e = line.find(q, p + 1);
    // Takes the text between the quotes: with the opening quote at 12 and the closing one at 19
    // the length is 19 - 12 - 1 = 6. Without a closing quote the rest of the line is taken.
    f = line.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
  } else {
    // An unquoted name runs to the next blank, tab or comma, so slashes remain part of it.
    std::size_t e = p;
    while (e < line.size() && !is_sep(line[e])) ++e;
    // When p equals line.size() this gives an empty string and does not throw, since substr
    // accepts a start at the very end.
    f = line.substr(p, e - p);
  }
  // Trimming comes before the empty test, so a quoted name made up of blanks counts as missing
  // too.
  f = trim_trailing(f);
  // A token that starts with "!" or "#" is a remark behind the card name, not a file name. The
  // empty test has to come first because f[0] is read after it.
  if (f.empty() || f[0] == '!' || f[0] == '#')
    card_missing_value(m.diag, m.run.card_unit, card);
  // A name without a folder is placed beside the card file. The two strings are joined directly,
  // so flow_path must already end in its separator; a name with a folder is kept as written.
  m.run.mp_file = path_directory(f).empty() ? m.run.flow_path + f : f;
}


// Besides storing the density this marks it as given, which is what stops it from being computed.
// Setting rhow without the method would not have that effect.
void water_density(Model& m, const std::string& card) {
  const real rho = read_scalar(m, "kg/m^3", "kg/m^3");
  check(m, card, rho, kDensityRange);
  m.hydro.set.rhow = rho;
  m.hydro.set.density_method = WaterProperty::given;
}

// Unlike the density and viscosity cards this leaves the method fields alone: a temperature does
// not turn the density or the viscosity into a given value.
void water_temperature(Model& m, const std::string& card) {
  const real t = read_scalar(m, "C", "C");
  check(m, card, t, kTemperatureRange);
  m.hydro.set.water_temperature = t;
}

// Reads and range-checks in one call and takes no unit word, so the number must already be in
// m^2/s, about 1e-6 for water. The method field then keeps it from being computed.
void water_viscosity(Model& m, const std::string& card) {
  m.hydro.set.viscos = card_read_number_in(m.diag, m.run.card_unit, card, kViscosityRange);
  m.hydro.set.viscosity_method = WaterProperty::given;
}

// A depth card: hdry = 0 would count every cell as wet and no longer keep depths positive.
template <real HydroSettings::*F>
void depth(Model& m, const std::string& card) {
  // One body serves the minimum depth and the three drying depths; the member pointer F chooses
  // the field. The limit of 10 m is tested after conversion, so it also holds for a depth given in
  // another unit.
  const real h = read_scalar(m, "m", "m");
  check(m, card, h, kDepthRange);
  m.hydro.set.*F = h;
}

// The word is put in upper case before the search, so its case does not matter. A word that is not
// found selects the table's other_value without a warning, replacing whatever was set before.
void coriolis(Model& m, const std::string& card) {
  const ChoiceRow<CoriolisPlane>* r = choice_find(coriolis_card, to_upper(read_word(m, card)));
  m.hydro.set.coriolis_plane = r ? r->value : coriolis_card.other_value;
}

// Accepts a step from the smallest one the time loop handles up to a day, then sets the whole
// group of step lengths from it.
void hydro_timestep(Model& m, const std::string& card) {
  const real dt = read_scalar(m, "sec", "sec");
  // Written as a negated comparison so that NaN fails too: any comparison with NaN is false. Steps
  // that are too small, zero or negative stop here with a message of their own, ahead of the
  // general range test.
  if (!(dt >= 1e-6f)) {
    diag_print_error(m.diag, {"Invalid time step: ", ftext::list_field(dt),
                              "  Card: " + std::string(ftext::trim_right(m.run.card_unit.current())),
                              card_location(m.run.card_unit)});
  }
  // Small and negative steps have been dealt with above, so what this test adds is mainly the
  // upper limit of 86400 s.
  check(m, card, dt, kTimestepRange);
  HydroTime& t = m.hydro.time;
  // The current, base and previous step lengths and timestep_d must start out equal. If one were
  // left out, it would keep the value of an earlier HYDRO_TIMESTEP card or of the record's
  // default.
  t.dt = dt;
  t.timestep_base = dt;
  t.timestep_d = dt;
  t.timestep_prev = dt;
}

// The flag is in HydroTime, out of reach of on_off, so it is handed to the reader by reference
// here.
void variable_timestep(Model& m, const std::string&) {
  card_read_boolean(m.diag, m.run.card_unit, m.hydro.time.variable_timestep);
}

// Replaces the date and the time of day together, so it also overrides earlier STARTING_JDATE and
// STARTING_JDATE_HOUR cards. Among these cards the last one read decides the entries it sets.
void starting_date_time(Model& m, const std::string&) {
  const CardDate d = card_read_date(m.diag, m.run.card_unit);
  HydroTime& t = m.hydro.time;
  t.start_date = {d.year, d.month, d.day, d.hour, d.minute, d.second};
  // Must run before the next line, which reads the start_year_hrs computed here.
  derive_start_times(t);
  t.start_doy = static_cast<int>(t.start_year_hrs / 24.0f);
}

// Sets the year, month and day and leaves the time of day alone. It may therefore stand before or
// after STARTING_JDATE_HOUR: each handler derives the times again from the full start_date, so
// both orders end in the same start.
void starting_jdate(Model& m, const std::string& card) {
  const std::string w = read_word(m, card);
  HydroTime& t = m.hydro.time;
  int year = 0;
  // The decoder returns the reason for a refusal, or an empty text when the word is valid. It
  // writes year and start_doy directly, so neither may be used before the test that follows.
  const std::string why = decode_yyddd(w, year, t.start_doy);
  if (!why.empty()) bad_value(m, card, why);
  int month = 0, day = 0;
  // The calendar date is needed because derive_start_times works from month and day, not from the
  // day of the year. Day 32, for example, is 1 February.
  day_of_year_to_date(m.diag, year, t.start_doy, month, day);
  t.start_date[0] = year;
  t.start_date[1] = month;
  t.start_date[2] = day;
  derive_start_times(t);
}

// Starts the run on a full hour of the date already held: after a start at 14:30:00 the value 6
// gives 06:00:00 on the same day. The day of the year does not change, so start_doy is left alone.
void starting_jdate_hour(Model& m, const std::string& card) {
  HydroTime& t = m.hydro.time;
  const int hour = read_integer(m, card);
  // Tested before start_date is touched; 24 is refused, since midnight is hour 0.
  if (hour < 0 || hour > 23) bad_value(m, card, "The start hour must lie in 0..23");
  t.start_date[3] = hour;
  t.start_date[4] = 0;
  t.start_date[5] = 0;
  derive_start_times(t);
}

void duration_run(Model& m, const std::string& card) {
  HydroTime& t = m.hydro.time;
  const real hrs = read_scalar(m, "hrs", "hrs");
  // A negative duration would end the run before its first step and report success.
  check(m, card, hrs, kDurationRange);
  // Hours and seconds hold the same length and have to be set together: 1.5 hours gives 5400
  // seconds.
  t.duration_hrs = hrs;
  t.duration_s = 3600.0f * t.duration_hrs;
}

// A bare number means days but the stored value is in hours, so 1.5 becomes 36. The range is in
// hours as well, which puts the upper limit at 36525 days.
void duration_ramp(Model& m, const std::string& card) {
  const real hrs = read_scalar(m, "days", "hrs");
  check(m, card, hrs, kDurationRange);
  m.hydro.time.ramp_duration = hrs;
}

// Values below 1 mean no spin-up and are stored as 0 instead of being refused, so -3 has the same
// effect as 0.
void spinup_iterations(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  m.hydro.set.spinup_iterations = n < 1 ? 0 : n;
}

// ON keeps the terms; OFF (in any case, as every ON/OFF card) takes them out, and another
// word is reported as for every ON/OFF card.
bool terms_switched_off(Model& m) {
  // Both conditions are needed: the word must have been read properly and it must mean off. An
  // unreadable word therefore leaves the terms in place.
  bool on = true;
  return card_read_boolean(m.diag, m.run.card_unit, on) == kCardOk && !on;
}

// ON changes nothing, so it does not bring back a scheme that an earlier card removed. OFF writes
// the same field as ADVECTION_SCHEME, and a valid scheme word on a later card replaces it.
void use_advection_terms(Model& m, const std::string&) {
  if (terms_switched_off(m)) {
    m.hydro.set.advection_scheme = AdvectionScheme::none;
    warn_no_advection(m);
  }
}

// Diffusion is removed by choosing the constant model and setting its viscosity to 0; the model
// alone would still apply visc_constant. A later TURBULENCE_MODEL or EDDY_VISCOSITY_CONSTANT card
// overwrites its part of this.
void use_mixing_terms(Model& m, const std::string&) {
  if (terms_switched_off(m)) {
    m.hydro.set.turbulence_model = TurbulenceModel::constant;
    m.hydro.set.visc_constant = 0.0f;
    diag_print_warning(
        m.diag, {"Turning off diffusion", "  Only recomended for testing or idealized cases"});
  }
}

// Looks the word up as it was read. An unknown word does not stop the run and does not keep the
// earlier choice: it gives a warning and falls back to the table's other_value.
void turbulence_model(Model& m, const std::string& card) {
  const std::string w = read_word(m, card);
  const TurbulenceRow* r = choice_find(turbulence_card, w);
  if (r == nullptr)
    diag_print_warning(m.diag, {"Invalid turbulence model", "  Check QEL-Flow Card File",
                                "  Using Subgrid model"});
  m.hydro.set.turbulence_model = r ? r->value : turbulence_card.other_value;
}

void wave_flux(Model& m, const std::string&) {
  card_read_boolean(m.diag, m.run.card_unit, m.hydro.set.wave_flux_on);
}

// The flag belongs to the wave record, not to the hydrodynamic settings, so hydro_default does not
// reset it.
void roller_flux(Model& m, const std::string&) {
  card_read_boolean(m.diag, m.run.card_unit, m.waves.roller_flux_on);
}

// Three outcomes: an unknown word leaves the scheme as it was, a known word whose row is marked
// refused stops the run, and any other known word is stored.
void solution_scheme(Model& m, const std::string& card) {
  const std::string w = read_word(m, card);
  const SolutionSchemeRow* r = choice_find(solution_scheme_card, w);
  if (r == nullptr) return;
  // Only the implicit scheme has a time step in this model: running on would advance
  // nothing while reporting progress.
  if (r->refused)
    diag_print_error(m.diag, {"Unsupported solution scheme: " + w, "  Only the IMPLICIT solution scheme is available",
                              "  Card: " + card, card_location(m.run.card_unit)});
  m.hydro.set.solution_scheme = r->value;
}

// An unknown word leaves the solver chosen so far in place, without a message.
void riemann_solver(Model& m, const std::string& card) {
  if (const auto* r = choice_find(riemann_solver_card, read_word(m, card))) m.hydro.set.riemann_solver = r->value;
}

// Clamps to the two available orders instead of refusing: 0 becomes 1 and 5 becomes 2.
void explicit_order(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  m.hydro.set.explicit_order = n < 1 ? 1 : (n > 2 ? 2 : n);
}

void hydro_max_iter(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  check(m, card, n, kIterationRange);
  m.hydro.set.hydro_max_iter = n;
  // Records that the count came from a card, which the number alone cannot show when it happens to
  // equal the default.
  m.hydro.set.hydro_max_iter_set = true;
}

// The type and the solver_named flag change together, and just for a word the table knows. With an
// unknown word the solver still counts as not named.
void matrix_solver(Model& m, const std::string& card) {
  if (const auto* r = choice_find(solver_type_card, read_word(m, card))) {
    m.solver.solver_type = r->value;
    m.solver.solver_named = true;
  }
}

void velocity_relaxation(Model& m, const std::string& card) {
  // The solver front end divides the diagonal by this factor.
  const real r = card_read_number_in(m.diag, m.run.card_unit, card, kVelRelaxRange);
  // Equations are numbered from 1: entry 1 is the pressure correction, entries 2 and 3 are the two
  // velocity components. Both components get the same factor, and the pressure entry is left
  // alone.
  m.solver.solver_relax[2] = r;
  m.solver.solver_relax[3] = r;
}

// Replaces the default of 1.8 set by hydro_default, so that call has to come before the cards are
// read.
void sor_constant(Model& m, const std::string& card) {
  m.solver.sor_const = card_read_number_in(m.diag, m.run.card_unit, card, kSorRange);
}

void pressure_iterations(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  check(m, card, n, kIterationRange);
  // The count goes into the working value and into the base value. The working count may be raised
  // on a hard step, so the base entry keeps the number given on the card.
  m.solver.solver_iters[1] = n;
  m.solver.solver_iters_base[1] = n;
}

// Applies one count to both velocity equations, entries 2 and 3, as velocity_relaxation does with
// its factor. The loop sets working and base counts as pressure_iterations does for entry 1.
void velocity_iterations(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  check(m, card, n, kIterationRange);
  for (int e = 2; e <= 3; ++e) {
    m.solver.solver_iters[e] = n;
    m.solver.solver_iters_base[e] = n;
  }
}

// The divergence limits are taken by their size; a limit of 0 would call every step divergent.
void velocity_max(Model& m, const std::string& card) {
  // The sign is dropped before the test, so -5 is stored as 5 while 0 is still refused.
  const real v = std::fabs(read_scalar(m, "m/s", "m/s"));
  check(m, card, v, kVelMaxRange);
  m.hydro.set.vel_max = v;
}

void wse_max(Model& m, const std::string& card) {
  // Stored in pressure units with the gravity known when the card is read.
  const real v = std::fabs(read_scalar(m, "m", "m"));
  // Tested while the value is still a level in metres, the unit of the range; the scaling by
  // gravity follows.
  check(m, card, v, kWseMaxRange);
  // With a gravity of 9.81 a level of 2 m is stored as 19.62. A GRAVITY card has to come before
  // this one to count, since the product is not formed again here when gravity changes.
  m.hydro.set.wse_max = v * m.hydro.set.grav;
}

// An unknown word keeps the scheme that was set before.
void advection_scheme(Model& m, const std::string& card) {
  if (const AdvectionRow* r = choice_find(advection_card, read_word(m, card))) m.hydro.set.advection_scheme = r->value;
  // Tests the stored scheme, not the word just read. An unknown word after USE_ADVECTION_TERMS OFF
  // therefore gives the warning once more, because advection is still off.
  if (m.hydro.set.advection_scheme == AdvectionScheme::none) warn_no_advection(m);
}

// Turns a scheme name into the weight that IMPLICIT_WEIGHTING_FACTOR sets as a number. Both cards
// write the same field, so the later one counts; an unknown word also overwrites it, with the
// table's other_value.
void temporal_scheme(Model& m, const std::string& card) {
  const auto* r = choice_find(temporal_scheme_card, read_word(m, card));
  m.hydro.set.implicit_weight = static_cast<real>(r ? r->value : temporal_scheme_card.other_value);
}

// Values outside 0 to 1 are moved to the nearer end instead of being refused: 1.7 becomes 1 and
// -0.2 becomes 0.
void implicit_weight(Model& m, const std::string& card) {
  const real w = read_number(m, card);
  m.hydro.set.implicit_weight = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}

// Accepts cards written for several threads but lowers the count to one, so 8 is stored as 1. The
// thread limit is set to 1 whatever the card says.
void num_threads(Model& m, const std::string& card) {
  const int n = read_integer(m, card);
  m.hydro.set.num_threads = n > 1 ? 1 : n;
  m.hydro.set.max_threads = 1;
}

// Stores the integer as read, with no range test.
void make_flow_1d(Model& m, const std::string& card) {
  m.hydro.set.make_flow_1d = read_integer(m, card);
}

// An empty handler for a card that has no effect here: its row in the table keeps the name known.
void ignore(Model&, const std::string&) {}

// ---- the table --------------------------------------------------------------------------

using CardEntry = CardTableEntry<Model, 6>;

using S = HydroSettings;

constexpr CardKind kOnOff = CardKind::on_off, kNumber = CardKind::number, kInteger = CardKind::integer,
                   kWord = CardKind::word;

// A row joins the card's names, its handler and its description. The range in the description is
// separate from the one the handler applies, so a changed limit that names another constant must
// be changed in both places. A row has room for six names, which the WAVE_FLUX row fills; a
// seventh needs a larger size in CardEntry.
const std::array hydro_card_table = std::to_array<CardEntry>({
    // General cards and water properties.
    {{"PARAMS_FILE"}, params_file,
     {CardKind::file, "", nullptr, "run.mp_file",
      "Model parameters file; a name without a folder is beside the card file"}},
    {{"2D_MODE"}, ignore, {CardKind::none, "", nullptr, "", "Taken without effect: the model is depth-averaged"}},
    // Gravity divides the pressure into water levels everywhere.
    {{"GRAVITY", "GRAVITATIONAL_CONSTANT"}, number<&S::grav, kGravityRange>,
     {kNumber, "", &kGravityRange, "hydro.set.grav", "Acceleration of gravity"}},
    {{"WATER_DENSITY"}, water_density,
     {kNumber, "kg/m^3", &kDensityRange, "hydro.set.rhow",
      "Constant water density (the density is then not computed)"}},
    {{"WATER_TEMPERATURE"}, water_temperature,
     {kNumber, "C", &kTemperatureRange, "hydro.set.water_temperature", "Water temperature"}},
    {{"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"}, water_viscosity,
     {kNumber, "", &kViscosityRange, "hydro.set.viscos", "Constant kinematic viscosity of water (then not computed)"}},
    // Wetting and drying.
    {{"MIN_DEPTH", "MINIMUM_DEPTH", "MINIMUM_WATER_DEPTH"}, depth<&S::hmin>,
     {kNumber, "m", &kDepthRange, "hydro.set.hmin", "Minimum water depth (replaced by the drying depth at start-up)"}},
    {{"DRYING_DEPTH"}, depth<&S::hdry>,
     {kNumber, "m", &kDepthRange, "hydro.set.hdry", "Depth below which a cell is dry"}},
    {{"DRYING_DEPTH_ONE_CELL", "ONE_CELL_DRYING_DEPTH"}, depth<&S::hdry_one_cell>,
     {kNumber, "m", &kDepthRange, "hydro.set.hdry_one_cell", "Drying depth of one-cell-wide channels"}},
    {{"DRYING_DEPTH_TWO_CELL", "TWO_CELL_DRYING_DEPTH"}, depth<&S::hdry_two_cell>,
     {kNumber, "m", &kDepthRange, "hydro.set.hdry_two_cell", "Drying depth of two-cell-wide channels"}},
    {{"WATER_PONDING"}, on_off<&S::water_ponding>,
     {kOnOff, "", nullptr, "hydro.set.water_ponding", "Water left in dry cells stays there (ponds)"}},
    {{"ONE_CELL_WIDE_CHANNELS", "ONE-CELL-WIDE_CHANNELS", "NARROW_CHANNELS"}, on_off<&S::narrow_channels>,
     {kOnOff, "", nullptr, "hydro.set.narrow_channels", "Narrow channels keep the plain drying depth"}},
    // Coriolis and time.
    {{"CORIOLIS_APPROXIMATION", "CORIOLIS_PLANE"}, coriolis,
     {kWord, "", nullptr, "hydro.set.coriolis_plane", "Coriolis approximation (the word in any case)", {},
      choice_card_words<coriolis_card>}},
    {{"HYDRO_TIMESTEP"}, hydro_timestep,
     {kNumber, "sec", &kTimestepRange, "hydro.time.dt", "Flow time step"}},
    {{"VARIABLE_TIMESTEP", "ADAPTATIVE_TIMESTEP"}, variable_timestep,
     {kOnOff, "", nullptr, "hydro.time.variable_timestep", "Time step shortened and lengthened by the flow"}},
    {{"STARTING_DATE_TIME"}, starting_date_time,
     {CardKind::date, "", nullptr, "hydro.time.start_date", "Start of the run: yyyy-mm-dd hh:mm:ss"}},
    {{"STARTING_JDATE"}, starting_jdate,
     {kWord, "", nullptr, "hydro.time.start_date", "Start day of the run as yyddd (year and day of the year)"}},
    {{"STARTING_JDATE_HOUR"}, starting_jdate_hour,
     {kInteger, "", nullptr, "hydro.time.start_date", "Start hour of the run, 0 to 23"}},
    {{"DURATION_RUN", "SIMULATION_DURATION"}, duration_run,
     {kNumber, "hrs", &kDurationRange, "hydro.time.duration_hrs", "Length of the run"}},
    {{"DURATION_RAMP", "RAMP_DURATION"}, duration_ramp,
     {kNumber, "days", &kDurationRange, "hydro.time.ramp_duration",
      "Time over which the forcing ramps up (stored in hours)"}},
    {{"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"}, spinup_iterations,
     {kInteger, "", nullptr, "hydro.set.spinup_iterations",
      "Spin-up iterations before the first step (below 1: none)"}},
    {{"PREDICTOR_CORRECTOR_SCHEME", "PREDICTOR_CORRECTOR"}, on_off<&S::predictor_corrector>,
     {kOnOff, "", nullptr, "hydro.set.predictor_corrector", "Predictor-corrector time stepping"}},
    // Terms, turbulence and wave fluxes.
    {{"USE_ADVECTION_TERMS"}, use_advection_terms,
     {kOnOff, "", nullptr, "hydro.set.advection_scheme", "OFF drops the advection terms (testing only)"}},
    {{"USE_MIXING_TERMS"}, use_mixing_terms,
     {kOnOff, "", nullptr, "hydro.set.turbulence_model", "OFF drops the turbulent mixing terms (testing only)"}},
    {{"TURBULENCE_MODEL"}, turbulence_model,
     {kWord, "", nullptr, "hydro.set.turbulence_model", "Eddy-viscosity model",
      {}, choice_card_words<turbulence_card>}},
    {{"EDDY_VISCOSITY_CONSTANT"}, number<&S::visc_constant, kEddyViscosityRange>,
     {kNumber, "", &kEddyViscosityRange, "hydro.set.visc_constant", "Constant part of the eddy viscosity"}},
    {{"EDDY_VISCOSITY_BOTTOM"}, number<&S::visc_bottom_coef, kEddyCoefRange>,
     {kNumber, "", &kEddyCoefRange, "hydro.set.visc_bottom_coef", "Coefficient of the bottom-shear eddy viscosity"}},
    {{"EDDY_VISCOSITY_HORIZONTAL", "EDDY_VISCOSITY_HORIZ"}, number<&S::visc_horiz_coef, kEddyCoefRange>,
     {kNumber, "", &kEddyCoefRange, "hydro.set.visc_horiz_coef", "Coefficient of the horizontal-shear eddy viscosity"}},
    {{"EDDY_VISCOSITY_WAVE"}, number<&S::visc_wave_coef, kEddyCoefRange>,
     {kNumber, "", &kEddyCoefRange, "hydro.set.visc_wave_coef", "Coefficient of the wave eddy viscosity"}},
    {{"EDDY_VISCOSITY_BREAKING", "VISCOSITY_COEF_WAVE_BREAKING"},
     number<&S::visc_breaking_coef, kEddyCoefRange>,
     {kNumber, "", &kEddyCoefRange, "hydro.set.visc_breaking_coef", "Coefficient of the wave-breaking eddy viscosity"}},
    {{"EDDY_VISCOSITY_MAX_LIMIT", "EDDY_VISCOSITY_MAX", "EDDY_VISCOSITY_MAXIMUM"},
     number<&S::visc_max, kEddyViscosityRange>,
     {kNumber, "", &kEddyViscosityRange, "hydro.set.visc_max", "Largest eddy viscosity"}},
    {{"EDDY_VISCOSITY_CROSS_DIFFUSION", "CROSS_DIFFUSION"}, on_off<&S::cross_diffusion>,
     {kOnOff, "", nullptr, "hydro.set.cross_diffusion", "Cross-diffusion terms of the turbulent mixing"}},
    {{"WAVE_FLUX", "WAVE_MASS_FLUX", "STOKES_VELOCITY", "STOKES_VELOCITIES", "WAVE_VOLUME_FLUX",
      "WAVE_TRANSPORT_VELOCITY"},
     wave_flux, {kOnOff, "", nullptr, "hydro.set.wave_flux_on", "Wave mass flux (Stokes drift) in the flow"}},
    {{"ROLLER_MASS_FLUX", "ROLLER_VOLUME_FLUX", "ROLLER_FLUX_VELOCITY"}, roller_flux,
     {kOnOff, "", nullptr, "waves.roller_flux_on", "Surface roller mass flux in the flow"}},
    // Numerical methods and solver controls.
    {{"SOLUTION_SCHEME"}, solution_scheme,
     {kWord, "", nullptr, "hydro.set.solution_scheme", "Solution scheme: IMPLICIT, the only one", {},
      choice_card_words<solution_scheme_card>}},
    {{"RIEMANN_SOLVER"}, riemann_solver,
     {kWord, "", nullptr, "hydro.set.riemann_solver", "Riemann solver of the explicit schemes", {},
      choice_card_words<riemann_solver_card>}},
    {{"EXPLICIT_ORDER", "EXPLICIT_SOLUTION_ORDER"}, explicit_order,
     {kInteger, "", nullptr, "hydro.set.explicit_order", "Order of the explicit reconstruction, 1 or 2 (clamped)"}},
    {{"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"}, hydro_max_iter,
     {kInteger, "", &kIterationRange, "hydro.set.hydro_max_iter", "Outer iterations of a flow step"}},
    {{"MATRIX_SOLVER", "SOLVER_TYPE"}, matrix_solver,
     {kWord, "", nullptr, "solver.solver_type", "Linear solver of every equation", {},
      choice_card_words<solver_type_card>}},
    {{"PRESSURE_CORRECTION_FACTOR", "PRES_CORR_FAC", "PRES_COR_FAC"},
     number<&S::pres_corr_factor, kFractionRange>,
     {kNumber, "", &kFractionRange, "hydro.set.pres_corr_factor", "Factor of the pressure correction"}},
    {{"PRESSURE_RELAXATION", "PRESSURE_RELAX", "PRES_RELAX"}, number<&S::pres_relax, kPresRelaxRange>,
     {kNumber, "", &kPresRelaxRange, "hydro.set.pres_relax", "Relaxation of the pressure correction"}},
    {{"VELOCITY_RELAXATION", "VELOCITY_RELAX", "VEL_RELAX"}, velocity_relaxation,
     {kNumber, "", &kVelRelaxRange, "solver.solver_relax", "Relaxation of the two velocity equations"}},
    {{"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT"}, sor_constant,
     {kNumber, "", &kSorRange, "solver.sor_const", "Over-relaxation factor of the SOR solver"}},
    {{"PRESSURE_ITERATIONS", "PRESSURE_ITER", "PRES_ITER", "PRESS_ITER"}, pressure_iterations,
     {kInteger, "", &kIterationRange, "solver.solver_iters", "Linear-solver iterations of the pressure correction"}},
    {{"VELOCITY_ITERATIONS", "VELOCITY_ITER", "VEL_ITER"}, velocity_iterations,
     {kInteger, "", &kIterationRange, "solver.solver_iters", "Linear-solver iterations of the velocities"}},
    {{"PRESSURE_MAX_RESIDUAL", "PRES_MAX_RES"}, number<&S::pres_max_res, kResidualRange>,
     {kNumber, "", &kResidualRange, "hydro.set.pres_max_res", "Pressure residual above which a step diverges"}},
    {{"PRESSURE_TARGET_RESIDUAL", "PRES_TARGET_RES"}, number<&S::pres_target_res, kResidualRange>,
     {kNumber, "", &kResidualRange, "hydro.set.pres_target_res", "Pressure residual a step aims at"}},
    {{"PRESSURE_MIN_RESIDUAL", "PRES_MIN_RES"}, number<&S::pres_min_res, kResidualRange>,
     {kNumber, "", &kResidualRange, "hydro.set.pres_min_res", "Pressure residual below which a step has converged"}},
    {{"VELOCITY_MAX_RESIDUAL", "VEL_MAX_RES"}, number<&S::vel_max_res, kResidualRange>,
     {kNumber, "", &kResidualRange, "hydro.set.vel_max_res", "Velocity residual above which a step diverges"}},
    {{"VELOCITY_TARGET_RESIDUAL", "VEL_TARGET_RES"}, number<&S::vel_target_res, kResidualRange>,
     {kNumber, "", &kResidualRange, "hydro.set.vel_target_res", "Velocity residual a step aims at"}},
    {{"VELOCITY_MIN_RESIDUAL", "VEL_MIN_RES"}, number<&S::vel_min_res, kResidualRange>,
     {kNumber, "", &kResidualRange, "hydro.set.vel_min_res", "Velocity residual below which a step has converged"}},
    {{"VELOCITY_MAX", "VELOCITY_MAXIMUM"}, velocity_max,
     {kNumber, "m/s", &kVelMaxRange, "hydro.set.vel_max", "Speed above which a step is divergent (taken by its size)"}},
    {{"WSE_MAX", "WATER_SURFACE_ELEVATION_MAXIMUM", "WATER_LEVEL_MAX", "WATER_LEVEL_MAXIMUM"},
     wse_max,
     {kNumber, "m", &kWseMaxRange, "hydro.set.wse_max",
      "Water level above which a step is divergent (taken by its size)"}},
    {{"ADVECTION_SCHEME"}, advection_scheme,
     {kWord, "", nullptr, "hydro.set.advection_scheme", "Advection scheme of the momentum and transport equations",
      {}, choice_card_words<advection_card>}},
    {{"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"}, temporal_scheme,
     {kWord, "", nullptr, "hydro.set.implicit_weight", "Temporal scheme: sets the implicit weight, 1 or 0", {},
      choice_card_words<temporal_scheme_card>}},
    {{"IMPLICIT_WEIGHTING_FACTOR"}, implicit_weight,
     {kNumber, "", nullptr, "hydro.set.implicit_weight", "Weight of the three-level time scheme, 0 to 1 (clamped)"}},
    {{"NUM_THREADS", "OPENMP_THREADS"}, num_threads,
     {kInteger, "", nullptr, "hydro.set.num_threads", "Taken; the model runs on one thread"}},
    {{"SKEWNESS_CORRECTION"}, on_off<&S::skewness_correction>,
     {kOnOff, "", nullptr, "hydro.set.skewness_correction", "Correction of face values for skewed cells"}},
    {{"VOLUME_CONSERVATION_CORRECTION", "VOLUME_CORRECTION", "WATER_VOLUME_CORRECTION"},
     on_off<&S::volume_correction>,
     {kOnOff, "", nullptr, "hydro.set.volume_correction", "Correction that keeps the water volume"}},
    {{"MAKE_FLOW_1D"}, make_flow_1d,
     {kInteger, "", nullptr, "hydro.set.make_flow_1d", "Read and not used"}},
    {{"WATER_BALANCE", "WATER_VOLUME_BALANCE"}, on_off<&S::water_balance_on>,
     {kOnOff, "", nullptr, "hydro.set.water_balance_on", "Water volume balance of the run, in the diagnostics"}},
});

}  // namespace

// Restores the defaults and has to run before the cards are taken, since it would wipe out the
// settings they made.
void hydro_default(Model& m) {
  // Resets the whole settings record, including marks such as hydro_max_iter_set, so a count from
  // an earlier card file does not pass for one given now.
  m.hydro.set = HydroSettings{};
  // The time step, the duration and the start date have no default: keep what is there.
  HydroTime& t = m.hydro.time;
  // The record is rebuilt from defaults and the kept values are copied into it. Time fields not
  // copied below, among them variable_timestep and ramp_duration, go back to their defaults; a new
  // field that must survive has to be added to the list.
  HydroTime fresh;
  fresh.dt = t.dt;
  fresh.timestep_base = t.timestep_base;
  fresh.timestep_d = t.timestep_d;
  fresh.timestep_prev = t.timestep_prev;
  fresh.duration_hrs = t.duration_hrs;
  fresh.duration_s = t.duration_s;
  // The date and the values derived from it are kept as a set; copying some of them would leave a
  // start date that disagrees with its Julian times.
  fresh.start_date = t.start_date;
  fresh.start_doy = t.start_doy;
  fresh.start_jdate = t.start_jdate;
  fresh.start_jdate_hrs = t.start_jdate_hrs;
  fresh.start_year_hrs = t.start_year_hrs;
  // Assigned last, because t is a reference to the live record and the lines above still read the
  // old values from it.
  t = fresh;
  // Solver controls whose defaults belong to the hydrodynamic settings.
  SolverRecord& sv = m.solver;
  for (int e = 1; e <= solver_neq; ++e) {
    // Clears the base counts; solver_iters, the working counts, is not touched here. The iteration
    // cards fill both.
    sv.solver_iters_base[e] = 0;
    // The pressure correction, equation 1, starts without under-relaxation, and the other
    // equations start at 0.8. VELOCITY_RELAXATION later replaces entries 2 and 3.
    sv.solver_relax[e] = e == 1 ? 1.0f : 0.8f;
  }
  sv.sor_const = 1.8f;
}

// Offers one card to the table and passes on the table's answer. Trailing blanks are cut first so
// that a padded name still matches; the view refers to card, which outlives the call.
bool hydro_cards(Model& m, const std::string& card) {
  const std::string_view name = ftext::trim_right(card);
  return card_table_take(hydro_card_table, m, std::string(name));
}

// Turns the same table that handles the cards into reference rows, so a card added there appears
// in the listing without further work.
std::vector<CardRefRow> hydro_card_rows() { return card_table_rows(hydro_card_table); }

}  // namespace qel
