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
