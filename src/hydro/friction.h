// Bottom and wall friction: the friction and bed-stress formulas and the
// friction module: defaults, cards, set-up, summary and the per-update
// friction coefficients, bed shear stress and shear velocity of every cell.
#pragma once

#include <string>
#include <vector>

#include "records/friction.h"
#include "numerics/friction_formulas.h"
#include "core/types.h"
#include "wave_formulas/formulas.h"

namespace qel {

struct Model;
struct CardRefRow;

// ---- formulas, single precision, no state -------------------------------------
// von Karman constant 0.4; h total depth (m), z0 roughness length (m), Cd drag coefficient.

/// -2 log10(x).
real neg_two_log10(real x);
/// dx = x1 - x2, dy = y1 - y2, len = max(|(dx, dy)|, 1e-8), (ex, ey) = s (dx, dy) / len.
void vector_unit_and_norm(real s, real x1, real y1, real x2, real y2, real& dx, real& dy, real& len,
                          real& ex, real& ey);

/// Bed drag (0.4 / (ln(h / z0') - 1))^2, z0' = max(min(z0, h/2), 1e-5); the denominator is
/// kept at least 0.1 in magnitude (pole at h/z0' = e), so z0' = h/2 still gives 1.70.
real drag_from_z0(real z0, real h);
/// z0 = max(h / exp(1 + 0.4 / sqrt(Cd)), 1e-6): inverse of drag_from_z0.
real z0_from_drag(real Cd, real h);
/// n = sqrt(Cd min(hcap, h)^0.3333 / g) (exponent the 32-bit 0.3333, not 1/3).
real manning_from_drag(real g, real Cd, real h, real hcap);
/// Cd = g n^2 / max(min(hcap, h), 0.001 n)^0.3333.
real drag_from_manning(real g, real n, real h, real hcap);

/// Result of a bed-stress formula for one cell.
struct BedStress {
  real U = 0.0f;      ///< current speed used (relative to the wave mass flux where waves act), m/s
  real Ueff = 0.0f;   ///< effective velocity: stress = rhow Cd U Ueff, m/s
  real tau = 0.0f;    ///< mean bed shear stress, Pa
  real ustar = 0.0f;  ///< sqrt(tau / rhow + 1e-15), m/s
};

/// Current alone: U = Ueff = |(u, v)|, tau = rhow Cd U^2.
BedStress current_stress(real rhow, real Cd, real u, real v);
/// QUAD: U = |(u - us, v - vs)|, Ueff = sqrt(wave_fric_coef Uw^2 + U^2), tau = rhow Cd U Ueff.
BedStress wc_stress_quad(real rhow, real Cd, real u, real v, real us, real vs, real Uw,
                         real wave_fric_coef);
/// DATA2 (fixed formula). ustar is set too.
BedStress wc_stress_data2(real rhow, real C, real z0, real u, real v, real us, real vs, real Uw, real T);
/// DATA13 with the coefficient set c.
BedStress wc_stress_data13(const WcCoefs& c, real rhow, real C, real z0, real u, real v, real us,
                           real vs, real Uw, real T, real theta);
/// F84, DSK88, GM79: table wave friction factor, coefficient set c.
BedStress wc_stress_table(const WcCoefs& c, real rhow, real C, real z0, real u, real v, real us,
                          real vs, real Uw, real T, real theta);
/// HT91: drag from its own table at depth h.
BedStress wc_stress_ht91(const WcCoefs& c, real rhow, real h, real z0, real u, real v, real us,
                         real vs, real Uw, real T, real theta);
/// Wave friction factor of DATA2 and DATA13: 0.237 max(A / (30 z0), 0.3)^-0.52 (A the orbital
/// excursion Uw T / 2 pi, m).
real wc_fw_soulsby(real A, real z0);
/// Wave friction factor of the table models: exp of lnfw interpolated linearly in
/// log10(A / z0) between the nodes 2..5 (end segments extended), at most 0.3.
real wc_fw_table(const WcCoefs& c, real A, real z0);
/// HT91 drag coefficient: exp of lnCd interpolated in log10(max(h, 1e-5) / z0), no cap.
real wc_drag_ht91(const WcCoefs& c, real h, real z0);
/// Coefficient set of the parametric models (DATA13 to GM79); QUAD and DATA2 leave c as it is.
void wc_model_coefs_set(WcModel wc_model, WcCoefs& c);

/// Cd x Ueff (m/s) of one cell by the current wc_model (cross-shore boundaries): QUAD with
/// Worb, the other models with Worbrep, T and theta (radians). Writes nothing.
real fric_bed_shear(const FricRecord& fr, real rhow, real h, real Cd, real z0, real u, real v,
                    real us, real vs, real Worb, real Worbrep, real T, real theta);

// ---- module -------------------------------------------------------------------

/// Waves act on the flow: run_mode >= 3 and the wave fields on the flow grid (Whgt, Wper,
/// Wang, Worb, Worbrep, wavediss, wavestrx, wavestry, us, vs) allocated over ncells_total.
bool waves_present(const Model& m);

void fric_default(Model& m);
/// Card reader of the bottom-roughness and wall-friction cards; true when taken.
bool fric_cards(Model& m, const std::string& card);

/// The rows of the friction card table, for the card reference.
std::vector<CardRefRow> fric_card_rows();
/// Allocates the friction arrays the run reads, sets the constant or dataset input, ghost
/// cells and the wave-current coefficients. Needs the grid, the flow, sediment and boundary
/// settings (which fields to hold).
void fric_init(Model& m);
/// Friction fields only some runs hold; a reader set up after fric_init asks for its own.
enum class FricField { mannings_n, taub, ustar };
/// Holds `which` (ncells_total values, 0 until the next friction update; kept current by
/// every update from then on). Held fields stay held.
void fric_keep(Model& m, FricField which);
/// The "Bottom and Wall Friction" summary block.
void fric_print(Model& m);
/// Consistent cfrict, mannings_n, z0 and uv, uelwc, taub, ustar of every active cell from
/// the current flow state (ghosts copied from their first active neighbour); of
/// mannings_n, taub and ustar only those the run holds.
void fric_coefficients(Model& m);
/// fric_coefficients within the outer iterations of a step: the same values, except that
/// the Manning coefficient of the drag method is left for the step's last update when no
/// flux string reads it (nothing else reads it before then).
void fric_iteration_coefficients(Model& m);
/// True when fric_iteration_coefficients would change nothing that the outer iterations
/// read: the drag method with a drag coefficient of exactly 0 in every cell, no waves, no
/// structures, no sediment and no flux string. Its speeds are then read only as 0 times a
/// speed, and the step's last update (fric_coefficients) forms them all.
bool fric_iteration_idle(const Model& m);
/// "Could not find roughness dataset" with the file and path; ends the run.
[[noreturn]] void fric_dataset_error(Model& m, const std::string& file, const std::string& path);

}  // namespace qel
