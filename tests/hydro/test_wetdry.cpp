// Wetting and drying on small grids: the drying depth, closed boundaries, the narrow-
// channel rule with its one- and two-cell depths, ponding, newly wetted cells, faces of
// dry cells, and the dry-cell distance against the all-pairs search.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro/wetdry.h"
#include "hydro_test_util.h"

namespace qel {
namespace {

using test::cell_at;
using test::HydroModel;

// A model on an nx x ny grid of 10 m cells with bed `zb` (row by row from the south-west),
// walls all round, initialised from `cards` (p = 0: the still-water level is 0).
struct WetDryModel : HydroModel {
  int nx, ny;
  WetDryModel(int nx_, int ny_, const std::vector<float>& zb, const std::string& cards_text,
              const std::vector<std::pair<int, int>>& string_faces = {})
      : nx(nx_), ny(ny_) {
    cards("HYDRO_TIMESTEP 60\n" + cards_text);
    test::cart_grid(m, nx, ny, 10.0f, 10.0f, zb);
    if (!string_faces.empty()) test::add_string(m, 1, BndKind::tidal, string_faces);
    test::close_walls(m);
    hydro_init(m);
  }
  int at(int i, int j) const { return cell_at(nx, i, j); }
  int wet(int i, int j) const { return m.hydro.flow.iwet[at(i, j)]; }
  /// Wet flags of the active cells as rows from the north, '#' wet, '.' dry.
  std::string picture() const {
    std::string s;
    for (int j = ny; j >= 1; --j) {
      for (int i = 1; i <= nx; ++i) s += wet(i, j) ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

// Bed from a picture (rows from the north): '#' deep (-1 m), '.' land (+1 m), a digit d
// a channel of depth d/10 - 0.005 m (clear of the drying depths 0.1 and 0.25 m).
std::vector<float> bed(const std::vector<std::string>& rows) {
  const int ny = static_cast<int>(rows.size());
  const int nx = static_cast<int>(rows[0].size());
  std::vector<float> zb(static_cast<std::size_t>(nx * ny));
  for (int j = 1; j <= ny; ++j) {
    const std::string& r = rows[static_cast<std::size_t>(ny - j)];
    for (int i = 1; i <= nx; ++i) {
      const char c = r[static_cast<std::size_t>(i - 1)];
      float z = c == '#' ? -1.0f : c == '.' ? 1.0f : -(static_cast<float>(c - '0') / 10.0f - 0.005f);
      zb[static_cast<std::size_t>((j - 1) * nx + i - 1)] = z;
    }
  }
  return zb;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + '\n';
  return s;
}

TEST(WetDry, DepthAtTheDryingDepth) {
  struct Case {
    float zb;
    int iwet;
    float h;
  };
  // p = 0, so the depth is -zb. Exactly hdry is wet; any shallower is dry with h >= hmin.
  const std::vector<Case> cases = {
      {-0.05f, 1, 0.05f}, {-0.0499f, 0, 0.05f}, {0.2f, 0, 0.05f}, {-0.051f, 1, 0.051f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zb);
    std::vector<float> zb(25, -1.0f);
    zb[12] = c.zb;  // the middle cell
    WetDryModel q(5, 5, zb, "WATER_PONDING ON\n");
    EXPECT_EQ(q.wet(3, 3), c.iwet);
    EXPECT_FLOAT_EQ(q.m.hydro.flow.h[q.at(3, 3)], c.h);
  }
}

TEST(WetDry, WaterLevelFromPressure) {
  WetDryModel q(5, 5, std::vector<float>(25, 0.5f), "WATER_PONDING ON\n");
  EXPECT_EQ(q.picture(), ".....\n.....\n.....\n.....\n.....\n");
  FlowState& f = q.m.hydro.flow;
  for (int i = 1; i <= q.m.grid.ncells_total; ++i) f.p[i] = 9.81f * 1.5f;  // level 1.5 m
  wetdry_update(q.m);
  EXPECT_EQ(q.picture(), "#####\n#####\n#####\n#####\n#####\n");
  EXPECT_NEAR(f.h[1], 1.0f, 1e-6f);
}

TEST(WetDry, ClosedBoundaryGhostsAreDry) {
  WetDryModel q(4, 3, std::vector<float>(12, -2.0f), "WATER_PONDING ON\n");
  const GridRecord& g = q.m.grid;
  for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
    EXPECT_EQ(q.m.hydro.flow.iwet[i], 0);
    EXPECT_FLOAT_EQ(q.m.hydro.flow.h[i], 2.0f);  // the depth is still computed
  }
  EXPECT_EQ(q.picture(), "####\n####\n####\n");
}

TEST(WetDry, NarrowChannelRule) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    const char* cards;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"one-cell channel shallower than 5 hdry dries",
       {"###...###", "###...###", "###222###", "###...###", "###...###"}, "",
       {"###...###", "###...###", "###...###", "###...###", "###...###"}},
      {"one-cell channel deeper than 5 hdry stays",
       {"###...###", "###...###", "###333###", "###...###", "###...###"}, "",
       {"###...###", "###...###", "#########", "###...###", "###...###"}},
      {"one-cell depth follows the drying depth",
       {"###...###", "###...###", "###333###", "###...###", "###...###"}, "DRYING_DEPTH 0.07\n",
       {"###...###", "###...###", "###...###", "###...###", "###...###"}},
      {"north-south one-cell channel",
       {"#####", "#####", "..2..", "..2..", "#####", "#####"}, "",
       {"#####", "#####", ".....", ".....", "#####", "#####"}},
      {"two-cell channel shallower than 2 hdry dries",
       {"###...###", "###...###", "###111###", "###111###", "###...###"}, "",
       {"###...###", "###...###", "###...###", "###...###", "###...###"}},
      {"two-cell channel deeper than 2 hdry stays",
       {"###...###", "###...###", "###222###", "###222###", "###...###"}, "",
       {"###...###", "###...###", "#########", "#########", "###...###"}},
      {"narrow channels on keep a shallow channel",
       {"###...###", "###...###", "###111###", "###...###", "###...###"}, "NARROW_CHANNELS ON\n",
       {"###...###", "###...###", "#########", "###...###", "###...###"}},
      {"a deep line one cell wide dries from its ends",
       {".......", ".#####.", "......."}, "",
       {".......", ".......", "......."}},
      {"with narrow channels on a pair survives",
       {"......", "..##..", "......"}, "NARROW_CHANNELS ON\n",
       {"......", "..##..", "......"}},
      {"with narrow channels on a single wet cell dries",
       {"......", "..#...", "......"}, "NARROW_CHANNELS ON\n",
       {"......", "......", "......"}},
      {"with narrow channels off the pair dries however deep",
       {"......", "..##..", "......"}, "",
       {"......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int nx = static_cast<int>(c.rows[0].size());
    const int ny = static_cast<int>(c.rows.size());
    WetDryModel q(nx, ny, bed(c.rows), std::string("WATER_PONDING ON\n") + c.cards);
    EXPECT_EQ(q.picture(), joined(c.expect));
  }
}

TEST(WetDry, PondingRule) {
  // A basin open to the west through a boundary string, and a lake behind a land bar.
  const std::vector<std::string> rows = {"###.##", "###.##", "###.##"};
  const std::vector<std::pair<int, int>> west = {{1, 4}, {7, 4}, {13, 4}};
  {
    SCOPED_TRACE("the lake dries without ponding");
    WetDryModel q(6, 3, bed(rows), "", west);
    EXPECT_EQ(q.picture(), "###...\n###...\n###...\n");
    // The ghost cells behind the string stay wet; the wall ghosts are dry.
    const GridRecord& g = q.m.grid;
    EXPECT_EQ(q.m.hydro.flow.iwet[g.cell2cell(1, 4)], 1);
    EXPECT_EQ(q.m.hydro.flow.iwet[g.cell2cell(1, 3)], 0);
  }
  {
    SCOPED_TRACE("and stays wet with it");
    WetDryModel q(6, 3, bed(rows), "WATER_PONDING ON\n", west);
    EXPECT_EQ(q.picture(), "###.##\n###.##\n###.##\n");
  }
  {
    SCOPED_TRACE("without any string everything dries");
    WetDryModel q(6, 3, bed(rows), "");
    EXPECT_EQ(q.picture(), "......\n......\n......\n");
  }
  {
    SCOPED_TRACE("a winding path keeps the far end connected");
    // Corridors two cells wide: one cell wide, their dead ends would dry anyway.
    const std::vector<std::string> maze = {"##########", "##########", "........##", "........##",
                                           "##########", "##########", "##........", "##........",
                                           "##########", "##########"};
    WetDryModel q(10, 10, bed(maze), "", {{1, 4}});
    EXPECT_EQ(q.picture(), joined(maze));
  }
}

TEST(WetDry, DryNeighbourFlag) {
  const std::vector<std::string> rows = {"#####", "#####", "##.##", "#####", "#####"};
  WetDryModel q(5, 5, bed(rows), "WATER_PONDING ON\n");
  const CellField<std::int8_t>& flag = q.m.hydro.flow.dry_nb_flag;
  EXPECT_EQ(flag[q.at(3, 3)], 0);  // dry itself
  EXPECT_EQ(flag[q.at(2, 3)], 0);  // one dry neighbour
  EXPECT_EQ(flag[q.at(1, 1)], 1);  // corner: two wall ghosts
  EXPECT_EQ(flag[q.at(3, 1)], 0);  // one wall ghost
}

// A closed basin under water: only the ghosts behind the walls are dry. The corners have
// two dry neighbours, the other edge cells one; exactly the wall faces carry nothing.
TEST(WetDry, ClosedBasinUnderWaterFlagsCornersAndClosesWallFaces) {
  const std::vector<std::string> rows = {"####", "####", "####"};
  WetDryModel q(4, 3, bed(rows), "WATER_PONDING ON\n");
  const GridRecord& g = q.m.grid;
  FlowState& f = q.m.hydro.flow;
  f.flux.fill(1.0f);
  f.visk.fill(2.0f);
  wetdry_update(q.m);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      EXPECT_EQ(q.wet(i, j), 1);
      const bool corner = (i == 1 || i == 4) && (j == 1 || j == 3);
      EXPECT_EQ(f.dry_nb_flag[q.at(i, j)], corner ? 1 : 0);
    }
  int closed = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(k));
      const bool wall = nb > g.ncells;
      EXPECT_EQ(f.iwet[nb], wall ? 0 : 1);
      EXPECT_EQ(f.flux(i, k), wall ? 0.0f : 1.0f);
      EXPECT_EQ(f.visk(i, k), wall ? 0.0f : 2.0f);
      if (wall) {
        ++closed;
        EXPECT_EQ(f.flux(nb, g.kback(i, k)), 0.0f);
      }
    }
  EXPECT_EQ(closed, 2 * 4 + 2 * 3);
}

