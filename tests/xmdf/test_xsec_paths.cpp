// Cross-section groups, geometric paths, the metadata text and the strided and indexed
// helpers.
#include <hdf5.h>

#include "xmdf/paths.h"
#include "xmdf/private.h"
#include "xmdf/xsec.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::TempDirTest;

// Runs each test on a newly created HDF5 file, side.h5, in the directory of the base fixture, and
// holds its handle in f_ until teardown. The tests write through the library, read back through
// its readers and, where the stored form matters, look at attributes and datasets directly. Within
// a test the steps build on each other: later reads and refused writes rely on what earlier calls
// stored.
class XmdfSide : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_GE(xmdf_create_file(path("side.h5"), f_, true), 0);
  }
  // GoogleTest calls this even when SetUp failed, and f_ is then possibly still -1, hence the
  // check. The file is closed before the base class tears down, while its directory is still in
  // use.
  void TearDown() override {
    if (f_ > 0) xmdf_close_file(f_);
    TempDirTest::TearDown();
  }
  // A group that does not open gives "<missing>", so a failed comparison shows which of the two
  // went wrong: the path or the type.
  std::string grouptype(const std::string& p) {
    xid g = -1;
    if (xmdf_open_group(f_, p, g) < 0) return "<missing>";
    std::string t;
    xmdf_p_read_grouptype(g, t);
    xmdf_close_group(g);
    return t;
  }
  xid f_ = -1;
};

// Packs texts into fixed slots of width + 1 bytes, zero filled, and cuts a longer text to width,
// so every slot keeps at least one terminator. With {"North", "South"} and width 8 the block has
// 18 bytes and "South" starts at byte 9.
std::vector<char> block(const std::vector<std::string>& texts, int width) {
  std::vector<char> b(texts.size() * static_cast<std::size_t>(width + 1), '\0');
  for (std::size_t i = 0; i < texts.size(); ++i)
    std::copy_n(texts[i].begin(), std::min<std::size_t>(texts[i].size(), width),
                b.begin() + static_cast<std::ptrdiff_t>(i * (width + 1)));
  return b;
}

