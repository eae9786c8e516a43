// Linear wave theory for the tests that check the wave model against known answers.
#pragma once

#include <cmath>

namespace qel::testsupport {

/// Still-water wave number (1/m) of frequency f (Hz) at depth h (m), by bisection of
/// the dispersion relation omega^2 = g k tanh(k h).
inline double wave_number(double f, double h) {
  const double omega = 2 * M_PI * f;
  double lo = 1e-6, hi = 20;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    (9.806 * mid * std::tanh(mid * h) < omega * omega ? lo : hi) = mid;
  }
  return lo;
}

/// Still-water group speed (m/s) of frequency f (Hz) at depth h (m).
inline double group_speed(double f, double h) {
  const double k = wave_number(f, h), kh = k * h;
  return 0.5 * (2 * M_PI * f / k) * (1 + 2 * kh / std::sinh(2 * kh));
}

}  // namespace qel::testsupport
