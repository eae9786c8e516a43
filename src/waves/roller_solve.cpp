// Surface roller on the wave grid after a wave run: the steady roller energy balance by an
// explicit pseudo-time iteration, its dissipation and stresses added to the wave fields,
// and the roller datasets appended to the wave model-data file.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "records/hydro.h"
#include "records/steering.h"
#include "wavemodel/context.h"
#include "records/wavemodel.h"
#include "records/waves.h"
#include "waves/waves.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

constexpr real kPi = 3.1415927f;

/// "   kkkk  e.eeeE-xx": the sweep and the error of one progress line.
std::string progress_line(int k, real err) { return "   " + ftext::I(k, 4) + "  " + ftext::ES(err, 12, 3); }

// Only reports. The caller returns straight after it, before the roller is added to the wave
// fields, so their dissipation and forcing stay as they were. The finished line is included
// because the normal closing message is then not reached.
void roller_divergent(DiagRecord& d) {
  diag_print_warning(d, {"Roller Model Divergent", "  Roller Stresses Ignored", "*** Roller Finished ****"});
}

/// Difference quotients of the roller energy flux at (i, j) by the chosen scheme.
struct FluxQuotients {
  // Held by reference: the quotients see the energy as the running sweep changes it, so a cell
  // visited later already uses the new values of its earlier neighbours.
  const SteerRecord& st;
  const WaveRecord& w;
  int ni, nj;
  RollerScheme scheme;
  // Pseudo-time step, used by the Lax branches alone.
  real dt;

  real q(int i, int j) const { return w.roller_cx(i, j) * w.roller_energy(i, j); }
  real p(int i, int j) const { return w.roller_cy(i, j) * w.roller_energy(i, j); }

  real fx(int i, int j) const {
    const real cx = w.roller_cx(i, j);
    switch (scheme) {
      case RollerScheme::lax:
        // Central flux difference less a second-difference term proportional to dt, which damps
        // the oscillations a plain central difference allows in an explicit step.
        return (q(i + 1, j) - q(i - 1, j)) / st.wg_dxc[i] -
               0.5f * dt *
                   (w.roller_cx(i + 1, j) * q(i + 1, j) - 2.0f * cx * q(i, j) + w.roller_cx(i - 1, j) * q(i - 1, j)) /
                   (st.wg_dxf[i + 1] * st.wg_dxf[i]);
      case RollerScheme::upwind2:
        if (cx > 0.0f) {
          // Three points on the upstream side give second order: fluxes 10, 20, 30 at a spacing of
          // 10 give (90 - 80 + 10) / 20 = 1. At i = 2 the point i - 2 would lie outside the grid,
          // so two points are used.
          if (i > 2) return (3.0f * q(i, j) - 4.0f * q(i - 1, j) + q(i - 2, j)) / (2.0f * st.wg_dxf[i]);
          return (q(i, j) - q(i - 1, j)) / st.wg_dxf[i];
        }
        if (i < ni - 1) return (4.0f * q(i + 1, j) - 3.0f * q(i, j) - q(i + 2, j)) / (2.0f * st.wg_dxf[i]);
        return (q(i + 1, j) - q(i, j)) / st.wg_dxf[i + 1];
      default:  // RollerScheme::upwind1
        if (cx > 0.0f) return (q(i, j) - q(i - 1, j)) / st.wg_dxf[i];
        if (cx < 0.0f) return (q(i + 1, j) - q(i, j)) / st.wg_dxf[i + 1];
        return 0.0f;
    }
  }

  real fy_upwind1(int i, int j) const {
    const real cy = w.roller_cy(i, j);
    // The sweep covers j = 1 and j = nj, unlike the edge columns in i, so the upstream neighbour
    // can be missing here; the quotient is then 0.
    if (j > 1 && cy > 0.0f) return (p(i, j) - p(i, j - 1)) / st.wg_dyf[j];
    if (j < nj && cy <= 0.0f) return (p(i, j + 1) - p(i, j)) / st.wg_dyf[j + 1];
    return 0.0f;
  }

