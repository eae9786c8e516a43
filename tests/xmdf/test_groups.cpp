// Typed groups along paths, counting and listing by kind, emptying, and properties with
// their storage layout, type codes and checked reads.
#include <hdf5.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "xmdf/private.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::squeeze;
using testing_xmdf::TempDirTest;

class XmdfGroups : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_GE(xmdf_create_file(path("groups.h5"), f_, true), 0);
  }
  void TearDown() override {
    if (f_ > 0) xmdf_close_file(f_);
    TempDirTest::TearDown();
  }
  bool has_grouptype(const std::string& p) {
    xid g = -1;
    if (xmdf_open_group(f_, p, g) < 0) return false;
    bool exists = false;
    xmdf_p_attribute_exists(g, "Grouptype", exists);
    xmdf_close_group(g);
    return exists;
  }
  xid f_ = -1;
};

TEST_F(XmdfGroups, PathCreatesIntermediateGroupsWithoutType) {
  xid g = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "a/b/c", g), 0);
  std::string type;
  EXPECT_GE(xmdf_p_read_grouptype(g, type), 0);
  EXPECT_EQ(type, "Generic");
  xmdf_close_group(g);
  EXPECT_FALSE(has_grouptype("a"));
  EXPECT_FALSE(has_grouptype("a/b"));
  EXPECT_TRUE(has_grouptype("a/b/c"));
}

TEST_F(XmdfGroups, ExistingGroupIsReopenedOnlyWithItsOwnType) {
  xid g1 = -1, g2 = -1, g3 = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Results", g1), 0);
  ASSERT_GT(xmdf_create_generic_group(f_, "Results", g2), 0);
  EXPECT_NE(g1, g2);
  EXPECT_EQ(xmdf_create_grid_group(f_, "Results", g3), XMDF_FAILURE);
  xmdf_close_group(g1);
  xmdf_close_group(g2);
  // An untyped intermediate group cannot be taken as a typed one.
  xid h = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "x/y", h), 0);
  xmdf_close_group(h);
  EXPECT_LT(xmdf_create_generic_group(f_, "x", h), 0);
}

TEST_F(XmdfGroups, EmptyPathMeansTheParentAndLeavesItOpen) {
  xid parent = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Top", parent), 0);
  xid same = -1;
  ASSERT_GT(xmdf_create_generic_group(parent, "", same), 0);
  EXPECT_NE(same, parent);
  xmdf_close_group(same);
  // The caller's identifier is untouched by the close of the returned one.
  EXPECT_GT(H5Iis_valid(parent), 0);
  EXPECT_EQ(xmdf_create_grid_group(parent, "", same), XMDF_FAILURE);
  EXPECT_GT(H5Iis_valid(parent), 0);
  xmdf_close_group(parent);
}

TEST_F(XmdfGroups, CountingAndListingByKind) {
  xid g = -1;
  // A mesh inside a generic group inside an untyped group is found ...
  ASSERT_GT(xmdf_create_generic_group(f_, "plain/gen", g), 0);
  xmdf_close_group(g);
  xid mesh = -1;
  ASSERT_GT(xmdf_create_mesh_group(f_, "plain/gen/Mesh1", mesh), 0);
  // ... a mesh inside another mesh is not (the outer one is not entered).
  xid inner = -1;
  ASSERT_GT(xmdf_create_mesh_group(mesh, "Inner", inner), 0);
  xmdf_close_group(inner);
  xmdf_close_group(mesh);
  xid xs = -1;
  ASSERT_GT(xmdf_create_xsec_group(f_, "Sections", xs), 0);
  xmdf_close_group(xs);

  int count = -1, longest = -1;
  EXPECT_EQ(xmdf_count_mesh_groups(f_, count, longest), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(longest, static_cast<int>(std::string("plain/gen/Mesh1").size()) + 1);
  std::vector<std::string> paths;
  EXPECT_EQ(xmdf_mesh_group_paths(f_, count, longest, paths), 1);
  EXPECT_EQ(paths, std::vector<std::string>{"plain/gen/Mesh1"});
  EXPECT_EQ(xmdf_count_xsec_groups(f_, count, longest), 1);
  EXPECT_EQ(count, 1);

  // Paths below a group start are relative to it.
  xid results = -1, wave = -1, height = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Results", results), 0);
  ASSERT_GT(xmdf_create_generic_group(results, "Wave", wave), 0);
  ASSERT_GT(xmdf_create_scalar_dataset(wave, "Height", "m", "Hours", -1, height), 0);
  xmdf_close_group(height);
  ASSERT_GT(xmdf_create_scalar_dataset(wave, "Period", "s", "Hours", -1, height), 0);
  xmdf_close_group(height);
  xmdf_close_group(wave);
  EXPECT_EQ(xmdf_count_scalar_datasets(results, count, longest), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(xmdf_scalar_dataset_paths(results, count, longest, paths), 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"Wave/Height", "Wave/Period"}));

  // A listing that does not fit is reported, not passed off as complete.
  EXPECT_EQ(xmdf_scalar_dataset_paths(results, 1, longest, paths), XMDF_ERR_INTERNAL);
  EXPECT_EQ(paths.size(), 1u);
  EXPECT_EQ(xmdf_scalar_dataset_paths(results, 2, 5, paths), XMDF_ERR_INTERNAL);
  xmdf_close_group(results);
}

