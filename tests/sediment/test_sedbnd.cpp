// Prescribed sediment inflow: rate series read from the model-data groups of flow-boundary
// strings, the rate of a string in time, the spreading over its wet inflow faces, and the
// general inflow rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "h5_props.h"
#include "sed_test_util.h"
#include "sediment/sedbnd.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

// A 3 x 3 run, 2 m deep, with a flux string on the west faces of cells 1, 4 and 7 whose
// boundary ID group is `group` of west.h5 (written by the test).
struct WestString {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;

  explicit WestString(const std::string& cards = "") {
    start_up_grid(sm, std::string(kGrainCards) + "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n" + cards, 3, 3, 10.0,
                  2.0);
  }
  Model& m() { return sm.m; }
  int west_face(int c) const {
    const GridRecord& g = sm.m.grid;
    for (int k = 1; k <= g.ncface[c]; ++k)
      if (g.idirface(c, k) == 4) return k;
    return 0;
  }
  // The string as the boundary set-up leaves it, then the sediment strings read from it.
  void read(const std::string& group) {
    BndRecord& b = sm.m.bnd;
    b.nbnd_flux = 1;
    b.bnd_flux_str.assign(1);
    BndFluxStr& s = b.bnd_flux_str[1];
    s.strtype = BndStrType::cells;
    s.bid_file = "west.h5";
    s.bid_path = group;
    s.ncells = 3;
    s.cells.assign(3);
    s.faces.assign(3);
    const int cells[3] = {1, 4, 7};
    for (int j = 1; j <= 3; ++j) {
      s.cells[j] = cells[j - 1];
      s.faces[j] = west_face(cells[j - 1]);
    }
    b.nbnd_cellstr = 1;
    b.bnd_cellstr.assign(1);
    b.bnd_cellstr[1].kind = BndKind::flux;
    b.bnd_cellstr[1].ncells = 3;
    b.bnd_cellstr[1].cells = s.cells;
    b.bnd_cellstr[1].faces = s.faces;
    sed_bnd_init(sm.m.sed, sm.m.grid, sm.m.bnd, sm.m.run, sm.m.diag);
  }
};

using qel::testsupport::H5Prop;
using qel::testsupport::write_h5;

