// Salinity boundary records: one per boundary string in kind order, the series of each
// string's group, the stops on strings without a usable series, and the per-step value.
#include <gtest/gtest.h>

#include "sal_test_util.h"

using namespace qel;
using namespace qel::saltest;

namespace {

// Builds a boundary record straight from two lists, bypassing the HDF5 reader, so the time lookup
// can be tested alone. `s` must be at least as long as `t`, since the loop reads it up to the
// length of `t`. The position ipt keeps the record's initial value.
SalBndRecord series(std::vector<float> t, std::vector<float> s) {
  SalBndRecord r;
  r.npts = static_cast<int>(t.size());
  r.bc_times.assign(r.npts, 0.0f);
  r.bc_sals.assign(r.npts, 0.0f);
  // The record's arrays count from 1 and the source vectors from 0, hence the k - 1.
  for (int k = 1; k <= r.npts; ++k) {
    r.bc_times[k] = t[static_cast<std::size_t>(k - 1)];
    r.bc_sals[k] = s[static_cast<std::size_t>(k - 1)];
  }
  return r;
}

// A string head naming group `path` of `file`, over `n` cells numbered from `first`.
template <class Str>
void add_string(Array1<Str>& a, int& count, const std::string& file, const std::string& path, int first, int n) {
  Str h;
  h.bid_file = file;
  h.bid_path = path;
  h.ncells = n;
  h.cells.assign(n, 0);
  h.faces.assign(n, 0);
  // With first = 11 and n = 3 the cells become 11, 12, 13, each with face 2; the tests look for
  // these same numbers in the salinity records.
  for (int j = 1; j <= n; ++j) {
    h.cells[j] = first + j - 1;
    h.faces[j] = 2;
  }
  // The head goes in through the underlying vector, which leaves the separate count behind, so the
  // count is taken from the array again. sal_bc_init stops when the two disagree, as
  // CountMismatchStops shows.
  a.vec().push_back(h);
  count = a.size();
}

// A usable group: two increasing times and two values, for strings that must not be the cause of a
// stop.
const std::vector<std::pair<std::string, std::vector<float>>> kSeries = {{"Sal_Times", {0.0f, 100.0f}},
                                                                       {"Salinity", {30.0f, 30.0f}}};

}  // namespace

