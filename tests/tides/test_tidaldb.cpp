// ADCIRC grids and subgrids, and the two kinds of tidal database, on small files the
// tests write in each layout.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tides/adcirc.h"
#include "tides/tidaldb.h"
#include "test_console.h"
#include "test_files.h"

namespace qel {
namespace {

using testing::read_file;
using testing::ScopedTempDir;
using testing::write_file;

// Nodes 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1), 5 (2,0); elements (1 2 3), (1 3 4), (2 5 3).
const char* kGrid =
    "small grid\n"
    "3 5\n"
    "10 0.0 0.0 5.0\n20 1.0 0.0 6.0\n30 1.0 1.0 7.0\n40 0.0 1.0 8.0\n50 2.0 0.0 9.0\n"
    "1 3 1 2 3\n2 3 1 3 4\n3 3 2 5 3\n"
    "1 ! open boundary lists follow and are not read\n4 1 2 3 x\n";

// Both kinds of stop are checked on one console, whose output accumulates, so each search looks
// for its own message and not for the whole text.
TEST(TidesAdcircGrid, ReadsCountsNodesAndElementsAndStopsOnBrokenNumbering) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  write_file("a.grd", kGrid);
  AdcircGrid g;
  adcirc_grid_read(con.d, "a.grd", g);
  // The count line "3 5" gives elements first and nodes second. Nodes and elements are indexed
  // from 1.
  EXPECT_EQ(g.ne, 3);
  EXPECT_EQ(g.np, 5);
  EXPECT_FLOAT_EQ(g.x[5], 2.0f);
  EXPECT_FLOAT_EQ(g.depth[3], 7.0f);
  // The element line "3 3 2 5 3" holds the element number, the corner count and then the corners,
  // so corner 2 of element 3 is node 5.
  EXPECT_EQ(g.elems(3, 2), 5);

  std::string bad = kGrid;
  // Only the leading element number changes from 3 to 7. The message names the position at which
  // the numbering breaks, element 3, and not the number found there.
  bad.replace(bad.find("3 3 2 5 3"), 1, "7");
  write_file("b.grd", bad);
  EXPECT_THROW(adcirc_grid_read(con.d, "b.grd", g), RunStop);
  EXPECT_NE(con.out.str().find("ERROR: Problem reading ADCIRC grid connectivity at\n  Element: 3\n"), std::string::npos);
  EXPECT_THROW(adcirc_grid_read(con.d, "none.grd", g), RunStop);
  EXPECT_NE(con.out.str().find("ERROR: Could not find ADCIRC grid file:\nnone.grd"), std::string::npos);
  write_file("c.grd", "t\n1 3\n1 0 0 1\n2 1 0 1\n3 0 1 1\n1 3 1 2 9\n");
  EXPECT_THROW(adcirc_grid_read(con.d, "c.grd", g), RunStop);  // node 9 of 3
}

// A file that ends inside a counted list names the file, the line and both numbers.
TEST(TidesAdcircGrid, FilesShorterThanTheirCountsStop) {
  // The first member labels a failure, the second is the whole grid file, and the third is a
  // passage that the console output must contain.
  struct Case {
    const char* what;
    const char* text;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"two of three node lines", "t\n1 3\n1 0 0 1\n2 1 0 1\n",
       "ERROR: Problem reading ADCIRC grid file: s.grd\n  The file holds 2 node lines; NP gives 3\n  End of file after line 4\n"},
      {"a node line cut short at the end", "t\n1 2\n1 0 0 1\n2 1 0\n",
       "ERROR: Problem reading ADCIRC grid file: s.grd\n  The file holds 1 node lines; NP gives 2\n  End of file after line 4\n"},
      {"one of two element lines", "t\n2 3\n1 0 0 1\n2 1 0 1\n3 0 1 1\n1 3 1 2 3\n",
       "ERROR: Problem reading ADCIRC grid file: s.grd\n  The file holds 1 element lines; NE gives 2\n  End of file after line 6\n"},
      // A node list longer than NP runs into the elements: the numbering tells.
      {"a node line beyond NP", "t\n1 2\n1 0 0 1\n2 1 0 1\n3 0 1 1\n1 3 1 2 3\n",
       "ERROR: Problem reading ADCIRC grid connectivity at\n  Element: 1\n"},
      // Counts no file of this size can hold stop before anything is allocated.
      {"counts far beyond the file", "t\n90000000 50000000\n1 0 0 1\n",
       "ERROR: Problem reading ADCIRC grid file: s.grd\n  50000000 nodes and 90000000 elements cannot be in a file of 28 bytes\n  Line 2: 90000000 50000000\n"},
      {"a node that is no place", "t\n1 3\n1 0 0 1\n2 1e39 0 1\n3 0 1 1\n1 3 1 2 3\n",
       "ERROR: Problem reading ADCIRC grid file: s.grd\n  Node 2: coordinates and depth must be finite numbers\n"},
  };
  // Each case gets its own directory and console, so a message left by an earlier case cannot
  // satisfy the search of a later one.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScopedTempDir tmp;
    testsupport::TestConsole con;
    write_file("s.grd", k.text);
    AdcircGrid g;
    EXPECT_THROW(adcirc_grid_read(con.d, "s.grd", g), RunStop);
    EXPECT_NE(con.out.str().find(k.want), std::string::npos) << con.out.str();
  }
}

