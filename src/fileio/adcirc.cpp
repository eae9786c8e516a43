// ADCIRC fort.63 and fort.64 step readers.
#include "fileio/adcirc.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/ftext.h"

namespace qel {

namespace {

// Velocities above this (m/s, either component) are reported: a parent run gone wrong.
constexpr real kLargeVelocity = 5.0f;

// Read statuses as the messages show them: -1 the end of the file, 1 an unreadable item.
int ierr_of(int st) { return st == kListEnd ? -1 : st; }

// Where in the file the read failed (the file and the line, or its end), after the
// reader's own lines.
std::string where(const ListReader& in, int st) {
  if (st == kListEnd) return "  File: " + in.file_name() + ", end of file";
  return "  File: " + in.file_name() + ", line " + std::to_string(in.line());
}

// The time line: its first value; the step number after it is passed over.
void read_time(DiagRecord& d, ListReader& in, const char* kind, real& time) {
  int st = in.begin();
  if (st == ftext::kReadOk) st = in.read(time);
  if (st != ftext::kReadOk) {
    diag_print_error(d, {"Could not read time stamp information in", kind,
                         "  timesec=" + ftext::G(time), "  ierr=" + std::to_string(ierr_of(st)),
                         where(in, st)});
  }
}

}  // namespace

int read_fort63_step(DiagRecord& d, ListReader& in, int nnodes, real& time, std::span<real> eta) {
  const char* kind = "  ADCIRC fort.63 file";
  read_time(d, in, kind, time);
  int st = in.begin();
  for (int k = 1; k <= nnodes && st == ftext::kReadOk; ++k) {
    int node = 0;
    st = in.read(node);
    if (st == ftext::kReadOk) st = in.read(eta[static_cast<std::size_t>(k - 1)]);
  }
  if (st != ftext::kReadOk) diag_print_error(d, {"Could not read water level data in", kind, where(in, st)});
  return st;
}

int read_fort64_step(DiagRecord& d, ListReader& in, int nnodes, real& time, std::span<real> u,
                     std::span<real> v) {
  const char* kind = "  ADCIRC fort.64 file";
  read_time(d, in, kind, time);
  for (int k = 1; k <= nnodes; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    int node = 0;
    int st = in.begin();
    if (st == ftext::kReadOk) st = in.read(node);
    if (st == ftext::kReadOk) st = in.read(u[i]);
    if (st == ftext::kReadOk) st = in.read(v[i]);
    if (st != ftext::kReadOk) {
      diag_print_error(d, {"Could not read velocity data in", kind, "  k=" + std::to_string(k),
                           "  ierr=" + std::to_string(ierr_of(st)), where(in, st)});
    }
    if (std::fabs(u[i]) > kLargeVelocity || std::fabs(v[i]) > kLargeVelocity) {
      diag_print_warning(d, {"Large velocities found in ", kind, "  k=" + std::to_string(k),
                             "  un(k)=" + ftext::G(u[i]), "  vn(k)=" + ftext::G(v[i])});
    }
  }
  return 0;
}

}  // namespace qel
