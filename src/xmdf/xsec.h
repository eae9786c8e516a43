// Cross-section groups of the model-data library. Numeric writers take (n, values,
// compression level), text writers n texts in blocks of width + 1 bytes; readers refuse
// counts beyond the caller's buffer and leave outputs unchanged when an item is absent.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "xmdf/status.h"

namespace qel {

/// Writes the number of sections and makes a geometry, line-property and point-property child for
/// each; returns >= 0, XMDF_ERR_SIZE for a negative count, or a negative status.
xid xmdf_write_xsec_count(xid group, int count, int compression);
/// Reads the number of sections; returns a positive value (also when absent, the outputs then
/// untouched) or a negative status.
xid xmdf_read_xsec_count(xid group, int& count);
/// Writes the number of line-property definitions and makes an enumeration child for each; returns
/// >= 0, XMDF_ERR_SIZE for a negative count, or a negative status.
xid xmdf_write_line_prop_count(xid group, int count, int compression);
/// Reads the number of line-property definitions; returns a positive value (also when absent, the
/// outputs then untouched) or a negative status.
xid xmdf_read_line_prop_count(xid group, int& count);
/// Writes the sections' identifiers, n values; returns >= 0, XMDF_ERR_SIZE for too few values, or a
/// negative status.
xid xmdf_write_xsec_ids(xid group, int n, std::span<const int> values, int compression);
/// Reads the sections' identifiers and their number; returns a positive value (also when absent,
/// the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values` holds, or a
/// negative status.
xid xmdf_read_xsec_ids(xid group, int& count, std::span<int> values);
/// Writes the sections' names, n texts of at most `width` characters; returns >= 0, XMDF_ERR_SIZE
/// when `texts` is shorter than n blocks of width + 1 bytes, or a negative status.
xid xmdf_write_xsec_names(xid group, int n, int width, std::span<const char> texts);
/// Reads the sections' names with their number and stored width; returns a positive value (also
/// when absent, the outputs then untouched) or a negative status.
xid xmdf_read_xsec_names(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the sections' names; returns a positive value (also when absent,
/// the outputs then untouched) or a negative status.
xid xmdf_xsec_names_size(xid group, int& count, int& width);
/// Writes the sections' reach names, n texts of at most `width` characters; returns >= 0,
/// XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a negative status.
xid xmdf_write_reach_names(xid group, int n, int width, std::span<const char> texts);
/// Reads the sections' reach names with their number and stored width; returns a positive value
/// (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_reach_names(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the sections' reach names; returns a positive value (also when
/// absent, the outputs then untouched) or a negative status.
xid xmdf_reach_names_size(xid group, int& count, int& width);
/// Writes the sections' topography identifiers, n texts of at most `width` characters; returns
/// >= 0, XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a negative
/// status.
xid xmdf_write_topo_ids(xid group, int n, int width, std::span<const char> texts);
/// Reads the sections' topography identifiers with their number and stored width; returns a
/// positive value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_topo_ids(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the sections' topography identifiers; returns a positive value
/// (also when absent, the outputs then untouched) or a negative status.
xid xmdf_topo_ids_size(xid group, int& count, int& width);
/// Writes the sections' stations along their reach, n values; returns >= 0, XMDF_ERR_SIZE for too
/// few values, or a negative status.
xid xmdf_write_stations(xid group, int n, std::span<const double> values, int compression);
/// Reads the sections' stations along their reach and their number; returns a positive value (also
/// when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values`
/// holds, or a negative status.
xid xmdf_read_stations(xid group, int& count, std::span<double> values);
/// Writes the sections' type codes, n values; returns >= 0, XMDF_ERR_SIZE for too few values, or a
/// negative status.
xid xmdf_write_xsec_types(xid group, int n, std::span<const int> values, int compression);
/// Reads the sections' type codes and their number; returns a positive value (also when absent, the
/// outputs then untouched), XMDF_ERR_SIZE when more are stored than `values` holds, or a negative
/// status.
xid xmdf_read_xsec_types(xid group, int& count, std::span<int> values);
/// Writes the sections' profile type codes, n values; returns >= 0, XMDF_ERR_SIZE for too few
/// values, or a negative status.
xid xmdf_write_xsec_ptypes(xid group, int n, std::span<const int> values, int compression);
/// Reads the sections' profile type codes and their number; returns a positive value (also when
/// absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values` holds, or
/// a negative status.
xid xmdf_read_xsec_ptypes(xid group, int& count, std::span<int> values);
/// Writes the sections' links into a cross-section database, n values; returns >= 0, XMDF_ERR_SIZE
/// for too few values, or a negative status.
xid xmdf_write_csdb_links(xid group, int n, std::span<const int> values, int compression);
/// Reads the sections' links into a cross-section database and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than
/// `values` holds, or a negative status.
xid xmdf_read_csdb_links(xid group, int& count, std::span<int> values);
/// Writes the sections' notes, n texts of at most `width` characters; returns >= 0, XMDF_ERR_SIZE
/// when `texts` is shorter than n blocks of width + 1 bytes, or a negative status.
xid xmdf_write_xsec_notes(xid group, int n, int width, std::span<const char> texts);
/// Reads the sections' notes with their number and stored width; returns a positive value (also
/// when absent, the outputs then untouched) or a negative status.
xid xmdf_read_xsec_notes(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the sections' notes; returns a positive value (also when absent,
/// the outputs then untouched) or a negative status.
xid xmdf_xsec_notes_size(xid group, int& count, int& width);
/// Writes the line-property definitions' identifiers, n values; returns >= 0, XMDF_ERR_SIZE for too
/// few values, or a negative status.
xid xmdf_write_line_prop_ids(xid group, int n, std::span<const int> values, int compression);
/// Reads the line-property definitions' identifiers and their number; returns a positive value
/// (also when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values`
/// holds, or a negative status.
xid xmdf_read_line_prop_ids(xid group, int& count, std::span<int> values);
/// Writes the line-property definitions' names, n texts of at most `width` characters; returns
/// >= 0, XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a negative
/// status.
xid xmdf_write_line_prop_names(xid group, int n, int width, std::span<const char> texts);
/// Reads the line-property definitions' names with their number and stored width; returns a
/// positive value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_line_prop_names(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the line-property definitions' names; returns a positive value
/// (also when absent, the outputs then untouched) or a negative status.
xid xmdf_line_prop_names_size(xid group, int& count, int& width);
/// Writes the line-property definitions' descriptions, n texts of at most `width` characters;
/// returns >= 0, XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a
/// negative status.
xid xmdf_write_line_prop_descriptions(xid group, int n, int width, std::span<const char> texts);
/// Reads the line-property definitions' descriptions with their number and stored width; returns a
/// positive value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_line_prop_descriptions(xid group, int& count, int& width,
                                     std::vector<std::string>& texts);
/// The number and stored width of the line-property definitions' descriptions; returns a positive
/// value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_line_prop_descriptions_size(xid group, int& count, int& width);
/// Writes the line-property definitions' category codes, n values; returns >= 0, XMDF_ERR_SIZE for
/// too few values, or a negative status.
xid xmdf_write_line_prop_categories(xid group, int n, std::span<const int> values, int compression);
/// Reads the line-property definitions' category codes and their number; returns a positive value
/// (also when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values`
/// holds, or a negative status.
xid xmdf_read_line_prop_categories(xid group, int& count, std::span<int> values);
/// Writes the line-property definitions' default values, n values; returns >= 0, XMDF_ERR_SIZE for
/// too few values, or a negative status.
xid xmdf_write_line_prop_fdefaults(xid group, int n, std::span<const double> values,
                                   int compression);
/// Reads the line-property definitions' default values and their number; returns a positive value
/// (also when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values`
/// holds, or a negative status.
xid xmdf_read_line_prop_fdefaults(xid group, int& count, std::span<double> values);
/// Writes the line-property definitions' exclusive flags, n values; returns >= 0, XMDF_ERR_SIZE for
/// too few values, or a negative status.
xid xmdf_write_line_prop_exclusive(xid group, int n, std::span<const int> values, int compression);
/// Reads the line-property definitions' exclusive flags and their number; returns a positive value
/// (also when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values`
/// holds, or a negative status.
xid xmdf_read_line_prop_exclusive(xid group, int& count, std::span<int> values);
/// Writes the point-property definitions' identifiers, n values; returns >= 0, XMDF_ERR_SIZE for
/// too few values, or a negative status.
xid xmdf_write_point_prop_ids(xid group, int n, std::span<const int> values, int compression);
/// Reads the point-property definitions' identifiers and their number; returns a positive value
/// (also when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values`
/// holds, or a negative status.
xid xmdf_read_point_prop_ids(xid group, int& count, std::span<int> values);
/// Writes the point-property definitions' names, n texts of at most `width` characters; returns
/// >= 0, XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a negative
/// status.
xid xmdf_write_point_prop_names(xid group, int n, int width, std::span<const char> texts);
/// Reads the point-property definitions' names with their number and stored width; returns a
/// positive value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_point_prop_names(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the point-property definitions' names; returns a positive value
/// (also when absent, the outputs then untouched) or a negative status.
xid xmdf_point_prop_names_size(xid group, int& count, int& width);
/// Writes the point-property definitions' descriptions, n texts of at most `width` characters;
/// returns >= 0, XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a
/// negative status.
xid xmdf_write_point_prop_descriptions(xid group, int n, int width, std::span<const char> texts);
/// Reads the point-property definitions' descriptions with their number and stored width; returns a
/// positive value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_point_prop_descriptions(xid group, int& count, int& width,
                                      std::vector<std::string>& texts);
/// The number and stored width of the point-property definitions' descriptions; returns a positive
/// value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_point_prop_descriptions_size(xid group, int& count, int& width);
/// Writes the point-property definitions' exclusive flags, n values; returns >= 0, XMDF_ERR_SIZE
/// for too few values, or a negative status.
xid xmdf_write_point_prop_exclusive(xid group, int n, std::span<const int> values, int compression);
/// Reads the point-property definitions' exclusive flags and their number; returns a positive value
/// (also when absent, the outputs then untouched), XMDF_ERR_SIZE when more are stored than `values`
/// holds, or a negative status.
xid xmdf_read_point_prop_exclusive(xid group, int& count, std::span<int> values);
/// Writes the profiles' topography names, n texts of at most `width` characters; returns >= 0,
/// XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a negative status.
xid xmdf_write_topo_names(xid group, int n, int width, std::span<const char> texts);
/// Reads the profiles' topography names with their number and stored width; returns a positive
/// value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_topo_names(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the profiles' topography names; returns a positive value (also
/// when absent, the outputs then untouched) or a negative status.
xid xmdf_topo_names_size(xid group, int& count, int& width);
/// Writes the profiles' topography descriptions, n texts of at most `width` characters; returns
/// >= 0, XMDF_ERR_SIZE when `texts` is shorter than n blocks of width + 1 bytes, or a negative
/// status.
xid xmdf_write_topo_descriptions(xid group, int n, int width, std::span<const char> texts);
/// Reads the profiles' topography descriptions with their number and stored width; returns a
/// positive value (also when absent, the outputs then untouched) or a negative status.
xid xmdf_read_topo_descriptions(xid group, int& count, int& width, std::vector<std::string>& texts);
/// The number and stored width of the profiles' topography descriptions; returns a positive value
/// (also when absent, the outputs then untouched) or a negative status.
xid xmdf_topo_descriptions_size(xid group, int& count, int& width);

// Per section (index from 0) and per line-property definition (index from 0).

/// Writes the x coordinates of the geometry of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_xsec_geometry_x(xid group, int index, int n, std::span<const double> values,
                               int compression);
