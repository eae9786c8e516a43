// The numerical methods' choice settings (advection scheme, linear solver, derivative scheme,
// slope limiter), one row per value: the card words, the summary label and what each choice
// brings with it.
#pragma once

#include <array>

#include "core/choice.h"
#include "numerics/advection.h"
#include "records/derivatives.h"
#include "records/hydro.h"
#include "records/numerics.h"

namespace qel {

/// The higher-order correction an advection scheme adds to its face function.
enum class AdvHigher : int { none, hlpa, nvd };

/// An advection scheme: the face function of the momentum and of the scalar equations, and
/// its higher-order correction (with the NVD weighting function where it is one). Schemes
/// without a correction of their own still take the skewness terms of joint and polygon
/// cells, all but NONE in the momentum equations.
struct AdvectionRow : ChoiceRow<AdvectionScheme> {
  AdvectFace face = AdvectFace::upwind;
  AdvectFace scalar_face = AdvectFace::upwind;
  AdvHigher higher = AdvHigher::none;
  NvdWeight nvd = NvdWeight::gamma;
};
inline constexpr std::array<AdvectionRow, 19> advection_schemes = {{
    {{AdvectionScheme::none, {"NONE"}, "NONE"}, AdvectFace::none},
    {{AdvectionScheme::upwind, {"UPWIND"}, "UPWIND"}},
    {{AdvectionScheme::hybrid, {"HYBRID"}, "HYBRID"}, AdvectFace::hybrid, AdvectFace::hybrid},
    {{AdvectionScheme::powerlaw, {"POWERLAW"}, "POWERLAW"}, AdvectFace::powerlaw, AdvectFace::powerlaw},
    {{AdvectionScheme::exponential, {"EXPONENTIAL"}, "EXPONENTIAL"}, AdvectFace::exponential, AdvectFace::exponential},
    {{AdvectionScheme::hlpa, {"HLPA"}, "HLPA"}, AdvectFace::upwind, AdvectFace::upwind, AdvHigher::hlpa},
    {{AdvectionScheme::gamma, {"GAMMA"}, "GAMMA"}, AdvectFace::upwind, AdvectFace::upwind, AdvHigher::nvd,
     NvdWeight::gamma},
    {{AdvectionScheme::cubista, {"CUBISTA"}, "CUBISTA"}, AdvectFace::upwind, AdvectFace::upwind, AdvHigher::nvd,
     NvdWeight::cubista},
    {{AdvectionScheme::alvsmart, {"ALVSMART"}, "ALVSMART"}, AdvectFace::upwind, AdvectFace::upwind, AdvHigher::nvd,
     NvdWeight::alvsmart},
    {{AdvectionScheme::hoab, {"HOAB"}, "HOAB"}, AdvectFace::upwind, AdvectFace::upwind, AdvHigher::nvd,
     NvdWeight::hoab},
    {{AdvectionScheme::minmod, {"MINMOD"}, "MINMOD"}},
    {{AdvectionScheme::muscl, {"MUSCL"}, "MUSCL"}},
    {{AdvectionScheme::charm, {"CHARM"}, "CHARM"}},
    {{AdvectionScheme::hcus, {"HCUS"}, "HCUS"}},
    {{AdvectionScheme::hquick, {"HQUICK"}, "HQUICK"}},
    {{AdvectionScheme::ospre, {"OSPRE"}, "OSPRE"}},
    {{AdvectionScheme::koren, {"KOREN"}, "KOREN"}},
    {{AdvectionScheme::van_albada, {"VAN_ALBADA"}, "VAN_ALBADA"}},
    {{AdvectionScheme::smart, {"SMART"}, "SMART"}},
}};
/// ADVECTION_SCHEME: whole words; another word is passed over.
inline constexpr ChoiceCard advection_card = choice_card(advection_schemes, 0, ChoiceOther::keep);

/// The row of `scheme`.
inline const AdvectionRow& advection_row(AdvectionScheme scheme) { return *choice_row(advection_schemes, scheme); }

/// Linear solvers.
inline constexpr std::array<ChoiceRow<SolverType>, 9> solver_types = {{
    {SolverType::adi, {"ADI"}, "ADI"},
    {SolverType::gauss_seidel, {"GAUSS-SEIDEL"}, "GAUSS-SEIDEL"},
    {SolverType::gauss_seidel_sor, {"GAUSS-SEIDEL-SOR"}, "GAUSS-SEIDEL-SOR"},
    {SolverType::bicgstab, {"BICGSTAB"}, "BICGSTAB"},
    {SolverType::gmres, {"GMRES"}, "GMRES"},
    {SolverType::hybrid, {"HYBRID"}, "HYBRID"},
    {SolverType::sip, {"SIP"}, "SIP"},
    {SolverType::iccg, {"ICCG"}, "ICCG"},
    {SolverType::iccgstab, {"ICCGSTAB"}, "ICCGSTAB"},
}};
/// MATRIX_SOLVER: whole words; another word is passed over.
inline constexpr ChoiceCard solver_type_card = choice_card(solver_types, 0, ChoiceOther::keep);

/// A derivative scheme, and whether it has no operator builder: the card and the set-up
/// refuse such a scheme (it would run with every gradient 0).
struct DerSchemeRow : ChoiceRow<DerScheme> {
  bool refused = false;
};
inline constexpr std::array<DerSchemeRow, 9> deriv_schemes = {{
    {{DerScheme::hybrid, {}, "HYBRID"}, true},
    {{DerScheme::cbgg, {"CBGG", "CELL-BASED_GREEN-GAUSS", "CELL_BASED_GREEN_GAUSS"}, "CBGG"}},
    {{DerScheme::cbggcr, {"CBGGCR", "CELL-BASED_GREEN-GAUSS_CELL-RECON"}, "CBGGCR"}},
    {{DerScheme::cbggfr, {"CBGGFR", "CELL-BASED_GREEN-GAUSS_FACE-RECON"}, "CBGGFR"}, true},
    {{DerScheme::cbgglr, {"CBGGLR", "CELL-BASED_GREEN-GAUSS_LINEAR"}, "CBGGLR"}, true},
    {{DerScheme::nbgg, {"NBGG", "NODE-BASED_GREEN-GAUSS"}, "NBGG"}, true},
    {{DerScheme::cbwlsfs, {"CBWLSFS", "CELL-BASED_WEIGHTED-LEAST-SQUARES"}, "CBWLSFS"}},
    {{DerScheme::cbwlsns, {"CBWLSNS", "EXTENDED_CELL-BASED_LEAST-SQUARES"}, "CBWLSNS"}, true},
    {{DerScheme::cbfd, {"CBFD", "CELL-BASED_FINITE-DIFFERENCE"}, "CBFD"}},
}};
/// SPATIAL_DERIVATIVE_METHOD: whole words; another word stops the run.
inline constexpr ChoiceCard deriv_scheme_card = choice_card(deriv_schemes);

/// Slope limiters.
inline constexpr std::array<ChoiceRow<SlopeLimiter>, 9> slope_limiters = {{
    {SlopeLimiter::none, {"NONE"}, "NONE"},
    {SlopeLimiter::minmod, {"MINMOD"}, "MINMOD"},
    {SlopeLimiter::van_leer, {"VAN_LEER"}, "VAN_LEER"},
    {SlopeLimiter::van_albada, {"VAN_ALBADA"}, "VAN_ALBADA"},
    {SlopeLimiter::muscl, {"MUSCL"}, "MUSCL"},
    {SlopeLimiter::bj, {"BJ"}, "BJ"},
    {SlopeLimiter::bjv, {"BJV"}, "BJV"},
    {SlopeLimiter::lcd, {"LCD"}, "LCD"},
    {SlopeLimiter::lcdv, {"LCDV"}, "LCDV"},
}};
/// SLOPE_LIMITER: whole words; another word keeps the limiter, with a warning.
inline constexpr ChoiceCard slope_limiter_card = choice_card(slope_limiters, 0, ChoiceOther::keep);

}  // namespace qel
