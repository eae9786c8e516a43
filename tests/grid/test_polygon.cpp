// Tests of the polygon and triangle geometry: cell metrics in both orientations and far
// from the origin, the split of the centre-to-face vector at a crossing, the inside
// tests, the angular order and the segment intersection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "grid/polygon.h"

namespace qel {
namespace {

struct Cell {
  real area = 0, xc = 0, yc = 0;
  std::vector<PolygonFace> f;
};

Cell geometry(const std::vector<real>& x, const std::vector<real>& y) {
  Cell c;
  c.f.resize(x.size());
  polygon_cell_geometry(x, y, c.area, c.xc, c.yc, c.f);
  return c;
}

std::vector<real> shifted(std::vector<real> v, real by) {
  for (real& a : v) a += by;
  return v;
}

void expect_split_consistent(const Cell& c) {
  for (std::size_t k = 0; k < c.f.size(); ++k) {
    SCOPED_TRACE("face " + std::to_string(k + 1));
    const PolygonFace& f = c.f[k];
    EXPECT_NEAR(std::hypot(f.fnx, f.fny), 1.0, 1e-6);
    EXPECT_NEAR(f.rnx + f.rpx, f.rx, 1e-6);
    EXPECT_NEAR(f.rny + f.rpy, f.ry, 1e-6);
    EXPECT_NEAR(f.dsx, f.ds * f.fnx, 1e-6);
    EXPECT_NEAR(f.dsy, f.ds * f.fny, 1e-6);
    EXPECT_GT(f.fnx * f.rx + f.fny * f.ry, 0.0f) << "normal points toward the centre";
  }
}

TEST(PolygonGeometry, UnitSquareInBothOrientations) {
  const std::vector<real> ccwx = {0, 1, 1, 0}, ccwy = {0, 0, 1, 1};
  const std::vector<real> cwx = {0, 0, 1, 1}, cwy = {0, 1, 1, 0};
  for (bool ccw : {true, false}) {
    SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
    const Cell c = ccw ? geometry(ccwx, ccwy) : geometry(cwx, cwy);
    EXPECT_FLOAT_EQ(c.area, 1.0f);
    EXPECT_FLOAT_EQ(c.xc, 0.5f);
    EXPECT_FLOAT_EQ(c.yc, 0.5f);
    for (const PolygonFace& f : c.f) {
      EXPECT_FLOAT_EQ(f.ds, 1.0f);
      EXPECT_FLOAT_EQ(f.rnx, f.rx);
      EXPECT_FLOAT_EQ(f.rny, f.ry);
      EXPECT_FLOAT_EQ(f.rpx, 0.0f);
      EXPECT_FLOAT_EQ(f.rpy, 0.0f);
      // The outward normal is the direction of the face midpoint from the centre.
      EXPECT_FLOAT_EQ(f.fnx, 2.0f * f.rx);
      EXPECT_FLOAT_EQ(f.fny, 2.0f * f.ry);
    }
    expect_split_consistent(c);
  }
}

TEST(PolygonGeometry, TriangleAndLShapedHexagon) {
  {
    SCOPED_TRACE("right triangle");
    const Cell c = geometry({0, 1, 1}, {0, 0, 1});
    EXPECT_FLOAT_EQ(c.area, 0.5f);
    EXPECT_NEAR(c.xc, 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(c.yc, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(c.f[0].rpx, -1.0 / 6.0, 1e-6);
    EXPECT_NEAR(c.f[0].rny, -1.0 / 3.0, 1e-6);
    expect_split_consistent(c);
  }
  {
    SCOPED_TRACE("L-shaped hexagon");
    const Cell c = geometry({0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2});
    EXPECT_FLOAT_EQ(c.area, 3.0f);
    EXPECT_NEAR(c.xc, 5.0 / 6.0, 1e-6);
    EXPECT_NEAR(c.yc, 5.0 / 6.0, 1e-6);
    // Inner corner faces: (2,1)-(1,1) faces north, (1,1)-(1,2) faces east.
    EXPECT_NEAR(c.f[2].fny, 1.0, 1e-6);
    EXPECT_NEAR(c.f[2].rny, 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(c.f[2].rpx, 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(c.f[3].fnx, 1.0, 1e-6);
    EXPECT_NEAR(c.f[3].rnx, 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(c.f[3].rpy, 2.0 / 3.0, 1e-6);
    expect_split_consistent(c);
  }
}

TEST(PolygonGeometry, SplitMovesToTheFirstCrossingOfAnotherFace) {
  // Obtuse triangle: the foot point of the short face (4,0)-(5,1) lies outside, so the
  // split moves to where the segment to it crosses the long face (0,0)-(5,1).
  const Cell c = geometry({0, 4, 5}, {0, 0, 1});
  EXPECT_NEAR(c.area, 2.0, 1e-6);
  EXPECT_NEAR(c.xc, 3.0, 1e-6);
  EXPECT_NEAR(c.yc, 1.0 / 3.0, 1e-6);
  const PolygonFace& f = c.f[1];
  EXPECT_NEAR(f.rx, 1.5, 1e-6);
  EXPECT_NEAR(f.ry, 1.0 / 6.0, 1e-6);
  EXPECT_NEAR(f.rpx, 7.0 / 6.0, 1e-5);
  EXPECT_NEAR(f.rpy, 0.5, 1e-5);
  EXPECT_NEAR(f.rnx, 1.0 / 3.0, 1e-5);
  EXPECT_NEAR(f.rny, -1.0 / 3.0, 1e-5);
  expect_split_consistent(c);
}

TEST(PolygonGeometry, LargeOffsetsGiveTheSameMetrics) {
  struct Shape {
    const char* name;
    std::vector<real> x, y;
  } shapes[] = {
      {"square", {0, 1, 1, 0}, {0, 0, 1, 1}},
      {"triangle", {0, 1, 1}, {0, 0, 1}},
      {"L-shaped hexagon", {0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}},
      {"obtuse triangle", {0, 4, 5}, {0, 0, 1}},
  };
  const real ox = 400000.0f, oy = 3000000.0f;  // UTM-sized coordinates
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const Cell a = geometry(s.x, s.y);
    const Cell b = geometry(shifted(s.x, ox), shifted(s.y, oy));
    EXPECT_FLOAT_EQ(b.area, a.area);
    EXPECT_NEAR(b.xc - ox, a.xc, 0.07);  // the centre itself is held to the float spacing
    EXPECT_NEAR(b.yc - oy, a.yc, 0.26);
    for (std::size_t k = 0; k < a.f.size(); ++k) {
      SCOPED_TRACE("face " + std::to_string(k + 1));
      const PolygonFace &p = a.f[k], &q = b.f[k];
      for (auto [u, v] : {std::pair{p.fnx, q.fnx}, std::pair{p.fny, q.fny}, std::pair{p.ds, q.ds},
                          std::pair{p.rx, q.rx}, std::pair{p.ry, q.ry}, std::pair{p.rnx, q.rnx},
                          std::pair{p.rny, q.rny}, std::pair{p.rpx, q.rpx}, std::pair{p.rpy, q.rpy}})
        EXPECT_FLOAT_EQ(u, v);
    }
  }
}

TEST(PointInTriangle, EdgesCountAndOrientationDoesNotMatter) {
  const std::array<real, 3> x = {0, 4, 0}, y = {0, 0, 3};
  const std::array<real, 3> xr = {0, 0, 4}, yr = {0, 3, 0};
  struct Case {
    real px, py;
    bool inside;
  } cases[] = {{1, 1, true}, {2, 1.5f, true}, {0, 0, true}, {2, 0, true}, {3, 1, false}, {-0.01f, 1, false},
               {100, 100, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.px) + ", " + std::to_string(k.py));
    EXPECT_EQ(point_in_triangle(k.px, k.py, x, y), k.inside);
    EXPECT_EQ(point_in_triangle(k.px, k.py, xr, yr), k.inside);
    EXPECT_EQ(point_in_triangle(k.px, k.py, x, y, 6.0f), k.inside);
  }
  const std::array<real, 3> sx = {0, 1e-8f, 2e-8f}, sy = {0, 1e-8f, 0};
  EXPECT_FALSE(point_in_triangle(1e-8f, 0.5e-8f, sx, sy)) << "a sliver holds no point";
}

TEST(PointInPolygon, StartAndOrientationDoNotMatterAndCornersCountOnce) {
  // Star-shaped pentagon about its vertex mean, given from every start and both ways.
  std::vector<real> x = {0, 4, 5, 2, -1}, y = {0, 0, 3, 5, 3};
  struct Case {
    real px, py;
    bool inside;
  } cases[] = {{2, 2, true}, {4.5f, 2, true}, {6, 2, false}, {2, 5.5f, false}, {-0.9f, 3, true},
               {-2, 3, false}};
  for (int start = 0; start < 5; ++start)
    for (bool reverse : {false, true}) {
      std::vector<real> px(5), py(5);
      for (int j = 0; j < 5; ++j) {
        const int s = reverse ? (start - j + 10) % 5 : (start + j) % 5;
        px[j] = x[s];
        py[j] = y[s];
      }
      const std::vector<real> px0 = px, py0 = py;
      for (const Case& k : cases) {
        SCOPED_TRACE("start " + std::to_string(start) + (reverse ? " reversed " : " ") +
                     std::to_string(k.px) + ", " + std::to_string(k.py));
        EXPECT_EQ(point_in_polygon(k.px, k.py, px, py), k.inside);
      }
      EXPECT_EQ(px, px0);  // the caller's corners stay as they were
      EXPECT_EQ(py, py0);
    }
  EXPECT_FALSE(point_in_polygon(1, 1, std::vector<real>{}, std::vector<real>{}));
}

TEST(PolygonSort, AngularOrderFromNorthSwapsLikeSortIndex) {
  // Vertex mean at the origin; (0, 2) and (0, 1) share the key 0. The selection sort swaps
  // the smallest key, (-1, -1.5), into the first place, which sends (0, 2) behind (0, 1).
  std::vector<real> x = {0, 0, 1, -1}, y = {2, 1, -1.5f, -1.5f};
  polygon_sort_vertices(x, y);
  EXPECT_EQ(x, (std::vector<real>{-1, 0, 0, 1}));
  EXPECT_EQ(y, (std::vector<real>{-1.5f, 1, 2, -1.5f}));
  std::vector<real> x2 = {0, 0, 1, -1}, y2 = {1, 2, -1.5f, -1.5f};
  polygon_sort_vertices(x2, y2);
  EXPECT_EQ(y2, (std::vector<real>{-1.5f, 2, 1, -1.5f}));
}

TEST(PolygonSort, TiedVerticesDecideAPointNearThePolygon) {
  // (0, 0) and (1, 0) lie on one ray from the vertex mean (-0.2, 0): the swaps put (1, 0)
  // first, and the polygon walked then holds the point (kept in input order it would not).
  const std::vector<real> x = {-2, 0, 1, 1, -1}, y = {0, 0, -3, 0, 3};
  EXPECT_TRUE(point_in_polygon(-0.75f, 2.25f, x, y));
  std::vector<real> xs = x, ys = y;
  polygon_sort_vertices(xs, ys);
  EXPECT_EQ(xs, (std::vector<real>{-2, -1, 1, 0, 1}));
  EXPECT_EQ(ys, (std::vector<real>{0, 3, 0, 0, -3}));
}

TEST(SegmentIntersection, CodesForCrossingParallelAndOutside) {
  real xi = 9, yi = 9;
  EXPECT_EQ(segment_intersection(0, 0, 2, 2, 0, 2, 2, 0, xi, yi), 0);
  EXPECT_FLOAT_EQ(xi, 1.0f);
  EXPECT_FLOAT_EQ(yi, 1.0f);
  EXPECT_EQ(segment_intersection(0, 0, 1, 1, 0, 1, 1, 2, xi, yi), -1);
  EXPECT_EQ(xi, 0.0f);
  EXPECT_EQ(yi, 0.0f);
  EXPECT_EQ(segment_intersection(0, 0, 1, 1, 3, 0, 2, 4, xi, yi), 1);   // lines meet outside
  EXPECT_EQ(segment_intersection(0, 1, 2, 1, 1, 0, 1, 2, xi, yi), 1);   // axis-parallel: never 0
  EXPECT_FLOAT_EQ(xi, 1.0f);
  EXPECT_FLOAT_EQ(yi, 1.0f);
}

TEST(PolygonAreas, TriangleQuadPolygonAndTheirInsideTests) {
  const std::array<real, 4> qx = {0, 3, 3, 0}, qy = {0, 0, 2, 2};
  EXPECT_FLOAT_EQ(quad_area(qx, qy), 6.0f);
  EXPECT_TRUE(point_in_quad(1, 1, qx, qy));
  EXPECT_TRUE(point_in_quad(3, 1, qx, qy));
  EXPECT_FALSE(point_in_quad(4, 1, qx, qy));
  const std::vector<real> lx = {0, 2, 2, 1, 1, 0}, ly = {0, 0, 1, 1, 2, 2};
  EXPECT_FLOAT_EQ(polygon_area(lx, ly), 3.0f);
  EXPECT_FLOAT_EQ(polygon_area(std::vector<real>{}, std::vector<real>{}), 0.0f);
  EXPECT_TRUE(point_in_polygon_area(0.5f, 0.5f, lx, ly));  // every face seen from the point
  EXPECT_FALSE(point_in_polygon_area(1.5f, 1.5f, lx, ly));  // in the notch
  EXPECT_FALSE(point_in_polygon_area(0.5f, 1.5f, lx, ly));  // inside, but the notch faces double count
  const std::array<real, 3> tx = {1000000, 1000003, 1000000}, ty = {5, 5, 9};
  EXPECT_FLOAT_EQ(triangle_area(tx, ty), 6.0f);
}

}  // namespace
}  // namespace qel
