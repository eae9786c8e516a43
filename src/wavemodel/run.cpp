// Wave model run routine: start-up from the simulation file and its input files, then
// the loop over incident spectra (one per call in a coupled run).
#include "wavemodel/run.h"

#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {

namespace wm {
namespace {

// The second view pass looks back from the far end. It grows a sea only from a wind within
// kBackWindDeg of its own view direction (deg); past that the wind blows away from the far
// end and raises nothing there. After the spectrum is prepared the same test is made in
// radians, as the model has always rounded it (2.1 rad, 120.3 deg).
constexpr real kBackWindDeg = 120.0f;
constexpr real kBackWindRad = 2.1f;
// A second pass whose incident sea is below this (m) has no swell of its own to carry.
constexpr real kNoSwellHeight = 0.001f;

void open_structure_file(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const std::string work_struct = work_path(w, "struct.dat");
  const bool found = file_exists(work_struct);
  // Opened "unknown": an absent file is created empty.
  if (!file_exists(w.files.struc)) {
    std::ofstream create(w.files.struc, std::ios::app);
  }
  std::string use = w.files.struc;
  if (found) {
    say_echo(m, " *** struct.dat FILE FOUND ***");
    say_echo(m, "     Read struct.dat file");
    say_echo(m, " ");
    use = work_struct;
  }
  ftext::TextInFile& f = w.in_units[23];
  f.open(use);
}

// An input file of the run that is not there: the simulation file line that named it, or
// that none did (the default name then stands) and the keyword lines no keyword matched.
void missing_input_check(const WaveContext& m, const std::string& file, const char* keyword, const char* what) {
  if (file_exists(file)) return;
  const WaveModelRecord& w = m.wavemodel;
  std::vector<std::string> lines = {" ERROR: Could not find file: " + file};
  const auto at = w.files.keyword_line.find(keyword);
  if (w.sim_name == "none") {
    lines.push_back("  The " + std::string(what) + " has its default name: no simulation file was read");
  } else if (at != w.files.keyword_line.end()) {
    lines.push_back("  The " + std::string(what) + " named on line " + std::to_string(at->second) + " of " +
                    w.sim_name + " (" + keyword + " line)");
    lines.push_back("  Files named in a simulation file are looked for beside it");
  } else {
    lines.push_back("  " + w.sim_name + " has no " + keyword + " line naming the " + what +
                    ", so its default name stands");
    for (const std::string& u : w.files.unknown_lines)
      lines.push_back("  Not a keyword of a simulation file, " + u);
    lines.push_back("  Keywords: OPTS DEP CURR SPEC SPEC2 WAVE OBSE SELHT NEST BREAK RADS STRUC ETA SUR MUD FRIC");
    lines.push_back("            FREF BREF WIND XMDF (the first 3 to 5 letters count)");
  }
  stop(m, lines);
}

void open_output_files(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  WaveOptions& o = w.opt;
  const std::string header = free_record({w.wm_ni, w.wm_nj, w.wm_dx0});
  if (o.ixmdf == WaveOutputFiles::text) {
    put(open_out(m, 66, w.files.wave), header);
    if (o.ibk > WaveBreakingOutput::none) put(open_out(m, 17, w.files.brk), header);
    if (file_exists(work_path(w, "total.wav"))) o.iwet = WaveWetting::split_total;
    if (file_exists(work_path(w, "swell.wav"))) o.iwet = WaveWetting::split_all;
    // The .wav files: a later cycle of an externally steered run appends to them.
    if (o.iwet < WaveWetting::none) {
      const bool later_cycle = w.isteer == 1 && !first_cycle_name(w.sim_name);
      auto open_wav = [&](int unit, const char* name) {
        std::ofstream& f = open_out(m, unit, work_path(w, name), later_cycle);
        if (!later_cycle) put(f, header);
      };
      if (o.iwet != WaveWetting::split_parts) open_wav(95, "total.wav");
      if (o.iwet != WaveWetting::split_total) {
        open_wav(96, "swell.wav");
        open_wav(97, "sea.wav");
      }
    }
  }
  if (o.obs != WaveObservations::heights && o.irs > WaveStresses::none && o.ixmdf == WaveOutputFiles::text) {
    put(open_out(m, 18, w.files.rads), header);
    if (o.irs >= WaveStresses::setup) {
      // setup.wav: a steered run's later cycles append to it; a total.wav run that is not
      // steered appends a second header.
      const std::string name = work_path(w, w.files.setup);
      const bool later_cycle = w.isteer == 1 && !first_cycle_name(w.sim_name);
      if (o.iwet == WaveWetting::split_total && later_cycle)
        open_out(m, 98, name, true);
      else
        put(open_out(m, 98, name, o.iwet == WaveWetting::split_total && w.isteer == 0), header);
    }
  }
}

// Reads the spectra of the wave runs a continued flow run already had (header and energy
// block each) without computing them; false when the spectrum file ends first. A flow run
// continued from a hot-start file knows the count of its wave runs (the start-up's own run
// is the last of them); otherwise the steering intervals up to the flow time are counted.
bool skip_spectra(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  // With a zero interval (a wave run at every flow step) there are no intervals to count.
  const real interval = m.steer_interval;
  const int n = m.steer_count > 1       ? m.steer_count - 1
                : interval > 0.0f ? static_cast<int>(m.flow_time / interval)
                                  : 0;
  say(m, " ");
  echo_only(m, " ");
  say_echo(m, free_record({"Skipping ", n, " spectra"}));
  ftext::TextInFile& f = w.in_units[8];
  for (int k = 1; k <= n; ++k) {
    ftext::FreeRecord r(f);
    double stamp = 0.0;
    int st = r.read(stamp);
    if (st == ftext::kReadOk) st = r.read(w.wm_wind_speed);
    if (st == ftext::kReadOk) st = r.read(w.wm_wind_dir);
    if (st == ftext::kReadOk) st = r.read(w.wm_fpeak);
    if (st == ftext::kReadOk) st = r.read(w.wm_tide);
    if (st > 0) read_error(m, f.name(), r.line(), r.bad_text(), "the header of a spectrum");
    if (st == ftext::kReadOk) {
      w.stamp = stamp;
      split_stamp(w, stamp);
      ftext::FreeRecord e(f);
      for (int i = 1; i <= w.wm_nf && st == ftext::kReadOk; ++i)
        for (int j = 1; j <= w.wm_nd && st == ftext::kReadOk; ++j) st = e.read(w.wm_ein(i, j));
      if (st > 0) read_error(m, f.name(), e.line(), e.bad_text(), "the energies of a spectrum");
    }
    if (st != ftext::kReadOk) {
      say(m, " end of file encountered reading boundary spectrum");
      return false;
    }
  }
  return true;
}

}  // namespace

bool start_up(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const RunMode mode = m.run_mode;
  // 1. Constants.
  w.g = kGravity;
  w.pi = kPi;
  w.pi2 = kHalfPi;
  w.twopi = kTwoPi;
  w.deg2rad = kDegToRad;
  w.wm_spec_lead = 0;
  w.iidate = 0;
  w.imod = WaveFrameTurn::none;
  w.in_units.clear();
  w.out_units.clear();
  w.spec_ended = false;
  w.xmdf_reftime = 0.0;
  // 2. The simulation file.
  std::string name = m.steer_sim_path + m.steer_sim_file;
  if (mode != RunMode::wave_inline) {
    say(m, " ********************************************");
    say(m, " *                                          *");
    say(m, " *   QEL-Wave  spectral wave model          *");
    say(m, " *                                          *");
    say(m, " ********************************************");
    say(m, " ");
    if (name.empty()) {
      name = "none";
    } else if (!file_exists(name)) {
      say(m, " !ERROR - Simulation file \"" + name + "\" not found, use defaults.");
      name = "none";
    }
  }
  w.sim_name = name;
  read_sim(m, name);
  // A keyword line that names no file leaves that file at its default, which for the
  // optional files switches a feature off without a word: say so once a run.
  if (!w.files.unknown_lines.empty() && !w.sim_keywords_warned) {
    std::vector<std::string> lines = {"Lines of " + name + " with an unknown keyword are passed over:"};
    for (const std::string& u : w.files.unknown_lines) lines.push_back("  " + u);
    lines.push_back("  Keywords: OPTS DEP CURR SPEC SPEC2 WAVE OBSE SELHT NEST BREAK RADS STRUC ETA SUR MUD FRIC");
    lines.push_back("            FREF BREF WIND XMDF (the first 3 to 5 letters count)");
    if (lines.size() > 8) lines.erase(lines.begin() + 5, lines.end() - 3);
    diag_print_warning(m.diag, lines);
    w.sim_keywords_warned = true;
  }
  // 3. Input files that must exist.
  missing_input_check(m, w.files.opts, "OPTS", "option file");
  missing_input_check(m, w.files.spec, "SPEC", "incident spectrum file");
  missing_input_check(m, w.files.dep, "DEP", "depth file");
  open_structure_file(m);
  // 4. Wind file and its steering cycle.
  open_wind_file(m);
  // 5. Options.
  read_options(m);
  check_options(m);
  // 6. External steering names write no model-data file.
  steering_name(w);
  if (w.isteer == 1) w.opt.ixmdf = WaveOutputFiles::text;
  const WaveOptions& o = w.opt;
  if (o.obs != WaveObservations::none && o.ixmdf != WaveOutputFiles::model_data_only) {
    open_out(m, 12, w.files.selht);
    if (o.obs == WaveObservations::spectra) open_out(m, 10, w.files.obse);
  }
  // 7. Depths and water level.
  read_depths(m);
  // 8. Structures and run-up cells.
  read_structures(m);
  // The still-water depth of the level field takes the structure overrides.
  for (const WaveStructCell& c : w.wm_land) w.wm_still(c.i, c.j) = c.value;
  for (const WaveRunupCell& c : w.wm_runup_cells) w.wm_still(c.i, c.j) = -c.h;
  for (const WaveStructCell& c : w.wm_mound) w.wm_still(c.i, c.j) = -c.value;
  // 9. Mud and friction headers.
  check_field_files(m);
  // 10. Output cells of the positional form, checked against the grid.
  read_output_cells(m);
  for (const auto* list : {&w.obs_cells, &w.nest_cells})
    for (const WaveCell& c : *list)
      if (c.i < 1 || c.i > w.wm_ni || c.j < 1 || c.j > w.wm_nj)
        diag_print_error(m.diag, {"Output cell outside the wave grid in " + w.files.opts,
                                  "  Cell (" + std::to_string(c.i) + ", " + std::to_string(c.j) + "), the grid has " +
                                      std::to_string(w.wm_ni) + " x " + std::to_string(w.wm_nj) + " cells"});
  if (o.inest != 0) open_out(m, 13, w.files.nest);
  // 11. In a coupled run the radiation stresses are always computed.
  if (mode == RunMode::wave_inline) w.opt.irs = w.wm_runup_cells.empty() ? WaveStresses::stresses : WaveStresses::setup;
  // 12. Text output files.
  open_output_files(m);
  // 13. View conflicts and the second wave file.
  if (w.opt.iprp == WaveWind::turned && w.opt.iview == WaveView::second) {
    say(m, " *** Conflict: iprp(=iview)= 2, reset to 0 ***");
    w.opt.iprp = WaveWind::fixed;
  }
  if (w.opt.iprp == WaveWind::turned && w.opt.iview == WaveView::full) {
    say(m, " *** Given: iview=1 but iprp=2, reset to 0 ***");
    w.opt.iview = WaveView::half;
  }
  open_second_wave_file(m);
  if (w.opt.iprp == WaveWind::none && !w.wave2_open) w.opt.iview = WaveView::half;
  // 14. The spectrum file's header.
  read_spectrum_header_start(m);
  check_second_wave_file(m);
  if (o.obs == WaveObservations::spectra && o.ixmdf != WaveOutputFiles::model_data_only)
    if (std::ofstream* f = out_unit(w, 10)) {
      put(*f, free_record({w.wm_nf, w.wm_nd}));
      put(*f, ftext::format_reals("(5(E15.7))", w.wm_nf, &w.wm_freq_in(1)));
    }
  // 15. A hot-started flow run skips the spectra of the wave runs already made.
  bool ok = true;
  if (mode == RunMode::wave_inline && !w.started && !m.coldstart) ok = skip_spectra(m);
  // 16. Nesting outputs.
  open_nesting_outputs(m);
  // 17.
  w.itms = 0;
  w.imod = WaveFrameTurn::none;
  if ((w.opt.iprp == WaveWind::none && w.wind_file_open) || w.opt.iwnd == WaveWindFile::none) {
    w.in_units.erase(27);
    w.wind_file_open = false;
  }
  w.wm_xmdf_output = w.opt.ixmdf;
  w.started = true;
  return ok;
}

// One spectrum (both view passes of a full-plane run). False at the end of the spectra.
bool one_spectrum(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  WaveOptions& o = w.opt;
  // L1.
  if (o.iwvbk != WaveBreakingFormula::fraction && o.iwvbk != WaveBreakingFormula::error_function)
    o.iwvbk = WaveBreakingFormula::fraction;
  if (m.run_mode == RunMode::wave_inline && o.irs == WaveStresses::none) o.irs = WaveStresses::stresses;
  print_option_table(m);
  // L2.
  ++w.itms;
  // An externally steered run on "nest.dat" computes one spectrum.
  if (w.nest_input && w.itms == 2) {
    say(m, " ");
    say(m, free_record({"inside time loop, itms = ", w.itms}));
    say(m, " ");
    if (w.isteer == 1) return false;
  }
  const int passes = o.iview > WaveView::half ? 2 : 1;
  for (int pass = 1; pass <= passes; ++pass) {
    w.ipass = o.iview > WaveView::half ? pass : 0;
    clear_pass(m);
    bool calm = false;
    if (w.ipass < 2) {
      water_level_per_spectrum(m);
      if (!read_spectrum(m)) {
        w.spec_ended = true;
        return false;
      }
      clear_pass_results(m);
      if (!prepare_directions(m)) {
        w.spec_ended = true;
        return false;
      }
      calm = !choose_frame(m);
    } else {
      // Second view pass from the far end: a wind sea on an empty spectrum when the wind
      // blows back towards the boundary column, otherwise no second pass at all.
      clear_pass_results(m);
      real wd = w.wm_wind_dir / w.deg2rad;
      if (wd < 0.0f) wd += 360.0f;
      wd -= 180.0f;
      w.wm_wind_dir = wd;
      w.wm_hs0 = 0.0f;
      if (w.wave2_open) {
        // The second view pass takes its spectrum from the second wave file.
        if (!read_second_wave_spectrum(m) || !prepare_directions(m)) {
          w.spec_ended = true;
          return false;
        }
        calm = !choose_frame(m);
      } else if (std::fabs(wd) < kBackWindDeg || w.wind_file_open) {
        if (!prepare_directions(m)) {
          w.spec_ended = true;
          return false;
        }
        w.wm_hs0 = 0.0f;
        calm = !choose_frame(m);
      } else {
        w.imod = WaveFrameTurn::half;
        transform_frame(m);
        w.wm_hpass.fill(0.0f);
        w.wm_period.fill(0.0f);
        w.wm_dir.fill(0.0f);
        write_step(m);
        continue;
      }
    }
    if (!calm) {
      friction_field(m);
      mud_and_current(m);
      wind_field(m);
      grid_preparation(m);
      cell_types(m);
      node_currents(m);
      final_spectrum(m);
      current_rule2(m);
      propagation_setup(m);
      // A second pass without swell and with the wind from behind is not propagated.
      if (w.ipass == 2 && w.wm_hs0 < kNoSwellHeight &&
          (std::fabs(w.wm_wind_dir) >= kBackWindRad || w.wm_wind_speed < kCalmWind)) {
        w.wm_hpass.fill(0.0f);
        w.wm_period.fill(0.0f);
        w.wm_dir.fill(0.0f);
      } else {
        wave_propagate(m);
      }
      if (o.irs > WaveStresses::none) wave_forces(m);
    }
    write_step(m);
    // The swell and sea of view pass 1 are handed to pass 2 turned by half a turn, so that
    // each cell of pass 2 finds the first pass's values of the same place.
    if (w.ipass == 1 && parts_turn_with_pass(o.iwet)) {
      const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
      for (Array2<real>* f : {&w.wm_hswell, &w.wm_hsea, &w.wm_tswell, &w.wm_tsea, &w.wm_dswell, &w.wm_dsea}) {
        w.scratch1 = *f;
        for (int i = 1; i <= nil; ++i)
          for (int j = 1; j <= njl; ++j) (*f)(i, j) = w.scratch1(nil + 1 - i, njl + 1 - j);
      }
    }
  }
  if (o.ixmdf > WaveOutputFiles::text) write_xmdf(m);
  return true;
}

}  // namespace wm

void wave_model_run(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  if (m.run_mode != RunMode::wave_inline || m.steer_count <= 1 || !w.started) {
    if (!wm::start_up(m)) {
      // The spectrum file ended while spectra were skipped: no results this call.
      w.spec_ended = true;
      w.in_units.erase(24);
      w.in_units.erase(11);
      wm::swap_back(m);
      return;
    }
  }
  if (m.run_mode == RunMode::wave_inline) {
    wm::one_spectrum(m);
    w.in_units.erase(11);
    wm::swap_back(m);
    return;
  }
  while (wm::one_spectrum(m)) {
  }
  w.in_units.erase(24);
  w.in_units.erase(11);
  wm::swap_back(m);
  w.imod = WaveFrameTurn::none;  // a run alone ends in the grid's own frame
  for (auto& [unit, f] : w.out_units) f->flush();
}

}  // namespace qel