TEST(WetDry, NewlyWettedCells) {
  {
    SCOPED_TRACE("mean of all neighbours over the wet ones, slowed down");
    const std::vector<std::string> rows = {"#####", "##.##", "#####", "##.##", "#####"};
    WetDryModel q(5, 5, bed(rows), "WATER_PONDING ON\n");
    FlowState& f = q.m.hydro.flow;
    const int c = q.at(3, 3), e = q.at(4, 3), w = q.at(2, 3), n = q.at(3, 4), s = q.at(3, 2);
    f.iwet1[c] = 0;
    f.u[e] = f.u[w] = 1.0f;
    f.u[n] = f.u[s] = 0.0f;
    f.v[e] = 0.5f;
    f.v[w] = -0.25f;
    f.vis[e] = 2.0f;
    f.vis[w] = 4.0f;
    f.vis[n] = f.vis[s] = 1.0f;
    wetdry_update(q.m);
    EXPECT_EQ(q.picture(), joined(rows));
    EXPECT_FLOAT_EQ(f.u[c], 0.8f);
    EXPECT_FLOAT_EQ(f.v[c], 0.1f);
    EXPECT_FLOAT_EQ(f.vis[c], 4.0f);
    EXPECT_FLOAT_EQ(f.u[e], 1.0f);  // not newly wetted: untouched
  }
  {
    SCOPED_TRACE("values are written in place over five passes");
    WetDryModel q(5, 5, std::vector<float>(25, -1.0f), "WATER_PONDING ON\n");
    FlowState& f = q.m.hydro.flow;
    for (int i = 1; i <= q.m.grid.ncells; ++i) f.u[i] = 1.0f;
    const int a = q.at(2, 3), b = q.at(3, 3);
    f.u[a] = f.u[b] = 0.0f;
    f.iwet1[a] = f.iwet1[b] = 0;
    wetdry_update(q.m);
    // a = (3 + b) / 5 and b = (3 + a) / 5 in turn, a first.
    double ua = 0.0, ub = 0.0;
    for (int pass = 0; pass < 5; ++pass) {
      ua = (3.0 + ub) / 5.0;
      ub = (3.0 + ua) / 5.0;
    }
    EXPECT_NEAR(f.u[a], ua, 1e-6);
    EXPECT_NEAR(f.u[b], ub, 1e-6);
    EXPECT_NEAR(ua, 0.7499996, 1e-6);
  }
}

