// Output set-up: reference time, output file names, the groups' times and the switches
// the active modules leave; the output summary block.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/files.h"
#include "core/strutil.h"
#include "fileio/datasets.h"
#include "fileio/super_files.h"
#include "hydro/friction.h"
#include "records/model.h"
#include "output/cadence.h"
#include "output/output.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

constexpr std::array<const char*, 14> kGroupNames = {"",      "WSE",     "VEL",     "EDDY",    "SED",
                                                      "MORPH", "SALT",    "WAVE",    "MET",     "TRANS",
                                                      "BEDCOMP", "SEDFRAC", "WAVEADV", "FRIC"};
constexpr std::array<const char*, 14> kGroupSuffix = {"",          "_wse.h5",   "_vel.h5",     "_visc.h5",
                                                       "_sed.h5",   "_morph.h5", "_salt.h5",    "_wave.h5",
                                                       "_met.h5",   "_trans.h5", "_bedcomp.h5", "_sedfrac.h5",
                                                       "_wave.h5",  "_fric.h5"};

OutGroup& group(Model& m, int k) { return m.out.groups[static_cast<std::size_t>(k)]; }

// Group `to` takes over the settings of `from` (times, position and file).
void borrow(Model& m, int to, int from) {
  const std::string name = group(m, to).name;
  group(m, to) = group(m, from);
  group(m, to).name = name;
}

// An old output file goes before the first output of a cold start.
void remove_old(Model& m, const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  if (file_delete(m.run, file) != kFileDeleted)
    diag_print_error(m.diag, {"Could not access output file ", file});
}

// Output times that fall between two steps are written at the step nearest them: say so at
// set-up, once per time list, with how many times it concerns and the first of them.
void warn_times_off_step_grid(Model& m) {
  const OutRecord& o = m.out;
  const HydroTime& t = m.hydro.time;
  const double dt = t.timestep_d;
  if (!(dt > 0.0)) return;
  for (int list = 1; list < static_cast<int>(o.time_lists.size()); ++list) {
    std::string users;
    int first = 0;
    for (int k = 1; k <= kNumOutGroups; ++k) {
      const OutGroup& g = o.groups[static_cast<std::size_t>(k)];
      if (!g.on || g.time_list != list) continue;
      users += (users.empty() ? "" : ", ") + g.name;
      if (first == 0) first = g.next_index;
    }
    if (users.empty()) continue;
    const std::vector<dreal>& times = o.time_lists[static_cast<std::size_t>(list)].times;
    int off = 0, shared = 0, counted = 0;
    long long last_step = -1;
    double first_off = 0.0;
    for (std::size_t i = static_cast<std::size_t>(first - 1); i < times.size(); ++i) {
      const double since = 3600.0 * times[i] - t.time_d;
      const long long step = static_cast<long long>(std::floor(since / dt + 0.5));
      ++counted;
      if (!out_at_multiple(since, dt, dt)) {
        if (off == 0) first_off = times[i];
        ++off;
      }
      if (step == last_step) ++shared;
      last_step = step;
    }
    if (off == 0 && shared == 0) continue;
    auto num = [](double v) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v);
      return std::string(buf);
    };
    std::vector<std::string> lines = {"Output time list " + std::to_string(list) + " (" + users +
                                      ") is off the step grid of " + num(dt) + " s:"};
    if (off > 0)
      lines.push_back("  " + std::to_string(off) + " of " + std::to_string(counted) +
                      " times fall between two steps (the first at " + num(first_off) +
                      " h); each is written at the step nearest it, with its requested time");
    if (shared > 0)
      lines.push_back("  " + std::to_string(shared) +
                      " times share their nearest step with another: a step writes only the nearest of them");
    lines.push_back("  Output times on multiples of HYDRO_TIMESTEP are written exactly");
    diag_print_warning(m.diag, lines);
  }
}

