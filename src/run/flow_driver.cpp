// The flow driver: start-up in fixed module orders, the time loop with its time-step
// control, time levels, and the end of a flow run.
#include "run/flow_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/cardvalues.h"
#include "core/files.h"
#include "run/card_reference.h"
#include "run/entry.h"
#include "core/ftext.h"
#include "records/model.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "steering/steering.h"

namespace qel {

namespace {

constexpr int kMaxCardReads = 1000;

void console_line(Model& m, const std::string& text) { *m.diag.con.out << ' ' << text << '\n'; }

void call(const ModelOp& op, Model& m) {
  if (op) op(m);
}

void call_all(const std::vector<NamedOp>& ops, Model& m) {
  for (const auto& s : ops)
    if (s.op && (!s.when || s.when(m))) s.op(m);
}

void open_card_file(Model& m) {
  // The card file is never created: a file that cannot be read stops the run here.
  if (!m.run.card_unit.open(m.run.card_file))
    diag_print_error(m.diag, {"Could not open QEL-Flow Card File: ", m.run.card_file});
}

// Next card name of the card file, skipping blank lines; false at the end of the file.
bool next_card(CardStream& cs, std::string& name) {
  std::string line;
  while (cs.next(line)) {
    name = card_name_of(line);
    if (!name.empty()) return true;
  }
  return false;
}

// Step 1: the value of the first card whose name begins with QEL_VERSION.
void read_input_version(Model& m) {
  open_card_file(m);
  CardStream& cs = m.run.card_unit;
  std::string name;
  for (int n = 0; n < kMaxCardReads && next_card(cs, name); ++n) {
    if (name.compare(0, 11, "QEL_VERSION") != 0) continue;
    ftext::FreeReader r(cs.current());
    std::string card;
    double v = 0.0;
    r.read(card);
    const int st = r.read(v);
    if (st > 0)
      diag_print_error(m.diag, {"Invalid Card Specification: ", cs.current(),
                                "  The version is not a number (" + cs.file_name() + ", line " +
                                    std::to_string(cs.line_number()) + ")"});
    if (st == 0) card_check_range(m.diag, cs, "QEL_VERSION", v, kInputVersionRange);
    if (st == 0) m.run.input_version = static_cast<real>(v);
    break;
  }
  cs = CardStream{};
}

// An output file that is one of the run's input files would be appended to or replaced:
// the run stops naming the card and the file. The diagnostics file goes back to the name
// in use before, so that the message itself does not land in the input.
void refuse_output_over_input(Model& m, const std::string& card, const std::string file,
                              const std::vector<std::string>& inputs, const std::string& diag_before,
                              const std::string& where) {
  for (const std::string& in : inputs) {
    if (!same_file(in, file)) continue;
    m.diag.diag_file = diag_before;
    std::vector<std::string> lines = {"Could not access output file " + file,
                                      "  The file is one of the run's input files", "  Card: " + card};
    if (!where.empty()) lines.push_back(where);
    diag_print_error(m.diag, lines);
  }
}

// The input files known so far: the card file, the files the card readers took, and the
// grid files; only those that exist (a default name nobody gave holds nothing to protect).
std::vector<std::string> inputs_so_far(const Model& m) {
  std::vector<std::string> in = {m.run.card_file};
  for (const std::string& f : m.run.card_unit.inputs()) in.push_back(f);
  for (const std::string* f : {&m.grid.grid_file, &m.grid.tele_file})
    if (!f->empty()) in.push_back(*f);
  std::vector<std::string> existing;
  for (const std::string& f : in) {
    std::error_code ec;
    if (std::filesystem::exists(f, ec)) existing.push_back(f);
  }
  return existing;
}

// Whether another card of the card file names `file` (as given, or beside the card file):
// an input read later in the loop that the diagnostics file would already append to.
bool named_by_another_card(const Model& m, const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  std::ifstream in(m.run.card_file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string card = card_name_of(line);
    if (card.empty() || card[0] == '!' || card[0] == '#' || card == "DIAGNOSTIC_FILE") continue;
    const std::vector<ftext::FreeItem> items = ftext::free_split(line);
    for (std::size_t i = 1; i < items.size(); ++i) {
      const std::string& v = items[i].text;
      if (!v.empty() && (same_file(v, file) || same_file(m.run.flow_path + v, file))) return true;
    }
  }
  return false;
}

std::string beside_card_file(const Model& m, const std::string& file) {
  return path_split(file).folder.empty() ? m.run.flow_path + file : file;
}

// Every output file name the cards set, against every input once all are known. The
// hot-start file may replace the initial-condition file it continues from (it is
// written beside it and renamed over it), but no other input.
void check_outputs_against_inputs(Model& m, const std::string& diag_default) {
  std::vector<std::string> inputs = inputs_so_far(m);
  if (m.diag.diag_file != diag_default)
    refuse_output_over_input(m, "DIAGNOSTIC_FILE", m.diag.diag_file, inputs, diag_default, "");
  const OutRecord& o = m.out;
  if (o.hotstart_out) {
    std::vector<std::string> others;
    for (const std::string& f : inputs) {
      bool ic = false;
      for (const std::string* c : {&o.ic_file, &o.ic_wse_file, &o.ic_vel_file, &o.ic_wet_file, &o.ic_depth_file,
                                   &o.ic_sal_file, &o.ic_frac_file, &o.ic_thick_file})
        ic = ic || (!c->empty() && same_file(*c, f));
      if (!ic) others.push_back(f);
    }
    refuse_output_over_input(m, "HOT_START_OUTPUT_FILE", trim_trailing(o.hotstart_file), others, m.diag.diag_file, "");
  }
  if (m.met.set.wind_grid_out_on)
    refuse_output_over_input(m, "OUTPUT_WIND_PRESSURE_GRID_FILE", beside_card_file(m, m.met.set.wind_grid_out_file),
                             inputs, m.diag.diag_file, "");
  const BndRecord& b = m.bnd;
  for (int k = 1; k <= b.nbnd_nest_wse; ++k)
    if (b.bnd_nest_wse_str[k].wse_out)
      refuse_output_over_input(m, "WSE_OUTPUT_FILE", b.bnd_nest_wse_str[k].wse_out_file, inputs, m.diag.diag_file, "");
  for (int k = 1; k <= b.nbnd_nest_wsevel; ++k) {
    const BndNestWseVelStr& r = b.bnd_nest_wsevel_str[k];
    if (r.wse_out) refuse_output_over_input(m, "WSE_OUTPUT_FILE", r.wse_out_file, inputs, m.diag.diag_file, "");
    if (r.vel_out) refuse_output_over_input(m, "VEL_OUTPUT_FILE", r.vel_out_file, inputs, m.diag.diag_file, "");
  }
}

// Step 3: every card is offered to the module readers in turn.
void card_loop(Model& m, const FlowSteps& steps) {
  const PathParts parts = path_split(m.run.card_file);
  console_line(m, "Reading QEL-Flow Card File: " + parts.name + "." + parts.extension);
  open_card_file(m);
  const std::string diag_default = m.diag.diag_file;
  std::string diag_before = diag_default;
  std::string name;
  for (int n = 0; n < kMaxCardReads && next_card(m.run.card_unit, name); ++n) {
    if (name.compare(0, 14, "END_PARAMETERS") == 0) break;
    if (name[0] == '!' || name[0] == '#') continue;
    if (is_steering_card(name)) continue;
    bool found = false;
    for (const auto& r : steps.card_readers) {
      if (r.op && r.op(m, name)) {
        found = true;
        break;
      }
    }
    if (!found) {
      const std::string line = " " + name + " not found";
      diag_write_block(m.diag, {line});
      m.run.cards_not_found.push_back({name, m.run.card_unit.line_number()});
    }
    // A new diagnostics file is checked before anything is written to it.
    if (m.diag.diag_file != diag_before) {
      std::vector<std::string> inputs = inputs_so_far(m);
      if (named_by_another_card(m, m.diag.diag_file)) inputs.push_back(m.diag.diag_file);
      refuse_output_over_input(m, "DIAGNOSTIC_FILE", m.diag.diag_file, inputs, diag_before,
                               card_location(m.run.card_unit));
      diag_before = m.diag.diag_file;
    }
  }
  check_outputs_against_inputs(m, diag_default);
  // The inputs named on the cards are never deleted by the run's own file handling.
  for (const std::string& f : m.run.card_unit.inputs()) m.run.input_files.push_back(f);
  // So are the grid files, which their cards name without going through the dataset readers.
  for (const std::string* f : {&m.grid.grid_file, &m.grid.tele_file})
    if (!f->empty()) m.run.input_files.push_back(*f);
  m.run.card_unit = CardStream{};
}

// Sediment levels: bed, concentrations, correction factors, mixing-layer fractions and
// layer thicknesses, each moved back by one level (arrays not yet allocated are skipped).
void store_sediment_levels(Model& m, bool three_level) {
  SedRecord& sd = m.sed;
  const GridRecord& g = m.grid;
  const int n = m.grid.ncells_total;
  auto fits = [](const Array2<real>& a, int i, int k) { return i <= a.size1() && k <= a.size2(); };
  for (int i = 1; i <= n; ++i) {
    if (sd.zb1.size() >= i && g.zb.size() >= i) sd.zb1[i] = g.zb[i];
    if (sd.zb_rem1.size() >= i && sd.zb_rem.size() >= i) sd.zb_rem1[i] = sd.zb_rem[i];
    for (int ks = 1; ks <= sd.nsed; ++ks) {
      if (three_level && fits(sd.Ctk2, i, ks) && fits(sd.Ctk1, i, ks)) sd.Ctk2(i, ks) = sd.Ctk1(i, ks);
      if (fits(sd.Ctk1, i, ks) && fits(sd.Ctk, i, ks)) sd.Ctk1(i, ks) = sd.Ctk(i, ks);
      if (i <= sd.Ctk_rem1.size1() && ks <= sd.Ctk_rem1.size2()) {
        if (three_level && i <= sd.Ctk_rem2.size1() && ks <= sd.Ctk_rem2.size2())
          sd.Ctk_rem2(i, ks) = sd.Ctk_rem1(i, ks);
        sd.Ctk_rem1(i, ks) = sd.Ctk_rem(i, ks);
      }
      if (sd.btk_method != BtkMethod::constant) {
        if (three_level && fits(sd.btk2, i, ks) && fits(sd.btk1, i, ks)) sd.btk2(i, ks) = sd.btk1(i, ks);
        if (fits(sd.btk1, i, ks) && fits(sd.btk, i, ks)) sd.btk1(i, ks) = sd.btk(i, ks);
      }
      if (!sd.singlesize && fits(sd.pbk1, i, ks) && i <= sd.pbk.size1() && ks <= sd.pbk.size2() &&
          sd.pbk.size3() >= 1)
        sd.pbk1(i, ks) = sd.pbk(i, ks, 1);
      if (i <= sd.pbk_rem1.size1() && i <= sd.pbk_rem.size1() && ks <= sd.pbk_rem.size2())
        sd.pbk_rem1(i, ks) = sd.pbk_rem(i, ks);
    }
    if (!sd.singlesize)
      for (int l = 1; l <= sd.db.size2() && l <= sd.db1.size2(); ++l)
        if (i <= sd.db.size1() && i <= sd.db1.size1()) sd.db1(i, l) = sd.db(i, l);
  }
}

// Edit distance between two card names (insertions, deletions and changes count one).
std::size_t name_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The card of the reference whose name lies nearest `name` (a few letters off, or the same
// name in other letters' case); empty when none is near.
std::string nearest_card(std::string_view name) {
  const std::string upper = to_upper(name);
  std::string best;
  std::size_t best_d = std::max<std::size_t>(2, name.size() / 6) + 1;
  for (const CardRefSection& sec : flow_card_reference())
    for (const CardRefRow& row : sec.rows)
      for (std::string_view n : row.names) {
        const std::size_t d = name_distance(upper, n);
        if (d < best_d) {
          best_d = d;
          best = n;
        }
      }
  return best;
}

}  // namespace

void flow_cards_not_found_print(Model& m) {
  const auto& missing = m.run.cards_not_found;
  if (missing.empty()) return;
  const PathParts p = path_split(m.run.card_file);
  const std::string file = p.extension.empty() ? p.name : p.name + "." + p.extension;
  std::vector<std::string> lines = {"", "WARNING: " + std::to_string(missing.size()) +
                                            (missing.size() == 1 ? " card" : " cards") + " of " + file +
                                            " not found: the run goes on without " +
                                            (missing.size() == 1 ? "it" : "them")};
  for (const CardNotFound& c : missing) {
    const std::string near = nearest_card(c.name);
    lines.push_back("  " + c.name + " (line " + std::to_string(c.line) + ")" +
                    (near.empty() ? std::string() : ": did you mean " + near + "?"));
  }
  lines.push_back("  Every card the flow model reads is listed in docs/cards.md.");
  lines.push_back("");
  diag_write_block(m.diag, lines);
}

bool flow_time_left(const HydroTime& t) {
  const double end = t.duration_s;
  const double tol = std::min(1e-6 * std::fabs(end), 0.01 * t.timestep_d);
  return t.time_d < end - tol;
}

bool is_steering_card(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // QEL_VERSION is read before the card loop, by read_input_version.
  return name == "QEL_VERSION" || steer_is_card(name);
}

void flow_init(Model& m, const FlowSteps& steps) {
  read_input_version(m);

  console_line(m, "Setting Module Defaults");
  call_all(steps.defaults, m);

  card_loop(m, steps);
  // Steering switched on by its interval alone, with neither a wave model nor constant
  // waves: the run goes on as a flow-only run.
  if (m.steer.steer_on && m.run.run_mode == RunMode::flow_alone && !m.waves.const_waves)
    diag_print_warning(m.diag, {"STEERING_INTERVAL given without WAVE_SIM_FILE:",
                                "  no wave model is named; the flow runs alone, without waves"});

  call(steps.remove_old_hotstart, m);

  console_line(m, "Reading Grid");
  call(steps.read_grid, m);

  console_line(m, "Initializing Modules");
  call_all(steps.inits, m);
  call_all(steps.summaries, m);
  flow_cards_not_found_print(m);
  call_all(steps.initial_state, m);
}

void flow_progress_report(Model& m) {
  HydroTime& t = m.hydro.time;
  t.ntime += 1;

  // Progress report: at step 11, then every progress_interval steps; it shows the time
  // reached at the end of the previous step.
  if (t.ntime == 11 || (t.progress_interval > 0 && t.ntime % t.progress_interval == 0)) {
    const double now = clock_wall_seconds();
    const double elapsed = now - m.run.wall_start;
    const double dwall = now - m.run.wall_last;
    const double dsim = static_cast<double>(t.time) - m.run.time_start;
    m.run.wall_last = now;
    m.run.time_start = t.time;
    auto trimmed = [](const std::string& s) { return std::string(ftext::trim_right(s)); };
    diag_print_message(m.diag, {" ", "Elapsed Simulation Time:  " + trimmed(time_sec2str(m.diag, t.time_d, 40))});
    diag_print_message(m.diag, {"Elapsed Clock Time:       " + trimmed(time_sec2str(m.diag, elapsed, 40))});
    // No measurable clock time or simulated time since the last report: the speed and the
    // remaining time are unknown rather than infinite.
    if (dwall > 0.0 && dsim > 0.0) {
      const double speed = dsim / dwall;
      const double remaining = (static_cast<double>(t.duration_s) - t.time) / speed;
      diag_print_message(m.diag, {"Computational Speed:      " + ftext::F(speed, 10, 3)});
      diag_print_message(m.diag,
                         {"Remaining Clock Time:     " + trimmed(time_sec2str(m.diag, remaining, 40))});
    } else {
      diag_print_message(m.diag, {"Computational Speed:      " + std::string("   unknown")});
      diag_print_message(m.diag, {"Remaining Clock Time:     unknown"});
    }
  }

  // Time-step control of the loop: halve after a step whose last solve asked for it (down
  // to 1/16 of the input step), lengthen again once the pressure residual has stayed low
  // and the time lies on the grid of the longer step.
  int n = t.dt_reduction_level;
  int k = t.dt_reduction_count;
  bool reduced = false;
  if (m.solver.solve_status == SolveStatus::reduce_step && t.timestep_base / t.timestep_d <= 8.0) {
    *m.diag.con.out << " Time Step Reduced\n";
    n += 1;
    t.timestep_d = t.timestep_base / std::ldexp(1.0, n);
    t.dt = static_cast<real>(t.timestep_d);
    k = 0;
    reduced = true;
  }
  if (!reduced && n >= 1) {
    const real res = m.hydro.iter.pres_res_norm;
    const real target = m.hydro.set.pres_target_res;
    if ((k >= 2 && res < target / 100.0f) || (k >= 4 && res < target / 10.0f)) {
      const double c = t.timestep_base / std::ldexp(1.0, n - 1);
      double r = std::fmod(t.time_d + c, c);
      if (r < 0.0) r += c;
      if (r < 0.01 || r / c < 0.01) {
        t.timestep_d = c;
        t.dt = static_cast<real>(c);
        n -= 1;
        k = 0;
      }
    }
  }
  t.dt_reduction_level = n;
  t.dt_reduction_count = k + 1;

  // Time advance in double; the 32-bit time is derived from it so that many short steps
  // do not accumulate round-off.
  t.time_d += t.timestep_d;
  t.time = static_cast<real>(t.time_d);
  t.time_hrs = t.time / 3600.0f;
  t.ramp_factor = ramp_cosine(t.time_hrs, t.ramp_duration);

  // Three levels from the second step on, whatever the lengths of the steps. The storage of
  // a three-level step is the change of a weighted water d + (w/2) (d - d1) over it (d the
  // depth, d1 that of the previous level), and the storages of consecutive steps add up to
  // the change of that water whatever their lengths. A step of another length used to
  // restart with two levels, whose storage is the change of d alone: each restart dropped
  // the (w/2) (d - d1) of every cell, and an estuary whose steps were shortened in the flood
  // lost a thousandth of its water. Kept, the weights shift the level once, at the change,
  // by (w/2) times its rate of rise times the difference of the two lengths, and the water
  // is kept.
  const bool older_level = t.ntime >= 2 || (t.ntime == 1 && t.older_level_restored);
  t.time_levels = older_level && m.hydro.set.implicit_weight > 1e-4f ? TimeLevels::three : TimeLevels::two;
}

void flow_store_levels(Model& m) {
  HydroTime& t = m.hydro.time;
  FlowState& f = m.hydro.flow;
  t.timestep_prev = t.dt;
  const int n = m.grid.ncells_total;
  if (n < 1) return;
  const bool three_level = m.hydro.set.implicit_weight > 1e-4f;
  const bool implicit = m.hydro.set.solution_scheme == SolutionScheme::implicit;
  const int nf = f.flux.size2();
  // Field by field: each a plain copy (or clear) of its first cells.
  auto copy = [](const auto& from, auto& to, int count) { std::copy_n(from.data(), count, to.data()); };
  auto clear = [](CellField<real>& a, int count) { std::fill_n(a.data(), count, 0.0f); };
  if (three_level) {
    const int n2 = std::min(n, f.h2.size());
    copy(f.h1, f.h2, n2);
    copy(f.p1, f.p2, n2);
    copy(f.v1, f.v2, n2);
    copy(f.u1, f.u2, n2);
  }
  if (implicit) {
    const int np = std::min(n, f.pp.size());
    clear(f.dppy, np);
    clear(f.dppx, np);
    clear(f.pp, np);
  }
  copy(f.h, f.h1, n);
  copy(f.p, f.p1, n);
  copy(f.v, f.v1, n);
  copy(f.u, f.u1, n);
  const int nf1 = std::min(n, f.flux1.size1());
  if (f.flux1.size2() == nf) {
    std::copy_n(f.flux.data(), static_cast<std::size_t>(nf1) * static_cast<std::size_t>(nf), f.flux1.data());
  } else {
    for (int i = 1; i <= nf1; ++i)
      for (int k = 1; k <= nf; ++k) f.flux1(i, k) = f.flux(i, k);
  }
  copy(f.iwet, f.iwet1, n);
  if (m.sed.sedtrans) store_sediment_levels(m, three_level);
  if (m.sal.calc_salinity) {
    SalRecord& s = m.sal;
    const int ns = std::min({n, s.sal.size(), s.sal1.size()});
    if (three_level && s.sal2.size() >= ns) std::copy_n(s.sal1.data(), ns, s.sal2.data());
    std::copy_n(s.sal.data(), ns, s.sal1.data());
    const int nr = std::min({n, s.sal_rem.size(), s.sal_rem1.size()});
    if (three_level && s.sal_rem2.size() >= nr) std::copy_n(s.sal_rem1.data(), nr, s.sal_rem2.data());
    std::copy_n(s.sal_rem.data(), nr, s.sal_rem1.data());
  }
}

void flow_run(Model& m, const FlowSteps& steps) {
  flow_init(m, steps);
  run_start_summary(m, m.hydro.time.time);

  HydroTime& t = m.hydro.time;
  if (t.time_hrs > m.out.last_output_time) {
    call(steps.out_write, m);
    call(steps.stat_update, m);
  }

  while (flow_time_left(t)) {
    flow_progress_report(m);
    if (m.steer.steer_on) call(steps.steer_step, m);
    call(steps.hydro_step, m);
    if (m.sed.sedtrans) call(steps.sed_step, m);
    if (m.sal.calc_salinity) call(steps.sal_solve, m);
    if (m.out.hotstart_out) call(steps.hotstart_write, m);
    if (t.time_hrs > m.out.last_output_time) call(steps.out_write, m);
    // Statistics carried by the hot-start file gather every step after the restart, also
    // those whose output the run being continued has already written.
    if (t.time_hrs > m.out.last_output_time || m.out.stat.resumed) call(steps.stat_update, m);
    flow_store_levels(m);
  }

  if (m.out.savept_on) call(steps.savept_close, m);
  run_end_summary(m, m.hydro.time.duration_s);
  flow_cards_not_found_print(m);
  call(steps.hydro_dealloc, m);
}

void flow_run(Model& m) { flow_run(m, flow_steps_default()); }

}  // namespace qel
