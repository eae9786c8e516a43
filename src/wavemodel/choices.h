// Questions the wave model asks of its option choices that span more than one value. The
// options keep the numbers of the option file (see the enums beside WaveOptions); a number
// between or beyond the named values acts as these questions and the code's comparisons
// with the named values say.
#pragma once

#include "records/wavemodel.h"

namespace qel::wm {

/// The swell and sea parts of view pass 1 are turned by half a turn for pass 2.
constexpr bool parts_turn_with_pass(WaveWetting v) {
  return v == WaveWetting::split_parts || v == WaveWetting::split_all;
}

/// The reflection coefficient of a cell comes from the reflection field (where that is at
/// most 1): every number but 0 and 1, though only numbers above 0 reflect.
constexpr bool reflection_field(WaveReflection r) {
  return r != WaveReflection::none && r != WaveReflection::constant;
}

/// The rows are solved by Gauss-Seidel sweeps (in either order).
constexpr bool gauss_seidel(WaveSolver s) { return s == WaveSolver::gsr || s == WaveSolver::gsm; }

}  // namespace qel::wm
