// Operations of the sediment step: hiding and exposure, the transport capacity, the
// correction-factor tables, fall velocity and adaptation, inflow boundaries, the
// concentration equation, the bed change, the totals and the step report. Each works on the
// model's sediment state; cells are 1-based, size classes 1..nsed.
#pragma once

#include <string>
#include <vector>

#include "core/run_mode.h"
#include "core/types.h"
#include "records/sediment.h"

namespace qel {

struct BndRecord;
struct DiagRecord;
struct FricRecord;
struct GridRecord;
struct HydroRecord;
struct InterpRecord;
struct Model;
struct SedRecord;
struct StructRecord;
struct WaveRecord;

/// The flow, friction and wave fields the capacity formulas and the sediment totals read, as
/// references into the model (sed_context builds it from one).
struct SedContext {
  const GridRecord& grid;
  const HydroRecord& hydro;
  const FricRecord& fric;
  const WaveRecord& waves;
  RunMode run_mode;
};
/// The context over the records of m.
SedContext sed_context(const Model& m);

// ---- hiding and exposure (raw factors; the routine clamps them to [hiding_min, hiding_max])

real hiding_egiazaroff(real dk, real dm);
real hiding_parker(real dk, real d50, real m);
/// WU factor of class k among n classes of diameters d and mixing-layer fractions p (1-based).
real hiding_wu(int n, const real* d, int k, const real* p, real m);
real hiding_ashida_michiue(real dk, real dm);
real hiding_hayashi(real dk, real dm);
/// varsigma of the active cells 1..ncells and every class by hiding_formula; none does nothing.
void sed_hiding(SedRecord& s, int ncells);

// ---- LUND-VOKA capacity

/// Bed stresses (Pa) and friction factors of one cell.
struct LundStresses {
  real tauc = 0, tauwm = 0, tauw = 0, taucwm = 0, taucw = 0;  ///< on the total roughness
  real tauc_g = 0, taucwm_g = 0, taucw_g = 0;                 ///< on grain and transport-layer roughness
  real fc = 0, fw = 0;
};
/// h depth, U current speed, Uw orbital velocity, T period, phi wave-current angle (rad),
/// densities, d50 (m), grav.
LundStresses lund_bed_stresses(real h, real U, real Uw, real T, real phi, real rhos, real rhow, real d50,
                               real grav);
/// Reference concentration cR (volume fraction), mixing coefficient eps (m^2/s) and
/// suspended load qs (m^2/s) of one class.
void lund_susp_load(real h, real U, real Uw, real rhos, real rhow, real dk, real ws, real dstar,
                    const LundStresses& st, real Db, real taucr, real grav, real& cR, real& eps, real& qs);
/// Bed load qb (m^2/s) of one class.
real lund_bed_load(real rhos, real rhow, const LundStresses& st, real taucr, real grav);
/// CtstarP, rsk, cref_ik and eps_ik of every active cell by LUND-VOKA (current-only branch
/// below run mode 3, the stresses of the wave-current branch at and above it).
void sedcap_lund(SedRecord& s, const SedContext& c);
/// The capacity routine of transport_formula; other formulas leave the capacity as it is.
void sed_capacity(SedRecord& s, const SedContext& c);

// ---- correction-factor tables

/// Builds the table of btk_method (1 exponential, 2 Rouse) into s.sedtable.
void sedtable_init(SedRecord& s, BtkMethod method);
/// Bilinear look-up of (x, y) in a table of method 1 (Peclet axis) or 2 (Rouse axis).
real sedtable_lookup(const Array2<real>& t, BtkMethod method, real x, real y);
/// btk and bsk of the active cells 1..n by btk_method 1 or 2.
void sed_correction_factors(SedRecord& s, int n, const HydroRecord& hydro, const FricRecord& fr);

// ---- fall velocity and adaptation

/// alphat of every active cell (and the lengths of the total methods 5 and 6).
void sed_fall_adapt(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, const FricRecord& fric);

// ---- boundaries

/// Inflow capacities of the ghost cells of every boundary string, then the sediment flux
/// strings' (which print their totals).
void sed_inflow_bc(SedRecord& s, const GridRecord& g, const BndRecord& b, const HydroRecord& hydro, DiagRecord& d);
/// Ghost cells of the boundary strings take the bed change and bed of their cells.
void sed_bnd_ghost(SedRecord& s, GridRecord& g, const BndRecord& b);

// ---- concentration equation of one size class

/// Assembles su, sp, acoef of class k in the flow state's shared arrays; phi holds the
/// class's concentrations (dry neighbours get their wet cell's value).
void sed_conc_coefs(Model& m, int k, CellField<real>& phi);
/// Assembly, higher-order correction, boundaries, structures, solve, clip, residuals and
/// gradients of class k, on Ctk(:, k).
void sed_conc_solve(Model& m, int k);

// ---- bed change

/// dzb of the active cells 1..n from the exchange of the single class over the step dt (s).
void bed_change_single(SedRecord& s, int n, real dt);
/// Bed of cell i (1-based) after the step's change: zb1 + zb_rem1 + dzb summed in double,
/// zb its single-precision rounding and zb_rem the rest (m).
void bed_from_change(SedRecord& s, CellField<real>& zb, int i);
/// Capacities of the hard-bottom cells whose bed would fall below the hard bottom, times 0.7.
void hardbottom_damp(SedRecord& s);

// ---- hard bottom, bed slope and avalanching

/// hardbottom (m, -999 where none), hardbottom_cells and hardbottom_on from the dataset,
/// then the structure crests.
void hardbottom_init(SedRecord& s, const GridRecord& g, const StructRecord& st, DiagRecord& d);
/// varsigma of every cell with a current, by Dey's slope factor (then clamped to the
/// hiding limits).
void sed_bedslope_dey(SedRecord& s, const GridRecord& g, const HydroRecord& hydro);
/// CtstarP and rsk of every cell with a current, by Bailard's slope terms.
void sed_bedslope_bailard(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, const FricRecord& fric);
/// Sb of every class from the down-slope bed-load diffusion (overwrites Sb).
void sed_bedslope_diffusion(SedRecord& s, const GridRecord& g, HydroRecord& hydro, const InterpRecord& interp,
                            const BndRecord& b);
/// Moves bed from the higher to the lower cell of every face steeper than the angle of
/// repose; zb, dzb (and dzbk) follow.
void bed_avalanche(SedRecord& s, GridRecord& g, DiagRecord& d);

// ---- totals and reports

/// Ct, Ctstar, rs and the total-load rates qtx, qty (with the wave term) of the active cells.
void sed_total_load_sums(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, const WaveRecord& w);
/// The step report line (without printing it).
std::string sed_step_report_line(const SedRecord& s, const GridRecord& g, const HydroRecord& hydro);
void sed_step_report(const SedRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d);
/// The labelled dump of cell i, class k (without the leading blank line).
std::vector<std::string> sed_nan_dump_lines(const SedRecord& s, const SedContext& c, int i, int k);
/// The dump, after a blank line, to the console and the diagnostics file.
void sed_nan_dump(const SedRecord& s, const SedContext& c, DiagRecord& d, int i, int k);
/// The iteration report line: iteration and largest residual (and bed-fraction change).
std::string sed_iter_line(int iter, real res, bool two_values, real pbk_err);

// ---- sediment budget

/// Sizes the budget records (0..nsed) with zero sums.
void sed_budget_init(SedRecord& s);
/// Budget of the step (m^3): water column, bed and boundary strings, added to the running
/// sums; writes the budget block to the console and the diagnostics file.
void sed_balance_log(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d);
/// The budget block as sed_balance_log writes it, from the records as they stand.
std::vector<std::string> sed_balance_lines(const SedRecord& s);
/// Moves part of the erosion of wet cells to their higher dry neighbours (dzb and zb of
/// active cells 1..ncells), keeping the volume; reports what it moved.
void sed_dry_erosion(SedRecord& s, GridRecord& g, const HydroRecord& hydro, DiagRecord& d);

}  // namespace qel
