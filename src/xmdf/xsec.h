// Cross-section groups of the model-data library. Numeric writers take (n, values,
// compression level), text writers n texts in blocks of width + 1 bytes; readers refuse
// counts beyond the caller's buffer and leave outputs unchanged when an item is absent.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "xmdf/status.h"

namespace qel {

xid xmdf_write_xsec_count(xid group, int count, int compression);
xid xmdf_read_xsec_count(xid group, int& count);
xid xmdf_write_line_prop_count(xid group, int count, int compression);
xid xmdf_read_line_prop_count(xid group, int& count);
xid xmdf_write_xsec_ids(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_xsec_ids(xid group, int& count, std::span<int> values);
xid xmdf_write_xsec_names(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_xsec_names(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_xsec_names_size(xid group, int& count, int& width);
xid xmdf_write_reach_names(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_reach_names(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_reach_names_size(xid group, int& count, int& width);
xid xmdf_write_topo_ids(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_topo_ids(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_topo_ids_size(xid group, int& count, int& width);
xid xmdf_write_stations(xid group, int n, std::span<const double> values, int compression);
xid xmdf_read_stations(xid group, int& count, std::span<double> values);
xid xmdf_write_xsec_types(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_xsec_types(xid group, int& count, std::span<int> values);
xid xmdf_write_xsec_ptypes(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_xsec_ptypes(xid group, int& count, std::span<int> values);
xid xmdf_write_csdb_links(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_csdb_links(xid group, int& count, std::span<int> values);
xid xmdf_write_xsec_notes(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_xsec_notes(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_xsec_notes_size(xid group, int& count, int& width);
xid xmdf_write_line_prop_ids(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_line_prop_ids(xid group, int& count, std::span<int> values);
xid xmdf_write_line_prop_names(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_line_prop_names(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_line_prop_names_size(xid group, int& count, int& width);
xid xmdf_write_line_prop_descriptions(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_line_prop_descriptions(xid group, int& count, int& width,
                                     std::vector<std::string>& texts);
xid xmdf_line_prop_descriptions_size(xid group, int& count, int& width);
xid xmdf_write_line_prop_categories(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_line_prop_categories(xid group, int& count, std::span<int> values);
xid xmdf_write_line_prop_fdefaults(xid group, int n, std::span<const double> values,
                                   int compression);
xid xmdf_read_line_prop_fdefaults(xid group, int& count, std::span<double> values);
xid xmdf_write_line_prop_exclusive(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_line_prop_exclusive(xid group, int& count, std::span<int> values);
xid xmdf_write_point_prop_ids(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_point_prop_ids(xid group, int& count, std::span<int> values);
xid xmdf_write_point_prop_names(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_point_prop_names(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_point_prop_names_size(xid group, int& count, int& width);
xid xmdf_write_point_prop_descriptions(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_point_prop_descriptions(xid group, int& count, int& width,
                                      std::vector<std::string>& texts);
xid xmdf_point_prop_descriptions_size(xid group, int& count, int& width);
xid xmdf_write_point_prop_exclusive(xid group, int n, std::span<const int> values, int compression);
xid xmdf_read_point_prop_exclusive(xid group, int& count, std::span<int> values);
xid xmdf_write_topo_names(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_topo_names(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_topo_names_size(xid group, int& count, int& width);
xid xmdf_write_topo_descriptions(xid group, int n, int width, std::span<const char> texts);
xid xmdf_read_topo_descriptions(xid group, int& count, int& width, std::vector<std::string>& texts);
xid xmdf_topo_descriptions_size(xid group, int& count, int& width);

// Per section (index from 0) and per line-property definition (index from 0).
xid xmdf_write_xsec_geometry_x(xid group, int index, int n, std::span<const double> values,
                               int compression);
xid xmdf_read_xsec_geometry_x(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_xsec_geometry_y(xid group, int index, int n, std::span<const double> values,
                               int compression);
xid xmdf_read_xsec_geometry_y(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_xsec_geometry_d(xid group, int index, int n, std::span<const double> values,
                               int compression);
xid xmdf_read_xsec_geometry_d(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_xsec_geometry_z(xid group, int index, int n, std::span<const double> values,
                               int compression);
xid xmdf_read_xsec_geometry_z(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_line_prop_from(xid group, int index, int n, std::span<const double> values,
                              int compression);
xid xmdf_read_line_prop_from(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_line_prop_to(xid group, int index, int n, std::span<const double> values,
                            int compression);
xid xmdf_read_line_prop_to(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_line_prop_type(xid group, int index, int n, std::span<const int> values,
                              int compression);
xid xmdf_read_line_prop_type(xid group, int index, int& count, std::span<int> values);
xid xmdf_write_line_prop_ivalue(xid group, int index, int n, std::span<const int> values,
                                int compression);
xid xmdf_read_line_prop_ivalue(xid group, int index, int& count, std::span<int> values);
xid xmdf_write_line_prop_fvalue(xid group, int index, int n, std::span<const double> values,
                                int compression);
xid xmdf_read_line_prop_fvalue(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_point_prop_measures(xid group, int index, int n, std::span<const double> values,
                                   int compression);
xid xmdf_read_point_prop_measures(xid group, int index, int& count, std::span<double> values);
xid xmdf_write_point_prop_types(xid group, int index, int n, std::span<const int> values,
                                int compression);
xid xmdf_read_point_prop_types(xid group, int index, int& count, std::span<int> values);
xid xmdf_write_enum_ids(xid group, int index, int n, std::span<const int> values, int compression);
xid xmdf_read_enum_ids(xid group, int index, int& count, std::span<int> values);
xid xmdf_write_enum_values(xid group, int index, int n, std::span<const int> values,
                           int compression);
xid xmdf_read_enum_values(xid group, int index, int& count, std::span<int> values);
xid xmdf_write_enum_count(xid group, int index, int count, int compression);
xid xmdf_read_enum_count(xid group, int index, int& count);
xid xmdf_write_enum_names(xid group, int index, int n, int width, std::span<const char> texts);
xid xmdf_read_enum_names(xid group, int index, int& count, int& width,
                         std::vector<std::string>& texts);
xid xmdf_enum_names_size(xid group, int index, int& count, int& width);

}  // namespace qel
