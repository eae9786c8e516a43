// Dataset readers and writers of model-data files: one open and close per call, one step
// per call, mapped between the file's full-grid (or node) values and the cells.
#include "fileio/datasets.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/ftext.h"
#include "core/strutil.h"
#include "grid/cellmap.h"
#include "records/model.h"
#include "spatial/transfer.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

// At-time readers: a step further than this from the requested time is reported.
constexpr double kTimeTolerance = 0.001;  // hours
constexpr double kNoTime = -999.0;

std::span<float> span_of(Array1<real>& a) { return {a.data(), static_cast<std::size_t>(a.size())}; }

// What every dataset reader shares: the names for its messages, the open file and group,
// and the step read onto the cells.
class DatasetReader {
 public:
  DatasetReader(const GridRecord& g, DiagRecord& d, std::string_view file, std::string_view path,
                std::string_view shown = {}, DatasetAt at = DatasetAt::grid)
      : g_(g),
        d_(d),
        file_(trim_trailing(file)),
        shown_(trim_trailing(shown.empty() ? file : shown)),
        path_(trim_trailing(path)),
        at_(at) {}

  // Opens the file read-only; a file that cannot be opened stops the run.
  void open_file() {
    xid st = 0;
    if (xf_open_file(file_, true, file_guard_.id, st) < 0 || file_guard_.id < 0) {
      file_guard_.id = -1;
      diag_print_error(d_, {"Could not open file: ", shown_});
    }
  }
  // Opens the dataset group; false (status kDatasetMissing) when it is not there.
  bool open_group() {
    xid st = 0;
    if (xf_open_group(file_guard_.id, path_, group_.id, st) < 0 || group_.id < 0) {
      group_.id = -1;
      return false;
    }
    return true;
  }
  [[noreturn]] void stop_no_group() { error({"Could not open dataset from"}); }
  // Opens the dataset group of a reader that may do without it: false only when nothing
  // stands at the path. Something there that is not a group stops the run: a damaged
  // dataset taken as missing would start the run from a default state without a word.
  bool open_present_group() {
    if (open_group()) return true;
    bool exists = false;
    xid st = 0;
    xf_object_exists(file_guard_.id, path_, exists, st);
    if (exists) error({"Could not open dataset from", "  The path holds something that is not a dataset group"});
    return false;
  }

  // The number of steps; a count that cannot be read stops the run.
  int num_times(const char* text) {
    int n = 0;
    xid st = 0;
    if (xf_dataset_num_times(group_.id, n, st) < 0) error({text});
    return n;
  }
  // The number of steps of a dataset that must hold one: none stops the run too (its
  // times emptied, its values of no step would be read as the state).
  int steps_held() {
    const int n = num_times("Could not read number of times from");
    if (n < 1) error({"Could not read dataset from", "  The dataset has no time step"});
    return n;
  }
  // All n times of a dataset that must be whole; times that cannot be read stop the run.
  std::vector<double> times_held(int n) {
    std::vector<double> times;
    if (!read_times(n, times)) error({"Could not read times from", step_line(n, "  Time steps: ")});
    return times;
  }
  // All n times; false when they cannot be read.
  bool read_times(int n, std::vector<double>& times) {
    times.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
    xid st = 0;
    return n > 0 && xf_read_times(group_.id, n, times, st) >= 0;
  }
  // Time of step k (from 1), or -999 after `warning` when the times cannot be read.
  real step_time(int k, const std::vector<std::string>& warning) {
    int n = 0;
    xid st = 0;
    std::vector<double> times;
    if (xf_dataset_num_times(group_.id, n, st) < 0 || k < 1 || k > n || !read_times(n, times)) {
      warn(warning);
      return static_cast<real>(kNoTime);
    }
    return static_cast<real>(times[static_cast<std::size_t>(k - 1)]);
  }
  // The reference time, or -999 with a warning.
  dreal reftime() {
    double j = 0.0;
    xid st = 0;
    if (xf_read_reftime(group_.id, j, st) < 0) {
      warn({"Could not read reference time from"});
      return kNoTime;
    }
    return j;
  }
  // The step nearest to `time`: ties keep the earlier step. A dataset without a step, or
  // whose times cannot be read, stops the run.
  int nearest_step(real time) {
    const int n = steps_held();
    const std::vector<double> times = times_held(n);
    double best = 1e9;
    int k = 1;
    for (int i = 1; i <= n; ++i) {
      const double diff = std::fabs(times[static_cast<std::size_t>(i - 1)] - static_cast<double>(time));
      if (diff < best) {
        best = diff;
        k = i;
      }
    }
    if (!(best <= kTimeTolerance)) warn({"Could not find time: ", "  Time: " + ftext::F(time, 12, 3) + " hrs"});
    return k;
  }