TEST_F(XmdfGroups, EmptyingAGroupRemovesEveryMember) {
  xid g = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Box", g), 0);
  for (int i = 0; i < 3; ++i) {
    xid s = -1;
    ASSERT_GT(xmdf_create_generic_group(g, "sub" + std::to_string(i), s), 0);
    xmdf_close_group(s);
  }
  const int one = 1;
  ASSERT_GE(xmdf_write_property_ints(g, "p1", 1, {&one, 1}, -1), 0);
  ASSERT_GE(xmdf_write_property_ints(g, "p2", 1, {&one, 1}, -1), 0);
  H5G_info_t info;
  H5Gget_info(g, &info);
  ASSERT_EQ(info.nlinks, 5u);
  EXPECT_EQ(xmdf_p_clear_group(g), 1);
  H5Gget_info(g, &info);
  EXPECT_EQ(info.nlinks, 0u);
  xmdf_close_group(g);
}

TEST_F(XmdfGroups, ObjectNames) {
  xid g = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Alpha/Beta", g), 0);
  int len = 0;
  EXPECT_EQ(xmdf_object_name_length(g, len), 11);
  std::string name = "untouched";
  EXPECT_EQ(xmdf_object_name(g, 1, name), -1);
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(xmdf_object_name(g, 100, name), 0);
  EXPECT_EQ(name, "Alpha/Beta");
  EXPECT_EQ(xmdf_object_name(g, 6, name), 0);
  EXPECT_EQ(name, "Alpha");
  xmdf_close_group(g);
}

// Chunk extent of a property, 0 when contiguous, and its deflate level (-1 for none).
void property_layout(xid loc, const std::string& name, hsize_t& chunk, int& level) {
  hid_t d = H5Dopen2(loc, name.c_str(), H5P_DEFAULT);
  hid_t p = H5Dget_create_plist(d);
  chunk = 0;
  level = -1;
  if (H5Pget_layout(p) == H5D_CHUNKED) H5Pget_chunk(p, 1, &chunk);
  for (int i = 0; i < H5Pget_nfilters(p); ++i) {
    unsigned flags = 0, cd[4] = {};
    size_t ncd = 4;
    if (H5Pget_filter2(p, static_cast<unsigned>(i), &flags, &ncd, cd, 0, nullptr, nullptr) ==
        H5Z_FILTER_DEFLATE)
      level = static_cast<int>(cd[0]);
  }
  H5Pclose(p);
  H5Dclose(d);
}

