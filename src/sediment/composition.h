// Bed composition of one layer from lognormal size distributions, percentile-diameter
// datasets or fraction datasets, and the class bounds derived from a median-diameter field.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct DiagRecord;
struct GridRecord;
struct SedRecord;

/// Class bounds dlim(1..nsed+1), mm, spaced evenly in ln d from the 0.1 % diameter of the
/// finest median (at least 0.05 mm) to the 98 % diameter of the coarsest median over the
/// active cells 1..ncells of d50 (mm); sigma is the geometric standard deviation. nsed >= 2.
void class_bounds_from_d50_sigma(int ncells, int nsed, const CellField<real>& d50, real sigma, Array1<real>& dlim);

/// Fractions of layer `layer` of pbk (cells 1..ncells) from a lognormal distribution per
/// cell: median d50 (mm) and geometric standard deviation sigma. diam, dlim in mm.
void fractions_from_d50_sigma(int ncells, int nsed, const Array1<real>& diam, const Array1<real>& dlim,
                              const CellField<real>& d50, real sigma, Array3<real>& pbk, int layer);
/// The same with ln sigma = ln sqrt(D84 / D16) per cell.
void fractions_from_d16_d50_d84(int ncells, int nsed, const Array1<real>& diam, const Array1<real>& dlim,
                                const CellField<real>& d16, const CellField<real>& d50, const CellField<real>& d84,
                                Array3<real>& pbk, int layer);
/// The same with ln sigma = 0.61 ln(D90 / D35) per cell.
void fractions_from_d35_d50_d90(int ncells, int nsed, const Array1<real>& diam, const Array1<real>& dlim,
                                const CellField<real>& d35, const CellField<real>& d50, const CellField<real>& d90,
                                Array3<real>& pbk, int layer);

/// Fractions of bed layer L from its given percentile-diameter datasets (read here, kept
/// in the slots), interpolated linearly in the diameter between the bounds dlim (mm).
/// Returns the number of datasets found.
int bed_from_percentiles(SedRecord& s, const GridRecord& g, DiagRecord& d, int layer);
/// Fractions of bed layer L from the datasets "<path>_kk (L)" (or "<path>_kk"), one per class.
void fractions_from_datasets(SedRecord& s, const GridRecord& g, DiagRecord& d, int layer, const std::string& file,
                             const std::string& path);
/// The dataset name of class k in layer L: path + "_kk" + " (L)".
std::string fraction_dataset_name(const std::string& path, int k, int layer);
/// The fatal report of a percentile-diameter dataset that could not be read.
[[noreturn]] void percentile_dataset_error(DiagRecord& d, const std::string& file, const std::string& path);

}  // namespace qel
