// Mesh and grid geometry groups of the model-data library: element and node tables,
// grid attributes, coordinate lines, extrusion layers and their property groups.
#pragma once

#include <span>

#include "xmdf/status.h"

namespace qel {

xid xmdf_write_element_count(xid mesh, int count);
xid xmdf_write_element_type_all(xid mesh, int type);
xid xmdf_write_element_types(xid mesh, int count, std::span<const int> types, int compression);
xid xmdf_write_element_nodes(xid mesh, int count, int nodes_per_element, std::span<const int> ids,
                             int compression);
xid xmdf_write_node_count(xid mesh, int count);
xid xmdf_write_node_x(xid mesh, int count, std::span<const double> x, int compression);
xid xmdf_write_node_y(xid mesh, int count, std::span<const double> y);
xid xmdf_write_node_z(xid mesh, int count, std::span<const double> z);
xid xmdf_read_element_count(xid mesh, int& count);
xid xmdf_read_node_count(xid mesh, int& count);
xid xmdf_are_elements_same_type(xid mesh, bool& same);
xid xmdf_read_element_type_all(xid mesh, int& type);
xid xmdf_read_element_types(xid mesh, int count, std::span<int> types);
xid xmdf_read_max_element_nodes(xid mesh, int& nodes);
xid xmdf_read_element_nodes(xid mesh, int count, int nodes_per_element, std::span<int> ids);
xid xmdf_read_node_x(xid mesh, int count, std::span<double> x);
xid xmdf_read_node_y(xid mesh, int count, std::span<double> y);
xid xmdf_read_node_z(xid mesh, int count, std::span<double> z);
xid xmdf_create_mesh_property_group(xid mesh, xid& id);
xid xmdf_get_mesh_property_group(xid mesh, xid& id);
xid xmdf_create_mesh_node_property_group(xid mesh, xid& id);
xid xmdf_get_mesh_node_property_group(xid mesh, xid& id);
xid xmdf_create_mesh_element_property_group(xid mesh, xid& id);
xid xmdf_get_mesh_element_property_group(xid mesh, xid& id);
xid xmdf_create_grid_property_group(xid grid, xid& id);
xid xmdf_get_grid_property_group(xid grid, xid& id);
xid xmdf_create_grid_cell_property_group(xid grid, xid& id);
xid xmdf_get_grid_cell_property_group(xid grid, xid& id);
xid xmdf_create_grid_node_property_group(xid grid, xid& id);
xid xmdf_get_grid_node_property_group(xid grid, xid& id);
xid xmdf_write_grid_type(xid grid, int type);
xid xmdf_read_grid_type(xid grid, int& type);
xid xmdf_write_grid_dimension_count(xid grid, int n);
xid xmdf_read_grid_dimension_count(xid grid, int& n);
xid xmdf_write_extrude_type(xid grid, int type);
xid xmdf_read_extrude_type(xid grid, int& type);
xid xmdf_write_grid_orientation(xid grid, int orientation);
xid xmdf_read_grid_orientation(xid grid, int& orientation);
xid xmdf_write_grid_origin(xid grid, double x, double y, double z);
xid xmdf_read_grid_origin(xid grid, double& x, double& y, double& z);
xid xmdf_grid_origin_defined(xid grid, bool& flag);
xid xmdf_write_grid_bearing(xid grid, double v);
xid xmdf_read_grid_bearing(xid grid, double& v);
xid xmdf_grid_bearing_defined(xid grid, bool& flag);
xid xmdf_write_grid_dip(xid grid, double v);
xid xmdf_read_grid_dip(xid grid, double& v);
xid xmdf_grid_dip_defined(xid grid, bool& flag);
xid xmdf_write_grid_roll(xid grid, double v);
xid xmdf_read_grid_roll(xid grid, double& v);
xid xmdf_grid_roll_defined(xid grid, bool& flag);
xid xmdf_write_grid_comp_origin(xid grid, int v);
xid xmdf_read_grid_comp_origin(xid grid, int& v);
xid xmdf_grid_comp_origin_defined(xid grid, bool& flag);
xid xmdf_write_grid_direction(xid grid, int v);
xid xmdf_read_grid_direction(xid grid, int& v);
xid xmdf_grid_direction_defined(xid grid, bool& flag);
xid xmdf_write_grid_num_i(xid grid, int v);
xid xmdf_read_grid_num_i(xid grid, int& v);
xid xmdf_write_grid_num_j(xid grid, int v);
xid xmdf_read_grid_num_j(xid grid, int& v);
xid xmdf_write_grid_num_k(xid grid, int v);
xid xmdf_read_grid_num_k(xid grid, int& v);
xid xmdf_read_extrude_layer_count(xid grid, int& layers);
xid xmdf_write_grid_coords_i(xid grid, int n, std::span<const double> v);
xid xmdf_write_grid_coords_j(xid grid, int n, std::span<const double> v);
xid xmdf_write_grid_coords_k(xid grid, int n, std::span<const double> v);
xid xmdf_read_grid_coords_i(xid grid, int n, std::span<double> v);
xid xmdf_read_grid_coords_j(xid grid, int n, std::span<double> v);
xid xmdf_read_grid_coords_k(xid grid, int n, std::span<double> v);
xid xmdf_read_extrude_values(xid grid, int n, std::span<double> v);
xid xmdf_write_extrude_layers(xid grid, int layers, int count, std::span<const double> values);

}  // namespace qel
