// Grid defaults and the grid card reader: grid files, placement on the globe and the
// grid's projection blocks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "grid/grid.h"
#include "grid/proj.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "core/run_record.h"
#include "records/grid.h"
#include "core/strutil.h"

namespace qel {

namespace {

// What the grid cards read and set: the card file and its folder are the run's.
struct GridCardCtx {
  // References only: grid_cards() builds the context anew for each call, and the records must
  // outlive it.
  GridRecord& grid;
  RunRecord& run;
  DiagRecord& diag;
};

// Item `index` (1 = the card name) of a card line; kReadMissing when the line is shorter.
int card_item(const std::string& line, int index, std::string& out) {
  ftext::FreeReader r(line);
  std::string item;
  int status = ftext::kReadOk;
  // Items can only be reached in order, so each pass overwrites the one before. For index 2 on
  // "GRID_FILE a.2dm" the first pass reads the card name and the second leaves "a.2dm"; a short
  // line stops the loop early.
  for (int i = 1; i <= index && status == ftext::kReadOk; ++i) status = r.read(item);
  // `out` is set only on success, so on failure the caller's value stays as it was.
  if (status == ftext::kReadOk) out = std::string(ftext::trim_right(item));
  return status;
}

// Callers count on this not returning: required_item() and card_mod_number() go on to use the
// value without another test.
[[noreturn]] void bad_card(GridCardCtx& c, const CardStream& cs, std::string_view why) {
  diag_print_error(c.diag, {"Invalid Card Specification: ", cs.current(), std::string(why),
                            "  File: " + cs.file_name() + ", line " + std::to_string(cs.line_number())});
}

// A text value that must be present (file names, paths).
std::string required_item(GridCardCtx& c, const CardStream& cs, int index) {
  std::string value;
  // card_item() trims trailing blanks, so a quoted value of blanks alone counts as missing as
  // well.
  if (card_item(cs.current(), index, value) != ftext::kReadOk || value.empty())
    bad_card(c, cs, "  Missing Card Value");
  return value;
}

// A file name without a folder is taken from the card file's folder.
std::string complete_path(const GridCardCtx& c, const std::string& name) {
  if (!path_split(name).folder.empty()) return name;
  // Joined without a separator, so flow_path has to end in its own: "run/" and "a.2dm" give
  // "run/a.2dm".
  return trim_trailing(c.run.flow_path) + name;
}

void card_mod_number(GridCardCtx& c, CardStream& cs) {
  const std::string text = required_item(c, cs, 2);
  long long v = 0;
  // The range is tested on the wide value before the cast. 3000000000 fits a long long but exceeds
  // INT32_MAX (2147483647), so it is refused instead of being changed by the narrowing.
  if (!ftext::parse_int(text, v) || v < INT32_MIN || v > INT32_MAX) bad_card(c, cs, "  Invalid Card Value");
  c.grid.grid_mod_number = static_cast<int>(v);
}

// The card line and where it stands, for the messages of the grid reader.
std::string card_where(const CardStream& cs) {
  // Kept as finished text, because cs.current() and the line number change as soon as the stream
  // moves to another card.
  return "  Card: " + std::string(ftext::trim_right(cs.current())) + " (" + cs.file_name() + ", line " +
         std::to_string(cs.line_number()) + ")";
}

// The stored name has its folder completed, while the type test uses the name as written. Only the
// first three letters of the extension count, in lower case, so "MESH.2DM" also selects the
// unstructured type.
void card_grid_file(GridCardCtx& c, CardStream& cs) {
  const std::string name = required_item(c, cs, 2);
  c.grid.grid_file = complete_path(c, name);
  c.grid.grid_file_card = card_where(cs);
  // Only the unstructured type is chosen by the card; it is never set back.
  if (to_lower(path_split(name).extension).substr(0, 3) == "2dm") c.grid.igridtype = GridType::unstructured;
}

// Unlike the grid file card, this one leaves igridtype alone.
void card_tele_file(GridCardCtx& c, CardStream& cs) {
  c.grid.tele_file = complete_path(c, required_item(c, cs, 2));
  c.grid.tele_file_card = card_where(cs);
}

// The card needs both items: the path is taken from item 3, and a line with a single value after
// the card name stops the run.
void card_bathy(GridCardCtx& c, CardStream& cs) {
  // The depth always comes from grid_file: the file item is read and dropped.
  required_item(c, cs, 2);
  c.grid.bathy_dataset_path = required_item(c, cs, 3);
}

void card_celltypes(GridCardCtx& c, CardStream& cs) { c.grid.celltypes_path = required_item(c, cs, 2); }

void card_angle(GridCardCtx& c, CardStream& cs) {
  real v = 0.0f;
  card_read_scalar(c.diag, cs, "deg", "deg", v);
  // The record holds the full turn less the card's angle: 30 on the card is stored as 330, and 0
  // as 360, which has the same direction as the default 0. The local `v` keeps the card's own
  // angle out of the record.
  c.grid.grid_angle = 360.0f - v;
}

void card_xorigin(GridCardCtx& c, CardStream& cs) { card_read_scalar(c.diag, cs, "m", "m", c.grid.grid_xorigin); }
void card_yorigin(GridCardCtx& c, CardStream& cs) { card_read_scalar(c.diag, cs, "m", "m", c.grid.grid_yorigin); }
void card_lat_avg(GridCardCtx& c, CardStream& cs) {
  card_read_scalar(c.diag, cs, "deg", "deg", c.grid.grid_lat_avg);
  // Tells a latitude given as 0 on the card from the 0 that grid_default() puts there.
  c.grid.grid_lat_avg_set = true;
}

void card_cell_lat(GridCardCtx& c, CardStream& cs) {
  card_read_dataset(c.diag, cs, c.run.mp_file, c.run.flow_path, c.grid.cell_lat_dataset.file,
                    c.grid.cell_lat_dataset.path);
}
void card_cell_lon(GridCardCtx& c, CardStream& cs) {
  card_read_dataset(c.diag, cs, c.run.mp_file, c.run.flow_path, c.grid.cell_lon_dataset.file,
                    c.grid.cell_lon_dataset.path);
}

// The table still needs a handler for a card without effect; the value on its line is not looked
// at or checked.
void card_ignored(GridCardCtx&, CardStream&) {}

// The block reader gets the stream itself, as the block's lines follow the card. The horizontal
// and vertical blocks fill the same grid_proj.
void card_horiz_block(GridCardCtx& c, CardStream& cs) { horiz_proj_block(c.diag, cs, c.grid.grid_proj); }
void card_vert_block(GridCardCtx& c, CardStream& cs) { vert_proj_block(c.diag, cs, c.grid.grid_proj); }

// A handler that reads from the model's card stream.
template <void (*Read)(GridCardCtx&, CardStream&)>
void on_cards(GridCardCtx& c, const std::string&) {
  // The string argument goes unused: the handler reads its values from card_unit, which must
  // therefore still stand on the line whose card was matched. Having Read as a template argument
  // gives every handler the one signature the table stores.
  Read(c, c.run.card_unit);
}

using CardEntry = CardTableEntry<GridCardCtx, 2>;

// Searched in this order; the first card whose name matches takes the line.
const std::array grid_card_table = std::to_array<CardEntry>({
    {{"GRID_MODIFICATION_NUMBER"}, on_cards<card_mod_number>,
     {CardKind::integer, "", nullptr, "grid.grid_mod_number", "Modification number of the grid, for the output"}},
    {{"GRID_FILE"}, on_cards<card_grid_file>,
     {CardKind::file, "", nullptr, "grid.grid_file",
      "The grid file; a \".2dm\" file makes the grid unstructured; without a folder, beside the card file"}},
    {{"TELESCOPING", "TELESCOPING_FILE"}, on_cards<card_tele_file>,
     {CardKind::file, "", nullptr, "grid.tele_file", "Telescoping grid file; without a folder, beside the card file"}},
    {{"BATHYMETRY_DATASET"}, on_cards<card_bathy>,
     {CardKind::dataset, "", nullptr, "grid.bathy_dataset_path", "Depth dataset path; always read from the grid file"}},
    {{"GRID_CELL_TYPES"}, on_cards<card_celltypes>,
     {CardKind::text, "", nullptr, "grid.celltypes_path", "Dataset path of the cell types in the grid file"}},
    {{"GRID_ANGLE"}, on_cards<card_angle>,
     {CardKind::number, "deg", nullptr, "grid.grid_angle", "Orientation of the grid"}},
    {{"GRID_ORIGIN_X"}, on_cards<card_xorigin>,
     {CardKind::number, "m", nullptr, "grid.grid_xorigin", "X coordinate of the grid origin"}},
    {{"GRID_ORIGIN_Y"}, on_cards<card_yorigin>,
     {CardKind::number, "m", nullptr, "grid.grid_yorigin", "Y coordinate of the grid origin"}},
    {{"CELL_LATITUDES"}, on_cards<card_cell_lat>,
     {CardKind::dataset, "", nullptr, "grid.cell_lat_dataset", "Latitude of every cell"}},
    {{"CELL_LONGITUDES"}, on_cards<card_cell_lon>,
     {CardKind::dataset, "", nullptr, "grid.cell_lon_dataset", "Longitude of every cell"}},
    {{"AVERAGE_LATITUDE", "LATITUDE_AVERAGE"}, on_cards<card_lat_avg>,
     {CardKind::number, "deg", nullptr, "grid.grid_lat_avg", "Latitude of the grid, for the Coriolis force"}},
    {{"AVERAGE_LONGITUDE"}, on_cards<card_ignored>, {CardKind::none, "", nullptr, "", "Taken without effect"}},
    {{"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"}, on_cards<card_horiz_block>,
     {CardKind::block, "", nullptr, "grid.grid_proj",
      "The grid's horizontal projection, to HORIZONTAL_PROJECTION_END"}},
    {{"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"}, on_cards<card_vert_block>,
     {CardKind::block, "", nullptr, "grid.grid_proj",
      "The grid's vertical datum and units, to VERTICAL_PROJECTION_END"}},
});

}  // namespace

// Has to run before grid_cards(), since the handlers overwrite only what their own cards name;
// called later, it would wipe values already read.
void grid_default(GridRecord& g) {
  g.ncells_full = 0;
  g.ncells = 0;
  g.ncells_total = 0;
  g.nnodes = 0;
  g.ncells_simple = 0;
  g.ncells_joint = 0;
  g.ncells_poly = 0;
  // Values for four-sided cells; build_cart_grid() sets the same two face limits again for itself.
  g.nmaxfaces = 4;
  g.nmaxfaces_dir = 2;
  g.nmaxcells_node = 4;
  g.igridtype = GridType::cartesian;
  g.grid_lat_avg = 0.0f;
  g.grid_lat_avg_set = false;
  g.grid_angle = 0.0f;
  g.grid_xorigin = 0.0f;
  g.grid_yorigin = 0.0f;
  g.grid_mod_number = 0;
  g.cell_lat_dataset.path.clear();
  g.cell_lon_dataset.path.clear();
  proj_default(g.grid_proj);
  // Leaves exactly two empty entries, whatever the list held before.
  g.proj_text.assign(2, std::string());
}

// Trailing blanks are cut so that a padded card name can match the table. The result is that of
// card_table_take(), and the values themselves come from run.card_unit, not from `card`.
bool grid_cards(GridRecord& g, RunRecord& run, DiagRecord& d, std::string_view card) {
  GridCardCtx c{g, run, d};
  return card_table_take(grid_card_table, c, std::string(ftext::trim_right(card)));
}

// Built from the same table that reads the cards, so a card added there shows up in these rows
// without a second list to keep in step.
std::vector<CardRefRow> grid_card_rows() { return card_table_rows(grid_card_table); }

}  // namespace qel