TEST(WetDry, FacesOfDryCellsCarryNothing) {
  const std::vector<std::string> rows = {"#####", "##.##", "#....", "#####"};
  WetDryModel q(5, 4, bed(rows), "WATER_PONDING ON\nNARROW_CHANNELS ON\n");
  const GridRecord& g = q.m.grid;
  FlowState& f = q.m.hydro.flow;
  f.flux.fill(1.0f);
  f.visk.fill(2.0f);
  wetdry_update(q.m);
  int cut = 0, kept = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      const int kb = g.kback(i, k);
      SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(k));
      if (f.iwet[i] * f.iwet[nb] == 0) {
        ++cut;
        EXPECT_EQ(f.flux(i, k), 0.0f);
        EXPECT_EQ(f.visk(i, k), 0.0f);
        EXPECT_EQ(f.flux(nb, kb), 0.0f);
        EXPECT_EQ(f.visk(nb, kb), 0.0f);
      } else {
        ++kept;
        EXPECT_EQ(f.flux(i, k), 1.0f);
        EXPECT_EQ(f.visk(i, k), 2.0f);
      }
    }
  }
  EXPECT_GT(cut, 0);
  EXPECT_GT(kept, 0);
}

// ---- distance to the nearest dry cell ---------------------------------------------------

// The all-pairs search, in the same single-precision arithmetic.
void dry_distance_all_pairs(const GridRecord& g, const CellField<int>& iwet, CellField<real>& d) {
  for (int i = 1; i <= g.ncells; ++i) {
    real best = std::numeric_limits<real>::max();
    bool any = false;
    for (int j = 1; j <= g.ncells_total; ++j) {
      if (iwet[j] != 0 || j == i) continue;
      const real dx = g.x[i] - g.x[j], dy = g.y[i] - g.y[j];
      best = std::min(best, std::sqrt(dx * dx + dy * dy) - 0.5f * std::sqrt(g.areap[j]));
      any = true;
    }
    d[i] = any ? best : 1e6f;
  }
}