  real fy(int i, int j) const {
    const real cy = w.roller_cy(i, j);
    switch (scheme) {
      case RollerScheme::lax:
        if (j > 1 && j < nj)
          return (p(i, j + 1) - p(i, j - 1)) / st.wg_dyc[j] -
                 0.5f * dt *
                     (w.roller_cy(i, j + 1) * p(i, j + 1) - 2.0f * cy * p(i, j) + w.roller_cy(i, j - 1) * p(i, j - 1)) /
                     (st.wg_dyf[j + 1] * st.wg_dyf[j]);
        return fy_upwind1(i, j);
      case RollerScheme::upwind2:
        if (cy > 0.0f) {
          if (j > 2) return (3.0f * p(i, j) - 4.0f * p(i, j - 1) + p(i, j - 2)) / (2.0f * st.wg_dyf[j]);
          if (j == 2) return (p(i, j) - p(i, j - 1)) / st.wg_dyf[j];
          return 0.0f;
        }
        if (j < nj - 1) return (4.0f * p(i, j + 1) - 3.0f * p(i, j) - p(i, j + 2)) / (2.0f * st.wg_dyf[j]);
        if (j == nj - 1) return (p(i, j + 1) - p(i, j)) / st.wg_dyf[j + 1];
        return 0.0f;
      default:  // RollerScheme::upwind1
        return fy_upwind1(i, j);
    }
  }
};

}  // namespace

