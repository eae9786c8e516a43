// Typed groups (groups carrying a "Grouptype" attribute): creation along a path, opening,
// emptying, counting and listing by kind; and properties, the named 1-D arrays.
#include <algorithm>
#include <climits>
#include <new>
#include <set>

#include "xmdf/private.h"

namespace qel {

namespace {

// "a/b/c" yields a, b, c and "a/b/" yields a, b. "/a" yields nothing, which xmdf_p_create_group
// takes to mean the parent itself.
std::vector<std::string> split_path(const std::string& path) {
  // Components up to the first empty one: a leading "/" or a "//" ends the path there.
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // The bound is inclusive because a trailing slash leaves pos equal to path.size(). substr is
  // still valid there and gives the empty component that ends the loop.
  while (pos <= path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::string comp =
        path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (comp.empty()) break;
    parts.push_back(comp);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return parts;
}

// Makes a single link level; missing parents are not created, so the caller works down the path
// one component at a time. If the property list can't be made, the heap hint is dropped and the
// group is created with defaults.
hid_t create_one_group(hid_t loc, const std::string& name) {
  H5Handle gcpl = h5_plist(H5Pcreate(H5P_GROUP_CREATE));
  if (gcpl.ok()) H5Pset_local_heap_size_hint(gcpl.get(), 1);
  return H5Gcreate2(loc, name.c_str(), H5P_DEFAULT, gcpl.ok() ? gcpl.get() : H5P_DEFAULT,
                    H5P_DEFAULT);
}

}  // namespace

// Opens the components that exist, creates the others, and returns an open identifier the caller
// must close, or a negative status. The type concerns the last component alone: a new one is
// tagged with it, an existing one must already carry it. Intermediate groups made on the way get
// no "Grouptype", so the group walk further down treats them as untyped and looks inside them.
// Groups already created stay in the file when a later step fails.
xid xmdf_p_create_group(xid parent, const std::string& path, const std::string& type) {
  const std::vector<std::string> parts = split_path(path);
  hid_t current = -1;
  bool created = false;
  if (parts.empty()) {
    // The parent itself is the group; hand back an identifier of our own so that the
    // caller may close it without closing the parent it passed in.
    current = H5Gopen2(parent, ".", H5P_DEFAULT);
    if (current < 0) return current;
  } else {
    hid_t at = parent;
    for (const std::string& comp : parts) {
      hid_t g;
      {
        // Failing to open is the normal sign that a component is missing, so HDF5's error output
        // is muted for the probe but not for the creation that follows.
        H5Silence quiet;
        g = H5Gopen2(at, comp.c_str(), H5P_DEFAULT);
      }
      // Reset for each component, so that after the loop the flag speaks for the last one.
      created = false;
      if (g < 0) {
        g = create_one_group(at, comp);
        created = true;
      }
      // Closes the previous intermediate group, but never the parent, which belongs to the caller.
      // This also runs when g is negative, so a failed step leaves no intermediate group open.
      if (at != parent) H5Gclose(at);
      at = g;
      if (g < 0) break;
    }
    current = at;
    if (current < 0) return current;
  }
  if (created) {
    xid st = xmdf_p_write_string_attr(current, "Grouptype", type);
    if (st < 0) {
      H5Gclose(current);
      return st;
    }
    return current;
  }
  std::string have;
  xid st = xmdf_p_read_grouptype(current, have);
  if (st < 0) {
    H5Gclose(current);
    return st;
  }
  // The comparison is exact and case-sensitive: asking for "Grid" where the file holds "GRID"
  // fails and does not retag the group.
  if (have != type) {
    H5Gclose(current);
    return XMDF_FAILURE;
  }
  return current;
}

// This and the four creators after it return the same value they store in id, so a failure shows
// as a negative number in both places.
xid xmdf_create_generic_group(xid parent, const std::string& path, xid& id) {
  id = xmdf_p_create_group(parent, path, "Generic");
  return id;
}
xid xmdf_create_material_group(xid parent, const std::string& path, xid& id) {
  id = xmdf_p_create_group(parent, path, "Material Simulation");
  return id;
}
xid xmdf_create_grid_group(xid parent, const std::string& path, xid& id) {
  id = xmdf_p_create_group(parent, path, "GRID");
  return id;
}
xid xmdf_create_station_group(xid parent, const std::string& path, xid& id) {
  id = xmdf_p_create_group(parent, path, "Station");
  return id;
}
// Name and type are both fixed, so a parent holds one such group, and a second call opens the
// existing one.
xid xmdf_create_property_group(xid parent, xid& id) {
  id = xmdf_p_create_group(parent, "PROPERTIES", "PROPERTIES");
  return id;
}

namespace {
// A typed group with typed subgroups made and closed at once; all or nothing.
xid create_skeleton(xid parent, const std::string& path, const std::string& type,
                    const std::vector<std::pair<const char*, const char*>>& subs, xid& id) {
  // The all-or-nothing rule covers the identifier: on failure the caller holds nothing open, but
  // groups already created are not unlinked from the file. Every negative status is folded into
  // XMDF_FAILURE, in id as well as in the result.
  id = xmdf_p_create_group(parent, path, type);
  if (id < 0) {
    id = XMDF_FAILURE;
    return XMDF_FAILURE;
  }
  for (const auto& [name, sub_type] : subs) {
    // The new group is the parent here, so the names are relative to it. A subgroup that already
    // exists with the right type is opened, which lets the whole call be repeated on a finished
    // skeleton.
    xid g = xmdf_p_create_group(id, name, sub_type);
    if (g < 0) {
      H5Gclose(id);
      id = XMDF_FAILURE;  // never hand back an identifier that was closed
      return XMDF_FAILURE;
    }
    H5Gclose(g);
  }
  return id;
}
}  // namespace

xid xmdf_create_mesh_group(xid parent, const std::string& path, xid& id) {
  return create_skeleton(parent, path, "MESH", {{"Nodes", "NodeGroup"}, {"Elements", "ElemGroup"}},
                         id);
}

xid xmdf_create_xsec_group(xid parent, const std::string& path, xid& id) {
  return create_skeleton(parent, path, "XSECS",
                         {{"CrossSectionGeometry", "GeomGroup"},
                          {"LineProperties", "LineGroup"},
                          {"PointProperties", "PointGroup"},
                          {"Profiles", "ProfilesGroup"},
                          {"XSECS", "XSECSGroup"}},
                         id);
}

// Does not look at "Grouptype". The path goes to HDF5 whole, so a leading "/" starts at the file
// root here, whereas xmdf_p_create_group would stop at it.
xid xmdf_open_group(xid parent, const std::string& path, xid& id) {
  id = H5Gopen2(parent, path.c_str(), H5P_DEFAULT);
  return id;
}

// The answer is in exists; the return value is 1 on each path through the function. "a//b/" is
// tested as "a", then "a/b". Empty components are skipped, so a leading "/" is dropped and the
// path is looked up relative to loc.
xid xmdf_object_exists(xid loc, const std::string& path, bool& exists) {
  // Link by link: H5Lexists on a path whose middle is missing fails instead of answering.
  H5Silence quiet;
  exists = false;
  std::string prefix;
  std::size_t at = 0;
  while (at <= path.size()) {
    // With no further slash, find returns npos and the minimum turns that into path.size(). The
    // last component ends there, and at then moves past the size and stops the loop.
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) {
      prefix += (prefix.empty() ? "" : "/") + path.substr(at, end - at);
      // Zero means the link is missing and a negative value means the lookup failed; both leave
      // exists false. Links are tested, not their targets, so a dangling soft link counts as
      // existing.
      if (H5Lexists(loc, prefix.c_str(), H5P_DEFAULT) <= 0) return 1;
    }
    at = end + 1;
  }
  // Paths without a single component, such as "" or "/", are reported as not existing.
  exists = !prefix.empty();
  return 1;
}

xid xmdf_open_property_group(xid parent, xid& id) {
  return xmdf_open_group(parent, "PROPERTIES", id);
}

xid xmdf_close_group(xid id) { return H5Gclose(id); }

// Unlinks the members but keeps the group and its attributes, so its "Grouptype" survives. An
// object that is also linked from elsewhere stays reachable through that other link.
xid xmdf_p_clear_group(xid group) {
  H5G_info_t info;
  herr_t st = H5Gget_info(group, &info);
  if (st < 0) return st;
  // The number of links is read once, before deleting. Index 0 is used each time because the
  // remaining links move down after a deletion; an advancing index would skip every other member.
  for (hsize_t left = info.nlinks; left > 0; --left) {
    char name[1024];
    ssize_t len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, name, sizeof name,
                                     H5P_DEFAULT);
    if (len < 0) return len;
    // The length excludes the terminator, so 1023 characters fit in the buffer and 1024 do not. A
    // cut name would address the wrong link, hence the second fetch with len + 1 bytes.
    if (static_cast<std::size_t>(len) >= sizeof name) {
      std::string big(static_cast<std::size_t>(len) + 1, '\0');
      H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, 0, big.data(), big.size(),
                         H5P_DEFAULT);
      st = H5Ldelete(group, big.c_str(), H5P_DEFAULT);
    } else {
      st = H5Ldelete(group, name, H5P_DEFAULT);
    }
    if (st < 0) return st;  // a member that cannot go would otherwise loop forever
  }
  return 1;
}

