// A uniform bin index over points of the plane, for searches that must give exactly the
// answer of a scan over all points: box queries return a superset of the points in the
// box, and the nearest-point search visits rings of bins until no unvisited bin can hold
// a point as near as the best one, so that ties are settled by the caller's own rule.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace qel {

class PointBins {
 public:
  /// Indexes the points id = 1..n with keep(id) true at (px(id), py(id)).
  template <class X, class Y, class Keep>
  void build(int n, X px, Y py, Keep keep) {
    ids_.clear();
    start_.clear();
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    int count = 0;
    for (int id = 1; id <= n; ++id) {
      if (!keep(id)) continue;
      const double x = px(id), y = py(id);
      xmin = std::min(xmin, x), xmax = std::max(xmax, x);
      ymin = std::min(ymin, y), ymax = std::max(ymax, y);
      ++count;
    }
    count_ = count;
    if (count == 0) {
      nbx_ = nby_ = 0;
      return;
    }
    const double w = std::max(xmax - xmin, 0.0), hgt = std::max(ymax - ymin, 0.0);
    const double span = std::max({w, hgt, 1e-6});
    // About two points a bin; a line of points gets square bins along it.
    double h = std::sqrt(std::max(w * hgt, span * span / count) * 2.0 / count);
    h = std::max(h, span * 1e-6);
    nbx_ = std::min(4096, static_cast<int>(w / h) + 1);
    nby_ = std::min(4096, static_cast<int>(hgt / h) + 1);
    hx_ = std::max(w / nbx_, 1e-12);
    hy_ = std::max(hgt / nby_, 1e-12);
    x0_ = xmin, y0_ = ymin;
    eps_ = 1e-7 * (std::fabs(xmin) + std::fabs(ymin) + span);
    start_.assign(static_cast<std::size_t>(nbx_) * nby_ + 1, 0);
    std::vector<int> bin_of(static_cast<std::size_t>(n) + 1, -1);
    for (int id = 1; id <= n; ++id) {
      if (!keep(id)) continue;
      const int b = bin(ix_of(px(id)), iy_of(py(id)));
      bin_of[static_cast<std::size_t>(id)] = b;
      ++start_[static_cast<std::size_t>(b) + 1];
    }
    for (std::size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    ids_.assign(static_cast<std::size_t>(count), 0);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (int id = 1; id <= n; ++id) {  // ids ascend within each bin
      const int b = bin_of[static_cast<std::size_t>(id)];
      if (b >= 0) ids_[static_cast<std::size_t>(fill[static_cast<std::size_t>(b)]++)] = id;
    }
  }

  int count() const { return count_; }

  /// Calls f(id) for every point in the bins that meet [xlo, xhi] x [ylo, yhi].
  template <class F>
  void for_each_in_box(double xlo, double xhi, double ylo, double yhi, F f) const {
    if (count_ == 0) return;
    const int i0 = ix_of(xlo), i1 = ix_of(xhi), j0 = iy_of(ylo), j1 = iy_of(yhi);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const int b = bin(i, j);
        for (int k = start_[static_cast<std::size_t>(b)]; k < start_[static_cast<std::size_t>(b) + 1]; ++k)
          f(ids_[static_cast<std::size_t>(k)]);
      }
  }

  /// The point nearest to (x, y) by the caller's distance dist(id) (a float computation
  /// close to the Euclidean one), ties to the smallest id; 0 when the index is empty.
  /// `best` returns its distance (unchanged when empty).
  template <class Dist, class Real>
  int nearest(double x, double y, Dist dist, Real& best) const {
    if (count_ == 0) return 0;
    const int cx = ix_of(x), cy = iy_of(y);
    int found = 0;
    auto visit = [&](int i, int j) {
      const int b = bin(i, j);
      for (int k = start_[static_cast<std::size_t>(b)]; k < start_[static_cast<std::size_t>(b) + 1]; ++k) {
        const int id = ids_[static_cast<std::size_t>(k)];
        const Real d = dist(id);
        if (found == 0 || d < best || (d == best && id < found)) best = d, found = id;
      }
    };
    for (int r = 0;; ++r) {
      if (r > 0) {
        const double lb = ring_lower_bound(x, y, cx, cy, r);
        if (lb < 0.0) break;  // no bin left
        if (found != 0 && lb > static_cast<double>(best) * (1.0 + 1e-5) + eps_) break;
      }
      const int i0 = cx - r, i1 = cx + r, j0 = cy - r, j1 = cy + r;
      for (int j = std::max(j0, 0); j <= std::min(j1, nby_ - 1); ++j) {
        if (j == j0 || j == j1) {
          for (int i = std::max(i0, 0); i <= std::min(i1, nbx_ - 1); ++i) visit(i, j);
        } else {
          if (i0 >= 0) visit(i0, j);
          if (i1 <= nbx_ - 1 && i1 != i0) visit(i1, j);
        }
      }
    }
    return found;
  }

 private:
  int ix_of(double x) const {
    const double t = (x - x0_) / hx_;
    if (!(t > 0.0)) return 0;
    return t >= nbx_ - 1 ? nbx_ - 1 : static_cast<int>(t);
  }
  int iy_of(double y) const {
    const double t = (y - y0_) / hy_;
    if (!(t > 0.0)) return 0;
    return t >= nby_ - 1 ? nby_ - 1 : static_cast<int>(t);
  }
  int bin(int i, int j) const { return j * nbx_ + i; }

  static double rect_distance(double x, double y, double xlo, double xhi, double ylo, double yhi) {
    const double dx = std::max({xlo - x, 0.0, x - xhi});
    const double dy = std::max({ylo - y, 0.0, y - yhi});
    return std::sqrt(dx * dx + dy * dy);
  }

  // Distance from (x, y) to the bins at ring distance r or more from bin (cx, cy), i.e. to
  // the part of the indexed rectangle outside the box of rings 0..r-1; -1 when there is
  // none. The rectangle is widened by a rounding margin (a point on a bin edge may have
  // been put in the bin before it).
  double ring_lower_bound(double x, double y, int cx, int cy, int r) const {
    const double gx0 = x0_ - eps_, gx1 = x0_ + nbx_ * hx_ + eps_;
    const double gy0 = y0_ - eps_, gy1 = y0_ + nby_ * hy_ + eps_;
    const int bi0 = cx - r + 1, bi1 = cx + r - 1, bj0 = cy - r + 1, bj1 = cy + r - 1;
    auto xedge = [&](int i) { return x0_ + i * hx_; };
    auto yedge = [&](int j) { return y0_ + j * hy_; };
    double lb = -1.0;
    auto take = [&](double d) { lb = lb < 0.0 ? d : std::min(lb, d); };
    if (bi0 > 0) take(rect_distance(x, y, gx0, xedge(bi0) + eps_, gy0, gy1));
    if (bi1 < nbx_ - 1) take(rect_distance(x, y, xedge(bi1 + 1) - eps_, gx1, gy0, gy1));
    if (bj0 > 0) take(rect_distance(x, y, gx0, gx1, gy0, yedge(bj0) + eps_));
    if (bj1 < nby_ - 1) take(rect_distance(x, y, gx0, gx1, yedge(bj1 + 1) - eps_, gy1));
    return lb;
  }

  int count_ = 0;
  int nbx_ = 0, nby_ = 0;
  double x0_ = 0.0, y0_ = 0.0, hx_ = 1.0, hy_ = 1.0, eps_ = 0.0;
  std::vector<int> start_;
  std::vector<int> ids_;
};

}  // namespace qel