  // Step k onto the cells; the library's status (negative: cells unchanged).
  int read_scalar(int k, CellField<real>& values) {
    const int n = count();
    xid st = fits();
    if (st < 0) return st;
    buf_.assign(n, 0.0f);
    xf_read_scalar_step_float(group_.id, k, n, span_of(buf_), st);
    if (st < 0) return st;
    if (at_ == DatasetAt::cells) {
      for (int i = 1; i <= n; ++i) values[i] = buf_[i];
    } else if (g_.ncells_poly > 0) {
      interp_node_to_cell(g_, buf_, values);
    } else {
      map_scal_full2act(g_, buf_, values);
    }
    return st;
  }
  int read_vector(int k, CellField<real>& u, CellField<real>& v) {
    const int n = count();
    xid st = fits();
    if (st < 0) return st;
    vbuf_.assign(n, 2, 0.0f);
    xf_read_vector_step_float(group_.id, k, n, 2,
                              std::span<float>(vbuf_.data(), 2 * static_cast<std::size_t>(n)), st);
    if (st < 0) return st;
    if (at_ == DatasetAt::cells) {
      for (int i = 1; i <= n; ++i) {
        u[i] = vbuf_(i, 1);
        v[i] = vbuf_(i, 2);
      }
    } else if (g_.ncells_poly > 0) {
      // The node-to-cell transfer sets every active cell; ghost cells keep their values.
      interp_node_to_cell_vector(g_, vbuf_, u, v);
    } else {
      map_vec_full2act(g_, vbuf_, u, v);
    }
    return st;
  }

  std::string step_line(int k, const char* label = "  Time step: ") const { return label + std::to_string(k); }
  // Step k of a dataset that must be whole: kNoSuchStep when it holds fewer steps, else its
  // time, all its times finite and increasing; anything unreadable stops the run.
  int checked_step(int k, real& time) {
    const int n = num_times("Could not read number of times from");
    if (k > n) return kNoSuchStep;
    const std::vector<double> times = times_held(n);
    for (int i = 1; i <= n; ++i) {
      const double t = times[static_cast<std::size_t>(i - 1)];
      if (!std::isfinite(t)) error({"Invalid time in dataset", step_line(i), "  Time: " + ftext::G(t)});
      if (i > 1 && !(t > times[static_cast<std::size_t>(i - 2)]))
        error({"Dataset times do not increase", step_line(i),
               "  Time: " + ftext::G(t) + " follows " + ftext::G(times[static_cast<std::size_t>(i - 2)])});
    }
    time = static_cast<real>(times[static_cast<std::size_t>(k - 1)]);
    return 0;
  }
  // Every active cell of a step just read must hold a number.
  void check_finite(int k, const CellField<real>& values) {
    for (int i = 1; i <= g_.ncells; ++i)
      if (!std::isfinite(values[i]))
        error({"Invalid value in dataset", step_line(k), "  Cell " + std::to_string(i) + ": " + ftext::G(values[i])});
  }

  // What a step that cannot be read lacks, for the message.
  std::string values_line(bool vector) const {
    return "  The dataset does not hold " + std::to_string(count()) +
           (vector ? " readable x, y pairs a step" : " readable values a step");
  }
  void warn(const std::vector<std::string>& head) { diag_print_warning(d_, with_names(head)); }
  [[noreturn]] void error(const std::vector<std::string>& head) { diag_print_error(d_, with_names(head)); }