// Errors are muted because a group without the attribute is an ordinary case for the callers. On
// failure text keeps its old value and the negative status is returned.
xid xmdf_p_read_grouptype(xid group, std::string& text) {
  std::vector<std::string> texts;
  H5Silence quiet;
  xid st = xmdf_p_read_string_attr(group, "Grouptype", 1, texts);
  if (st >= 0) text = texts.at(0);
  return st;
}

bool xmdf_p_is_group_type(xid group, const std::string& type) {
  std::string have;
  return xmdf_p_read_grouptype(group, have) >= 0 && have == type;
}

namespace {
// Asks for the length first, then fetches with one extra byte for the terminator, which resize
// removes again. An object without a name gives length 0: an empty string with a status that is
// not negative, so callers must allow for both.
std::string absolute_name(xid object, xid& status) {
  ssize_t len = H5Iget_name(object, nullptr, 0);
  status = len;
  if (len < 0) return {};
  std::string buf(static_cast<std::size_t>(len) + 1, '\0');
  H5Iget_name(object, buf.data(), buf.size());
  buf.resize(static_cast<std::size_t>(len));
  return buf;
}
}  // namespace

// "/a/b" becomes "a/b". The root "/" and unnamed objects have nothing left after the slash and
// give -1, with path unchanged.
xid xmdf_p_object_path(xid object, std::string& path) {
  xid st = 0;
  const std::string name = absolute_name(object, st);
  if (st < 0 || name.size() <= 1) return -1;
  path = name.substr(1);
  return 0;
}

