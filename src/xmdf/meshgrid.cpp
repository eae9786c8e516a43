// Mesh groups (nodes with coordinates, elements with node lists) and grid groups (type,
// dimensions, placement, coordinate lines, extrusion layers) with their property groups.
#include "xmdf/meshgrid.h"

#include <algorithm>

#include "xmdf/private.h"

namespace qel {

namespace {

// Element and node tables: contiguous when small (or uncompressed), else chunked by about
// a hundredth of the rows (10 to 1000) and deflated; level 0 still passes through deflate.
void table_layout(DatasetCreationDesc& d, int rank, hsize_t n, hsize_t width, int c) {
  // A negative level asks for plain contiguous storage, and a positive level is ignored below 50
  // rows. Level 0 is chunked at any size, so 20 rows with level 0 are chunked while 20 rows with
  // level 5 are not.
  const bool chunked = !(c < 0 || (c > 0 && n < 50));
  xmdf_p_dcd_init(d, rank, chunked, chunked ? c : -1);
  // Rows per chunk: 5000 rows give 50, 300 rows give 10 rather than 3, and 500000 rows give 1000
  // rather than 5000. The outer minimum keeps the chunk within the table, so 5 rows give 5.
  hsize_t chunk = std::min<hsize_t>(std::min<hsize_t>(std::max<hsize_t>(n / 100, 10), 1000), n);
  // With no rows the clamp above ends at 0, and HDF5 refuses a chunk dimension of zero.
  if (chunk == 0) chunk = 1;
  xmdf_p_dcd_set_dim(d, 0, n, n, chunk);
  // The second dimension is never split, so a chunk holds whole rows. Rank 1 callers may pass any
  // width, as it is not used.
  if (rank == 2) xmdf_p_dcd_set_dim(d, 1, width, width, width);
}

// Reads a one-value integer attribute of a subgroup of the mesh. If the subgroup cannot be opened,
// the negative identifier itself is returned as the status and value is left alone.
xid read_count_attr(xid mesh, const char* sub, const char* attr, int& value) {
  H5Handle g = h5_group(H5Gopen2(mesh, sub, H5P_DEFAULT));
  if (!g.ok()) return g.get();
  return xmdf_p_read_int_attr(g.get(), attr, 1, &value);
}

// Counterpart of read_count_attr. It opens the subgroup and does not create it, so "Elements" or
// "Nodes" must already exist in the mesh.
xid write_count_attr(xid mesh, const char* sub, const char* attr, int value) {
  H5Handle g = h5_group(H5Gopen2(mesh, sub, H5P_DEFAULT));
  if (!g.ok()) return g.get();
  return xmdf_p_write_int_attr(g.get(), attr, 1, &value);
}

// Dims of a mesh dataset; XMDF_ERR_MESH_DATASET when it cannot be opened or is not simple.
xid mesh_dims(xid mesh, const char* path, int& rank, std::vector<hsize_t>& cur) {
  // The helper below also delivers the maximum dimensions; callers here need only the current
  // ones, so these are dropped.
  std::vector<hsize_t> max;
  H5Handle d = h5_dataset(H5Dopen2(mesh, path, H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_MESH_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  // H5Sis_simple answers zero for "no" and a negative value for a failure, so both are refused by
  // the one comparison.
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_MESH_DATASET;
  if (xmdf_p_space_dims(s.get(), rank, cur, max) < 0) return XMDF_ERR_MESH_DATASET;
  return 1;
}

bool is_mesh(xid g) { return xmdf_p_is_group_type(g, "MESH"); }

// Writes (write = true) or reads one column of "Nodes/NodeLocs".
xid node_column(xid mesh, int column, hsize_t n, double* values, bool write) {
  // The dataset is opened by path from the mesh on each call and must exist already, in both
  // directions.
  H5Handle d = h5_dataset(H5Dopen2(mesh, "Nodes/NodeLocs", H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return s.get();
  // The selection is one value wide and n rows tall. For column 1 and n = 3 it picks (0,1), (1,1)
  // and (2,1), leaving x and z of those rows untouched by a write.
  const hsize_t start[2] = {0, static_cast<hsize_t>(column)}, count[2] = {n, 1};
  herr_t st = H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (st < 0) return st;
  // HDF5 accepts a selection that reaches past the extent when it is made, so a count larger than
  // the stored rows is caught here, before any transfer.
  if (H5Sselect_valid(s.get()) <= 0) return XMDF_ERR_SIZE;
  // In memory the column is a plain run of n values, although in the file the values lie three
  // apart. Both selections must hold the same number of elements.
  H5Handle m = h5_space(H5Screate_simple(1, &n, nullptr));
  if (!m.ok()) return m.get();
  // The memory type is the native double in both directions; HDF5 converts to or from the byte
  // order the dataset was created with.
  return write ? xmdf_p_dwrite(d.get(), H5T_NATIVE_DOUBLE, m.get(), s.get(), values)
               : xmdf_p_dread(d.get(), H5T_NATIVE_DOUBLE, m.get(), s.get(), values);
}

}  // namespace

// ---- Mesh: writing --------------------------------------------------------------------

xid xmdf_write_element_count(xid mesh, int count) {
  // This count has to be stored before the type and node lists, because their writers compare
  // their own count against it.
  return write_count_attr(mesh, "Elements", "NumElems", count);
}

// Stores one type for the whole mesh as a "Types" dataset of length 1. The readers recognise this
// form by that length alone, so no separate flag is kept.
xid xmdf_write_element_type_all(xid mesh, int type) {
  H5Handle g = h5_group(H5Gopen2(mesh, "Elements", H5P_DEFAULT));
  if (!g.ok()) return g.get();
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 1, false, -1);
  // The chunk size is 0 because the dataset is contiguous.
  xmdf_p_dcd_set_dim(d, 0, 1, 1, 0);
  return xmdf_p_create_write_int(g.get(), "Types", d, H5T_NATIVE_INT, &type);
}

// Stores one type per element, in element order. The count must equal the "NumElems" already in
// the file, so that the list and the attribute cannot disagree.
xid xmdf_write_element_types(xid mesh, int count, std::span<const int> types, int compression) {
  int stored = -1;
  // A missing or unreadable attribute gives the same error as a count that differs.
  if (read_count_attr(mesh, "Elements", "NumElems", stored) < 0 || stored != count)
    return XMDF_ERR_ELEMENT_COUNT;
  // Zero elements are refused here, whereas xmdf_write_element_nodes accepts them and writes
  // nothing.
  if (count < 1 || types.size() < static_cast<std::size_t>(count)) return XMDF_ERR_SIZE;
  H5Handle g = h5_group(H5Gopen2(mesh, "Elements", H5P_DEFAULT));
  if (!g.ok()) return g.get();
  DatasetCreationDesc d;
  table_layout(d, 1, static_cast<hsize_t>(count), 0, compression);
  return xmdf_p_create_write_int(g.get(), "Types", d, H5T_NATIVE_INT, types.data());
}

// Stores the element table row by row: the first nodes_per_element ids belong to the first
// element, the next ones to the second. Each row has the same width.
xid xmdf_write_element_nodes(xid mesh, int count, int nodes_per_element, std::span<const int> ids,
                             int compression) {
  int stored = -1;
  if (read_count_attr(mesh, "Elements", "NumElems", stored) < 0 || stored != count)
    return XMDF_ERR_ELEMENT_COUNT;
  // A mesh without elements gets no "Nodeids" dataset at all, and the call returns 0 rather than
  // 1.
  if (stored == 0) return 0;
  // The signs are tested before the casts, since a negative int would turn into a huge unsigned
  // number. As an example, 3 elements of 4 nodes need at least 12 ids.
  if (count < 0 || nodes_per_element < 1 ||
      ids.size() < static_cast<std::size_t>(count) * static_cast<std::size_t>(nodes_per_element))
    return XMDF_ERR_SIZE;
  H5Handle g = h5_group(H5Gopen2(mesh, "Elements", H5P_DEFAULT));
  if (!g.ok()) return g.get();
  DatasetCreationDesc d;
  table_layout(d, 2, static_cast<hsize_t>(count), static_cast<hsize_t>(nodes_per_element),
               compression);
  return xmdf_p_create_write_int(g.get(), "Nodeids", d, H5T_NATIVE_INT, ids.data());
}

// Must come before the coordinate writers, which refuse a count that differs from the stored one.
xid xmdf_write_node_count(xid mesh, int count) {
  return write_count_attr(mesh, "Nodes", "NumNodes", count);
}

namespace {
// Common precondition of the three coordinate writers: the count matches "NumNodes", is at least
// 1, and the caller's array holds that many values.
xid check_nodes(xid mesh, int count, std::size_t capacity) {
  int stored = -1;
  if (read_count_attr(mesh, "Nodes", "NumNodes", stored) < 0 || stored != count)
    return XMDF_ERR_NODE_COUNT;
  if (count < 1 || capacity < static_cast<std::size_t>(count)) return XMDF_ERR_SIZE;
  return 1;
}
}  // namespace

// Creates the full table of count rows by 3 columns and then fills column 0. It therefore has to
// run before the y and z writers, which only open the table.
xid xmdf_write_node_x(xid mesh, int count, std::span<const double> x, int compression) {
  xid st = check_nodes(mesh, count, x.size());
  if (st < 0) return st;
  H5Handle g = h5_group(H5Gopen2(mesh, "Nodes", H5P_DEFAULT));
  if (!g.ok()) return g.get();
  DatasetCreationDesc d;
  // The layout chosen here holds for all three coordinates, which is why the y and z writers take
  // no compression level.
  table_layout(d, 2, static_cast<hsize_t>(count), 3, compression);
  xid dset = -1;
  // The file type follows the byte order chosen when the library was initialised, not that of the
  // machine.
  st = xmdf_p_create_dataset(g.get(), "NodeLocs", d, xmdf_p_double_type(), dset);
  if (st < 0) return st;
  // Only the creation is needed at this point; node_column opens the dataset again by its path.
  H5Dclose(dset);
  // node_column takes a non-const pointer because it also reads. With write set to true the values
  // are only passed on to the write, hence the cast.
  return node_column(mesh, 0, static_cast<hsize_t>(count), const_cast<double*>(x.data()), true);
}

// Fills column 1 of the existing table. If x has not been written, opening "NodeLocs" fails and
// the negative identifier comes back.
xid xmdf_write_node_y(xid mesh, int count, std::span<const double> y) {
  xid st = check_nodes(mesh, count, y.size());
  if (st < 0) return st;
  return node_column(mesh, 1, static_cast<hsize_t>(count), const_cast<double*>(y.data()), true);
}

// Fills column 2, under the same condition as y: the table must have been created by
// xmdf_write_node_x.
xid xmdf_write_node_z(xid mesh, int count, std::span<const double> z) {
  xid st = check_nodes(mesh, count, z.size());
  if (st < 0) return st;
  return node_column(mesh, 2, static_cast<hsize_t>(count), const_cast<double*>(z.data()), true);
}

// ---- Mesh: reading --------------------------------------------------------------------

xid xmdf_read_element_count(xid mesh, int& count) {
  // The readers check the group type first, so that a wrong group gets its own error instead of a
  // failed lookup further down.
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  return read_count_attr(mesh, "Elements", "NumElems", count);
}

xid xmdf_read_node_count(xid mesh, int& count) {
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  return read_count_attr(mesh, "Nodes", "NumNodes", count);
}

namespace {
// The length of the one-dimensional "Elements/Types": 1 when every element has one type.
xid element_types_length(xid mesh, hsize_t& n) {
  int rank = 0;
  std::vector<hsize_t> cur;
  xid st = mesh_dims(mesh, "Elements/Types", rank, cur);
  if (st < 0) return st;
  // This check also guards the access to cur[0] below.
  if (rank != 1) return XMDF_ERR_MESH_DATASET;
  n = cur[0];
  return 1;
}
}  // namespace

xid xmdf_are_elements_same_type(xid mesh, bool& same) {
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  hsize_t n = 0;
  xid st = element_types_length(mesh, n);
  if (st < 0) return st;
  // The answer comes from the stored length alone, so a mesh with a single element also counts as
  // having one type.
  same = n == 1;
  return 1;
}

xid xmdf_read_element_type_all(xid mesh, int& type) {
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  hsize_t n = 0;
  xid st = element_types_length(mesh, n);
  if (st < 0) return st;
  // A per-element list is refused even if its values happen to be equal; xmdf_read_element_types
  // handles both forms.
  if (n != 1) return XMDF_ERR_MESH_DATASET;
  return xmdf_p_read_whole_1d(mesh, "Elements/Types", 1, H5T_INTEGER, H5T_NATIVE_INT, &type);
}

xid xmdf_read_element_types(xid mesh, int count, std::span<int> types) {
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  if (count < 0 || static_cast<std::size_t>(count) > types.size()) return XMDF_ERR_SIZE;
  hsize_t n = 0;
  xid st = element_types_length(mesh, n);
  if (st < 0) return st;
  // Two lengths are valid: 1 for a shared type, or exactly one entry per element.
  if (n != 1 && n != static_cast<hsize_t>(count)) return XMDF_ERR_MESH_DATASET;
  if (n == 1) {
    int one = 0;
    st = xmdf_p_read_whole_1d(mesh, "Elements/Types", 1, H5T_INTEGER, H5T_NATIVE_INT, &one);
    // Expands the shared type for the caller: a stored 5 with count 3 yields 5, 5, 5. After a
    // failed read the caller's array is left as it was.
    if (st >= 0) std::fill_n(types.begin(), count, one);
    return st;
  }
  // Here n equals count, which was checked against the size of types, so the whole dataset fits.
  return xmdf_p_read_whole_1d(mesh, "Elements/Types", n, H5T_INTEGER, H5T_NATIVE_INT,
                              types.data());
}

xid xmdf_read_max_element_nodes(xid mesh, int& nodes) {
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  int rank = 0;
  std::vector<hsize_t> cur;
  xid st = mesh_dims(mesh, "Elements/Nodeids", rank, cur);
  if (st < 0) return st;
  if (rank != 2) return XMDF_ERR_MESH_DATASET;
  // The row width of the table is the largest node number an element can have. If no "Nodeids"
  // dataset exists, mesh_dims has already returned an error.
  nodes = static_cast<int>(cur[1]);
  return 1;
}

xid xmdf_read_element_nodes(xid mesh, int count, int nodes_per_element, std::span<int> ids) {
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  // Mirrors the writer, which stores no table for zero elements: 0 is returned without looking for
  // the dataset.
  if (count <= 0) return 0;
  if (nodes_per_element < 1 ||
      static_cast<std::size_t>(count) * static_cast<std::size_t>(nodes_per_element) > ids.size())
    return XMDF_ERR_SIZE;
  int rank = 0;
  std::vector<hsize_t> cur;
  xid st = mesh_dims(mesh, "Elements/Nodeids", rank, cur);
  if (st < 0) return st;
  // Both dimensions must match exactly. The read below takes the entire dataset, so a larger table
  // would run past the end of ids.
  if (rank != 2 || cur[0] != static_cast<hsize_t>(count) ||
      cur[1] != static_cast<hsize_t>(nodes_per_element))
    return XMDF_ERR_MESH_DATASET;
  H5Handle d = h5_dataset(H5Dopen2(mesh, "Elements/Nodeids", H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_MESH_DATASET;
  return xmdf_p_dread(d.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, ids.data());
}

namespace {
// Common path of the three coordinate readers. The stored table must have exactly count rows and 3
// columns; a part of the nodes cannot be asked for.
xid read_node_column(xid mesh, int column, int count, std::span<double> values) {
  if (!is_mesh(mesh)) return XMDF_ERR_NOT_MESH;
  if (count < 0 || static_cast<std::size_t>(count) > values.size()) return XMDF_ERR_SIZE;
  int rank = 0;
  std::vector<hsize_t> cur;
  xid st = mesh_dims(mesh, "Nodes/NodeLocs", rank, cur);
  if (st < 0) return st;
  if (rank != 2 || cur[0] != static_cast<hsize_t>(count) || cur[1] != 3)
    return XMDF_ERR_MESH_DATASET;
  return node_column(mesh, column, static_cast<hsize_t>(count), values.data(), false);
}
}  // namespace

xid xmdf_read_node_x(xid mesh, int count, std::span<double> x) {
  return read_node_column(mesh, 0, count, x);
}
xid xmdf_read_node_y(xid mesh, int count, std::span<double> y) {
  return read_node_column(mesh, 1, count, y);
}
xid xmdf_read_node_z(xid mesh, int count, std::span<double> z) {
  return read_node_column(mesh, 2, count, z);
}

// ---- Property groups ------------------------------------------------------------------

namespace {
// Opens the group at path, or creates it with the type "PROPERTIES" if opening fails. The
// identifier is also the return value, so a negative result means that neither step worked.
xid open_or_create_properties(xid group, const char* path, xid& id) {
  {
    // A missing group is an ordinary case here. The silence ends with this block, so that a
    // failure of the creation below still reaches the error list.
    H5Silence quiet;
    id = H5Gopen2(group, path, H5P_DEFAULT);
  }
  if (id < 0) id = xmdf_p_create_group(group, path, "PROPERTIES");
  return id;
}
}  // namespace

xid xmdf_create_mesh_property_group(xid mesh, xid& id) {
  return open_or_create_properties(mesh, "PROPERTIES", id);
}
// Does the same as the create call: a missing group is created, which needs a file opened for
// writing.
xid xmdf_get_mesh_property_group(xid mesh, xid& id) {
  return open_or_create_properties(mesh, "PROPERTIES", id);
}
xid xmdf_create_mesh_node_property_group(xid mesh, xid& id) {
  return open_or_create_properties(mesh, "Nodes/PROPERTIES", id);
}
xid xmdf_get_mesh_node_property_group(xid mesh, xid& id) {
  return open_or_create_properties(mesh, "Nodes/PROPERTIES", id);
}
xid xmdf_create_mesh_element_property_group(xid mesh, xid& id) {
  return open_or_create_properties(mesh, "Elements/PROPERTIES", id);
}
xid xmdf_get_mesh_element_property_group(xid mesh, xid& id) {
  return open_or_create_properties(mesh, "Elements/PROPERTIES", id);
}
xid xmdf_create_grid_property_group(xid grid, xid& id) {
  return open_or_create_properties(grid, "PROPERTIES", id);
}
xid xmdf_get_grid_property_group(xid grid, xid& id) {
  return open_or_create_properties(grid, "PROPERTIES", id);
}
// Cell and node properties of a grid sit in groups of their own directly under the grid, beside
// its general "PROPERTIES" group.
xid xmdf_create_grid_cell_property_group(xid grid, xid& id) {
  return open_or_create_properties(grid, "GridCellProps", id);
}
xid xmdf_get_grid_cell_property_group(xid grid, xid& id) {
  return open_or_create_properties(grid, "GridCellProps", id);
}
xid xmdf_create_grid_node_property_group(xid grid, xid& id) {
  return open_or_create_properties(grid, "GridNodeProps", id);
}
xid xmdf_get_grid_node_property_group(xid grid, xid& id) {
  return open_or_create_properties(grid, "GridNodeProps", id);
}

// ---- Grid attributes ------------------------------------------------------------------

namespace {
// Both bounds are inclusive. A value outside them returns the caller's chosen error before the
// file is touched.
xid write_checked(xid grid, const char* name, int value, int lo, int hi, xid refusal) {
  if (value < lo || value > hi) return refusal;
  return xmdf_p_write_int_attr(grid, name, 1, &value);
}
xid write_int(xid grid, const char* name, int value) {
  return xmdf_p_write_int_attr(grid, name, 1, &value);
}
xid read_int(xid grid, const char* name, int& value) {
  return xmdf_p_read_int_attr(grid, name, 1, &value);
}
xid write_double(xid grid, const char* name, double value) {
  return xmdf_p_write_double_attr(grid, name, 1, &value);
}
xid read_double(xid grid, const char* name, double& value) {
  return xmdf_p_read_double_attr(grid, name, 1, &value);
}
// Lets a caller tell an optional attribute that was not written from one that fails to read.
xid defined(xid grid, const char* name, bool& flag) {
  return xmdf_p_attribute_exists(grid, name, flag);
}
}  // namespace

xid xmdf_write_grid_type(xid grid, int type) {
  return write_checked(grid, "Gridtype", type, 0, 3, XMDF_ERR_GRID_VALUE);
}
xid xmdf_read_grid_type(xid grid, int& type) { return read_int(grid, "Gridtype", type); }
// Only 2 and 3 are accepted. Write this before the K coordinates, which are refused unless the
// stored value is 3.
xid xmdf_write_grid_dimension_count(xid grid, int n) {
  return write_checked(grid, "Numdimensions", n, 2, 3, XMDF_ERR_GRID_DIMENSIONS);
}
xid xmdf_read_grid_dimension_count(xid grid, int& n) { return read_int(grid, "Numdimensions", n); }
// Has to be stored before the extrusion layers, because the type decides how many values they
// need.
xid xmdf_write_extrude_type(xid grid, int type) {
  return write_checked(grid, "Extrudetype", type, 0, 3, XMDF_ERR_GRID_VALUE);
}
xid xmdf_read_extrude_type(xid grid, int& type) { return read_int(grid, "Extrudetype", type); }
xid xmdf_write_grid_orientation(xid grid, int orientation) {
  return write_checked(grid, "Orientation", orientation, 0, 1, XMDF_ERR_GRID_VALUE);
}
xid xmdf_read_grid_orientation(xid grid, int& orientation) {
  return read_int(grid, "Orientation", orientation);
}
xid xmdf_write_grid_origin(xid grid, double x, double y, double z) {
  const double v[3] = {x, y, z};
  return xmdf_p_write_double_attr(grid, "Origin", 3, v);
}
xid xmdf_read_grid_origin(xid grid, double& x, double& y, double& z) {
  double v[3];
  xid st = xmdf_p_read_double_attr(grid, "Origin", 3, v);
  // The outputs are set only after a successful read, so defaults that the caller put there
  // survive a missing origin.
  if (st >= 0) {
    x = v[0];
    y = v[1];
    z = v[2];
  }
  return st;
}
xid xmdf_grid_origin_defined(xid grid, bool& flag) { return defined(grid, "Origin", flag); }
xid xmdf_write_grid_bearing(xid grid, double v) { return write_double(grid, "Bearing", v); }
xid xmdf_read_grid_bearing(xid grid, double& v) { return read_double(grid, "Bearing", v); }
xid xmdf_grid_bearing_defined(xid grid, bool& flag) { return defined(grid, "Bearing", flag); }
xid xmdf_write_grid_dip(xid grid, double v) { return write_double(grid, "Dip", v); }
xid xmdf_read_grid_dip(xid grid, double& v) { return read_double(grid, "Dip", v); }
xid xmdf_grid_dip_defined(xid grid, bool& flag) { return defined(grid, "Dip", flag); }
xid xmdf_write_grid_roll(xid grid, double v) { return write_double(grid, "Roll", v); }
xid xmdf_read_grid_roll(xid grid, double& v) { return read_double(grid, "Roll", v); }
xid xmdf_grid_roll_defined(xid grid, bool& flag) { return defined(grid, "Roll", flag); }
xid xmdf_write_grid_comp_origin(xid grid, int v) { return write_int(grid, "CompOrigin", v); }
xid xmdf_read_grid_comp_origin(xid grid, int& v) { return read_int(grid, "CompOrigin", v); }
xid xmdf_grid_comp_origin_defined(xid grid, bool& flag) {
  return defined(grid, "CompOrigin", flag);
}
xid xmdf_write_grid_direction(xid grid, int v) { return write_int(grid, "Direction", v); }
xid xmdf_read_grid_direction(xid grid, int& v) { return read_int(grid, "Direction", v); }
xid xmdf_grid_direction_defined(xid grid, bool& flag) { return defined(grid, "Direction", flag); }
// NumI and NumJ are stored without a range check. For extrusion by corner or by cell they must be
// present before xmdf_write_extrude_layers is called.
xid xmdf_write_grid_num_i(xid grid, int v) { return write_int(grid, "NumI", v); }
xid xmdf_read_grid_num_i(xid grid, int& v) { return read_int(grid, "NumI", v); }
xid xmdf_write_grid_num_j(xid grid, int v) { return write_int(grid, "NumJ", v); }
xid xmdf_read_grid_num_j(xid grid, int& v) { return read_int(grid, "NumJ", v); }
xid xmdf_write_grid_num_k(xid grid, int v) { return write_int(grid, "NumK", v); }
xid xmdf_read_grid_num_k(xid grid, int& v) { return read_int(grid, "NumK", v); }
// The attribute read here is written by xmdf_write_extrude_layers together with the values.
xid xmdf_read_extrude_layer_count(xid grid, int& layers) {
  return read_int(grid, "Extrudelayers", layers);
}

// ---- Grid datasets --------------------------------------------------------------------

namespace {
// Writes the first n values as a contiguous one-dimensional dataset. The span may be longer than
// n; the rest is ignored.
xid write_line(xid grid, const char* name, int n, std::span<const double> values) {
  if (n < 0 || static_cast<std::size_t>(n) > values.size()) return XMDF_ERR_SIZE;
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 1, false, -1);
  xmdf_p_dcd_set_dim(d, 0, static_cast<hsize_t>(n), static_cast<hsize_t>(n), 0);
  return xmdf_p_create_write_double(grid, name, d, values.data());
}
xid read_line(xid grid, const char* name, int n, std::span<double> values) {
  // Testing the sign first keeps a negative n from becoming a huge size in the cast.
  if (n < 0 || static_cast<std::size_t>(n) > values.size()) return XMDF_ERR_SIZE;
  return xmdf_p_read_whole_double(grid, name, static_cast<hsize_t>(n), values.data());
}
}  // namespace

xid xmdf_write_grid_coords_i(xid grid, int n, std::span<const double> v) {
  return write_line(grid, "CoordsI", n, v);
}
xid xmdf_write_grid_coords_j(xid grid, int n, std::span<const double> v) {
  return write_line(grid, "CoordsJ", n, v);
}
xid xmdf_write_grid_coords_k(xid grid, int n, std::span<const double> v) {
  int dims = 0;
  xid st = xmdf_read_grid_dimension_count(grid, dims);
  if (st < 0) return st;
  if (dims != 3) return XMDF_ERR_GRID_DIMENSIONS;
  return write_line(grid, "CoordsK", n, v);
}
xid xmdf_read_grid_coords_i(xid grid, int n, std::span<double> v) {
  return read_line(grid, "CoordsI", n, v);
}
xid xmdf_read_grid_coords_j(xid grid, int n, std::span<double> v) {
  return read_line(grid, "CoordsJ", n, v);
}
xid xmdf_read_grid_coords_k(xid grid, int n, std::span<double> v) {
  return read_line(grid, "CoordsK", n, v);
}
// Here n is the total number of stored values, not the number of layers; the two agree only for
// extrusion by layer.
xid xmdf_read_extrude_values(xid grid, int n, std::span<double> v) {
  return read_line(grid, "Extrudevals", n, v);
}

// Works out from the stored extrusion type how many values the layers need, and accepts only
// exactly that count. The type must have been written beforehand.
xid xmdf_write_extrude_layers(xid grid, int layers, int count, std::span<const double> values) {
  int type = 0;
  xid st = xmdf_read_extrude_type(grid, type);
  if (st < 0) return st;
  long long required = 0;
  if (type == kExtrudeByLayer) {
    required = layers;
  } else if (type == kExtrudeByCorner || type == kExtrudeByCell) {
    int ni = 0, nj = 0;
    st = xmdf_read_grid_num_i(grid, ni);
    if (st < 0) return st;
    st = xmdf_read_grid_num_j(grid, nj);
    if (st < 0) return st;
    // A grid of 3 by 2 cells with 4 layers needs 4 * 3 * 4 = 48 values by corner and 3 * 2 * 4 =
    // 24 by cell. The LL constants make the products 64-bit from the first factor on.
    required = type == kExtrudeByCorner ? (ni + 1LL) * (nj + 1LL) * layers : 1LL * ni * nj * layers;
  } else {
    return XMDF_ERR_EXTRUSION_TYPE;
  }
  // A differing count is refused before the layer attribute or the dataset is written.
  if (count != required) return XMDF_ERR_EXTRUSION_COUNT;
  xmdf_p_write_int_attr(grid, "Extrudelayers", 1, &layers);
  return write_line(grid, "Extrudevals", count, values);
}

}  // namespace qel