TEST_F(XmdfSide, CrossSectionChildrenAndProperties) {
  xid xs = -1;
  ASSERT_GT(xmdf_create_xsec_group(f_, "XS", xs), 0);
  ASSERT_GE(xmdf_write_xsec_count(xs, 3, -1), 0);
  ASSERT_GE(xmdf_write_line_prop_count(xs, 4, -1), 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grouptype("XS/CrossSectionGeometry/CrossSectionGeometry" + std::to_string(i)),
              "GeomGroup");
    EXPECT_EQ(grouptype("XS/LineProperties/LineProperties" + std::to_string(i)), "LineGroup");
    EXPECT_EQ(grouptype("XS/PointProperties/PointProperties" + std::to_string(i)), "PointGroup");
  }
  // Index 3 lies past the three sections (0..2), so this child follows from the count of 4 line
  // properties.
  EXPECT_EQ(grouptype("XS/LineProperties/Material Enums3"), "LineGroup");
  int k = 0, p = 0;
  ASSERT_GE(xmdf_read_xsec_count(xs, k), 0);
  ASSERT_GE(xmdf_read_line_prop_count(xs, p), 0);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(p, 4);

  const double gx[3] = {0.0, 1.5, 3.0};
  EXPECT_LT(xmdf_write_xsec_geometry_x(xs, 3, 3, gx, -1), 0);  // sections are 0..2
  ASSERT_GE(xmdf_write_xsec_geometry_x(xs, 2, 3, gx, -1), 0);
  int count = -1;
  double back[3];
  ASSERT_GE(xmdf_read_xsec_geometry_x(xs, 2, count, back), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(back[1], 1.5);
  // Three values are stored and the output holds two: the read reports the size instead of filling
  // a part.
  EXPECT_EQ(xmdf_read_xsec_geometry_x(xs, 2, count, std::span<double>(back, 2)), XMDF_ERR_SIZE);

  // An absent item leaves the outputs as they were.
  count = 77;
  back[0] = -1.0;
  // The status is a success even though nothing was read, so a caller must preset the outputs to
  // notice an absent item.
  EXPECT_GE(xmdf_read_stations(xs, count, back), 0);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(back[0], -1.0);

  const int links[3] = {4, 5, 6};
  ASSERT_GE(xmdf_write_csdb_links(xs, 3, links, -1), 0);
  int lb[3];
  ASSERT_GE(xmdf_read_csdb_links(xs, count, lb), 0);
  EXPECT_EQ(lb[2], 6);
  const int ids[2] = {1, 2};
  ASSERT_GE(xmdf_write_xsec_ids(xs, 2, ids, -1), 0);
  // This write is refused and the first ids stay: the read below finds 2 in the second place, not
  // the 5 of links.
  EXPECT_LT(xmdf_write_xsec_ids(xs, 2, links, -1), 0);
  ASSERT_GE(xmdf_read_xsec_ids(xs, count, lb), 0);
  EXPECT_EQ(lb[1], 2);
  const int excl[2] = {0, 1};
  ASSERT_GE(xmdf_write_point_prop_exclusive(xs, 2, excl, -1), 0);
  // The read of the ids left 2 here, so the reset makes sure that the 2 expected below comes from
  // the next read.
  count = 0;
  ASSERT_GE(xmdf_read_point_prop_exclusive(xs, count, lb), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(lb[1], 1);

  // Texts, and two "Line Prop. Name" properties kept apart.
  ASSERT_GE(xmdf_write_xsec_names(xs, 2, 8, block({"North", "South"}, 8)), 0);
  int width = 0;
  ASSERT_GE(xmdf_xsec_names_size(xs, count, width), 0);
  EXPECT_EQ(count, 2);
  // The stored width counts the terminator: 8 characters and one zero byte.
  EXPECT_EQ(width, 9);
  std::vector<std::string> names;
  ASSERT_GE(xmdf_read_xsec_names(xs, count, width, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"North", "South"}));
  ASSERT_GE(xmdf_write_line_prop_names(xs, 1, 6, block({"Manning"}, 6)), 0);
  ASSERT_GE(xmdf_write_enum_names(xs, 1, 2, 5, block({"sand", "rock"}, 5)), 0);
  // Both kinds of names are written before either is read, so a shared storage place would show
  // here as the enum texts.
  ASSERT_GE(xmdf_read_line_prop_names(xs, count, width, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"Mannin"});  // cut to the width of 6
  ASSERT_GE(xmdf_read_enum_names(xs, 1, count, width, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"sand", "rock"}));
  ASSERT_GE(xmdf_write_enum_count(xs, 1, 2, -1), 0);
  int enums = 0;
  ASSERT_GE(xmdf_read_enum_count(xs, 1, enums), 0);
  EXPECT_EQ(enums, 2);
  xmdf_close_group(xs);
}

