// Deferred higher-order advection corrections: HLPA and the normalised-variable (NVD)
// schemes, and the skewness terms of joint (telescoping) and polygon cells, for the
// momentum pair (u, v) and for one transported scalar (salinity, sediment).
#pragma once

#include "core/types.h"
#include "numerics/advection.h"
#include "records/grid.h"
#include "records/hydro.h"

namespace qel {

/// What every correction reads besides the transported fields. All face fields are
/// (cell, face 1..nmaxfaces), cell fields 1..ncells_total.
struct AdvCorrInputs {
  const GridRecord& g;
  const FaceField<real>& flux;   ///< m^3/s out of the cell through the face
  const FaceField<real>& acoef;  ///< neighbour coefficients of the equation just assembled
  const CellField<int>& iwet;    ///< 1 wet, 0 dry
  const FaceField<real>& fintp;  ///< linear face weight of the neighbour (0..1)
};

// Every routine subtracts the correction of each face from the explicit source of the
// cell whose outward flux it changes and adds it to the neighbour's (conservative); only
// faces of a wet cell towards an active wet neighbour are corrected. Sources are in the
// units of flux times field (m^3/s times m/s for momentum).

// ---- momentum (u and v share the faces, the coefficients and the upwind choice) ----------

/// HLPA with the far-upwind cell, all-simple grids; faces whose far-upwind cell is a ghost
/// or dry get nothing.
void hoadv_hlpa_mom(const AdvCorrInputs& in, const CellField<real>& u, const CellField<real>& v,
                    CellField<real>& su, CellField<real>& sv);
/// NVD with weighting `fn` and the far-upwind cell, all-simple grids; the far-upwind cell
/// is used whatever it is (ghost and dry cells with their current values).
void hoadv_nvd_mom(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& u,
                   const CellField<real>& v, CellField<real>& su, CellField<real>& sv);
/// Skewness terms of joint cells and of polygon cells not touching a ghost cell (grids not
/// all simple, low-order schemes); gradients in 1/s.
void hoadv_joint_mom_grad(const AdvCorrInputs& in, const CellField<real>& dux,
                          const CellField<real>& duy, const CellField<real>& dvx,
                          const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv);
/// HLPA with the normalised value from the upwind cell's gradient, plus the skewness terms
/// on joint and polygon cells (grids not all simple).
void hoadv_hlpa_mom_grad(const AdvCorrInputs& in, const CellField<real>& u,
                         const CellField<real>& v, const CellField<real>& dux,
                         const CellField<real>& duy, const CellField<real>& dvx,
                         const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv);
/// NVD in gradient form with weighting `fn`, plus the skewness terms (grids not all simple).
void hoadv_nvd_mom_grad(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& u,
                        const CellField<real>& v, const CellField<real>& dux,
                        const CellField<real>& duy, const CellField<real>& dvx,
                        const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv);

// ---- one scalar (the same algorithms; the differences are in the far-upwind tests and in
// ---- the polygon cells next to ghost cells) ------------------------------------------------

/// HLPA with the far-upwind cell, all-simple grids; a ghost or dry far-upwind cell is used
/// with its current value.
void hoadv_hlpa_scal(const AdvCorrInputs& in, const CellField<real>& phi, CellField<real>& su);
/// NVD with the far-upwind cell, all-simple grids; the far-upwind cell must be active and wet.
void hoadv_nvd_scal(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& phi,
                    CellField<real>& su);
/// Skewness terms of joint cells and of every wet polygon cell (ghost neighbours included).
void hoadv_joint_scal_grad(const AdvCorrInputs& in, const CellField<real>& dphix,
                           const CellField<real>& dphiy, CellField<real>& su);
/// HLPA in gradient form plus the skewness terms (grids not all simple).
void hoadv_hlpa_scal_grad(const AdvCorrInputs& in, const CellField<real>& phi,
                          const CellField<real>& dphix, const CellField<real>& dphiy,
                          CellField<real>& su);
/// NVD in gradient form plus the skewness terms (grids not all simple).
void hoadv_nvd_scal_grad(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& phi,
                         const CellField<real>& dphix, const CellField<real>& dphiy,
                         CellField<real>& su);

// ---- selection by the advection scheme (its row in numerics/choices.h) -----------------------

/// The momentum correction of `scheme`: on all-simple grids HLPA or NVD with the far-upwind
/// cell, nothing for the others; on other grids the gradient forms of HLPA and NVD and the
/// joint/polygon skewness terms for every other scheme but NONE (whatever the skewness
/// setting). The gradients are read only where a gradient form runs.
void hoadv_momentum(const AdvCorrInputs& in, AdvectionScheme scheme, const CellField<real>& u,
                    const CellField<real>& v, const CellField<real>& dux,
                    const CellField<real>& duy, const CellField<real>& dvx,
                    const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv);

/// The scalar correction of `scheme`: as the momentum one for HLPA and NVD; for the others
/// (NONE too) the skewness terms only on grids not all simple and with `skewness_correction` on.
void hoadv_scalar(const AdvCorrInputs& in, AdvectionScheme scheme, bool skewness_correction,
                  const CellField<real>& phi, const CellField<real>& dphix,
                  const CellField<real>& dphiy, CellField<real>& su);

/// True when hoadv_scalar reads the field's gradient for this scheme and grid, so the
/// transport step may skip computing it otherwise.
bool hoadv_scalar_needs_gradient(const GridRecord& g, AdvectionScheme scheme, bool skewness_correction);

}  // namespace qel
