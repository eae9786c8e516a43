// Computational grid: counts, numbering, connectivity, cell and face geometry, the
// full/active cell maps, the grid files named by the cards and the grid's projection.
// Pure data: filled once in the "Reading Grid" step and read by every solver.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/types.h"

namespace qel {

// ---- face directions ------------------------------------------------------------------
// Faces of Cartesian and telescoping cells are axis-parallel; directions are coded
// 1 north, 2 east, 3 south, 4 west (the face index itself on a Cartesian grid).

/// Direction opposite to direction d = 1..4: (3, 4, 1, 2).
constexpr int face_opposite(int d) { return d == 1 ? 3 : d == 2 ? 4 : d == 3 ? 1 : d == 4 ? 2 : 0; }
/// Sign of the outward normal of direction d = 1..4 along its axis: (+1, +1, -1, -1).
constexpr real face_sign(int d) { return (d == 1 || d == 2) ? 1.0f : -1.0f; }

// ---- projection -----------------------------------------------------------------------

/// Horizontal units of a projection, numbered by the unit codes of the projection
/// library (the rows in grid/choices.h name them; projection blocks take the first five).
enum class HorizUnits : int {
  radians = 0,
  feet = 1,  ///< US survey feet
  meters = 2,
  seconds = 3,  ///< seconds of arc
  degrees = 4,
  us_feet = 5,
  intl_feet = 6,
};

/// Horizontal datum of a projection; the value is the datum's code (the rows in
/// grid/choices.h name them).
enum class HorizDatum : int {
  nad27 = 0,
  nad83 = 1,
  local = 2,  ///< no datum: coordinates are not converted
};

/// Horizontal coordinate system of a projection; the value is the system's code, which is
/// the projection library's own for geographic .. oblique Mercator (0..20); the space
/// oblique Mercator goes to the library under its own code (spatial/gctp.h). The rows in
/// grid/choices.h name them.
enum class HorizSystem : int {
  geographic = 0,
  utm = 1,
  state_plane = 2,
  albers_conical_equal_area = 3,
  lambert_conformal_conic = 4,
  mercator = 5,
  polar_stereographic = 6,
  polyconic = 7,
  equidistant_conic = 8,
  transverse_mercator = 9,
  stereographic = 10,
  lambert_azimuthal_equal_area = 11,
  azimuthal_equidistant = 12,
  gnomonic = 13,
  orthographic = 14,
  general_vertical_near_side_perspective = 15,
  sinusoidal = 16,
  equirectangular = 17,
  miller_cylindrical = 18,
  van_der_grinten_i = 19,
  oblique_mercator = 20,
  space_oblique_mercator = 21,
  local = 22,  ///< local coordinates of the grid itself
};

/// Horizontal and vertical coordinate system of the grid (and of parent simulations,
/// tidal databases, meteorological inputs).
struct ProjRecord {
  HorizDatum hdatum = HorizDatum::local;     ///< horizontal datum
  HorizSystem hsystem = HorizSystem::local;  ///< horizontal coordinate system
  int hzone = 0;         ///< UTM zone or four-digit state plane zone code
  HorizUnits hunits = HorizUnits::meters;  ///< horizontal units
  int vdatum = 9;        ///< vertical datum, index into vdatum_names (0..9)
  int vunits = 2;        ///< vertical units, index into vunit_names (1..4)
  real voffset = 0.0f;   ///< vertical offset of the datum, in the vertical units
};

/// True when a projection holds no position on the globe: a LOCAL datum or LOCAL system.
constexpr bool proj_is_local(const ProjRecord& p) {
  return p.hdatum == HorizDatum::local || p.hsystem == HorizSystem::local;
}

/// Vertical datum names, codes 0..9.
inline constexpr std::array<std::string_view, 10> vdatum_names = {
    "SWL", "MSL", "MTL", "MLLW", "MLW", "MHHW", "MHW", "NAVD88", "NGVD29", "LOCAL"};
/// Vertical unit names, codes 1..4 (entry 0 is no code and stays empty).
inline constexpr std::array<std::string_view, 5> vunit_names = {
    "", "FEET", "METERS", "US_FEET", "INTL_FEET"};

inline constexpr int kUnitsMeters = 2;        ///< vunits code of METERS

// ---- grid -----------------------------------------------------------------------------

/// Kind of grid (the numeric value is the grid type code of the files and messages).
enum class GridType : int {
  cartesian = 0,     ///< rows and columns of rectangles (model-data grid or GRID_* text file)
  telescoping = 1,   ///< rectangles with one or two neighbours per side (telescoping file)
  unstructured = 2,  ///< triangles and quadrilaterals (2dm mesh)
};

/// What a field spread onto the full grid or the nodes does with the dry cells (iwet not 1).
enum class DryCells {
  null,  ///< dry cells are left out: -999 on a full-grid cell, a mean over the wet cells at a node
  keep,  ///< dry cells keep their values: every active cell is copied, a node sums all its cells
};

/// A dataset named by file and path inside it (CELL_LATITUDES, CELL_LONGITUDES).
struct GridDatasetRef {
  std::string file;  ///< model-data file (with folder)
  std::string path;  ///< dataset path inside the file
};

/// One nodestring of a 2dm mesh (boundary strings refer to it by its 1-based position).
struct NodestringRec {
  int nsegments = 0;     ///< nnodes - 1
  int nnodes = 0;        ///< number of nodes of the string
  Array1<int> seg_list1; ///< 1..nsegments, allocated for the boundary set-up (not filled by the reader)
  Array1<int> nodes;     ///< 1..nnodes node ids in file order (the closing id made positive)
  Array1<int> seg_list2; ///< 1..nsegments, allocated for the boundary set-up (not filled by the reader)
};

/// The flow model's computational grid.
///
/// Numbering: active cells 1..ncells, then ghost cells ncells+1..ncells_total (one per
/// open face; Cartesian/telescoping ghosts in (active cell, face) order). Every cell field
/// has ncells_total entries. Face fields are indexed (cell, k) with k = 1..nmaxfaces the
/// cell's own face index, so the faces of a cell are contiguous. 0 always means "none".
/// On Cartesian and telescoping grids the face metrics are defined for the faces
/// 1..ncface(i) of active cells only; the formed ones are 0 on ghost cells.
struct GridRecord {
  // -- kind and counts
  GridType igridtype = GridType::cartesian;  ///< grid kind (0 Cartesian, 1 telescoping, 2 unstructured)
  int ncells_full = 0;      ///< cells of the full grid (Cartesian ncol*nrow; telescoping cells in file; unstructured nnodes)
  int ncells = 0;           ///< active cells
  int ncells_total = 0;     ///< active plus ghost cells: the extent of every cell field
  int nnodes = 0;           ///< mesh nodes (unstructured)
  int ncells_simple = 0;    ///< simple cells (all neighbour size ratios within 0.8..1.2; unstructured: E4R cards)
  int ncells_joint = 0;     ///< joint cells (the other active cells; unstructured: E5J cards)
  int ncells_poly = 0;      ///< polygon cells (unstructured: E3T/E4Q cards)
  int nmaxfaces = 4;        ///< largest face count of a cell; second extent of every face field (4 Cartesian, 6 telescoping, 3/4/6 unstructured)
  int nmaxfaces_dir = 2;    ///< largest number of east-west (or north-south) faces of a cell: 2 Cartesian, 4 telescoping
  int nmaxcells_node = 4;   ///< largest number of cells around a node (8 unstructured)
  int nmaxstencil_ext = 12; ///< extent of the extended stencil table (unstructured)
  int ncol = 0;             ///< columns of a Cartesian grid (west to east)
  int nrow = 0;             ///< rows of a Cartesian grid (south to north)