/// Reads the x coordinates of the geometry of section `index` and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_xsec_geometry_x(xid group, int index, int& count, std::span<double> values);
/// Writes the y coordinates of the geometry of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_xsec_geometry_y(xid group, int index, int n, std::span<const double> values,
                               int compression);
/// Reads the y coordinates of the geometry of section `index` and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_xsec_geometry_y(xid group, int index, int& count, std::span<double> values);
/// Writes the distances along the geometry of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_xsec_geometry_d(xid group, int index, int n, std::span<const double> values,
                               int compression);
/// Reads the distances along the geometry of section `index` and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_xsec_geometry_d(xid group, int index, int& count, std::span<double> values);
/// Writes the elevations of the geometry of section `index`, n values; returns >= 0, XMDF_ERR_SIZE
/// for a negative index or too few values, or a negative status.
xid xmdf_write_xsec_geometry_z(xid group, int index, int n, std::span<const double> values,
                               int compression);
/// Reads the elevations of the geometry of section `index` and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_xsec_geometry_z(xid group, int index, int& count, std::span<double> values);
/// Writes where each line property of section `index` starts, n values; returns >= 0, XMDF_ERR_SIZE
/// for a negative index or too few values, or a negative status.
xid xmdf_write_line_prop_from(xid group, int index, int n, std::span<const double> values,
                              int compression);