TEST_F(XmdfGroups, PropertyChunkRule) {
  struct Case {
    int n, level;
    hsize_t chunk;
    int stored_level;
  };
  const Case cases[] = {{49, 5, 0, -1},       {50, 5, 10, 5},   {999, 5, 10, 5},  {5000, 5, 50, 5},
                        {150000, 5, 1000, 5}, {5000, 0, 0, -1}, {5000, -1, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " level=" + std::to_string(c.level));
    std::vector<float> v(static_cast<std::size_t>(c.n));
    std::iota(v.begin(), v.end(), 0.0f);
    const std::string name = "p" + std::to_string(c.n) + "_" + std::to_string(c.level);
    ASSERT_GE(xmdf_write_property_floats(f_, name, c.n, v, c.level), 0);
    hsize_t chunk = 99;
    int level = 99;
    property_layout(f_, name, chunk, level);
    EXPECT_EQ(chunk, c.chunk);
    EXPECT_EQ(level, c.stored_level);
    std::vector<float> back(v.size());
    ASSERT_GE(xmdf_read_property_floats(f_, name, c.n, back), 0);
    EXPECT_EQ(back, v);
  }
  xmdf_close_file(f_);
  f_ = -1;
  SKIP_WITHOUT("h5dump");
  const std::string dump = squeeze(testing_xmdf::h5dump_object(path("groups.h5"), "/p50_5"));
  EXPECT_NE(dump.find("CHUNKED ( 10 )"), std::string::npos) << dump;
  EXPECT_NE(dump.find("COMPRESSION DEFLATE { LEVEL 5 }"), std::string::npos) << dump;
}

TEST_F(XmdfGroups, PropertyTypesAndCheckedReads) {
  const int ints[3] = {1, -2, 3};
  const unsigned uints[2] = {7u, 4000000000u};
  const float floats[2] = {0.5f, 1.5f};
  const double doubles[2] = {0.25, 1e300};
  ASSERT_GE(xmdf_write_property_ints(f_, "i", 3, ints, -1), 0);
  ASSERT_GE(xmdf_write_property_uints(f_, "u", 2, uints, -1), 0);
  ASSERT_GE(xmdf_write_property_floats(f_, "f", 2, floats, -1), 0);
  ASSERT_GE(xmdf_write_property_doubles(f_, "d", 2, doubles, -1), 0);
  const char texts[] = "ab\0cd\0ef";  // three strings of width 2, each with its NUL
  ASSERT_GE(xmdf_write_property_strings(f_, "s", 3, 2, {texts, 9}), 0);

  struct TypeCase {
    const char* name;
    int code;
    int count;
  };
  for (const TypeCase& c : {TypeCase{"i", 1, 3}, TypeCase{"u", 5, 2}, TypeCase{"f", 2, 2},
                            TypeCase{"d", 3, 2}, TypeCase{"s", 4, 3}}) {
    SCOPED_TRACE(c.name);
    int code = 0, n = 0;
    EXPECT_EQ(xmdf_property_type(f_, c.name, code), 1);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(xmdf_property_count(f_, c.name, n), 1);
    EXPECT_EQ(n, c.count);
  }

  unsigned ub[2] = {};
  EXPECT_GE(xmdf_read_property_uints(f_, "u", 2, ub), 0);
  EXPECT_EQ(ub[1], 4000000000u);
  double db[2] = {};
  EXPECT_GE(xmdf_read_property_doubles(f_, "d", 2, db), 0);
  EXPECT_EQ(db[1], 1e300);

  int ib[4] = {9, 9, 9, 9};
  EXPECT_EQ(xmdf_read_property_ints(f_, "i", 2, ib), XMDF_ERR_DATASET);
  EXPECT_EQ(xmdf_read_property_ints(f_, "i", 4, ib), XMDF_ERR_DATASET);
  EXPECT_EQ(ib[0], 9);  // untouched by the refused reads
  EXPECT_EQ(xmdf_read_property_ints(f_, "f", 2, ib), XMDF_ERR_TYPE_CLASS);
  // A count beyond the caller's buffer is refused before anything is read.
  EXPECT_EQ(xmdf_read_property_ints(f_, "i", 3, std::span<int>(ib, 2)), XMDF_ERR_SIZE);
  EXPECT_EQ(xmdf_write_property_ints(f_, "big", 5, std::span<const int>(ints, 3), -1),
            XMDF_ERR_SIZE);
  // Writing an existing property fails and keeps the old values.
  const int other[3] = {0, 0, 0};
  EXPECT_LT(xmdf_write_property_ints(f_, "i", 3, other, -1), 0);
  EXPECT_GE(xmdf_read_property_ints(f_, "i", 3, ib), 0);
  EXPECT_EQ(ib[1], -2);

  int n = 0, size = 0;
  EXPECT_EQ(xmdf_property_string_info(f_, "s", n, size), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(xmdf_property_string_info(f_, "i", n, size), XMDF_ERR_TYPE_CLASS);
  std::vector<std::string> s;
  EXPECT_GE(xmdf_read_property_strings(f_, "s", 3, 3, s), 0);
  EXPECT_EQ(s, (std::vector<std::string>{"ab", "cd", "ef"}));
  EXPECT_EQ(xmdf_read_property_strings(f_, "s", 3, 2, s), XMDF_ERR_DATASET);
  EXPECT_EQ(xmdf_read_property_strings(f_, "s", 2, 3, s), XMDF_ERR_DATASET);
  bool exists = false;
  EXPECT_EQ(xmdf_property_exists(f_, "s", exists), 1);
  EXPECT_TRUE(exists);
}

TEST_F(XmdfGroups, AttributeHelpers) {
  xid g = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "G", g), 0);
  EXPECT_GE(xmdf_p_write_string_attr(g, "Name", "one"), 0);
  EXPECT_LT(xmdf_p_write_string_attr(g, "Name", "two"), 0);
  const int a = 4, b = 5;
  EXPECT_GE(xmdf_p_write_int_attr(g, "N", 1, &a), 0);
  EXPECT_GE(xmdf_p_write_int_attr(g, "N", 1, &b), 0);
  int back = 0;
  EXPECT_GE(xmdf_p_read_int_attr(g, "N", 1, &back), 0);
  EXPECT_EQ(back, 5);
  // An integer attribute keeps its extent: a write of another count is refused.
  const int two[2] = {1, 2};
  EXPECT_EQ(xmdf_p_write_int_attr(g, "N", 2, two), XMDF_ERR_SIZE);
  int pair[2] = {};
  EXPECT_EQ(xmdf_p_read_int_attr(g, "N", 2, pair), XMDF_ERR_SIZE);
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 2, true, 3);
  EXPECT_EQ(xmdf_p_dcd_set_dim(d, 2, 1, 1, 1), XMDF_ERR_SIZE);
  EXPECT_EQ(xmdf_p_dcd_set_dim(d, 1, 1, 1, 1), 1);
  xmdf_close_group(g);
}