// Every folder the solution files go to must exist and take new files: otherwise the run
// would stop at its first output time, after the whole start-up.
void check_output_folders(Model& m) {
  const OutRecord& o = m.out;
  std::vector<std::string> files;
  for (int k = 1; k <= kNumOutGroups; ++k)
    if (o.groups[static_cast<std::size_t>(k)].on) files.push_back(o.groups[static_cast<std::size_t>(k)].file);
  if (o.cell_area_output) files.push_back(o.sol_file);
  if (o.global_tecplot_files) files.push_back(o.tecplot_dat_file);
  for (const std::string& f : files) {
    const std::string folder = path_directory(f);
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    std::error_code ec;
    const bool exists = std::filesystem::is_directory(dir, ec);
    if (exists && ::access(dir.c_str(), W_OK) == 0) continue;
    const PathParts p = path_split(f);
    std::vector<std::string> lines = {
        exists ? "Output folder cannot be written: " + folder : "Output folder does not exist: " + folder,
        "  The run writes " + p.name + "." + p.extension + " there"};
    if (!o.output_path_card.empty()) lines.push_back(o.output_path_card);
    lines.push_back(exists ? "  Make the folder writable, or name another folder on OUTPUT_PATH"
                           : "  Create the folder first, or name an existing folder on OUTPUT_PATH");
    diag_print_error(m.diag, lines);
  }
}

}  // namespace