/// Reads where each line property of section `index` starts, and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_line_prop_from(xid group, int index, int& count, std::span<double> values);
/// Writes where each line property of section `index` ends, n values; returns >= 0, XMDF_ERR_SIZE
/// for a negative index or too few values, or a negative status.
xid xmdf_write_line_prop_to(xid group, int index, int n, std::span<const double> values,
                            int compression);
/// Reads where each line property of section `index` ends, and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_line_prop_to(xid group, int index, int& count, std::span<double> values);
/// Writes the types of the line properties of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_line_prop_type(xid group, int index, int n, std::span<const int> values,
                              int compression);
/// Reads the types of the line properties of section `index` and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_line_prop_type(xid group, int index, int& count, std::span<int> values);
/// Writes the integer values of the line properties of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_line_prop_ivalue(xid group, int index, int n, std::span<const int> values,
                                int compression);
/// Reads the integer values of the line properties of section `index` and their number; returns a
/// positive value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative
/// index or more values than `values` holds, or a negative status.
xid xmdf_read_line_prop_ivalue(xid group, int index, int& count, std::span<int> values);
/// Writes the real values of the line properties of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_line_prop_fvalue(xid group, int index, int n, std::span<const double> values,
                                int compression);
/// Reads the real values of the line properties of section `index` and their number; returns a
/// positive value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative
/// index or more values than `values` holds, or a negative status.
xid xmdf_read_line_prop_fvalue(xid group, int index, int& count, std::span<double> values);
/// Writes the distances of the point properties of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_point_prop_measures(xid group, int index, int n, std::span<const double> values,
                                   int compression);
