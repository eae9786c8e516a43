// Coefficients the whole wave model shares: depth floors, the height and spectrum
// relations, the calm-wind threshold and the cap on hyperbolic arguments. Each keeps the
// single-precision value the model has always used (the results depend on it bit for bit).
#pragma once

#include "core/types.h"

namespace qel::wm {

/// Smallest depth a cell or node is taken to have (m): dispersion and the terms that divide
/// by the depth never see less.
constexpr real kMinDepth = 0.01f;
/// A cell shallower than this is land for the march (m).
constexpr real kDryDepth = 0.01f;
/// Depth stored for land in the local frame (m): one value the march knows as land, so
/// that run-up over it can tell land from a dry bed.
constexpr real kLandMarker = -2.0002f;
/// Significant height over the square root of the zeroth moment: Hm0 = 4 sqrt(m0).
constexpr real kHm0PerRootM0 = 4.0f;
/// Significant over root-mean-square height of a Rayleigh sea: Hs = sqrt(2) Hrms.
constexpr real kSqrt2 = 1.4142135f;
/// Wind speeds below this count as calm air (m/s).
constexpr real kCalmWind = 0.1f;
/// Smallest zeroth moment a height is taken from (m^2): keeps the square root finite.
constexpr real kTinyM0 = 1e-15f;
/// Largest argument given to sinh and cosh of kh (dimensionless): beyond it the wave is deep
/// and the functions would only overflow.
constexpr real kHyperbolicCap = 10.0f;

// Solving the row system (Gauss-Seidel and ADI alike).
/// An equation whose diagonal is below this is not swept: its unknown stays 0.
constexpr real kSweptDiagonal = 1e-4f;
/// A system whose starting values are all at or below this has nothing to solve.
constexpr real kNothingToSolve = 1e-20f;
/// Grids finer than this (m) are solved to kFineTolerance, others to kCoarseTolerance
/// (largest relative change of a sweep).
constexpr real kFineGrid = 0.5f;
constexpr real kFineTolerance = 1e-6f;
constexpr real kCoarseTolerance = 1e-3f;
/// A solved action above this is taken as a runaway solve and set to 0.
constexpr real kActionCap = 5000.0f;

}  // namespace qel::wm