void roller_solve(SteerRecord& st, WaveRecord& w, const HydroSettings& s, const WaveContext& ctx) {
  const int ni = st.wg.wave_ni, nj = st.wg.wave_nj;
  const real grav = s.grav;
  // hdry = 0.005 gives 0.05, hdry = 0.02 gives 0.1. The same depth serves as the mask limit, the
  // floor of the wave speed and the width of the stress taper.
  const real hmin = std::max(5.0f * s.hdry, 0.05f);

  diag_print_message(ctx.diag, {"", "*** Starting Roller ****"});
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const real h = st.wg_depth(i, j), H = st.wg_whgt(i, j);
      w.roller_mask(i, j) = (h > hmin && H > 1e-6f) ? 1 : 0;
      // Shallow-water wave speed. The depth floor keeps it positive on dry cells, which also take
      // part in the time-step search below.
      const real c = std::sqrt(grav * std::max(h, hmin));
      w.roller_c(i, j) = c;
      w.roller_cx(i, j) = c * st.wg_wunitx(i, j) + st.wg_ucur(i, j);
      w.roller_cy(i, j) = c * st.wg_wunity(i, j) + st.wg_vcur(i, j);
    }
  real dmin = 1e20f;
  // Finds the shortest crossing time of a cell: a spacing of 10 at speed 5 gives 2, and a Courant
  // number of 0.5 then makes dt = 1.
  for (int i = 1; i <= ni - 1; ++i)
    for (int j = 1; j <= nj; ++j)
      dmin = std::min(dmin, std::min(st.wg_dxf[i], st.wg_dyf[j]) / std::max(w.roller_c(i, j), 0.1f));
  const real dt = w.roller_courant * dmin;
  diag_print_message(ctx.diag, {"Iteration  Error"});

  const FluxQuotients fq{st, w, ni, nj, w.roller_scheme, dt};
  const real beta = w.roller_diss_coef, eff = w.roller_efficiency, tol = w.roller_tolerance;
  real err = 0.0f, err_ref = 0.0f;
  int k = 1;
  for (;; ++k) {
    real sum = 0.0f;
    // Columns 1 and ni are not swept: they keep the zero energy set by roller_init and supply the
    // i - 1 and i + 1 neighbours that fx reads without a bounds test.
    for (int i = 2; i <= ni - 1; ++i)
      for (int j = 1; j <= nj; ++j) {
        if (w.roller_mask(i, j) != 1) continue;
        const real Fx = fq.fx(i, j), Fy = fq.fy(i, j);
        real& E = w.roller_energy(i, j);
        const real D = grav * beta * E / w.roller_c(i, j);
        w.roller_diss(i, j) = D;
        // Breaking input less flux divergence and roller dissipation. In the steady state this is
        // zero, so the size of dE doubles as the error measure.
        const real dE = dt * (eff * st.wg_wavediss(i, j) - Fx - D - Fy);
        sum += dE * dE;
        // Energy may not go negative where the losses exceed the store; the error sum has already
        // taken the unclamped change.
        E = std::max(E + dE, 0.0f);
      }
    // Averaged over the whole grid, masked and edge cells included: 4 cells changing by 0.5 on a
    // 10 by 10 grid give sqrt(1 / 100) = 0.1.
    err = std::sqrt(sum / static_cast<real>(ni * nj));
    // An overflowing sweep never compares as growing: without this it would run to the
    // sweep limit and hand non-numbers to the wave fields as a converged roller.
    if (!std::isfinite(err)) {
      diag_print_message(ctx.diag, {progress_line(k, err)});
      roller_divergent(ctx.diag);
      return;
    }
    if (k == 1) {
      diag_print_message(ctx.diag, {progress_line(k, err)});
      err_ref = err;
    } else if (k >= 20) {
      const real change = std::fabs(err - err_ref);
      // The change is taken against the reference of sweep 1 or of the last 50th sweep, not the
      // previous sweep: err_ref = 0.200 and err = 0.199 differ by about 0.5 percent and end the
      // loop.
      if (err < tol || change < 1e-6f || change / std::max(err, tol) < 0.01f) break;
      if (k % 50 == 0) {
        diag_print_message(ctx.diag, {progress_line(k, err)});
        // Reached only when err differs from the reference by at least 1 percent, so a larger
        // value means real growth since then.
        if (err > err_ref) {
          roller_divergent(ctx.diag);
          return;
        }
        err_ref = err;
      }
    }
    // Past the sweep limit the last field is taken as it stands.
    if (k + 1 > 1000) {
      // The closing progress line then shows 1001, which tells this exit from convergence in sweep
      // 1000.
      ++k;
      break;
    }
  }
  diag_print_message(ctx.diag, {progress_line(k, err)});

  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      // Added only after the loop, because the sweeps read wg_wavediss as their source. The sums
      // are made in place, so a second call on the same wave fields would count the roller twice.
      st.wg_wavediss(i, j) += w.roller_diss(i, j);
      const real E = w.roller_energy(i, j), cx = st.wg_wunitx(i, j), cy = st.wg_wunity(i, j);
      // All three components must be complete before the next loop, which reads neighbouring
      // cells. Direction (0.6, 0.8) with E = 100 gives 36, 64 and 48.
      w.roller_sxx(i, j) = E * cx * cx;
      w.roller_syy(i, j) = E * cy * cy;
      w.roller_sxy(i, j) = E * cx * cy;
    }
  const real rhow = s.rhow;
  for (int i = 1; i <= ni; ++i) {
    // At an edge the cell stands in for its missing neighbour, so the difference spans one gap, as
    // the end values of dxc and dyc do.
    const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
    for (int j = 1; j <= nj; ++j) {
      const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
      // The stress fades out over the shallowest water instead of jumping at the mask edge.
      const real t = std::min(std::max(st.wg_depth(i, j) - hmin, 0.0f), hmin);
      // Gives 0 up to depth hmin, 0.5 at 1.5 hmin and 1 from 2 hmin on.
      const real taper = 0.5f - 0.5f * std::cos(kPi * t / hmin);
      const real sx = -(w.roller_sxx(ip, j) - w.roller_sxx(im, j)) / st.wg_dxc[i] -
                      (w.roller_sxy(i, jp) - w.roller_sxy(i, jm)) / st.wg_dyc[j];
      const real sy = -(w.roller_sxy(ip, j) - w.roller_sxy(im, j)) / st.wg_dxc[i] -
                      (w.roller_syy(i, jp) - w.roller_syy(i, jm)) / st.wg_dyc[j];
      w.roller_strx(i, j) = sx * taper / rhow;
      w.roller_stry(i, j) = sy * taper / rhow;
      st.wg_wavestrx(i, j) += w.roller_strx(i, j);
      st.wg_wavestry(i, j) += w.roller_stry(i, j);
    }
  }
  // Comes after the additions, because the writer takes the total dissipation, roller part
  // included, from wg_wavediss.
  roller_write(st, w, ctx);
  diag_print_message(ctx.diag, {"*** Roller Finished ****", ""});
}

namespace {

/// A console-only stop of the writer: the line, the pause and the end of the run.
[[noreturn]] void write_stop(DiagRecord& d, const std::string& line) {
  diag_console_stop(d, {" " + line, " Press any key to continue."});
}

}  // namespace