 private:
  // The message's first line, "  File: ", "  Path: ", then the rest of `head`.
  std::vector<std::string> with_names(const std::vector<std::string>& head) const {
    std::vector<std::string> lines = {head.front(), "  File: " + shown_, "  Path: " + path_};
    lines.insert(lines.end(), head.begin() + 1, head.end());
    return lines;
  }
  // Values a step: one for each full-grid cell (or mesh node), or for each cell.
  int count() const { return at_ == DatasetAt::cells ? g_.ncells_total : g_.ncells_full; }
  // A dataset holding more values a step than the grid has full cells belongs to another
  // grid: reading only its first values would go on silently with a wrong field. Cell
  // values fit only a grid of as many cells.
  xid fits() const {
    int nvalues = 0;
    xid st = 0;
    if (xf_dataset_num_values(group_.id, nvalues, st) < 0) return st;
    if (at_ == DatasetAt::cells) return nvalues == g_.ncells_total ? 0 : -1;
    return nvalues > g_.ncells_full ? -1 : 0;
  }

  const GridRecord& g_;
  DiagRecord& d_;
  std::string file_;   // the file opened
  std::string shown_;  // the file the messages name
  std::string path_;
  DatasetAt at_;
  XfFileGuard file_guard_;
  XfGroupGuard group_;
  Array1<real> buf_;
  Array2<real> vbuf_;
};

}  // namespace

int read_xmdf_real_property(std::string_view file, std::string_view group, std::string_view name,
                            Array1<real>& values) {
  values.clear();
  XfFileGuard fg;
  xid st = 0;
  if (xf_open_file(trim_trailing(file), true, fg.id, st) < 0 || fg.id < 0) {
    fg.id = -1;
    return st < 0 ? st : -1;
  }
  XfGroupGuard gg;
  if (xf_open_group(fg.id, trim_trailing(group), gg.id, st) < 0 || gg.id < 0) {
    gg.id = -1;
    return st < 0 ? st : -1;
  }
  int n = 0;
  if (xf_property_count(gg.id, name, n, st) < 0) return st;
  values.assign(n, 0.0f);
  if (n > 0 && xf_read_property_floats(gg.id, name, n, span_of(values), st) < 0) {
    values.clear();
    return st;
  }
  return st;
}

// ---- scalar readers

int read_xmdf_scalar_dataset(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, CellField<real>& values) {
  DatasetReader r(g, d, file, path);
  r.open_file();
  if (!r.open_group()) r.stop_no_group();
  return r.read_scalar(1, values);
}

int read_xmdf_scalar_timestep(const GridRecord& g, DiagRecord& d, std::string_view file,
                              std::string_view path, int k, real& time, CellField<real>& values) {
  DatasetReader r(g, d, file, path);
  r.open_file();
  if (!r.open_group()) return kDatasetMissing;
  time = r.step_time(k, {"Could not read time stamp from"});
  const int st = r.read_scalar(k, values);
  if (st < 0) {
    r.warn({"Could not read scalar time step", r.step_line(k, "  Time Step: ")});
    return kStepUnreadable;
  }
  return st;
}

int read_xmdf_scalar_last(const GridRecord& g, DiagRecord& d, std::string_view file,
                          std::string_view path, int& ntimes, CellField<real>& values,
                          dreal& reftime, real& time, std::string_view shown, DatasetAt at) {
  DatasetReader r(g, d, file, path, shown, at);
  r.open_file();
  if (!r.open_present_group()) return kDatasetMissing;
  const int n = r.steps_held();
  ntimes = n;
  time = static_cast<real>(r.times_held(n).back());
  reftime = r.reftime();
  const int st = r.read_scalar(n, values);
  if (st < 0) r.error({"Could not read last time step scalar values from", r.step_line(n), r.values_line(false)});
  return st;
}

int read_xmdf_scalar_at_time(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, real time, CellField<real>& values,
                             dreal& reftime, std::string_view shown, DatasetAt at) {
  DatasetReader r(g, d, file, path, shown, at);
  r.open_file();
  if (!r.open_present_group()) return kDatasetMissing;
  const int k = r.nearest_step(time);
  reftime = r.reftime();
  const int st = r.read_scalar(k, values);
  if (st < 0) r.error({"Could not read last time step scalar values from", r.step_line(k), r.values_line(false)});
  return st;
}

