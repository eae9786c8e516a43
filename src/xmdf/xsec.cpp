// Cross-section groups: every item is a property of one of the five subgroups, of a
// per-section child ("CrossSectionGeometry0" ...) or of a line-property definition child
// ("Material Enums0" ...); the operations only choose the group and the property name.
#include "xmdf/xsec.h"

#include "xmdf/private.h"

namespace qel {

namespace {

// The child of a subgroup: its name and a decimal 0-based index, with no separator.
std::string child_path(const char* sub, const char* base, int index) {
  // The slash makes a two-level path that HDF5 walks in one open. With sub "LineProperties", base
  // "Material Enums" and index 2 the result is "LineProperties/Material Enums2"; the space belongs
  // to the stored name. The index is not checked here, so the public functions refuse negative
  // ones first.
  return std::string(sub) + "/" + base + std::to_string(index);
}

// Opens an existing group and never creates one, so a missing path gives the negative id that
// H5Gopen2 returns. On success out holds the handle and the returned id is only a copy of it.
// Callers test its sign and do not close it.
xid open_path(xid group, const std::string& path, H5Handle& out) {
  out = h5_group(H5Gopen2(group, path.c_str(), H5P_DEFAULT));
  return out.get();
}

// Opens the group at path and says whether it holds prop; a failed open is returned as is.
xid open_for(xid group, const std::string& path, const char* prop, H5Handle& g, bool& exists) {
  // Cleared first so that a failed open cannot leave a stale true from the caller.
  exists = false;
  xid opened = open_path(group, path, g);
  if (opened >= 0) xmdf_property_exists(g.get(), prop, exists);
  return opened;
}

// Shared by the int and double writers. The group at path must exist already, because it is only
// opened here. The result is the negative open status or whatever the property write returns.
template <class T>
xid write_numeric(xid group, const std::string& path, const char* prop, int n,
                  std::span<const T> values, int c) {
  H5Handle g;
  xid st = open_path(group, path, g);
  if (st < 0) return st;
  // Resolved at compile time: the branch not taken is discarded, so a span of doubles is never
  // matched against the int call. A T other than int goes to the double branch.
  if constexpr (std::is_same_v<T, int>)
    return xmdf_write_property_ints(g.get(), prop, n, values, c);
  else
    return xmdf_write_property_doubles(g.get(), prop, n, values, c);
}

// Reads a numeric property into the caller's buffer. An absent property leaves count and
// values as they were and is not a failure; a failed count or read is.
template <class T>
xid read_numeric(xid group, const std::string& path, const char* prop, int& count,
                 std::span<T> values) {
  // An absent property and a successful read both return the non-negative group id. A caller that
  // must tell them apart has to preset count, for example to -1, and see whether it changed.
  H5Handle g;
  bool exists = false;
  xid opened = open_for(group, path, prop, g, exists);
  if (opened < 0 || !exists) return opened;
  // The stored count goes into a local first, so the caller's count is untouched on each failing
  // path below.
  int n = 0;
  xid st = xmdf_property_count(g.get(), prop, n);
  if (st < 0) return st;
  // The size is checked before any value is read. If 12 values are stored and the buffer holds 10,
  // this returns XMDF_ERR_SIZE with count unchanged. The cast also catches a negative n, which
  // turns into a huge unsigned number.
  if (static_cast<std::size_t>(n) > values.size()) return XMDF_ERR_SIZE;
  if constexpr (std::is_same_v<T, int>)
    st = xmdf_read_property_ints(g.get(), prop, n, values);
  else
    st = xmdf_read_property_doubles(g.get(), prop, n, values);
  if (st < 0) return st;
  // Set only after the read has succeeded, so a changed count means that many values were
  // delivered.
  count = n;
  return opened;
}

// Text counterpart of write_numeric. It takes no compression argument, and the texts arrive as one
// flat span of characters described by n and width, while the readers hand back a vector of
// strings.
xid write_texts(xid group, const std::string& path, const char* prop, int n, int width,
                std::span<const char> texts) {
  H5Handle g;
  xid st = open_path(group, path, g);
  if (st < 0) return st;
  return xmdf_write_property_strings(g.get(), prop, n, width, texts);
}

// The count and width of a text property and, given texts, its texts. An absent property
// leaves everything as it was and is not a failure.
xid texts_of(xid group, const std::string& path, const char* prop, int& count, int& width,
             std::vector<std::string>* texts) {
  H5Handle g;
  bool exists = false;
  xid opened = open_for(group, path, prop, g, exists);
  if (opened < 0 || !exists) return opened;
  int n = 0, w = 0;
  xid st = xmdf_property_string_info(g.get(), prop, n, w);
  if (st < 0) return st;
  // A null texts asks for the size only and skips the read, which lets the size and read functions
  // share one lookup and the same rules for absent properties.
  if (texts) {
    st = xmdf_read_property_strings(g.get(), prop, n, w, *texts);
    if (st < 0) return st;
  }
  // Count and width are handed over together and last, so a failed read leaves both as the caller
  // had them.
  count = n;
  width = w;
  return opened;
}

xid texts_size(xid group, const std::string& path, const char* prop, int& count, int& width) {
  return texts_of(group, path, prop, count, width, nullptr);
}

xid read_texts(xid group, const std::string& path, const char* prop, int& count, int& width,
               std::vector<std::string>& texts) {
  return texts_of(group, path, prop, count, width, &texts);
}

// Reads a single int straight into the caller's variable. When the property is absent the value
// stays as it was and the result is still non-negative, so callers should initialize it.
xid read_one(xid group, const std::string& path, const char* prop, int& value) {
  H5Handle g;
  bool exists = false;
  xid opened = open_for(group, path, prop, g, exists);
  if (opened < 0 || !exists) return opened;
  // The braces wrap the caller's int as a span of length one, so no temporary buffer is needed.
  xid st = xmdf_read_property_ints(g.get(), prop, 1, {&value, 1});
  return st < 0 ? st : opened;
}

// Creates the numbered children base0 to base(count-1) inside an existing subgroup. A count of 3
// with base "PointProperties" gives PointProperties0, PointProperties1 and PointProperties2; a
// count of 0 creates none. The returned status is that of opening the subgroup.
xid make_children(xid group, const char* sub, const char* base, int count, const char* type) {
  H5Handle g;
  xid st = open_path(group, sub, g);
  if (st < 0) return st;
  for (int i = 0; i < count; ++i) {
    xid c = xmdf_p_create_group(g.get(), base + std::to_string(i), type);
    // The new group comes back as a raw id that no H5Handle holds, so it has to be closed here,
    // and only if it is valid.
    if (c >= 0) H5Gclose(c);
  }
  return st;
}

// These names are part of the stored layout, so changing one makes existing files unreadable by
// path. The first three serve both as a subgroup and as the base name of its children, as in
// "PointProperties/PointProperties0"; kEnums is only a base name, under kLine.
const char* const kGeom = "CrossSectionGeometry";
const char* const kLine = "LineProperties";
const char* const kPoint = "PointProperties";
const char* const kEnums = "Material Enums";

}  // namespace

// ---- Counts ---------------------------------------------------------------------------

xid xmdf_write_xsec_count(xid group, int count, int compression) {
  // Refused before anything is written. Zero is allowed: the count is stored and no children are
  // made.
  if (count < 0) return XMDF_ERR_SIZE;
  // The template argument must be spelled out, because T cannot be deduced from a braced list. The
  // count is written before the children, so a failure here leaves no new groups behind.
  xid st = write_numeric<int>(group, "XSECS", "XSECS", 1, {&count, 1}, compression);
  if (st < 0) return st;
  // Each section gets one child in each of three subgroups, all with the same index. The
  // per-section writers only open these groups, so this function has to run before them.
  make_children(group, kGeom, kGeom, count, "GeomGroup");
  make_children(group, kLine, kLine, count, "LineGroup");
  return make_children(group, kPoint, kPoint, count, "PointGroup");
}

xid xmdf_read_xsec_count(xid group, int& count) { return read_one(group, "XSECS", "XSECS", count); }

xid xmdf_write_line_prop_count(xid group, int count, int compression) {
  if (count < 0) return XMDF_ERR_SIZE;
  xid st = write_numeric<int>(group, kLine, "Line Prop. Number", 1, {&count, 1}, compression);
  if (st < 0) return st;
  // These children stand beside the LineProperties0, LineProperties1 and later groups in the same
  // subgroup, but are numbered by line-property definition, not by section. They must exist before
  // any enum writer is called.
  make_children(group, kLine, kEnums, count, "LineGroup");
  return st;
}

xid xmdf_read_line_prop_count(xid group, int& count) {
  return read_one(group, kLine, "Line Prop. Number", count);
}

// ---- Subgroup properties --------------------------------------------------------------

#define XSEC_INTS(write_fn, read_fn, sub, prop)                                  \
  xid write_fn(xid group, int n, std::span<const int> values, int compression) { \
    return write_numeric<int>(group, sub, prop, n, values, compression);         \
  }                                                                              \
  xid read_fn(xid group, int& count, std::span<int> values) {                    \
    return read_numeric<int>(group, sub, prop, count, values);                   \
  }
// Writer and reader come from one expansion, so their group and property name cannot drift apart.
// Do not put a line comment inside these macros: the trailing backslashes would pull the following
// lines into it.
#define XSEC_DOUBLES(write_fn, read_fn, sub, prop)                                  \
  xid write_fn(xid group, int n, std::span<const double> values, int compression) { \
    return write_numeric<double>(group, sub, prop, n, values, compression);         \
  }                                                                                 \
  xid read_fn(xid group, int& count, std::span<double> values) {                    \
    return read_numeric<double>(group, sub, prop, count, values);                   \
  }
// Texts get a third function, which reports count and width without reading the strings.
#define XSEC_TEXTS(write_fn, read_fn, size_fn, sub, prop)                           \
  xid write_fn(xid group, int n, int width, std::span<const char> texts) {          \
    return write_texts(group, sub, prop, n, width, texts);                          \
  }                                                                                 \
  xid read_fn(xid group, int& count, int& width, std::vector<std::string>& texts) { \
    return read_texts(group, sub, prop, count, width, texts);                       \
  }                                                                                 \
  xid size_fn(xid group, int& count, int& width) {                                  \
    return texts_size(group, sub, prop, count, width);                              \
  }

// One line per item, each stored as a whole array in its subgroup. The quoted property names are
// stored in the file: after a rename, older data counts as absent, and the reader returns success
// with count unchanged instead of an error.
XSEC_INTS(xmdf_write_xsec_ids, xmdf_read_xsec_ids, "XSECS", "CS ID")
XSEC_TEXTS(xmdf_write_xsec_names, xmdf_read_xsec_names, xmdf_xsec_names_size, "XSECS", "CS Name")
XSEC_TEXTS(xmdf_write_reach_names, xmdf_read_reach_names, xmdf_reach_names_size, "XSECS",
           "Reach Name")
XSEC_TEXTS(xmdf_write_topo_ids, xmdf_read_topo_ids, xmdf_topo_ids_size, "XSECS", "Topo ID")
XSEC_DOUBLES(xmdf_write_stations, xmdf_read_stations, "XSECS", "Station")
XSEC_INTS(xmdf_write_xsec_types, xmdf_read_xsec_types, "XSECS", "Type")
XSEC_INTS(xmdf_write_xsec_ptypes, xmdf_read_xsec_ptypes, "XSECS", "pType")
XSEC_INTS(xmdf_write_csdb_links, xmdf_read_csdb_links, "XSECS", "CSDBlink")
XSEC_TEXTS(xmdf_write_xsec_notes, xmdf_read_xsec_notes, xmdf_xsec_notes_size, "XSECS", "Note")
XSEC_INTS(xmdf_write_line_prop_ids, xmdf_read_line_prop_ids, kLine, "Line Prop. ID")
XSEC_TEXTS(xmdf_write_line_prop_names, xmdf_read_line_prop_names, xmdf_line_prop_names_size, kLine,
           "Line Prop. Name")
XSEC_TEXTS(xmdf_write_line_prop_descriptions, xmdf_read_line_prop_descriptions,
           xmdf_line_prop_descriptions_size, kLine, "Line Prop. Description")
XSEC_INTS(xmdf_write_line_prop_categories, xmdf_read_line_prop_categories, kLine,
          "Line Prop. Category")
XSEC_DOUBLES(xmdf_write_line_prop_fdefaults, xmdf_read_line_prop_fdefaults, kLine,
             "Line Prop. F-Default")
XSEC_INTS(xmdf_write_line_prop_exclusive, xmdf_read_line_prop_exclusive, kLine,
          "Line Prop. Exclusive")
XSEC_INTS(xmdf_write_point_prop_ids, xmdf_read_point_prop_ids, kPoint, "Point Prop. ID")
XSEC_TEXTS(xmdf_write_point_prop_names, xmdf_read_point_prop_names, xmdf_point_prop_names_size,
           kPoint, "Point Prop. Name")
XSEC_TEXTS(xmdf_write_point_prop_descriptions, xmdf_read_point_prop_descriptions,
           xmdf_point_prop_descriptions_size, kPoint, "Point Prop. Desc")
// Read like its line twin: what the writer stores can be read back.
XSEC_INTS(xmdf_write_point_prop_exclusive, xmdf_read_point_prop_exclusive, kPoint,
          "Point Prop. Exclusive")
XSEC_TEXTS(xmdf_write_topo_names, xmdf_read_topo_names, xmdf_topo_names_size, "Profiles",
           "Topo Name")
XSEC_TEXTS(xmdf_write_topo_descriptions, xmdf_read_topo_descriptions, xmdf_topo_descriptions_size,
           "Profiles", "Topo Desc")
#undef XSEC_INTS
#undef XSEC_DOUBLES
#undef XSEC_TEXTS

// ---- Per-section and per-definition properties ----------------------------------------

#define XSEC_CHILD(write_fn, read_fn, T, sub, base, prop)                                       \
  xid write_fn(xid group, int index, int n, std::span<const T> values, int compression) {       \
    if (index < 0) return XMDF_ERR_SIZE;                                                        \
    return write_numeric<T>(group, child_path(sub, base, index), prop, n, values, compression); \
  }                                                                                             \
  xid read_fn(xid group, int index, int& count, std::span<T> values) {                          \
    if (index < 0) return XMDF_ERR_SIZE;                                                        \
    return read_numeric<T>(group, child_path(sub, base, index), prop, count, values);           \
  }

XSEC_CHILD(xmdf_write_xsec_geometry_x, xmdf_read_xsec_geometry_x, double, kGeom, kGeom,
           "Geometry X")
XSEC_CHILD(xmdf_write_xsec_geometry_y, xmdf_read_xsec_geometry_y, double, kGeom, kGeom,
           "Geometry Y")
XSEC_CHILD(xmdf_write_xsec_geometry_d, xmdf_read_xsec_geometry_d, double, kGeom, kGeom,
           "Geometry D")
XSEC_CHILD(xmdf_write_xsec_geometry_z, xmdf_read_xsec_geometry_z, double, kGeom, kGeom,
           "Geometry Z")
XSEC_CHILD(xmdf_write_line_prop_from, xmdf_read_line_prop_from, double, kLine, kLine,
           "Line Prop. From")
XSEC_CHILD(xmdf_write_line_prop_to, xmdf_read_line_prop_to, double, kLine, kLine, "Line Prop. To")
XSEC_CHILD(xmdf_write_line_prop_type, xmdf_read_line_prop_type, int, kLine, kLine,
           "Line Prop. Type")
XSEC_CHILD(xmdf_write_line_prop_ivalue, xmdf_read_line_prop_ivalue, int, kLine, kLine,
           "Line Prop. I-Value")
XSEC_CHILD(xmdf_write_line_prop_fvalue, xmdf_read_line_prop_fvalue, double, kLine, kLine,
           "Line Prop. F-Value")
XSEC_CHILD(xmdf_write_point_prop_measures, xmdf_read_point_prop_measures, double, kPoint, kPoint,
           "Point Prop. Measure")
XSEC_CHILD(xmdf_write_point_prop_types, xmdf_read_point_prop_types, int, kPoint, kPoint,
           "Point Prop. Type")
XSEC_CHILD(xmdf_write_enum_ids, xmdf_read_enum_ids, int, kLine, kEnums, "Line Prop. ID")
XSEC_CHILD(xmdf_write_enum_values, xmdf_read_enum_values, int, kLine, kEnums, "Line Prop. Enum")
#undef XSEC_CHILD

xid xmdf_write_enum_count(xid group, int index, int count, int compression) {
  // Without this check an index of -1 would look for "Material Enums-1". An index past the last
  // definition is not caught here; its group does not exist, so the open fails and that negative
  // status is returned.
  if (index < 0) return XMDF_ERR_SIZE;
  // Stored inside the definition's own child, so each definition has its own number of enums.
  // Unlike the two counts above, writing it creates no groups.
  return write_numeric<int>(group, child_path(kLine, kEnums, index), "Number of Enums", 1,
                            {&count, 1}, compression);
}

xid xmdf_read_enum_count(xid group, int index, int& count) {
  if (index < 0) return XMDF_ERR_SIZE;
  return read_one(group, child_path(kLine, kEnums, index), "Number of Enums", count);
}

// "Line Prop. Name" is also the property that holds the definitions' names in the parent subgroup.
// The two do not clash, because this one lives in the numbered child.
xid xmdf_write_enum_names(xid group, int index, int n, int width, std::span<const char> texts) {
  if (index < 0) return XMDF_ERR_SIZE;
  return write_texts(group, child_path(kLine, kEnums, index), "Line Prop. Name", n, width, texts);
}

xid xmdf_read_enum_names(xid group, int index, int& count, int& width,
                         std::vector<std::string>& texts) {
  if (index < 0) return XMDF_ERR_SIZE;
  return read_texts(group, child_path(kLine, kEnums, index), "Line Prop. Name", count, width,
                    texts);
}

// Goes through the same lookup as xmdf_read_enum_names with no text vector, so both report the
// same count and width and both leave them unchanged when the names are absent.
xid xmdf_enum_names_size(xid group, int index, int& count, int& width) {
  if (index < 0) return XMDF_ERR_SIZE;
  return texts_size(group, child_path(kLine, kEnums, index), "Line Prop. Name", count, width);
}

}  // namespace qel