/// Reads the distances of the point properties of section `index` and their number; returns a
/// positive value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative
/// index or more values than `values` holds, or a negative status.
xid xmdf_read_point_prop_measures(xid group, int index, int& count, std::span<double> values);
/// Writes the types of the point properties of section `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_point_prop_types(xid group, int index, int n, std::span<const int> values,
                                int compression);
/// Reads the types of the point properties of section `index` and their number; returns a positive
/// value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative index or more
/// values than `values` holds, or a negative status.
xid xmdf_read_point_prop_types(xid group, int index, int& count, std::span<int> values);
/// Writes the enumeration identifiers of line-property definition `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_enum_ids(xid group, int index, int n, std::span<const int> values, int compression);
/// Reads the enumeration identifiers of line-property definition `index` and their number; returns
/// a positive value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative
/// index or more values than `values` holds, or a negative status.
xid xmdf_read_enum_ids(xid group, int index, int& count, std::span<int> values);
/// Writes the enumeration values of line-property definition `index`, n values; returns >= 0,
/// XMDF_ERR_SIZE for a negative index or too few values, or a negative status.
xid xmdf_write_enum_values(xid group, int index, int n, std::span<const int> values,
                           int compression);
/// Reads the enumeration values of line-property definition `index` and their number; returns a
/// positive value (also when absent, the outputs then untouched), XMDF_ERR_SIZE for a negative
/// index or more values than `values` holds, or a negative status.
xid xmdf_read_enum_values(xid group, int index, int& count, std::span<int> values);
/// Writes the number of enumerations of line-property definition `index`; returns >= 0,
/// XMDF_ERR_SIZE for a negative index, or a negative status.
xid xmdf_write_enum_count(xid group, int index, int count, int compression);
/// Reads the number of enumerations of line-property definition `index`; returns a positive value
/// (also when absent, `count` then untouched), XMDF_ERR_SIZE for a negative index, or a negative
/// status.
xid xmdf_read_enum_count(xid group, int index, int& count);
/// Writes the enumeration names of line-property definition `index`, n texts of at most `width`
/// characters; returns >= 0, XMDF_ERR_SIZE for a negative index or too short a block, or a negative
/// status.
xid xmdf_write_enum_names(xid group, int index, int n, int width, std::span<const char> texts);
/// Reads the enumeration names of line-property definition `index` with their number and stored
/// width; returns a positive value (also when absent), XMDF_ERR_SIZE for a negative index, or a
/// negative status.
xid xmdf_read_enum_names(xid group, int index, int& count, int& width,
                         std::vector<std::string>& texts);
/// The number and stored width of the enumeration names of line-property definition `index`;
/// returns a positive value (also when absent), XMDF_ERR_SIZE for a negative index, or a negative
/// status.
xid xmdf_enum_names_size(xid group, int index, int& count, int& width);

}  // namespace qel