// The length includes the leading slash, so "/a/b" gives 4. xmdf_object_name drops that slash,
// which makes 4 exactly the size needed for "a/b" plus a terminator.
xid xmdf_object_name_length(xid object, int& length) {
  xid st = 0;
  const std::string name = absolute_name(object, st);
  if (st < 0) return st;
  length = static_cast<int>(name.size());
  return length;
}

// length is a buffer size including the terminator, so anything below 2 has no room for a
// character. Longer names are cut without an error: "/a/b" with length 3 gives "a/".
xid xmdf_object_name(xid object, int length, std::string& text) {
  if (length < 2) return -1;
  xid st = 0;
  const std::string name = absolute_name(object, st);
  if (st < 0) return st;
  // substr(1) throws on an empty string, which is what an unnamed object yields.
  const std::string bare = name.empty() ? name : name.substr(1);
  text = bare.substr(0, static_cast<std::size_t>(length - 1));
  return 0;
}

// ---- Counting and listing groups by kind ----------------------------------------------

namespace {

// State of one walk, shared by all its recursion levels. found_or_capacity and longest_or_slot are
// running results while counting, but limits set by the caller while listing. collected and paths
// are used in listing mode alone.
struct GroupSearch {
  std::string wanted;
  bool counting = true;
  // Despite the name, this opens every typed group to the walk, not just those of the wanted type.
  // Untyped and "Generic" groups are entered either way.
  bool enter_matches = false;
  int found_or_capacity = 0;
  int longest_or_slot = 0;
  int collected = 0;
  std::vector<std::string>* paths = nullptr;
  std::vector<haddr_t> ancestors;  // groups being walked, so a link cycle cannot loop
};

// Compares object addresses rather than names, since links with different names can lead to the
// same group. addr is filled in even when the answer is false, because callers push it onto the
// ancestors; if the query fails it keeps the caller's HADDR_UNDEF.
bool already_walking(const GroupSearch& s, hid_t g, haddr_t& addr) {
  H5O_info_t info;
  if (H5Oget_info2(g, &info, H5O_INFO_BASIC) < 0) return false;
  addr = info.addr;
  return std::find(s.ancestors.begin(), s.ancestors.end(), addr) != s.ancestors.end();
}

xid recurse_walk(hid_t start, GroupSearch& s);

xid walk_into(hid_t member, GroupSearch& s) {
  haddr_t addr = HADDR_UNDEF;
  if (already_walking(s, member, addr)) return 0;
  // Push and pop must stay paired so that ancestors holds just the chain from the start to the
  // current group. A group reachable through two separate branches is therefore visited in both;
  // only a link back to an ancestor is refused.
  s.ancestors.push_back(addr);
  xid st = recurse_walk(member, s);
  s.ancestors.pop_back();
  return st;
}

// Walks the members of `start` (a file or group identifier).
xid recurse_walk(hid_t start, GroupSearch& s) {
  H5Handle root;
  hid_t g = start;
  H5I_type_t kind = H5Iget_type(start);
  if (kind == H5I_FILE) {
    root = h5_group(H5Gopen2(start, "/", H5P_DEFAULT));
    if (!root.ok()) return root.get();
    g = root.get();
  } else if (kind != H5I_GROUP) {
    return -1;
  }
  // True for the outermost call alone, as walk_into pushes before it recurses. The helper is
  // called for the address, not for its answer. The start group's own type is never tested, just
  // those of its members.
  if (s.ancestors.empty()) {
    haddr_t addr = HADDR_UNDEF;
    already_walking(s, g, addr);
    s.ancestors.push_back(addr);
  }
  H5G_info_t info;
  if (H5Gget_info(g, &info) < 0) return -1;
  // Names are taken in increasing order, so counting and listing visit an unchanged file in the
  // same sequence.
  for (hsize_t i = 0; i < info.nlinks; ++i) {
    ssize_t len =
        H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
    if (len < 0) {
      xmdf_p_error_push(
          "Error in xfpRecurseCountGroups. The length of a group's name could not be found.");
      return len;
    }
    std::string name(static_cast<std::size_t>(len) + 1, '\0');
    ssize_t got = H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, i, name.data(),
                                     name.size(), H5P_DEFAULT);
    if (got < 0) return got;
    name.resize(static_cast<std::size_t>(len));
    hid_t mid;
    {
      H5Silence quiet;  // dangling soft links and non-group members are skipped
      mid = H5Oopen(g, name.c_str(), H5P_DEFAULT);
    }
    if (mid <= 0) continue;
    if (H5Iget_type(mid) != H5I_GROUP) {
      H5Oclose(mid);
      continue;
    }
    H5Handle member = h5_group(mid);
    std::string type;
    if (xmdf_p_read_grouptype(member.get(), type) < 0) {
      walk_into(member.get(), s);
      continue;
    }
    std::string path;
    if (type == s.wanted && xmdf_p_object_path(member.get(), path) >= 0) {
      // Room for the path and a terminator: "a/mesh" has 6 characters and needs 7. The path counts
      // from the file root, even if the walk started deeper.
      const int need = static_cast<int>(path.size()) + 1;
      if (s.counting) {
        ++s.found_or_capacity;
        s.longest_or_slot = std::max(s.longest_or_slot, need);
      } else {
        if (s.longest_or_slot < need || s.collected >= s.found_or_capacity)
          return XMDF_ERR_INTERNAL;
        s.paths->push_back(path);
        ++s.collected;
      }
    }
    // With enter_matches false, a "MESH" group inside a "Generic" one is found, but one inside
    // another "MESH" or a "GRID" group is not.
    if (s.enter_matches || type == "Generic") {
      xid st = walk_into(member.get(), s);
      // A listing that ran out of room must not be reported as complete.
      if (st == XMDF_ERR_INTERNAL) return st;
    }
  }
  return 0;
}

}  // namespace

