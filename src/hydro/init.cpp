// Hydrodynamic initialisation: derived settings, allocation of the flow state, the
// initial wet/dry state and previous levels, cell latitudes and the Coriolis field.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "hydro/choices.h"
#include "hydro/hydro.h"
#include "hydro/water.h"
#include "hydro/wetdry.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "records/model.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

/// Default solver iterations of equations 1..5 and the rule for hydro_max_iter
/// (ncells / divisor + add; divisor 0: no default).
struct SolverDefaults {
  std::array<int, 5> iters;
  int divisor;
  int add;
};

SolverDefaults solver_defaults(SolverType st) {
  switch (st) {
    case SolverType::adi: return {{40, 10, 10, 10, 10}, 0, 0};
    case SolverType::gauss_seidel: return {{100, 30, 30, 15, 15}, 5000, 30};
    case SolverType::gauss_seidel_sor: return {{80, 20, 20, 15, 15}, 5000, 30};
    case SolverType::bicgstab: return {{15, 5, 5, 5, 5}, 10000, 20};
    case SolverType::gmres:
    case SolverType::hybrid: return {{20, 5, 5, 3, 3}, 10000, 20};
    case SolverType::sip:
    case SolverType::iccg:
    case SolverType::iccgstab: return {{30, 7, 7, 5, 5}, 10000, 20};
  }
  return {{20, 5, 5, 3, 3}, 10000, 20};
}

void alloc_cells(int n, std::initializer_list<CellField<real>*> fields) {
  for (CellField<real>* f : fields) f->assign(n, 0.0f);
}

void alloc_faces(int n, int nf, std::initializer_list<FaceField<real>*> fields) {
  for (FaceField<real>* f : fields) f->assign(n, nf, 0.0f);
}

void free_cells(std::initializer_list<CellField<real>*> fields) {
  for (CellField<real>* f : fields) f->clear();
}

}  // namespace

void hydro_alloc(Model& m) {
  const HydroSettings& s = m.hydro.set;
  const int n = m.grid.ncells_total;
  const int nf = m.grid.nmaxfaces;
  FlowState& f = m.hydro.flow;

  f.iwet.assign(n, 1);
  f.iwet1.assign(n, 1);
  f.dry_nb_flag.assign(n, 0);
  alloc_cells(n, {&f.u, &f.v, &f.u1, &f.v1, &f.uv, &f.p, &f.p1, &f.eta, &f.h, &f.h1, &f.dpx,
                  &f.dpy, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.su, &f.sv, &f.sp, &f.vis});
  if (s.wave_flux_on) alloc_cells(n, {&f.us, &f.vs});
  alloc_faces(n, nf, {&f.flux, &f.flux1, &f.hk, &f.visk});
  // The copy of the face viscosity that the transport steps diffuse with.
  if (m.sal.calc_salinity || m.sed.sedtrans) alloc_faces(n, nf, {&f.visk_transport});
  if (s.water_balance_on) {
    f.h_start.assign(n, 0.0f);
    m.hydro.iter.wb_cum.fill(0.0);
  }
  if (s.turbulence_model == TurbulenceModel::mixing_length) f.dry_distance.assign(n, 1e8f);

  if (s.solution_scheme == SolutionScheme::implicit) {
    alloc_faces(n, nf, {&f.acoef});
    f.front.assign(n, nf, 0);
    alloc_cells(n, {&f.spu, &f.spv, &f.time_coef_mom, &f.time_src_u, &f.time_src_v, &f.pp,
                    &f.dppx, &f.dppy, &f.dcoef, &f.nbsum_ratio, &f.rsu, &f.rsv, &f.rsp});
    // Only the face fluxes of skewed cells read these gradients: the skewness correction
    // is switched off on a grid of simple cells alone (hydro_init).
    if (s.skewness_correction && (m.grid.ncells_joint > 0 || m.grid.ncells_poly > 0))
      alloc_cells(n, {&f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty, &f.ddcoefx, &f.ddcoefy});
    if (m.hydro.time.time_levels == TimeLevels::three) {
      alloc_cells(n, {&f.u2, &f.v2, &f.p2});
      f.h2 = f.h;
    }
  } else {
    alloc_cells(n, {&f.detax, &f.detay});
    if (s.solution_scheme == SolutionScheme::semi_implicit) {
      alloc_faces(n, nf, {&f.acoef});
      alloc_cells(n, {&f.spu, &f.spv});
    }
  }

  // Scratch of the wet/dry update, sized once so that a step never allocates; the
  // dry-cell search serves the mixing-length model alone.
  WetDryWork& w = m.hydro.wd;
  w.mask.assign(n, 0);
  w.queue.reserve(static_cast<std::size_t>(n));
  if (s.turbulence_model == TurbulenceModel::mixing_length) {
    w.dry_cells.reserve(static_cast<std::size_t>(n));
    w.bucket_of.reserve(static_cast<std::size_t>(n));
    w.bucket_cells.reserve(static_cast<std::size_t>(n));
    w.bucket_start.reserve(3 * static_cast<std::size_t>(n) + 2);  // at most 3 buckets per dry cell
    w.block_count.reserve(3 * static_cast<std::size_t>(n) / 8 + 64);
  }
}