// The grid read from the first file is changed, written and read back, and then serves as the
// source of the subgrids. A node inside the box brings in whole elements, so a subgrid can hold
// nodes that lie outside the box.
TEST(TidesAdcircGrid, WriteReadRoundTripAndSubgrids) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  write_file("a.grd", kGrid);
  AdcircGrid g, back;
  adcirc_grid_read(con.d, "a.grd", g);
  // This value has no exact float. Ten decimals print what is really stored, 1.2345677614, which
  // is enough digits to read the same float back.
  g.x[2] = 1.2345678f;
  adcirc_grid_write(con.d, "w.grd", "title kept", g);
  const std::string text = read_file("w.grd");
  // The title takes characters 0 to 9 and its newline is character 10. Searching from 11 therefore
  // finds the end of the second line, and the comparison covers the title and the counts.
  EXPECT_EQ(text.substr(0, text.find('\n', 11) + 1), "title kept\n     3     5\n");
  EXPECT_NE(text.find("\n     2         1.2345677614         0.0000000000         6.0000000000\n"), std::string::npos);
  EXPECT_NE(text.find("\n     3   3      2      5      3\n"), std::string::npos);
  adcirc_grid_read(con.d, "w.grd", back);
  EXPECT_EQ(back.ne, 3);
  EXPECT_FLOAT_EQ(back.x[2], g.x[2]);
  EXPECT_EQ(back.elems(2, 3), 4);

  AdcircGrid sub;
  // Node 5 alone on the box's edge brings element 3 with nodes 2, 3, 5.
  adcirc_subgrid_extract(con.d, g, 2.0f, 3.0f, -1.0f, 0.0f, sub);
  EXPECT_EQ(sub.ne, 1);
  EXPECT_EQ(sub.np, 3);
  // Subgrid nodes are numbered in the order of the full grid: nodes 2, 3 and 5 become 1, 2 and 3,
  // and the map leads back to the full numbers.
  EXPECT_EQ(sub.node_map[1], 2);
  EXPECT_EQ(sub.node_map[3], 5);
  // Corners are stored in subgrid numbers, so element (2 5 3) becomes (1 3 2) and its second
  // corner is 3.
  EXPECT_EQ(sub.elems(1, 2), 3);
  // A box of zero width on x = 0: elements with a node there (1 and 2).
  adcirc_subgrid_extract(con.d, g, 0.0f, 0.0f, -5.0f, 5.0f, sub);
  // Nodes 1 and 4 lie on the line. Their elements (1 2 3) and (1 3 4) together use nodes 1 to 4,
  // and shared nodes are counted once.
  EXPECT_EQ(sub.ne, 2);
  EXPECT_EQ(sub.np, 4);
  // No node inside; the whole grid.
  adcirc_subgrid_extract(con.d, g, 5.0f, 6.0f, 5.0f, 6.0f, sub);
  // A box without nodes gives an empty subgrid and does not stop the run. The same object is
  // reused, so the counts of the previous extraction must be replaced.
  EXPECT_EQ(sub.ne, 0);
  EXPECT_EQ(sub.np, 0);
  adcirc_subgrid_extract(con.d, g, -10.0f, 10.0f, -10.0f, 10.0f, sub);
  EXPECT_EQ(sub.ne, 3);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(sub.node_map[k], k);
}