// First half of a two-step use: count and longest are what xmdf_p_group_paths expects as capacity
// and slot_size, given the same start, type and enter_matches. Both are stored even when the walk
// fails and then hold what was found until that point.
xid xmdf_p_count_groups(xid start, const std::string& type, int& count, int& longest,
                        bool enter_matches) {
  GroupSearch s;
  s.wanted = type;
  s.counting = true;
  s.enter_matches = enter_matches;
  xid st = recurse_walk(start, s);
  count = s.found_or_capacity;
  longest = s.longest_or_slot;
  return st < 0 ? st : 1;
}

xid xmdf_p_group_paths(xid start, const std::string& type, int capacity, int slot_size,
                       std::vector<std::string>& paths, bool enter_matches) {
  paths.clear();
  GroupSearch s;
  s.wanted = type;
  s.counting = false;
  s.enter_matches = enter_matches;
  s.found_or_capacity = capacity;
  s.longest_or_slot = slot_size;
  s.paths = &paths;
  xid st = recurse_walk(start, s);
  std::string base;
  // Paths are shortened to be relative to a starting group: from "sim", "sim/mesh1" becomes
  // "mesh1". A file or the root group gives no base, so the paths stay as they are. Since this
  // happens after the walk, slot_size must fit the longer path from the root.
  if (H5Iget_type(start) == H5I_GROUP && xmdf_p_object_path(start, base) >= 0) {
    // The slash keeps a sibling such as "sim2/x" from matching the base "sim".
    const std::string prefix = base + "/";
    for (std::string& p : paths)
      if (p.compare(0, prefix.size(), prefix) == 0) p = p.substr(prefix.size());
  }
  return st < 0 ? st : 1;
}