// ---- vector readers

int read_xmdf_vector_dataset(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, CellField<real>& u, CellField<real>& v) {
  DatasetReader r(g, d, file, path);
  r.open_file();
  if (!r.open_group()) r.stop_no_group();
  const int st = r.read_vector(1, u, v);
  if (st < 0) r.error({"Could not read vector dataset from"});
  return st;
}

int read_xmdf_vector_timestep(const GridRecord& g, DiagRecord& d, std::string_view file,
                              std::string_view path, int k, real& time, CellField<real>& u,
                              CellField<real>& v) {
  DatasetReader r(g, d, file, path);
  r.open_file();
  if (!r.open_group()) return kDatasetMissing;
  time = r.step_time(k, {"Could not read time stamp from", r.step_line(k)});
  const int st = r.read_vector(k, u, v);
  if (st < 0) {
    r.warn({"Could not vector time step values", r.step_line(k)});
    return kStepUnreadable;
  }
  return st;
}

int read_xmdf_scalar_step_checked(const GridRecord& g, DiagRecord& d, std::string_view file, std::string_view path,
                                  int k, real& time, CellField<real>& values) {
  DatasetReader r(g, d, file, path);
  r.open_file();
  if (!r.open_present_group()) return kDatasetMissing;
  real t = 0.0f;
  if (r.checked_step(k, t) == kNoSuchStep) return kNoSuchStep;
  if (r.read_scalar(k, values) < 0) r.error({"Could not read scalar values from", r.step_line(k), r.values_line(false)});
  r.check_finite(k, values);
  time = t;
  return 0;
}

int read_xmdf_vector_step_checked(const GridRecord& g, DiagRecord& d, std::string_view file, std::string_view path,
                                  int k, real& time, CellField<real>& u, CellField<real>& v) {
  DatasetReader r(g, d, file, path);
  r.open_file();
  if (!r.open_present_group()) return kDatasetMissing;
  real t = 0.0f;
  if (r.checked_step(k, t) == kNoSuchStep) return kNoSuchStep;
  if (r.read_vector(k, u, v) < 0) r.error({"Could not read vector values from", r.step_line(k), r.values_line(true)});
  r.check_finite(k, u);
  r.check_finite(k, v);
  time = t;
  return 0;
}

int read_xmdf_vector_last(const GridRecord& g, DiagRecord& d, std::string_view file,
                          std::string_view path, int& ntimes, CellField<real>& u,
                          CellField<real>& v, dreal& reftime, real& time, std::string_view shown,
                          DatasetAt at) {
  DatasetReader r(g, d, file, path, shown, at);
  r.open_file();
  if (!r.open_present_group()) return kDatasetMissing;
  const int n = r.steps_held();
  ntimes = n;
  time = static_cast<real>(r.times_held(n).back());
  reftime = r.reftime();
  const int st = r.read_vector(n, u, v);
  if (st < 0) r.error({"Could not read last time step vector values from", r.step_line(n), r.values_line(true)});
  return st;
}

int read_xmdf_vector_at_time(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, real time, CellField<real>& u,
                             CellField<real>& v, dreal& reftime, std::string_view shown, DatasetAt at) {
  DatasetReader r(g, d, file, path, shown, at);
  r.open_file();
  if (!r.open_present_group()) return kDatasetMissing;
  const int k = r.nearest_step(time);
  reftime = r.reftime();
  const int st = r.read_vector(k, u, v);
  if (st < 0) r.error({"Could not read vector values from", r.step_line(k), r.values_line(true)});
  return st;
}

// ---- writers

namespace {

enum class DatasetKind { scalar, vector };

// Bytes the file may still grow by: the free space of its folder's file system and the
// process's file-size limit, whichever is smaller; -1 when neither can be told.
long long room_left(const std::string& file) {
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) folder = ".";
  long long room = -1;
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0)
    room = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
  struct rlimit lim {};
  if (::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    std::error_code ec;
    const auto size = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
    const long long left = static_cast<long long>(lim.rlim_cur) - static_cast<long long>(ec ? 0 : size);
    room = room < 0 ? left : std::min(room, left);
  }
  return room;
}

