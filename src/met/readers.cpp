// Snapshot readers of the met files. Snapshots are parsed in place from each line with
// the text layer's number reader: no allocation per value, the arrays sized once by the
// caller.
#include "met/readers.h"

#include <cmath>
#include <string_view>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/timeutil.h"

namespace qel {

namespace {

// Next blank- or comma-separated number of a line from position `pos`.
enum class Num { ok, none, bad };

Num next_real(const std::string& line, std::size_t& pos, real& v) {
  const std::size_t n = line.size();
  while (pos < n && (line[pos] == ' ' || line[pos] == ',' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
  if (pos >= n) return Num::none;
  std::size_t end = pos;
  while (end < n && line[end] != ' ' && line[end] != ',' && line[end] != '\t' && line[end] != '\r') ++end;
  float x = 0.0f;
  const bool read = ftext::parse_real(std::string_view(line).substr(pos, end - pos), x);
  pos = end;
  // The reader takes "nan" and "inf" too: no wind or pressure can take them.
  if (!read || !std::isfinite(x)) return Num::bad;
  v = x;
  return Num::ok;
}

// Reads `count` numbers in free layout over as many lines as they take, starting on a new
// line; the rest of the last line is passed over. Row index fastest: (1,1), (2,1), ...
// Returns Num::none at the end of the file, Num::bad for a value that is not a number.
Num read_field(MetFile& f, int nrow, int ncol, Array2<real>& a, real scale = 1.0f) {
  std::string line;
  std::size_t pos = 0;
  bool have = false;
  for (int j = 1; j <= ncol; ++j) {
    for (int i = 1; i <= nrow; ++i) {
      real v = 0.0f;
      for (;;) {
        if (!have) {
          if (!f.next(line)) return Num::none;
          pos = 0;
          have = true;
        }
        const Num r = next_real(line, pos, v);
        if (r == Num::ok) break;
        if (r == Num::bad) return Num::bad;
        have = false;
      }
      a(i, j) = v * scale;
    }
  }
  return Num::ok;
}

bool fixed_int(const std::string& line, int c1, int c2, int& v) {
  if (static_cast<int>(line.size()) < c2) return false;
  std::string_view s(line.data() + c1 - 1, static_cast<std::size_t>(c2 - c1 + 1));
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return !s.empty() && ftext::parse_int(s, v);
}

// Hours since the start of the run of a date, the difference taken in days first.
real hours_since_start(dreal start_jdate, int year, int month, int day, int hour, int minute) {
  const dreal days = static_cast<dreal>(julian_day(year, month, day)) - start_jdate;
  return static_cast<real>(days * 24.0 + hour + minute / 60.0);
}

[[noreturn]] void invalid(DiagRecord& diag, MetFile& f, const std::string& what) {
  const std::string name = f.name;
  const int line = f.line_no;
  f.close();
  diag_print_error(diag, {what, "  File: " + name, "  Line: " + std::to_string(line)});
}

// Snapshots follow each other in time: one dated at or before the one before it (a date
// mistyped, two files joined) would end the forcing there and drop the rest of the file.
void follows_in_time(DiagRecord& diag, MetFile& f, real time, const std::string& what) {
  if (f.dated && !(time > f.last_time))
    invalid(diag, f, what + " is not later than the snapshot before it");
  f.last_time = time;
  f.dated = true;
}

// The next line that holds anything: blank lines are not data (a file ended by an empty
// line ends there). False at the end of the file.
bool next_data_line(MetFile& f, std::string& line) {
  do {
    if (!f.next(line)) return false;
  } while (line.find_first_not_of(" \t\r") == std::string::npos);
  return true;
}

// The header of the next Oceanweather snapshot: kMetReadEnd at the end of the file (blank
// lines after the last snapshot included). A header whose date cannot be read, or which
// gives another grid than the file's first (the values would be read in another order),
// stops the run naming the file and the line.
int ow_header(DiagRecord& diag, MetFile& f, dreal start_jdate, int nrow, int ncol, real& time, const std::string& kind) {
  std::string line;
  do {
    if (!f.next(line)) return kMetReadEnd;
  } while (line.find_first_not_of(" \t\r") == std::string::npos);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, rows = 0, cols = 0;
  if (!fixed_int(line, 6, 9, rows) || !fixed_int(line, 16, 19, cols) || !fixed_int(line, 69, 72, y) ||
      !fixed_int(line, 73, 74, mo) || !fixed_int(line, 75, 76, d) || !fixed_int(line, 77, 78, h) ||
      !fixed_int(line, 79, 80, mi))
    invalid(diag, f, "Invalid snapshot header in Oceanweather " + kind + " file: the grid or the date cannot be read");
  if (rows != nrow || cols != ncol)
    invalid(diag, f, "Oceanweather " + kind + " snapshot of " + std::to_string(rows) + " x " + std::to_string(cols) +
                         " nodes; the file's first holds " + std::to_string(nrow) + " x " + std::to_string(ncol));
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
    invalid(diag, f, "Invalid date in Oceanweather " + kind + " snapshot header: " + line.substr(68, 12));
  time = hours_since_start(start_jdate, y, mo, d, h, mi);
  follows_in_time(diag, f, time, "Oceanweather " + kind + " snapshot dated " + line.substr(68, 12));
  return 0;
}

// One snapshot field; a value that is not a number, or the end of the file inside the
// snapshot, stops the run naming the file and the line.
void ow_field(DiagRecord& diag, MetFile& f, int nrow, int ncol, Array2<real>& a, const std::string& kind,
              real scale = 1.0f) {
  const Num r = read_field(f, nrow, ncol, a, scale);
  if (r == Num::bad) invalid(diag, f, "Invalid value in Oceanweather " + kind + " file (a finite number expected)");
  if (r == Num::none) invalid(diag, f, "Oceanweather " + kind + " file ends inside a snapshot");
}

// One line per point: the first `nvals` numbers of the line. Returns false at the end of
// the file; stops the run on a value that is not a number.
bool point_line(DiagRecord& diag, MetFile& f, int nvals, real* v, const std::string& what) {
  std::string line;
  if (!next_data_line(f, line)) return false;
  std::size_t pos = 0;
  for (int k = 0; k < nvals; ++k)
    if (next_real(line, pos, v[k]) != Num::ok) invalid(diag, f, what);
  return true;
}

}  // namespace

bool MetFile::open(const std::string& file, int skip) {
  close();
  name = file;
  dated = false;
  in.open(file);
  if (!in.is_open()) return false;
  std::string line;
  for (int k = 0; k < skip; ++k) next(line);
  return true;
}

void MetFile::close() {
  if (in.is_open()) in.close();
}

bool MetFile::next(std::string& line) {
  if (!in.is_open() || !std::getline(in, line)) return false;
  ++line_no;
  return true;
}

bool met_fixed_real(const std::string& line, int c1, int c2, real& v) {
  std::string_view s;
  if (static_cast<int>(line.size()) >= c1)
    s = std::string_view(line).substr(static_cast<std::size_t>(c1 - 1), static_cast<std::size_t>(c2 - c1 + 1));
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) {
    v = 0.0f;
    return true;
  }
  float x = 0.0f;
  if (!ftext::parse_real(s, x) || !std::isfinite(x)) return false;
  // A field without a decimal point carries four implied decimals.
  v = s.find('.') == std::string_view::npos ? x / 10000.0f : x;
  return true;
}

int oceanweather_wind_read(DiagRecord& diag, dreal start_jdate, MetFile& f, int nrow, int ncol, real& time,
                           Array2<real>& u, Array2<real>& v) {
  if (!f.is_open()) return kMetReadNotOpen;
  if (ow_header(diag, f, start_jdate, nrow, ncol, time, "wind") != 0) {
    f.close();
    diag_print_warning(diag, {"End of Oceanweather Wind File Reached"});
    return kMetReadEnd;
  }
  ow_field(diag, f, nrow, ncol, u, "wind");
  ow_field(diag, f, nrow, ncol, v, "wind");
  return 0;
}

int oceanweather_pressure_read(DiagRecord& diag, dreal start_jdate, MetFile& f, int nrow, int ncol, real& time,
                               Array2<real>& p) {
  if (!f.is_open()) return kMetReadNotOpen;
  if (ow_header(diag, f, start_jdate, nrow, ncol, time, "pressure") != 0) {
    f.close();
    diag_print_warning(diag, {"End of Oceanweather Pressure File Reached"});
    return kMetReadEnd;
  }
  ow_field(diag, f, nrow, ncol, p, "pressure", 100.0f);  // mb to Pa
  return 0;
}

int met_single_read(DiagRecord& diag, MetFile& f, int nrow, int ncol, real& time, real increment, Array2<real>& u,
                    Array2<real>& v, Array2<real>& p) {
  time += increment;
  if (!f.is_open()) return 0;
  for (int i = 1; i <= nrow; ++i) {
    for (int j = 1; j <= ncol; ++j) {
      real val[3] = {0.0f, 0.0f, 0.0f};
      if (!point_line(diag, f, 3, val, "Invalid format for Meteorologic Single File")) {
        f.close();
        diag_print_warning(diag, {"End of Meteorologic Single File Reached"});
        return kMetReadEnd;
      }
      u(i, j) = val[0];
      v(i, j) = val[1];
      p(i, j) = val[2];
    }
  }
  return 0;
}

int met_fleet_read(DiagRecord& diag, dreal start_jdate, MetFile& f, int nrow, int ncol, real& time, Array2<real>& u,
                   Array2<real>& v) {
  const std::string what = "Invalid format for Meteorologic Fleet File";
  auto end_reached = [&] {
    f.close();
    diag_print_warning(diag, {"End of Meteorologic Fleet File Reached"});
    return kMetReadEnd;
  };
  std::string line;
  if (!next_data_line(f, line)) return end_reached();
  int y = 0, mo = 0, d = 0, h = 0;
  if (!fixed_int(line, 1, 4, y) || !fixed_int(line, 5, 6, mo) || !fixed_int(line, 7, 8, d) ||
      !fixed_int(line, 9, 10, h))
    invalid(diag, f, what);
  time = hours_since_start(start_jdate, y, mo, d, h, 0);
  follows_in_time(diag, f, time, "Meteorologic Fleet File snapshot dated " + line.substr(0, 10));
  for (int i = 1; i <= nrow; ++i) {
    for (int j = 1; j <= ncol; ++j) {
      real w = 0.0f;
      if (!point_line(diag, f, 1, &w, what)) return end_reached();
      u(i, j) = w;
    }
  }
  for (int i = 1; i <= nrow; ++i) {
    for (int j = 1; j <= ncol; ++j) {
      real dir = 0.0f;
      if (!point_line(diag, f, 1, &dir, what)) return end_reached();
      const real w = u(i, j);
      u(i, j) = -w * std::sin(dir * 0.017453292f);
      v(i, j) = -w * std::cos(dir * 0.017453292f);
    }
  }
  return 0;
}

}  // namespace qel