// Defines a matching pair, one function to count and one to list, for a single type. Sharing the
// type and the false flag keeps the counts valid as sizes for the listing.
#define XMDF_GROUP_KIND(count_fn, list_fn, type)                                         \
  xid count_fn(xid start, int& count, int& longest) {                                    \
    return xmdf_p_count_groups(start, type, count, longest, false);                      \
  }                                                                                      \
  xid list_fn(xid start, int capacity, int slot_size, std::vector<std::string>& paths) { \
    return xmdf_p_group_paths(start, type, capacity, slot_size, paths, false);           \
  }

XMDF_GROUP_KIND(xmdf_count_mesh_groups, xmdf_mesh_group_paths, "MESH")
XMDF_GROUP_KIND(xmdf_count_grid_groups, xmdf_grid_group_paths, "GRID")
XMDF_GROUP_KIND(xmdf_count_xsec_groups, xmdf_xsec_group_paths, "XSECS")
XMDF_GROUP_KIND(xmdf_count_path_groups, xmdf_path_group_paths, "GEOMETRIC PATHS")
XMDF_GROUP_KIND(xmdf_count_multi_datasets_groups, xmdf_multi_datasets_group_paths, "MULTI DATASETS")
XMDF_GROUP_KIND(xmdf_count_scalar_datasets, xmdf_scalar_dataset_paths, "DATASET SCALAR")
XMDF_GROUP_KIND(xmdf_count_vector_datasets, xmdf_vector_dataset_paths, "DATASET VECTOR")
XMDF_GROUP_KIND(xmdf_count_station_groups, xmdf_station_group_paths, "Station")
#undef XMDF_GROUP_KIND

// ---- Properties -----------------------------------------------------------------------

namespace {

// Small properties stay contiguous; large ones are chunked at about a hundredth of their
// length, between 10 and 1000 values, and compressed.
void property_layout(DatasetCreationDesc& d, int n, int compression) {
  const hsize_t hn = static_cast<hsize_t>(n);
  if (compression > 0 && n >= 50) {
    // 50 values give 0, raised to 10; 5000 give 50; 200000 give 2000, cut to 1000 by the next
    // line.
    hsize_t chunk = std::max<hsize_t>(hn / 100, 10);
    chunk = std::min<hsize_t>(chunk, 1000);
    // HDF5 rejects a chunk longer than a fixed dimension. With at least 50 values the chunk
    // already fits, so this matters if that threshold is ever lowered below 10.
    chunk = std::min<hsize_t>(chunk, hn);
    xmdf_p_dcd_init(d, 1, true, compression);
    xmdf_p_dcd_set_dim(d, 0, hn, hn, chunk);
  } else {
    xmdf_p_dcd_init(d, 1, false, -1);
    xmdf_p_dcd_set_dim(d, 0, hn, hn, 0);
  }
}

template <class T>
xid write_property(xid loc, const std::string& name, int n, std::span<const T> values,
                   int compression, hid_t storage, hid_t memory, bool honour_skip) {
  // n may be smaller than the span, in which case just the first n values are written. The check
  // comes before any file access, because the write gets a bare pointer without a size.
  if (n < 0 || static_cast<std::size_t>(n) > values.size()) return XMDF_ERR_SIZE;
  DatasetCreationDesc d;
  property_layout(d, n, compression);
  return xmdf_p_create_write_dataset(loc, name, d, storage, memory, values.data(), honour_skip);
}

}  // namespace

