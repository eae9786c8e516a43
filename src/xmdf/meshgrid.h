// Mesh and grid geometry groups of the model-data library: element and node tables,
// grid attributes, coordinate lines, extrusion layers and their property groups.
#pragma once

#include <span>

#include "xmdf/status.h"

namespace qel {

/// Writes the number of elements of a mesh (write it before the element tables); returns >= 0, or a
/// negative status (XMDF_ERR_SIZE when one of another extent is stored).
xid xmdf_write_element_count(xid mesh, int count);
/// Writes one element type for every element of a mesh; returns >= 0, or a negative status.
xid xmdf_write_element_type_all(xid mesh, int type);
/// Writes the type of each of `count` elements; returns >= 0, XMDF_ERR_ELEMENT_COUNT when `count`
/// differs from the stored element count, XMDF_ERR_SIZE for count < 1 or too few types, or a
/// negative status.
xid xmdf_write_element_types(xid mesh, int count, std::span<const int> types, int compression);
/// Writes the node numbers of `count` elements, `nodes_per_element` each, element-major; returns
/// >= 0 (0 without writing for a mesh of no elements), XMDF_ERR_ELEMENT_COUNT, XMDF_ERR_SIZE, or a
/// negative status.
xid xmdf_write_element_nodes(xid mesh, int count, int nodes_per_element, std::span<const int> ids,
                             int compression);
/// Writes the number of nodes of a mesh (write it before the node coordinates); returns >= 0, or a
/// negative status.
xid xmdf_write_node_count(xid mesh, int count);
/// Creates the mesh's node table and writes the x coordinates of its `count` nodes (write x before
/// y and z); returns >= 0, XMDF_ERR_NODE_COUNT when `count` differs from the stored node count,
/// XMDF_ERR_SIZE for count < 1 or too few values, or a negative status.
xid xmdf_write_node_x(xid mesh, int count, std::span<const double> x, int compression);
/// Writes the y coordinates of the `count` nodes into the table made by xmdf_write_node_x; returns
/// as xmdf_write_node_x.
xid xmdf_write_node_y(xid mesh, int count, std::span<const double> y);
/// Writes the z coordinates of the `count` nodes into the table made by xmdf_write_node_x; returns
/// as xmdf_write_node_x.
xid xmdf_write_node_z(xid mesh, int count, std::span<const double> z);
/// Reads the number of elements of a mesh; returns >= 0, XMDF_ERR_NOT_MESH when `mesh` is not a
/// mesh group, or a negative status.
xid xmdf_read_element_count(xid mesh, int& count);
/// Reads the number of nodes of a mesh; returns >= 0, XMDF_ERR_NOT_MESH, or a negative status.
xid xmdf_read_node_count(xid mesh, int& count);
/// Whether every element of a mesh has one type in `same`; returns 1, XMDF_ERR_NOT_MESH, or
/// XMDF_ERR_MESH_DATASET.
xid xmdf_are_elements_same_type(xid mesh, bool& same);
/// Reads the one type of every element; returns >= 0, XMDF_ERR_NOT_MESH, or XMDF_ERR_MESH_DATASET
/// when the elements have several types.
xid xmdf_read_element_type_all(xid mesh, int& type);
/// Reads the type of each of `count` elements (a single stored type repeated); returns >= 0,
/// XMDF_ERR_NOT_MESH, XMDF_ERR_SIZE for too small a buffer, XMDF_ERR_MESH_DATASET when neither one
/// nor `count` types are stored.
xid xmdf_read_element_types(xid mesh, int count, std::span<int> types);
/// Reads the number of node slots per element of a mesh; returns 1, XMDF_ERR_NOT_MESH, or
/// XMDF_ERR_MESH_DATASET.
xid xmdf_read_max_element_nodes(xid mesh, int& nodes);
/// Reads the node numbers of `count` elements, `nodes_per_element` each, element-major; returns
/// >= 0 (0 without reading for count <= 0), XMDF_ERR_NOT_MESH, XMDF_ERR_SIZE, or
/// XMDF_ERR_MESH_DATASET when the stored table has another shape.
xid xmdf_read_element_nodes(xid mesh, int count, int nodes_per_element, std::span<int> ids);
/// Reads the x coordinates of the `count` nodes; returns >= 0, XMDF_ERR_NOT_MESH, XMDF_ERR_SIZE for
/// too small a buffer, XMDF_ERR_MESH_DATASET when another count is stored.
xid xmdf_read_node_x(xid mesh, int count, std::span<double> x);
/// Reads the y coordinates of the `count` nodes; returns as xmdf_read_node_x.
xid xmdf_read_node_y(xid mesh, int count, std::span<double> y);
/// Reads the z coordinates of the `count` nodes; returns as xmdf_read_node_x.
xid xmdf_read_node_z(xid mesh, int count, std::span<double> z);
/// Opens the "PROPERTIES" group of a mesh, creating it when absent; the identifier in `id`, also
/// returned (negative on failure).
xid xmdf_create_mesh_property_group(xid mesh, xid& id);
/// Opens the "PROPERTIES" group of a mesh, creating it when absent (as
/// xmdf_create_mesh_property_group).
xid xmdf_get_mesh_property_group(xid mesh, xid& id);
/// Opens the property group of a mesh's nodes, creating it when absent; the identifier in `id`,
/// also returned (negative on failure).
xid xmdf_create_mesh_node_property_group(xid mesh, xid& id);
/// Opens the property group of a mesh's nodes, creating it when absent (as
/// xmdf_create_mesh_node_property_group).
xid xmdf_get_mesh_node_property_group(xid mesh, xid& id);
/// Opens the property group of a mesh's elements, creating it when absent; the identifier in `id`,
/// also returned (negative on failure).
xid xmdf_create_mesh_element_property_group(xid mesh, xid& id);
/// Opens the property group of a mesh's elements, creating it when absent (as
/// xmdf_create_mesh_element_property_group).
xid xmdf_get_mesh_element_property_group(xid mesh, xid& id);
/// Opens the "PROPERTIES" group of a grid, creating it when absent; the identifier in `id`, also
/// returned (negative on failure).
xid xmdf_create_grid_property_group(xid grid, xid& id);
/// Opens the "PROPERTIES" group of a grid, creating it when absent (as
/// xmdf_create_grid_property_group).
xid xmdf_get_grid_property_group(xid grid, xid& id);
/// Opens the property group of a grid's cells, creating it when absent; the identifier in `id`,
/// also returned (negative on failure).
xid xmdf_create_grid_cell_property_group(xid grid, xid& id);
/// Opens the property group of a grid's cells, creating it when absent (as
/// xmdf_create_grid_cell_property_group).
xid xmdf_get_grid_cell_property_group(xid grid, xid& id);
/// Opens the property group of a grid's nodes, creating it when absent; the identifier in `id`,
/// also returned (negative on failure).
xid xmdf_create_grid_node_property_group(xid grid, xid& id);
/// Opens the property group of a grid's nodes, creating it when absent (as
/// xmdf_create_grid_node_property_group).
xid xmdf_get_grid_node_property_group(xid grid, xid& id);
/// Writes the grid type code (0 to 3); returns >= 0, XMDF_ERR_GRID_VALUE out of range, or a
/// negative status.
xid xmdf_write_grid_type(xid grid, int type);
/// Reads the grid type code; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_type(xid grid, int& type);
/// Writes the number of grid dimensions (2 or 3); returns >= 0, XMDF_ERR_GRID_DIMENSIONS otherwise,
/// or a negative status.
xid xmdf_write_grid_dimension_count(xid grid, int n);
/// Reads the number of grid dimensions; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_dimension_count(xid grid, int& n);
/// Extrusion type codes of a grid that take extrusion values (the file's own codes; 1 takes none).
inline constexpr int kExtrudeByLayer = 0;   ///< one value a layer, the same over the whole grid
inline constexpr int kExtrudeByCorner = 2;  ///< a value a grid corner and layer: (ni + 1)(nj + 1) a layer
inline constexpr int kExtrudeByCell = 3;    ///< a value a cell and layer: ni nj a layer

/// Writes the extrusion type code (0 to 3); returns >= 0, XMDF_ERR_GRID_VALUE out of range, or a
/// negative status.
xid xmdf_write_extrude_type(xid grid, int type);
/// Reads the extrusion type code; returns >= 0, or a negative status when absent.
xid xmdf_read_extrude_type(xid grid, int& type);
/// Writes the grid orientation code (0 or 1); returns >= 0, XMDF_ERR_GRID_VALUE otherwise, or a
/// negative status.
xid xmdf_write_grid_orientation(xid grid, int orientation);
/// Reads the grid orientation code; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_orientation(xid grid, int& orientation);
/// Writes the grid's origin (x, y, z); returns >= 0, or a negative status.
xid xmdf_write_grid_origin(xid grid, double x, double y, double z);
/// Reads the grid's origin (x, y, z); returns >= 0, or a negative status when absent.
xid xmdf_read_grid_origin(xid grid, double& x, double& y, double& z);
/// Whether the grid has an origin in `flag`; returns 1.
xid xmdf_grid_origin_defined(xid grid, bool& flag);
/// Writes the grid's bearing; returns >= 0, or a negative status.
xid xmdf_write_grid_bearing(xid grid, double v);
/// Reads the grid's bearing; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_bearing(xid grid, double& v);
/// Whether the grid has a bearing in `flag`; returns 1.
xid xmdf_grid_bearing_defined(xid grid, bool& flag);
/// Writes the grid's dip; returns >= 0, or a negative status.
xid xmdf_write_grid_dip(xid grid, double v);
/// Reads the grid's dip; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_dip(xid grid, double& v);
/// Whether the grid has a dip in `flag`; returns 1.
xid xmdf_grid_dip_defined(xid grid, bool& flag);
/// Writes the grid's roll; returns >= 0, or a negative status.
xid xmdf_write_grid_roll(xid grid, double v);
/// Reads the grid's roll; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_roll(xid grid, double& v);
/// Whether the grid has a roll in `flag`; returns 1.
xid xmdf_grid_roll_defined(xid grid, bool& flag);
/// Writes the grid's computational origin code; returns >= 0, or a negative status.
xid xmdf_write_grid_comp_origin(xid grid, int v);
/// Reads the grid's computational origin code; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_comp_origin(xid grid, int& v);
/// Whether the grid has a computational origin in `flag`; returns 1.
xid xmdf_grid_comp_origin_defined(xid grid, bool& flag);
/// Writes the grid's direction code; returns >= 0, or a negative status.
xid xmdf_write_grid_direction(xid grid, int v);
/// Reads the grid's direction code; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_direction(xid grid, int& v);
/// Whether the grid has a direction in `flag`; returns 1.
xid xmdf_grid_direction_defined(xid grid, bool& flag);
/// Writes the grid's number of cells along i; returns >= 0, or a negative status.
xid xmdf_write_grid_num_i(xid grid, int v);
/// Reads the grid's number of cells along i; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_num_i(xid grid, int& v);
/// Writes the grid's number of cells along j; returns >= 0, or a negative status.
xid xmdf_write_grid_num_j(xid grid, int v);
/// Reads the grid's number of cells along j; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_num_j(xid grid, int& v);
/// Writes the grid's number of cells along k; returns >= 0, or a negative status.
xid xmdf_write_grid_num_k(xid grid, int v);
/// Reads the grid's number of cells along k; returns >= 0, or a negative status when absent.
xid xmdf_read_grid_num_k(xid grid, int& v);
/// Reads the number of extrusion layers; returns >= 0, or a negative status when absent.
xid xmdf_read_extrude_layer_count(xid grid, int& layers);
/// Writes the grid's `n` coordinates along i; returns >= 0, XMDF_ERR_SIZE for too few values, or a
/// negative status.
xid xmdf_write_grid_coords_i(xid grid, int n, std::span<const double> v);
/// Writes the grid's `n` coordinates along j; returns >= 0, XMDF_ERR_SIZE, or a negative status.
xid xmdf_write_grid_coords_j(xid grid, int n, std::span<const double> v);
/// Writes the grid's `n` coordinates along k; returns >= 0, XMDF_ERR_GRID_DIMENSIONS for a grid of
/// other than 3 dimensions, XMDF_ERR_SIZE, or a negative status.
xid xmdf_write_grid_coords_k(xid grid, int n, std::span<const double> v);
/// Reads the grid's `n` coordinates along i; returns >= 0, XMDF_ERR_SIZE for too small a buffer,
/// XMDF_ERR_DATASET when another count is stored.
xid xmdf_read_grid_coords_i(xid grid, int n, std::span<double> v);
/// Reads the grid's `n` coordinates along j; returns as xmdf_read_grid_coords_i.
xid xmdf_read_grid_coords_j(xid grid, int n, std::span<double> v);
/// Reads the grid's `n` coordinates along k; returns as xmdf_read_grid_coords_i.
xid xmdf_read_grid_coords_k(xid grid, int n, std::span<double> v);
/// Reads the grid's `n` extrusion values; returns as xmdf_read_grid_coords_i.
xid xmdf_read_extrude_values(xid grid, int n, std::span<double> v);
/// Writes the number of extrusion layers and their `count` values: `layers` values for
/// kExtrudeByLayer, (ni + 1)(nj + 1) per layer for kExtrudeByCorner, ni nj per layer for
/// kExtrudeByCell. Returns >= 0,
/// XMDF_ERR_EXTRUSION_TYPE for another type, XMDF_ERR_EXTRUSION_COUNT when `count` differs, or a
/// negative status.
xid xmdf_write_extrude_layers(xid grid, int layers, int count, std::span<const double> values);

}  // namespace qel
