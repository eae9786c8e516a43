// Linear dispersion relation of surface gravity waves on an ambient current; shared by
// the wave model's row solver and the flow-side wave functions.
#pragma once

#include "core/types.h"

namespace qel {

/// Solves (omega - k U_theta)^2 = g k tanh(k h) with g = 9.806 for one wave component:
/// direction theta (radians, from the x axis of the current's frame), depth h (m; floored
/// at 0.01 m here, so a flow-side caller gets finite values), current (u, v) (m/s) and
/// absolute angular frequency omega (rad/s). Writes phase speed c and group speed cg
/// (m/s, relative to the current), intrinsic frequency sigma (rad/s) and wave number k
/// (rad/m). Where no current-corrected root is accepted (no convergence, blocking) the
/// no-current values are returned, sigma = omega. Single precision throughout.
void wave_dispersion_current(real theta, real h, real u, real v, real omega, real& c, real& cg,
                             real& sigma, real& k);

}  // namespace qel
