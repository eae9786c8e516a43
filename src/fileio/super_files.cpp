// ASCII super files, scatter-point files and ASCII solution datasets.
#include "fileio/super_files.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ftext.h"
#include "core/strutil.h"
#include "fileio/ascii_datasets.h"
#include "fileio/textfile.h"
#include "records/model.h"

namespace qel {

namespace {

// The scatter set's ID; the dataset files name the same object.
constexpr int kObjectId = 17255;
constexpr real kDegToRad = 0.017453292f;

// Points written: the active cells, and the ghost cells too in debug mode.
int point_count(const GridRecord& g, const DiagRecord& d) { return d.debug_mode ? g.ncells_total : g.ncells; }

// A value in ES12.5, or -999. where it is not a number.
std::string value_field(real v) { return std::isnan(v) ? ftext::F(-999.0, 12, 0) : ftext::ES(v, 12, 5); }

// Start of the file's last line (its final line end not counted), found by reading back
// from the end in blocks: the file is never read whole.
std::uintmax_t last_line_start(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  in.seekg(0, std::ios::end);
  std::streamoff pos = in.tellg();
  if (pos <= 0) return 0;
  // Pass over the line end that closes the last line.
  bool skipped_end = false;
  char buf[4096];
  while (pos > 0) {
    const std::streamoff n = std::min<std::streamoff>(pos, sizeof buf);
    in.seekg(pos - n);
    in.read(buf, n);
    for (std::streamoff i = n - 1; i >= 0; --i) {
      const char c = buf[i];
      if (!skipped_end && (c == '\n' || c == '\r')) continue;
      skipped_end = true;
      if (c == '\n') return static_cast<std::uintmax_t>(pos - n + i + 1);
    }
    pos -= n;
  }
  return 0;
}

// Replaces the last line of the file (the ENDDS of the step before) by `text`.
void replace_last_line(DiagRecord& d, const std::string& name, const std::string& text) {
  std::error_code ec;
  std::filesystem::resize_file(name, last_line_start(name), ec);
  if (ec) diag_print_error(d, {"Could not write output file: ", name});
  write_text_file(d, name, text, true);
}

// A file this run is to continue must end with a whole step: its closing ENDDS line is
// replaced by the next step, so that a step cut short by an interrupted run would join
// the new one into a step the reader refuses. The program's own reader checks every step
// (naming the file and the line); the last line must then be the ENDDS.
void check_continued_file(DiagRecord& d, const std::string& name) {
  read_ascii_dataset_file(d, name);
  std::ifstream in(name, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(last_line_start(name)));
  std::string last;
  std::getline(in, last);
  if (ftext::trim_right(last) != "ENDDS")
    diag_print_error(d, {"Cannot continue output file: " + name, "  Its last step is not complete (the file ends with",
                         "  \"" + std::string(ftext::trim_right(last)).substr(0, 60) + "\" where ENDDS should stand)"});
}

// Header of a dataset file, lines 1 to 9.
std::string dataset_header(const Model& m, bool vector, const std::string& name, int n) {
  return "DATASET\nOBJTYPE \"scat2d\"\n" + std::string(vector ? "BEGVEC" : "BEGSCL") + "\nOBJID " +
         std::to_string(kObjectId) + "\nND " + ftext::I(n, 6) + "\nNC " + ftext::I(n, 6) + "\nNAME \"" + name +
         "\"\nRT_JULIAN " + ftext::F(m.out.output_reftime, 15, 3) + "\nTIMEUNITS hours\n";
}

// Adds the step text (TS line, values, ENDDS) to the dataset file, creating it at the
// run's first write of the dataset.
void write_step(Model& m, std::string_view prefix, std::string_view name, std::string_view short_name,
                bool vector, const std::string& values_text) {
  const std::string pre = trim_trailing(prefix);
  const std::string file = pre + "_" + trim_trailing(short_name) + ".dat";
  const std::string dname = trim_trailing(name);
  const int n = point_count(m.grid, m.diag);
  const std::string step = "TS 0 " + ftext::F(m.hydro.time.time_hrs, 12, 4) + "\n" + values_text + "ENDDS\n";

  auto& files = m.out.ascii_dataset_files;
  const auto known = files.find(file);
  if (known != files.end()) {
    // Two datasets in one file would mix their steps.
    if (known->second != dname) {
      diag_print_error(m.diag, {"Output file already used by another dataset: ", file, "  Dataset: " + known->second,
                                "  Dataset: " + dname});
    }
    replace_last_line(m.diag, file, step);
    return;
  }

  // The run's first write: a cold start replaces an earlier run's file, a hot start
  // continues it.
  if (m.out.coldstart || !file_exists(file)) {
    write_text_file(m.diag, file, dataset_header(m, vector, dname, n) + step, false);
  } else {
    check_continued_file(m.diag, file);
    replace_last_line(m.diag, file, step);
  }
  files.emplace(file, dname);

  // One DATA line for the file in the super file, also after the set-up rewrote it.
  const std::string sup = pre + "_sol.sup";
  const std::string data_line = "DATA    \"" + file + "\"";
  if (!file_exists(sup)) diag_print_error(m.diag, {"Could not find output file: ", sup});
  std::ifstream in(sup);
  std::string line;
  while (std::getline(in, line))
    if (ftext::trim_right(line) == data_line) return;
  in.close();
  write_text_file(m.diag, sup, data_line + "\n", true);
}

}  // namespace

void write_sup_file(DiagRecord& d, std::string_view prefix) {
  const std::string pre = trim_trailing(prefix);
  write_text_file(d, pre + "_sol.sup", "SUPER\nSCAT2D\t\"" + pre + ".xy\"\n", false);
}

void write_xy_file(const GridRecord& g, DiagRecord& d, std::string_view prefix, std::string_view name) {
  const std::string pre = trim_trailing(prefix);
  const int n = point_count(g, d);
  const real a = g.grid_angle * kDegToRad;
  const real ca = std::cos(a), sa = std::sin(a);
  std::string text = "SCAT2D\nBEGSET\nNAME  \"" + trim_trailing(name) + "\"\nID " + ftext::I(kObjectId, 5) +
                     "\nDELEV 0.0\nIXY " + ftext::I(n, 6) + "\n";
  for (int i = n; i >= 1; --i) {
    const real x = g.grid_xorigin + g.x[i] * ca - g.y[i] * sa;
    const real y = g.grid_yorigin + g.x[i] * sa + g.y[i] * ca;
    text += ftext::I(i, 8) + " " + ftext::F(x, 12, 5) + " " + ftext::F(y, 12, 5) + "\n";
  }
  text += "ENDSET\n";
  write_text_file(d, pre + ".xy", text, false);
}

void write_ascii_scalar_dataset(Model& m, std::string_view prefix, std::string_view name,
                                std::string_view short_name, const CellField<real>& values) {
  const int n = point_count(m.grid, m.diag);
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * 13);
  for (int i = 1; i <= n; ++i) text += value_field(values[i]) + "\n";
  write_step(m, prefix, name, short_name, false, text);
}

void write_ascii_vector_dataset(Model& m, std::string_view prefix, std::string_view name,
                                std::string_view short_name, const CellField<real>& u,
                                const CellField<real>& v) {
  const GridRecord& g = m.grid;
  const int n = point_count(g, m.diag);
  const real a = g.grid_angle * kDegToRad;
  const real ca = std::cos(a), sa = std::sin(a);
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * 26);
  for (int i = 1; i <= n; ++i) {
    // Only x is tested: a point without an x component takes two null lines.
    if (std::isnan(u[i])) {
      text += value_field(u[i]) + "\n" + value_field(u[i]) + "\n";
      continue;
    }
    const real gx = u[i] * ca - v[i] * sa;
    const real gy = u[i] * sa + v[i] * ca;
    text += ftext::ES(gx, 12, 5) + " " + ftext::ES(gy, 12, 5) + "\n";
  }
  write_step(m, prefix, name, short_name, true, text);
}

}  // namespace qel