TEST_F(XmdfSide, GeometricPaths) {
  xid g = -1;
  ASSERT_GE(xmdf_create_path_group(f_, "Paths", "guid-1", -1, g, -99.0), 0);
  // A step without paths is refused before anything is stored: one error is queued and no "Times"
  // dataset appears.
  EXPECT_EQ(xmdf_write_path_step(g, 3, 0.0, 0, std::vector<double>{}), XMDF_FAILURE);
  int errors = 0;
  EXPECT_EQ(xmdf_error_count(errors), 1);
  EXPECT_FALSE(xmdf_p_dataset_exists(g, "Times"));

  // 10 paths, then 12: the new paths of the first step hold the null value.
  std::vector<double> first(30), second(36);
  // Only path 0 reaches the extremes, and in different steps: it goes from (5, 7) to (2, 9) while
  // the others stay at (3, 8). The minimum of x and the maximum of y thus come from the second
  // step, the other two from the first.
  for (int i = 0; i < 10; ++i) {
    first[static_cast<std::size_t>(3 * i)] = i == 0 ? 5.0 : 3.0;
    first[static_cast<std::size_t>(3 * i + 1)] = i == 0 ? 7.0 : 8.0;
    first[static_cast<std::size_t>(3 * i + 2)] = 0.0;
  }
  for (int i = 0; i < 12; ++i) {
    second[static_cast<std::size_t>(3 * i)] = i == 0 ? 2.0 : 3.0;
    second[static_cast<std::size_t>(3 * i + 1)] = i == 0 ? 9.0 : 8.0;
    second[static_cast<std::size_t>(3 * i + 2)] = 0.0;
  }
  ASSERT_GE(xmdf_write_path_step(g, 3, 1.0, 10, first), 0);
  ASSERT_GE(xmdf_write_path_step(g, 3, 2.0, 12, second), 0);
  int n = 0;
  ASSERT_EQ(xmdf_read_path_count(g, n), 1);
  EXPECT_EQ(n, 12);
  ASSERT_EQ(xmdf_read_path_time_count(g, n), 1);
  EXPECT_EQ(n, 2);
  double at[6];
  // Times and paths count from 1. Paths 11 and 12 did not exist in the first step of 10 paths, so
  // all six coordinates are the null value given at creation.
  ASSERT_GE(xmdf_read_path_locations_at_time(g, 1, 11, 2, at), 0);
  EXPECT_EQ(at[0], -99.0);
  EXPECT_EQ(at[5], -99.0);
  double mins[3], maxs[3];
  ASSERT_GE(xmdf_p_read_double_attr(g, "GeompathMins", 3, mins), 0);
  ASSERT_GE(xmdf_p_read_double_attr(g, "GeompathMaxs", 3, maxs), 0);
  EXPECT_EQ(mins[0], 2.0);  // over the written positions, not the fill of new paths
  EXPECT_EQ(mins[1], 7.0);
  EXPECT_EQ(maxs[0], 5.0);
  EXPECT_EQ(maxs[1], 9.0);

  // Fewer paths, or another number of coordinates: refused, nothing changes.
  xmdf_p_error_clear();
  EXPECT_EQ(xmdf_write_path_step(g, 3, 3.0, 11, std::vector<double>(33)), XMDF_FAILURE);
  std::vector<std::string> msgs;
  ASSERT_EQ(xmdf_get_errors(1, msgs), 1);
  EXPECT_EQ(msgs[0], "Error-Can't reduce the number of Geometric Paths");
  // The 24 values fit 12 paths of 2 coordinates, so the path count and buffer agree; what differs
  // is the 3 coordinates of the stored steps.
  EXPECT_EQ(xmdf_write_path_step(g, 2, 3.0, 12, std::vector<double>(24)), XMDF_FAILURE);
  ASSERT_EQ(xmdf_read_path_time_count(g, n), 1);
  EXPECT_EQ(n, 2);

  double times[2];
  ASSERT_GE(xmdf_read_path_times(g, 2, times), 0);
  EXPECT_EQ(times[1], 2.0);
  double one[6];
  // The values run by time, three coordinates each: one[0] is x at the first time and one[3] is x
  // at the second.
  ASSERT_GE(xmdf_read_path_locations_for_path(g, 1, 1, 2, one), 0);
  EXPECT_EQ(one[0], 5.0);
  EXPECT_EQ(one[3], 2.0);
  const int which[2] = {1, 12};
  // Two paths at two times with three coordinates need 12 values.
  double both[12];
  ASSERT_GE(xmdf_read_path_locations_for_paths(g, 2, which, 1, 2, both), 0);
  double null_value = 0;
  ASSERT_GE(xmdf_read_path_null_value(g, null_value), 0);
  EXPECT_EQ(null_value, -99.0);
  int paths_found = 0, longest = 0;
  xmdf_count_path_groups(f_, paths_found, longest);
  EXPECT_EQ(paths_found, 1);
  xmdf_close_group(g);
}

