// Mesh and grid geometry groups: table layouts, count checks, the writing order, the value
// checks of grid attributes and the extrusion count rule.
#include <hdf5.h>

#include <numeric>

#include "xmdf/meshgrid.h"
#include "xmdf/private.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::TempDirTest;

// Gives a test its own geom.h5, open as f_ from SetUp to TearDown. The tests create their mesh and
// grid groups directly below it.
class XmdfMeshGrid : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_GE(xmdf_create_file(path("geom.h5"), f_, true), 0);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when f_ may still be -1.
    if (f_ > 0) xmdf_close_file(f_);
    TempDirTest::TearDown();
  }
  xid f_ = -1;
};

// Reports how a dataset is stored, read from its creation property list. A dataset that is not
// chunked gives chunk {0, 0}, and one without a deflate filter gives level -1, so level 0 means
// that the filter is present with level 0. The chunk array has room for two extents.
void chunk_of(xid loc, const char* name, hsize_t chunk[2], int& level, bool& chunked) {
  hid_t d = H5Dopen2(loc, name, H5P_DEFAULT);
  hid_t p = H5Dget_create_plist(d);
  chunked = H5Pget_layout(p) == H5D_CHUNKED;
  chunk[0] = chunk[1] = 0;
  if (chunked) H5Pget_chunk(p, 2, chunk);
  level = -1;
  for (int i = 0; i < H5Pget_nfilters(p); ++i) {
    unsigned flags = 0, cd[4] = {};
    // H5Pget_filter2 takes the capacity of cd in ncd and overwrites it with the number of values
    // the filter has, so it is set anew for each filter. For deflate, cd[0] is the level.
    size_t ncd = 4;
    if (H5Pget_filter2(p, static_cast<unsigned>(i), &flags, &ncd, cd, 0, nullptr, nullptr) ==
        H5Z_FILTER_DEFLATE)
      level = static_cast<int>(cd[0]);
  }
  H5Pclose(p);
  H5Dclose(d);
}

TEST_F(XmdfMeshGrid, NodeLocationChunks) {
  struct Case {
    int nodes, level;
    bool chunked;
    hsize_t chunk0;
    int stored_level;
  };
  // With level 5, 40 nodes stay unchunked, so the level reads back as -1, while 50 nodes get
  // chunks of 10 rows, 5000 get 50 and 150000 get 1000. Level 0 still chunks and stores a deflate
  // filter of level 0; level -1 leaves 5000 nodes unchunked.
  const Case cases[] = {{40, 5, false, 0, -1},  {50, 5, true, 10, 5},
                        {5000, 5, true, 50, 5}, {150000, 5, true, 1000, 5},
                        {5000, 0, true, 50, 0}, {5000, -1, false, 0, -1}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("nodes " + std::to_string(c.nodes) + " level " + std::to_string(c.level));
    xid mesh = -1;
    ASSERT_GT(xmdf_create_mesh_group(f_, "Mesh" + std::to_string(i++), mesh), 0);
    // The count goes in first, because the x writer compares its own count with the stored one.
    ASSERT_GE(xmdf_write_node_count(mesh, c.nodes), 0);
    std::vector<double> x(static_cast<std::size_t>(c.nodes));
    std::iota(x.begin(), x.end(), 0.5);
    ASSERT_GE(xmdf_write_node_x(mesh, c.nodes, x, c.level), 0);
    hsize_t chunk[2];
    int level = 0;
    bool chunked = false;
    chunk_of(mesh, "Nodes/NodeLocs", chunk, level, chunked);
    EXPECT_EQ(chunked, c.chunked);
    if (c.chunked) {
      EXPECT_EQ(chunk[0], c.chunk0);
      EXPECT_EQ(chunk[1], 3u);
    }
    EXPECT_EQ(level, c.stored_level);
    xmdf_close_group(mesh);
  }
}

