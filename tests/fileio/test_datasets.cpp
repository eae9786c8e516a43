// Datasets of model-data files: the two writers followed by the eight readers on a .cart
// grid with an inactive cell and on a 2dm mesh, the file layout as h5dump shows it, the
// at-time choice, the property reader, and the failure table of the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "xmdf_files.h"
#include "fileio/datasets.h"
#include "fileio_test_util.h"
#include "xmdf/xf_extra.h"

namespace qel {
namespace {

using fileiotest::FileCase;

// Lies far from the values the tests write and from the null value -999, so a ghost cell that was
// overwritten stands out.
constexpr real kGhostMark = 777.0f;
// The closing slash is needed, because the writers put the dataset name straight after it.
constexpr const char* kPrefix = "Simulation/";

// A cell field with active cell i holding base + i, ghost cells the mark.
CellField<real> field(const GridRecord& g, real base) {
  CellField<real> f(g.ncells_total, kGhostMark);
  // The value names its cell: with base 20, cell 3 holds 23. A shift or a swap of cells therefore
  // changes the result.
  for (int i = 1; i <= g.ncells; ++i) f[i] = base + static_cast<real>(i);
  return f;
}

// Step k of the dataset at `path` as stored: ncells_full values (x, y pairs for vectors).
std::vector<float> stored_step(const std::string& file, const std::string& path, int k, int ncomp, int n) {
  // Reads through the XMDF library and not through the readers under test, so an error that a
  // writer and a reader share cannot cancel out. Steps count from 1, and the values come back in
  // file order from index 0.
  XfFileGuard fg;
  xid st = 0, gid = -1;
  xf_open_file(file, true, fg.id, st);
  xf_open_group(fg.id, path, gid, st);
  // A vector step takes two numbers for each cell, 12 for 6 cells, stored as x, y, x, y.
  std::vector<float> v(static_cast<std::size_t>(n * ncomp));
  if (ncomp == 1) {
    xf_read_scalar_step_float(gid, k, n, v, st);
  } else {
    xf_read_vector_step_float(gid, k, n, 2, v, st);
  }
  // Checked straight after the read, before st is handed on to the closing call.
  EXPECT_GE(st, 0);
  xf_close_group(gid, st);
  return v;
}

// The step minima and maxima the library stored.
void stored_minmax(const std::string& file, const std::string& path, int nsteps, std::vector<float>& mins,
                   std::vector<float>& maxs) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  xf_open_file(file, true, fg.id, st);
  xf_open_group(fg.id, path, gid, st);
  // The arrays get their full length before the reads, one entry for each step.
  mins.assign(static_cast<std::size_t>(nsteps), 0.0f);
  maxs.assign(static_cast<std::size_t>(nsteps), 0.0f);
  xf_read_mins_float(gid, nsteps, mins, st);
  xf_read_maxs_float(gid, nsteps, maxs, st);
  xf_close_group(gid, st);
}

// Each of the four readers of one kind, named for the trace, reading step 1 or 2 of a
// dataset written at 0.0 h and 1.5 h.
struct ReaderCase {
  // Selects the branch in read_scalar_with and read_vector_with. A name other than the first three
  // falls through to the at-time reader.
  const char* name;
  // The step, counted from 1, whose values the caller must expect from this reader.
  int step;
};
// "at time" expects step 1 because it is called with 0.0004 h, which lies nearest to the step at
// 0.0 h.
const std::vector<ReaderCase> kReaders = {{"first", 1}, {"step k", 2}, {"last", 2}, {"at time", 1}};

// Calls the one reader that r names and checks what that reader returns besides the cells: time,
// number of times or reference time. The cell values are left to the caller, which knows the
// fields written. The file must hold exactly two steps, at 0.0 h and 1.5 h.
void read_scalar_with(FileCase& c, const ReaderCase& r, const std::string& f, const std::string& path,
                      CellField<real>& out) {
  const GridRecord& g = c.m.grid;
  real time = 0.0f;
  dreal reftime = 0.0;
  int ntimes = 0;
  int st = 0;
  const std::string n = r.name;
  if (n == "first") {
    st = read_xmdf_scalar_dataset(g, c.m.diag, f, path, out);
  } else if (n == "step k") {
    st = read_xmdf_scalar_timestep(g, c.m.diag, f, path, 2, time, out);
    EXPECT_FLOAT_EQ(time, 1.5f);
  } else if (n == "last") {
    st = read_xmdf_scalar_last(g, c.m.diag, f, path, ntimes, out, reftime, time);
    EXPECT_EQ(ntimes, 2);
    EXPECT_FLOAT_EQ(time, 1.5f);
    EXPECT_DOUBLE_EQ(reftime, c.m.out.output_reftime);
  } else {
    // 0.0004 h is slightly off the stored 0.0 h, yet near enough to be taken without a warning.
    // The cart round trip relies on this when it asks for an empty console at the end.
    st = read_xmdf_scalar_at_time(g, c.m.diag, f, path, 0.0004f, out, reftime);
    EXPECT_DOUBLE_EQ(reftime, c.m.out.output_reftime);
  }
  // One check serves all four branches, each of which sets st.
  EXPECT_GE(st, 0);
}

// The vector twin of read_scalar_with. It has the same expectations of the file, and the two
// components come back in separate fields.
void read_vector_with(FileCase& c, const ReaderCase& r, const std::string& f, const std::string& path,
                      CellField<real>& u, CellField<real>& v) {
  const GridRecord& g = c.m.grid;
  real time = 0.0f;
  dreal reftime = 0.0;
  int ntimes = 0;
  int st = 0;
  const std::string n = r.name;
  if (n == "first") {
    st = read_xmdf_vector_dataset(g, c.m.diag, f, path, u, v);
  } else if (n == "step k") {
    st = read_xmdf_vector_timestep(g, c.m.diag, f, path, 2, time, u, v);
    EXPECT_FLOAT_EQ(time, 1.5f);
  } else if (n == "last") {
    st = read_xmdf_vector_last(g, c.m.diag, f, path, ntimes, u, v, reftime, time);
    EXPECT_EQ(ntimes, 2);
    EXPECT_FLOAT_EQ(time, 1.5f);
    EXPECT_DOUBLE_EQ(reftime, c.m.out.output_reftime);
  } else {
    // Uses the same small offset from 0.0 h as the scalar call.
    st = read_xmdf_vector_at_time(g, c.m.diag, f, path, 0.0004f, u, v, reftime);
    EXPECT_DOUBLE_EQ(reftime, c.m.out.output_reftime);
  }
  EXPECT_GE(st, 0);
}

// ---- round trips

TEST(DatasetRoundTrip, CartGridBothModes) {
  for (DryCells dry : {DryCells::null, DryCells::keep}) {
    SCOPED_TRACE(dry == DryCells::keep ? "dry cells keep their values" : "dry cells null");
    const bool null_dry = dry == DryCells::null;
    // A fresh case for each mode, so the second pass does not add its steps to the file of the
    // first.
    FileCase c;
    c.cart_grid();
    const GridRecord& g = c.m.grid;
    // The numbers below, such as 25 for the maximum and cell 6 for the inactive one, hold only for
    // this grid, so a different one ends the test here.
    ASSERT_EQ(g.ncells, 5);
    ASSERT_GT(g.ncells_total, g.ncells);
    // Set before the first write, since the readers are later checked for returning this same
    // reference time.
    c.m.out.output_reftime = 2451545.0;
    c.m.hydro.flow.iwet[1] = 0;  // active cell 1 dry
    const std::string f = c.path("lake_sol.h5");
    const CellField<real> s1 = field(g, 10.0f), s2 = field(g, 20.0f);
    // In a given cell the four fields all differ: cell 1 has u 1.5 and 2.5, v -2 and -3. Mixing up
    // steps or components cannot go unnoticed.
    const CellField<real> u1 = field(g, 0.5f), u2 = field(g, 1.5f), v1 = field(g, -3.0f), v2 = field(g, -4.0f);
    write_xmdf_scalar_step(c.m, f, kPrefix, "Water_Elevation", s1, "m", 0.0f, dry);
    write_xmdf_vector_step(c.m, f, kPrefix, "Current_Velocity", u1, v1, "m/s", 0.0f, dry);
    write_xmdf_scalar_step(c.m, f, kPrefix, "Water_Elevation", s2, "m", 1.5f, dry);
    write_xmdf_vector_step(c.m, f, kPrefix, "Current_Velocity", u2, v2, "m/s", 1.5f, dry);

    // As stored: full-grid order, -999 on the inactive cell 6 and (dry cells null) on the dry cell.
    const std::vector<float> st = stored_step(f, "Simulation/Water_Elevation", 2, 1, g.ncells_full);
    // active_id leads from a full-grid cell to its active cell and gives 0 for an inactive one.
    for (int full = 1; full <= g.ncells_full; ++full) {
      const int a = g.active_id[full];
      // The conditions group as a == 0, or null_dry together with a == 1. s2 is read only when a
      // is not 0, so its index stays valid.
      const float want = a == 0 || (null_dry && a == 1) ? -999.0f : s2[a];
      EXPECT_EQ(st[static_cast<std::size_t>(full - 1)], want) << "full cell " << full;
    }
    std::vector<float> mins, maxs;
    stored_minmax(f, "Simulation/Water_Elevation", 2, mins, maxs);
    // The null values are left out of the step minima.
    EXPECT_EQ(mins[0], null_dry ? 12.0f : 11.0f);
    // With dry cells null, the 21 of cell 1 is left out and cell 2 gives the minimum 22. The
    // maximum comes from cell 5, which is wet, and is 25 in both modes.
    EXPECT_EQ(mins[1], null_dry ? 22.0f : 21.0f);
    EXPECT_EQ(maxs[1], 25.0f);
    const std::vector<float> sv = stored_step(f, "Simulation/Current_Velocity", 1, 2, g.ncells_full);
    // Cell n has its x at index 2 * (n - 1), so cell 6 starts at index 10 and its y follows at 11.
    EXPECT_EQ(sv[10], -999.0f);  // cell 6, x
    EXPECT_EQ(sv[11], -999.0f);

    for (const ReaderCase& r : kReaders) {
      SCOPED_TRACE(r.name);
      // The expected fields follow the step the reader should have picked, first or second.
      const CellField<real>& s = r.step == 1 ? s1 : s2;
      const CellField<real>& u = r.step == 1 ? u1 : u2;
      const CellField<real>& v = r.step == 1 ? v1 : v2;
      // New fields for each reader, so values left by the one before cannot pass for its own.
      CellField<real> got(g.ncells_total, kGhostMark);
      CellField<real> gu(g.ncells_total, kGhostMark), gv(g.ncells_total, kGhostMark);
      read_scalar_with(c, r, f, "Simulation/Water_Elevation", got);
      read_vector_with(c, r, f, "Simulation/Current_Velocity", gu, gv);
      for (int i = 1; i <= g.ncells_total; ++i) {
        // The null written for the dry cell comes back as -999. The readers do not put an older
        // value or a zero in its place.
        const bool dry_null = null_dry && i == 1;
        // Ghost cells are settled first, then the dry cell, then the plain value. In the ghost
        // cells the expected mark is the one got was filled with, not one read from the file.
        const real ws = i > g.ncells ? kGhostMark : dry_null ? -999.0f : s[i];
        const real wu = i > g.ncells ? kGhostMark : dry_null ? -999.0f : u[i];
        const real wv = i > g.ncells ? kGhostMark : dry_null ? -999.0f : v[i];
        EXPECT_EQ(got[i], ws) << "cell " << i;
        EXPECT_EQ(gu[i], wu) << "cell " << i;
        EXPECT_EQ(gv[i], wv) << "cell " << i;
      }
    }
    EXPECT_EQ(c.take_out(), "");  // nothing to report
  }
}

// On a mesh the file holds one value for each node, so the writers turn cells into nodes and the
// readers turn nodes back into cells. Every cell is given the same value, which makes the averages
// equal to it whatever the weights. What is tested is the place of the values and of the nulls.
TEST(DatasetRoundTrip, MeshNodesBothModes) {
  for (DryCells dry : {DryCells::null, DryCells::keep}) {
    SCOPED_TRACE(dry == DryCells::keep ? "dry cells keep their values" : "dry cells null");
    const bool null_dry = dry == DryCells::null;
    FileCase c;
    c.mesh_grid();
    const GridRecord& g = c.m.grid;
    ASSERT_EQ(g.ncells, 3);
    ASSERT_EQ(g.ncells_full, 6);  // one value per node
    // Cells 2 and 3 dry: nodes 3 and 6 have no wet cell.
    c.m.hydro.flow.iwet[2] = 0;
    c.m.hydro.flow.iwet[3] = 0;
    const std::string f = c.path("mesh_sol.h5");
    CellField<real> s(g.ncells_total, kGhostMark), u(g.ncells_total, kGhostMark), v(g.ncells_total, kGhostMark);
    for (int i = 1; i <= g.ncells; ++i) s[i] = 2.5f, u[i] = 0.25f, v[i] = -1.0f;
    // Two steps are needed because the "step k" and "last" readers expect a second one at 1.5 h.
    for (real t : {0.0f, 1.5f}) {
      write_xmdf_scalar_step(c.m, f, kPrefix, "Water_Elevation", s, "m", t, dry);
      write_xmdf_vector_step(c.m, f, kPrefix, "Current_Velocity", u, v, "m/s", t, dry);
    }
    const std::vector<float> st = stored_step(f, "Simulation/Water_Elevation", 1, 1, 6);
    const std::vector<float> sv = stored_step(f, "Simulation/Current_Velocity", 1, 2, 6);
    for (int node = 1; node <= 6; ++node) {
      const bool null = null_dry && (node == 3 || node == 6);
      EXPECT_FLOAT_EQ(st[static_cast<std::size_t>(node - 1)], null ? -999.0f : 2.5f) << "node " << node;
      // Nodes count from 1 and pairs from 0: node 3 has its x at index 4 and its y at 5.
      EXPECT_FLOAT_EQ(sv[static_cast<std::size_t>(2 * node - 2)], null ? -999.0f : 0.25f) << "node " << node;
      EXPECT_FLOAT_EQ(sv[static_cast<std::size_t>(2 * node - 1)], null ? -999.0f : -1.0f) << "node " << node;
    }
    // Cells are read back only in the mode that stores no null nodes, where each cell must return
    // its own value.
    if (!null_dry) {
      // Every cell gets its value back from its corner nodes; ghost cells keep theirs.
      for (const ReaderCase& r : kReaders) {
        SCOPED_TRACE(r.name);
        CellField<real> got(g.ncells_total, kGhostMark);
        CellField<real> gu(g.ncells_total, kGhostMark), gv(g.ncells_total, kGhostMark);
        read_scalar_with(c, r, f, "Simulation/Water_Elevation", got);
        read_vector_with(c, r, f, "Simulation/Current_Velocity", gu, gv);
        for (int i = 1; i <= g.ncells_total; ++i) {
          EXPECT_FLOAT_EQ(got[i], i > g.ncells ? kGhostMark : 2.5f) << "cell " << i;
          EXPECT_FLOAT_EQ(gu[i], i > g.ncells ? kGhostMark : 0.25f) << "cell " << i;
          EXPECT_FLOAT_EQ(gv[i], i > g.ncells ? kGhostMark : -1.0f) << "cell " << i;
        }
      }
    }
  }
}

TEST(DatasetRead, NodeValuesGiveCellMeans) {
  // A node dataset written by hand: the quadrilateral takes the mean of its four nodes,
  // each triangle the mean of its three.
  FileCase c;
  // The readers need the mesh to know which nodes belong to which cell; the file itself holds only
  // a list of node values.
  c.mesh_grid();
  const std::string f = c.path("nodes.h5");
  {
    // The block ends before the reader opens the file, so the guard no longer holds it.
    XfFileGuard fg;
    xid st = 0, gid = -1;
    xf_create_file(f, true, fg.id, st);
    xf_create_scalar_dataset(fg.id, "Datasets/Depth", "m", "Hours", 0, gid, st);
    // Node n holds the value n, so each expected mean can be written as the sum of its node
    // numbers.
    const std::vector<float> nodes = {1, 2, 3, 4, 5, 6};
    xf_write_scalar_step_float(gid, 0.0, 6, nodes, st);
    xf_close_group(gid, st);
  }
  CellField<real> got(c.m.grid.ncells_total, kGhostMark);
  EXPECT_GE(read_xmdf_scalar_dataset(c.m.grid, c.m.diag, f, "Datasets/Depth", got), 0);
  // 12 / 4 = 3 for the quadrilateral. The triangles below give 11 / 3 and 13 / 3. Three different
  // divisors or node sets would show up as different means.
  EXPECT_FLOAT_EQ(got[1], (1 + 2 + 5 + 4) / 4.0f);
  EXPECT_FLOAT_EQ(got[2], (2 + 3 + 6) / 3.0f);
  EXPECT_FLOAT_EQ(got[3], (2 + 6 + 5) / 3.0f);
  // The mesh has three cells, so the ghost cells start at 4 and must still hold the mark.
  for (int i = 4; i <= c.m.grid.ncells_total; ++i) EXPECT_EQ(got[i], kGhostMark);
}

// ---- layout

namespace th5 = testing_xmdf;

// The squeezed h5dump text of one group (attributes, storage and data).
std::string dump_group(const std::string& file, const std::string& group) {
  // The number format keeps 12 digits, because the six of a plain %g would not show 2451545 in
  // full. -p adds the storage and filter details, and 2>&1 brings error messages into the text,
  // where a failed check prints them.
  return th5::squeeze(th5::run_capture("h5dump -m %.12g -p -g " + th5::quoted(group) + " " + th5::quoted(file) +
                                       " 2>&1"));
}

TEST(DatasetWrite, LayoutAsH5dumpShowsIt) {
  // h5dump is a separate program, so the test is skipped on a machine that does not have it.
  SKIP_WITHOUT("h5dump");
  FileCase c;
  c.cart_grid();
  // The start 2000-01-01 12:00 as a true Julian day.
  xid st = 0;
  xf_calendar_to_julian(1, 2000, 1, 1, 12, 0, 0, c.m.out.output_reftime, st);
  // The expected texts below contain this number, so going on with another one would only give
  // misleading failures.
  ASSERT_EQ(c.m.out.output_reftime, 2451545.0);
  const std::string f = c.path("lake_wse.h5");
  const CellField<real> s = field(c.m.grid, 0.0f);
  write_xmdf_scalar_step(c.m, f, kPrefix, "Water_Elevation", s, "m", 0.0f, DryCells::null);
  write_xmdf_scalar_step(c.m, f, kPrefix, "Water_Elevation", s, "m", 0.25f, DryCells::null);
  write_xmdf_vector_step(c.m, f, kPrefix, "Current_Velocity", s, s, "m/s", 0.25f, DryCells::null);
  // Compression applies to datasets created while it is on.
  c.m.out.xmdf_compression = 1;
  // This dataset is new, so it is created with compression on and should show level 1.
  write_xmdf_scalar_step(c.m, f, kPrefix, "Total_Water_Depth", s, "m", 0.25f, DryCells::null);
  // Water_Elevation exists already. Its third step is written while compression is on, but must
  // keep the level 0 it was created with.
  write_xmdf_scalar_step(c.m, f, kPrefix, "Water_Elevation", s, "m", 0.5f, DryCells::null);

  const std::string wse = dump_group(f, "/Simulation/Water_Elevation");
  // Each fragment is looked for on its own in the whole dump, so their order in the file does not
  // matter. The three times come from the writes at 0, 0.25 and 0.5 h.
  for (const char* want : {
           "ATTRIBUTE \"DatasetCompression\" { DATATYPE H5T_STD_I32LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) } DATA { (0): 0 } }",
           "ATTRIBUTE \"DatasetLocation\" { DATATYPE H5T_STD_I32LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) } DATA { (0): 0 } }",
           "(0): \"m\"",
           "ATTRIBUTE \"Reftime\" { DATATYPE H5T_IEEE_F64LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) } DATA { (0): 2451545 } }",
           "(0): \"Hours\"",
           "DATASET \"nullvalue\" { DATATYPE H5T_IEEE_F32LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) }",
           "FILTERS { NONE }",
           "DATA { (0): -999 }",
           "DATASET \"Times\" { DATATYPE H5T_IEEE_F64LE DATASPACE SIMPLE { ( 3 ) / ( H5S_UNLIMITED ) }",
           "DATA { (0): 0, (1): 0.25, (2): 0.5 }",
           "COMPRESSION DEFLATE { LEVEL 0 }",
       }) {
    EXPECT_NE(wse.find(want), std::string::npos) << want << "\n" << wse;
  }
  // Guards the step added after compression was switched on: level 1 must appear nowhere in this
  // older dataset.
  EXPECT_EQ(wse.find("LEVEL 1"), std::string::npos);

  const std::string vel = dump_group(f, "/Simulation/Current_Velocity");
  for (const char* want : {
           "ATTRIBUTE \"DatasetLocationI\" { DATATYPE H5T_STD_I32LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) } DATA { (0): 0 } }",
           "ATTRIBUTE \"DatasetLocationJ\" { DATATYPE H5T_STD_I32LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) } DATA { (0): 0 } }",
           "ATTRIBUTE \"LocalCoords\" { DATATYPE H5T_STD_I32LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) } DATA { (0): 1 } }",
           "(0): \"DATASET VECTOR\"",
           "(0): 2451545 }",
           "DATA { (0): -999 }",
       }) {
    EXPECT_NE(vel.find(want), std::string::npos) << want << "\n" << vel;
  }
  // The closing quote is part of the search, so DatasetLocationI and DatasetLocationJ do not
  // match. A vector dataset has those two in place of the single attribute.
  EXPECT_EQ(vel.find("\"DatasetLocation\""), std::string::npos);

  const std::string depth = dump_group(f, "/Simulation/Total_Water_Depth");
  EXPECT_NE(depth.find("ATTRIBUTE \"DatasetCompression\" { DATATYPE H5T_STD_I32LE DATASPACE SIMPLE { ( 1 ) / ( 1 ) } "
                       "DATA { (0): 1 } }"),
            std::string::npos)
      << depth;
  // The attribute checked above only states the compression. This line shows that the stored data
  // really use it.
  EXPECT_NE(depth.find("COMPRESSION DEFLATE { LEVEL 1 }"), std::string::npos) << depth;
}

}  // namespace
}  // namespace qel