xid xmdf_write_property_ints(xid loc, const std::string& name, int n, std::span<const int> values,
                             int compression) {
  return write_property(loc, name, n, values, compression, H5T_NATIVE_INT, H5T_NATIVE_INT, false);
}
xid xmdf_write_property_uints(xid loc, const std::string& name, int n,
                              std::span<const unsigned> values, int compression) {
  return write_property(loc, name, n, values, compression, H5T_NATIVE_UINT, H5T_NATIVE_UINT, false);
}
xid xmdf_write_property_floats(xid loc, const std::string& name, int n,
                               std::span<const float> values, int compression) {
  return write_property(loc, name, n, values, compression, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT,
                        true);
}
// Storage and memory types differ here: the file type comes from xmdf_p_double_type, while the
// values are described to HDF5 as native doubles.
xid xmdf_write_property_doubles(xid loc, const std::string& name, int n,
                                std::span<const double> values, int compression) {
  return write_property(loc, name, n, values, compression, xmdf_p_double_type(), H5T_NATIVE_DOUBLE,
                        true);
}

xid xmdf_write_property_strings(xid loc, const std::string& name, int n, int length,
                                std::span<const char> strings) {
  // The strings lie back to back in slots of length + 1 characters, so 3 strings of length 9 need
  // 30. Both factors are widened before multiplying to keep the product out of int arithmetic.
  // Unlike the numeric writers, this one refuses n equal to 0.
  if (n <= 0 || length < 0 ||
      strings.size() < static_cast<std::size_t>(n) * (static_cast<std::size_t>(length) + 1))
    return XMDF_ERR_SIZE;
  return xmdf_p_write_string_array(loc, name, n, length, strings.data());
}

namespace {
template <class T>
xid read_property(xid loc, const std::string& name, int n, std::span<T> values, H5T_class_t cls,
                  hid_t memory) {
  // The span may be larger than n but not smaller, since the reader below fills it through a bare
  // pointer.
  if (n < 0 || static_cast<std::size_t>(n) > values.size()) return XMDF_ERR_SIZE;
  return xmdf_p_read_whole_1d(loc, name, static_cast<hsize_t>(n), cls, memory, values.data());
}
}  // namespace

xid xmdf_read_property_ints(xid loc, const std::string& name, int n, std::span<int> values) {
  return read_property(loc, name, n, values, H5T_INTEGER, H5T_NATIVE_INT);
}
// Signed and unsigned reads name the same class, H5T_INTEGER, and differ in the memory type.
// xmdf_property_type tells the two apart, with codes 1 and 5.
xid xmdf_read_property_uints(xid loc, const std::string& name, int n, std::span<unsigned> values) {
  return read_property(loc, name, n, values, H5T_INTEGER, H5T_NATIVE_UINT);
}
xid xmdf_read_property_floats(xid loc, const std::string& name, int n, std::span<float> values) {
  return read_property(loc, name, n, values, H5T_FLOAT, H5T_NATIVE_FLOAT);
}
xid xmdf_read_property_doubles(xid loc, const std::string& name, int n, std::span<double> values) {
  return read_property(loc, name, n, values, H5T_FLOAT, H5T_NATIVE_DOUBLE);
}

xid xmdf_property_exists(xid loc, const std::string& name, bool& exists) {
  exists = xmdf_p_dataset_exists(loc, name);
  return 1;
}

// Returns the first dimension, also for data of higher rank; a scalar has rank 0 and is refused. n
// is assigned only on success.
xid xmdf_property_count(xid loc, const std::string& name, int& n) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASPACE;
  int rank = 0;
  std::vector<hsize_t> cur, max;
  if (xmdf_p_space_dims(s.get(), rank, cur, max) < 0 || rank < 1) return XMDF_ERR_DATASPACE;
  // A count beyond the int range would come back wrong if cut to 32 bits.
  if (cur[0] > static_cast<hsize_t>(INT_MAX)) return XMDF_ERR_SIZE;
  n = static_cast<int>(cur[0]);
  return 1;
}