struct Cloud {
  GridRecord g;
  CellField<int> iwet;
};

// Random cells: `n` active and `nghost` ghost cells at random places and sizes; a cell is
// dry with probability `pdry`, or only inside a cluster of radius `cluster` around (cx, cy).
Cloud random_cloud(unsigned seed, int n, int nghost, double pdry, double w, double h,
                   double cluster = 0.0, double cx = 0.0, double cy = 0.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(0.0, w), uy(0.0, h), ua(1.0, 400.0), u01(0.0, 1.0);
  Cloud c;
  c.g.ncells = n;
  c.g.ncells_total = n + nghost;
  c.g.x.assign(c.g.ncells_total, 0.0f);
  c.g.y.assign(c.g.ncells_total, 0.0f);
  c.g.areap.assign(c.g.ncells_total, 0.0f);
  c.iwet.assign(c.g.ncells_total, 1);
  for (int i = 1; i <= c.g.ncells_total; ++i) {
    c.g.x[i] = static_cast<float>(ux(rng));
    c.g.y[i] = static_cast<float>(uy(rng));
    c.g.areap[i] = static_cast<float>(ua(rng));
    const bool near = cluster <= 0.0 || std::hypot(c.g.x[i] - cx, c.g.y[i] - cy) < cluster;
    if (near && u01(rng) < pdry) c.iwet[i] = 0;
  }
  return c;
}

