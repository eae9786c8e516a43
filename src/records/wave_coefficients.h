// Coefficients the whole wave model shares: depth floors, the height and spectrum
// relations, the calm-wind threshold and the cap on hyperbolic arguments. Each keeps the
// single-precision value the model has always used (the results depend on it bit for bit).
#pragma once

#include "core/types.h"

namespace qel::wm {

// Constants of nature and of the circle, as the model has always rounded them to single
// precision (the record takes its copies from here at every start-up).
/// Gravity (m/s^2).
constexpr real kGravity = 9.806f;
constexpr real kPi = 3.1415927f;
constexpr real kHalfPi = 1.5707964f;
constexpr real kTwoPi = 6.2831855f;
/// Radians per degree.
constexpr real kDegToRad = 0.017453292f;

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
/// Incident heights below this (m) are no sea.
constexpr real kNoSeaHeight = 0.01f;
/// Below this incident height (m) the sea is wind-only: the wind sets the peak direction.
constexpr real kWindOnlyHeight = 0.005f;
/// Smallest zeroth moment a height is taken from (m^2): keeps the square root finite.
constexpr real kTinyM0 = 1e-15f;
/// Largest argument given to sinh and cosh of kh (dimensionless): beyond it the wave is deep
/// and the functions would only overflow.
constexpr real kHyperbolicCap = 10.0f;

// Depths, levels and markers of the input files.
/// Water levels and currents of this magnitude or more are the files' and the steering
/// layer's "no value" (written as -999): a gap in a level row takes the mean of its two
/// neighbours, any other no-value counts as 0.
constexpr real kNoValueMark = 900.0f;
/// Land is taken no higher than 20 m above the still water (depth, m): higher ground
/// changes nothing the waves see.
constexpr real kHighestLand = -20.0f;
/// Depth given to land that states no height of its own: dry cells under the wetting
/// option and land lines without a value (m, 10 m above the water).
constexpr real kLandDepth = -10.0f;
/// A spectrum stamp carries its index in its last five digits and a date before them.
constexpr double kStampSplit = 100000.0;
/// Stamps are held within this magnitude before they are split or converted: far beyond
/// the 12 digits of a date, and still exact as a 64-bit integer.
constexpr double kStampLimit = 1e17;
/// A shift of direction bins taken from a direction is held within this many bins: far
/// beyond any row, and it still converts to an int.
constexpr real kBinShiftLimit = 1e6f;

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
