// Lagrange interpolation in time over a sliding window of a series: the window and its
// weights for one time (plagr_fit) and their application to a value series (plagr_eval).
#pragma once

#include <span>
#include <string_view>

#include "core/types.h"

namespace qel {

struct DiagRecord;

/// Window and weights for the point xi in the ascending series x (x[0] is point 1, n =
/// x.size()). The order used, m = min(n - 1, w.size() - 1, order), is returned; after the
/// call w[k] is the weight of point istart + k (k = 0..m, 1-based istart) and w[m+1..] are
/// 0. istart is the caller's guess (0 or less: none) and returns the start used. Before
/// the first time all weight goes to point 1, after the last to point n. An empty series,
/// an empty weight buffer or two equal times in the window stop the run with an error
/// naming `series`.
int plagr_fit(DiagRecord& d, std::string_view series, std::span<const real> x, real xi,
              std::span<real> w, int order, int& istart);

/// Sum of w[k] * y(istart + k), k = 0..m (y[0] is point 1); 0 when m < 0.
real plagr_eval(std::span<const real> y, std::span<const real> w, int m, int istart);

}  // namespace qel
