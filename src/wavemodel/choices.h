// Questions the wave model asks of its option choices that span more than one value. The
// options keep the numbers of the option file (see the enums beside WaveOptions); a number
// between or beyond the named values acts as these questions and the code's comparisons
// with the named values say.
#pragma once

#include <array>
#include <string_view>

#include "core/choice.h"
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

// The march's cell types (WaveCellType), by the order of their numbers.

/// A wet cell (every type from `open` up).
constexpr bool cell_wet(WaveCellType t) { return t >= WaveCellType::open; }
/// A wet cell with land beside it across the row, and none behind it (types 4 and 5).
constexpr bool cell_land_across(WaveCellType t) {
  return t == WaveCellType::land_below || t == WaveCellType::land_above;
}
/// A wet cell with land beside it across the row or behind it (types 4 to 9).
constexpr bool cell_beside_land(WaveCellType t) { return t >= WaveCellType::land_below; }
/// A wet cell with land behind it (types 6 to 9): nothing enters it from the column before,
/// and nothing breaks there.
constexpr bool cell_behind_land(WaveCellType t) { return t >= WaveCellType::behind_land_below; }

// The structures file's kinds (WaveStructType): a line of a number below 2 is land, and
// every number from 6 up a porous breakwater; the rows give what each kind of breakwater
// and mound brings.

/// A land, reef or trench feature.
constexpr bool struct_land(WaveStructType t) { return t < WaveStructType::runup; }
/// A porous breakwater (6, 7 and any number above): its depth is raised to the value, and
/// its transmission follows the height over the cell width and the depth without it.
constexpr bool struct_porous(WaveStructType t) { return t >= WaveStructType::porous; }

/// A breakwater's head lines of the structures summary (the kinds the summary counts).
struct WaveBreakwaterRow : ChoiceRow<WaveStructType> {
  std::array<std::string_view, 4> head{};
};
inline constexpr std::array<WaveBreakwaterRow, 3> wave_breakwaters = {{
    {{WaveStructType::floating, {}, "Floating Breakwater"},
     {" ", " *** Floating Breakwater ***", "     (need average draft", "      < depth & > 0.05 m)"}},
    {{WaveStructType::porous, {}, "Flexible Porous Breakwater"},
     {" ", " *** Flexible Porous Breakwater ***", "     (need without-breakwater", "      depth & > 0.05 m)"}},
    {{WaveStructType::permeable, {}, "Normal Permeable Breakwater"},
     {" ", " *** Normal Permeable Breakwater ***", "     (need without-breakwater", "      depth & > 0.05 m)"}},
}};

/// A porous breakwater that damps a high sea harder: above the height ratio `ratio` the
/// energy is divided by `damp` q^2.
struct WavePorousRow : ChoiceRow<WaveStructType> {
  real ratio = 0, damp = 0;
};
inline constexpr std::array<WavePorousRow, 2> wave_porous_damping = {{
    {{WaveStructType::porous, {}, "Flexible Porous Breakwater"}, 0.9f, 1.25f},
    {{WaveStructType::permeable, {}, "Normal Permeable Breakwater"}, 1.01f, 1.5f},
}};

/// A bottom mound: the depth over a submerged crest (`depth` of the height above the
/// crest), over an emerged crest (the height over `emerged` times the relative freeboard)
/// and the depth cap behind it (`cap` of the height).
struct WaveMoundRow : ChoiceRow<WaveStructType> {
  real depth = 0, emerged = 0, cap = 0;
};
inline constexpr std::array<WaveMoundRow, 2> wave_mounds = {{
    {{WaveStructType::mound_a, {}, "Bottom-mound Breakwater"}, 0.89f, 5.0f, 0.38f},
    {{WaveStructType::mound_b, {}, "Bottom-mound Breakwater"}, 0.73f, 20.0f, 0.27f},
}};
/// A bottom-mound breakwater (4 or 5).
constexpr bool struct_mound(WaveStructType t) { return choice_row(wave_mounds, t) != nullptr; }

}  // namespace qel::wm
