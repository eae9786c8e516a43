// Bottom and wall friction: the card settings, the wave-current coefficient set
// and the per-cell friction arrays (active cells, then ghost cells).
#pragma once

#include <array>
#include <string>

#include "core/types.h"

namespace qel {

/// Bottom roughness input methods (rows in hydro/choices.h). BED_FRICTION_COEF stores any
/// integer, and a value without a name selects no conversion.
enum class FricMethod : int {
  dynamic = 0,    ///< z0 = 1e-5 m (hydraulically smooth), drag from z0
  drag = 1,       ///< drag coefficient given
  manning = 2,    ///< Manning coefficient given
  roughness = 3,  ///< roughness height ks given (z0 = ks / 30)
  linear = 4,     ///< linear friction coefficient (m/s per m of depth), constant only
};

/// Wave-current mean bed-stress models (rows in hydro/choices.h).
enum class WcModel : int { quad = 1, data2 = 2, data13 = 3, ht91 = 4, f84 = 5, dsk88 = 6, gm79 = 7 };

/// Ripple (or transport roughness) predictor of the dynamic method; stored only.
enum class RippleMethod : int { soulsby = 1, raudkivi = 2, van_rijn = 3, soulsby_whitehouse = 4 };

/// Card settings of the friction module (defaults of fric_default).
struct FricSettings {
  FricMethod fric_method = FricMethod::dynamic;
  bool fric_constant = false;  ///< fric_value rather than a dataset
  real fric_value = 0.0f;      ///< drag coef., Manning n, ks (m) or linear coefficient
  std::string fric_file;       ///< friction dataset file
  std::string fric_path;       ///< dataset path inside fric_file
  WcModel wc_model = WcModel::quad;
  real wave_fric_coef = 0.65f;  ///< wave coefficient of QUAD
  bool bbl_streaming = false;
  bool wall_friction = true;      ///< wall friction at faces between wet and dry cells
  real wall_fric_factor = 1.0f;   ///< wall roughness length = factor * z0 of the cell
  bool bedslope_friction = false;
  RippleMethod ripple_method = RippleMethod::soulsby;
  real ripple_scale = 1.0f, dune_scale = 1.0f, grain_scale = 1.0f, transport_scale = 1.0f;
};

/// Coefficient set of the parametric wave-current models, DATA13 to GM79 (wc_model_coefs_set).
struct WcCoefs {
  real J = 0.0f;
  std::array<real, 4> b{}, p{}, q{};  ///< b1..b4, p1..p4, q1..q4 as [0..3]
  std::array<real, 4> lnfw{};         ///< ln fw at log10(A/z0) = 2, 3, 4, 5 (HT91, F84, DSK88, GM79)
  std::array<real, 4> lnCd{};         ///< ln Cd at log10(h/z0) = 2, 3, 4, 5 (HT91 only)
};

struct FricRecord {
  FricSettings set;
  WcCoefs wc;

  // Per cell, 1..ncells_total (allocated by fric_init); a field the run's options do not
  // read is empty.
  CellField<real> cfrict;                ///< drag coefficient (bed stress rhow cfrict U Ueff)
  /// Manning coefficient, s/m^(1/3): the Manning method, flux strings, sediment, output
  CellField<real> mannings_n;
  CellField<real> z0;                    ///< bed roughness length, m
  CellField<real> uelwc;                 ///< effective velocity of the quadratic friction, m/s
  CellField<real> taub;                  ///< mean bed shear stress, Pa: sediment, output
  /// Bed shear velocity, m/s: sediment, the eddy viscosity of every model but the constant
  /// one and Falconer's
  CellField<real> ustar;
  /// sqrt(1 + dzbx^2 + dzby^2), 1 until bed change: bed-slope friction only (elsewhere 1)
  CellField<real> bedslope_fric_factor;
  /// Implicit bottom-friction term, m^3/s: the implicit scheme with the wave mass flux, whose
  /// forcing along the boundary strings reads it
  CellField<real> bed_fric_term;
  CellField<real> bed_fric_term_exp;     ///< allocated for the other schemes; nothing reads it
  /// Bedform roughness heights (m), dynamic method only; output, never computed here.
  CellField<real> rough_ripple, rough_megaripple, rough_dune, rough_grain, rough_transport;

  /// Ghost cell g = ncells + j takes the friction of active cell ghost_src[j] (0: none).
  Array1<int> ghost_src;
};

}  // namespace qel
