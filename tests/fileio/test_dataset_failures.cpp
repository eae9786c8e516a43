// The dataset readers' choice of the step nearest to a time, the property reader, and the
// failure table: every reader against a missing file, a missing path, unreadable counts,
// times, values and reference times, with the status, the message (console and
// diagnostics file) and the cells left as they were.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

#include "core/ftext.h"
#include "fileio/datasets.h"
#include "fileio_test_util.h"
#include "xmdf/xf.h"

namespace qel {
namespace {

using fileiotest::FileCase;

// 777 is a value that no test file here holds, so a cell that still equals it after a call was not
// written by the reader.
constexpr real kMark = 777.0f;

// Status, times and cells of one reader call.
struct Result {
  // The starting values differ from -999 and from what the files hold (times 0 and 1, reference
  // time 2451545), so an expected -999 can only have been put there by the reader.
  bool stopped = false;
  // Stays 0 when the reader stops, because the exception skips the assignment in call(). The table
  // therefore checks it only for rows that do not stop.
  int status = 0;
  real time = 123.0f;
  dreal reftime = 456.0;
  int ntimes = -5;
  // The scalar readers are given only a. For them b keeps the mark, and the joint check of both
  // fields then depends on a alone.
  CellField<real> a, b;
};

// Calls the reader named "<scalar|vector> <first|step k|last|at time>" (step k = 2, time
// = 1.0 h) on cells that hold the mark.
Result call(FileCase& c, const std::string& reader, const std::string& file, const std::string& path) {
  const GridRecord& g = c.m.grid;
  DiagRecord& d = c.m.diag;
  Result r;
  // Both fields cover the ghost cells too, so a write beyond the active cells would show.
  r.a.assign(g.ncells_total, kMark);
  r.b.assign(g.ncells_total, kMark);
  // A stop arrives as the exception RunStop. It is caught here so that the table can go on to
  // check the messages and the cells. Other exceptions pass through and fail the test.
  try {
    // The names must match these texts exactly: an unknown name runs no reader and comes back with
    // status 0.
    if (reader == "scalar first") r.status = read_xmdf_scalar_dataset(g, d, file, path, r.a);
    // Steps count from 1, so step 2 is the one make_file writes at 1 h with the value 2.
    if (reader == "scalar step k") r.status = read_xmdf_scalar_timestep(g, d, file, path, 2, r.time, r.a);
    if (reader == "scalar last") r.status = read_xmdf_scalar_last(g, d, file, path, r.ntimes, r.a, r.reftime, r.time);
    // 1.0 h is exactly the time of the second step, so no warning about a time that was not found
    // mixes with the messages of the defect.
    if (reader == "scalar at time") r.status = read_xmdf_scalar_at_time(g, d, file, path, 1.0f, r.a, r.reftime);
    if (reader == "vector first") r.status = read_xmdf_vector_dataset(g, d, file, path, r.a, r.b);
    if (reader == "vector step k") r.status = read_xmdf_vector_timestep(g, d, file, path, 2, r.time, r.a, r.b);
    if (reader == "vector last")
      r.status = read_xmdf_vector_last(g, d, file, path, r.ntimes, r.a, r.b, r.reftime, r.time);
    if (reader == "vector at time") r.status = read_xmdf_vector_at_time(g, d, file, path, 1.0f, r.a, r.b, r.reftime);
  } catch (const RunStop&) {
    r.stopped = true;
  }
  return r;
}

// An exact comparison is right here, since the mark is only ever copied, never computed. Cells
// count from 1, and an empty field counts as unchanged.
bool unchanged(const CellField<real>& f) {
  for (int i = 1; i <= f.size(); ++i)
    if (f[i] != kMark) return false;
  return true;
}

// Files with one defect each, scalar at "Sim/S", vector at "Sim/V", times 0 and 1 h.
enum class Defect { none, no_group, generic_group, string_times, short_values, long_values, no_reftime };

// Writes the file and returns its path. The two defects of structure return early. The others run
// through the same writing steps as a sound file and differ in one place each, so a reader's
// failure can be traced to that place. Defect::none would give a sound file, but the table uses it
// for a file that is never made.
std::string make_file(FileCase& c, Defect defect) {
  const std::string f = c.path("defect.h5");
  // The values of a step cover the full grid with its inactive cells, 6 on this grid, which is the
  // number the expected messages name.
  const int n = c.m.grid.ncells_full;
  // The guard is local, so each return ends its life before a reader opens the same file.
  XfFileGuard fg;
  xid st = 0;
  xf_create_file(f, true, fg.id, st);
  if (defect == Defect::no_group) return f;
  // The paths exist here, but without the units, times and values that creating a dataset and
  // writing steps would add. Opening the group works, and the first failure comes from reading its
  // contents.
  if (defect == Defect::generic_group) {
    for (const char* p : {"Sim/S", "Sim/V"}) {
      xid gid = -1;
      xf_create_generic_group(fg.id, p, gid, st);
      xf_close_group(gid, st);
    }
    return f;
  }
  // With n = 6 this gives 2 values for short_values, 7 for long_values and 6 otherwise.
  const int nv = defect == Defect::short_values ? 2 : defect == Defect::long_values ? n + 1 : n;
  for (int vec = 0; vec <= 1; ++vec) {
    xid gid = -1;
    const char* p = vec ? "Sim/V" : "Sim/S";
    if (vec) {
      xf_create_vector_dataset(fg.id, p, "m/s", "Hours", 0, gid, st);
    } else {
      xf_create_scalar_dataset(fg.id, p, "m", "Hours", 0, gid, st);
    }
    // Leaving out this one call is the whole of the no_reftime defect. The steps are still written
    // as usual.
    if (defect != Defect::no_reftime) xf_write_reftime(gid, 2451545.0, st);
    // k serves as the time in hours as well as the index, giving steps at 0 h and 1 h.
    for (int k = 0; k <= 1; ++k) {
      // Step 1 holds 1 everywhere and step 2 holds 2. A vector step needs twice the numbers, x and
      // y for each cell: 12 for nv = 6.
      std::vector<float> v(static_cast<std::size_t>(nv * (vec ? 2 : 1)), static_cast<float>(k + 1));
      if (vec) {
        xf_write_vector_step_float(gid, k, nv, 2, v, st);
      } else {
        xf_write_scalar_step_float(gid, k, nv, v, st);
      }
    }
    // This comes after both steps are written, so the values stay readable and only the times are
    // spoilt.
    if (defect == Defect::string_times) {
      // "Times" of the right length that holds no numbers.
      H5Ldelete(gid, "Times", H5P_DEFAULT);
      // The predefined string type cannot be changed, so a copy of it gets the size: 4 bytes,
      // three letters and the closing null.
      const hid_t type = H5Tcopy(H5T_C_S1);
      H5Tset_size(type, 4);
      // Two entries match the two steps, so the count of times still reads as 2 and the failure
      // comes only when the times themselves are read.
      const hsize_t dims[1] = {2};
      const hid_t space = H5Screate_simple(1, dims, nullptr);
      const hid_t ds = H5Dcreate2(gid, "Times", type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
      // The literal has 7 characters and its own closing null, which makes exactly the 8 bytes of
      // two 4-byte strings.
      H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, "abc\0def");
      // HDF5 keeps a file open while objects in it are open, so these handles must be closed
      // before the file is read again.
      H5Dclose(ds);
      H5Sclose(space);
      H5Tclose(type);
    }
    xf_close_group(gid, st);
  }
  return f;
}

// Each row makes its own file, calls one reader and compares the whole console text, the whole
// diagnostics text, the status and the cells. Reader and defect are paired by hand, so a row can
// be added or dropped without touching the loop.
TEST(DatasetFailures, TableOfReadersAndDefects) {
  // Expected: stop or status; the console lines ("@F" file, "@P" path); cells unchanged;
  // time / reftime -999.
  struct Case {
    // Must be one of the names call() knows. Its first word also selects the path, "Sim/S" or
    // "Sim/V".
    const char* reader;
    // Here none means that the file does not exist at all.
    Defect defect;
    bool stop;
    int status;  // when not stopped: exact, or 1000 for "0 or more", -1000 for "negative"
    // Holds neither the blank line that opens a stop message nor the key prompt that ends it; the
    // loop adds both. A line that is just "@M" becomes the file name. Blank lines around warnings
    // are listed.
    std::vector<std::string> lines;
    bool cells_unchanged;
    // The two flags are tested only when set. A row that leaves them false says nothing about the
    // time or reference time returned.
    bool no_time = false;
    bool no_reftime = false;
  };
  const std::vector<std::string> open_group = {"ERROR: Could not open dataset from", "  File: @F", "  Path: @P"};
  // Texts are compared letter for letter, so capitals, indents and blank lines in a row are part
  // of what is expected. Where a reader warns twice, as the step-k readers do on a plain group,
  // the closing blank line of the first warning and the opening one of the second stand side by
  // side.
  const std::vector<Case> cases = {
      // A missing file stops every reader.
      {"scalar first", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      {"scalar step k", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      {"scalar last", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      {"scalar at time", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      {"vector first", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      {"vector step k", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      {"vector last", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      {"vector at time", Defect::none, true, 0, {"ERROR: Could not open file:", "@M"}, true},
      // A missing path: the first-step readers stop, the others return -2 in silence.
      {"scalar first", Defect::no_group, true, 0, open_group, true},
      {"vector first", Defect::no_group, true, 0, open_group, true},
      {"scalar step k", Defect::no_group, false, -2, {}, true},
      {"scalar last", Defect::no_group, false, -2, {}, true},
      {"scalar at time", Defect::no_group, false, -2, {}, true},
      {"vector step k", Defect::no_group, false, -2, {}, true},
      {"vector last", Defect::no_group, false, -2, {}, true},
      {"vector at time", Defect::no_group, false, -2, {}, true},
      // No dataset at the path (a plain group): no count of times, no values.
      {"scalar last", Defect::generic_group, true, 0,
       {"ERROR: Could not read number of times from", "  File: @F", "  Path: @P"}, true},
      {"scalar at time", Defect::generic_group, true, 0,
       {"ERROR: Could not read number of times from", "  File: @F", "  Path: @P"}, true},
      {"vector last", Defect::generic_group, true, 0,
       {"ERROR: Could not read number of times from", "  File: @F", "  Path: @P"}, true},
      {"vector at time", Defect::generic_group, true, 0,
       {"ERROR: Could not read number of times from", "  File: @F", "  Path: @P"}, true},
      {"scalar first", Defect::generic_group, false, -1000, {}, true},
      {"vector first", Defect::generic_group, true, 0,
       {"ERROR: Could not read vector dataset from", "  File: @F", "  Path: @P"}, true},
      {"scalar step k", Defect::generic_group, false, 3,
       {"", "WARNING: Could not read time stamp from", "  File: @F", "  Path: @P", "", "",
        "WARNING: Could not read scalar time step", "  File: @F", "  Path: @P", "  Time Step: 2", ""},
       true, true},
      {"vector step k", Defect::generic_group, false, 3,
       {"", "WARNING: Could not read time stamp from", "  File: @F", "  Path: @P", "  Time step: 2", "", "",
        "WARNING: Could not vector time step values", "  File: @F", "  Path: @P", "  Time step: 2", ""},
       true, true},
      // Times that cannot be read: -999 and a warning for the step-k readers; the last and
      // at-time readers, which start a run from the step, stop.
      {"scalar step k", Defect::string_times, false, 1000,
       {"", "WARNING: Could not read time stamp from", "  File: @F", "  Path: @P", ""}, false, true},
      {"vector step k", Defect::string_times, false, 1000,
       {"", "WARNING: Could not read time stamp from", "  File: @F", "  Path: @P", "  Time step: 2", ""}, false,
       true},
      {"scalar last", Defect::string_times, true, 0,
       {"ERROR: Could not read times from", "  File: @F", "  Path: @P", "  Time steps: 2"}, true},
      {"vector last", Defect::string_times, true, 0,
       {"ERROR: Could not read times from", "  File: @F", "  Path: @P", "  Time steps: 2"}, true},
      {"scalar at time", Defect::string_times, true, 0,
       {"ERROR: Could not read times from", "  File: @F", "  Path: @P", "  Time steps: 2"}, true},
      {"vector at time", Defect::string_times, true, 0,
       {"ERROR: Could not read times from", "  File: @F", "  Path: @P", "  Time steps: 2"}, true},
      // Values that cannot be read: too few, or more than the grid has.
      {"scalar first", Defect::short_values, false, -1000, {}, true},
      {"scalar step k", Defect::short_values, false, 3,
       {"", "WARNING: Could not read scalar time step", "  File: @F", "  Path: @P", "  Time Step: 2", ""}, true},
      {"scalar last", Defect::short_values, true, 0,
       {"ERROR: Could not read last time step scalar values from", "  File: @F", "  Path: @P", "  Time step: 2",
        "  The dataset does not hold 6 readable values a step"},
       true},
      {"scalar at time", Defect::long_values, true, 0,
       {"ERROR: Could not read last time step scalar values from", "  File: @F", "  Path: @P", "  Time step: 2",
        "  The dataset does not hold 6 readable values a step"},
       true},
      {"vector first", Defect::long_values, true, 0,
       {"ERROR: Could not read vector dataset from", "  File: @F", "  Path: @P"}, true},
      {"vector step k", Defect::short_values, false, 3,
       {"", "WARNING: Could not vector time step values", "  File: @F", "  Path: @P", "  Time step: 2", ""}, true},
      {"vector last", Defect::short_values, true, 0,
       {"ERROR: Could not read last time step vector values from", "  File: @F", "  Path: @P", "  Time step: 2",
        "  The dataset does not hold 6 readable x, y pairs a step"},
       true},
      {"vector at time", Defect::long_values, true, 0,
       {"ERROR: Could not read vector values from", "  File: @F", "  Path: @P", "  Time step: 2",
        "  The dataset does not hold 6 readable x, y pairs a step"},
       true},
      // No reference time: -999 and a warning.
      {"scalar last", Defect::no_reftime, false, 1000,
       {"", "WARNING: Could not read reference time from", "  File: @F", "  Path: @P", ""}, false, false, true},
      {"scalar at time", Defect::no_reftime, false, 1000,
       {"", "WARNING: Could not read reference time from", "  File: @F", "  Path: @P", ""}, false, false, true},
      {"vector last", Defect::no_reftime, false, 1000,
       {"", "WARNING: Could not read reference time from", "  File: @F", "  Path: @P", ""}, false, false, true},
      {"vector at time", Defect::no_reftime, false, 1000,
       {"", "WARNING: Could not read reference time from", "  File: @F", "  Path: @P", ""}, false, false, true},
  };
  for (const Case& k : cases) {
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with "vector".
    const bool vector = std::string(k.reader).rfind("vector", 0) == 0;
    SCOPED_TRACE(std::string(k.reader) + ", defect " + std::to_string(static_cast<int>(k.defect)));
    // A new case for each row, because the diagnostics text is compared as a whole and must hold
    // the messages of this row alone.
    FileCase c;
    c.cart_grid();
    const bool missing = k.defect == Defect::none;
    const std::string f = missing ? c.path("missing.h5") : make_file(c, k.defect);
    const std::string p = vector ? "Sim/V" : "Sim/S";
    // Discards whatever the set-up printed, so the next take_out returns only the reader's output.
    c.take_out();
    const Result r = call(c, k.reader, f, p);
    EXPECT_EQ(r.stopped, k.stop);
    if (!k.stop) {
      // The marks 1000 and -1000 check the sign alone, for rows where the exact code is not part
      // of the expectation.
      if (k.status == 1000) {
        EXPECT_GE(r.status, 0);
      } else if (k.status == -1000) {
        EXPECT_LT(r.status, 0);
      } else {
        EXPECT_EQ(r.status, k.status);
      }
    }
    std::string want = k.stop ? "\n" : "";
    // The line is taken by value because the markers are replaced in it, while the table is const.
    for (std::string l : k.lines) {
      // Replaces the first "@F" or "@P" of a line, 2 being the marker's length: "  Path: @P"
      // becomes "  Path: Sim/S" for a scalar reader.
      for (auto [key, val] : {std::pair<std::string, std::string>{"@F", f}, {"@P", p}}) {
        const auto at = l.find(key);
        if (at != std::string::npos) l.replace(at, 2, val);
      }
      if (l == "@M") l = f;
      want += l + "\n";
    }
    const std::string out = c.take_out();
    // The key prompt goes to the console only. The diagnostics file, checked next, gets the same
    // message without it.
    EXPECT_EQ(out, want + (k.stop ? "   Press any key to continue.\n" : ""));
    EXPECT_EQ(c.diag_text(), want);
    // Asks for both fields together: writing to either one counts as a change.
    EXPECT_EQ(unchanged(r.a) && unchanged(r.b), k.cells_unchanged);
    if (!k.cells_unchanged) {
      // Active cells got the step's value; ghost cells kept theirs.
      for (int i = 1; i <= c.m.grid.ncells_total; ++i) EXPECT_EQ(r.a[i] == kMark, i > c.m.grid.ncells) << i;
    }
    if (k.no_time) {
      // -999 is exact in single and double precision, so equality is safe to ask for.
      EXPECT_EQ(r.time, -999.0f);
    }
    if (k.no_reftime) {
      EXPECT_EQ(r.reftime, -999.0);
    }
  }
}

// ---- the step nearest to a time

TEST(DatasetAtTime, NearestStep) {
  struct Case {
    real time;
    // Step s (from 0) holds 10 * (s + 1) in every cell, so the value read names the step that was
    // chosen.
    real value;  // of the step read
    bool warned;
  };
  // The steps lie at 0, 1, 2 and 3 h. 2.0004 is close enough to 2 to pass without a warning. 2.5
  // is equally far from 2 and 3, and the earlier step is taken, giving 30. -1 falls back to the
  // first step and 9 to the last, both with a warning.
  const std::vector<Case> cases = {
      {2.0004f, 30.0f, false}, {2.5f, 30.0f, true}, {-1.0f, 10.0f, true}, {0.0f, 10.0f, false}, {9.0f, 40.0f, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.time);
    FileCase c;
    c.cart_grid();
    const std::string f = c.path("at.h5");
    for (int s = 0; s <= 3; ++s) {
      CellField<real> v(c.m.grid.ncells_total, 10.0f * static_cast<real>(s + 1));
      // The prefix ends in a slash and is joined to the name, which gives the path
      // "Simulation/Water_Elevation" that is read below.
      write_xmdf_scalar_step(c.m, f, "Simulation/", "Water_Elevation", v, "m", static_cast<real>(s), DryCells::keep);
      write_xmdf_vector_step(c.m, f, "Simulation/", "Current_Velocity", v, v, "m/s", static_cast<real>(s),
                             DryCells::keep);
    }
    CellField<real> got(c.m.grid.ncells_total, kMark), gu(c.m.grid.ncells_total, kMark),
        gv(c.m.grid.ncells_total, kMark);
    dreal reftime = 0.0;
    read_xmdf_scalar_at_time(c.m.grid, c.m.diag, f, "Simulation/Water_Elevation", k.time, got, reftime);
    read_xmdf_vector_at_time(c.m.grid, c.m.diag, f, "Simulation/Current_Velocity", k.time, gu, gv, reftime);
    EXPECT_EQ(got[1], k.value);
    EXPECT_EQ(gu[1], k.value);
    EXPECT_EQ(gv[5], k.value);
    // Nothing was taken out before, so this text also shows that the eight writes printed nothing.
    const std::string out = c.take_out();
    if (k.warned) {
      // Each reader looks for the time on its own, so a missed time is reported twice, first for
      // the scalar and then for the vector path.
      const std::string t = ftext::F(k.time, 12, 3);
      EXPECT_EQ(out, "\nWARNING: Could not find time:\n  File: " + f + "\n  Path: Simulation/Water_Elevation\n  Time: " +
                         t + " hrs\n\n\nWARNING: Could not find time:\n  File: " + f +
                         "\n  Path: Simulation/Current_Velocity\n  Time: " + t + " hrs\n\n");
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

// The times are unevenly spaced, so a step number returned in place of a time would be noticed.
// Step 3 counts from 1: it is times[2] = 1.25 h and holds the value 3.
TEST(DatasetStepK, ReturnsThatStepsTime) {
  FileCase c;
  c.cart_grid();
  const std::string f = c.path("five.h5");
  const std::vector<real> times = {0.0f, 0.5f, 1.25f, 2.0f, 3.0f};
  for (std::size_t s = 0; s < times.size(); ++s) {
    CellField<real> v(c.m.grid.ncells_total, static_cast<real>(s + 1));
    write_xmdf_scalar_step(c.m, f, "Datasets/", "Wave_Height", v, "m", times[s], DryCells::keep);
  }
  CellField<real> got(c.m.grid.ncells_total, kMark);
  real time = 0.0f;
  EXPECT_GE(read_xmdf_scalar_timestep(c.m.grid, c.m.diag, f, "Datasets/Wave_Height", 3, time, got), 0);
  EXPECT_EQ(time, 1.25f);
  EXPECT_EQ(got[1], 3.0f);
}

// ---- properties

TEST(DatasetProperty, ValuesCountsAndFailures) {
  FileCase c;
  const std::string f = c.path("curves.h5");
  {
    // The inner block ends the guard's life before the property reader opens the file.
    XfFileGuard fg;
    xid st = 0, gid = -1;
    xf_create_file(f, true, fg.id, st);
    xf_create_generic_group(fg.id, "Bnd/Flow", gid, st);
    const std::vector<float> flows = {1.5f, -2.0f, 3.25f};
    xf_write_property_floats(gid, "Flow", 3, flows, 0, st);
    // A property that exists with no values is a success with an empty array, unlike the missing
    // property further down, which gives a negative status.
    xf_write_property_floats(gid, "Empty", 0, std::span<const float>(), 0, st);
    xf_close_group(gid, st);
  }
  Array1<real> v;
  EXPECT_GE(read_xmdf_real_property(f, "Bnd/Flow", "Flow", v), 0);
  EXPECT_EQ(std::vector<real>(v.begin(), v.end()), (std::vector<real>{1.5f, -2.0f, 3.25f}));
  // v still holds the three flows at this point, so the reader has to empty it.
  EXPECT_GE(read_xmdf_real_property(f, "Bnd/Flow", "Empty", v), 0);
  EXPECT_EQ(v.size(), 0);
  struct Case {
    const char* what;
    std::string file, group, name;
  };
  for (const Case& k : std::vector<Case>{{"no file", c.path("none.h5"), "Bnd/Flow", "Flow"},
                                         {"no group", f, "Bnd/Stage", "Flow"},
                                         {"no property", f, "Bnd/Flow", "Stage"}}) {
    SCOPED_TRACE(k.what);
    // Filled beforehand, so a size of 0 afterwards shows that a failed read clears the array
    // instead of leaving old values in it.
    v.assign(4, 1.0f);
    EXPECT_LT(read_xmdf_real_property(k.file, k.group, k.name, v), 0);
    EXPECT_EQ(v.size(), 0);
  }
  // The property reader is given no diagnostics record. Its failures show in the status and the
  // empty array, and the console stays silent.
  EXPECT_EQ(c.take_out(), "");
}

}  // namespace
}  // namespace qel
