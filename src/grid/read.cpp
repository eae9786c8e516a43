// The "Reading Grid" step: choice of the grid reader, the geometry of the grid read,
// and the "Grid" summary block.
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
#include "output/record.h"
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


}  // namespace

void grid_read(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out) {
  // A telescoping file beside the card file wins over every grid card.
  if (file_exists(g.tele_file)) g.igridtype = GridType::telescoping;

  switch (g.igridtype) {
    case GridType::telescoping:
      read_tele_grid(g, d);
      break;
    case GridType::unstructured:
      read_2dm_grid(d, g, run, out, g.grid_file);
      break;
    case GridType::cartesian: {
      // The extension is compared as written: "H5" or "CART" select no reader.
      const std::string ext = path_extension(g.grid_file);
      const bool known = ext.rfind("h5", 0) == 0 || ext.rfind("cart", 0) == 0;
      // Say plainly that the grid file is missing (often the default name, when the card
      // file has no GRID_FILE card) rather than failing on its first missing group.
      if (known && !file_exists(g.grid_file))
        diag_print_error(d, {"Problem reading grid file", "  File not found", "  File: " + g.grid_file});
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
  if (g.ncells < 1) {
    const std::string& file = g.igridtype == GridType::telescoping ? g.tele_file : g.grid_file;
    diag_print_error(d, {"Grid has no active cells", "  Grid File: " + file});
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
  if (g.igridtype == GridType::telescoping) {
    lines.emplace_back("  Telescoping:                  ON");
    lines.push_back("  Regular cells:              " + ftext::I(g.ncells_simple, 7));
    lines.push_back("  Joint cells:                " + ftext::I(g.ncells_joint, 7));
  } else {
    lines.emplace_back("  Telescoping:                  OFF");
  }
  lines.emplace_back("  Horizontal Projection");
  const ProjRecord& p = g.grid_proj;
  lines.push_back("    Coordinate System:          " + std::string(ftext::trim_right(proj_name(hsystem_names, p.hsystem))));
  if (p.hsystem != kHsystemLocal) {
    lines.push_back("    Datum:                      " + std::string(ftext::trim_right(proj_name(hdatum_names, p.hdatum))));
    lines.push_back("    Zone:                       " + ftext::I(p.hzone, 4));
  }
  lines.push_back("    Units:                      " + std::string(ftext::trim_right(proj_name(hunit_names, p.hunits))));
  diag_write_block(d, lines);
}

}  // namespace qel