  // -- placement on the globe
  real grid_angle = 0.0f;    ///< grid orientation, deg, held as 360 - GRID_ANGLE
  real grid_xorigin = 0.0f;  ///< global x of the local origin, m
  real grid_yorigin = 0.0f;  ///< global y of the local origin, m
  real grid_cos = 1.0f;      ///< cos of grid_angle (set with the geometry)
  real grid_sin = 0.0f;      ///< sin of grid_angle
  /// The geometry placed the centres on the globe (Cartesian, telescoping):
  /// grid_x_global and grid_y_global give them.
  bool global_centres = false;
  real grid_lat_avg = 0.0f;  ///< average latitude of the grid, deg
  bool grid_lat_avg_set = false;  ///< grid_lat_avg was given (AVERAGE_LATITUDE) or taken from the cell latitudes
  int grid_mod_number = 0;   ///< GRID_MODIFICATION_NUMBER

  // -- area statistics
  real areap_avg = 0.0f;  ///< mean area of the active cells, m^2
  real areap_min = 0.0f;  ///< smallest area of the active cells, m^2

  // -- files named by the grid cards (trailing blanks never kept)
  std::string grid_file;           ///< grid file (flow_path + project_name + "_grid.h5" until GRID_FILE)
  std::string tele_file;           ///< telescoping file (flow_path + project_name + ".tel" until TELESCOPING)
  std::string grid_file_card;      ///< the GRID_FILE line and where it stands, for messages; empty without it
  std::string tele_file_card;      ///< the same for TELESCOPING
  std::string bathy_dataset_path;  ///< depth dataset path inside grid_file (BATHYMETRY_DATASET)
  std::string celltypes_path;      ///< path locating the "CellTypes" property in grid_file (GRID_CELL_TYPES)
  GridDatasetRef cell_lat_dataset; ///< cell latitude dataset (CELL_LATITUDES)
  GridDatasetRef cell_lon_dataset; ///< cell longitude dataset (CELL_LONGITUDES)

