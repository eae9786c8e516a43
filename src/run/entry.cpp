// Program entry: version record, run-file dialogue (command line or console), banner,
// the wave-only run, and the start, end and run-path summaries of a run.
#include "run/entry.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include "core/cardvalues.h"
#include "core/diag.h"
#include "run/flow_driver.h"
#include "core/ftext.h"
#include "records/model.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "steering/choices.h"
#include "steering/coupling.h"
#include "steering/steering.h"

namespace qel {

namespace {

constexpr int kMaxScanReads = 1000;
const std::string kDiagName = "QEL_DIAG.txt";

// ---- console of the dialogue: free-layout lines begin with one blank

void say(Model& m, const std::string& text) { *m.diag.con.out << ' ' << text << '\n'; }

// Waits for one line (end of input counts as the key).
void wait_key(Model& m) {
  m.diag.con.out->flush();
  if (m.diag.con.in && m.diag.con.in->good()) {
    std::string answer;
    std::getline(*m.diag.con.in, answer);
  }
}

// A stop of the dialogue: its lines go to the console only (no diagnostics file is
// named yet); the user sees the message before the window closes.
[[noreturn]] void dialogue_stop(Model& m, const std::string& text) {
  say(m, text);
  say(m, "Press any key to continue.");
  wait_key(m);
  throw RunStop{1};
}

// A stop without the pause: the input itself is unusable or has ended.
[[noreturn]] void dialogue_fail(Model& m, const std::string& text) {
  say(m, "ERROR: " + text);
  m.diag.con.out->flush();
  throw RunStop{1};
}

// The next console line that holds an item: a blank line holds none and is skipped, as
// in every free-layout read over several lines. `what` names the answer for the
// end-of-input message.
std::string console_line(Model& m, const std::string& what) {
  m.diag.con.out->flush();
  std::string line;
  for (;;) {
    if (!m.diag.con.in || !std::getline(*m.diag.con.in, line))
      dialogue_fail(m, "End of input while waiting for the " + what + ".");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ftext::free_split(line).empty()) return line;
  }
}

// First free-layout item of the next console answer.
std::string console_item(Model& m, const std::string& what) {
  ftext::FreeReader r(console_line(m, what));
  std::string item;
  r.read(item);
  return trim_trailing(item);
}

// A file name typed at the console: the first item separated by blanks or commas, quotes
// holding blanks. Unlike a free-layout item, a "/" inside the name is a folder separator
// and not the end of the answer, so that "runs/bay.sim" names the file it says.
std::string console_file_name(Model& m, const std::string& what) {
  const std::string line = console_line(m, what);
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return {};
  if (line[i] == '\'' || line[i] == '"') {
    ftext::FreeReader r(line);
    std::string item;
    r.read(item);
    return trim_trailing(item);
  }
  const std::size_t end = line.find_first_of(" \t,", i);
  return line.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

real console_real(Model& m, const std::string& what, std::string* text = nullptr) {
  const std::string item = console_item(m, what);
  if (text) *text = item;
  float v = 0.0f;
  if (!ftext::parse_real(item, v)) dialogue_fail(m, "Could not read the " + what + ": " + item);
  return v;
}

int console_int(Model& m, const std::string& what) {
  const std::string item = console_item(m, what);
  long long v = 0;
  if (!ftext::parse_int(item, v) || v < -2147483647LL || v > 2147483647LL)
    dialogue_fail(m, "Could not read the " + what + ": " + item);
  return static_cast<int>(v);
}

real argument_real(Model& m, const std::vector<std::string>& args, int i, const std::string& what) {
  float v = 0.0f;
  const std::string a = trim_trailing(args[static_cast<std::size_t>(i - 1)]);
  if (!ftext::parse_real(a, v))
    dialogue_fail(m, "Could not read the " + what + " from argument " + std::to_string(i) + ": " + a);
  return v;
}

int argument_int(Model& m, const std::vector<std::string>& args, int i, const std::string& what) {
  long long v = 0;
  const std::string a = trim_trailing(args[static_cast<std::size_t>(i - 1)]);
  if (!ftext::parse_int(a, v) || v < -2147483647LL || v > 2147483647LL)
    dialogue_fail(m, "Could not read the " + what + " from argument " + std::to_string(i) + ": " + a);
  return static_cast<int>(v);
}

// A steering interval must be a positive, finite time: a negative one would read as
// "unset" and be replaced without a word; zero or infinity gives no usable wave runs.
void check_interval(Model& m, real seconds, const std::string& given) {
  if (!(seconds > 0.0f) || std::isinf(seconds))
    dialogue_fail(m, "Invalid steering interval (a positive number of hours is needed): " +
                         trim_trailing(given));
}

bool is_none_answer(const std::string& a) { return a.rfind('0', 0) == 0 || a.rfind("none", 0) == 0; }

void must_exist(Model& m, const std::string& name) {
  std::error_code ec;
  if (name.empty() || !std::filesystem::exists(name, ec) || std::filesystem::is_directory(name, ec))
    dialogue_stop(m, "ERROR: " + name + " does not exist");
}

// Feeds the first word of every line (at most 1000 reads; blank lines are skipped by
// the read and do not count) to the steering card reader. END_PARAMETERS does not end
// the scan. The file scanned is the file that was checked.
void scan_card_file(Model& m, const std::string& name) {
  std::error_code ec;
  CardStream& cs = m.run.card_unit;
  if (std::filesystem::is_directory(name, ec) || !cs.open(name))
    dialogue_stop(m, "ERROR: " + name + " could not be opened");
  std::string line;
  for (int reads = 0; reads < kMaxScanReads; ++reads) {
    std::string card;
    while (card.empty() && cs.next(line)) card = card_name_of(line);
    if (card.empty()) break;
    steer_read_card(m.steer, m.run, m.diag, card);
  }
  cs = CardStream();
}

// A card file named at the console follow-up or as a run file. The name the user gave
// (without its folder) is kept, so that the flow start-up opens the very file checked.
void take_card_file(Model& m, const std::string& name, const PathParts& p, bool keep_name) {
  must_exist(m, name);
  RunRecord& r = m.run;
  r.card_file = keep_name ? name.substr(p.folder.size()) : p.name + ".qlcards";
  r.flow_path = p.folder;
  r.project_name = p.name;
  r.flow_given = true;
  scan_card_file(m, name);
}

void take_sim_file(Model& m, const std::string& name, const PathParts& p) {
  must_exist(m, name);
  SteerRecord& st = m.steer;
  st.steer_sim_file = p.name + ".sim";
  st.steer_sim_path = p.folder;
  st.steer_sim_name = p.name;
  st.steer_on = true;
  m.run.run_mode = RunMode::wave_inline;
}

// One run file from the command line or the first console answer; the extension is
// compared exactly.
void take_run_file(Model& m, const std::string& name) {
  const PathParts p = path_split(name);
  if (p.extension == "qlcards") {
    take_card_file(m, name, p, false);
  } else if (p.extension == "sim") {
    take_sim_file(m, name, p);
  } else if (p.extension == "flp") {
    must_exist(m, name);
    m.run.project_name = p.name;
    m.run.flow_path = p.folder;
    m.run.flow_given = true;
    m.out.coldstart = true;
    m.out.global_super_files = true;
    m.out.global_tecplot_files = true;
    m.out.write_ascii_input_files = false;
  } else {
    dialogue_stop(m, "File not found: " + name);
  }
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The console's answer to a menu of methods numbered lo to hi, clamped to the menu.
template <class E>
E console_method(Model& m, const std::string& what, E lo, E hi) {
  return static_cast<E>(clamp(console_int(m, what), static_cast<int>(lo), static_cast<int>(hi)));
}

void ask_methods(Model& m) {
  SteerRecord& st = m.steer;
  say(m, "Select the method for estimating the wave ");
  say(m, "water levels from below and Press <RETURN>");
  say(m, "  0 - wse(wave_time,wave_grid)=0.0");
  say(m, "  1 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid)");
  say(m, "  2 - wse(wave_time,wave_grid)=tide(wave_time,flow_grid)");
  say(m, "  3 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid) ");
  say(m, "        +tide(wave_time)-tide(flow_time)");
  st.steer_wse_method = console_method(m, "water level method", SteerWseMethod::zero, SteerWseMethod::flow_tide);
  say(m, "Select the method for estimating the wave ");
  say(m, "current velocities from below and Press <RETURN>");
  say(m, "  0 - vel(wave_time,wave_grid)=0.0");
  say(m, "  1 - vel(wave_time,wave_grid)=vel(flow_time,flow_grid)");
  st.steer_vel_method = console_method(m, "current velocity method", SteerVelMethod::zero, SteerVelMethod::flow);
  say(m, "Select the method for estimating the wave ");
  say(m, "bed elevations from below and Press <RETURN>");
  say(m, "  0 - zb(wave_grid)=zb(wave_grid)");
  say(m, "  1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)");
  // The menu offers no bed change method.
  st.steer_bed_method = console_method(m, "bed elevation method", SteerBedMethod::wave, SteerBedMethod::flow);
}

std::string stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }

// Base name, "." and extension of a file name (no folder).
std::string file_part(const std::string& name) {
  const PathParts p = path_split(name);
  return p.extension.empty() ? p.name : p.name + "." + p.extension;
}

// Label with its trailing blanks, one blank, the value without its trailing blanks.
std::string labelled(const std::string& label, const std::string& value) {
  return label + " " + trim_trailing(value);
}

void run_wave_alone(Model& m) {
  run_start_summary(m, 0.0);
  // The file stays open while the wave model runs, so that its messages go into it.
  diag_file_acquire(m.diag);
  m.diag.held_open = m.diag.file.is_open();
  m.steer.steer_interval = 3.0f;
  m.hydro.time.time = 0.0f;
  m.out.coldstart = true;
  steer_wave_model_run(m);
  m.diag.held_open = false;
  if (m.diag.file.is_open()) m.diag.file.close();
  run_end_summary(m, 0.0);
}

// The usage lines, as the README's "Running" section gives them.
const std::vector<std::string> kUsage = {
    "qel case.qlcards                     # flow model (coupled when the card file names a .sim file)",
    "qel case.sim                         # wave model alone",
    "qel case.qlcards waves.sim 3 1 0 0   # coupled: steering interval 3 h, transfer methods 1 0 0",
    "qel                                  # asks for the files on the console",
    "qel --version                        # the program's version",
    "qel --help                           # these lines",
};

std::string version_text(const VersionRecord& v) {
  return ftext::F(v.number, 0, 2) + "." + ftext::I(v.revision, 2, 2) + " " +
         (v.release ? "RELEASE" : "BETA");
}

// An argument that starts with "-" is an option, never a run file: --version and --help
// answer and end the program with status 0; any other option is refused with the usage.
int program_option(Model& m, const std::string& option) {
  std::ostream& out = *m.diag.con.out;
  if (option == "--version" || option == "-V") {
    out << "qel " << version_text(m.run.model_version) << " (last updated " << m.run.model_version.date << ")\n";
    return 0;
  }
  const bool help = option == "--help" || option == "-h";
  if (!help) out << "qel: unknown option " << option << "\n";
  out << "Usage:\n";
  for (const std::string& l : kUsage) out << "    " << l << "\n";
  return help ? 0 : 2;
}

}  // namespace

std::vector<std::string> program_usage() { return kUsage; }

void get_run_files(Model& m, const std::vector<std::string>& args) {
  const int n = static_cast<int>(args.size());
  RunRecord& r = m.run;
  SteerRecord& st = m.steer;

  // 1-2. The run files.
  if (n == 0) {
    say(m, "Type name of QEL-Flow Card File or ");
    say(m, "QEL-Wave Sim File and Press <RETURN>");
    take_run_file(m, console_file_name(m, "name of the card or simulation file"));
  } else {
    take_run_file(m, trim_trailing(args[0]));
    if (n >= 2) take_run_file(m, trim_trailing(args[1]));
  }

  // 3. Console follow-up: the other half of a coupled run, or none.
  if (n == 0) {
    if (r.flow_given && !st.steer_on) {
      say(m, "Type name of QEL-Wave Sim File");
      say(m, "or type 0 for none and Press <RETURN>");
      const std::string a = console_file_name(m, "name of the simulation file");
      if (!is_none_answer(a)) take_sim_file(m, a, path_split(a));
    } else if (st.steer_on && !r.flow_given) {
      say(m, "Type name of QEL-Flow Card File");
      say(m, "or type 0 for none and Press <RETURN>");
      const std::string a = console_file_name(m, "name of the card file");
      if (!is_none_answer(a)) take_card_file(m, a, path_split(a), true);
    }
  }

  // Two run files of one kind: the second would silently replace the first (also when
  // the first card file switched steering on with a simulation file card).
  if (n >= 2) {
    auto is_sim = [](const std::string& a) { return path_split(trim_trailing(a)).extension == "sim"; };
    if (is_sim(args[0]) == is_sim(args[1]))
      dialogue_fail(m, "Two run files of the same kind given: " + trim_trailing(args[0]) + " and " +
                           trim_trailing(args[1]));
  }

  // 4. Run mode.
  bool flow_alone = false;
  if (st.steer_on && r.flow_given) {
    if (n >= 2) r.run_mode = RunMode::wave_inline;
    // A steering interval names no wave model: without a simulation file there are no
    // wave fields to read, and the flow runs alone (the start-up says so once).
    if (r.run_mode == RunMode::wave_inline && trim_trailing(st.steer_sim_file).empty()) {
      r.run_mode = RunMode::flow_alone;
      flow_alone = true;
    }
  } else if (st.steer_on && !r.flow_given && n <= 1) {
    r.run_mode = RunMode::wave_alone;
    r.project_name = st.steer_sim_name;
  } else if (r.flow_given && !st.steer_on && n <= 1) {
    r.run_mode = RunMode::flow_alone;
    flow_alone = true;
  }
  // A flow run needs a card file ("flp" names none).
  if (runs_flow(r.run_mode) && r.card_file.empty())
    dialogue_fail(m, "No QEL-Flow Card File given (a .qlcards file is needed for a flow run).");

  if (!flow_alone) {
    // 5. Steering interval in hours from the command line.
    if (n >= 3) {
      st.steer_interval = argument_real(m, args, 3, "steering interval") * 3600.0f;
      check_interval(m, st.steer_interval, args[2]);
    }
    // 6. Still unset in a coupled run: 3 hours with arguments, else asked.
    if (r.run_mode == RunMode::wave_inline && st.steer_interval < 0.0f) {
      if (n >= 1) {
        st.steer_interval = 10800.0f;
      } else {
        say(m, "Type the steering interval");
        say(m, "in hours and Press <RETURN>");
        std::string typed;
        st.steer_interval = console_real(m, "steering interval", &typed) * 3600.0f;
        check_interval(m, st.steer_interval, typed);
      }
    }
    // 7. Transfer methods from the command line, stored as given.
    if (n >= 4) st.steer_wse_method = SteerWseMethod{argument_int(m, args, 4, "water level method")};
    if (n >= 5) st.steer_vel_method = SteerVelMethod{argument_int(m, args, 5, "current velocity method")};
    if (n >= 6) st.steer_bed_method = SteerBedMethod{argument_int(m, args, 6, "bed elevation method")};
    // 8. Asked on the console, clamped.
    if (r.run_mode == RunMode::wave_inline && n == 0) ask_methods(m);
  }

  // 9. Derived names.
  if (st.steer_sim_path.empty() && !r.flow_path.empty()) st.steer_sim_path = r.flow_path;
  m.diag.diag_file = kDiagName;
  if (r.flow_given && !r.flow_path.empty())
    m.diag.diag_file = r.flow_path + kDiagName;
  else if (st.steer_on && !st.steer_sim_path.empty())
    m.diag.diag_file = st.steer_sim_path + kDiagName;
  if (runs_flow(r.run_mode)) {
    const std::string base = r.flow_path + r.project_name;
    r.card_file = r.flow_path + r.card_file;
    m.grid.grid_file = base + "_grid.h5";
    r.mp_file = base + "_mp.h5";
    m.grid.tele_file = base + ".tel";
  }
  m.diag.con.out->flush();
}

void print_banner(Model& m) {
  const VersionRecord& v = m.run.model_version;
  const std::string rule = " " + stars(58);
  std::vector<std::string> lines = {
      "",
      rule,
      "                QEL Coastal and Estuarine Process Model",
      "           Flow, Waves, Sediment Transport and Salinity",
      "           QEL2D, Version " + ftext::F(v.number, 5, 2) + "." + ftext::I(v.revision, 2, 2) +
          " " + (v.release ? "RELEASE" : "BETA")};
  if (!v.release) lines.push_back("          This version is for testing purposes only!    ");
  lines.push_back("               Last updated - " + v.date);
  lines.push_back("");
  lines.push_back(rule);
  lines.push_back("");
  // Each run rewrites the file from its start.
  DiagRecord& d = m.diag;
  if (d.file.is_open()) d.file.close();
  {
    std::ofstream f(d.diag_file, std::ios::out | std::ios::trunc);
    if (!f) say(m, "WARNING: Could not create the diagnostics file " + d.diag_file);
  }
  diag_write_block(d, lines);
}

void run_start_summary(Model& m, dreal time_s) {
  RunRecord& r = m.run;
  r.cpu_start = clock_cpu_seconds();
  const DateTimeRecord now = clock_local_now();
  r.wall_start = clock_wall_seconds();
  r.wall_last = r.wall_start;
  r.time_start = time_s;
  const std::string start = time_cal2str(m.diag, 21, now.year, now.month, now.day, now.hour,
                                         now.minute, now.second);
  diag_write_block(m.diag, {"", stars(25), "  START OF SIMULATION ",
                            "  " + trim_trailing(start), stars(25)});
}

void run_end_summary(Model& m, dreal duration_s) {
  RunRecord& r = m.run;
  const DateTimeRecord now = clock_local_now();
  const double clock_s = clock_wall_seconds() - r.wall_start;
  const std::string clock_text = time_sec2str(m.diag, clock_s, 40);
  const std::string end = time_cal2str(m.diag, 21, now.year, now.month, now.day, now.hour,
                                       now.minute, now.second);
  const double cpu_s = clock_cpu_seconds() - r.cpu_start;
  const std::string cpu_text = time_sec2str(m.diag, cpu_s, 40);
  std::vector<std::string> lines = {"", stars(33), "  END OF SIMULATION ", "  " + end,
                                    "  - Clock time: " + clock_text};
  // The speed is simulated time over clock time: only for flow runs, and only when the
  // clock has moved (a zero clock time would give an infinite speed).
  if (r.flow_given && clock_s > 0.0)
    lines.push_back("  - Computational Speed: " + ftext::F(duration_s / clock_s, 8, 2));
  lines.push_back("  - CPU time:   " + cpu_text);
  lines.push_back(stars(33));
  diag_write_block(m.diag, lines);
}

void steer_print(Model& m) {
  const RunRecord& r = m.run;
  const SteerRecord& st = m.steer;
  std::vector<std::string> l;
  if (runs_flow(r.run_mode)) {
    l.push_back("");
    l.push_back(labelled("QEL-Flow Path:                 ", r.flow_path));
    l.push_back(labelled("QEL-Flow Card File:            ", file_part(r.card_file)));
    l.push_back("Input Version:                 " + ftext::F(r.input_version, 5, 2));
  }
  if (r.run_mode == RunMode::wave_alone || r.run_mode == RunMode::wave_inline) {
    l.push_back("");
    l.push_back(labelled("QEL-Wave Path:                 ", st.steer_sim_path));
    l.push_back(labelled("QEL-Wave Sim File:             ", file_part(st.steer_sim_file)));
  }
  if (r.run_mode == RunMode::wave_inline) {
    l.push_back("");
    l.push_back("Steering Mode:                  ON");
    l.push_back("Steering Interval:           " + ftext::F(st.steer_interval / 3600.0f, 8, 3) + " hrs");
    l.push_back("Wave-to-Flow Coupling:");
    l.push_back("  Temporal Interpolation:       LINEAR");
    l.push_back("");
    l.push_back("Wave-to-Flow Coupling:");
    l.push_back("  Temporal Extrapolation: ");
    // A method outside its table (arguments are stored unchecked) prints its heading alone.
    l.push_back("    Water Level: ");
    steer_method_lines(l, "      ", steer_wse_methods, st.steer_wse_method);
    l.push_back("    Current Velocities:");
    steer_method_lines(l, "      ", steer_vel_methods, st.steer_vel_method);
    l.push_back("    Bed Elevation: ");
    steer_method_lines(l, "      ", steer_bed_methods, st.steer_bed_method);
  } else if (r.run_mode == RunMode::wave_datasets) {
    const auto& ds = st.steer_wave_datasets;
    auto path = [&](WaveDataset k) { return ds[static_cast<std::size_t>(k)]; };
    l.push_back(labelled("Wave Height Dataset:           ", path(WaveDataset::height)));
    l.push_back(labelled("Wave Period Dataset:           ", path(WaveDataset::period)));
    l.push_back(labelled("Wave Direction Dataset:        ", path(WaveDataset::direction)));
    l.push_back(labelled("Wave Dissipation Dataset:      ", path(WaveDataset::dissipation)));
    l.push_back(labelled("Radiation Stress Dataset:      ", path(WaveDataset::rstress)));
  }
  if (!l.empty()) diag_write_block(m.diag, l);
}

int qel_main(Model& m, int argc, const char* const* argv) {
  try {
    m.run.model_version = VersionRecord{};
    steer_default(m.steer, m.run);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    for (const std::string& a : args) {
      if (a.rfind('-', 0) == 0) {
        const int status = program_option(m, a);
        m.diag.con.out->flush();
        return status;
      }
    }
    get_run_files(m, args);
    print_banner(m);
    if (m.run.run_mode == RunMode::wave_alone)
      run_wave_alone(m);
    else
      flow_run(m);
    m.diag.con.out->flush();
    return 0;
  } catch (const RunStop& s) {
    m.diag.con.out->flush();
    return s.status != 0 ? s.status : 1;
  } catch (const std::exception& e) {
    *m.diag.con.out << " ERROR: " << e.what() << '\n';
    m.diag.con.out->flush();
    return 1;
  }
}

int qel_main(int argc, char** argv) {
  Model m;
  return qel_main(m, argc, argv);
}

}  // namespace qel
