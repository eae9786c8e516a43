// Steering defaults and the steering cards: one table of card names and handlers.
#include "steering/steering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/run_record.h"
#include "core/strutil.h"
#include "records/steering.h"
#include "steering/choices.h"

namespace qel {

namespace {

// What the steering cards read and set: the card file and the run mode are the run's.
struct SteerCardCtx {
  // References, so a handler writes straight into the caller's records; the context itself lives
  // for one card.
  SteerRecord& steer;
  RunRecord& run;
  DiagRecord& diag;
};

// Value items of the current card line after the card name; a value that is absent or
// unreadable stops the run naming the card line.
std::string card_line_again(CardStream& cs) {
  // The caller has already read this line to get the card name. Stepping back and reading it again
  // leaves the stream just after the same line, so a handler may repeat this for a second item or
  // for an error message.
  cs.backspace();
  std::string line;
  cs.next(line);
  return line;
}

// Callers rely on this not returning: they go on to use the value without a further test.
[[noreturn]] void bad_value(SteerCardCtx& ctx, const std::string& line, const std::string& why) {
  const CardStream& cs = ctx.run.card_unit;
  diag_print_error(ctx.diag, {"Invalid Card Specification: ", line, why,
                              "  Card file: " + cs.file_name() + ", line " + std::to_string(cs.line_number())});
}

// The n-th item after the card name (1-based) as text.
std::string value_word(SteerCardCtx& ctx, int n, std::size_t width = std::string::npos) {
  // Each call starts from the whole line again, so items can be asked for in any order.
  const std::string line = card_line_again(ctx.run.card_unit);
  ftext::FreeReader r(line);
  std::string item;
  // Item 0 is the card name itself, hence n + 1 reads: for n = 2 on "WAVE_HEIGHT_DATASET a.h5 Hs"
  // the loop passes the name and a.h5 and ends with Hs.
  for (int i = 0; i <= n; ++i) {
    // Cleared on each pass so that text of an earlier item cannot stand in for one that is left
    // empty.
    item.clear();
    // The position is taken before the read, as it is the index of the item about to be read; the
    // null flag is tested apart from the read status.
    const std::size_t at = r.position();
    if (r.read(item, width) != ftext::kReadOk || r.items()[at].null) bad_value(ctx, line, "  Missing Card Value");
  }
  return std::string(ftext::trim_right(item));
}

int value_int(SteerCardCtx& ctx) {
  const std::string word = value_word(ctx, 1);
  long long v = 0;
  if (!ftext::parse_int(word, v))
    bad_value(ctx, card_line_again(ctx.run.card_unit), "  Card value is not an integer: " + word);
  // The clamp comes before the narrowing: 5000000000 becomes 1000000 instead of an int of
  // unrelated value, which a later range limit then handles correctly.
  return static_cast<int>(std::clamp<long long>(v, -1000000, 1000000));
}

void take_sim_file(SteerCardCtx& ctx, const std::string&) {
  const std::string file = value_word(ctx, 1);
  // The given extension is dropped: the wave model always reads name + ".sim".
  const PathParts parts = path_split(file);
  // For "runs/case1.txt" the folder is "runs/", the name "case1" and the file "case1.sim". The
  // folder also receives the wave-to-flow coefficient file.
  SteerRecord& st = ctx.steer;
  st.steer_sim_path = parts.folder;
  st.steer_sim_name = parts.name;
  st.steer_sim_file = parts.name + ".sim";
  st.steer_on = true;
  // The dataset cards set the run mode too, so the last of these cards in the file decides.
  ctx.run.run_mode = RunMode::wave_inline;
}

void take_interval(SteerCardCtx& ctx, const std::string&) {
  real interval = 0.0f;
  // A value without a unit is taken in hours and kept in seconds: 3 becomes 10800.
  card_read_scalar(ctx.diag, ctx.run.card_unit, "hrs", "sec", interval);
  // A negative interval would read as "unset" and be replaced without a word; infinity
  // gives no wave run after the first. Zero runs the wave model at every flow step.
  if (!(interval >= 0.0f) || std::isinf(interval))
    bad_value(ctx, card_line_again(ctx.run.card_unit),
              "  The steering interval must be zero or a positive, finite time");
  // The run mode is left alone, so an interval given beside dataset cards does not bring back the
  // wave model run.
  ctx.steer.steer_interval = interval;
  ctx.steer.steer_on = true;
}

// When switched off, steer_step uses a weight of 0 between two wave times, so the earlier fields
// hold until the later time is reached.
void take_time_interp(SteerCardCtx& ctx, const std::string&) {
  card_read_boolean(ctx.diag, ctx.run.card_unit, ctx.steer.steer_time_interp);
}

// Method words: only their first characters count (the rows' heads).
void take_wse_method(SteerCardCtx& ctx, const std::string&) {
  // The word is cut to 100 characters before the lookup in the choice table, which also supplies
  // the words listed in the card reference.
  ctx.steer.steer_wse_method = choice_value(steer_wse_card, value_word(ctx, 1, 100));
}

// There is no error for an unknown word: anything but NONE selects the last flow velocities.
void take_vel_method(SteerCardCtx& ctx, const std::string&) {
  ctx.steer.steer_vel_method = choice_value(steer_vel_card, value_word(ctx, 1, 100));
}

// An unknown word is accepted here as well and selects the wave depths moved by the flow's bed
// change.
void take_bed_method(SteerCardCtx& ctx, const std::string&) {
  ctx.steer.steer_bed_method = choice_value(steer_bed_card, value_word(ctx, 1, 100));
}

// The distance is not checked here but in steer_coef_flow2wave. The flag keeps that routine from
// putting its default in place of the value, so a given 0 stops the run there.
void take_flow_extrap(SteerCardCtx& ctx, const std::string&) {
  card_read_scalar(ctx.diag, ctx.run.card_unit, "m", "m", ctx.steer.flow_extrap_dist);
  ctx.steer.flow_extrap_given = true;
}

// As for the flow distance, the flag suppresses the default based on the widest wave cell, and
// steer_coef_wave2flow makes the check.
void take_wave_extrap(SteerCardCtx& ctx, const std::string&) {
  card_read_scalar(ctx.diag, ctx.run.card_unit, "m", "m", ctx.steer.wave_extrap_dist);
  ctx.steer.wave_extrap_given = true;
}

// Wave dataset cards "NAME file path": the file is read and dropped (mode 4 reads every
// wave dataset from grid_file), the path is kept.
void take_dataset(SteerCardCtx& ctx, const std::string& card) {
  // The order must follow WaveDataset, because the position found is the index of the path:
  // WAVE_PERIOD_DATASET is at 2, the value of WaveDataset::period. The names must also be those of
  // the card table row, since a name missing here would give 5, one past the last path.
  static constexpr std::array<std::string_view, 5> names = {
      "WAVE_RSTRESS_DATASET", "WAVE_HEIGHT_DATASET", "WAVE_PERIOD_DATASET",
      "WAVE_DIRECTION_DATASET", "WAVE_DISS_DATASET"};
  const auto it = std::find(names.begin(), names.end(), card);
  const std::size_t k = static_cast<std::size_t>(it - names.begin());
  // Read only for its check: a card with no item after its name stops the run here.
  value_word(ctx, 1, 100);
  ctx.steer.steer_wave_datasets[k] = value_word(ctx, 2, 200);
  // One card is enough to switch the mode, yet the start-up reads all five datasets and stops on
  // one it cannot open, so a usable card file gives all of them.
  ctx.run.run_mode = RunMode::wave_datasets;
  ctx.steer.steer_on = true;
}

// Out-of-range counts are limited without a message: -3 gives 0 and 15 gives 10.
int clamp_smooth(int n) { return std::max(0, std::min(10, n)); }
// For dataset levels, smooth_level sets the dry cells back to 1 before each of these passes, so
// the count also sets how often that is done.
void take_smooth_breaking(SteerCardCtx& ctx, const std::string&) {
  ctx.steer.steer_smooth_iters.breaking = clamp_smooth(value_int(ctx));
}
void take_smooth_diss(SteerCardCtx& ctx, const std::string&) {
  ctx.steer.steer_smooth_iters.dissipation = clamp_smooth(value_int(ctx));
}
// One count serves both stress components, which are smoothed together as a vector.
void take_smooth_stresses(SteerCardCtx& ctx, const std::string&) {
  ctx.steer.steer_smooth_iters.stresses = clamp_smooth(value_int(ctx));
}
void take_smooth_period(SteerCardCtx& ctx, const std::string&) {
  ctx.steer.steer_smooth_iters.period = clamp_smooth(value_int(ctx));
}

using CardEntry = CardTableEntry<SteerCardCtx, 7>;

// A steering card only switches a coupled run on or shapes it: the wave model's own
// settings are in its simulation file.
const std::array steer_card_table = std::to_array<CardEntry>({
    {{"QEL-WAVE_SIM_FILE", "QEL_WAVE_SIM_FILE", "QELWAVE_SIM_FILE", "WAVE_SIM_FILE"},
     take_sim_file,
     {CardKind::file, "", nullptr, "steer.steer_sim_file",
      "Simulation file of the wave model (its extension is replaced by \".sim\"): a coupled run"}},
    {{"STEERING_INTERVAL"},
     take_interval,
     {CardKind::number, "hrs", nullptr, "steer.steer_interval",
      "Time between wave model runs, 0 or more; 0 runs the waves at every flow step"}},
    {{"TEMPORAL_WAVE_INTERPOLATION"},
     take_time_interp,
     {CardKind::on_off, "", nullptr, "steer.steer_time_interp",
      "Wave fields interpolated in time between two wave runs"}},
    {{"WAVE_WATER_LEVEL", "FLOW-TO-WAVE_WATER_LEVEL", "FLOW_TO_WAVE_WATER_LEVEL",
      "FLOW-TO-WAVE_WATER_ELEVATION", "FLOW_TO_WAVE_WATER_ELEVATION"},
     take_wse_method,
     {CardKind::word, "", nullptr, "steer.steer_wse_method",
      "Water level given to the waves: NONE (0 m), LAST (the flow's), TIDAL (the tide's), or "
      "TIDAL_LAST (the flow's, moved on by the tide to the wave time)",
      {}, choice_card_words<steer_wse_card>}},
    {{"WAVE_CURRENT_VELOCITY", "FLOW-TO-WAVE_CURRENT_VELOCITY", "FLOW_TO_WAVE_CURRENT_VELOCITY"},
     take_vel_method,
     {CardKind::word, "", nullptr, "steer.steer_vel_method",
      "Currents given to the waves: NONE, or the last flow velocities (any other word)", {},
      choice_card_words<steer_vel_card>}},
    {{"WAVE_BED_ELEVATION", "FLOW-TO-WAVE_BED_ELEVATION", "FLOW_TO_WAVE_BED_ELEVATION",
      "WAVE_WATER_DEPTH", "FLOW-TO-WAVE_WATER_DEPTH", "FLOW_TO_WAVE_WATER_DEPTH",
      "FLOW_TO_WAVE_DEPTH"},
     take_bed_method,
     {CardKind::word, "", nullptr, "steer.steer_bed_method",
      "Wave depths: NONE (the wave grid's own), LAST (the flow bed), or the wave depths moved by the "
      "flow's bed change (any other word)",
      {}, choice_card_words<steer_bed_card>}},
    {{"FLOW_EXTRAPOLATION_DISTANCE", "FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE",
      "FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE"},
     take_flow_extrap,
     {CardKind::number, "m", nullptr, "steer.flow_extrap_dist",
      "Distance over which flow values are extrapolated onto wave cells outside the flow grid"}},
    {{"WAVE_EXTRAPOLATION_DISTANCE", "WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE",
      "WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE"},
     take_wave_extrap,
     {CardKind::number, "m", nullptr, "steer.wave_extrap_dist",
      "Distance over which wave values are extrapolated onto flow cells outside the wave grid"}},
    {{"WAVE_RSTRESS_DATASET", "WAVE_HEIGHT_DATASET", "WAVE_PERIOD_DATASET",
      "WAVE_DIRECTION_DATASET", "WAVE_DISS_DATASET"},
     take_dataset,
     {CardKind::dataset, "", nullptr, "steer.steer_wave_datasets",
      "A wave field read from the grid file instead of a wave model run (the file item is not used)"}},
    {{"WAVE_BREAKING_SMOOTHING_ITERATIONS", "WAVE_BREAKING_SMOOTHING_ITER",
      "WAVE_BREAKING_SMOOTH_ITER"},
     take_smooth_breaking,
     {CardKind::integer, "", nullptr, "steer.steer_smooth_iters.breaking",
      "Smoothing passes over the wave breaking field on the flow grid, 0 to 10 (clamped)"}},
    {{"WAVE_DISSIPATION_SMOOTHING_ITERATIONS", "WAVE_DISSIPATION_SMOOTHING_ITER",
      "WAVE_DISSIPATION_SMOOTH_ITER"},
     take_smooth_diss,
     {CardKind::integer, "", nullptr, "steer.steer_smooth_iters.dissipation",
      "Smoothing passes over the wave dissipation on the flow grid, 0 to 10 (clamped)"}},
    {{"WAVE_STRESSES_SMOOTHING_ITERATIONS", "WAVE_STRESS_SMOOTHING_ITERATIONS",
      "WAVE_STRESSES_SMOOTHING_ITER", "WAVE_STRESSES_SMOOTH_ITER", "WAVE_STRESS_SMOOTH_ITER"},
     take_smooth_stresses,
     {CardKind::integer, "", nullptr, "steer.steer_smooth_iters.stresses",
      "Smoothing passes over the wave stresses on the flow grid, 0 to 10 (clamped)"}},
    {{"WAVE_PERIOD_SMOOTHING_ITERATIONS", "WAVE_PERIOD_SMOOTHING_ITER",
      "WAVE_PERIOD_SMOOTH_ITER"},
     take_smooth_period,
     {CardKind::integer, "", nullptr, "steer.steer_smooth_iters.period",
      "Smoothing passes over the wave period on the flow grid, 0 to 10 (clamped)"}},
});

}  // namespace

// Assigning a fresh record drops every earlier setting, so this must run before the first card is
// read. The in-line mode set here starts no waves by itself: wave_init also asks for a simulation
// file or an installed wave model.
void steer_default(SteerRecord& st, RunRecord& run) {
  st = SteerRecord{};
  run.run_mode = RunMode::wave_inline;
  run.flow_path.clear();
  run.flow_given = false;
}

// The line holding the card must be the last one read from run.card_unit, because the handlers
// step back one line to find their values.
bool steer_read_card(SteerRecord& st, RunRecord& run, DiagRecord& d, std::string_view card) {
  SteerCardCtx ctx{st, run, d};
  return card_table_take(steer_card_table, ctx, std::string(ftext::trim_right(card)));
}

// Looks the name up in the table steer_read_card uses, so both accept the same names, but runs no
// handler and leaves the card file where it is.
bool steer_is_card(std::string_view card) {
  return card_table_find(steer_card_table, ftext::trim_right(card)) != nullptr;
}

// Built from the same table, so a card added there appears in the reference without further work.
std::vector<CardRefRow> steer_card_rows() { return card_table_rows(steer_card_table); }

}  // namespace qel