TEST_F(XmdfMeshGrid, MeshRoundTripAndChecks) {
  xid mesh = -1;
  ASSERT_GT(xmdf_create_mesh_group(f_, "Mesh", mesh), 0);
  ASSERT_GE(xmdf_write_node_count(mesh, 4), 0);
  const double x[4] = {0, 1, 1, 0}, y[4] = {0, 0, 1, 1}, z[4] = {5, 6, 7, 8};
  EXPECT_LT(xmdf_write_node_y(mesh, 4, y), 0);  // y before x: no "NodeLocs" yet
  EXPECT_EQ(xmdf_write_node_x(mesh, 3, x, -1), XMDF_ERR_NODE_COUNT);
  ASSERT_GE(xmdf_write_node_x(mesh, 4, x, -1), 0);
  ASSERT_GE(xmdf_write_node_y(mesh, 4, y), 0);
  ASSERT_GE(xmdf_write_node_z(mesh, 4, z), 0);
  ASSERT_GE(xmdf_write_element_count(mesh, 2), 0);
  const int types[2] = {3, 3};
  // types has two entries, but the stated count of 1 differs from the stored 2. The check comes
  // before the dataset is created, as the next line shows.
  EXPECT_EQ(xmdf_write_element_types(mesh, 1, types, -1), XMDF_ERR_ELEMENT_COUNT);
  EXPECT_FALSE(xmdf_p_dataset_exists(mesh, "Elements/Types"));
  ASSERT_GE(xmdf_write_element_types(mesh, 2, types, -1), 0);
  const int ids[6] = {1, 2, 3, 1, 3, 4};
  ASSERT_GE(xmdf_write_element_nodes(mesh, 2, 3, ids, -1), 0);

  double back[4];
  ASSERT_GE(xmdf_read_node_y(mesh, 4, back), 0);
  EXPECT_EQ(std::vector<double>(back, back + 4), std::vector<double>(y, y + 4));
  ASSERT_GE(xmdf_read_node_z(mesh, 4, back), 0);
  EXPECT_EQ(back[3], 8.0);
  EXPECT_EQ(xmdf_read_node_x(mesh, 3, back), XMDF_ERR_MESH_DATASET);
  int n = 0;
  ASSERT_GE(xmdf_read_node_count(mesh, n), 0);
  EXPECT_EQ(n, 4);
  ASSERT_GE(xmdf_read_max_element_nodes(mesh, n), 0);
  EXPECT_EQ(n, 3);
  int ib[6] = {};
  ASSERT_GE(xmdf_read_element_nodes(mesh, 2, 3, ib), 0);
  EXPECT_EQ(std::vector<int>(ib, ib + 6), std::vector<int>(ids, ids + 6));
  EXPECT_GE(xmdf_read_element_nodes(mesh, 0, 3, ib), 0);
  // Sized for the 2 x 4 ids asked for, so what does not fit is the stored width of 3.
  std::vector<int> eight(8);
  EXPECT_EQ(xmdf_read_element_nodes(mesh, 2, 4, eight), XMDF_ERR_MESH_DATASET);
  // The answer depends on how the types are stored: both are 3 here, yet a list per element counts
  // as not the same. Starting from true shows that the call sets the flag.
  bool same = true;
  ASSERT_GE(xmdf_are_elements_same_type(mesh, same), 0);
  EXPECT_FALSE(same);

  // A mesh of one element type for all.
  xid mesh2 = -1;
  ASSERT_GT(xmdf_create_mesh_group(f_, "Mesh2", mesh2), 0);
  ASSERT_GE(xmdf_write_element_type_all(mesh2, 9), 0);
  ASSERT_GE(xmdf_are_elements_same_type(mesh2, same), 0);
  EXPECT_TRUE(same);
  int four[4] = {};
  // The one stored 9 is spread over the four entries asked for; mesh2 has no element count.
  ASSERT_GE(xmdf_read_element_types(mesh2, 4, four), 0);
  EXPECT_EQ(std::vector<int>(four, four + 4), std::vector<int>(4, 9));
  xmdf_close_group(mesh2);

  xid grid = -1;
  ASSERT_GT(xmdf_create_grid_group(f_, "Grid", grid), 0);
  EXPECT_EQ(xmdf_read_node_count(grid, n), XMDF_ERR_NOT_MESH);
  EXPECT_EQ(xmdf_are_elements_same_type(grid, same), XMDF_ERR_NOT_MESH);
  xmdf_close_group(grid);

  xid p1 = -1, p2 = -1;
  ASSERT_GT(xmdf_create_mesh_node_property_group(mesh, p1), 0);
  ASSERT_GT(xmdf_get_mesh_node_property_group(mesh, p2), 0);
  std::string n1, n2;
  xmdf_p_object_path(p1, n1);
  xmdf_p_object_path(p2, n2);
  EXPECT_EQ(n1, "Mesh/Nodes/PROPERTIES");
  EXPECT_EQ(n1, n2);
  xmdf_close_group(p1);
  xmdf_close_group(p2);
  int count = 0, longest = 0;
  xmdf_count_mesh_groups(f_, count, longest);
  EXPECT_EQ(count, 2);
  xmdf_close_group(mesh);
}

