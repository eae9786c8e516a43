// Tecplot snapshot and history files: the eleven flow variables, each optional variable
// line and block under its switch, the snapshot rewritten and the history growing, zone
// titles in hours, ghost cells in the zone, and the stop when the file cannot be written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ftext.h"
#include "output/tecplot.h"
#include "fileio_test_util.h"

namespace qel {
namespace {

using fileiotest::FileCase;
using fileiotest::lines_of;

// These header lines come before the optional variable lines and the zone line, so in a file read
// back the first optional line, or the zone line if there is none, is lines[3].
const std::string kHead =
    " title= \"QEL2D Results\"\n"
    " variables = \"x\",\"y\",\"u\",\"v\",\n"
    " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n";

// A 3 x 2 grid with its flow state: every cell field i + offset, iwet 1 but cell 2.
void flow_state(FileCase& c) {
  c.cart_grid();
  Model& m = c.m;
  const int n = m.grid.ncells_total;
  // Cells count from 1, so the loop runs to n inclusive and ghost cells get values too. The
  // differing offsets let a block written in the wrong place show up in its numbers.
  auto fill = [n](CellField<real>& f, real offset) {
    f.assign(n, 0.0f);
    for (int i = 1; i <= n; ++i) f[i] = static_cast<real>(i) + offset;
  };
  FlowState& f = m.hydro.flow;
  fill(f.u, 0.1f);
  fill(f.v, 0.2f);
  fill(f.uv, 0.3f);
  fill(f.h, 0.4f);
  fill(f.p, 9.81f);
  fill(f.vis, 0.6f);
  fill(m.fric.taub, 0.7f);
  f.iwet.assign(n, 1);
  f.iwet[2] = 0;
  m.run.run_mode = RunMode::flow_alone;  // flow alone
}

// Lines of one block of n values.
int real_lines(int n) { return (n + 4) / 5; }
// Rounds up, as real_lines does: integers stand 20 to a line and reals 5, so 21 values take 2
// integer lines but 5 real lines.
int int_lines(int n) { return (n + 19) / 20; }

TEST(Tecplot, FlowOnlySnapshot) {
  FileCase c;
  flow_state(c);
  const int n = c.m.grid.ncells_total;
  // Without ghost cells the counts below would pass even if the zone held the inner cells alone.
  ASSERT_GT(n, c.m.grid.ncells);
  const std::string f = c.path("lake_tecplot.dat");
  write_tecplot_snapshot(c.m, f);
  // The changed u[1] tells the second snapshot from the first, so an old file left in place would
  // fail at the u block below.
  c.m.hydro.flow.u[1] = 42.0f;
  write_tecplot_snapshot(c.m, f);
  const std::string text = c.read("lake_tecplot.dat");
  // The file holds the last state alone: one header, one zone.
  ASSERT_EQ(text.substr(0, kHead.size()), kHead);
  // The text opens with a space, so the first title= stands at index 1; searching from 2 finds
  // only a second header.
  EXPECT_EQ(text.find("title=", 2), std::string::npos);
  const std::vector<std::string> lines = lines_of(text);
  EXPECT_EQ(lines[3], " zone f=block,");
  EXPECT_EQ(lines[4], " i = " + std::to_string(n));
  // Five lines are the header, zone and size lines; ten real blocks and the integer iwet block
  // follow.
  EXPECT_EQ(lines.size(), 5u + 10u * real_lines(n) + int_lines(n));
  for (const std::string& l : lines) EXPECT_EQ(l[0], ' ') << l;
  // Blocks in order: x, y, u ... ; zs is p / g; iwet as integers.
  const std::size_t x0 = 5;
  // Cell centres of 10-wide cells: x runs 5, 15, 25 along the first row, then starts again at 5
  // for the second.
  EXPECT_EQ(lines[x0], ftext::ES(5.0, 14, 6) + ftext::ES(15.0, 14, 6) + ftext::ES(25.0, 14, 6) +
                           ftext::ES(5.0, 14, 6) + ftext::ES(15.0, 14, 6));
  const std::size_t u0 = x0 + 2 * real_lines(n);
  EXPECT_EQ(lines[u0].substr(0, 14), ftext::ES(42.0, 14, 6));
  // zs is the seventh variable, so six real blocks precede it. Its expected value comes from p,
  // which is i + 9.81, times gravinv.
  const std::size_t zs0 = x0 + 6 * real_lines(n);
  const real gi = c.m.hydro.set.gravinv;
  EXPECT_EQ(lines[zs0].substr(0, 28), ftext::ES((1.0f + 9.81f) * gi, 14, 6) + ftext::ES((2.0f + 9.81f) * gi, 14, 6));
  // iwet is the last block. Its last line starts with cell 1 only while the block fits on one
  // line, that is for up to 20 cells.
  EXPECT_EQ(lines.back().substr(0, 9), "  1  0  1");
}

TEST(Tecplot, OptionalVariablesUnderTheirSwitches) {
  struct Case {
    const char* what;
    std::function<void(Model&)> set;
    std::vector<std::string> snapshot_lines;  // variable lines after the two fixed ones
    std::vector<std::string> history_lines;
    // Kept apart from the line lists because one variable line can name several blocks: the wave
    // line adds 7, and everything together 1 + 1 + 7 + 2 + 1 = 12.
    int blocks;  // real blocks added
  };
  const std::string wave_snap = " ,\"wavestrx\",\"wavestry\", \"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"";
  // Differs from the snapshot line in two places, the extra space before "waveh" and the spelling
  // "wavangle". Lines are compared exactly, so the two texts can't be merged.
  const std::string wave_his = " ,\"wavestrx\",\"wavestry\",  \"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"";
  const std::vector<Case> cases = {
      {"sediment", [](Model& m) { m.sed.sedtrans = true; }, {" ,\"sed\""}, {" ,\"sed\""}, 1},
      {"salinity", [](Model& m) { m.sal.calc_salinity = true; }, {" ,\"sal\""}, {" ,\"sal\""}, 1},
      {"waves in line (mode 3)", [](Model& m) { m.run.run_mode = RunMode::wave_inline; }, {wave_snap}, {wave_his}, 7},
      {"wave datasets (mode 4)", [](Model& m) { m.run.run_mode = RunMode::wave_datasets; }, {}, {}, 0},
      {"constant waves (mode 5)", [](Model& m) { m.run.run_mode = RunMode::constant_waves; }, {}, {}, 0},
      {"wind fields", [](Model& m) { m.met.set.wind_field_on = true; }, {" ,\"tauwindx\",\"tauwindy\""},
       {" ,\"tauwindx\",\"tauwindy\""}, 2},
      {"wind curve", [](Model& m) { m.met.set.wind_curve_on = true; }, {" ,\"tauwindx\",\"tauwindy\""},
       {" ,\"tauwindx\",\"tauwindy\""}, 2},
      {"wind stations alone", [](Model& m) { m.met.tauwindx.assign(m.grid.ncells_total, 1.0f); }, {}, {}, 0},
      {"pressure fields", [](Model& m) { m.met.set.pres_field_on = true; }, {" ,\"pressatm\""}, {" ,\"pressatm\""}, 1},
      {"everything", [](Model& m) {
         m.sed.sedtrans = m.sal.calc_salinity = m.met.set.wind_field_on = m.met.set.pres_field_on = true;
         m.run.run_mode = RunMode::wave_inline;
       },
       {" ,\"sed\"", " ,\"sal\"", wave_snap, " ,\"tauwindx\",\"tauwindy\"", " ,\"pressatm\""},
       {" ,\"sed\"", " ,\"sal\"", wave_his, " ,\"tauwindx\",\"tauwindy\"", " ,\"pressatm\""}, 12},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    flow_state(c);
    // Must follow flow_state, which sets run_mode to flow_alone and would undo the wave cases.
    k.set(c.m);
    const int n = c.m.grid.ncells_total;
    write_tecplot_snapshot(c.m, c.path("s.dat"));
    open_tecplot_history(c.m, c.path("s.his"), false);
    write_tecplot_history(c.m);
    close_tecplot_history(c.m);
    for (const bool history : {false, true}) {
      const std::vector<std::string> lines = lines_of(c.read(history ? "s.his" : "s.dat"));
      const std::vector<std::string>& extra = history ? k.history_lines : k.snapshot_lines;
      for (std::size_t i = 0; i < extra.size(); ++i) EXPECT_EQ(lines[3 + i], extra[i]);
      // Only the first six characters are compared, because a history zone line goes on with its
      // time title and a snapshot's does not.
      EXPECT_EQ(lines[3 + extra.size()].substr(0, 6), " zone ");
      EXPECT_EQ(lines.size(), 5u + extra.size() + (10u + k.blocks) * real_lines(n) + int_lines(n));
    }
  }
}

TEST(Tecplot, WindCurveAloneRepeatsItsStress) {
  FileCase c;
  flow_state(c);
  c.m.met.set.wind_curve_on = true;
  c.m.met.set.wind_stress_const[0] = 0.125f;
  c.m.met.set.wind_stress_const[1] = -0.5f;
  write_tecplot_snapshot(c.m, c.path("w.dat"));
  const std::vector<std::string> lines = lines_of(c.read("w.dat"));
  const int n = c.m.grid.ncells_total;
  // Six lines come first: three of header, one for the wind variables, the zone and the size. The
  // wind blocks follow iwet, so its integer lines are skipped as well.
  const std::size_t wx = 6 + 10 * real_lines(n) + int_lines(n);
  EXPECT_EQ(lines[wx], std::string(ftext::ES(0.125, 14, 6)) + ftext::ES(0.125, 14, 6) + ftext::ES(0.125, 14, 6) +
                           ftext::ES(0.125, 14, 6) + ftext::ES(0.125, 14, 6));
  // The y stress fills the next real block, one block length further on.
  EXPECT_EQ(lines[wx + real_lines(n)].substr(0, 14), ftext::ES(-0.5, 14, 6));
}

TEST(Tecplot, HistoryGrowsWithZonesInHours) {
  FileCase c;
  flow_state(c);
  const std::string f = c.path("lake_tecplot.his");
  open_tecplot_history(c.m, f, false);
  // Model time is in seconds: 1800 / 3600 gives the title "0.5" and 5400 / 3600 gives "1.5",
  // without trailing zeros.
  for (real t : {0.0f, 1800.0f, 5400.0f}) {
    c.m.hydro.time.time = t;
    write_tecplot_history(c.m);
  }
  // Complete on disk while the file is still open.
  std::vector<std::string> zones;
  // Reading before the close works only if each history write reaches the disk by itself.
  for (const std::string& l : lines_of(c.read("lake_tecplot.his")))
    if (l.rfind(" zone", 0) == 0) zones.push_back(l);
  EXPECT_EQ(zones, (std::vector<std::string>{" zone t=\"0\",    f=block,", " zone t=\"0.5\",    f=block,",
                                             " zone t=\"1.5\",    f=block,"}));
  close_tecplot_history(c.m);
  // A hot start appends to the file of the run before.
  open_tecplot_history(c.m, f, true);
  write_tecplot_history(c.m);
  close_tecplot_history(c.m);
  std::size_t titles = 0;
  for (const std::string& l : lines_of(c.read("lake_tecplot.his"))) titles += l.rfind(" title=", 0) == 0;
  // Each write puts out its own title, three before the reopening and one after. Had the reopening
  // emptied the file, only one would be left.
  EXPECT_EQ(titles, 4u);
}

TEST(Tecplot, AFileThatCannotBeWrittenStops) {
  FileCase c;
  flow_state(c);
  const std::string f = c.path("no_such_folder/lake_tecplot.dat");
  EXPECT_EQ(c.stop_text([&] { write_tecplot_snapshot(c.m, f); }),
            "\nERROR: Could not write Tecplot file:\n" + f + "\n" + fileiotest::kPressKey);
  const std::string h = c.path("no_such_folder/lake_tecplot.his");
  // The history stops as it is opened, before any record is written, while the snapshot stops in
  // its write call.
  EXPECT_EQ(c.stop_text([&] { open_tecplot_history(c.m, h, false); }),
            "\nERROR: Could not write Tecplot file:\n" + h + "\n" + fileiotest::kPressKey);
}

}  // namespace
}  // namespace qel