// What is wrong with an existing dataset of `n` values a step (empty: nothing): its times
// must be readable and finite, its values as many a step as the grid's, and its last step
// readable.
std::string damaged_dataset(xid g, int n, bool scalar) {
  xid st = 0;
  int nt = 0, nv = 0;
  if (xf_dataset_num_times(g, nt, st) < 0 || nt < 0) return "The dataset's times cannot be read";
  if (xf_dataset_num_values(g, nv, st) < 0) return "The dataset's values cannot be read";
  if (nv != n)
    return "The dataset holds " + std::to_string(nv) + " values a step; the grid has " + std::to_string(n);
  if (nt == 0) return "";
  std::vector<double> times(static_cast<std::size_t>(nt));
  if (xf_read_times(g, nt, times, st) < 0) return "The dataset's times cannot be read";
  for (int k = 0; k < nt; ++k)
    if (!std::isfinite(times[static_cast<std::size_t>(k)]))
      return "Time " + std::to_string(k + 1) + " of the dataset is not a number";
  std::vector<float> last(static_cast<std::size_t>(n) * (scalar ? 1 : 2));
  const xid r = scalar ? xf_read_scalar_step_float(g, nt, n, last, st) : xf_read_vector_step_float(g, nt, n, 2, last, st);
  if (r < 0) return "The dataset's times give " + std::to_string(nt) + " steps; its values do not hold them";
  return "";
}