TEST_F(XmdfSide, TwoDimensionalPathsTrackTwoCoordinates) {
  xid g = -1;
  ASSERT_GE(xmdf_create_path_group(f_, "Flat", "g", -1, g, -1.0), 0);
  // The values are x, y pairs: (5, 7) and (1, 8), then (2, 9) and (3, 8). The smallest x comes
  // from the first step and the largest y from the second, so the extremes must be merged over
  // steps.
  ASSERT_GE(xmdf_write_path_step(g, 2, 0.0, 2, std::vector<double>{5, 7, 1, 8}), 0);
  ASSERT_GE(xmdf_write_path_step(g, 2, 1.0, 2, std::vector<double>{2, 9, 3, 8}), 0);
  double mins[2], maxs[2];
  ASSERT_GE(xmdf_p_read_double_attr(g, "GeompathMins", 2, mins), 0);
  ASSERT_GE(xmdf_p_read_double_attr(g, "GeompathMaxs", 2, maxs), 0);
  EXPECT_EQ(mins[0], 1.0);
  EXPECT_EQ(mins[1], 7.0);
  EXPECT_EQ(maxs[0], 5.0);
  EXPECT_EQ(maxs[1], 9.0);
  // One of the two extremes missing: every step is refused.
  H5Adelete(g, "GeompathMaxs");
  EXPECT_EQ(xmdf_write_path_step(g, 2, 2.0, 2, std::vector<double>(4)), XMDF_FAILURE);
  int n = 0;
  xmdf_read_path_time_count(g, n);
  // The refused step left no time behind.
  EXPECT_EQ(n, 2);
  xmdf_close_group(g);
}

TEST_F(XmdfSide, MetadataText) {
  xid meta = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Metadata", meta), 0);
  const char title[] = "Bay";
  // The span covers the terminator too: one text of 3 characters takes 4 bytes.
  ASSERT_GE(xmdf_write_property_strings(meta, "Title", 1, 3, {title, 4}), 0);
  double start = 0;
  ASSERT_EQ(xmdf_calendar_to_julian(1, 2004, 3, 5, 0, 0, 0, start), 1);
  ASSERT_GE(xmdf_write_property_doubles(meta, "Start Date", 1, {&start, 1}, -1), 0);
  std::string text;
  ASSERT_GE(xmdf_read_metadata_text(f_, text), 0);
  // Absent properties still give their empty elements. The date is stored as a Julian number and
  // comes out as month/day/year, with month and day padded by a blank to two places.
  EXPECT_EQ(text,
            "<metadata><title>Bay</title><abstract></abstract><purpose></purpose>"
            "<startdate> 3/ 5/2004</startdate></metadata>");

  xid spatial = -1;
  ASSERT_GT(xmdf_create_generic_group(meta, "Spatial", spatial), 0);
  const double bound = 12.5;
  ASSERT_GE(xmdf_write_property_doubles(spatial, "Left Bound", 1, {&bound, 1}, -1), 0);
  xmdf_close_group(spatial);
  // This reader starts from the metadata group, while the one above starts from the file. The one
  // bound written appears with six decimals, the other three as empty elements.
  ASSERT_GE(xmdf_read_spatial_text(meta, text), 0);
  EXPECT_EQ(text,
            "<spatial><bottombound></bottombound><leftbound>12.500000</leftbound>"
            "<rightbound></rightbound><topbound></topbound></spatial>");
  std::string untouched = "same";
  // Without a profile group the read fails and leaves the text alone, unlike an absent property,
  // which gives an empty element.
  EXPECT_LT(xmdf_read_profile_text(meta, untouched), 0);
  EXPECT_EQ(untouched, "same");
  xmdf_close_group(meta);
}