void hydro_dealloc(Model& m) {
  FlowState& f = m.hydro.flow;
  f.iwet.clear();
  f.iwet1.clear();
  f.dry_nb_flag.clear();
  free_cells({&f.u, &f.v, &f.u1, &f.v1, &f.uv, &f.p, &f.p1, &f.eta, &f.h, &f.h1, &f.dpx,
              &f.dpy, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.su, &f.sv, &f.sp, &f.vis, &f.spu,
              &f.spv, &f.time_coef_mom, &f.time_src_u, &f.time_src_v, &f.pp, &f.dppx, &f.dppy,
              &f.dcoef, &f.nbsum_ratio, &f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty, &f.ddcoefx,
              &f.ddcoefy, &f.rsu, &f.rsv, &f.rsp, &f.u2, &f.v2, &f.p2, &f.h2, &f.detax, &f.detay,
              &f.dry_distance, &f.u_iter, &f.v_iter});
  for (FaceField<real>* a : {&f.flux, &f.flux1, &f.hk, &f.visk, &f.visk_transport, &f.acoef})
    a->clear();
  m.hydro.wd = WetDryWork{};
}

void read_latitudes(Model& m, Array1<real>& cell_lat) {
  const GridRecord& g = m.grid;
  const GridDatasetRef& ds = g.cell_lat_dataset;
  // The dataset card names its file; a bare path lies in the model-parameters file.
  const std::string file = ds.file.empty() ? m.run.mp_file : ds.file;
  const std::string group = ds.path.substr(0, ds.path.find_last_of('/') == std::string::npos
                                                  ? 0
                                                  : ds.path.find_last_of('/') + 1);
  const int nfull = g.ncells_full;
  std::vector<float> lats(static_cast<std::size_t>(std::max(nfull, 0)), 0.0f);

  xid status = -1;
  xid fid = -1;
  xid st = -1;
  if (xf_open_file(file, true, fid, st) >= 0) {
    xid gid = -1;
    if (xf_open_group(fid, group, gid, st) >= 0) {
      if (nfull > 0) xf_read_property_floats(gid, "Lats", nfull, std::span<float>(lats), status);
      xf_close_group(gid, st);
    }
    xf_close_file(fid, st);
  }

  cell_lat.fill(0.0f);
  if (status < 0) {
    *m.diag.con.out << " Error reading all Latitudes - setting latitude to zero.\n";
    return;
  }
  // The model has always taken the second latitude for the first cell too.
  if (nfull >= 2) lats[0] = lats[1];
  const bool mapped = g.active_id.size() >= nfull;
  for (int j = 1; j <= nfull; ++j) {
    const int ia = mapped ? g.active_id[j] : (j <= g.ncells ? j : 0);
    if (ia >= 1 && ia <= cell_lat.size()) cell_lat[ia] = lats[static_cast<std::size_t>(j - 1)];
  }
}