  // -- projection
  ProjRecord grid_proj;  ///< the grid's horizontal and vertical coordinate system
  /// Projection texts for output file headers: (1) horizontal, (2) vertical; blank until
  /// the Cartesian/telescoping geometry builds them.
  Array1<std::string> proj_text = Array1<std::string>(2);

  // -- full-grid input, held only while a Cartesian grid is built
  Array1<int> celltype_full;  ///< 1..ncells_full cell type in full-grid order (> 0 active)
  Array1<real> depth_full;    ///< 1..ncells_full still-water depth, m, positive down
  Array1<real> coords_i;      ///< 1..ncol local x of the east edge of column i, m (west edge of column 1 at 0)
  Array1<real> coords_j;      ///< 1..nrow local y of the north edge of row j, m (south edge of row 1 at 0)

  // -- maps between full-grid and active numbering (Cartesian, telescoping)
  Array1<int> active_id;  ///< 1..ncells_full: active number of a full-grid cell, 0 inactive (full number 0 maps to 0)
  Array1<int> full_id;    ///< 1..ncells defined: full-grid index of an active cell (grid_cell_i, grid_cell_j)

  // -- cells
  CellField<real> x;       ///< local x of the cell centre, m (ghosts: beyond the face they close)
  CellField<real> y;       ///< local y of the cell centre, m
  CellField<real> dxcell;  ///< cell size in x, m (Cartesian, telescoping)
  CellField<real> dycell;  ///< cell size in y, m (Cartesian, telescoping)
  CellField<real> areap;   ///< cell area, m^2
  CellField<real> zb;      ///< bed elevation, m, positive up (ghost: its active cell's value)
  CellField<real> dzbx;    ///< bed slope dzb/dx (filled at start-up by the limited gradient)
  CellField<real> dzby;    ///< bed slope dzb/dy

  // -- connectivity (face indices and directions are held in 8 bits: a cell has at most
  //    six faces)
  CellField<std::int8_t> ncface;  ///< number of faces of a cell (Cartesian/telescoping ghosts 4, unstructured ghosts 1)
  FaceField<int> cell2cell;  ///< (i, k) neighbour across face k: active (<= ncells), ghost (> ncells) or 0
  FaceField<std::int8_t> idirface;  ///< (i, k) direction of face k: 1 N, 2 E, 3 S, 4 W; 0 for ghosts (Cartesian, telescoping)
  FaceField<std::int8_t> kback;     ///< (i, k) face of cell2cell(i, k) that leads back to i
  FaceField<int> cell2node;  ///< (i, k) nodes of a cell in mesh order; ghost: its face's two nodes (unstructured)