TEST(XmdfStrided, GatherAndScatterAreInverses) {
  const std::vector<double> src = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::vector<double> runs;
  // The numbers are the run count, the gap between runs, the run length and the start. Here 3 runs
  // of 2 start at index 1 and skip 1 value each time: 1 2, 4 5, 7 8.
  ASSERT_EQ(xmdf_p_gather_doubles(src, 3, 1, 2, 1, runs), 1);
  EXPECT_EQ(runs, (std::vector<double>{1, 2, 4, 5, 7, 8}));
  std::vector<double> dest(12, -1.0);
  // Success is 0 for a scatter but 1 for a gather.
  ASSERT_EQ(xmdf_p_scatter_doubles(runs, dest, 3, 1, 2, 1), 0);
  for (int i : {1, 2, 4, 5, 7, 8})
    EXPECT_EQ(dest[static_cast<std::size_t>(i)], src[static_cast<std::size_t>(i)]);
  EXPECT_EQ(dest[3], -1.0);
  // The fifth run would start at 1 + 4 * 3 = 13, while src ends at index 11.
  EXPECT_EQ(xmdf_p_gather_doubles(src, 5, 1, 2, 1, runs), XMDF_ERR_SIZE);  // past the end
  const std::vector<int> isrc = {1, 2, 3, 4, 5, 6};
  std::vector<int> ig;
  ASSERT_EQ(xmdf_p_gather_ints(isrc, 2, 1, 2, 0, ig), 1);
  EXPECT_EQ(ig, (std::vector<int>{1, 2, 4, 5}));
  std::vector<int> idest(6, 0);
  ASSERT_EQ(xmdf_p_scatter_ints(ig, idest, 2, 1, 2, 0), 0);
  // The gaps at indices 2 and 5 keep their old zeros.
  EXPECT_EQ(idest, (std::vector<int>{1, 2, 0, 4, 5, 0}));
}

TEST_F(XmdfSide, IndexedReadSkipsPositionsOutsideTheOutput) {
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 1, false, -1);
  xmdf_p_dcd_set_dim(d, 0, 3, 3, 0);
  const double v[3] = {10, 20, 30};
  ASSERT_GE(xmdf_p_create_write_double(f_, "V", d, v), 0);
  // Each entry is the zero-based output position of the value at the same place in "V": 10 goes to
  // out[2], while 20 and 30 aim at 7 and -1, outside the three outputs, and are dropped.
  const double idx[3] = {2, 7, -1};
  ASSERT_GE(xmdf_p_create_write_double(f_, "Indices", d, idx), 0);
  std::vector<double> out(3, 0.0);
  const hsize_t ext[1] = {3};
  ASSERT_GE(xmdf_p_read_indexed_double(f_, "V", 1, ext, out), 0);
  EXPECT_EQ(out, (std::vector<double>{0, 0, 10}));

  // An "Indices" of shape (3, 0) (a file made elsewhere) holds no entries: nothing moves.
  xid g = -1;
  ASSERT_GT(xmdf_create_generic_group(f_, "Empty", g), 0);
  ASSERT_GE(xmdf_p_create_write_double(g, "V", d, v), 0);
  DatasetCreationDesc e;
  xmdf_p_dcd_init(e, 2, false, -1);
  xmdf_p_dcd_set_dim(e, 0, 3, 3, 0);
  xmdf_p_dcd_set_dim(e, 1, 0, 0, 0);
  ASSERT_GE(xmdf_p_create_write_double(g, "Indices", e, idx), 0);
  // The preset -1 differs from all values of "V" and from zero, so either a stray copy or a
  // cleared output would show.
  std::vector<double> kept(3, -1.0);
  EXPECT_GE(xmdf_p_read_indexed_double(g, "V", 1, ext, kept), 0);
  EXPECT_EQ(kept, (std::vector<double>{-1, -1, -1}));
  xmdf_close_group(g);
}

}  // namespace
}  // namespace qel