TEST_F(XmdfGroups, PortionWritesGrowOnlyWithinTheirMaxima) {
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 1, true, -1);
  xmdf_p_dcd_set_dim(d, 0, 2, H5S_UNLIMITED, 4);
  const double two[2] = {1, 2};
  ASSERT_GE(xmdf_p_create_write_double(f_, "grow", d, two), 0);
  xmdf_p_dcd_reset(d, 1, false, -1);
  xmdf_p_dcd_set_dim(d, 0, 2, 2, 0);
  ASSERT_GE(xmdf_p_create_write_double(f_, "fixed", d, two), 0);
  const double three[3] = {7, 8, 9};
  EXPECT_GE(xmdf_p_write_portion_1d_double(f_, "grow", 1, 3, three), 0);
  double back[4] = {};
  EXPECT_GE(xmdf_p_read_whole_double(f_, "grow", 4, back), 0);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[3], 9);
  EXPECT_EQ(xmdf_p_write_portion_1d_double(f_, "fixed", 1, 3, three), XMDF_ERR_DATASET);
  EXPECT_EQ(xmdf_p_read_whole_double(f_, "fixed", 3, back), XMDF_ERR_DATASET);
  EXPECT_GE(xmdf_p_read_whole_double(f_, "fixed", 2, back), 0);
  EXPECT_EQ(back[1], 2);
  // An integer dataset refuses the float partial readers.
  const int ints[2] = {1, 2};
  xmdf_p_dcd_set_dim(d, 0, 2, 2, 0);
  ASSERT_GE(xmdf_p_create_write_int(f_, "ints", d, H5T_NATIVE_INT, ints), 0);
  double dd[2];
  EXPECT_EQ(xmdf_p_read_portion_1d_double(f_, "ints", 0, 2, dd), XMDF_ERR_DATASET);
  int ib[2] = {};
  EXPECT_GE(xmdf_p_read_portion_1d_int(f_, "ints", 0, 2, ib), 0);
  EXPECT_EQ(ib[1], 2);
  EXPECT_EQ(xmdf_p_read_portion_1d_int(f_, "ints", 1, 2, ib), XMDF_ERR_SIZE);
}