/// A ".tdb" of nc constituents (M2 first) for the nodes 1..np: water level amplitude
/// amp(node), phase pha(node); velocities 0.1 and 0.2 with phase 0.
std::string tdb_text(int nc, const std::vector<double>& amp, const std::vector<double>& pha) {
  std::ostringstream s;
  s << nc << "\n";
  // The first number is the frequency in radians per second. Constituents after the first all
  // carry the name K1, which is enough for tests that only count them.
  for (int k = 0; k < nc; ++k) s << (k == 0 ? 1.405189e-4 : 7.27e-5) << " 1.0 0.0 " << (k == 0 ? "M2" : "K1") << "\n";
  s << amp.size() << "\n";
  for (std::size_t n = 0; n < amp.size(); ++n) {
    // A node record takes three lines: the node number with one amplitude and phase pair per
    // constituent, then the pairs of one velocity component, then those of the other.
    s << n + 1;
    for (int k = 0; k < nc; ++k) s << ' ' << amp[n] << ' ' << pha[n];
    s << "\n";
    for (int k = 0; k < nc; ++k) s << " 0.1 0";
    s << "\n";
    for (int k = 0; k < nc; ++k) s << " 0.2 0";
    s << "\n";
  }
  return s.str();
}

// Amplitude and phase are turned into cosine and sine parts, weighted by the position in the
// triangle, and turned back. Averaging degrees directly would give about 123 for the phases 350,
// 10 and 10 at the centroid.
TEST(TidesAdcircDb, ReadsEveryConstituentAndInterpolatesThroughCosineAndSine) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  std::filesystem::create_directories("db");
  write_file("db/ec2001.grd", kGrid);
  write_file("db/ec2001.tdb", tdb_text(1, {1, 1, 1, 1, 1}, {350, 10, 10, 0, 0}));
  // The centroid of (1 2 3), a point in element 3, and one outside every element.
  const std::vector<real> xp = {2.0f / 3.0f, 1.5f, 5.0f}, yp = {1.0f / 3.0f, 0.2f, 5.0f};
  TidalDbData db;
  // The name ends in an extra x, yet the files opened are ec2001.grd and ec2001.tdb. The flag asks
  // for the velocities too.
  read_adcirc_tidal_db(con.d, "EC2001x", "db/", xp, yp, true, db);
  ASSERT_EQ(db.ncon, 1);
  EXPECT_EQ(db.names[1], "M2");
  // The file's 1.405189e-4 rad/s times 3600 and 180/pi is 28.9841 degrees per hour.
  EXPECT_NEAR(db.speed[1], 28.98410f, 1e-4f);
  // The mean cosine is cos 10 = 0.9848 and the mean sine is sin 10 / 3 = 0.0579. Their length is
  // 0.9865 and their angle 3.36 degrees.
  EXPECT_NEAR(db.amp(1, 1), 0.9865f, 1e-4f);
  EXPECT_NEAR(db.phase(1, 1), 3.36f, 0.01f);
  // At (1.5, 0.2) node 5 weighs 0.5, node 2 0.3 and node 3 0.2. Half the weight is thus at 0
  // degrees and half at 10, which gives cos 5 = 0.9962.
  EXPECT_NEAR(db.amp(2, 1), 0.9962f, 1e-4f);  // phases 10, 0 and 10 degrees
  // A point outside the mesh is marked and does not stop the read, so callers must test for this
  // value before they use an amplitude.
  EXPECT_FLOAT_EQ(db.amp(3, 1), kTdbNoData);
  EXPECT_NEAR(db.u_amp(1, 1), 0.1f, 1e-6f);
  EXPECT_NEAR(db.v_amp(2, 1), 0.2f, 1e-6f);
  const std::string out = con.out.str();
  EXPECT_NE(out.find(" Reading Tidal Database Grid ...\n   Elements: 3 Nodes: 5\n Extracting Subgrid ...\n"),
            std::string::npos);
  EXPECT_NE(out.find(" Reading Tidal Database: db/ec2001.tdb\n"), std::string::npos);
}