// Why an existing model-data file cannot take a step (empty: it can), found by reading it
// whole in a child process: HDF5 trusts the records of a file it reads, and a damaged
// record can make it fail outright while it reads or closes the file. The run must then
// still stop with a message, and the file stay as it was.
std::string damaged_file(const std::string& file) {
  int fds[2];
  if (::pipe(fds) != 0) return "The file could not be examined (no pipe)";
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "The file could not be examined (no process)";
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::string why;
    XfFileGuard ro;
    xid st = 0;
    if (xf_open_file(file, true, ro.id, st) < 0 || ro.id < 0) {
      ro.id = -1;
      why = "The file is not a readable model-data file (damaged or cut short)";
    } else {
      xf_check_file(ro.id, why, st);
      xf_close_file(ro.id, st);
      ro.id = -1;
    }
    for (std::size_t at = 0; at < why.size();) {
      const ssize_t n = ::write(fds[1], why.data() + at, why.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string why;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) why.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "The file is damaged: the HDF5 library fails while it reads it";
  return why;
}

// Puts back the copy of `file` kept in this round; false when there is none.
bool restore_kept(Model& m, const std::string& file) {
  auto it = m.out.xmdf_append_keep.find(file);
  if (it == m.out.xmdf_append_keep.end()) return false;
  std::error_code ec;
  std::filesystem::rename(it->second, file, ec);
  m.out.xmdf_append_keep.erase(it);
  return !ec;
}

// Opens (or creates) the file and the dataset group at `path`, creating the dataset with
// its reference time, null value and location attributes when it is new, and appends the
// step the buffer holds. Every failure to create, write or close stops the run naming the
// file.
//
// A model-data file whose writing fails part way (a full disk) is left damaged, with the
// steps written before it: the step is therefore only begun when the file system has room
// for it with a wide margin (the values twice over and 64 KiB for the file's own records).
void append_step(Model& m, const std::string& file, const std::string& path, std::string_view units,
                 real time, DatasetKind kind, int n) {
  const bool scalar = kind == DatasetKind::scalar;
  const std::string what = scalar ? "scalar dataset: " : "vector dataset: ";
  auto fail = [&](const std::string& verb, const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines = {"Could not " + verb + " " + what + path, "  File: " + file,
                                      "  Time: " + ftext::G(time) + " hrs"};
    lines.insert(lines.end(), more.begin(), more.end());
    // The round's earlier datasets of this file took their step: the copy puts it back as
    // it was, so that no dataset holds a step its neighbours lack.
    if (restore_kept(m, file)) lines.push_back("  The file is left as it was before this output time");
    xmdf_append_round_done(m);
    diag_print_error(m.diag, lines);
  };
  const long long need = 2LL * 4LL * n * (scalar ? 1 : 2) + 65536LL;
  const long long room = room_left(file);
  if (room >= 0 && room < need)
    fail("write", {"  The disk has room for " + std::to_string(room) + " more bytes; the step needs about " +
                       std::to_string(need),
                   "  What was written before is kept"});

  std::error_code ec;
  const bool existed = std::filesystem::exists(file, ec);
  // What this run did not write itself is proven before its first step goes in, read only
  // so that a refused file stays as it was: HDF5 writes where the file's own records say,
  // and a damaged record makes it write outside its buffers or leave a file that no longer
  // opens. The whole file once (every record, stored value and step layout), and each
  // dataset group once against the grid.
  std::set<std::string>& proven = m.out.xmdf_files_proven;
  const std::string key = file + '\n' + path;
  // An existing file this run continues but cannot open (cut short, overwritten) would be
  // lost with its steps to a new one: it is left as it is, like every file refused here.
  if (existed && std::filesystem::is_regular_file(file, ec) && !proven.contains(file)) {
    const std::string why = damaged_file(file);
    if (!why.empty()) fail("append to", {"  " + why, "  Nothing was written to it"});
    proven.insert(file);
  }
  if (existed && proven.contains(file) && !proven.contains(key)) {
    XfFileGuard ro;
    xid st = 0;
    XfGroupGuard g;
    bool there = false;
    std::string why;
    if (xf_open_file(file, true, ro.id, st) < 0 || ro.id < 0) {
      ro.id = -1;
      why = "The file is not a readable model-data file (damaged or cut short)";
    } else if (xf_object_exists(ro.id, path, there, st) >= 0 && there) {
      // A dataset this run continues must hold what its times say: a step appended to one
      // whose values and times disagree would be unreadable, or read as another's.
      if (xf_open_group(ro.id, path, g.id, st) < 0 || g.id < 0) {
        g.id = -1;
        why = "The path holds something that is not a dataset group";
      } else {
        why = damaged_dataset(g.id, n, scalar);
      }
    }
    if (!why.empty()) fail("append to", {"  " + why, "  Nothing was written to it"});
  }
  // A dataset of a continued file takes its first step: the file is copied first (once a
  // round), so that a later dataset refused in this round leaves the whole file as it was.
  if (existed && !proven.contains(key) && !m.out.xmdf_append_keep.contains(file)) {
    const std::string keep = file + ".keep";
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      std::filesystem::remove(keep, ec);
      fail("append to", {"  No copy of it could be made to keep it whole (" + keep + ")",
                         "  Nothing was written to it"});
    }
    m.out.xmdf_append_keep[file] = keep;
  }
  proven.insert(key);

  XfFileGuard fg;
  xid st = 0;
  // A file that can be neither opened nor created shows as the creation failure below.
  if (xf_open_file(file, false, fg.id, st) < 0 || fg.id < 0) {
    fg.id = -1;
    if (!existed && (xf_create_file(file, false, fg.id, st) < 0 || fg.id < 0)) fg.id = -1;
    if (fg.id >= 0) proven.insert(file);
  }
  XfGroupGuard gg;
  if (fg.id >= 0 && (xf_open_group(fg.id, path, gg.id, st) < 0 || gg.id < 0)) gg.id = -1;
  if (fg.id < 0 || gg.id < 0) {
    gg.id = -1;
    // The creation status is the new group's id: 0 or less is a failure.
    const xid created = fg.id < 0 ? -1
                        : scalar  ? xf_create_scalar_dataset(fg.id, path, units, "Hours", m.out.xmdf_compression, gg.id, st)
                                  : xf_create_vector_dataset(fg.id, path, units, "Hours", m.out.xmdf_compression, gg.id, st);
    if (created <= 0 || gg.id < 0) {
      gg.id = -1;
      fail("create");
    }
    xid wst = 0;
    bool ok = xf_write_reftime(gg.id, m.out.output_reftime, wst) >= 0;
    XfGroupGuard props;
    ok = xf_create_property_group(gg.id, props.id, wst) >= 0 && props.id >= 0 && ok;
    const float null_value = kDatasetNull;
    // The null value is one number: never compressed.
    ok = ok && xf_write_property_floats(props.id, "nullvalue", 1, std::span<const float>(&null_value, 1), -1, wst) >= 0;
    if (scalar) {
      ok = ok && xf_write_dataset_location(gg.id, 0, wst) >= 0;
    } else {
      ok = ok && xf_write_local_coords(gg.id, wst) >= 0;
      ok = ok && xf_write_dataset_location_ij(gg.id, 0, 0, wst) >= 0;
    }
    if (!ok) fail("create");
  }
  if (scalar) {
    xf_write_scalar_step_float(gg.id, static_cast<double>(time), n, span_of(m.out.xmdf_scalar_buf), st);
  } else {
    Array2<real>& b = m.out.xmdf_vector_buf;
    xf_write_vector_step_float(gg.id, static_cast<double>(time), n, 2,
                               std::span<const float>(b.data(), 2 * static_cast<std::size_t>(n)), st);
  }
  // A step that is not written would be lost without a word.
  if (st < 0) fail("write");
  // The step reaches the disk only when the file is closed: a failed close loses it.
  xid cst = 0;
  const xid group_id = gg.id, file_id = fg.id;
  gg.id = -1;
  fg.id = -1;
  const bool group_closed = xf_close_group(group_id, cst) >= 0;
  const bool file_closed = xf_close_file(file_id, cst) >= 0;
  if (!group_closed || !file_closed) fail("close the file after writing");
}

}  // namespace

