// Grid defaults and the grid card reader: grid files, placement on the globe and the
// grid's projection blocks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "grid/grid.h"
#include "grid/proj.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "model/model.h"
#include "core/strutil.h"

namespace qel {

namespace {

// Item `index` (1 = the card name) of a card line; kReadMissing when the line is shorter.
int card_item(const std::string& line, int index, std::string& out) {
  ftext::FreeReader r(line);
  std::string item;
  int status = ftext::kReadOk;
  for (int i = 1; i <= index && status == ftext::kReadOk; ++i) status = r.read(item);
  if (status == ftext::kReadOk) out = std::string(ftext::trim_right(item));
  return status;
}

[[noreturn]] void bad_card(Model& m, const CardStream& cs, std::string_view why) {
  diag_print_error(m.diag, {"Invalid Card Specification: ", cs.current(), std::string(why),
                            "  File: " + cs.file_name() + ", line " + std::to_string(cs.line_number())});
}

// A text value that must be present (file names, paths).
std::string required_item(Model& m, const CardStream& cs, int index) {
  std::string value;
  if (card_item(cs.current(), index, value) != ftext::kReadOk || value.empty())
    bad_card(m, cs, "  Missing Card Value");
  return value;
}

// A file name without a folder is taken from the card file's folder.
std::string complete_path(const Model& m, const std::string& name) {
  if (!path_split(name).folder.empty()) return name;
  return trim_trailing(m.run.flow_path) + name;
}

using CardHandler = void (*)(Model&, CardStream&);

void card_mod_number(Model& m, CardStream& cs) {
  const std::string text = required_item(m, cs, 2);
  long long v = 0;
  if (!ftext::parse_int(text, v) || v < INT32_MIN || v > INT32_MAX) bad_card(m, cs, "  Invalid Card Value");
  m.grid.grid_mod_number = static_cast<int>(v);
}

void card_grid_file(Model& m, CardStream& cs) {
  const std::string name = required_item(m, cs, 2);
  m.grid.grid_file = complete_path(m, name);
  // Only the unstructured type is chosen by the card; it is never set back.
  if (to_lower(path_split(name).extension).substr(0, 3) == "2dm") m.grid.igridtype = GridType::unstructured;
}

void card_tele_file(Model& m, CardStream& cs) { m.grid.tele_file = complete_path(m, required_item(m, cs, 2)); }

void card_bathy(Model& m, CardStream& cs) {
  // The depth always comes from grid_file: the file item is read and dropped.
  required_item(m, cs, 2);
  m.grid.bathy_dataset_path = required_item(m, cs, 3);
}

void card_celltypes(Model& m, CardStream& cs) { m.grid.celltypes_path = required_item(m, cs, 2); }

void card_angle(Model& m, CardStream& cs) {
  real v = 0.0f;
  card_read_scalar(m.diag, cs, "deg", "deg", v);
  m.grid.grid_angle = 360.0f - v;
}

void card_xorigin(Model& m, CardStream& cs) { card_read_scalar(m.diag, cs, "m", "m", m.grid.grid_xorigin); }
void card_yorigin(Model& m, CardStream& cs) { card_read_scalar(m.diag, cs, "m", "m", m.grid.grid_yorigin); }
void card_lat_avg(Model& m, CardStream& cs) {
  card_read_scalar(m.diag, cs, "deg", "deg", m.grid.grid_lat_avg);
  m.grid.grid_lat_avg_set = true;
}

void card_cell_lat(Model& m, CardStream& cs) {
  card_read_dataset(m.diag, cs, m.run.mp_file, m.run.flow_path, m.grid.cell_lat_dataset.file,
                    m.grid.cell_lat_dataset.path);
}
void card_cell_lon(Model& m, CardStream& cs) {
  card_read_dataset(m.diag, cs, m.run.mp_file, m.run.flow_path, m.grid.cell_lon_dataset.file,
                    m.grid.cell_lon_dataset.path);
}

void card_ignored(Model&, CardStream&) {}

void card_horiz_block(Model& m, CardStream& cs) { horiz_proj_block(m.diag, cs, m.grid.grid_proj); }
void card_vert_block(Model& m, CardStream& cs) { vert_proj_block(m.diag, cs, m.grid.grid_proj); }

struct GridCard {
  std::array<std::string_view, 2> names;
  CardHandler read;
};

// Searched in this order; the first card whose name matches takes the line.
const std::array<GridCard, 14> grid_card_table = {{
    {{"GRID_MODIFICATION_NUMBER", ""}, card_mod_number},
    {{"GRID_FILE", ""}, card_grid_file},
    {{"TELESCOPING", "TELESCOPING_FILE"}, card_tele_file},
    {{"BATHYMETRY_DATASET", ""}, card_bathy},
    {{"GRID_CELL_TYPES", ""}, card_celltypes},
    {{"GRID_ANGLE", ""}, card_angle},
    {{"GRID_ORIGIN_X", ""}, card_xorigin},
    {{"GRID_ORIGIN_Y", ""}, card_yorigin},
    {{"CELL_LATITUDES", ""}, card_cell_lat},
    {{"CELL_LONGITUDES", ""}, card_cell_lon},
    {{"AVERAGE_LATITUDE", "LATITUDE_AVERAGE"}, card_lat_avg},
    {{"AVERAGE_LONGITUDE", ""}, card_ignored},
    {{"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"}, card_horiz_block},
    {{"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"}, card_vert_block},
}};

}  // namespace

void grid_default(Model& m) {
  GridRecord& g = m.grid;
  g.ncells_full = 0;
  g.ncells = 0;
  g.ncells_total = 0;
  g.nnodes = 0;
  g.ncells_simple = 0;
  g.ncells_joint = 0;
  g.ncells_poly = 0;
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
  g.proj_text.assign(2, std::string());
}

bool grid_cards(Model& m, std::string_view card) {
  const std::string_view name = ftext::trim_right(card);
  for (const GridCard& c : grid_card_table) {
    for (std::string_view alias : c.names) {
      if (!alias.empty() && alias == name) {
        c.read(m, m.run.card_unit);
        return true;
      }
    }
  }
  return false;
}

}  // namespace qel
