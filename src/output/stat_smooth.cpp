// Grid-smoothness measure of the flow statistics: the largest area jump per metre between
// a cell and its neighbours and between the cell and every other active cell.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "output/statistics.h"

namespace qel {

namespace {

// The one expression of a pair, shared by both searches so that they agree to the bit.
double pair_term(double ai, double ak, double dx, double dy) {
  return std::fabs(ai - ak) / std::sqrt(std::min(ai, ak)) / std::sqrt(dx * dx + dy * dy);
}

// Between the largest and the smallest of the cell and its face neighbours (ghosts
// included; ties keep the earlier cell).
double local_term(const GridRecord& g, int i) {
  int a = i, b = i;
  const int nf = g.ncface[i];
  for (int k = 1; k <= nf; ++k) {
    const int nb = g.cell2cell(i, k);
    if (nb <= 0) continue;
    if (g.areap[nb] > g.areap[a])
      a = nb;
    else if (g.areap[nb] < g.areap[b])
      b = nb;
  }
  if (a == b) return 0.0;
  return pair_term(g.areap[a], g.areap[b], static_cast<double>(g.x[a]) - g.x[b], static_cast<double>(g.y[a]) - g.y[b]);
}

// A k-d tree over the active cell centres; each node knows the box of its centres and
// the range of their areas, which bound every pair term with a cell outside.
struct KdNode {
  double xmin, xmax, ymin, ymax, amin, amax;
  int lo, hi;           // cells order[lo..hi)
  int left = -1, right = -1;
};

class KdTree {
 public:
  explicit KdTree(const GridRecord& g) : g_(g) {
    const int n = g.ncells;
    order_.resize(static_cast<std::size_t>(n));
    std::iota(order_.begin(), order_.end(), 1);
    nodes_.reserve(static_cast<std::size_t>(2 * (n / kLeaf + 1)));
    if (n > 0) build(0, n);
  }

  // The largest pair term of cell i with every other active cell, given a running maximum s.
  double search(int i, double s) const {
    if (nodes_.empty()) return s;
    xi_ = g_.x[i];
    yi_ = g_.y[i];
    ai_ = g_.areap[i];
    i_ = i;
    best_ = s;
    visit(0);
    return best_;
  }

 private:
  static constexpr int kLeaf = 8;

  int build(int lo, int hi) {
    KdNode nd{};
    nd.lo = lo;
    nd.hi = hi;
    nd.xmin = nd.ymin = nd.amin = std::numeric_limits<double>::infinity();
    nd.xmax = nd.ymax = nd.amax = -std::numeric_limits<double>::infinity();
    for (int q = lo; q < hi; ++q) {
      const int c = order_[static_cast<std::size_t>(q)];
      nd.xmin = std::min<double>(nd.xmin, g_.x[c]);
      nd.xmax = std::max<double>(nd.xmax, g_.x[c]);
      nd.ymin = std::min<double>(nd.ymin, g_.y[c]);
      nd.ymax = std::max<double>(nd.ymax, g_.y[c]);
      nd.amin = std::min<double>(nd.amin, g_.areap[c]);
      nd.amax = std::max<double>(nd.amax, g_.areap[c]);
    }
    const int id = static_cast<int>(nodes_.size());
    nodes_.push_back(nd);
    if (hi - lo > kLeaf) {
      const bool along_x = nd.xmax - nd.xmin >= nd.ymax - nd.ymin;
      const int mid = lo + (hi - lo) / 2;
      auto first = order_.begin();
      std::nth_element(first + lo, first + mid, first + hi, [&](int a, int b) {
        return along_x ? g_.x[a] < g_.x[b] : g_.y[a] < g_.y[b];
      });
      const int l = build(lo, mid);
      const int r = build(mid, hi);
      nodes_[static_cast<std::size_t>(id)].left = l;
      nodes_[static_cast<std::size_t>(id)].right = r;
    }
    return id;
  }

  // Upper bound of the pair terms of the current cell with the cells of a node. Every
  // operation is monotone in its arguments and correctly rounded, so the bound computed
  // holds for the computed pair terms too.
  double bound(const KdNode& nd) const {
    const double num = std::max(ai_ - nd.amin, nd.amax - ai_);
    if (!(num > 0.0)) return 0.0;
    const double dx = std::max({0.0, nd.xmin - xi_, xi_ - nd.xmax});
    const double dy = std::max({0.0, nd.ymin - yi_, yi_ - nd.ymax});
    const double d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0.0)) return std::numeric_limits<double>::infinity();
    return num / std::sqrt(std::min(ai_, nd.amin)) / d;
  }

  void visit(int id) const {
    const KdNode& nd = nodes_[static_cast<std::size_t>(id)];
    if (bound(nd) <= best_) return;
    if (nd.left < 0) {
      for (int q = nd.lo; q < nd.hi; ++q) {
        const int k = order_[static_cast<std::size_t>(q)];
        if (k == i_) continue;
        best_ = std::max(best_, pair_term(ai_, g_.areap[k], xi_ - g_.x[k], yi_ - g_.y[k]));
      }
      return;
    }
    // The child with the larger bound first, so that the other is more often skipped.
    const double bl = bound(nodes_[static_cast<std::size_t>(nd.left)]);
    const double br = bound(nodes_[static_cast<std::size_t>(nd.right)]);
    if (bl >= br) {
      visit(nd.left);
      visit(nd.right);
    } else {
      visit(nd.right);
      visit(nd.left);
    }
  }

  const GridRecord& g_;
  std::vector<int> order_;
  std::vector<KdNode> nodes_;
  mutable double xi_ = 0.0, yi_ = 0.0, ai_ = 0.0, best_ = 0.0;
  mutable int i_ = 0;
};

}  // namespace

void stat_grid_smooth_compute(const GridRecord& g, CellField<real>& s) {
  const KdTree tree(g);
  for (int i = 1; i <= g.ncells; ++i) s[i] = static_cast<real>(tree.search(i, local_term(g, i)));
}

void stat_grid_smooth_pairs(const GridRecord& g, CellField<real>& s) {
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    double v = local_term(g, i);
    for (int k = 1; k <= n; ++k)
      if (k != i)
        v = std::max(v, pair_term(g.areap[i], g.areap[k], static_cast<double>(g.x[i]) - g.x[k],
                                  static_cast<double>(g.y[i]) - g.y[k]));
    s[i] = static_cast<real>(v);
  }
}

}  // namespace qel