void xmdf_append_round_done(Model& m) {
  std::error_code ec;
  for (const auto& [file, keep] : m.out.xmdf_append_keep) std::filesystem::remove(keep, ec);
  m.out.xmdf_append_keep.clear();
}

void write_xmdf_scalar_step(Model& m, std::string_view file, std::string_view prefix,
                            std::string_view name, const CellField<real>& values,
                            std::string_view units, real time, DryCells dry, DatasetAt at) {
  const GridRecord& g = m.grid;
  Array1<real>& buf = m.out.xmdf_scalar_buf;
  if (at == DatasetAt::cells) {
    buf.assign(g.ncells_total, 0.0f);
    for (int i = 1; i <= g.ncells_total; ++i) buf[i] = values[i];
  } else if (g.ncells_poly > 0) {
    buf.assign(g.ncells_full, kDatasetNull);
    interp_cell_to_node_scalar(g, m.interp, m.hydro.flow.iwet, values, buf, dry);
  } else {
    map_scal_act2full(g, values, buf, dry, m.hydro.flow.iwet);
  }
  append_step(m, trim_trailing(file), trim_trailing(prefix) + trim_trailing(name), units, time,
              DatasetKind::scalar, buf.size());
}

void write_xmdf_vector_step(Model& m, std::string_view file, std::string_view prefix,
                            std::string_view name, const CellField<real>& u,
                            const CellField<real>& v, std::string_view units, real time, DryCells dry,
                            DatasetAt at) {
  const GridRecord& g = m.grid;
  Array2<real>& buf = m.out.xmdf_vector_buf;
  if (at == DatasetAt::cells) {
    buf.assign(g.ncells_total, 2, 0.0f);
    for (int i = 1; i <= g.ncells_total; ++i) {
      buf(i, 1) = u[i];
      buf(i, 2) = v[i];
    }
  } else if (g.ncells_poly > 0) {
    buf.assign(g.ncells_full, 2, kDatasetNull);
    interp_cell_to_node_vector(g, m.interp, m.hydro.flow.iwet, u, v, buf, dry);
  } else {
    map_vec_act2full(g, u, v, buf, dry, m.hydro.flow.iwet);
  }
  append_step(m, trim_trailing(file), trim_trailing(prefix) + trim_trailing(name), units, time,
              DatasetKind::vector, buf.size1());
}

void dataset_not_found_error(DiagRecord& d, std::string_view file, std::string_view path, std::string_view name) {
  diag_print_error(d, {"Dataset not found: ", std::string(name), "   File: ", std::string(file), " Path: ",
                       std::string(path)});
}

}  // namespace qel