  // -- nodes (unstructured)
  Array1<real> xnode;      ///< 1..nnodes node x, m
  Array1<real> ynode;      ///< 1..nnodes node y, m
  Array1<real> znode;      ///< 1..nnodes node bed elevation, m, positive up
  Array2<int> node2cell;   ///< (node, j), j = 1..nmaxcells_node: cells around a node, increasing id
  Array1<int> nncell;      ///< 1..nnodes number of cells around a node
  int nnodestrings = 0;               ///< number of nodestrings (reset by the boundary defaults)
  Array1<NodestringRec> nodestrings;  ///< 1..nnodestrings nodestrings of the 2dm file, in file order

  // -- face geometry, (i, k) for face k of cell i
  FaceField<real> zbk;   ///< bed elevation at the face, m (filled at start-up)
  // Held on unstructured grids only (empty on rectangular ones, which form them from the
  // face direction and the two cells: grid_rect_fnx ... grid_rect_ry; grid_fnx ... grid_ry
  // on any grid). A mesh's faces follow from its nodes, and a ghost reverses its face.
  FaceField<real> fnx;   ///< outward unit normal, x
  FaceField<real> fny;   ///< outward unit normal, y
  FaceField<real> ds;    ///< face length, m
  FaceField<real> dn;    ///< distance between the two centres along the normal, m
  FaceField<real> rx;    ///< vector from the cell centre to the face, x, m
  FaceField<real> ry;    ///< vector from the cell centre to the face, y, m
  // Parts of (rx, ry) along the normal and along the face, held on unstructured grids only
  // (empty on rectangular ones, which form them: grid_rect_rnx ... grid_rect_rpy). A
  // polygon face splits (rx, ry) at the point of the line of centres nearest the face
  // centre, and a ghost reverses all four, so there they follow from nothing else.
  FaceField<real> rnx;   ///< part of (rx, ry) along the normal, x, m
  FaceField<real> rny;   ///< part of (rx, ry) along the normal, y, m
  FaceField<real> rpx;   ///< part of (rx, ry) along the face, x, m
  FaceField<real> rpy;   ///< part of (rx, ry) along the face, y, m

  // -- owned faces: each face listed once, at the first (lowest) active cell meeting it
  //    (counts and face indices in 8 bits, as the connectivity)
  CellField<std::int8_t> nxyface;  ///< number of faces owned by a cell
  FaceField<std::int8_t> kxyface;  ///< (i, j), j = 1..nxyface(i): owned face indices
  CellField<std::int8_t> nxface;   ///< number of owned east-west faces (Cartesian, telescoping)
  Array2<std::int8_t> kxface;      ///< (i, j), j = 1..nmaxfaces_dir: owned east-west face indices
  CellField<std::int8_t> nyface;   ///< number of owned north-south faces
  Array2<std::int8_t> kyface;      ///< (i, j), j = 1..nmaxfaces_dir: owned north-south face indices

  // -- simple and joint cells (Cartesian, telescoping)
  Array1<int> id_simple;  ///< 1..ncells_simple numbers of the simple cells, increasing
  Array1<int> id_joint;   ///< 1..ncells_joint numbers of the joint cells, increasing

