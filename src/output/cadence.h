// The cadence test of the text series and statistics: whether a step's time is one of the
// multiples of an output increment.
#pragma once

#include <algorithm>
#include <cmath>

namespace qel {

/// Whether `time_s` lies within the tolerance of a multiple of `increment_s` (s), on
/// either side: the clock adds the working real of the step (3.6 s is 3.5999999 s), so
/// that a multiple is met just before it as often as just after. The tolerance is half a
/// second, or half the step `step_s` when that is shorter, so that one step meets each
/// multiple.
inline bool out_at_multiple(double time_s, double increment_s, double step_s) {
  if (!(increment_s > 0.0)) return false;
  const double r = std::fmod(time_s, increment_s);
  const double d = std::min(std::fabs(r), std::fabs(increment_s - std::fabs(r)));
  const double tol = step_s > 0.0 ? std::min(0.5, 0.5 * step_s) : 0.5;
  return d < tol;
}

/// Whether an increment (s) is a multiple of the step (s) within the same tolerance: when
/// it is not, some of its multiples fall between two steps and are not written.
inline bool out_multiple_of_step(double increment_s, double step_s) {
  return !(step_s > 0.0) || out_at_multiple(increment_s, step_s, step_s);
}

}  // namespace qel