// Checks linear interpolation and the position ipt, the number of the last point at or before the
// time. At t = 5 the value is 30 + 2 * 5 / 10 = 31 with ipt 1; at t = 15 it is 32 + 2 * 5 / 10 =
// 33 with ipt 2. A time that falls exactly on a point, such as 10, already belongs to that point,
// so ipt is 2.
TEST(SalBoundary, SeriesValueAtTimes) {
  struct Case {
    float t;
    float sal;
    int ipt;
  };
  // From a fresh record each time: before the first time the first value holds, after the
  // last time the last value.
  const Case cases[] = {{5.0f, 31.0f, 1}, {15.0f, 33.0f, 2}, {-2.0f, 30.0f, 1},
                        {25.0f, 34.0f, 3}, {10.0f, 32.0f, 2}, {20.0f, 34.0f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // The record is new for each case because ipt is carried from call to call: after t = 25 it
    // would stay at 3 and spoil the case at t = 10.
    SalRecord s;
    s.sal_bnd.vec().push_back(series({0, 10, 20}, {30, 32, 34}));
    sal_bc_update(s, c.t);
    EXPECT_FLOAT_EQ(s.sal_bnd[1].sal_bc, c.sal);
    EXPECT_EQ(s.sal_bnd[1].ipt, c.ipt);
  }
}

// Runs one set of records through successive times, so that each update starts from the position
// the last one left.
TEST(SalBoundary, SeriesPositionAdvancesOverSeveralPointsAndNeverBack) {
  SalRecord s;
  s.sal_bnd.vec().push_back(series({0, 1, 2, 3, 4, 5}, {0, 10, 20, 30, 40, 50}));
  s.sal_bnd.vec().push_back(series({6}, {17}));  // one point: constant
  SalBndRecord none;
  none.sal_bc = 9.0f;
  s.sal_bnd.vec().push_back(none);  // no series: left as it is
  sal_bc_update(s, 0.5f);
  EXPECT_FLOAT_EQ(s.sal_bnd[1].sal_bc, 5.0f);
  // One call moves from point 1 over points 2 and 3 to point 4 (time 3): 30 + 10 * 0.25 = 32.5.
  sal_bc_update(s, 3.25f);
  EXPECT_EQ(s.sal_bnd[1].ipt, 4);
  EXPECT_FLOAT_EQ(s.sal_bnd[1].sal_bc, 32.5f);
  sal_bc_update(s, 1.5f);  // a repeated step moves the time back; the position stays
  EXPECT_EQ(s.sal_bnd[1].ipt, 4);
  // Time 1.5 lies before point 4, where the position stays, so that point's value of 30 is held;
  // interpolating between points 2 and 3 would give 15.
  EXPECT_FLOAT_EQ(s.sal_bnd[1].sal_bc, 30.0f);
  EXPECT_FLOAT_EQ(s.sal_bnd[2].sal_bc, 17.0f);
  EXPECT_EQ(s.sal_bnd[2].ipt, 1);
  EXPECT_FLOAT_EQ(s.sal_bnd[3].sal_bc, 9.0f);
}

// Each string is given a different number of points or different cells, so a record paired with
// the wrong group or string shows up in the checks below.
TEST(SalBoundary, OneRecordPerStringInKindOrder) {
  qel::testing::ScopedTempDir tmp;
  write_groups("bc.h5", {{"Strings/Flux", {{"Sal_Times", {0, 1}}, {"Salinity", {5, 6}}}},
                         {"Strings/WseA", {{"Sal_Times", {0}}, {"Salinity", {20}}}},
                         {"Strings/WseB", {{"Sal_Times", {0, 2, 4}}, {"Salinity", {30, 31, 32}}}}});
  SalModel sm;
  BndRecord& b = sm.m.bnd;
  // Water-level strings first in the records, the flux string last: the salinity records
  // follow the kinds.
  add_string(b.bnd_wse_str, b.nbnd_wse, "bc.h5", "Strings/WseA", 1, 2);
  add_string(b.bnd_wse_str, b.nbnd_wse, "bc.h5", "Strings/WseB", 11, 3);
  add_string(b.bnd_flux_str, b.nbnd_flux, "bc.h5", "Strings/Flux", 21, 1);
  sm.m.sal.sal_bnd.vec().resize(4);  // records of card blocks are dropped
  sal_bc_init(sm.m.sal, sm.m.bnd, sm.m.diag);
  const SalRecord& s = sm.m.sal;
  // Three, not seven: the list is rebuilt from the strings, not appended to the four records
  // already there.
  ASSERT_EQ(s.nsal_bnd, 3);
  ASSERT_EQ(s.sal_bnd.size(), 3);
  // Record 1 is the flux string although it was added last; the two water-level strings follow in
  // the order they were added.
  EXPECT_EQ(s.sal_bnd[1].npts, 2);
  EXPECT_EQ(s.sal_bnd[1].str_cells.vec(), (std::vector<int>{21}));
  EXPECT_FLOAT_EQ(s.sal_bnd[1].bc_sals[2], 6.0f);
  EXPECT_EQ(s.sal_bnd[2].npts, 1);
  EXPECT_EQ(s.sal_bnd[2].str_cells.vec(), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.sal_bnd[3].str_cells.vec(), (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(s.sal_bnd[3].str_faces.vec(), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(s.sal_bnd[3].bc_times.vec(), (std::vector<float>{0, 2, 4}));
  // The position must start at the first point, because sal_bc_update only moves it forward.
  EXPECT_EQ(s.sal_bnd[3].ipt, 1);
}

// A group with neither property, a missing group, a missing file and an ID file of another format
// all end in the same general message. A group with only one of the two properties gets the
// detailed one, with both lengths.
TEST(SalBoundary, StringsWithoutASeriesStop) {
  qel::testing::ScopedTempDir tmp;
  write_groups("bc.h5", {{"Strings/Plain", {}},
                         {"Strings/OnlyTimes", {{"Sal_Times", {0, 1}}}},
                         {"Strings/Ok", kSeries}});
  // Both files exist, so their cases do not merely repeat the missing-file case of none.h5.
  qel::testing::write_file("chan.bid", "1 3\n1 2 3\n");
  qel::testing::write_file("mesh.2dm", "MESH2D\nNS 1 2 -3\n");
  struct Case {
    std::string file, path;
    const char* text;
  };
  const Case cases[] = {
      {"bc.h5", "Strings/Plain", "Salinity must be specified at multi-wse boundary conditions"},
      {"bc.h5", "Strings/Missing", "Salinity must be specified at multi-wse boundary conditions"},
      {"none.h5", "Strings/Ok", "Salinity must be specified at multi-wse boundary conditions"},
      {"chan.bid", "1", "Salinity must be specified at multi-wse boundary conditions"},
      {"mesh.2dm", "1", "Salinity must be specified at multi-wse boundary conditions"},
      {"bc.h5", "Strings/OnlyTimes",
       "Salinity boundary series cannot be used\n  File: bc.h5\n  Path: Strings/OnlyTimes\n"
       "  \"Salinity\" holds 0 values, \"Sal_Times\" 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.path);
    SalModel sm;
    // This string has a usable series, so the stop can come only from the second one, and one good
    // string does not excuse another.
    add_string(sm.m.bnd.bnd_tide_str, sm.m.bnd.nbnd_tide, "bc.h5", "Strings/Ok", 1, 1);
    add_string(sm.m.bnd.bnd_tdb_wsevel_str, sm.m.bnd.nbnd_tdb_wsevel, c.file, c.path, 2, 1);
    EXPECT_THROW(sal_bc_init(sm.m.sal, sm.m.bnd, sm.m.diag), RunStop);
    EXPECT_TRUE(has(sm.out.str(), c.text)) << sm.out.str();
  }
}

// A series needs at least one point, as many values as times, and strictly increasing times: a
// repeated time (5, 5) is refused just like a step back (5, 4). The message numbers the points
// from 1, so "Times 2 and 3" are the second and third entries.
TEST(SalBoundary, SeriesThatCannotBeUsedStopNamingFileAndGroup) {
  qel::testing::ScopedTempDir tmp;
  write_groups("bc.h5", {{"S/Equal", {{"Sal_Times", {0, 5, 5}}, {"Salinity", {1, 2, 3}}}},
                         {"S/Back", {{"Sal_Times", {0, 5, 4}}, {"Salinity", {1, 2, 3}}}},
                         {"S/Short", {{"Sal_Times", {0, 5, 6}}, {"Salinity", {1, 2}}}},
                         {"S/Empty", {{"Sal_Times", {}}, {"Salinity", {}}}}});
  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {
      {"S/Equal", "  Times 2 and 3 do not increase (5.00000000, 5.00000000 hours)"},
      {"S/Back", "  Times 2 and 3 do not increase (5.00000000, 4.00000000 hours)"},
      {"S/Short", "  \"Salinity\" holds 2 values, \"Sal_Times\" 3"},
      {"S/Empty", "  The series has no points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SalModel sm;
    add_string(sm.m.bnd.bnd_mwse_str, sm.m.bnd.nbnd_mwse, "bc.h5", c.path, 1, 1);
    EXPECT_THROW(sal_bc_init(sm.m.sal, sm.m.bnd, sm.m.diag), RunStop);
    // The header, file, path and reason are matched as one piece of text, which fixes their order
    // and line breaks too.
    EXPECT_TRUE(has(sm.out.str(), std::string("ERROR: Salinity boundary series cannot be used\n  File: bc.h5\n  Path: ") +
                                      c.path + "\n" + c.why + "\n"))
        << sm.out.str();
  }
}

// The string itself has a usable series, so only the counts can cause the stop: they add up to two
// strings while one exists.
TEST(SalBoundary, CountMismatchStops) {
  qel::testing::ScopedTempDir tmp;
  write_groups("bc.h5", {{"S/A", kSeries}});
  SalModel sm;
  add_string(sm.m.bnd.bnd_xshore_str, sm.m.bnd.nbnd_xshore, "bc.h5", "S/A", 1, 1);
  sm.m.bnd.nbnd_nest_wse = 1;  // counted, but no record behind it
  EXPECT_THROW(sal_bc_init(sm.m.sal, sm.m.bnd, sm.m.diag), RunStop);
  EXPECT_TRUE(has(sm.out.str(), "ERROR: Problem determining the salinity boundary conditions\n")) << sm.out.str();
}