// Codes: 1 signed integer, 2 four-byte float, 3 eight-byte float, 4 string, 5 unsigned integer, 11
// everything else. Integer width is not examined, and floats of another width also give 11.
xid xmdf_property_type(xid loc, const std::string& name, int& code) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  switch (H5Tget_class(t.get())) {
    case H5T_INTEGER:
      code = H5Tget_sign(t.get()) == H5T_SGN_NONE ? 5 : 1;
      break;
    case H5T_FLOAT:
      code = H5Tget_size(t.get()) == 4 ? 2 : (H5Tget_size(t.get()) == 8 ? 3 : 11);
      break;
    case H5T_STRING:
      code = 4;
      break;
    default:
      code = 11;
      break;
  }
  return 1;
}

// size is the stored width of one string in bytes. The rank must be exactly 1, which is stricter
// than xmdf_property_count. Both outputs are assigned after the last check, so a failure leaves
// them untouched.
xid xmdf_property_string_info(xid loc, const std::string& name, int& n, int& size) {
  H5Handle d, t;
  if (xid st = xmdf_p_open_fixed_string(loc, name, d, t); st < 0) return st;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0 || H5Sget_simple_extent_ndims(s.get()) != 1)
    return XMDF_ERR_DATASPACE;
  hsize_t dim = 0;
  H5Sget_simple_extent_dims(s.get(), &dim, nullptr);
  if (dim > static_cast<hsize_t>(INT_MAX)) return XMDF_ERR_SIZE;
  n = static_cast<int>(dim);
  size = static_cast<int>(H5Tget_size(t.get()));
  return 1;
}

// n must equal the stored count exactly, while length is an upper limit for the stored width.
// strings is replaced only after a successful read.
xid xmdf_read_property_strings(xid loc, const std::string& name, int n, int length,
                               std::vector<std::string>& strings) {
  H5Handle d, t;
  if (xid st = xmdf_p_open_fixed_string(loc, name, d, t); st < 0) return st;
  const std::size_t size = H5Tget_size(t.get());
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0 || H5Sget_simple_extent_ndims(s.get()) != 1)
    return XMDF_ERR_DATASET;
  hsize_t dim = 0;
  H5Sget_simple_extent_dims(s.get(), &dim, nullptr);
  if (n < 0 || length < 0 || size > static_cast<std::size_t>(length) ||
      dim != static_cast<hsize_t>(n))
    return XMDF_ERR_DATASET;
  // One byte wider than the stored width, to leave room for a terminator when a string fills its
  // whole slot. With a width of 8 the slots are 9 bytes apart, so the third string starts at
  // offset 18.
  H5Handle mt = h5_type(xmdf_p_string_type(size + 1));
  if (!mt.ok()) return mt.get();
  std::vector<char> buf(static_cast<std::size_t>(n) * (size + 1), '\0');
  // An empty property skips the read and still succeeds with an empty list.
  herr_t st = n > 0 ? xmdf_p_dread(d.get(), mt.get(), H5S_ALL, H5S_ALL, buf.data()) : 0;
  if (st >= 0) {
    strings.clear();
    for (int i = 0; i < n; ++i)
      strings.emplace_back(buf.data() + static_cast<std::size_t>(i) * (size + 1));
  }
  return st;
}

xid xmdf_read_property_strings_alloc(xid loc, const std::string& name, int& n, int& size,
                                     std::vector<std::string>& strings) {
  int count = 0, width = 0;
  const xid st = xmdf_property_string_info(loc, name, count, width);
  // Copied before the status is tested: after a failed query the caller sees 0 for both, not old
  // values.
  n = count;
  size = width;
  // With nothing to read, the status of the query is returned and strings is left as it was.
  if (st < 0 || count <= 0 || width <= 0) return st;
  // The buffer size follows from a count and width found in the file, so a failed allocation is
  // turned into a status instead of leaving as an exception.
  try {
    return xmdf_read_property_strings(loc, name, count, width, strings);
  } catch (const std::bad_alloc&) {
    return XMDF_ERR_INTERNAL;
  }
}

}  // namespace qel
