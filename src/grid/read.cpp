// The "Reading Grid" step: choice of the grid reader, the geometry of the grid read,
// and the "Grid" summary block.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/geometry.h"
#include "grid/geometry_unstructured.h"
#include "grid/grid.h"
#include "grid/mesh2dm.h"
#include "grid/proj.h"
#include "grid/telescoping.h"
#include "grid/textgrid.h"
#include "grid/xmdf_grid.h"
#include "core/ftext.h"
#include "core/run_record.h"
#include "records/output.h"
#include "core/strutil.h"

namespace qel {

namespace {

bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

[[noreturn]] void unsupported(DiagRecord& d, const std::string& file) {
  diag_print_error(d, {"Unsupported Input Grid Type", "  Grid File: " + file});
}

// A grid file that is not there: the card that named it (or that none did) and where a
// name is looked for.
[[noreturn]] void grid_file_missing(DiagRecord& d, const RunRecord& run, const std::string& file,
                                    const std::string& card, const char* card_name) {
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  const std::string folder = run.flow_path.empty() ? here : trim_trailing(run.flow_path);
  std::vector<std::string> lines = {"Problem reading grid file", "  File not found", "  File: " + file};
  if (card.empty()) {
    lines.push_back("  No " + std::string(card_name) + " card in " + path_split(run.card_file).name + "." +
                    path_split(run.card_file).extension + ": this is the default name, beside the card file");
    lines.push_back("  Add the card with the grid file's name, e.g. " + std::string(card_name) + " bay.cart");
  } else {
    lines.push_back(card);
    lines.push_back("  A name without a folder is looked for beside the card file, in " + folder);
    lines.push_back("  A name with a folder is taken from the working folder, " + here);
  }
  diag_print_error(d, lines);
}


}  // namespace

void grid_read(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out) {
  // A telescoping file beside the card file wins over every grid card. One that no card
  // named takes the place of the GRID_FILE grid: say so, since the user asked for another.
  if (file_exists(g.tele_file)) {
    g.igridtype = GridType::telescoping;
    if (g.tele_file_card.empty() && !g.grid_file_card.empty())
      diag_print_warning(d, {"The telescoping grid " + path_split(g.tele_file).name + ".tel beside the card file is "
                                 "read as the grid, in place of",
                             g.grid_file_card,
                             "  (a .tel file named after the card file wins); rename it to use GRID_FILE"});
  } else if (!g.tele_file_card.empty()) {
    grid_file_missing(d, run, g.tele_file, g.tele_file_card, "TELESCOPING");
  }

  switch (g.igridtype) {
    case GridType::telescoping:
      read_tele_grid(g, d);
      break;
    case GridType::unstructured:
      if (!file_exists(g.grid_file)) grid_file_missing(d, run, g.grid_file, g.grid_file_card, "GRID_FILE");
      read_2dm_grid(d, g, run, out, g.grid_file);
      break;
    case GridType::cartesian: {
      // The extension is compared as written: "H5" or "CART" select no reader.
      const std::string ext = path_extension(g.grid_file);
      const bool known = ext.rfind("h5", 0) == 0 || ext.rfind("cart", 0) == 0;
      // Say plainly that the grid file is missing (often the default name, when the card
      // file has no GRID_FILE card) rather than failing on its first missing group.
      if (known && !file_exists(g.grid_file)) grid_file_missing(d, run, g.grid_file, g.grid_file_card, "GRID_FILE");
      if (ext.rfind("h5", 0) == 0) {
        read_grid_xmdf(g, d);
      } else if (ext.rfind("cart", 0) == 0) {
        grid_read_text_file(d, g);
      } else {
        unsupported(d, g.grid_file);
      }
      break;
    }
  }

  // Every later step divides by or loops over the active cells.
  const std::string& file = g.igridtype == GridType::telescoping ? g.tele_file : g.grid_file;
  if (g.ncells < 1) diag_print_error(d, {"Grid has no active cells", "  Grid File: " + file});
  // A bed beyond any on earth (a depth of 1e30 m) ends as a divergent run naming no input.
  const bool nodes = g.igridtype == GridType::unstructured;
  const int n = nodes ? std::min(g.nnodes, g.znode.size()) : std::min(g.ncells, g.zb.size());
  for (int i = 1; i <= n; ++i) {
    const real zb = nodes ? g.znode[i] : g.zb[i];
    if (!(std::fabs(zb) <= 2e4f))
      diag_print_error(d, {"Invalid depth in grid file", "  Grid File: " + file,
                           std::string(nodes ? "  Node " : "  Cell ") + std::to_string(i) + ": a depth of " +
                               ftext::G(-zb) + " m",
                           "  Depths of -20000 to 20000 m are taken"});
  }

  if (g.igridtype == GridType::unstructured) {
    grid_unstruct_geometry(d, g, run, out);
  } else {
    grid_cart_geometry(g, d);
  }
}

void grid_summary_print(DiagRecord& d, const GridRecord& g) {
  const PathParts parts = path_split(g.grid_file);
  std::vector<std::string> lines;
  lines.emplace_back("");
  lines.emplace_back("Grid ");
  lines.push_back("  Grid File:                   " + std::string(" ") + parts.name + "." + parts.extension);
  if (g.igridtype != GridType::unstructured) {
    lines.push_back("  Depth Dataset:               " + std::string(" ") + trim_trailing(g.bathy_dataset_path));
    lines.push_back("  Orientation:                 " + ftext::F(g.grid_angle, 8, 3) + " deg");
    lines.push_back("  x-Origin:                    " + ftext::F(g.grid_xorigin, 13, 3) + " m");
    lines.push_back("  y-Origin:                    " + ftext::F(g.grid_yorigin, 13, 3) + " m");
  }
  lines.push_back("  Average Latitude:            " + ftext::F(g.grid_lat_avg, 6, 2) + " deg");
  lines.push_back("  Total cells:                 " + ftext::I(g.ncells_total, 7));
  lines.push_back("  Active cells:                " + ftext::I(g.ncells, 7));
  // What the two counts are made of: the solvers' cells are the active cells and one ghost
  // cell behind each open face; the grid file also counts its inactive cells.
  const std::string ghosts = std::to_string(g.ncells_total - g.ncells) + " ghost cells (one behind each open face)";
  if (g.igridtype == GridType::unstructured)
    lines.push_back("    Total cells are the active cells and " + ghosts + "; the mesh has " +
                    std::to_string(g.nnodes) + " nodes");
  else
    lines.push_back("    Total cells are the active cells and " + ghosts + "; the grid file holds " +
                    std::to_string(g.ncells_full) + " cells, " + std::to_string(g.ncells_full - g.ncells) +
                    " of them inactive");
  if (g.igridtype == GridType::telescoping) {
    lines.emplace_back("  Telescoping:                  ON");
    lines.push_back("  Regular cells:              " + ftext::I(g.ncells_simple, 7));
    lines.push_back("  Joint cells:                " + ftext::I(g.ncells_joint, 7));
    // The cells come from the telescoping file, not from the grid file named above.
    const PathParts tel = path_split(g.tele_file);
    lines.push_back("  Telescoping File:             " + tel.name + "." + tel.extension);
  } else {
    lines.emplace_back("  Telescoping:                  OFF");
  }
  lines.emplace_back("  Horizontal Projection");
  const ProjRecord& p = g.grid_proj;
  lines.push_back("    Coordinate System:          " + std::string(ftext::trim_right(choice_label(horiz_systems, p.hsystem))));
  if (p.hsystem != HorizSystem::local) {
    lines.push_back("    Datum:                      " + std::string(ftext::trim_right(choice_label(horiz_datums, p.hdatum))));
    lines.push_back("    Zone:                       " + ftext::I(p.hzone, 4));
  }
  lines.push_back("    Units:                      " +
                  std::string(ftext::trim_right(choice_label(horiz_units, p.hunits))));
  diag_write_block(d, lines);
}

}  // namespace qel