// Blocks of a 2-D float and a 3-D double dataset read as one union: the values come in the
// dataset's row-major order, a value two blocks share once; out of the extents, another
// class or rank, or no block at all are refused.
TEST_F(XmdfGroups, BlockUnionsReadInDatasetOrder) {
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 2, false, -1);
  xmdf_p_dcd_set_dim(d, 0, 3, 3, 0);
  xmdf_p_dcd_set_dim(d, 1, 4, 4, 0);
  std::vector<float> grid(12);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) grid[static_cast<std::size_t>(4 * r + c)] = 10.0f * r + c;  // value rc
  ASSERT_GE(xmdf_p_create_write_float(f_, "grid", d, grid.data()), 0);
  // Row 0 columns 1..2 and the 2 x 2 block at rows 0..1, columns 2..3 (sharing (0, 2)).
  const hsize_t start[2][2] = {{0, 1}, {0, 2}}, count[2][2] = {{1, 2}, {2, 2}};
  std::vector<float> got(6, -1.0f);
  ASSERT_GE(xmdf_p_read_blocks_2d_float(f_, "grid", 2, start, count, got.data()), 0);
  EXPECT_EQ(got, (std::vector<float>{1, 2, 3, 12, 13, -1}));
  const hsize_t out[1][2] = {{2, 3}}, two[1][2] = {{2, 2}};
  EXPECT_EQ(xmdf_p_read_blocks_2d_float(f_, "grid", 1, out, two, got.data()), XMDF_ERR_SIZE);
  EXPECT_EQ(xmdf_p_read_blocks_2d_float(f_, "grid", 0, start, count, got.data()), XMDF_ERR_SIZE);
  EXPECT_EQ(xmdf_p_read_blocks_2d_float(f_, "missing", 2, start, count, got.data()), XMDF_ERR_DATASET);

  xmdf_p_dcd_reset(d, 3, false, -1);
  for (int k = 0; k < 3; ++k) xmdf_p_dcd_set_dim(d, k, 2, 2, 0);
  std::vector<double> cube(8);
  std::iota(cube.begin(), cube.end(), 100.0);  // (i, j, k) holds 100 + 4i + 2j + k
  ASSERT_GE(xmdf_p_create_write_double(f_, "cube", d, cube.data()), 0);
  const hsize_t s3[2][3] = {{1, 1, 0}, {0, 0, 1}}, c3[2][3] = {{1, 1, 2}, {2, 1, 1}};
  std::vector<double> got3(4, -1.0);
  ASSERT_GE(xmdf_p_read_blocks_3d_double(f_, "cube", 2, s3, c3, got3.data()), 0);
  EXPECT_EQ(got3, (std::vector<double>{101, 105, 106, 107}));
  // A 2-D reader on the 3-D dataset, and an integer dataset, are refused.
  EXPECT_EQ(xmdf_p_read_blocks_2d_float(f_, "cube", 2, start, count, got.data()), XMDF_ERR_DATASET);
  const int ints[2] = {1, 2};
  xmdf_p_dcd_reset(d, 3, false, -1);
  for (int k = 0; k < 3; ++k) xmdf_p_dcd_set_dim(d, k, k == 0 ? 2 : 1, k == 0 ? 2 : 1, 0);
  ASSERT_GE(xmdf_p_create_write_int(f_, "ints3", d, H5T_NATIVE_INT, ints), 0);
  EXPECT_EQ(xmdf_p_read_blocks_3d_double(f_, "ints3", 1, s3, c3, got3.data()), XMDF_ERR_DATASET);
}

