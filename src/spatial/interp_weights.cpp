// Weights of one point in a triangle, a polygon or a quadrilateral, the taper of
// extrapolated values, and the two small curve interpolations.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/ftext.h"
#include "spatial/gridinterp.h"

namespace qel {

namespace {

// Turns corner coordinates and a point into weights that add up to one within rounding. Triangles
// get barycentric weights, while polygons and quadrilaterals share one inverse-distance routine.
// Both paths first scale the corners and the point by the corners' bounding box, so the size and
// stretch of a cell drop out. The weights go into the caller's span before their sum is tested,
// and a failed test ends the run. The taper and the curve functions stand apart and check nothing.
constexpr real kPi = 3.1415927f;

std::string values(std::span<const real> v) {
  std::string s;
  for (real x : v) s += ftext::list_field(x);
  return s;
}

// A failed weight computation: its lines go to the console only, the run waits for a
// line and ends with a non-zero status.
[[noreturn]] void weights_stop(DiagRecord& d, std::vector<std::string> lines) {
  lines.push_back("  Press any key to continue.");
  diag_console_stop(d, lines);
}

// Bounding-box normalisation of n corners and a point.
struct Normalised {
  real xmin, ymin, sx, sy;
  Normalised(std::span<const real> x, std::span<const real> y) {
    // At least one corner is needed, because the iterators are dereferenced at once.
    const auto [x0, x1] = std::minmax_element(x.begin(), x.end());
    const auto [y0, y1] = std::minmax_element(y.begin(), y.end());
    xmin = *x0, ymin = *y0, sx = *x1 - *x0, sy = *y1 - *y0;
  }
  // Corners that all share one x give 0/0 here; the NaN travels through the weights into the sum
  // test of the caller.
  real nx(real v) const { return (v - xmin) / sx; }
  real ny(real v) const { return (v - ymin) / sy; }
};

// Inverse-distance weights of the corners; returns the sum of the divided weights.
real inverse_distance(real xi, real yi, std::span<const real> xp, std::span<const real> yp,
                      std::span<real> w) {
  const Normalised n(xp, yp);
  const real px = n.nx(xi), py = n.ny(yi);
  real sum = 0.0f;
  for (std::size_t k = 0; k < xp.size(); ++k) {
    const real dx = n.nx(xp[k]) - px, dy = n.ny(yp[k]) - py;
    // The floor keeps a point on a corner from dividing by zero. On a unit square that corner gets
    // 1e6 against about 2.7 for the other three together, so its final weight is about 0.999997,
    // not exactly 1.
    w[k] = 1.0f / std::max(std::sqrt(dx * dx + dy * dy), 1e-6f);
    sum += w[k];
  }
  real wsum = 0.0f;
  for (std::size_t k = 0; k < xp.size(); ++k) wsum += (w[k] /= sum);
  return wsum;
}

}  // namespace

// Falls smoothly from 1 at d = 0 through 0.5 at half of dist to 0 at dist, and stays 0 beyond
// because d is capped. dist must be positive, as it is the divisor.
real interp_taper(real d, real dist) {
  return 0.5f * std::cos(kPi * std::min(d, dist) / dist) + 0.5f;
}

void triangle_weights(DiagRecord& diag, real xi, real yi, std::span<const real, 3> xt,
                      std::span<const real, 3> yt, std::span<real, 3> w) {
  const Normalised n(xt, yt);
  const real x1 = n.nx(xt[0]), x2 = n.nx(xt[1]), x3 = n.nx(xt[2]);
  const real y1 = n.ny(yt[0]), y2 = n.ny(yt[1]), y3 = n.ny(yt[2]);
  const real px = n.nx(xi), py = n.ny(yi);
  // Twice the signed area of the scaled triangle. Its sign cancels in the divisions, so either
  // corner order works. For corners (0,0), (1,0), (0,1) and point (0.25, 0.25), d is 1 and the
  // weights are 0.5, 0.25, 0.25.
  const real d = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
  w[0] = ((y2 - y3) * px + (x3 - x2) * py + x2 * y3 - x3 * y2) / d;
  w[1] = ((y3 - y1) * px + (x1 - x3) * py + x3 * y1 - x1 * y3) / d;
  w[2] = ((y1 - y2) * px + (x2 - x1) * py + x1 * y2 - x2 * y1) / d;
  const real s = w[0] + w[1] + w[2];
  for (real& v : w) v /= s;
  // Tests the sum from before the division. The negated comparison also catches NaN, which a plain
  // "greater than" would let through.
  if (!(std::fabs(s - 1.0f) <= 1e-5f)) {
    weights_stop(diag, {"ERROR: Problem calculating interpolation coefficients",
                        "w = " + values(w), "sum = w(1:3) = " + ftext::list_field(s),
                        "xt(1:3) = " + values(xt), "yt(1:3) = " + values(yt),
                        "xi = " + ftext::list_field(xi), "yi = " + ftext::list_field(yi),
                        "d = " + ftext::list_field(d)});
  }
}

void polygon_weights(DiagRecord& diag, real xi, real yi, std::span<const real> xp,
                     std::span<const real> yp, std::span<real> w) {
  const real wsum = inverse_distance(xi, yi, xp, yp, w);
  if (!(std::fabs(wsum - 1.0f) <= 1e-4f)) {
    weights_stop(diag, {"ERROR: Problem calculating polygon interpolation coefficients",
                        "w(1:np) = " + values(w), "wsum = " + ftext::list_field(wsum),
                        "xp(1:np) = " + values(xp), "yp(1:np) = " + values(yp),
                        "xi = " + ftext::list_field(xi), "yi = " + ftext::list_field(yi)});
  }
}

void quad_weights(DiagRecord& diag, real xi, real yi, std::span<const real, 4> xq,
                  std::span<const real, 4> yq, std::span<real, 4> w) {
  const real wsum = inverse_distance(xi, yi, xq, yq, w);
  if (!(std::fabs(wsum - 1.0f) <= 1e-4f)) {
    weights_stop(diag, {"ERROR: Problem calculating quadrilateral interpolation coefficients",
                        "w(1:4) = " + values(w), "wsum = " + ftext::list_field(wsum),
                        "xq(1:4) = " + values(xq), "yq(1:4) = " + values(yq),
                        "xi = " + ftext::list_field(xi), "yi = " + ftext::list_field(yi)});
  }
}

real interp_linear_2pt(std::span<const real, 2> x, std::span<const real, 2> y, real p) {
  // The clamp holds the end values outside the interval. With x = {0, 10}, y = {2, 4} and p = 2.5,
  // t is 0.25 and the result 2.5. The two x must differ.
  const real t = std::clamp((p - x[0]) / (x[1] - x[0]), 0.0f, 1.0f);
  return y[0] + t * (y[1] - y[0]);
}

// Newton's divided differences through three points with ascending, distinct x; the end values
// hold outside. For x = {0, 1, 2}, y = {0, 1, 4} and p = 1.5, d1 = 1 and d2 = 1 give 2.25.
real interp_quadratic_3pt(std::span<const real, 3> x, std::span<const real, 3> y, real p) {
  if (p <= x[0]) return y[0];
  if (p >= x[2]) return y[2];
  const real d1 = (y[1] - y[0]) / (x[1] - x[0]);
  const real d2 = ((y[2] - y[1]) / (x[2] - x[1]) - d1) / (x[2] - x[0]);
  return y[0] + (p - x[0]) * (d1 + (p - x[1]) * d2);
}

}  // namespace qel