void hydro_solver_defaults(Model& m) {
  HydroSettings& s = m.hydro.set;
  const GridRecord& g = m.grid;
  SolverRecord& sv = m.solver;
  // SIP and ICCG need the five-point stencil of simple cells.
  if (g.ncells_joint > 0 && (sv.solver_type == SolverType::sip || sv.solver_type == SolverType::iccg))
    sv.solver_type = SolverType::gmres;
  const SolverDefaults def = solver_defaults(sv.solver_type);
  for (int e = 1; e <= solver_neq; ++e)
    if (sv.solver_iters_base[e] == 0) sv.solver_iters[e] = def.iters[static_cast<std::size_t>(e - 1)];
  if (s.hydro_max_iter == 0 && def.divisor > 0) s.hydro_max_iter = g.ncells / def.divisor + def.add;
  for (int e = 1; e <= solver_neq; ++e) {
    sv.solver_iters_base[e] = sv.solver_iters[e];
    sv.solver_rms[e] = 0.0f;
  }
  s.hydro_max_iter_set = true;
}

void hydro_init(Model& m) {
  HydroSettings& s = m.hydro.set;
  HydroTime& t = m.hydro.time;
  GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;

  // Every step divides by dt; a card file without a usable HYDRO_TIMESTEP cannot run.
  if (!(t.dt >= 1e-6f)) {
    diag_print_error(m.diag, {"Invalid time step: ", ftext::list_field(t.dt),
                              "  Set HYDRO_TIMESTEP in the card file " + m.run.card_file});
  }
  // The step counter is a 32-bit integer: a run of more steps than it can count never ends.
  const double nsteps = static_cast<double>(t.duration_s) / static_cast<double>(t.dt);
  if (nsteps > 2147483647.0) {
    diag_print_error(m.diag, {"Too many time steps: DURATION_RUN / HYDRO_TIMESTEP = " + ftext::list_field(nsteps),
                              "  A run takes at most 2147483647 steps",
                              "  Check the card file " + m.run.card_file});
  }

  // 1-3. Gravity and water properties.
  s.gravinv = 1.0f / s.grav;
  s.sqrtgrav = std::sqrt(s.grav);
  const real rho_given = s.rhow;
  const int range = water_properties_init(s);
  if (range != 0) {
    diag_print_warning(
        m.diag, {range < 0 ? "Water density is below the fresh-water density at the water temperature"
                           : "Water density is above the density of the densest sea water (42 ppt)",
                 "  Density:     " + ftext::F(rho_given, 10, 3) + " kg/m^3",
                 "  Temperature: " + ftext::F(s.water_temperature, 10, 3) + " deg C",
                 "  Using a salinity of " + ftext::F(s.water_salinity, 5, 1) + " ppt"});
  }

  // 4. Ramp: at least one time step; a ramp of several steps starts from 0.
  t.ramp_factor = 1.0f;
  t.ramp_duration = std::max(t.ramp_duration, t.dt / 3600.0f);
  if (std::trunc(static_cast<double>(t.ramp_duration * 3600.0f / t.dt)) > 1.0)
    t.ramp_factor = ramp_cosine(t.time_hrs, t.ramp_duration);

  // 5. Time.
  t.time = t.time_start;
  t.time_hrs = t.time_start / 3600.0f;
  t.time_d = t.time_start;
  t.ntime = 0;
  t.dt_reduction_level = 0;
  t.dt_reduction_count = 0;

  // 6. Temporal scheme.
  const bool implicit = s.solution_scheme == SolutionScheme::implicit;
  if (s.implicit_weight > 1e-4f && implicit) {
    t.time_levels = TimeLevels::three;
    t.progress_interval = 20;
  } else {
    t.time_levels = TimeLevels::two;
    t.progress_interval = implicit ? 20 : 4000;
  }

  // 7. Flow arrays.
  hydro_alloc(m);

  // 8. Wetting and drying depths.
  if (g.ncells_poly > 0) s.narrow_channels = true;
  if (!s.narrow_channels) {
    s.hdry_one_cell = 5.0f * s.hdry;
    s.hdry_two_cell = 2.0f * s.hdry;
  }
  s.hmin = s.hdry;

  // 9. Initial wet and dry state (p is still 0 everywhere).
  wetdry_init(m);

  // 10. Previous time levels.
  f.u1 = f.u;
  f.v1 = f.v;
  f.p1 = f.p;
  f.h1 = f.h;
  if (t.time_levels == TimeLevels::three) {
    f.u2 = f.u1;
    f.v2 = f.v1;
    f.p2 = f.p1;
    f.h2 = f.h1;
    t.tcoef_new = 1.0f + 0.5f * s.implicit_weight;
    t.tcoef_old = 1.0f + s.implicit_weight;
    t.tcoef_older = 0.5f * s.implicit_weight;
  }

  // 11. Mean latitude of the cell latitudes, when given.
  const std::string lat_path = trim_trailing(g.cell_lat_dataset.path);
  if (!lat_path.empty() && lat_path != "NONE" && g.ncells > 0) {
    Array1<real> cell_lat(g.ncells_total, 0.0f);
    read_latitudes(m, cell_lat);
    real sum = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) sum += cell_lat[i];
    g.grid_lat_avg = sum / static_cast<real>(g.ncells);
    g.grid_lat_avg_set = true;
  }

  // 12. Coriolis.
  s.coriolis_f0 = coriolis_fplane_fn(g.grid_lat_avg);
  f.fcor.assign(g.ncells_total, s.coriolis_f0);
  if (s.coriolis_plane == CoriolisPlane::beta_plane) {
    s.coriolis_beta = 1.4544411e-4f * std::cos(g.grid_lat_avg * 0.017453292f) / 6371000.0f;
    // Cartesian and telescoping grids carry global north coordinates; meshes use local y.
    // The global ones are held only while they are read here.
    const bool global = g.ncells_simple > 0 && g.global_centres;
    CellField<real> y_global;
    if (global) grid_search_centres(g, nullptr, &y_global);
    const CellField<real>& yc = global ? y_global : g.y;
    real ym = 0.0f;
    if (g.ncells > 0) {
      for (int i = 1; i <= g.ncells; ++i) ym += yc[i];
      ym /= static_cast<real>(g.ncells);
    }
    coriolis_betaplane_fill(g.grid_lat_avg, ym, yc, f.fcor);
  }

  // 13. Eddy viscosity and advection.
  s.subgrid_l2 = g.areap_avg * s.visc_horiz_coef * s.visc_horiz_coef;
  s.subgrid_l4 = s.subgrid_l2 * s.subgrid_l2;
  // A model of horizontal shear without its coefficient falls back to the parabolic one.
  if (choice_row(turbulence_models, s.turbulence_model)->horiz_coef && s.visc_horiz_coef < 1e-6f)
    s.turbulence_model = TurbulenceModel::parabolic;
  if (s.visc_constant < 1e-6f && s.turbulence_model == TurbulenceModel::constant &&
      (s.advection_scheme == AdvectionScheme::hybrid ||
       s.advection_scheme == AdvectionScheme::powerlaw ||
       s.advection_scheme == AdvectionScheme::exponential))
    s.advection_scheme = AdvectionScheme::upwind;

  // 14-15. Solver type and iteration counts.
  hydro_solver_defaults(m);
  m.hydro.iter.res_first.fill(1e10f);

  // 16. Skewness correction only matters with joint or polygon cells.
  if (g.ncells_joint == 0 && g.ncells_poly == 0) s.skewness_correction = false;
}

}  // namespace qel