// The later parts overwrite the files of the first, so each stop depends on which of the two files
// is damaged at that moment.
TEST(TidesAdcircDb, WidenedBoxFindsThePointsElementAndRecordsAreChecked) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  // One large triangle: a point inside it has no node in its own (zero-size) box.
  write_file("ec2001.grd", "big\n1 3\n1 0 0 1\n2 100 0 1\n3 0 80 1\n1 3 1 2 3\n");
  write_file("ec2001.tdb", tdb_text(2, {2, 2, 2}, {30, 30, 30}));
  const std::vector<real> xp = {10.0f}, yp = {10.0f};
  TidalDbData db;
  read_adcirc_tidal_db(con.d, "EC2001", "", xp, yp, false, db);
  EXPECT_EQ(db.ncon, 2);
  EXPECT_NEAR(db.amp(1, 1), 2.0f, 1e-5f);
  EXPECT_NEAR(db.phase(1, 2), 30.0f, 1e-3f);
  // Without the velocity flag the velocity arrays stay unallocated, although the file holds those
  // lines.
  EXPECT_TRUE(db.u_amp.empty());

  // A wanted node without its record.
  write_file("ec2001.tdb", "1\n1.405189e-4 1 0 M2\n2\n1 1 0\n0 0\n0 0\n2 1 0\n0 0\n0 0\n");
  EXPECT_THROW(read_adcirc_tidal_db(con.d, "EC2001", "", xp, yp, false, db), RunStop);
  EXPECT_NE(con.out.str().find("Tidal database has no record of grid node 3"), std::string::npos);

  // A database node off the globe (a latitude of 1e10) is a damaged grid file.
  write_file("ec2001.grd", "big\n1 3\n1 0 0 1\n2 100 0 1\n3 0 1e10 1\n1 3 1 2 3\n");
  // The database file still lacks node 3 here, so this message can appear only if node positions
  // are checked before the records are matched. The value 1e10 is finite as a float and passes the
  // grid reader's own test.
  EXPECT_THROW(read_adcirc_tidal_db(con.d, "EC2001", "", xp, yp, false, db), RunStop);
  EXPECT_NE(con.out.str().find("ERROR: Tidal database node off the globe\n  File: ec2001.grd\n  Node: 3\n"
                               "  Longitude: "),
            std::string::npos)
      << con.out.str();
}

// The largest accepted number of constituents is 38, so the test reads 38 and then stops on 39.
TEST(TidesAdcircDb, ConstituentLimitAndProgressLines) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  Array1<int> map(8);
  // The map names the grid nodes whose records are wanted. Here it is the identity, so each of the
  // eight records is used.
  for (int k = 1; k <= 8; ++k) map[k] = k;
  TdbNodeValues nodes;
  write_file("n.tdb", tdb_text(38, std::vector<double>(8, 1.0), std::vector<double>(8, 0.0)));
  read_tdb_file(con.d, "n.tdb", map, false, nodes);
  EXPECT_EQ(nodes.ncon, 38);
  // With eight records a progress line follows every second one. The comparison is exact, so any
  // other output on a good read would fail it.
  EXPECT_EQ(con.out.str(), "    Percent Read:  25.0\n    Percent Read:  50.0\n    Percent Read:  75.0\n"
                           "    Percent Read: 100.0\n");
  write_file("m.tdb", tdb_text(39, std::vector<double>(8, 1.0), std::vector<double>(8, 0.0)));
  // Puts a line on the console input for a stop that waits for a key.
  con.in.str("\n");
  EXPECT_THROW(read_tdb_file(con.d, "m.tdb", map, false, nodes), RunStop);
  EXPECT_NE(con.out.str().find(" ERROR: Maximum number of constituents exceeded in\n Tidal Database File: m.tdb\n"),
            std::string::npos);
}