void out_init(Model& m) {
  OutRecord& o = m.out;
  const HydroTime& t = m.hydro.time;

  // The initial-condition date becomes a time now that the start date is known.
  initcond_settle_time(m);

  // 1. Reference time: the start as a true Julian day (0 without a start date).
  const auto& d = t.start_date;
  xid st = 0;
  double jd = o.output_reftime;
  if (xf_calendar_to_julian(1, d[0], d[1], d[2], d[3], d[4], d[5], jd, st) >= 0) o.output_reftime = jd;

  // 2-4. Names. An existing folder named without its closing "/" is taken as the folder:
  // glued to the project name it would write "out_folderbasin_sol.h5" beside the card file.
  {
    const std::string path = trim_trailing(o.output_path);
    std::error_code ec;
    if (!o.output_path_card.empty() && !path.empty() && path.back() != '/' && path.back() != '\\' &&
        std::filesystem::is_directory(path, ec)) {
      o.output_path = path + "/";
      diag_print_message(m.diag, {"", "OUTPUT_PATH " + path + " names a folder: the output files are written in " +
                                          path + "/", o.output_path_card});
    }
  }
  o.output_prefix = trim_trailing(o.output_path) + trim_trailing(m.run.project_name);
  o.tecplot_his_file = o.output_prefix + "_tecplot.his";
  o.tecplot_dat_file = o.output_prefix + "_tecplot.dat";
  o.sol_file = o.output_prefix + "_sol.h5";
  o.diag_xmdf_file = o.output_prefix + "_diag.h5";
  o.grid_text_out_file = o.output_prefix + "_grid.cart";
  const bool one_file = m.run.input_version < 3.8f;
  for (int k = 1; k <= kNumOutGroups; ++k) {
    OutGroup& g = group(m, k);
    g.name = kGroupNames[static_cast<std::size_t>(k)];
    g.file = one_file ? o.sol_file : o.output_prefix + kGroupSuffix[static_cast<std::size_t>(k)];
    g.next_index = 1;
  }
  if (!m.hydro.set.predictor_corrector) {
    o.pred_water_depth_output = o.pred_water_level_output = o.pred_cur_vel_output = false;
  }

  // 5-6. Sediment, salinity and transport groups.
  const bool sed = m.sed.sedtrans;
  const bool sal = m.sal.calc_salinity;
  if (!sed) {
    for (int k : {kOutSed, kOutMorph, kOutBedcomp, kOutSedfrac}) group(m, k).time_list = kNoTimeList;
  } else if (m.sed.singlesize) {
    group(m, kOutBedcomp).time_list = group(m, kOutSedfrac).time_list = kNoTimeList;
  } else if (!group(m, kOutBedcomp).has_time_list()) {
    group(m, kOutBedcomp).time_list = group(m, kOutMorph).time_list;
  }
  if (!sal) group(m, kOutSalt).time_list = kNoTimeList;
  if (!sed && !sal) group(m, kOutTrans).time_list = kNoTimeList;

  // 7. Waves: modes 3 and 4 have waves at this point of the start-up.
  if (!has_waves(m.run.run_mode)) {
    group(m, kOutWave).time_list = group(m, kOutWaveadv).time_list = kNoTimeList;
    for (bool OutRecord::*f :
         {&OutRecord::wave_details_output, &OutRecord::wave_diss_output, &OutRecord::wave_rad_output,
          &OutRecord::wave_frac_break_output, &OutRecord::wave_dissip_coef_output, &OutRecord::wave_orb_vel_output,
          &OutRecord::wave_length_output, &OutRecord::wave_velocity_output, &OutRecord::wave_velocity_mag_output,
          &OutRecord::roller_energy_output, &OutRecord::roller_stress_output})
      o.*f = false;
  } else {
    if (o.wave_details_output) {
      o.wave_diss_output = o.wave_break_index_output = o.wave_rad_output = o.wave_orb_vel_output = true;
      o.wave_length_output = o.roller_energy_output = o.roller_stress_output = true;
    }
    if (!m.waves.roller_on) o.roller_energy_output = o.roller_stress_output = o.roller_dissipation_output = false;
    if (!m.hydro.set.wave_flux_on) o.wave_velocity_output = o.wave_velocity_mag_output = false;
  }

  // 8. Wind and pressure.
  const MetSettings& met = m.met.set;
  if (!met.met_stations_on && !met.wind_curve_on && !met.wind_field_on) {
    group(m, kOutMet).time_list = kNoTimeList;
    o.wind_mag_output = o.wind_stress_output = o.wind_stress_mag_output = false;
  }
  if (!met.pres_curve_on && !met.pres_field_on) o.atm_press_output = o.atm_press_grad_output = false;

  // 9. Solver residuals.
  if (m.hydro.set.solution_scheme == SolutionScheme::implicit) {
    if (m.diag.debug_mode) o.pressure_residuals_output = o.velocity_residuals_output = true;
  } else {
    o.pressure_residuals_output = o.velocity_residuals_output = false;
  }

  // 10. Friction group: the bed-stress switches without a list of their own follow VEL.
  if ((o.mean_bed_shear_output || o.norm_roughness_output || o.norm_app_roughness_output) &&
      !group(m, kOutFric).has_time_list())
    borrow(m, kOutFric, kOutVel);
  if (group(m, kOutFric).has_time_list()) {
    o.roughness_height_output = o.ripple_roughness_output = o.megaripple_roughness_output = true;
    o.dune_roughness_output = o.grain_roughness_output = o.transport_roughness_output = true;
    o.mannings_output = true;
  }
  // The friction fields these outputs print are held and kept current from here on.
  if (o.mean_bed_shear_output || o.global_tecplot_files) fric_keep(m, FricField::taub);
  if (o.mannings_output) fric_keep(m, FricField::mannings_n);

  // 11. Output times of every group; times a hot start has passed are skipped.
  for (int k = 1; k <= kNumOutGroups; ++k) {
    OutGroup& g = group(m, k);
    g.on = false;
    const int list = g.time_list;
    g.ntimes = g.has_time_list() ? o.time_lists[static_cast<std::size_t>(list)].ntimes : 0;
    if (g.ntimes <= 0) {
      g.ntimes = 0;
      g.times.clear();
      continue;
    }
    g.times = o.time_lists[static_cast<std::size_t>(list)].times;
    g.next_index = 1;
    g.on = true;
    while (g.next_index <= g.ntimes &&
           static_cast<double>(t.time_hrs) > g.times[static_cast<std::size_t>(g.next_index - 1)] + 0.0001)
      ++g.next_index;
    if (path_directory(g.file).empty()) g.file = trim_trailing(m.run.flow_path) + g.file;
  }

  // 12. Groups that borrow the times of another.
  if (group(m, kOutTrans).has_time_list()) {
    if (!group(m, kOutSed).has_time_list() && sed) borrow(m, kOutSed, kOutTrans);
    if (!group(m, kOutSalt).has_time_list() && sal) borrow(m, kOutSalt, kOutTrans);
  }
  if (group(m, kOutWave).has_time_list() && !group(m, kOutWaveadv).has_time_list() && o.wave_details_output &&
      m.steer.steer_on)
    borrow(m, kOutWaveadv, kOutWave);

  // 13. Total velocities.
  if (!m.hydro.set.wave_flux_on) {
    o.total_vel_output = o.total_vel_mag_output = o.wave_velocity_output = o.wave_velocity_mag_output = false;
  }
  if (!o.total_vel_output) o.total_vel_mag_output = false;

  check_output_folders(m);
  warn_times_off_step_grid(m);

  // 14-15. Old files: a cold start removes an earlier run's solution files; the debug
  // dataset file goes at every start.
  if (o.coldstart) {
    remove_old(m, o.sol_file);
    for (int k = 1; k <= kNumOutGroups; ++k)
      if (group(m, k).on) remove_old(m, group(m, k).file);
  }
  remove_old(m, o.diag_xmdf_file);
  // From here on a step in trouble leaves its snapshot in that file.
  m.hydro.debug_dump = debug_dump;
  m.sed.debug_dump = debug_dump;

  // 16-17. Super-file heads and the cell areas.
  const std::string stem = trim_trailing(m.run.flow_path) + trim_trailing(m.run.project_name);
  if (o.global_super_files) {
    write_sup_file(m.diag, stem);
    write_xy_file(m.grid, m.diag, stem, o.simulation_label);
  }
  if (o.cell_area_output) {
    if (o.global_super_files) write_ascii_scalar_dataset(m, stem, "area", "area", m.grid.areap);
    write_xmdf_scalar_step(m, o.sol_file, trim_trailing(o.simulation_label) + "/", "Cell_Area", m.grid.areap, "m^2",
                           t.time_hrs, DryCells::keep);
  }
}

