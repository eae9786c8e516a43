// Simulation file: grid origin and orientation, and the names of every file of a wave run.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/ftext.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

std::string trim_both(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// The part of a path after its last "/" or, when it has none, its last "\".
std::string base_name(const std::string& s) {
  std::size_t p = s.rfind('/');
  if (p == std::string::npos) p = s.rfind('\\');
  return p == std::string::npos ? s : s.substr(p + 1);
}

// The part of a path up to and including its last "/" or, when it has none, its last "\".
std::string directory(const std::string& s) {
  std::size_t p = s.rfind('/');
  if (p == std::string::npos) p = s.rfind('\\');
  return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}

// A simulation file that cannot name the run's files: the run stops here, naming it,
// rather than later on a default name the user never gave.
[[noreturn]] void damaged(const WaveContext& m, const std::string& file, int line, const std::string& text,
                          const std::string& why) {
  diag_print_error(m.diag, {"Could not read the simulation file " + file,
                            "  Line " + std::to_string(line) + ": \"" + text + "\"", "  " + why});
}

}  // namespace

void read_sim(const WaveContext& m, const std::string& sim_name) {
  WaveModelRecord& w = m.wavemodel;
  w.files = WaveFileNames{};
  if (sim_name.rfind("none", 0) == 0) return;
  ftext::TextInFile f;
  if (!f.open(sim_name)) diag_print_error(m.diag, {"Could not open the simulation file " + sim_name});
  std::string rec1;
  if (!f.read_line(rec1)) damaged(m, sim_name, 1, "", "The file is empty: it names no grid origin and no file");
  const std::string shown = trim_both(rec1);
  rec1.resize(std::max<std::size_t>(rec1.size(), 90), ' ');
  w.format_word = rec1.substr(0, 6);
  {
    ftext::FreeReader r(std::string_view(rec1).substr(10, 80));
    float x0 = w.wm_x0, y0 = w.wm_y0, az = w.wm_azimuth;
    if (r.read(x0) != ftext::kReadOk || r.read(y0) != ftext::kReadOk || r.read(az) != ftext::kReadOk ||
        !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(az))
      damaged(m, sim_name, 1, shown,
              "Columns 11 to 90 must hold the grid origin x, y and the orientation: three finite numbers");
    w.wm_x0 = x0;
    w.wm_y0 = y0;
    w.wm_azimuth = az;
  }
  w.wm_sin_azimuth = std::sin(w.wm_azimuth * w.deg2rad);
  w.wm_cos_azimuth = std::cos(w.wm_azimuth * w.deg2rad);

  const std::string& fw = w.format_word;
  const bool keywords = fw == "DULMAR" || fw.rfind("FENRO", 0) == 0 || fw.rfind("QEL", 0) == 0;
  std::string last_name;
  bool any = false;
  if (keywords) {
    WaveFileNames& n = w.files;
    struct Key {
      const char* word;
      std::string* name;
    };
    const Key keys[] = {{"OPTS", &n.opts}, {"DEP", &n.dep},     {"CURR", &n.curr},   {"SPEC2", &n.spec2},
                        {"SPEC", &n.spec}, {"WAVE", &n.wave},   {"OBSE", &n.obse},   {"SELHT", &n.selht},
                        {"NEST", &n.nest}, {"BREAK", &n.brk},   {"RADS", &n.rads},   {"STRUC", &n.struc},
                        {"SUR", &n.eta},   {"ETA", &n.eta},     {"MUD", &n.mud},     {"FRIC", &n.fric},
                        {"FREF", &n.fref}, {"BREF", &n.bref},   {"WIND", &n.wind},   {"XMDF", &n.xmdf}};
    std::string line;
    for (int line_no = 2; f.read_line(line); ++line_no) {
      if (line.find_first_not_of(" \t") == std::string::npos) continue;  // a blank line names nothing
      // A keyword stands in columns 1 to 6: shifted right, or running past column 6, its
      // file name would be read from the middle of a word ("SPECTRUM_FILE" names
      // "UM_FILE ...").
      const std::string first = trim_both(line).substr(0, trim_both(line).find_first_of(" \t"));
      const bool starts_known = std::any_of(std::begin(keys), std::end(keys), [&](const Key& k) {
        return first.compare(0, std::string(k.word).size(), k.word) == 0;
      });
      if (starts_known && (line[0] == ' ' || line[0] == '\t'))
        damaged(m, sim_name, line_no, trim_both(line), "The keyword " + first + " must start in column 1");
      if (starts_known && first.size() > 6)
        damaged(m, sim_name, line_no, trim_both(line),
                "The keyword " + first + " runs past column 6: keywords take columns 1 to 6, the file name column 7 on");
      const std::string key = line.substr(0, std::min<std::size_t>(6, line.size()));
      const std::string name = trim_both(line.size() > 6 ? line.substr(6, 180) : std::string());
      if (name.empty()) damaged(m, sim_name, line_no, trim_both(line), "The line names no file after its keyword");
      any = true;
      last_name = name;
      bool known = false;
      for (const Key& k : keys) {
        const std::string word = k.word;
        if (key.compare(0, word.size(), word) == 0) {
          *k.name = name;
          // SUR and ETA name the same file: both count as its ETA line.
          n.keyword_line[word == "SUR" ? "ETA" : word] = line_no;
          known = true;
          break;
        }
      }
      // An unknown keyword is passed over, as the format has it; it is named again when a
      // file it may have meant is missing.
      if (!known) n.unknown_lines.push_back("line " + std::to_string(line_no) + ": " + trim_both(line));
    }
  } else {
    // File lines after a format word that reads none would be dropped for default names.
    std::string line;
    for (int line_no = 2; f.read_line(line); ++line_no)
      if (line.find_first_not_of(" \t") != std::string::npos)
        damaged(m, sim_name, 1, shown,
                "The format word \"" + trim_both(w.format_word) + "\" reads no file lines (DULMAR, FENRO or QEL " +
                    "does), and line " + std::to_string(line_no) + " names one");
  }
  const std::string dir = directory(sim_name);
  WaveFileNames& n = w.files;
  for (std::string* s : {&n.opts, &n.dep, &n.curr, &n.spec, &n.wave, &n.obse, &n.selht, &n.nest, &n.brk,
                         &n.rads, &n.struc, &n.eta, &n.mud, &n.fric, &n.fref, &n.bref, &n.wind, &n.spec2})
    *s = dir + base_name(*s);
  // The model-data file always lies beside the simulation file: the name of the last
  // keyword line loses its folder first, then everything from its first ".".
  std::string stem = any ? base_name(last_name) : std::string();
  const std::size_t dot = stem.find('.');
  stem = dot == std::string::npos ? (any ? stem : std::string()) : stem.substr(0, dot);
  if (dot == std::string::npos) stem.clear();
  n.xmdf = dir + stem + "_out.h5";
}

}  // namespace qel::wm