// The strings of a property sized by the property: known texts back with their count and
// stored size; a missing property and a numeric one give their statuses and leave the
// strings as they were.
TEST_F(XmdfGroups, PropertyStringsSizedByTheProperty) {
  const char names[] = "north\0east\0\0south\0";  // 3 strings of 5 + 1 bytes
  ASSERT_GE(xmdf_write_property_strings(f_, "Names", 3, 5, std::span<const char>(names, 18)), 0);
  int n = 0, size = 0;
  std::vector<std::string> got;
  ASSERT_GE(xmdf_read_property_strings_alloc(f_, "Names", n, size, got), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(got, (std::vector<std::string>{"north", "east", "south"}));
  const std::vector<std::string> kept = got;
  EXPECT_LT(xmdf_read_property_strings_alloc(f_, "Missing", n, size, got), 0);
  const int ints[1] = {4};
  ASSERT_GE(xmdf_write_property_ints(f_, "Count", 1, ints, -1), 0);
  EXPECT_EQ(xmdf_read_property_strings_alloc(f_, "Count", n, size, got), XMDF_ERR_TYPE_CLASS);
  EXPECT_EQ(got, kept);
}

// The trace lines go to the fixed file of the working folder, one line a call.
TEST_F(XmdfGroups, DebugTraceAppendsSourceAndLine) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  EXPECT_EQ(xmdf_debug_trace("groups.cpp", 12), 1);
  EXPECT_EQ(xmdf_debug_trace("library.cpp", 7), 1);
  std::ifstream in(kDebugTraceFile);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::current_path(old);
  EXPECT_EQ(text.str(), "groups.cpp:12\nlibrary.cpp:7\n");
}

// Attributes in the forms other writers give them by default (h5py among them): a text as
// a variable-length string, one number as a scalar. They read as the library's own forms.
TEST_F(XmdfGroups, VariableLengthAndScalarAttributesRead) {
  xid g = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Other", g), 0);
  const hid_t scalar = H5Screate(H5S_SCALAR);
  const hid_t vstr = H5Tcopy(H5T_C_S1);
  H5Tset_size(vstr, H5T_VARIABLE);
  H5Tset_cset(vstr, H5T_CSET_UTF8);  // as h5py writes a Python text
  H5Adelete(g, "Grouptype");
  const char* text = "DATASET SCALAR";
  hid_t a = H5Acreate2(g, "Grouptype", vstr, scalar, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(H5Awrite(a, vstr, &text), 0);
  H5Aclose(a);
  const long long n = 7;
  a = H5Acreate2(g, "NumTimes", H5T_STD_I64LE, scalar, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(H5Awrite(a, H5T_NATIVE_LLONG, &n), 0);
  H5Aclose(a);
  const double jd = 2451545.5;
  a = H5Acreate2(g, "Reftime", H5T_IEEE_F64LE, scalar, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(H5Awrite(a, H5T_NATIVE_DOUBLE, &jd), 0);
  H5Aclose(a);
  H5Tclose(vstr);
  H5Sclose(scalar);

  EXPECT_TRUE(xmdf_p_is_group_type(g, "DATASET SCALAR"));
  int count = 0;
  EXPECT_GE(xmdf_p_read_int_attr(g, "NumTimes", 1, &count), 0);
  EXPECT_EQ(count, 7);
  double ref = 0.0;
  EXPECT_GE(xmdf_p_read_double_attr(g, "Reftime", 1, &ref), 0);
  EXPECT_EQ(ref, 2451545.5);
  float reff = 0.0f;
  EXPECT_GE(xmdf_p_read_float_attr(g, "Reftime", 1, &reff), 0);
  // A scalar is one value: asking for two is refused.
  int two[2] = {};
  EXPECT_EQ(xmdf_p_read_int_attr(g, "NumTimes", 2, two), XMDF_ERR_SIZE);
  xmdf_close_group(g);
}

}  // namespace
}  // namespace qel
