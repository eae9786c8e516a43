// Cartesian grids from model-data files. Every library status is checked: a missing file,
// group, property or dataset would otherwise leave the build reading garbage.
#include "grid/xmdf_grid.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "grid/cartesian.h"
#include "core/ftext.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

const char* const kMsgGridFile = "Problem reading grid file";

// A group path as HDF5 opens it: without its final "/", the file root when empty.
std::string open_path(const std::string& prefix) {
  std::string p = prefix;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p.empty() ? "/" : p;
}

// The text up to and including the last (or first) "/"; empty when there is none.
std::string up_to_last_slash(const std::string& path) {
  const auto k = path.rfind('/');
  return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}
std::string up_to_first_slash(const std::string& path) {
  const auto k = path.find('/');
  return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

class GridFileReader {
 public:
  GridFileReader(GridRecord& g, DiagRecord& d) : g_(g), d_(d) {}

  [[noreturn]] void stop(const std::string& what) {
    diag_print_error(d_, {kMsgGridFile, "  File: " + g_.grid_file, what});
  }

  xid open_group(xid file, const std::string& prefix, const char* role) {
    xid id = -1, st = 0;
    if (xf_open_group(file, open_path(prefix), id, st) < 0 || id < 0)
      stop(std::string("  ") + role + " not found: " + open_path(prefix));
    return id;
  }

  int property_count(xid group, const std::string& prefix, const char* name) {
    int n = 0;
    xid st = 0;
    if (xf_property_count(group, name, n, st) < 0) stop("  Property not found: " + prefix + name);
    if (n < 1) stop("  Property has no values: " + prefix + name);
    return n;
  }

  // Edges of columns or rows: finite and rising from above 0 (the first cell starts at 0).
  void read_edges(xid group, const std::string& prefix, const char* name, int n, Array1<real>& out) {
    out.assign(n, 0.0f);
    xid st = 0;
    if (xf_read_property_floats(group, name, n, std::span<float>(out.data(), static_cast<std::size_t>(n)), st) < 0)
      stop("  Property could not be read as reals: " + prefix + name);
    real prev = 0.0f;
    for (int i = 1; i <= n; ++i) {
      if (!std::isfinite(out[i]) || !(out[i] > prev)) {
        diag_print_error(d_, {kMsgGridFile, "  File: " + g_.grid_file,
                              "  " + prefix + name + " must rise from above 0; value " + std::to_string(i) +
                                  ":" + ftext::list_field(out[i])});
      }
      prev = out[i];
    }
  }

  void read() {
    GridRecord& g = g_;
    g.nmaxfaces = 4;
    g.nmaxfaces_dir = 2;
    if (g.celltypes_path.empty()) stop("  No cell-type path (GRID_CELL_TYPES) given");
    if (g.bathy_dataset_path.empty()) stop("  No depth dataset path (BATHYMETRY_DATASET) given");

    // Closes the file on every way out, the error writer's included. The file is opened with
    // strong closing, so groups and datasets still open go with it.
    XfFileGuard file;
    xid st = 0;
    if (xf_open_file(g.grid_file, true, file.id, st) < 0 || file.id < 0) {
      file.id = -1;
      stop("  The file is missing or is not a model-data file");
    }

    // Cell types: their count is the size of the full grid.
    const std::string types_group = up_to_last_slash(g.celltypes_path);
    const xid types_id = open_group(file.id, types_group, "Cell-type group");
    g.ncells_full = property_count(types_id, types_group, "CellTypes");

    // Column and row edges from the grid group.
    const std::string grid_group = up_to_first_slash(g.bathy_dataset_path);
    const xid grid_id = open_group(file.id, grid_group, "Grid group");
    g.ncol = property_count(grid_id, grid_group, "CoordsI");
    g.nrow = property_count(grid_id, grid_group, "CoordsJ");
    if (static_cast<long long>(g.ncol) * g.nrow != g.ncells_full) {
      diag_print_error(d_, {"Grid structure is not understood by this code", "  File: " + g.grid_file,
                            "  CoordsI " + std::to_string(g.ncol) + " x CoordsJ " + std::to_string(g.nrow) +
                                " values, CellTypes " + std::to_string(g.ncells_full) + " values"});
    }
    const int nfull = g.ncells_full;
    read_edges(grid_id, grid_group, "CoordsI", g.ncol, g.coords_i);
    read_edges(grid_id, grid_group, "CoordsJ", g.nrow, g.coords_j);

    // The depth is the dataset's first time step, one value per full-grid cell.
    xid depth_id = -1;
    if (xf_open_group(file.id, g.bathy_dataset_path, depth_id, st) < 0 || depth_id < 0)
      stop("  Depth dataset not found: " + g.bathy_dataset_path);
    int ntimes = 0, nvalues = 0;
    // A dataset that never got a step has no list of times at all.
    if (xf_dataset_num_times(depth_id, ntimes, st) < 0 || ntimes < 1)
      stop("  Depth dataset has no time step: " + g.bathy_dataset_path);
    if (xf_dataset_num_values(depth_id, nvalues, st) < 0) stop("  Not a scalar dataset: " + g.bathy_dataset_path);
    if (nvalues != nfull) {
      stop("  Depth dataset " + g.bathy_dataset_path + " has " + std::to_string(nvalues) + " values, the grid " +
           std::to_string(nfull) + " cells");
    }
    g.depth_full.assign(nfull, 0.0f);
    if (xf_read_scalar_step_float(depth_id, 1, nfull,
                                  std::span<float>(g.depth_full.data(), static_cast<std::size_t>(nfull)), st) < 0)
      stop("  Depth dataset could not be read: " + g.bathy_dataset_path);

    g.celltype_full.assign(nfull, 0);
    if (xf_read_property_ints(types_id, "CellTypes", nfull,
                              std::span<int>(g.celltype_full.data(), static_cast<std::size_t>(nfull)), st) < 0)
      stop("  Property could not be read as integers: " + types_group + "CellTypes");

    // A "nan" depth of an active cell would run on silently through every solver;
    // inactive cells may hold any filler.
    for (int c = 1; c <= nfull; ++c) {
      if (g.celltype_full[c] > 0 && !std::isfinite(g.depth_full[c]))
        stop("  Depth dataset " + g.bathy_dataset_path + " holds no number for active cell " + std::to_string(c));
    }

    xf_close_group(depth_id, st);
    xf_close_group(grid_id, st);
    xf_close_group(types_id, st);
    xf_close_file(file.id, st);
    file.id = -1;

    build_cart_grid(g, d_);
  }

 private:
  GridRecord& g_;
  DiagRecord& d_;
};

}  // namespace

void read_grid_xmdf(GridRecord& g, DiagRecord& d) { GridFileReader(g, d).read(); }

}  // namespace qel
