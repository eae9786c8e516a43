// The hydrodynamic module's choice settings (with bottom friction), one row per value: the
// card words, the summary label and what each choice brings with it.
#pragma once

#include <array>

#include "core/choice.h"
#include "records/friction.h"
#include "records/hydro.h"

namespace qel {

/// A turbulence model with the coefficients it reads besides the constant viscosity.
struct TurbulenceRow : ChoiceRow<TurbulenceModel> {
  bool bottom_coef = false;  ///< visc_bottom_coef, the current bottom shear
  bool horiz_coef = false;   ///< visc_horiz_coef, the current horizontal shear
};
inline constexpr std::array<TurbulenceRow, 6> turbulence_models = {{
    {{TurbulenceModel::constant, {"CONSTANT"}, "CONSTANT"}, false, false},
    {{TurbulenceModel::falconer, {"FALCONER"}, "FALCONER"}, false, false},
    {{TurbulenceModel::parabolic, {"PARABOLIC"}, "PARABOLIC"}, true, false},
    {{TurbulenceModel::subgrid_wu, {"SUBGRID-WU", "SUBGRID_WU"}, "SUBGRID-WU"}, true, true},
    {{TurbulenceModel::mixing_length, {"MIXING-LENGTH", "MIXING_LENGTH", "MIXING"}, "MIXING-LENGTH"}, true, true},
    {{TurbulenceModel::subgrid, {"SUBGRID", "SUBGRID-V2"}, "SUBGRID"}, true, true},
}};
/// TURBULENCE_MODEL: another word takes the subgrid model, with a warning.
inline constexpr ChoiceCard turbulence_card =
    choice_card(turbulence_models, 0, ChoiceOther::take, TurbulenceModel::subgrid);

// ---- numerical methods ---------------------------------------------------------------------

/// A solution scheme; the explicit ones are known and refused (only the implicit scheme has
/// a time step in this model).
struct SolutionSchemeRow : ChoiceRow<SolutionScheme> {
  bool refused = false;
};
inline constexpr std::array<SolutionSchemeRow, 3> solution_schemes = {{
    {{SolutionScheme::implicit, {"IMPLICIT"}, "IMPLICIT"}},
    {{SolutionScheme::explicit_, {"EXPLICIT"}, "EXPLICIT"}, true},
    {{SolutionScheme::semi_implicit, {"SEMI-IMPLICIT"}, "SEMI_IMPLICIT"}, true},
}};
/// SOLUTION_SCHEME: the first three letters count; another word is passed over.
inline constexpr ChoiceCard solution_scheme_card = choice_card(solution_schemes, 3, ChoiceOther::keep);

/// The temporal scheme TEMPORAL_SCHEME chooses, by the implicit weight it sets: the value is
/// the weight.
enum class TemporalScheme : int { two_level = 0, three_level = 1 };
inline constexpr std::array<ChoiceRow<TemporalScheme>, 2> temporal_schemes = {{
    {TemporalScheme::two_level, {"TWO-LEVEL"}, "TWO-LEVEL"},
    {TemporalScheme::three_level, {"THREE-LEVEL"}, "THREE-LEVEL"},
}};
/// TEMPORAL_SCHEME: whole words; another word takes two levels.
inline constexpr ChoiceCard temporal_scheme_card =
    choice_card(temporal_schemes, 0, ChoiceOther::take, TemporalScheme::two_level);

/// Riemann solvers of the explicit schemes (printed only).
inline constexpr std::array<ChoiceRow<RiemannSolver>, 3> riemann_solvers = {{
    {RiemannSolver::roe, {"ROE"}, "ROE"},
    {RiemannSolver::hll, {"HLL"}, "HLL"},
    {RiemannSolver::hllc, {"HLLC"}, "HLLC"},
}};
/// RIEMANN_SOLVER: whole words; another word is passed over.
inline constexpr ChoiceCard riemann_solver_card = choice_card(riemann_solvers, 0, ChoiceOther::keep);

/// Coriolis approximations.
inline constexpr std::array<ChoiceRow<CoriolisPlane>, 2> coriolis_planes = {{
    {CoriolisPlane::f_plane, {"F-PLANE"}, "F-PLANE"},
    {CoriolisPlane::beta_plane, {"B"}, "BETA-PLANE"},
}};
/// CORIOLIS_APPROXIMATION (read in capitals): a word beginning with B is the beta plane,
/// any other the f plane.
inline constexpr ChoiceCard coriolis_card =
    choice_card(coriolis_planes, kChoiceHead, ChoiceOther::take, CoriolisPlane::f_plane);

// ---- bottom friction ---------------------------------------------------------------------

/// A bottom roughness input method: its words on BOTTOM_ROUGHNESS_METHOD (`words`) and on
/// BOTTOM_FRICTION_INPUT (`input_words`), and the field that a constant or a dataset of the
/// method fills (none: the method reads neither).
struct FricMethodRow : ChoiceRow<FricMethod> {
  ChoiceWords input_words{};
  CellField<real> FricRecord::*input = nullptr;
  bool height = false;  ///< the input is a roughness height ks: z0 = max(ks, 1e-5 m) / 30
};
inline constexpr std::array<FricMethodRow, 5> fric_methods = {{
    {{FricMethod::dynamic, {"DYNAMIC", "AUTOMATIC"}, "DYNAMIC"}, {"DYNAMIC"}},
    {{FricMethod::drag, {"COEFFICIENT", "FRICTION_COEFFICIENT"}, "DRAG_COEF"}, {"DRAG_COEF"}, &FricRecord::cfrict},
    {{FricMethod::manning, {"MANNINGS"}, "MANNING_COEF"}, {"MANNING_COEF"}, &FricRecord::mannings_n},
    {{FricMethod::roughness, {"ROUGHNESS", "ROUGHNESS_HEIGHT", "HEIGHT"}, "ROUGHNESS_HEIGHT"},
     {"ROUGHNESS_HEIGHT"}, &FricRecord::z0, true},
    {{FricMethod::linear, {"LINEAR_FRICTION_COEFFICIENT"}, "LINEAR_FRICTION_COEFFICIENT"}},
}};
/// BOTTOM_ROUGHNESS_METHOD: whole words; another word stops the run.
inline constexpr ChoiceCard fric_method_card = choice_card(fric_methods);
/// BOTTOM_FRICTION_INPUT: whole words; another word is passed over.
inline constexpr ChoiceCard fric_input_card =
    choice_card(fric_methods, 0, ChoiceOther::keep, FricMethod{}, &FricMethodRow::input_words);

/// A wave-current mean bed-stress model, and whether it reads the wave bottom friction
/// coefficient.
struct WcModelRow : ChoiceRow<WcModel> {
  bool wave_fric_coef = false;
};
inline constexpr std::array<WcModelRow, 7> wc_models = {{
    {{WcModel::quad, {"QUAD"}, "QUAD"}, true},
    {{WcModel::data2, {"DATA2"}, "DATA2"}},
    {{WcModel::data13, {"DATA13"}, "DATA13"}},
    {{WcModel::ht91, {"HT91"}, "HT91"}},
    {{WcModel::f84, {"F84"}, "F84"}},
    {{WcModel::dsk88, {"DSK88"}, "DSK88"}},
    {{WcModel::gm79, {"GM79"}, "GM79"}},
}};
/// WAVE-CURRENT_MEAN_STRESS: whole words; another word is passed over.
inline constexpr ChoiceCard wc_model_card = choice_card(wc_models, 0, ChoiceOther::keep);

/// A ripple predictor: its words on RIPPPLE_METHOD (`words`) and on
/// TRANSPORT_ROUGHNESS_METHOD (`transport_words`). The two cards read SOULSBY_WHITEHOUSE
/// differently: the first as its own predictor, the second as RAUDKIVI's.
struct RippleMethodRow : ChoiceRow<RippleMethod> {
  ChoiceWords transport_words{};
};
inline constexpr std::array<RippleMethodRow, 4> ripple_methods = {{
    {{RippleMethod::soulsby, {"SOULSBY"}, "SOULSBY"}, {"SOULSBY"}},
    {{RippleMethod::raudkivi, {"RAUDKIVI"}, "RAUDKIVI"}, {"RAUDKIVI", "SOULSBY_WHITEHOUSE", "SOULSBY-WHITEHOUSE"}},
    {{RippleMethod::van_rijn, {"VAN_RIJN"}, "VAN_RIJN"}},
    {{RippleMethod::soulsby_whitehouse, {"SOULSBY_WHITEHOUSE", "SOULSBY-WHITEHOUSE"}, "SOULSBY_WHITEHOUSE"}},
}};
/// RIPPPLE_METHOD: whole words; another word stops the run.
inline constexpr ChoiceCard ripple_method_card = choice_card(ripple_methods);
/// TRANSPORT_ROUGHNESS_METHOD: whole words; another word stops the run.
inline constexpr ChoiceCard transport_roughness_card =
    choice_card(ripple_methods, 0, ChoiceOther::stop, RippleMethod{}, &RippleMethodRow::transport_words);

}  // namespace qel