  // -- extended stencil (unstructured least-squares gradients)
  Array2<int> stencil_ext;     ///< (i, j), j = 1..nmaxstencil_ext: cells sharing a node but no face with i
  CellField<int> nstencil_ext; ///< number of entries of stencil_ext per cell
};

// Cell quantities that follow from stored ones are formed where they are read.

/// Column (1..ncol) of active cell ic of a Cartesian grid, numbered column fastest in the
/// full grid; 0 for ghost cells and on other grids.
inline int grid_cell_i(const GridRecord& g, int ic) {
  if (g.igridtype != GridType::cartesian || g.ncol < 1 || ic < 1 || ic > g.ncells || ic > g.full_id.size()) return 0;
  return (g.full_id[ic] - 1) % g.ncol + 1;
}

/// Row (1..nrow) of active cell ic of a Cartesian grid; 0 for ghost cells and on other grids.
inline int grid_cell_j(const GridRecord& g, int ic) {
  if (g.igridtype != GridType::cartesian || g.ncol < 1 || ic < 1 || ic > g.ncells || ic > g.full_id.size()) return 0;
  return (g.full_id[ic] - 1) / g.ncol + 1;
}

/// Global x of the centre of cell i (1..ncells_total), m, on a grid whose geometry placed
/// its centres (global_centres): the local centre turned by the grid angle and moved to the
/// grid origin.
inline real grid_x_global(const GridRecord& g, int i) {
  return g.grid_xorigin + g.x[i] * g.grid_cos - g.y[i] * g.grid_sin;
}

/// Global y of the centre of cell i, m (see grid_x_global).
inline real grid_y_global(const GridRecord& g, int i) {
  return g.grid_yorigin + g.x[i] * g.grid_sin + g.y[i] * g.grid_cos;
}

/// The centres of cells 1..ncells_total a search over the globe takes, into x and y (either
/// may be null): the global ones where the geometry placed them, else the local ones.
inline void grid_search_centres(const GridRecord& g, CellField<real>* x, CellField<real>* y) {
  const int n = g.ncells_total;
  if (x) x->assign(n, 0.0f);
  if (y) y->assign(n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    if (x) (*x)[i] = g.global_centres ? grid_x_global(g, i) : g.x[i];
    if (y) (*y)[i] = g.global_centres ? grid_y_global(g, i) : g.y[i];
  }
}

// ---- face geometry formed where read ------------------------------------------------
// On a rectangular (Cartesian or telescoping) grid a face's geometry follows from its
// direction and the sizes and centres of its two cells; it is formed where read, with the
// operations and in the order the grid set-up computes it, so it has the same bits on
// every call. The face length is the shorter of the two cells along the face (the shared
// length where a coarse cell meets two cells of half its size), and the face centre is the
// middle of that shared length: along the face it lies level with the centre of the
// shorter cell. So (rx, ry) carries along the face the offset of the smaller neighbour's
// centre from a larger cell's, and nothing from a cell to a neighbour as long as itself or
// longer, whose face lies straight across from its centre. A face without metrics (a
// ghost's, or one past ncface) has direction 0 and comes out 0 in every part.

/// Whether direction d (1..4) has its normal along y (north, south).
constexpr bool face_dir_ns(int d) { return d == 1 || d == 3; }
/// Whether direction d (1..4) has its normal along x (east, west).
constexpr bool face_dir_ew(int d) { return d == 2 || d == 4; }

/// Outward unit normal, x, of a rectangular face of direction d (0 without metrics).
constexpr real rect_face_fnx(int d) { return face_dir_ew(d) ? face_sign(d) : 0.0f; }
/// Outward unit normal, y, of a rectangular face of direction d (0 without metrics).
constexpr real rect_face_fny(int d) { return face_dir_ns(d) ? face_sign(d) : 0.0f; }
/// Length, m, of the face of direction d between cell i and its neighbour nb.
inline real rect_face_ds(const GridRecord& g, int i, int nb, int d) {
  if (face_dir_ns(d)) return std::min(g.dxcell[i], g.dxcell[nb]);
  if (face_dir_ew(d)) return std::min(g.dycell[i], g.dycell[nb]);
  return 0.0f;
}
/// Distance, m, between the centres of cell i and nb along the normal of direction d.
inline real rect_face_dn(const GridRecord& g, int i, int nb, int d) {
  if (face_dir_ns(d)) return std::fabs(g.y[nb] - g.y[i]);
  if (face_dir_ew(d)) return std::fabs(g.x[nb] - g.x[i]);
  return 0.0f;
}
/// Centre-to-face vector, x, m, of cell i on its face of direction d towards nb.
inline real rect_face_rx(const GridRecord& g, int i, int nb, int d) {
  if (face_dir_ns(d)) return g.dxcell[nb] < g.dxcell[i] ? g.x[nb] - g.x[i] : 0.0f;
  if (face_dir_ew(d)) return face_sign(d) * 0.5f * g.dxcell[i];
  return 0.0f;
}
/// Centre-to-face vector, y, m, of cell i on its face of direction d towards nb.
inline real rect_face_ry(const GridRecord& g, int i, int nb, int d) {
  if (face_dir_ns(d)) return face_sign(d) * 0.5f * g.dycell[i];
  if (face_dir_ew(d)) return g.dycell[nb] < g.dycell[i] ? g.y[nb] - g.y[i] : 0.0f;
  return 0.0f;
}

/// Outward unit normal, x, of face k of cell i (rectangular grids, i, k 1-based).
inline real grid_rect_fnx(const GridRecord& g, int i, int k) { return rect_face_fnx(g.idirface(i, k)); }
/// Outward unit normal, y, of face k of cell i (rectangular grids).
inline real grid_rect_fny(const GridRecord& g, int i, int k) { return rect_face_fny(g.idirface(i, k)); }
/// Length of face k of cell i, m (rectangular grids).
inline real grid_rect_ds(const GridRecord& g, int i, int k) {
  return rect_face_ds(g, i, g.cell2cell(i, k), g.idirface(i, k));
}
/// Distance between the centres across face k of cell i along its normal, m (rectangular grids).
inline real grid_rect_dn(const GridRecord& g, int i, int k) {
  return rect_face_dn(g, i, g.cell2cell(i, k), g.idirface(i, k));
}
/// Vector from the centre of cell i to its face k, x, m (rectangular grids).
inline real grid_rect_rx(const GridRecord& g, int i, int k) {
  return rect_face_rx(g, i, g.cell2cell(i, k), g.idirface(i, k));
}
/// Vector from the centre of cell i to its face k, y, m (rectangular grids).
inline real grid_rect_ry(const GridRecord& g, int i, int k) {
  return rect_face_ry(g, i, g.cell2cell(i, k), g.idirface(i, k));
}

// The same on any grid, for readers outside the step loops; the step loops choose once per
// loop (with_face_geometry). A grid holds its face geometry when the arrays are filled: a
// mesh always, a rectangular grid read from its files never (one built face by face for a
// test may).

/// Whether g holds its face geometry in fnx ... ry rather than forming it.
inline bool grid_holds_faces(const GridRecord& g) { return g.fnx.size1() > 0; }

/// Outward unit normal, x, of face k of cell i.
inline real grid_fnx(const GridRecord& g, int i, int k) {
  return grid_holds_faces(g) ? g.fnx(i, k) : grid_rect_fnx(g, i, k);
}
/// Outward unit normal, y, of face k of cell i.
inline real grid_fny(const GridRecord& g, int i, int k) {
  return grid_holds_faces(g) ? g.fny(i, k) : grid_rect_fny(g, i, k);
}
/// Length of face k of cell i, m.
inline real grid_ds(const GridRecord& g, int i, int k) {
  return grid_holds_faces(g) ? g.ds(i, k) : grid_rect_ds(g, i, k);
}
/// Distance between the centres across face k of cell i along its normal, m.
inline real grid_dn(const GridRecord& g, int i, int k) {
  return grid_holds_faces(g) ? g.dn(i, k) : grid_rect_dn(g, i, k);
}
/// Vector from the centre of cell i to its face k, x, m.
inline real grid_rx(const GridRecord& g, int i, int k) {
  return grid_holds_faces(g) ? g.rx(i, k) : grid_rect_rx(g, i, k);
}
/// Vector from the centre of cell i to its face k, y, m.
inline real grid_ry(const GridRecord& g, int i, int k) {
  return grid_holds_faces(g) ? g.ry(i, k) : grid_rect_ry(g, i, k);
}

/// Face geometry for the step loops: formed face by face (Held false; rectangular grids,
/// see above) or read from the arrays (Held true). The *_at forms take the face by its
/// 0-based offset p in a face field, with i its cell and nb the neighbour across it (0 for a
/// face without one), for loops that hold those already.
template <bool Held>
struct FaceGeometry {
  const GridRecord& g;
  real fnx_at(int, int, int p) const { return Held ? g.fnx.data()[p] : rect_face_fnx(g.idirface.data()[p]); }
  real fny_at(int, int, int p) const { return Held ? g.fny.data()[p] : rect_face_fny(g.idirface.data()[p]); }
  real ds_at(int i, int nb, int p) const {
    return Held ? g.ds.data()[p] : rect_face_ds(g, i, nb, g.idirface.data()[p]);
  }
  real dn_at(int i, int nb, int p) const {
    return Held ? g.dn.data()[p] : rect_face_dn(g, i, nb, g.idirface.data()[p]);
  }
  real rx_at(int i, int nb, int p) const {
    return Held ? g.rx.data()[p] : rect_face_rx(g, i, nb, g.idirface.data()[p]);
  }
  real ry_at(int i, int nb, int p) const {
    return Held ? g.ry.data()[p] : rect_face_ry(g, i, nb, g.idirface.data()[p]);
  }
  /// The same for face k of cell i (1-based).
  int at(int i, int k) const { return (i - 1) * g.nmaxfaces + (k - 1); }
  real fnx(int i, int k) const { return fnx_at(i, 0, at(i, k)); }
  real fny(int i, int k) const { return fny_at(i, 0, at(i, k)); }
  real ds(int i, int k) const { return ds_at(i, g.cell2cell(i, k), at(i, k)); }
  real dn(int i, int k) const { return dn_at(i, g.cell2cell(i, k), at(i, k)); }
  real rx(int i, int k) const { return rx_at(i, g.cell2cell(i, k), at(i, k)); }
  real ry(int i, int k) const { return ry_at(i, g.cell2cell(i, k), at(i, k)); }
};
using RectFaceGeometry = FaceGeometry<false>;
using HeldFaceGeometry = FaceGeometry<true>;

/// Face geometry of the active cells of a Cartesian grid, where face k has direction k
/// (1 N, 2 E, 3 S, 4 W) and every cell has four faces: a loop that writes the four faces
/// out gets each face's direction as a constant, so the normal and the choice of cell
/// size drop out. The values are those of RectFaceGeometry, bit for bit; ghost cells
/// (direction 0) are not covered.
struct CartFaceGeometry {
  const GridRecord& g;
  static constexpr real fnx(int, int k) { return rect_face_fnx(k); }
  static constexpr real fny(int, int k) { return rect_face_fny(k); }
  real ds(int i, int k) const { return rect_face_ds(g, i, g.cell2cell(i, k), k); }
  real dn(int i, int k) const { return rect_face_dn(g, i, g.cell2cell(i, k), k); }
  real rx(int i, int k) const { return rect_face_rx(g, i, g.cell2cell(i, k), k); }
  real ry(int i, int k) const { return rect_face_ry(g, i, g.cell2cell(i, k), k); }
};

/// Whether the active cells of g may take CartFaceGeometry.
inline bool grid_cart_faces(const GridRecord& g) {
  return g.igridtype == GridType::cartesian && !grid_holds_faces(g);
}

/// Calls fn with the face geometry of g (HeldFaceGeometry where g holds it, else
/// RectFaceGeometry): one choice per loop rather than one per face.
template <class Fn>
void with_face_geometry(const GridRecord& g, Fn&& fn) {
  if (grid_holds_faces(g)) fn(HeldFaceGeometry{g});
  else fn(RectFaceGeometry{g});
}

/// Calls face(k) for the faces k = 1..nf of a cell whose geometry is Geo; under
/// CartFaceGeometry the four faces are written out, so that each k is a constant. `face`
/// should be marked always_inline: the forming of the geometry can keep gcc from inlining it.
template <class Geo, class Fn>
[[gnu::always_inline]] inline void for_cell_faces(int nf, Fn&& face) {
  if constexpr (std::is_same_v<Geo, CartFaceGeometry>) {
    face(1);
    face(2);
    face(3);
    face(4);
  } else {
    for (int k = 1; k <= nf; ++k) face(k);
  }
}

/// Calls fn with the face geometry of the active cells of g: CartFaceGeometry where
/// grid_cart_faces holds, else that of with_face_geometry.
template <class Fn>
void with_active_face_geometry(const GridRecord& g, Fn&& fn) {
  if (grid_cart_faces(g)) fn(CartFaceGeometry{g});
  else with_face_geometry(g, fn);
}

// Face quantities that follow from the others in one operation are formed where they are
// read as well: the same single rounding gives the same value.

/// Straight distance between the centre of cell i and that of its neighbour across face
/// k, m (i, k 1-based).
inline real grid_centre_distance(const GridRecord& g, int i, int k) {
  const int nb = g.cell2cell(i, k);
  const real ex = g.x[i] - g.x[nb], ey = g.y[i] - g.y[nb];
  return std::sqrt(ex * ex + ey * ey);
}
/// dn * fnx of face k of cell i, m.
inline real grid_dnx(const GridRecord& g, int i, int k) { return grid_fnx(g, i, k) * grid_dn(g, i, k); }
/// dn * fny of face k of cell i, m.
inline real grid_dny(const GridRecord& g, int i, int k) { return grid_fny(g, i, k) * grid_dn(g, i, k); }
/// ds * fnx of face k of cell i, m.
inline real grid_dsx(const GridRecord& g, int i, int k) { return grid_fnx(g, i, k) * grid_ds(g, i, k); }
/// ds * fny of face k of cell i, m.
inline real grid_dsy(const GridRecord& g, int i, int k) { return grid_fny(g, i, k) * grid_ds(g, i, k); }
/// ds / dn of face k of cell i: defined on the faces 1..ncface(i) of every cell that has
/// metrics (a face without them has 0 / 0).
inline real grid_dsxy(const GridRecord& g, int i, int k) { return grid_ds(g, i, k) / grid_dn(g, i, k); }

// On a rectangular grid the normal is an axis, so the part of (rx, ry) along it is the
// axis component with the normal's sign, and the rest runs along the face. Entries without
// metrics (ghosts, faces past ncface) come out 0.

/// Part of (rx, ry) along the normal of face k of cell i, x, m (rectangular grids).
inline real grid_rect_rnx(const GridRecord& g, int i, int k) {
  return std::fabs(grid_rx(g, i, k)) * grid_fnx(g, i, k);
}
/// Part of (rx, ry) along the normal of face k of cell i, y, m (rectangular grids).
inline real grid_rect_rny(const GridRecord& g, int i, int k) {
  return std::fabs(grid_ry(g, i, k)) * grid_fny(g, i, k);
}
/// Part of (rx, ry) along face k of cell i, x, m (rectangular grids).
inline real grid_rect_rpx(const GridRecord& g, int i, int k) {
  return grid_rx(g, i, k) - grid_rect_rnx(g, i, k);
}
/// Part of (rx, ry) along face k of cell i, y, m (rectangular grids).
inline real grid_rect_rpy(const GridRecord& g, int i, int k) {
  return grid_ry(g, i, k) - grid_rect_rny(g, i, k);
}

// The same on any grid, for readers outside the step loops (those know the kind of their
// cells and call the one that applies).

/// Part of (rx, ry) along the normal of face k of cell i, x, m.
inline real grid_rnx(const GridRecord& g, int i, int k) {
  return g.igridtype == GridType::unstructured ? g.rnx(i, k) : grid_rect_rnx(g, i, k);
}
/// Part of (rx, ry) along the normal of face k of cell i, y, m.
inline real grid_rny(const GridRecord& g, int i, int k) {
  return g.igridtype == GridType::unstructured ? g.rny(i, k) : grid_rect_rny(g, i, k);
}
/// Part of (rx, ry) along face k of cell i, x, m.
inline real grid_rpx(const GridRecord& g, int i, int k) {
  return g.igridtype == GridType::unstructured ? g.rpx(i, k) : grid_rect_rpx(g, i, k);
}
/// Part of (rx, ry) along face k of cell i, y, m.
inline real grid_rpy(const GridRecord& g, int i, int k) {
  return g.igridtype == GridType::unstructured ? g.rpy(i, k) : grid_rect_rpy(g, i, k);
}

}  // namespace qel