// Constituent files whose lists disagree with NC or NN stop naming file, line and both
// numbers; records beyond NN are told apart from a node the file lacks.
TEST(TidesAdcircDb, ConstituentFilesAgainstTheirCounts) {
  struct Case {
    const char* what;
    std::string text;
    const char* want;
  };
  const std::string full = tdb_text(1, {1, 1, 1}, {0, 0, 0});
  const std::string two_nodes = tdb_text(1, {1, 1}, {0, 0});
  std::string nn_two = full;
  // NN drops from 3 to 2 while all three records stay in the file.
  nn_two.replace(nn_two.find("\n3\n"), 3, "\n2\n");
  const std::vector<Case> cases = {
      {"NC 2 with one constituent line, then the end", "2\n1.405189e-4 1 0 M2\n",
       "ERROR: Problem reading tidal database file: c.tdb\n  The file holds 1 constituent lines; NC gives 2\n  End of file after line 2\n"},
      {"NN 3 with two node records", "1\n1.405189e-4 1 0 M2\n3\n" + two_nodes.substr(two_nodes.find("\n1 ") + 1),
       "ERROR: Problem reading tidal database file: c.tdb\n  The file holds 2 node records; NN gives 3\n"
       "  End of file after line 9\n"},
      {"a record cut after its water-level line", full.substr(0, full.rfind("\n3 ") + 7),
       "ERROR: Problem reading tidal database file: c.tdb\n  The file holds 2 node records; NN gives 3\n"
       "  End of file after line 10\n"},
      {"a third record beyond NN 2", nn_two,
       "ERROR: Problem reading tidal database file: c.tdb\n  Node records go on after the 2 that NN gives\n"},
  };
  // All three nodes are wanted. With NN 2, node 3 would also count as missing, and the case checks
  // that the surplus records are what gets reported.
  Array1<int> map(3);
  for (int k = 1; k <= 3; ++k) map[k] = k;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScopedTempDir tmp;
    testsupport::TestConsole con;
    write_file("c.tdb", k.text);
    TdbNodeValues nodes;
    EXPECT_THROW(read_tdb_file(con.d, "c.tdb", map, true, nodes), RunStop);
    EXPECT_NE(con.out.str().find(k.want), std::string::npos) << con.out.str();
  }
}

/// A gridded constituent file: nlon x nlat nodes from (lon1, lat1) with spacing (dlon,
/// dlat), amplitude amp(i, j) cm and phase pha(i, j) deg, undefined 999.
std::string grid_text(double lon1, double lat1, double dlon, double dlat, int nlon, int nlat,
                      const std::function<double(int, int)>& amp, const std::function<double(int, int)>& pha,
                      bool fes2004 = false) {
  std::ostringstream s;
  s << lon1 << ' ' << lon1 + (nlon - 1) * dlon << "\n" << lat1 << ' ' << lat1 + (nlat - 1) * dlat << "\n"
    << dlon << ' ' << dlat << "\n" << nlon << ' ' << nlat << "\n999 999\n";
  // The count of blocks is (nlon - 1) / 30 rounded up, so the last column does not open a block of
  // its own: 31 columns give 1 block and 32 give 2.
  const int blocks = (nlon - 1 + 29) / 30;
  for (int j = 1; j <= nlat; ++j) {
    for (int b = 0; b < blocks; ++b) {
      // A block is 30 amplitudes and then 30 phases, ten to a line, so it fills six lines. Places
      // past the last column are padded with 0.
      for (int q = 1; q <= 30; ++q) s << (b * 30 + q <= nlon ? amp(b * 30 + q, j) : 0.0) << (q % 10 ? " " : "\n");
      for (int q = 1; q <= 30; ++q) s << (b * 30 + q <= nlon ? pha(b * 30 + q, j) : 0.0) << (q % 10 ? " " : "\n");
    }
    // This layout has two further lines after each row, which a reader must pass over to stay in
    // step.
    if (fes2004) s << "extra line one\nextra line two\n";
  }
  return s.str();
}