std::vector<H5Prop> group(const std::string& path, std::vector<H5Prop> props) {
  std::vector<H5Prop> out{{"S", "", {}, {}}, {path, "Cells", {1, 4, 7}, {}}};
  for (H5Prop& p : props) {
    p.group = path;
    out.push_back(p);
  }
  return out;
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

TEST(SedBoundary, SeriesReadFromTheBoundaryGroup) {
  struct Case {
    const char* name;
    std::vector<H5Prop> props;
    SedSeriesFormat format;  // none: no record
    bool stops;
  };
  const std::vector<Case> cases = {
      {"total series", {{"", "Sed_Times", {}, {0, 10}}, {"", "Sediment", {}, {1, 2}}}, SedSeriesFormat::flux_total, false},
      {"total wins over per class",
       {{"", "Sed_Times", {}, {0, 10}}, {"", "Sediment", {}, {1, 2}}, {"", "Sediment_1", {}, {5, 6}}}, SedSeriesFormat::flux_total, false},
      {"per class", {{"", "Sed_Times", {}, {0, 10}}, {"", "Sediment_1", {}, {5, 6}}}, SedSeriesFormat::flux_per_class, false},
      {"no Sed_Times", {{"", "Sediment", {}, {1, 2}}}, SedSeriesFormat::none, false},
      {"total of another length and no per-class series",
       {{"", "Sed_Times", {}, {0, 10}}, {"", "Sediment", {}, {1, 2, 3}}}, SedSeriesFormat::none, true},
      {"one time", {{"", "Sed_Times", {}, {0}}, {"", "Sediment", {}, {1}}}, SedSeriesFormat::none, true},
      {"times not increasing", {{"", "Sed_Times", {}, {0, 0}}, {"", "Sediment", {}, {1, 2}}}, SedSeriesFormat::none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WestString w;
    write_h5("west.h5", group("S/W", c.props));
    if (c.stops) {
      EXPECT_THROW(w.read("S/W"), RunStop);
      EXPECT_TRUE(has(w.sm.take_out(), "Invalid input format for sediment boundary condition"));
      continue;
    }
    w.read("S/W");
    const SedRecord& s = w.m().sed;
    ASSERT_EQ(s.nsed_flux, c.format == SedSeriesFormat::none ? 0 : 1);
    EXPECT_EQ(s.nsed_str, s.nsed_flux);
    if (c.format == SedSeriesFormat::none) continue;
    const SedString& r = s.sed_str[1];
    EXPECT_EQ(r.input_format, c.format);
    EXPECT_EQ(r.ntimes, 2);
    EXPECT_EQ(r.str_ncells, 3);
    EXPECT_EQ(r.cells[2], 4);
    EXPECT_EQ(r.faces[2], w.west_face(4));
    EXPECT_EQ(r.rates(2, 1), c.format == SedSeriesFormat::flux_total ? 2.0f : 6.0f);
  }
  // A group path that does not exist gives no record and no message.
  WestString w;
  write_h5("west.h5", group("S/W", {{"", "Sed_Times", {}, {0, 10}}, {"", "Sediment", {}, {1, 2}}}));
  w.read("S/Other");
  EXPECT_EQ(w.m().sed.nsed_flux, 0);
}

TEST(SedBoundary, RateInTime) {
  WestString w;
  write_h5("west.h5", group("S/W", {{"", "Sed_Times", {}, {0, 1, 2}}, {"", "Sediment", {}, {10, 20, 40}}}));
  w.read("S/W");
  SedRecord& s = w.m().sed;
  struct Case {
    real t, ramp, factor, want;
    int itime;
  };
  // In time order: the interval index only grows.
  for (const Case c : {Case{-1.0f, 1.0f, 1.0f, 10.0f, 1}, Case{0.5f, 1.0f, 1.0f, 15.0f, 1},
                       Case{1.0f, 1.0f, 1.0f, 20.0f, 2}, Case{1.5f, 0.5f, 1.0f, 15.0f, 2},
                       Case{1.5f, 1.0f, 0.0f, 0.0f, 2}, Case{5.0f, 1.0f, 2.0f, 80.0f, 2}}) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(sed_string_rate(s, 1, c.t, c.ramp, c.factor), c.want);
    EXPECT_FLOAT_EQ(s.sed_str_rate(1, 1), c.want);
    EXPECT_EQ(s.sed_str[1].itime, c.itime);
  }
}

TEST(SedBoundary, PrescribedRateEntersThroughTheWetInflowFaces) {
  WestString w;
  write_h5("west.h5", group("S/W", {{"", "Sed_Times", {}, {0, 10}}, {"", "Sediment", {}, {6, 6}}}));
  w.read("S/W");
  Model& m = w.m();
  SedRecord& s = m.sed;
  FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  m.hydro.time.time_hrs = 1.0f;
  m.hydro.time.ramp_factor = 1.0f;
  for (int i = 1; i <= g.ncells; ++i) {
    f.iwet[i] = 1;
    s.CtstarP(i, 1) = 0.3f;
  }
  // Unequal inflows (one face passes half of what its cell's speed and depth would give)
  // and the last cell flowing out.
  const real F[3] = {-20.0f, -10.0f, 5.0f};
  const int cells[3] = {1, 4, 7};
  for (int j = 0; j < 3; ++j) f.flux(cells[j], w.west_face(cells[j])) = F[j];
  w.sm.take_out();
  sed_inflow_bc(m.sed, m.grid, m.bnd, m.hydro, m.diag);
  // Two wet inflow faces of 10 m: 3 kg/s each, whatever their discharge.
  double in = 0.0;
  for (int j = 0; j < 2; ++j) {
    const int c = cells[j], gc = g.cell2cell(c, w.west_face(c));
    EXPECT_FLOAT_EQ(s.CtstarP(gc, 1), 3.0f / -F[j]);
    in += -F[j] * s.pbk(c, 1, 1) * s.CtstarP(gc, 1);
  }
  EXPECT_NEAR(in, 6.0, 1e-6);
  EXPECT_EQ(s.CtstarP(g.cell2cell(7, w.west_face(7)), 1), 0.3f);  // outflow: the cell's capacity
  const std::string out = w.sm.take_out();
  EXPECT_TRUE(has(out, " Specified Total Inflow Sediment Transport Rate: ")) << out;
  EXPECT_TRUE(has(out, " Calculated Total Inflow Sediment Transport Rate: ")) << out;
  EXPECT_TRUE(has(out, " kg/sec")) << out;

  // A dry cell is left out of the width: the other face takes the whole rate.
  f.iwet[4] = 0;
  sed_inflow_bc(m.sed, m.grid, m.bnd, m.hydro, m.diag);
  const int g1 = g.cell2cell(1, w.west_face(1));
  EXPECT_FLOAT_EQ(s.CtstarP(g1, 1), 6.0f / 20.0f);
  // A face passing almost no water takes at most the capacity limit.
  f.flux(1, w.west_face(1)) = -1e-9f;
  sed_inflow_bc(m.sed, m.grid, m.bnd, m.hydro, m.diag);
  EXPECT_EQ(s.CtstarP(g1, 1), s.capacity_max);
}

TEST(SedBoundary, InflowRateIsPerUnitWidth) {
  WestString w("SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 0.05\n");
  Model& m = w.m();
  const GridRecord& g = m.grid;
  one_cell_string(m, BndKind::flux, 1, w.west_face(1));
  FlowState& f = m.hydro.flow;
  f.iwet[1] = 1;
  f.uv[1] = 0.0f;  // still water at the cell centre: the face's own discharge counts
  f.flux(1, w.west_face(1)) = -4.0f;
  sed_inflow_bc(m.sed, m.grid, m.bnd, m.hydro, m.diag);
  // 0.05 kg/m/s over the 10 m face, carried by 4 m^3/s.
  EXPECT_FLOAT_EQ(m.sed.CtstarP(g.cell2cell(1, w.west_face(1)), 1), 0.05f * 10.0f / 4.0f);
}

TEST(SedBoundary, CardStringsReadFromTheirOwnFiles) {
  // Card strings come before the flow-boundary strings, sources after them; each card's
  // group is read from the file on that card.
  qel::testing::ScopedTempDir tmp;
  write_h5("a.h5", {{"S", "", {}, {}}, {"S/A", "Cells", {4}, {}}, {"S/A", "Sed_Times", {}, {0, 10}},
                    {"S/A", "Sediment", {}, {1, 1}}});
  write_h5("b.h5", {{"S", "", {}, {}}, {"S/B", "Cells", {6}, {}}, {"S/B", "Sed_Times", {}, {0, 10}},
                    {"S/B", "Sediment_1", {}, {2, 2}}, {"S/N", "Cells", {6}, {}}});
  SedModel sm;
  start_up_grid(sm,
                std::string(kGrainCards) +
                    "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\nSEDIMENT_FLUX_CELLSTRING a.h5 S/A\n"
                    "SEDIMENT_FLUX_CELLSTRING b.h5 S/B\nSEDIMENT_FLUX_CELLSTRING b.h5 S/N\n"
                    "SEDIMENT_SOURCE_CELLSTRING a.h5 S/A\n",
                3, 3, 10.0, 2.0);
  const SedRecord& s = sm.m.sed;
  const GridRecord& g = sm.m.grid;
  ASSERT_EQ(s.nsed_flux, 2);  // the group without Sed_Times is skipped with a warning
  EXPECT_TRUE(has(sm.take_out(), "Sediment string without Sed_Times: skipped"));
  ASSERT_EQ(s.nsed_source, 1);
  ASSERT_EQ(s.nsed_str, 3);
  EXPECT_EQ(s.sed_str[1].input_format, SedSeriesFormat::flux_total);
  EXPECT_EQ(s.sed_str[2].input_format, SedSeriesFormat::flux_per_class);
  EXPECT_EQ(s.sed_str[3].input_format, SedSeriesFormat::source_total);
  EXPECT_EQ(s.sed_str[1].cells[1], 4);
  EXPECT_EQ(g.idirface(4, s.sed_str[1].faces[1]), 4);  // west
  EXPECT_EQ(s.sed_str[2].cells[1], 6);
  EXPECT_EQ(g.idirface(6, s.sed_str[2].faces[1]), 2);  // east
  EXPECT_FLOAT_EQ(s.sed_str[2].rates(1, 1), 2.0f);
}

TEST(SedBoundary, CardStringStops) {
  struct Case {
    const char* name;
    const char* card;
    const char* message;
  };
  for (const Case c : {Case{"missing flux file", "SEDIMENT_FLUX_CELLSTRING none.h5 S/A\n",
                            " Could not find sediment boundary flux file: "},
                       Case{"missing source file", "SEDIMENT_SOURCE_CELLSTRING none.h5 S/A\n",
                            " Could not find sediment source file: "},
                       Case{"corner cell of no boundary string", "SEDIMENT_FLUX_CELLSTRING a.h5 S/C\n",
                            "Sediment string cell with two boundary faces"},
                       Case{"source without its series", "SEDIMENT_SOURCE_CELLSTRING a.h5 S/P\n",
                            "Invalid input format for sediment source"}}) {
    SCOPED_TRACE(c.name);
    qel::testing::ScopedTempDir tmp;
    write_h5("a.h5", {{"S", "", {}, {}}, {"S/C", "Cells", {1}, {}}, {"S/C", "Sed_Times", {}, {0, 10}},
                      {"S/C", "Sediment", {}, {1, 1}}, {"S/P", "Cells", {4}, {}}, {"S/P", "Sed_Times", {}, {0, 10}}});
    SedModel sm;
    EXPECT_THROW(start_up_grid(sm, std::string(kGrainCards) + "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n" + c.card,
                               3, 3, 10.0, 2.0),
                 RunStop);
    EXPECT_TRUE(has(sm.take_out(), c.message)) << sm.out.str();
  }
}
