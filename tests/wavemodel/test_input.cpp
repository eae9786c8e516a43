// Control files of a wave run: the simulation file, the option file with std.dat, the
// depth file, and the stamp reports.
#include <gtest/gtest.h>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// Writes small control files into a run's folder, hands the model to one reader of the wave model,
// and compares the fields left in the wave record, or the console text, with expected values.
// Files joins the console to the run's string streams and sets the work folder, with its closing
// slash, before a reader is called. Reads on one Files share its record and console text, so
// several checks empty the text first to keep an old message from passing for a new one. The stamp
// test at the end makes complete runs instead.
struct Files {
  WaveRun r;
  Model& m() { return *r.m; }
  WaveModelRecord& w() { return r.m->wavemodel; }
  Files() {
    r.m->diag.con.out = &r.out;
    r.m->diag.con.in = &r.in;
    r.m->run.run_mode = RunMode::wave_alone;
    r.m->wavemodel.work_dir = r.dir.path().string() + "/";
  }
};

TEST(WaveSim, NamesTakeTheSimulationFilesFolder) {
  Files f;
  const std::string dir = f.r.dir.path().string() + "/";
  struct Case {
    const char* name;
    std::string text;
    std::string dep, spec, spec2, xmdf;
  };
  // In these cases the model-data name is the stem of the last file line plus "_out.h5": "bay.wnd"
  // gives "bay_out.h5". A name without a dot, or no file line at all, gives an empty stem and so
  // "_out.h5".
  const Case cases[] = {
      {"keywords", "QEL       0 0 0\nDEP   D:\\other\\bay.dep\nSPEC2 two.spc\nWIND  bay.wnd\n", dir + "bay.dep",
       dir + "spec.in", dir + "two.spc", dir + "bay_out.h5"},
      {"SPEC and DEPTH", "DULMAR    1 2 3\nSPEC  s.spc\nDEPTH deep.in\n", dir + "deep.in", dir + "s.spc", dir + "wave.spc",
       dir + "deep_out.h5"},
      {"model-data name loses its folder", "FENRO     0 0 0\nWIND  ../x/storm.wnd\n", dir + "dep.in", dir + "spec.in",
       dir + "wave.spc", dir + "storm_out.h5"},
      {"no dot", "QEL       0 0 0\nXMDF  result\n", dir + "dep.in", dir + "spec.in", dir + "wave.spc", dir + "_out.h5"},
      {"other format word alone", "OTHER     0 0 0\n\n", dir + "dep.in", dir + "spec.in", dir + "wave.spc",
       dir + "_out.h5"},
      {"folder with a blank kept whole", "QEL       0 0 0\nOPTS  my runs/a b.opt\n", dir + "dep.in", dir + "spec.in",
       dir + "wave.spc", dir + "a b_out.h5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.r.write("bay.sim", c.text);
    // The record is the one the case before filled. Expecting dep.in after a case that set deep.in
    // shows that each read puts the default names back first.
    wm::read_sim(wave_context(f.m()), dir + "bay.sim");
    EXPECT_EQ(f.w().files.dep, c.dep);
    EXPECT_EQ(f.w().files.spec, c.spec);
    EXPECT_EQ(f.w().files.spec2, c.spec2);
    EXPECT_EQ(f.w().files.xmdf, c.xmdf);
  }
  // The argument "none" reads no file: the built-in names come without a folder in front.
  wm::read_sim(wave_context(f.m()), "none");
  EXPECT_EQ(f.w().files.opts, "options.std");
  EXPECT_EQ(f.w().files.xmdf, "qel-wave_out.h5");
  // The third number of the first line is the orientation in degrees, and its sine must follow it:
  // sin 30 = 0.5.
  f.r.write("bay.sim", "QEL       10 20 30\n");
  wm::read_sim(wave_context(f.m()), dir + "bay.sim");
  EXPECT_FLOAT_EQ(f.w().wm_azimuth, 30.0f);
  EXPECT_NEAR(f.w().wm_sin_azimuth, 0.5f, 1e-6f);
}

// A damaged simulation file stops the run naming it, the line and what is wrong, instead
// of leaving default names the user never gave.
TEST(WaveSim, DamagedFilesStopNamingFileAndLine) {
  Files f;
  const std::string sim = f.r.dir.path().string() + "/bay.sim";
  struct Case {
    const char* name;
    std::string text;
    std::string expect;
  };
  const Case cases[] = {
      {"empty", "", "  Line 1: \"\"\n  The file is empty: it names no grid origin and no file\n"},
      {"two numbers only", "QEL       0 0\nDEP   x.dep\n",
       "  Line 1: \"QEL       0 0\"\n  Columns 11 to 90 must hold the grid origin x, y and the orientation: three "
       "finite numbers\n"},
      {"an origin of NaN", "QEL       nan 0 0\n", "  Line 1: \"QEL       nan 0 0\"\n  Columns 11 to 90"},
      {"other format word before file lines", "OTHER     0 0 0\nDEP   x.dep\n",
       "  The format word \"OTHER\" reads no file lines (DULMAR, FENRO or QEL does), and line 2 names one\n"},
      {"a keyword without its file", "QEL       0 0 0\nDEP   x.dep\n\nOPTS\n",
       "  Line 4: \"OPTS\"\n  The line names no file after its keyword\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.r.out.str("");
    f.r.write("bay.sim", c.text);
    // The message has to be on the console before the stop is thrown, because nothing here reads
    // the exception itself.
    EXPECT_THROW(wm::read_sim(wave_context(f.m()), sim), RunStop);
    const std::string out = f.r.out.str();
    EXPECT_NE(out.find("ERROR: Could not read the simulation file " + sim + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
  }
}

TEST(WaveOptions, KeywordAndPositionalFormsWithStdDat) {
  Files f;
  // Reading and checking run as a pair, so the values compared below are those left after resets
  // by the checks. A stop in either of them leaves this helper as a RunStop.
  auto read = [&](const std::string& text) {
    f.r.write("o.opt", text);
    f.w().files.opts = f.r.path("o.opt");
    wm::read_options(wave_context(f.m()));
    wm::check_options(wave_context(f.m()));
  };
  // Five numbers by position leave the later fields at their defaults; akap, field 11, stays 1.
  read("1 0 0 0 0\n");
  EXPECT_EQ(f.w().opt.iprp, WaveWind::none);
  EXPECT_FLOAT_EQ(f.w().opt.akap, 1.0f);
  EXPECT_EQ(f.w().opt.iproc, 1);
  read("0.2     !arkr\n");
  EXPECT_FLOAT_EQ(f.w().opt.arkr, 0.2f);
  EXPECT_FLOAT_EQ(f.w().opt.ark, 0.5f);
  // The blank line does not end the list, since iark after it still arrives, and the line without
  // a keyword is passed over without a stop. The 3 under ibre leaves ibk at none.
  read("!free\n2  !irs\n\n1 !iark\ntext without a keyword\n3 !ibre\n");
  EXPECT_EQ(f.w().opt.irs, WaveStresses::setup);
  EXPECT_EQ(f.w().opt.iark, WaveReflection::constant);
  EXPECT_EQ(f.w().opt.ibk, WaveBreakingOutput::none);
  // The size of kout is the number of cells and its sign picks the output: -3 gives heights for 3
  // cells, while the 4 further down gives spectra. The i j pairs run on over line ends, so "1 2 3
  // 4" and "5 6" make three cells, and keyword lines may follow them.
  read("-3 !kout\n1 2 3 4\n5 6\n\n1 !iview\n");
  ASSERT_EQ(f.w().obs_cells.size(), 3u);
  EXPECT_EQ(f.w().obs_cells[2].i, 5);
  EXPECT_EQ(f.w().opt.iview, WaveView::full);
  EXPECT_EQ(f.w().opt.obs, WaveObservations::heights);
  EXPECT_EQ(f.w().opt.nobs, 3);
  f.r.out.str("");
  read("2.5 !bf\n1 !ibf\n");
  EXPECT_FLOAT_EQ(f.w().opt.bf, 1.0f);
  EXPECT_NE(f.r.out.str().find(" *** bed friction index bf > 3, reset to 1 ***\n"), std::string::npos);
  read("0.5 !bf\n");
  EXPECT_FLOAT_EQ(f.w().opt.bf, 0.0f);
  read("1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 3\n");
  f.r.out.str("");
  f.w().opt.iwvbk = WaveBreakingFormula::fraction;  // the loop normalises 3 to 2 before the table
  wm::print_option_table(wave_context(f.m()));
  EXPECT_NE(f.r.out.str().find(" 1.0000  0.0000  0.5000  0.3000   2       0"), std::string::npos) << f.r.out.str();
  // Numbers between or beyond the named values of each option are kept and printed back.
  read("7 -5 9 4 -2 -3 -7 6 3 -4 1.0 0.0 0.5 0.3 4 5 -6 7 -8 9 5 -9 3 -3 2\n");
  // Field 23 is the exception in the last row: it is read as 3 and printed as 1.
  f.r.out.str("");
  wm::print_option_table(wave_context(f.m()));
  for (const char* row : {"  7      -5       9       4      -2      -3      -7       6       3      -4",
                          "  4       5      -6       7      -8       9", "  5      -9       1      -3       2"})
    EXPECT_NE(f.r.out.str().find(row), std::string::npos) << row << "\n" << f.r.out.str();
  // std.dat: field 3 bounds ibk, field 5 only with all 25 fields, 7.. replace.
  f.r.write("std.dat", "9 9 2 9 7 9 -1 1\n");
  // std.dat is found in the work folder without being named in the option file. It has 8 fields
  // here, so its 7 in field 5 is passed over and the 4 of the option file stays. Field 7, -1,
  // gives split_parts and field 8, 1, gives the friction coefficient.
  read("1 0 0 0 4\n");
  EXPECT_EQ(f.w().opt.ibk, WaveBreakingOutput::dissipation);
  EXPECT_EQ(f.w().opt.obs, WaveObservations::spectra);
  EXPECT_EQ(f.w().opt.nobs, 4);
  EXPECT_EQ(f.w().opt.iwet, WaveWetting::split_parts);
  EXPECT_EQ(f.w().opt.ibf, WaveFriction::coefficient);
  f.r.write("std.dat", "0 0 0 0 7 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
  read("1 0 0 0 4\n");
  EXPECT_EQ(f.w().opt.nobs, 7);
  // A field no integer (or, for a real option, no real) can hold stops, naming it.
  for (const char* text : {"0 0 1e30 0 0\n", "9 9 2 9 7 9 -3e9 1\n", "0 0 0 0 7 0 0 0 0 0 1e300\n"}) {
    SCOPED_TRACE(text);
    // 1e30 in field 3 and -3e9 in field 7 lie outside a 32-bit integer, and 1e300 in field 11 lies
    // outside a float. The message must name std.dat, not the option file read beside it.
    f.r.write("std.dat", text);
    f.r.out.str("");
    EXPECT_THROW(read("1 0 0 0 4\n"), RunStop);
    EXPECT_NE(f.r.out.str().find("Could not read an option from "), std::string::npos) << f.r.out.str();
    EXPECT_NE(f.r.out.str().find("std.dat\n  Line 1: \""), std::string::npos) << f.r.out.str();
  }
  // The last std.dat still holds 1e300. It has to go, or the stop expected next could come from it
  // instead of from the "x" in the option file.
  std::filesystem::remove(f.r.path("std.dat"));
  f.r.write("o.opt", "1 0 x 0\n");
  f.w().files.opts = f.r.path("o.opt");
  EXPECT_THROW(wm::read_options(wave_context(f.m())), RunStop);
  EXPECT_NE(f.r.out.str().find("\"x\""), std::string::npos);
}

TEST(WaveDepths, ClippingLandAndTheLimits) {
  struct Case {
    const char* name;
    WaveWetting iwet;
    double d;
    float want;
  };
  // Positive values are water and negative ones land. Land is held at -20 m, so -35 becomes -20.
  // Under shallow_land, water thinner than 0.01 m becomes land of -10 m; the limit itself still
  // counts as water.
  const Case cases[] = {{"deep land clipped", WaveWetting::none, -35, -20},
                        {"thin water with iwet 1", WaveWetting::shallow_land, 0.005, -10},
                        {"0.01 m stays", WaveWetting::shallow_land, 0.01, 0.01f},
                        {"iwet 0 keeps thin water", WaveWetting::none, 0.005, 0.005f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files f;
    std::ostringstream s;
    s << "3 3 5.0\n5 5 5\n5 " << c.d << " 5\n5 5 5\n";
    f.r.write("d.dep", s.str());
    f.w().files.dep = f.r.path("d.dep");
    // No such file exists, so no water level is added and wm_dep equals wm_depth in the checks
    // below.
    f.w().files.eta = f.r.path("none.eta");
    f.w().opt.iwet = c.iwet;
    wm::read_depths(wave_context(f.m()));
    EXPECT_FLOAT_EQ(f.w().wm_dep(2, 2), c.want);
    EXPECT_FLOAT_EQ(f.w().wm_depth(2, 2), c.want);
  }
  // dy 999 without width lists: square cells and the two fallback lines.
  Files f;
  f.r.write("d.dep", "3 3 5.0 999\n1 1 1\n1 1 1\n1 1 1\n");
  f.w().files.dep = f.r.path("d.dep");
  wm::read_depths(wave_context(f.m()));
  EXPECT_NE(f.r.out.str().find(" *** Incomplete dx dy arrays ***\n   So switch to square cell grid\n"), std::string::npos);
  EXPECT_FLOAT_EQ(f.w().wm_dy(3), 5.0f);
  EXPECT_FLOAT_EQ(f.w().wm_hs_calm, 0.001f);
  // A water level with a gap between two known values gets their mean.
  Files g;
  g.r.write("d.dep", "3 3 5.0\n4 4 4\n4 4 4\n4 4 4\n");
  // 999 marks an unknown level. The gap is filled from the cells above and below it, (0.3 + 0.2) /
  // 2 = 0.25, not from its row, which would give 0.1. wm_dep then holds depth plus level, 4 +
  // 0.25.
  g.r.write("e.eta", "levels\n1\n0.3 0.3 0.3\n0.1 999 0.1\n0.2 0.2 0.2\n");
  g.w().files.dep = g.r.path("d.dep");
  g.w().files.eta = g.r.path("e.eta");
  wm::read_depths(wave_context(g.m()));
  EXPECT_FLOAT_EQ(g.w().wm_etaw(2, 2), 0.25f);
  EXPECT_FLOAT_EQ(g.w().wm_dep(2, 2), 4.25f);
  // 2500 cells pass the limit check; 2501 and 2 stop.
  Files big;
  // The check is called directly, which spares writing a depth file of 2500 x 2500 values. Each
  // direction must hold 3 to 2500 cells.
  EXPECT_NO_THROW(wm::check_grid_size(wave_context(big.m()), "d.dep", 2500, 2500));
  EXPECT_THROW(wm::check_grid_size(wave_context(big.m()), "d.dep", 3, 2501), RunStop);
  EXPECT_NE(big.r.out.str().find(" This version of QEL-Wave is statically dimensioned\n"), std::string::npos);
  EXPECT_THROW(wm::check_grid_size(wave_context(big.m()), "d.dep", 2, 5), RunStop);
  EXPECT_NE(big.r.out.str().find("at least 3 cells"), std::string::npos);
}

TEST(WaveRun, StampsAreReportedAndWrittenInTheirForms) {
  struct Case {
    long long stamp;
    const char* report;
    const char* line;
  };
  // Stamps of up to 8 digits are set right in 8 columns, longer ones in 13, so ten digits get
  // three blanks and twelve get one. The last stamp does not fit 32 bits, hence the long long.
  const Case cases[] = {{7, "Wave Input Index =       7", "       7"},
                        {20241231, "Wave Input Index =20241231", "20241231"},
                        {2024123123, "Wave Input Index =   2024123123", "   2024123123"},
                        {202412312330LL, "Wave Input Index = 202412312330", " 202412312330"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    WaveRun r;
    // By (h / 4)^2 / (dtheta df), with 5-degree bins and 0.01 Hz, this bin value is a wave of 0.04
    // m.
    testsupport::write_beach(r, {0.114592});
    std::string spec = "3 35\n0.09 0.10 0.11\n" + testsupport::spectrum_record(1, 0.114592);
    // The record is built with stamp 1 and its digit is then exchanged. The search needs the
    // record to begin with "1 0 " on a new line; the + 1 steps over that line end.
    spec.replace(spec.find("\n1 0 ") + 1, 1, std::to_string(c.stamp));
    r.write("beach.spc", spec);
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 1500);
    EXPECT_NE(r.console().find(std::string(c.report) + "\n"), std::string::npos) << r.console().substr(0, 1500);
    // The line ends on both sides make the whole line count, so a wrong number of blanks fails.
    EXPECT_NE(r.read("beach.wfd").find("\n" + std::string(c.line) + "\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace qel