TEST(TidesGlobalDb, BlocksWrapPhasesAndUndefinedCorners) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  // A 12 x 3 global grid of 30 degrees: amplitude 100 cm, phase 355 at even columns and
  // 5 at odd ones; column 12 (330 E) is undefined in row 1.
  auto amp = [](int i, int j) { return (i == 12 && j == 1) ? 999.0 : 100.0; };
  auto pha = [](int i, int) { return i % 2 ? 5.0 : 355.0; };
  write_file("M2.legi", grid_text(0, -30, 30, 30, 12, 3, amp, pha));
  const std::vector<real> xp = {15.0f, 60.0f, 345.0f, -15.0f, 60.0f, 60.0f, 0.0f};
  const std::vector<real> yp = {-30.0f, -30.0f, 0.0f, 0.0f, 30.0f, 60.0f, -15.0f};
  Array1<std::string> req(1);
  req[1] = "M2";
  TidalDbData db;
  read_global_tidal_db(con.d, "LEPROVOST", "", xp, yp, 1, req, db);
  // Between 5 and 355 degrees: 0 or 360, never 180.
  EXPECT_NEAR(db.amp(1, 1), std::cos(5.0 * 0.017453292), 1e-5);
  // The remainder folds 359.999 to -0.001, so a result just below 360 passes as well as one just
  // above 0.
  EXPECT_LT(std::fabs(std::remainder(db.phase(1, 1), 360.0f)), 1e-3f);
  // On node (3, 1): its own values.
  EXPECT_NEAR(db.amp(2, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(db.phase(2, 1), 5.0f, 1e-3f);
  // Column 12 takes column 1 as its east neighbour; -15 is 345 across the date line.
  EXPECT_GT(db.amp(3, 1), 0.99f);
  EXPECT_FLOAT_EQ(db.amp(4, 1), db.amp(3, 1));
  // The last row, and beyond the grid.
  EXPECT_NEAR(db.amp(5, 1), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(db.amp(6, 1), kTdbNoData);
  // Inspection files: the undefined node left out.
  const std::string a = read_file("LEPROVOST_M2_Amp.xyz");
  // Three fields of nine characters and a newline make 28. The inspection file keeps the
  // centimetres of the database.
  EXPECT_EQ(a.substr(0, 28), "    0.000  -30.000  100.000\n");
  EXPECT_EQ(a.find("330.000  -30.000"), std::string::npos);
  // The phase at that node is defined, so its line stays here although the amplitude file drops
  // it. Each file goes by its own quantity.
  EXPECT_NE(read_file("LEPROVOST_M2_Pha.xyz").find("  330.000  -30.000  355.000\n"), std::string::npos);

  // 31 columns: one block; 32: two blocks, the values past column 32 dropped.
  for (int nlon : {31, 32}) {
    SCOPED_TRACE(nlon);
    write_file("K1.legi", grid_text(0, 0, 1, 1, nlon, 2, [](int i, int) { return 10.0 * i; },
                                    [](int, int) { return -10.0; }));
    req[1] = "K1";
    // With spacing 1 from longitude 0, longitude nlon - 2 is column nlon - 1. That is column 30,
    // the last of the first block, for 31 columns, and column 31, the first of the second block,
    // for 32.
    const std::vector<real> x1 = {static_cast<real>(nlon - 2)}, y1 = {0.0f};
    read_global_tidal_db(con.d, "LEPROVOST", "", x1, y1, 1, req, db);
    EXPECT_NEAR(db.amp(1, 1), 0.1f * (nlon - 1), 1e-5f);
    // The file's -10 degrees comes back as 350.
    EXPECT_NEAR(db.phase(1, 1), 350.0f, 1e-3f);
  }
}

TEST(TidesGlobalDb, Fes2004ShiftExtraLinesNamesAndLists) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  auto one = [](int, int) { return 50.0; };
  auto zero = [](int, int) { return 0.0; };
  for (const char* c : {"M2", "S2", "N2", "K1", "M4", "O1", "2N2", "S1", "MM", "MF", "Q1", "P1", "K2"})
    write_file(std::string("fes/") + c + "_fes2004.asc", grid_text(0, -10, 10, 10, 37, 3, one, zero, true));
  const std::vector<real> xp = {-355.0f}, yp = {0.0f};
  TidalDbData db;
  // A request count of 0 with an empty list reads the database's whole own list of 13
  // constituents, so every one of those files must exist.
  read_global_tidal_db(con.d, "FES2004", "fes/", xp, yp, 0, Array1<std::string>(), db);
  ASSERT_EQ(db.ncon, 13);
  EXPECT_EQ(db.names[7], "2N2");
  EXPECT_NEAR(db.amp(1, 13), 0.5f, 1e-6f);
  EXPECT_TRUE(std::filesystem::exists("FES2004_2N2_Amp.xyz"));
  // The point at -355 is the same place as 5 E. The grid is moved by a full circle to reach it, so
  // the node at 0 is written as -360.
  EXPECT_NE(read_file("FES2004_M2_Amp.xyz").find("-360.000  -10.000   50.000\n"), std::string::npos);

  EXPECT_EQ(global_tidal_db_file("FES95", "d/", "2MK3"), "d/2MK.fes95.2");
  EXPECT_EQ(global_tidal_db_file("LEPROVOST", "d/", "M2"), "d/M2.legi");
  // The file name function does not check the database name and falls back to this layout. The
  // read below is what rejects an unknown name.
  EXPECT_EQ(global_tidal_db_file("OTHER", "", "K1"), "K1.legi");

  con.in.str("\n");
  EXPECT_THROW(read_global_tidal_db(con.d, "OTHER", "", xp, yp, 0, Array1<std::string>(), db), RunStop);
  EXPECT_NE(con.out.str().find(" ERROR: Invalid Tidal Database Name \n Press any key to continue.\n"), std::string::npos);
  Array1<std::string> req(1);
  req[1] = "M8";
  EXPECT_THROW(read_global_tidal_db(con.d, "FES2004", "fes/", xp, yp, 1, req, db), RunStop);
  EXPECT_NE(con.out.str().find(" Could not find tidal database file: fes/M8_fes2004.asc"), std::string::npos);
}

TEST(TidesGlobalDb, PointsManySpacingsAwayFindNoData) {
  // A spacing so small that the points lie more columns away than an integer counts.
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  write_file("M2.legi", grid_text(0, 0, 1e-300, 1e-300, 2, 2, [](int, int) { return 1.0; },
                                  [](int, int) { return 0.0; }));
  Array1<std::string> req(1);
  req[1] = "M2";
  // Here 15 divided by 1e-300 is 1.5e301 columns. Converting such a number to an integer is
  // undefined in C++, so the range has to be tested before the conversion.
  const std::vector<real> xp = {15.0f, -20.0f}, yp = {0.5f, -40.0f};
  TidalDbData db;
  read_global_tidal_db(con.d, "LEPROVOST", "", xp, yp, 1, req, db);
  EXPECT_FLOAT_EQ(db.amp(1, 1), kTdbNoData);
  EXPECT_FLOAT_EQ(db.amp(2, 1), kTdbNoData);
}

TEST(TidesGlobalDb, AFileEndingBeforeItsRowsStops) {
  ScopedTempDir tmp;
  testsupport::TestConsole con;
  std::string text = grid_text(0, 0, 1, 1, 31, 2, [](int, int) { return 1.0; }, [](int, int) { return 0.0; });
  text.replace(text.find("\n31 2\n"), 6, "\n31 3\n");
  write_file("M2.legi", text);
  Array1<std::string> req(1);
  req[1] = "M2";
  const std::vector<real> xp = {1.0f}, yp = {0.5f};
  TidalDbData db;
  EXPECT_THROW(read_global_tidal_db(con.d, "LEPROVOST", "", xp, yp, 1, req, db), RunStop);
  EXPECT_NE(con.out.str().find("ERROR: Problem reading tidal database file: M2.legi\n"
                               "  The file holds 2 rows; nlat gives 3\n  End of file after line 17\n"),
            std::string::npos)
      << con.out.str();
}

}  // namespace
}  // namespace qel