void out_print(Model& m) {
  const OutRecord& o = m.out;
  auto file_only = [](const std::string& f) {
    const PathParts p = path_split(f);
    return p.extension.empty() ? p.name : p.name + "." + p.extension;
  };
  // Labels of 31 characters: every value starts in column 33.
  auto line = [](std::string label, const std::string& value) {
    label.resize(31, ' ');
    return label + " " + trim_trailing(value);
  };
  const OutGroup* g = o.groups.data();
  std::vector<std::string> lines = {"", "Global Output"};
  if (!trim_trailing(o.output_path).empty()) lines.push_back(line("  Output Path:                ", o.output_path));
  lines.push_back(line("  Simulation Label:           ", o.simulation_label));
  // A group's line names the file it writes, or says that it writes none and which card
  // gives it output times: the block lists exactly the files the run writes.
  auto written = [&](int k, const std::string& list_cards) {
    return g[k].on ? file_only(g[k].file) : "none: no output times (" + list_cards + ")";
  };
  lines.push_back(line("  Water Level File:           ", written(kOutWse, "WSE_OUT_TIMES_LIST")));
  lines.push_back(line("  Current Velocity File:      ", written(kOutVel, "VEL_OUT_TIMES_LIST")));
  if (g[kOutEddy].on) lines.push_back(line("  Eddy Viscosity File:        ", file_only(g[kOutEddy].file)));
  if (m.sed.sedtrans || m.sal.calc_salinity) {
    // The transport group writes nothing itself: it lends its times and file to the
    // sediment and salinity groups that have no list of their own.
    auto lends_to = [&](int k) { return g[k].on && g[k].file == g[kOutTrans].file; };
    const bool used = (m.sed.sedtrans && lends_to(kOutSed)) || (m.sal.calc_salinity && lends_to(kOutSalt));
    lines.push_back(line("  Transport File:             ", used ? file_only(g[kOutTrans].file) : "none"));
    if (m.sed.sedtrans)
      lines.push_back(line("  Sediment File:              ", written(kOutSed, "SED_OUT_TIMES_LIST or TRANS_OUT_TIMES_LIST")));
    if (m.sal.calc_salinity)
      lines.push_back(line("  Salinity File:              ", written(kOutSalt, "SALT_OUT_TIMES_LIST or TRANS_OUT_TIMES_LIST")));
  }
  if (m.sed.sedtrans)
    lines.push_back(line("  Morphology Change File:     ", written(kOutMorph, "MORPH_OUT_TIMES_LIST")));
  if (g[kOutWave].on) lines.push_back(line("  Wave File:                  ", file_only(g[kOutWave].file)));
  if (g[kOutMet].on) lines.push_back(line("  Meteorological File:        ", file_only(g[kOutMet].file)));
  if (g[kOutBedcomp].on) lines.push_back(line("  Bed Composition File:       ", file_only(g[kOutBedcomp].file)));
  if (g[kOutFric].on) lines.push_back(line("  Bed Friction/Roughness File:", file_only(g[kOutFric].file)));
  if (o.global_tecplot_files) lines.push_back(line("  Tecplot Snapshot File:      ", o.tecplot_dat_file));
  if (m.diag.debug_mode) lines.push_back(line("  Diagnostic File:            ", o.diag_xmdf_file));
  obs_savept_summary(m, lines);
  diag_write_block(m.diag, lines);
}

}  // namespace qel
