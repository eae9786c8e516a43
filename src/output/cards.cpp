// Output module defaults, its card reader and the output time lists (TIME_SERIES_n,
// TIME_LIST_n).
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "core/units.h"
#include "records/model.h"
#include "output/output.h"

namespace qel {

namespace {

// Reads the output cards into the model's output record `m.out` and sets its defaults. out_default
// runs before the cards, since it resets the switches and the output folder, and it takes that
// folder from the flow path, which must be known by then. out_cards offers a card to the
// observation cells and the save points first, then to one static table whose handlers read the
// value from the shared stream `m.run.card_unit`. Most rows of that table are made from three
// lists of names, and a handler shared by many rows searches its list again by the card's name to
// learn which field to set. Time lists are stored in hours.
struct SwitchCard {
  // The spellings that set the same flag. The table entry has room for nine names, and row_of
  // throws when a row brings more. The views point at string literals, so they stay valid for the
  // whole run.
  std::vector<std::string_view> names;
  // A pointer to member rather than a pointer to a flag: the static list belongs to no model, and
  // the handler applies the pointer to the record of the model it is given.
  bool OutRecord::*flag;
  std::string_view text;  ///< what the switch writes, for the card reference
};

// The ON/OFF cards of the output switches.
const std::vector<SwitchCard>& switch_cards() {
  // Built at the first call and then shared, so references to its rows stay valid. A row here is
  // enough to have a switch cleared by out_default, read by output_switch and listed in the card
  // reference. A switch that is on by default also needs its line in out_default, and the words
  // "on by default" in its text have to agree with that line.
  static const std::vector<SwitchCard> t = {
      {{"GLOBAL_TECPLOT_FILES"}, &OutRecord::global_tecplot_files, "Tecplot files of the whole grid"},
      {{"GLOBAL_SUPER_FILES", "GLOBAL_SUPER_ASCII"}, &OutRecord::global_super_files, "Super files of the whole grid"},
      {{"WRITE_ASCII_INPUT_FILES"}, &OutRecord::write_ascii_input_files, "Text copies of the input files"},
      {{"OUTPUT_WAVE_DETAILS", "WAVE_OUTPUT_DETAILS"}, &OutRecord::wave_details_output,
       "Details of the waves on the flow grid"},
      {{"CELL_AREA_OUTPUT", "OUTPUT_CELL_AREA", "OUTPUT_AREA", "AREA_OUTPUT"}, &OutRecord::cell_area_output,
       "Cell areas"},
      {{"CELL_TO_CELL_OUTPUT", "OUTPUT_CELL_TO_CELL"}, &OutRecord::cell_to_cell_output, "Cell-to-cell connections"},
      {{"CELL_FROM_CELL_OUTPUT", "OUTPUT_CELL_FROM_CELL"}, &OutRecord::cell_from_cell_output,
       "Cell-from-cell connections"},
      {{"CELL_TO_NODE_OUTPUT", "OUTPUT_CELL_TO_NODE"}, &OutRecord::cell_to_node_output, "Cell-to-node connections"},
      {{"NODE_TO_CELL_OUTPUT", "OUTPUT_NODE_TO_CELL"}, &OutRecord::node_to_cell_output, "Node-to-cell connections"},
      {{"GEOMETRY_OUTPUT", "OUTPUT_GEOMETRY", "GEO_CELLS_OUTPUT", "OUTPUT_GEO_CELLS"}, &OutRecord::geometry_output,
       "Cell geometry"},
      {{"GRID_ASCII_OUTPUT", "OUTPUT_ASCII_GRID"}, &OutRecord::grid_ascii_output, "The grid as text"},
      {{"VEL_MAG_OUTPUT", "OUTPUT_VELOCITY_MAGNITUDE", "VELOCITY_MAGNITUDE_OUTPUT"}, &OutRecord::vel_mag_output,
       "Current speed (on by default)"},
      {{"TOTAL_VEL_OUTPUT", "OUTPUT_TOTAL_VELOCITY", "TOTAL_FLUX_VELOCITY_OUTPUT", "TOTAL_FLUX_VEL_OUTPUT"},
       &OutRecord::total_vel_output, "Total flux velocity (current and wave flux)"},
      {{"TOTAL_VEL_MAG_OUTPUT", "OUTPUT_TOTAL_VELOCITY_MAGNITUDE", "TOTAL_FLUX_VELOCITY_MAG_OUTPUT",
        "TOTAL_FLUX_VEL_MAG_OUTPUT"},
       &OutRecord::total_vel_mag_output, "Speed of the total flux velocity"},
      {{"PRESSURE_OUTPUT", "WATER_PRESSURE_OUTPUT", "OUTPUT_PRESSURE", "PRES_OUTPUT", "OUTPUT_WATER_PRESSURE"},
       &OutRecord::pressure_output, "Water pressure"},
      {{"TOTAL_DEPTH_OUTPUT", "WATER_DEPTH_OUTPUT", "TOTAL_WATER_DEPTH_OUTPUT", "OUTPUT_WATER_DEPTH"},
       &OutRecord::total_depth_output, "Total water depth"},
      {{"PRED_WATER_DEPTH_OUTPUT", "PREDICTED_TOTAL_WATER_DEPTH_OUTPUT", "PREDICTED_WATER_DEPTH_OUTPUT"},
       &OutRecord::pred_water_depth_output, "Predicted water depth"},
      {{"PREDICTED_WATER_LEVEL_OUTPUT", "PREDICTED_WATER_ELEVATION_OUTPUT", "PRED_WATER_LEVEL_OUTPUT",
        "PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT"},
       &OutRecord::pred_water_level_output, "Predicted water level"},
      {{"PRED_CUR_VEL_OUTPUT", "PREDICTED_CURRENT_VELOCITY_OUTPUT"}, &OutRecord::pred_cur_vel_output,
       "Predicted current velocity"},
      {{"VELOCITY_CURVATURE_OUTPUT", "OUTPUT_VELOCITY_CURVATURE"}, &OutRecord::velocity_curvature_output,
       "Velocity curvature"},
      {{"WATER_LEVEL_GRADIENT_OUTPUT", "OUTPUT_WATER_LEVEL_GRADIENT"}, &OutRecord::water_level_gradient_output,
       "Water level gradient"},
      {{"VELOCITY_GRADIENT_OUTPUT", "OUTPUT_VELOCITY_GRADIENT"}, &OutRecord::velocity_gradient_output,
       "Velocity gradients"},
      {{"PRESSURE_CORRECTION_OUTPUT", "PRES_COR_OUTPUT", "OUTPUT_PRES_COR", "OUTPUT_PRESSURE_CORRECTION"},
       &OutRecord::pressure_correction_output, "Pressure correction"},
      {{"PRESSURE_CORRECTION_GRADIENT_OUTPUT", "PRES_COR_GRAD_OUTPUT", "OUTPUT_PRES_COR_GRAD",
        "OUTPUT_PRESSURE_CORRECTION_GRADIENT"},
       &OutRecord::pressure_correction_gradient_output, "Pressure correction gradient"},
      {{"PRESSURE_GRADIENT_OUTPUT", "WATER_PRES_GRAD_OUTPUT", "OUTPUT_PRESSURE_GRADIENT", "PRES_GRAD_OUTPUT"},
       &OutRecord::pressure_gradient_output, "Water pressure gradient"},
      {{"PRESSURE_RESIDUALS_OUTPUT", "OUTPUT_PRESSURE_RESIDUALS"}, &OutRecord::pressure_residuals_output,
       "Pressure residuals"},
      {{"VELOCITY_RESIDUALS_OUTPUT", "OUTPUT_VELOCITY_RESIDUALS"}, &OutRecord::velocity_residuals_output,
       "Velocity residuals"},
      {{"STREAMWISE_CURVATURE_OUTPUT", "OUTPUT_STREAMWISE_CURVATURE"}, &OutRecord::streamwise_curvature_output,
       "Streamwise curvature"},
      {{"VOL_RES_OUTPUT", "VOLUME_RESIDUAL_OUTPUT", "OUTPUT_VOLUME_RESIDUAL", "VOLUME_BALANCE_OUTPUT",
        "OUTPUT_VOLUME_BALANCE"},
       &OutRecord::vol_res_output, "Volume residual"},
      {{"CONC_OUTPUT", "CONCENTRATION_OUTPUT", "OUTPUT_CONC", "OUTPUT_CONCENTRATION"}, &OutRecord::conc_output,
       "Sediment concentrations (on by default)"},
      {{"CAPAC_OUTPUT", "CAPACITY_OUTPUT", "OUTPUT_CAPAC", "OUTPUT_CAPACITY"}, &OutRecord::capac_output,
       "Sediment capacities (on by default)"},
      {{"CONC_SUSP_OUTPUT", "OUTPUT_CONC_SUSP", "OUTPUT_CONCENCTRATION_SUSPENDED"}, &OutRecord::conc_susp_output,
       "Suspended concentrations"},
      {{"FRAC_SUSP_OUTPUT", "SUSP_FRAC_OUTPUT", "OUTPUT_FRAC_SUSP", "FRACTION_SUSPENDED_OUTPUT"},
       &OutRecord::frac_susp_output, "Suspended fractions"},
      {{"CONC_FRAC_OUTPUT", "OUTPUT_CONC_FRAC", "OUTPUT_CONCENCTRATION_FRACTION"}, &OutRecord::conc_frac_output,
       "Concentration fractions"},
      {{"BED_FRAC_OUTPUT", "BED_FRACTION_OUTPUT", "OUTPUT_BED_FRAC", "OUTPUT_BED_FRACTION", "SIZE_FRACTION_OUTPUT",
        "OUTPUT_SIZE_FRACTION", "SED_FRAC_OUTPUT", "OUTPUT_SED_FRACTION"},
       &OutRecord::bed_frac_output, "Bed size fractions"},
      {{"THICKNESS_OUTPUT", "OUTPUT_THICKNESS", "LAYER_THICKNESS_OUTPUT", "OUTPUT_LAYER_THICKNESS"},
       &OutRecord::thickness_output, "Bed layer thicknesses"},
      {{"MORPH_OUTPUT", "OUTPUT_MORPH", "OUTPUT_MORPHOLOGY_CHANGE"}, &OutRecord::morph_output,
       "Morphology change (on by default)"},
      {{"ADAPTATION_COEFFICIENT_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_COEFFICIENT_TOTAL", "ADAPTATION_TOTAL_OUTPUT",
        "OUTPUT_ADAPTATION_TOTAL"},
       &OutRecord::adapt_coef_total_output, "Total-load adaptation coefficient"},
      {{"ADAPTATION_LENGTH_TOTAL_OUTPUT", "OUTPUT_ADAPTATION_LENGTH_TOTAL"}, &OutRecord::adapt_length_total_output,
       "Total-load adaptation length"},
      {{"ADAPTATION_LENGTH_SUSPENDED_OUTPUT", "OUTPUT_ADAPTATION_SUSPENDED_TOTAL"},
       &OutRecord::adapt_length_susp_output, "Suspended-load adaptation length"},
      {{"ADAPTATION_LENGTH_BED_OUTPUT", "OUTPUT_ADAPTATION_BED_TOTAL"}, &OutRecord::adapt_length_bed_output,
       "Bed-load adaptation length"},
      {{"SEDIMENT_CORRECTION_TOTAL_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_TOTAL"},
       &OutRecord::sed_correction_total_output, "Total-load correction factor"},
      {{"SEDIMENT_CORRECTION_SUSPENDED_OUTPUT", "OUTPUT_SEDIMENT_CORRECTION_SUSPENDED"},
       &OutRecord::sed_correction_susp_output, "Suspended-load correction factor"},
      {{"BEDLOAD_VELOCITY_OUTPUT", "OUTPUT_BEDLOAD_VELOCITY", "BED_LOAD_VELOCITY_OUTPUT", "OUTPUT_BED_LOAD_VELOCITY"},
       &OutRecord::bedload_velocity_output, "Bed-load velocity"},
      {{"WAVE_BREAK_INDEX_OUTPUT", "WAVE_BREAKING_INDEX_OUTPUT"}, &OutRecord::wave_break_index_output,
       "Wave breaking index"},
      {{"WAVE_DISS_OUTPUT", "WAVE_DISSIP_OUTPUT", "WAVE_BREAK_DISS_OUTPUT", "WAVE_DISSIPATION_OUTPUT"},
       &OutRecord::wave_diss_output, "Wave dissipation"},
      {{"WAVE_RAD_OUTPUT", "WAVE_STRESS_OUTPUT", "WAVE_RADIATION_STRESS_OUTPUT"}, &OutRecord::wave_rad_output,
       "Wave radiation stresses"},
      {{"WAVE_FRAC_BREAK_OUTPUT"}, &OutRecord::wave_frac_break_output, "Fraction of breaking waves"},
      {{"WAVE_DISSIP_COEF_OUTPUT", "WAVE_DISSIP_COEFF_OUTPUT"}, &OutRecord::wave_dissip_coef_output,
       "Wave dissipation coefficient"},
      {{"WAVE_BOT_ORB_VEL_OUTPUT", "WAVE_ORB_VEL_OUTPUT"}, &OutRecord::wave_orb_vel_output,
       "Wave bottom orbital velocity"},
      {{"WAVE_LENGTH_OUTPUT", "OUTPUT_WAVE_LENGTH"}, &OutRecord::wave_length_output, "Wave length"},
      {{"WAVE_VELOCITY_OUTPUT", "OUTPUT_WAVE_VELOCITY", "WAVE_VEL_OUTPUT", "WAVE_FLUX_VELOCITY_OUTPUT"},
       &OutRecord::wave_velocity_output, "Wave flux velocity"},
      {{"WAVE_VELOCITY_MAGNITUDE_OUTPUT", "OUTPUT_WAVE_VELOCITY_MAGNITUDE", "WAVE_VEL_MAG_OUTPUT",
        "WAVE_FLUX_VELOCITY_MAG_OUTPUT", "WAVE_FLUX_VEL_MAG_OUTPUT"},
       &OutRecord::wave_velocity_mag_output, "Speed of the wave flux velocity"},
      {{"ROLLER_ENERGY_OUTPUT", "OUTPUT_ROLLER_ENERGY"}, &OutRecord::roller_energy_output, "Roller energy"},
      {{"ROLLER_STRESS_OUTPUT", "OUTPUT_ROLLER_STRESS"}, &OutRecord::roller_stress_output, "Roller stresses"},
      {{"ROLLER_DISSIPATION_OUTPUT", "OUTPUT_ROLLER_DISSIPATION"}, &OutRecord::roller_dissipation_output,
       "Roller dissipation"},
      {{"OUTPUT_WIND_VELOCITY", "WIND_VELOCITY_OUTPUT"}, &OutRecord::wind_velocity_output, "Wind velocity"},
      {{"WIND_MAG_OUTPUT", "OUTPUT_WIND_MAG", "WIND_MAGNITUDE_OUTPUT", "OUTPUT_WIND_MAGNITUDE"},
       &OutRecord::wind_mag_output, "Wind speed"},
      {{"WIND_STRESS_OUTPUT", "OUTPUT_WIND_STRESS"}, &OutRecord::wind_stress_output, "Wind stress"},
      {{"WIND_STRESS_MAG_OUTPUT", "OUTPUT_WIND_STRESS_MAG"}, &OutRecord::wind_stress_mag_output,
       "Size of the wind stress"},
      {{"ATM_PRESS_OUTPUT", "OUTPUT_ATM_PRESS", "ATM_PRES_OUTPUT", "OUTPUT_ATM_PRES", "OUTPUT_ATMOSPHERIC_PRESSURE"},
       &OutRecord::atm_press_output, "Atmospheric pressure"},
      {{"ATM_PRESS_GRAD_OUTPUT", "OUTPUT_ATM_PRESS_GRAD", "ATM_PRES_GRAD_OUTPUT", "OUTPUT_ATM_PRES_GRAD",
        "OUTPUT_ATMOSPHERIC_PRESSURE_GRADIENT"},
       &OutRecord::atm_press_grad_output, "Atmospheric pressure gradient"},
      {{"MEAN_BED_SHEAR_STRESS_OUTPUT", "OUTPUT_MEAN_BED_SHEAR_STRESS"}, &OutRecord::mean_bed_shear_output,
       "Mean bed shear stress"},
      {{"NORMALIZED_BED_ROUGHNESS_OUTPUT", "NORMALIZED_ROUGHNESS_OUTPUT", "NORM_BED_ROUGH_OUTPUT"},
       &OutRecord::norm_roughness_output, "Normalized bed roughness"},
      {{"NORMALIZED_APPARENT_ROUGHNESS_OUTPUT", "NORM_BED_APP_ROUGH_OUTPUT"}, &OutRecord::norm_app_roughness_output,
       "Normalized apparent roughness"},
      {{"ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_ROUGHNESS_HEIGHT"}, &OutRecord::roughness_height_output,
       "Bed roughness height"},
      {{"RIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_RIPPLE_ROUGHNESS_HEIGHT"}, &OutRecord::ripple_roughness_output,
       "Ripple roughness height"},
      {{"MEGARIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_MEGARIPPLE_ROUGHNESS_HEIGHT"},
       &OutRecord::megaripple_roughness_output, "Megaripple roughness height"},
      {{"DUNE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_DUNE_ROUGHNESS_HEIGHT"}, &OutRecord::dune_roughness_output,
       "Dune roughness height"},
      {{"GRAIN_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_GRAIN_ROUGHNESS_HEIGHT"}, &OutRecord::grain_roughness_output,
       "Grain roughness height"},
      {{"TRANSPORT_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_TRANSPORT_ROUGHNESS_HEIGHT"},
       &OutRecord::transport_roughness_output, "Transport roughness height"},
  };
  return t;
}

// One row of the two lists below. The same shape serves the list numbers and the file names,
// because both are stored per output group and differ only in the handler that the table gives
// them.
struct GroupCard {
  std::vector<std::string_view> names;
  // Index into `m.out.groups`, used by the handlers without a range check, so it has to be one of
  // the group constants.
  int group;
  std::string_view text;  ///< what the card does, for the card reference
};

// *_OUT_TIMES_LIST cards: the time-list number of a group.
const std::vector<GroupCard>& list_cards() {
  // Alternative names share a row and so set the same number: ROUGH_OUT_TIMES_LIST and
  // FRIC_OUT_TIMES_LIST both write the list number of kOutFric, and when both are given the later
  // one stands.
  static const std::vector<GroupCard> t = {
      {{"WSE_OUT_TIMES_LIST"}, kOutWse, "Output time list (0 to 4) of the water level output"},
      {{"VEL_OUT_TIMES_LIST"}, kOutVel, "Output time list (0 to 4) of the current velocity output"},
      {{"EDDY_OUT_TIMES_LIST", "VISC_OUT_TIMES_LIST", "EDDY_VISCOSITY_OUT_TIMES_LIST"}, kOutEddy,
       "Output time list (0 to 4) of the eddy viscosity output"},
      {{"SED_OUT_TIMES_LIST"}, kOutSed, "Output time list (0 to 4) of the sediment output"},
      {{"MORPH_OUT_TIMES_LIST"}, kOutMorph, "Output time list (0 to 4) of the morphology change output"},
      {{"WAVE_OUT_TIMES_LIST", "WAVES_OUT_TIMES_LIST"}, kOutWave, "Output time list (0 to 4) of the wave output"},
      {{"TRANS_OUT_TIMES_LIST"}, kOutTrans, "Output time list (0 to 4) of the transport rate output"},
      {{"BED_OUT_TIMES_LIST", "BEDCOMP_OUT_TIMES_LIST"}, kOutBedcomp,
       "Output time list (0 to 4) of the bed composition output"},
      {{"SEDMIX_OUT_TIMES_LIST", "FRAC_OUT_TIMES_LIST"}, kOutSedfrac,
       "Output time list (0 to 4) of the mixing-layer fraction output"},
      {{"WAVE_DETAILS_OUT_TIMES_LIST"}, kOutWaveadv, "Output time list (0 to 4) of the wave details output"},
      {{"STRESS_OUT_TIMES_LIST", "BED_SHEAR_STRESS_OUT_TIMES_LIST", "ROUGHNESS_OUT_TIMES_LIST",
        "ROUGH_OUT_TIMES_LIST", "ROUGHNESS_STRESS_OUT_TIMES_LIST", "FRICTION_OUT_TIMES_LIST", "FRIC_OUT_TIMES_LIST"},
       kOutFric, "Output time list (0 to 4) of the bed stress and roughness output"},
  };
  return t;
}

// Group file cards: stored, and replaced by the names out_init forms.
const std::vector<GroupCard>& file_cards() {
  // These names are kept apart from list_cards, though the groups repeat, because the handler
  // searches the list by name alone and a row carries no mark of what its card sets.
  static const std::vector<GroupCard> t = {
      {{"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE", "WSE_SOL_FILE"}, kOutWse,
       "Taken without effect: the water level output file is named after the project"},
      {{"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE", "VEL_SOL_FILE"}, kOutVel,
       "Taken without effect: the current velocity output file is named after the project"},
      {{"GLOBAL_EDDY_VISCOSITY_OUTPUT", "EDDY_VISCOSITY_OUT_FILE", "EDDY_OUT_FILE", "VISC_OUT_FILE", "VISC_SOL_FILE"},
       kOutEddy, "Taken without effect: the eddy viscosity output file is named after the project"},
      {{"SED_OUT_FILE", "SED_SOL_FILE", "SEDIMENT_OUTPUT_FILE"}, kOutSed,
       "Taken without effect: the sediment output file is named after the project"},
      {{"GLOBAL_MORPHOLOGY_OUTPUT", "MORPH_OUT_FILE", "MORPHOLOGY_OUTPUT_FILE"}, kOutMorph,
       "Taken without effect: the morphology change output file is named after the project"},
      {{"GLOBAL_SALINITY_OUTPUT", "SAL_OUT_FILE", "SALT_OUT_FILE", "SALINITY_OUTPUT_FILE"}, kOutSalt,
       "Taken without effect: the salinity output file is named after the project"},
      {{"GLOBAL_WAVES_OUTPUT", "GLOBAL_WAVE_OUTPUT", "WAVE_OUT_FILE", "WAVES_OUT_FILE", "WAVE_SOL_FILE"}, kOutWave,
       "Taken without effect: the wave output file is named after the project"},
      {{"GLOBAL_WIND_OUTPUT", "WIND_OUT_FILE", "WIND_SOL_FILE", "WIND_OUTPUT_FILE"}, kOutMet,
       "Taken without effect: the wind output file is named after the project"},
      {{"GLOBAL_TRANS_RATE_OUTPUT", "TRANS_OUT_FILE", "TRANSPORT_OUTPUT_FILE"}, kOutTrans,
       "Taken without effect: the transport rate output file is named after the project"},
      {{"BED_OUT_FILE", "BED_SOL_FILE", "BEDCOMP_OUT_FILE", "BEDCOMP_SOL_FILE"}, kOutBedcomp,
       "Taken without effect: the bed composition output file is named after the project"},
      {{"SEDMIX_OUT_FILE"}, kOutSedfrac,
       "Taken without effect: the mixing-layer fraction output file is named after the project"},
      {{"WAVEADV_OUT_FILE", "WAVEADV_OUTPUT_FILE"}, kOutWaveadv,
       "Taken without effect: the wave details output file is named after the project"},
      {{"BED_SHEAR_STRESS_OUT_FILE", "SHEAR_OUT_FILE", "ROUGHNESS_OUT_FILE", "ROUGHNESS_OUTPUT_FILE"}, kOutFric,
       "Taken without effect: the bed stress and roughness output file is named after the project"},
  };
  return t;
}

// The row of a list that names `card` (a row the card table took it by).
template <class Table>
const auto& find_card(const Table& table, const std::string& card) {
  // A linear search in which the first matching name wins, so a name given in two rows of one list
  // would only ever reach the first. The result refers into the list itself, which must therefore
  // outlive it, as the static lists here do.
  for (const auto& e : table)
    for (std::string_view n : e.names)
      if (card_name_is(card, n)) return e;
  // Reached when no name matches. A handler tied to the wrong list would thus quietly set the
  // field of the first row, so each handler must search the list its table rows were made from.
  // The list must not be empty, since front() would then be undefined.
  return table.front();
}

// The first blank- or comma-delimited token of `line` from `p` on, quotes removed: a
// path keeps its slashes. Empty when there is none.
std::string token_at(const std::string& line, std::size_t p) {
  // The carriage return counts as a separator, so that a line ended in the DOS manner does not
  // leave one at the end of an unquoted path.
  auto is_sep = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
  while (p < line.size() && is_sep(line[p])) ++p;
  // Nothing but separators was left. text_value takes the empty string as the sign to look on the
  // following line.
  if (p >= line.size()) return {};
  if (line[p] == '\'' || line[p] == '"') {
    // The closing quote must be the same character as the opening one, so a text in double quotes
    // may hold an apostrophe. Blanks and commas inside are kept: 'my run, 2' has its quotes at 0
    // and 10 and gives the 9 characters between them. Without a closing quote the rest of the line
    // is taken.
    const char q = line[p];
    const std::size_t e = line.find(q, p + 1);
    return line.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
  }
  // An unquoted token ends at the first separator, so a path with blanks in it has to be quoted to
  // be read whole.
  std::size_t e = p;
  while (e < line.size() && !is_sep(line[e])) ++e;
  return line.substr(p, e - p);
}

// A text value: the token after the card name; when the line has none, the first token of
// the next line, which is consumed.
std::string text_value(Model& m, std::size_t width) {
  // The handlers for labels, paths and group files share this reader. It works on the raw line and
  // not on split items, and it leaves the stream on the line where the value was found.
  CardStream& cs = m.run.card_unit;
  const std::string& line = cs.current();
  // Steps over leading separators and then over the card name. For "OUTPUT_PATH  out/run1" p stops
  // at 11, just after the name, and token_at returns "out/run1".
  std::size_t p = 0;
  auto is_sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (p < line.size() && is_sep(line[p])) ++p;
  while (p < line.size() && !is_sep(line[p])) ++p;
  std::string v = token_at(line, p);
  // Lines without a token are passed over as well, until one has a value. At the end of the cards
  // v is still empty and is returned so, without an error.
  std::string next;
  while (v.empty() && cs.next(next)) v = token_at(next, 0);
  // The cut to `width` characters comes first and the trimming second, so that a cut falling just
  // after a blank leaves no blank at the end.
  return trim_trailing(v.substr(0, width));
}

// TIME_SERIES_n: the count and the times in hours, as given (not sorted), read over as
// many lines as they take.
void read_time_series(Model& m, const std::string& card, int n) {
  // Unlike out_time_list_read, this takes each time as it is written: no unit word, no sorting and
  // no removal of equal times. For "TIME_SERIES_1 3 0 6" followed by a line "12.5", the items at
  // positions 2 and 3 give 0 and 6, then the next line is fetched and gives 12.5.
  CardStream& cs = m.run.card_unit;
  const int count = card_read_integer(m.diag, cs, card);
  // The digit of the card name is the index as it stands, with no 1 taken off, so list n is
  // element n. A second card for the same list replaces the first.
  OutTimeList& tl = m.out.time_lists[static_cast<std::size_t>(n)];
  // A negative count is treated as 0 and leaves an empty list.
  tl.ntimes = std::max(count, 0);
  // Filled as the times are read, so that a count far beyond the times written stops at
  // the end of the cards instead of reserving room for them all.
  tl.times.clear();
  // The values after the count: this line first, then the next lines.
  std::vector<ftext::FreeItem> items = ftext::free_split(cs.current());
  // Items 0 and 1 of the card's own line are its name and the count. The lines that follow carry
  // times alone, which is why the position restarts at 0 there.
  std::size_t pos = 2;
  for (int i = 0; i < tl.ntimes; ++i) {
    std::string line;
    // A loop and not a single test, because a blank line yields no items and the next one must be
    // tried. card_missing_value must not return: at the end of the cards no further items could
    // arrive and the loop would not end.
    while (pos >= items.size()) {
      if (!cs.next(line)) card_missing_value(m.diag, cs, card);
      items = ftext::free_split(line);
      pos = 0;
    }
    double t = 0.0;
    // A number in quotes is refused, and so are infinities and NaN, which can pass as reals but
    // cannot be compared usefully with the clock.
    if (items[pos].quoted || !ftext::parse_real(items[pos].text, t) || !std::isfinite(t)) {
      card_value_error(m.diag, cs, card, "Output time is not a number: " + items[pos].text);
    }
    // Exactly ntimes values are appended by the end of the loop, so the count and the vector
    // agree. Further numbers on the last line are left unread.
    tl.times.push_back(t);
    ++pos;
  }
}

}  // namespace

// Most times one output list may expand to: ten million (a year of output every 4 s).
constexpr long long kMaxListTimes = 10000000;

// Works in four steps: read the rows as numbers, find how many times each row gives, merge the
// rows by always taking the smallest time next, and convert what was kept to hours. Limits are
// checked before the merge, so nothing large is expanded first. Zero or fewer rows give an empty
// list.
void out_time_list_read(Model& m, const std::string& card, int n) {
  CardStream& cs = m.run.card_unit;
  const int nrows = card_read_integer(m.diag, cs, card);
  // For "TIME_LIST_1 2 0 24 1 24 48 6 hrs" the row count is 2 and `need` is 8: items 2 to 7 are
  // the two rows and item 8 is the unit word.
  const std::vector<ftext::FreeItem> items = ftext::free_split(cs.current());
  // Rows of start, end and increment, then an optional unit word, all on the card's line.
  const std::size_t need = 2 + 3 * static_cast<std::size_t>(std::max(nrows, 0));
  std::vector<double> vals;
  // Stops at `need`, so that numbers after the last row are not taken for a further row.
  for (std::size_t i = 2; i < items.size() && i < need; ++i) {
    double v = 0.0;
    // Ends the reading without an error of its own, since the count check below reports a short
    // row. In "TIME_LIST_1 1 0 24 hrs" the word stands where the increment belongs, two values are
    // found where three are needed, and the card is reported as lacking a value.
    if (items[i].quoted || !ftext::parse_real(items[i].text, v)) break;
    // An infinity or a NaN would spoil the counts and the merge below, where every comparison with
    // NaN is false.
    if (!std::isfinite(v)) card_value_error(m.diag, cs, card, "Output time is not a finite number: " + items[i].text);
    vals.push_back(v);
  }
  // Rows without values would expand from undefined numbers.
  if (vals.size() + 2 < need) card_missing_value(m.diag, cs, card);
  // Hours hold when no word follows the rows, and also when the item there is quoted.
  std::string unit = "hrs";
  if (need < items.size() && !items[need].quoted) unit = items[need].text.substr(0, 10);
  // The pair turns a time t of the card into hours as t * factor + offset. It is applied only at
  // the end; until then all times stay in the card's unit, so that steps and tolerances are
  // measured in the numbers the user wrote.
  real offset = 0.0f;
  const real factor = unit_convert_entry(m.diag, unit, "hrs", &offset);

  // Expand the rows: a row with increment 0 or less gives its start alone; one whose
  // count comes out below 1 gives nothing.
  struct Row {
    // `cursor` is the number, from 1, of the row's next time to merge. The row is used up once it
    // passes `count`.
    double start, end, inc;
    long long count, cursor;
  };
  std::vector<Row> rows;
  long long total = 0;
  for (int r = 0; r < nrows; ++r) {
    // The indices are in range because the check above made sure of three values per row. The
    // count starts at 1, which is what a row without a positive increment keeps.
    Row row{vals[3 * r], vals[3 * r + 1], vals[3 * r + 2], 1, 1};
    if (row.inc > 0.0) {
      // A row of more times than any run can write (an increment far below its span) would
      // take the whole memory and time of the machine to expand.
      // The quotient of decimal times is seldom exact in binary: (0.6 - 0) / 0.1 is
      // 5.999999999999999, whose truncation would drop the end time. A quotient within a
      // millionth of a whole number is that number.
      const double q = (row.end - row.start) / row.inc;
      const double whole = std::round(q);
      const double steps = std::fabs(q - whole) <= 1e-6 * std::max(1.0, std::fabs(whole)) ? whole : std::trunc(q);
      const double count = steps + 1.0;
      // Tested while still a double, because converting a value beyond the range of long long is
      // undefined. A quotient that overflows to infinity is caught here too.
      if (count > static_cast<double>(kMaxListTimes))
        card_value_error(m.diag, cs, card,
                         "Row " + std::to_string(r + 1) + " gives more than " + std::to_string(kMaxListTimes) +
                             " output times");
      row.count = static_cast<long long>(std::max(count, 0.0));
    }
    // Rows with a count of 0 add nothing but are still stored below, so that the position in
    // `rows` stays equal to the row number. The sum counts times before duplicates are dropped and
    // is checked after each row.
    if (row.count >= 1) total += row.count;
    if (total > kMaxListTimes)
      card_value_error(m.diag, cs, card, "The rows give more than " + std::to_string(kMaxListTimes) + " output times");
    rows.push_back(row);
  }
  // Merge into one ascending list without near-duplicates (within 1 % of the row's
  // increment of the last kept time, in the card's unit).
  // Nothing is kept yet: the last kept time starts at -1 hour, in the card's unit, so that
  // a list in seconds keeps its time 0 (a -1.0 in seconds would drop it for increments of
  // 100 s and more).
  std::vector<double> kept;
  // Solves t * factor + offset = -1 for t, which needs a factor other than 0.
  double last = (-1.0 - static_cast<double>(offset)) / static_cast<double>(factor);
  // Each round takes one time from one row, so `total` rounds use up all rows. With 0 to 24 by 1
  // and 24 to 48 by 6 the total is 25 + 5 = 30, of which 29 are kept because 24 occurs twice.
  for (long long round = 0; round < total; ++round) {
    // Starts above any time expected on a card. Should only larger times remain, no row is chosen
    // and the merge ends at the test of `j`.
    double vmin = static_cast<double>(1.0e25f);
    int j = -1;
    for (int r = 0; r < nrows; ++r) {
      const Row& row = rows[static_cast<std::size_t>(r)];
      if (row.cursor > row.count) continue;
      // Computed from the start by multiplication; adding the increment again and again would let
      // rounding errors build up over long rows.
      const double v = row.start + static_cast<double>(row.cursor - 1) * row.inc;
      // On equal times the later row wins and the earlier one follows in the next round. In the
      // example above the second row supplies 24, and the first row's 24 is then dropped.
      if (v <= vmin) {
        vmin = v;
        j = r;
      }
    }
    if (j < 0) break;
    Row& row = rows[static_cast<std::size_t>(j)];
    // The comparison is with the last kept time, not the last one seen, so a run of close times
    // cannot creep forward unnoticed. The row that supplies the time sets the tolerance: 0.06 for
    // an increment of 6. With an increment of 0 only an equal time is dropped.
    if (std::fabs(vmin - last) > 0.01 * row.inc) {
      kept.push_back(vmin);
      last = vmin;
    }
    // Moves on for a dropped time as well; otherwise the same time would be chosen again in every
    // later round.
    ++row.cursor;
  }
  OutTimeList& tl = m.out.time_lists[static_cast<std::size_t>(n)];
  // The cast cannot overflow, since the total was held to kMaxListTimes. Count and vector are set
  // together and replace whatever an earlier card left in this list.
  tl.ntimes = static_cast<int>(kept.size());
  tl.times.resize(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i)
    tl.times[i] = kept[i] * static_cast<double>(factor) + static_cast<double>(offset);
}

void out_default(Model& m) {
  OutRecord& o = m.out;
  obs_cells_default(m);
  savept_default(m);
  // Clears every switch of the list first; the few that start on are set afterwards, so these
  // lines must keep their order.
  for (const SwitchCard& s : switch_cards()) o.*s.flag = false;
  // Cleared by hand because no row of switch_cards refers to it.
  o.mannings_output = false;
  o.vel_mag_output = o.conc_output = o.capac_output = o.morph_output = true;
  o.xmdf_compression = 0;
  o.simulation_label = "Simulation";
  // The output goes to the flow folder unless an OUTPUT_PATH card replaces this value later.
  o.output_path = trim_trailing(m.run.flow_path);
}

namespace {

using CardEntry = CardTableEntry<Model, 9>;

// A row of the card table from a row of a list: its names, a handler, the reference's part.
template <class Row>
CardEntry row_of(const Row& r, void (*handler)(Model&, const std::string&), CardDoc doc) {
  // Names not filled in stay empty. The handler is a plain function pointer, so it cannot carry
  // its row with it and has to find the row again from the card's name.
  CardEntry e{{}, handler, doc};
  // Must come before the copy, which does not check the size of its target. It is met when the
  // table is first built, so a row with ten names fails at the first use of the table, whatever
  // card is read.
  if (r.names.size() > e.names.size()) throw std::length_error("card table row with too many names");
  std::copy(r.names.begin(), r.names.end(), e.names.begin());
  return e;
}

void time_list_number(Model& m, const std::string& card) {
  CardStream& cs = m.run.card_unit;
  const int v = card_read_integer(m.diag, cs, card);
  // A list number outside 0..4 names no list.
  if (v < kNoTimeList || v > kNumTimeLists) card_value_error(m.diag, cs, card, "Output time list must be 0 to 4");
  // The number is only stored here. The list itself may be given by a card before or after this
  // one.
  m.out.groups[static_cast<std::size_t>(find_card(list_cards(), card).group)].time_list = v;
}

void group_file(Model& m, const std::string& card) {
  // The value is read although the name is replaced later: it may stand on the line after the
  // card, and reading it keeps that line from being taken for a card.
  m.out.groups[static_cast<std::size_t>(find_card(file_cards(), card).group)].file = text_value(m, 200);
}

void output_switch(Model& m, const std::string& card) {
  // Binds as `m.out.*(find_card(...).flag)`. The flag is handed over by reference, so the reader
  // writes straight into the record.
  card_read_boolean(m.diag, m.run.card_unit, m.out.*find_card(switch_cards(), card).flag);
}

// ON or OFF in any case, as every ON/OFF card; another word is reported and changes nothing.
void xmdf_compression(Model& m, const std::string&) {
  // The field is a number and not a bool, so the value passes through a local that starts from the
  // present setting.
  bool on = m.out.xmdf_compression != 0;
  if (card_read_boolean(m.diag, m.run.card_unit, on) == kCardOk) m.out.xmdf_compression = on ? 1 : 0;
}

// The output cards in the order they are looked for: the labels and the output time lists,
// then the cards of each output group, the compression, the output switches, and the cards
// of older card files (taken without effect).
const std::vector<CardEntry>& out_card_table() {
  // Built at the first use by the lambda and unchanged afterwards. The handlers of TIME_SERIES_n
  // and TIME_LIST_n take n from the last character of the name, so '3' - '0' gives list 3; a name
  // added to those rows must end in the digit of an existing list.
  static const std::vector<CardEntry> table = [] {
    std::vector<CardEntry> t = {
        {{"SAVE_POINT_LABEL"}, [](Model& m, const std::string&) { m.out.savept_label = text_value(m, 100); },
         {CardKind::text, "", nullptr, "out.savept_label", "Label of the save-point output"}},
        {{"SIMULATION_LABEL"}, [](Model& m, const std::string&) { m.out.simulation_label = text_value(m, 100); },
         {CardKind::text, "", nullptr, "out.simulation_label", "Label of the run in the output files"}},
        {{"OUTPUT_PATH"},
         [](Model& m, const std::string&) {
           const CardStream& cs = m.run.card_unit;
           // Recorded before text_value is called: when the path stands on the next line, that
           // call moves the stream on, and both the text and the line number would then be those
           // of the path and not of the card.
           m.out.output_path_card = "  Card: " + trim_trailing(cs.current()) + " (" + cs.file_name() + ", line " +
                                    std::to_string(cs.line_number()) + ")";
           m.out.output_path = text_value(m, 200);
         },
         {CardKind::text, "", nullptr, "out.output_path", "Folder of the output files"}},
        {{"TIME_SERIES_1", "TIME_SERIES_2", "TIME_SERIES_3", "TIME_SERIES_4"},
         [](Model& m, const std::string& card) { read_time_series(m, card, card.back() - '0'); },
         {CardKind::list, "hrs", nullptr, "out.time_lists",
          "Output time list n: a count, then the times (over as many lines as they take)"}},
        {{"TIME_LIST_1", "TIME_LIST_2", "TIME_LIST_3", "TIME_LIST_4"},
         [](Model& m, const std::string& card) { out_time_list_read(m, card, card.back() - '0'); },
         {CardKind::list, "hrs", nullptr, "out.time_lists",
          "Output time list n: a count of rows of start, end and increment, then a unit word"}},
    };
    for (const GroupCard& g : list_cards())
      t.push_back(row_of(g, time_list_number, {CardKind::integer, "", nullptr, "out.groups", g.text}));
    for (const GroupCard& g : file_cards())
      t.push_back(row_of(g, group_file, {CardKind::none, "", nullptr, "out.groups", g.text}));
    t.push_back({{"XMDF_COMPRESSION"}, xmdf_compression,
                 {CardKind::on_off, "", nullptr, "out.xmdf_compression", "Compression of the XMDF output datasets"}});
    // The field name is left empty in the reference part, since a pointer to member cannot supply
    // its own name.
    for (const SwitchCard& c : switch_cards())
      t.push_back(row_of(c, output_switch, {CardKind::on_off, "", nullptr, "", c.text}));
    // The handler leaves the stream alone, so anything after the name on the card's line is
    // ignored and no further line is consumed. This row fills all nine name places of a table
    // entry.
    t.push_back({{"GLBL_CONC_CAPAC_OUTPUT", "GLBL_CONCENTRATION_OUTPUT", "U_TIME_SERIES_OUTPUT",
                  "V_TIME_SERIES_OUTPUT", "ETA_TIME_SERIES_OUTPUT", "X_FLOW_RATE_OUTPUT", "Y_FLOW_RATE_OUTPUT",
                  "QX_TRANS_RATE_OUTPUT", "QY_TRANS_RATE_OUTPUT"},
                 [](Model&, const std::string&) {},
                 {CardKind::none, "", nullptr, "", "Cards of older card files, taken without effect"}});
    return t;
  }();
  return table;
}

}  // namespace

bool out_cards(Model& m, const std::string& card) {
  // The first reader that takes the card ends the search, so its value is not read twice. A name
  // known to one of these two never reaches the table below.
  if (obs_cells_cards(m, card) || savept_cards(m, card)) return true;
  return card_table_take(out_card_table(), m, card);
}

// Made from the same table that reads the cards, so the reference cannot differ from what is
// accepted. It covers this table alone, not the cards of the observation cells and save points.
std::vector<CardRefRow> out_card_rows() { return card_table_rows(out_card_table()); }

}  // namespace qel
