// Lagrange interpolation in time: window search (forward from the caller's guess, else
// bisection) and the weights of the polynomial through the window's points.
#include "spatial/lagrange.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "core/diag.h"

namespace qel {

int plagr_fit(DiagRecord& d, std::string_view series, std::span<const real> x, real xi,
              std::span<real> w, int order, int& istart) {
  const int n = static_cast<int>(x.size());
  const int nwgt = static_cast<int>(w.size());
  if (n < 1)
    diag_print_error(d, {"Time series has no values: " + std::string(series)});
  if (nwgt < 1)
    diag_print_error(d, {"No room for interpolation weights of time series: " + std::string(series)});
  auto X = [&](int i) { return x[static_cast<std::size_t>(i - 1)]; };
  auto W = [&](int i) -> real& { return w[static_cast<std::size_t>(i - 1)]; };

  const int m = std::max(0, std::min({n - 1, nwgt - 1, order}));

  if (xi < X(1)) {
    std::fill(w.begin(), w.end(), 0.0f);
    W(1) = 1.0f;
    istart = 1;
    return m;
  }
  if (xi > X(n)) {
    std::fill(w.begin(), w.end(), 0.0f);
    W(m + 1) = 1.0f;
    istart = n - m;
    return m;
  }

  int s = 0;
  if (istart >= 1) {
    s = istart;
    while (s <= n - m && X(s + m) < xi) ++s;
    // The bracket is read only for a window that exists (s + m <= n).
    if (!(s <= n - m && X(s) <= xi && xi <= X(s + m))) {
      // Free layout: one blank, then the item; the second item has blanks of its own.
      *d.con.out << " WARNING: Problem calculating starting location in plagr_fit\n"
                 << " " << "  Using Bisection search\n";
      s = 0;
    }
  }
  if (s == 0) {
    if (n - m == 1) {
      s = 1;
    } else {
      int lo = 1, hi = n - m + 1;
      while (hi > lo + 1) {
        const int mid = (lo + hi) / 2;
        if (X(mid) <= xi)
          lo = mid;
        else
          hi = mid;
      }
      s = lo;
    }
  }
  istart = s;

  std::fill(w.begin(), w.end(), 0.0f);
  for (int k = 0; k <= m; ++k) {
    real wk = 1.0f;
    for (int j = 0; j <= m; ++j) {
      if (j == k) continue;
      const real den = X(s + k) - X(s + j);
      if (den == 0.0f)
        diag_print_error(d, {"Time series has two equal times: " + std::string(series),
                             "  Point: " + std::to_string(s + std::min(j, k)) + " and " +
                                 std::to_string(s + std::max(j, k))});
      wk *= (xi - X(s + j)) / den;
    }
    W(k + 1) = wk;
  }
  real sum = 0.0f;
  for (int k = 1; k <= m + 1; ++k) sum += W(k);
  for (int k = 1; k <= nwgt; ++k) W(k) /= sum;
  return m;
}

real plagr_eval(std::span<const real> y, std::span<const real> w, int m, int istart) {
  if (m < 0) return 0.0f;
  real v = 0.0f;
  for (int k = 0; k <= m; ++k)
    v += w[static_cast<std::size_t>(k)] * y[static_cast<std::size_t>(istart + k - 1)];
  return v;
}

}  // namespace qel