void roller_write(const SteerRecord& st, const WaveRecord& w, const WaveContext& ctx) {
  const int ni = st.wg.wave_ni, nj = st.wg.wave_nj;
  const std::size_t n = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
  // x index fastest, then y.
  std::vector<float> energy(n), mag(n), diss(n), stress(2 * n);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      // With ni = 4, cell i = 2, j = 3 lands at 2 * 4 + 1 = 9, and its stress pair at 18 and 19.
      const std::size_t c = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ni) + static_cast<std::size_t>(i - 1);
      const real sx = w.roller_strx(i, j), sy = w.roller_stry(i, j);
      // The file gets half of roller_energy, while the stresses use it whole.
      energy[c] = 0.5f * w.roller_energy(i, j);
      mag[c] = std::sqrt(sx * sx + sy * sy);
      diss[c] = st.wg_wavediss(i, j);
      stress[2 * c] = sx;
      stress[2 * c + 1] = sy;
    }
  // The steering time of the run; with a zero interval (a run at every flow step) the flow time.
  const real time_hrs = st.steer_interval == 0.0f ? ctx.flow_time / 3600.0f
                                                  : static_cast<real>(st.steer_count - 1) * st.steer_interval / 3600.0f;
  // The wave model's model-data output option: the roller datasets go only with option 1.
  if (ctx.wavemodel.wm_xmdf_output != WaveOutputFiles::model_data) return;

  std::ostream& out = *ctx.diag.con.out;
  const std::string name(ftext::trim_right(ctx.wavemodel.files.xmdf));
  xid status = 0;
  XfFileGuard file;
  if (xf_open_file(name, false, file.id, status) < 0 || file.id < 0) {
    file.id = -1;
    if (xf_create_file(name, false, file.id, status) < 0 || file.id < 0) {
      file.id = -1;
      write_stop(ctx.diag, "ERROR CREATING XMDF FILE " + name);
    }
    out << " \n BINARY FILE CREATED: " << name << '\n';
  }
  xid group = -1;
  // write_xmdf uses the same file and group name, so the roller datasets stand beside its own; the
  // group is created only where it cannot be opened.
  if (xf_open_group(file.id, "Dataset", group, status) < 0 || group < 0) {
    group = -1;
    if (xf_create_generic_group(file.id, "Dataset", group, status) < 0 || group < 0)
      write_stop(ctx.diag, "COULD NOT CREATE DATASET - Dataset");
  }
  struct Set {
    const char* name;
    bool vector;
    const std::vector<float>* values;
  };
  // These names differ from those in write_xmdf; a shared name would open the other dataset and
  // add steps to it.
  const Set sets[] = {{"Roller_Energy", false, &energy},
                      {"Roller_Stress_Mag", false, &mag},
                      {"Dissipation", false, &diss},
                      {"Roller_Stress", true, &stress}};
  for (const Set& d : sets) {
    // A step that is not written would be lost without a word.
    auto check = [&](xid s) {
      if (s >= 0) return;
      xf_close_group(group, status);
      diag_print_error(ctx.diag, {std::string(d.vector ? "Could not write vector dataset: "
                                                       : "Could not write scalar dataset: ") +
                                      d.name,
                                  "  " + name + " Dataset/" + d.name});
    };
    xid id = -1;
    // A dataset that already exists is opened and just gains a step. Reference time and location
    // are written only on creation, so later steps rely on the same reference time.
    if (xf_open_group(group, d.name, id, status) < 0 || id < 0) {
      const xid created = d.vector ? xf_create_vector_dataset(group, d.name, "none", "Hours", 0, id, status)
                                   : xf_create_scalar_dataset(group, d.name, "none", "Hours", 0, id, status);
      if (created <= 0 || id <= 0) {
        xf_close_group(group, status);
        write_stop(ctx.diag, std::string("COULD NOT CREATE DATASET - ") + d.name);
      }
      out << " CREATED DATASET - " << d.name << '\n';
      check(xf_write_reftime(id, ctx.output_reftime, status));
      check(d.vector ? xf_write_dataset_location_ij(id, 3, 4, status) : xf_write_dataset_location(id, 0, status));
    }
    const double t = static_cast<double>(time_hrs);
    if (d.vector)
      check(xf_write_vector_step_float(id, t, static_cast<int>(n), 2, *d.values, status));
    else
      check(xf_write_scalar_step_float(id, t, static_cast<int>(n), *d.values, status));
    check(xf_close_group(id, status));
  }
  // Closes the group only; the file is left to its guard at the end of the scope.
  xf_close_group(group, status);
}

}  // namespace qel