TEST_F(XmdfMeshGrid, GridAttributeChecks) {
  xid grid = -1;
  ASSERT_GT(xmdf_create_grid_group(f_, "Grid", grid), 0);
  struct Case {
    const char* what;
    xid (*write)(xid, int);
    int value;
    xid status;
  };
  // The row order matters: the last accepted write leaves a grid of two dimensions, and the K
  // coordinates below are refused because of that.
  const Case cases[] = {
      {"type 4", xmdf_write_grid_type, 4, XMDF_ERR_GRID_VALUE},
      {"type 3", xmdf_write_grid_type, 3, 1},
      {"orientation 2", xmdf_write_grid_orientation, 2, XMDF_ERR_GRID_VALUE},
      {"extrude -1", xmdf_write_extrude_type, -1, XMDF_ERR_GRID_VALUE},
      {"dimensions 1", xmdf_write_grid_dimension_count, 1, XMDF_ERR_GRID_DIMENSIONS},
      {"dimensions 2", xmdf_write_grid_dimension_count, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const xid st = c.write(grid, c.value);
    // For accepted values the 1 in the table only marks success; just the error codes are compared
    // exactly.
    if (c.status < 0) {
      EXPECT_EQ(st, c.status);
    } else {
      EXPECT_GE(st, 0);
    }
  }
  const double k[2] = {0, 1};
  EXPECT_EQ(xmdf_write_grid_coords_k(grid, 2, k), XMDF_ERR_GRID_DIMENSIONS);
  ASSERT_GE(xmdf_write_grid_num_i(grid, 3), 0);
  // NumI may be written again and the later value counts, unlike the bearing below, where the
  // second write fails and 30 stays.
  ASSERT_GE(xmdf_write_grid_num_i(grid, 4), 0);
  int v = 0;
  ASSERT_GE(xmdf_read_grid_num_i(grid, v), 0);
  EXPECT_EQ(v, 4);
  ASSERT_GE(xmdf_write_grid_bearing(grid, 30.0), 0);
  EXPECT_LT(xmdf_write_grid_bearing(grid, 40.0), 0);
  double b = 0;
  ASSERT_GE(xmdf_read_grid_bearing(grid, b), 0);
  EXPECT_EQ(b, 30.0);
  bool defined = true;
  // A missing dip is an answer, not an error: the status is 1 and the flag turns false.
  EXPECT_EQ(xmdf_grid_dip_defined(grid, defined), 1);
  EXPECT_FALSE(defined);
  ASSERT_GE(xmdf_write_grid_origin(grid, 1, 2, 3), 0);
  double ox = 0, oy = 0, oz = 0;
  ASSERT_GE(xmdf_read_grid_origin(grid, ox, oy, oz), 0);
  EXPECT_EQ(oz, 3.0);
  const double ci[5] = {0, 10, 20, 30, 40};
  ASSERT_GE(xmdf_write_grid_coords_i(grid, 5, ci), 0);
  double cb[5];
  ASSERT_GE(xmdf_read_grid_coords_i(grid, 5, cb), 0);
  EXPECT_EQ(cb[4], 40.0);
  // The count must equal the stored 5; a shorter read is refused as well.
  EXPECT_EQ(xmdf_read_grid_coords_i(grid, 4, cb), XMDF_ERR_DATASET);
  xid p1 = -1, p2 = -1;
  ASSERT_GT(xmdf_create_grid_cell_property_group(grid, p1), 0);
  ASSERT_GT(xmdf_get_grid_cell_property_group(grid, p2), 0);
  EXPECT_TRUE(xmdf_p_is_group_type(p2, "PROPERTIES"));
  xmdf_close_group(p1);
  xmdf_close_group(p2);
  xmdf_close_group(grid);
}

TEST_F(XmdfMeshGrid, ExtrusionCountRule) {
  // The count that fits depends on the extrude type. Type 2 takes (3 + 1) * (2 + 1) * 5 = 60
  // values, type 3 takes 3 * 2 * 5 = 30 and type 0 takes one per layer, 5. Type 1 can be set as an
  // attribute, but writing layers for it fails.
  struct Case {
    int type, count;
    xid status;
  };
  // NumI 3, NumJ 2, 5 layers.
  const Case cases[] = {{2, 60, 1}, {2, 59, XMDF_ERR_EXTRUSION_COUNT},
                        {3, 30, 1}, {3, 60, XMDF_ERR_EXTRUSION_COUNT},
                        {0, 5, 1},  {1, 5, XMDF_ERR_EXTRUSION_TYPE}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " count " + std::to_string(c.count));
    xid grid = -1;
    ASSERT_GT(xmdf_create_grid_group(f_, "G" + std::to_string(i++), grid), 0);
    ASSERT_GE(xmdf_write_grid_num_i(grid, 3), 0);
    ASSERT_GE(xmdf_write_grid_num_j(grid, 2), 0);
    ASSERT_GE(xmdf_write_extrude_type(grid, c.type), 0);
    std::vector<double> v(static_cast<std::size_t>(c.count));
    std::iota(v.begin(), v.end(), 1.0);
    const xid st = xmdf_write_extrude_layers(grid, 5, c.count, v);
    if (c.status < 0) {
      EXPECT_EQ(st, c.status);
      EXPECT_FALSE(xmdf_p_dataset_exists(grid, "Extrudevals"));
    } else {
      EXPECT_GE(st, 0);
      int layers = 0;
      ASSERT_GE(xmdf_read_extrude_layer_count(grid, layers), 0);
      EXPECT_EQ(layers, 5);
      std::vector<double> back(v.size());
      ASSERT_GE(xmdf_read_extrude_values(grid, c.count, back), 0);
      EXPECT_EQ(back, v);
    }
    xmdf_close_group(grid);
  }
}

}  // namespace
}  // namespace qel