TEST(DryCellDistance, SameAsTheAllPairsSearch) {
  struct Case {
    const char* name;
    Cloud cloud;
  };
  std::vector<Case> cases;
  cases.push_back({"scattered", random_cloud(1, 400, 60, 0.1, 1000, 800)});
  cases.push_back({"mostly dry", random_cloud(2, 300, 40, 0.8, 500, 500)});
  cases.push_back({"long and thin", random_cloud(3, 300, 20, 0.05, 5000, 20)});
  cases.push_back({"a dry cluster far from most cells",
                   random_cloud(4, 500, 50, 0.7, 2000, 2000, 150, 1800, 200)});
  cases.push_back({"one dry cell", random_cloud(5, 200, 0, 0.004, 300, 300)});
  cases.push_back({"no dry cell", random_cloud(6, 50, 10, 0.0, 100, 100)});
  {
    // Every cell on one point, some dry: zero extent of the bucket grid.
    Cloud c = random_cloud(7, 30, 5, 0.3, 1, 1);
    for (int i = 1; i <= c.g.ncells_total; ++i) c.g.x[i] = c.g.y[i] = 5.0f;
    cases.push_back({"all on one point", std::move(c)});
  }
  {
    // Dry cells on a line: zero height.
    Cloud c = random_cloud(8, 200, 0, 0.3, 600, 600);
    for (int i = 1; i <= c.g.ncells_total; ++i)
      if (c.iwet[i] == 0) c.g.y[i] = 42.0f;
    cases.push_back({"dry cells on a line", std::move(c)});
  }
  {
    // A closed basin: a ring of dry wall cells and a round island, many rings of empty
    // buckets between them.
    const int nx = 90, ny = 70;
    Cloud c;
    c.g.ncells = nx * ny;
    c.g.ncells_total = nx * ny;
    c.g.x.assign(nx * ny, 0.0f);
    c.g.y.assign(nx * ny, 0.0f);
    c.g.areap.assign(nx * ny, 25.0f);
    c.iwet.assign(nx * ny, 1);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int id = (j - 1) * nx + i;
        c.g.x[id] = 5.0f * static_cast<float>(i);
        c.g.y[id] = 5.0f * static_cast<float>(j);
        const bool wall = i == 1 || j == 1 || i == nx || j == ny;
        const bool island = (i - 60) * (i - 60) + (j - 40) * (j - 40) < 30;
        if (wall || island) c.iwet[id] = 0;
      }
    cases.push_back({"closed basin with an island", std::move(c)});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridRecord& g = c.cloud.g;
    CellField<real> want(g.ncells_total, -7.0f), got(g.ncells_total, -7.0f);
    dry_distance_all_pairs(g, c.cloud.iwet, want);
    WetDryWork work;
    dry_cell_distance(g, c.cloud.iwet, work, got);
    for (int i = 1; i <= g.ncells; ++i) ASSERT_EQ(got[i], want[i]) << "cell " << i;
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) EXPECT_EQ(got[i], -7.0f);  // not written
  }
}

TEST(DryCellDistance, OnAGridWithAnIsland) {
  const std::vector<std::string> rows = {"#######", "#######", "###.###", "#######", "#######"};
  WetDryModel q(7, 5, bed(rows), "WATER_PONDING ON\nTURBULENCE_MODEL MIXING-LENGTH\n");
  const FlowState& f = q.m.hydro.flow;
  // Next to the island: 10 m to its centre, less half of its 10 m size.
  EXPECT_FLOAT_EQ(f.dry_distance[q.at(4, 4)], 5.0f);
  // The island itself: its nearest other dry cells are the wall ghosts 30 m south and
  // north of it.
  EXPECT_FLOAT_EQ(f.dry_distance[q.at(4, 3)], 25.0f);
}

}  // namespace
}  // namespace qel
