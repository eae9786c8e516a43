// Current, wind, mud and friction fields of every spectrum: files turned into the local
// frame, the current rules, wave-current interaction against action conservation, wind
// growth over a fetch and mud damping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// Options: iprp icur ibk irs kout ibnd iwet ibf iark iarkr akap bf ark arkr iwvbk nonln
// igrav irunup imud iwnd isolv ixmdf iproc iview iroll.
std::string options(int iprp, int icur, int ibf = 0, double bf = 0.0, int imud = 1, int igrav = 0) {
  std::ostringstream s;
  s << iprp << " " << icur << " 0 1 0 0 0 " << ibf << " 0 0 1.0 " << bf << " 0.5 0.3 2 0 " << igrav << " 0 " << imud
    << " 0 0 0 1 0 0\n";
  return s.str();
}

std::string sim() {
  return testsupport::beach_sim() + "CURR  beach.cur\nMUD   beach.mud\nFRIC  beach.frc\nWIND  beach.wnd\n";
}

// A field file of `ni` x `nj` cells: header, then per record an index line and the rows
// J = nj..1 of value(i, j) (pairs when the function gives two values).
template <class F>
std::string field_file(const std::string& header, int ni, int nj, const std::vector<double>& indexes, F value) {
  std::ostringstream s;
  s << header << "\n";
  for (std::size_t r = 0; r < indexes.size(); ++r) {
    s << indexes[r] << "\n";
    for (int j = nj; j >= 1; --j) {
      for (int i = 1; i <= ni; ++i) s << " " << value(static_cast<int>(r), i, j);
      s << "\n";
    }
  }
  return s.str();
}

std::string pair(double u, double v) {
  std::ostringstream s;
  s << u << " " << v;
  return s.str();
}

// Bin value of height h: (h / 4)^2 / (dtheta df), 5-degree bins and 0.01 Hz.
double bin_value(double h) { return (h / 4) * (h / 4) / (5.0 * M_PI / 180.0 * 0.01); }

std::string spectrum(int count, double h, double f0, double wind = 0.0) {
  std::ostringstream s;
  s << "3 35\n" << f0 - 0.01 << " " << f0 << " " << f0 + 0.01 << "\n";
  for (int k = 1; k <= count; ++k) s << testsupport::spectrum_record(k, bin_value(h), 18, 35, 3, 2, wind, 0.0, f0);
  return s.str();
}

// Flat bed of `depth` m, 60 x 7 cells of 10 m, current u(i) ramped from 0 at column 10 to
// `u_end` at column 30.
void current_case(WaveRun& r, double u_end, double period, int spectra = 1) {
  r.write("beach.sim", sim());
  r.write("beach.opt", options(1, 1));
  r.write("beach.dep", testsupport::beach_depths(60, 7, 10.0, 0.0));
  r.write("beach.spc", spectrum(spectra, 0.3, 1.0 / period));
  r.write("beach.cur", field_file("60 7", 60, 7, {1}, [&](int, int i, int) {
            const double t = std::clamp((i - 10) / 20.0, 0.0, 1.0);
            return pair(u_end * t, 0.0);
          }));
}

std::vector<std::string> values_after(const std::string& text, const std::string& label) {
  std::vector<std::string> out;
  for (const std::string& l : testsupport::lines_of(text))
    if (l.rfind(label, 0) == 0) out.push_back(l.substr(label.size()));
  return out;
}

TEST(WaveFields, CurrentsChangeTheHeightAsActionFluxConservationSays) {
  struct Case {
    double u, period, ratio;
  };
  // (Cg + U) E / sigma conserved with the model's own dispersion relation.
  for (const Case& c : {Case{-1.0, 10.0, 1.174}, Case{1.0, 10.0, 0.885}}) {
    SCOPED_TRACE(testing::Message() << "u " << c.u);
    WaveRun r;
    current_case(r, c.u, c.period);
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
    const WaveModelRecord& w = r.m->wavemodel;
    const double h0 = w.wm_height(5, 4);
    EXPECT_NEAR(h0, 0.3, 0.01);
    for (int i : {35, 40, 45}) EXPECT_NEAR(w.wm_height(i, 4) / h0, c.ratio, 0.02 * c.ratio) << "column " << i;
    EXPECT_NE(r.console().find("\n Current Index = 1.0\n\n"), std::string::npos);
  }
  // A current that blocks short waves: the dispersion falls back, the heights stay finite.
  WaveRun r;
  current_case(r, -3.0, 4.0);
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  for (int i = 1; i <= 60; ++i)
    for (int j = 1; j <= 7; ++j) ASSERT_TRUE(std::isfinite(r.m->wavemodel.wm_height(i, j))) << i << " " << j;
}

TEST(WaveFields, CurrentRecordsGoInSequenceAndStartOverAtTheEnd) {
  WaveRun r;
  current_case(r, 0.0, 10.0, 5);
  r.write("beach.cur", field_file("60 7", 60, 7, {11, 12, 13}, [](int rec, int, int) { return pair(0.0, 0.01 * rec); }));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  EXPECT_EQ(values_after(r.console(), " Current Index = "),
            (std::vector<std::string>{"11.0", "12.0", "13.0", "11.0", "12.0"}));
  // One record serves every spectrum.
  r.write("beach.cur", field_file("60 7", 60, 7, {7}, [](int, int, int) { return pair(0.0, 0.0); }));
  ASSERT_EQ(r.run(), 0);
  EXPECT_EQ(values_after(r.console(), " Current Index = "),
            (std::vector<std::string>{"7.0", "7.0", "7.0", "7.0", "7.0"}));
}

TEST(WaveFields, BadCurrentFilesStop) {
  struct Case {
    std::string file, text;
  };
  const std::string rows = field_file("60 7", 60, 7, {1}, [](int, int, int) { return pair(0.0, 0.0); });
  for (const Case& c : {Case{"7 60" + rows.substr(rows.find('\n')), " current field size does not match depth grid size"},
                        Case{rows + "x1\n", "Current Input Index Error"},
                        Case{rows.substr(0, rows.size() - 20), "Could not read the current field"}}) {
    SCOPED_TRACE(c.text);
    WaveRun r;
    current_case(r, 0.0, 10.0);
    r.write("beach.cur", c.file);
    EXPECT_EQ(r.run(), 1);
    EXPECT_NE(r.console().find(c.text), std::string::npos) << r.console().substr(r.console().size() - 600);
  }
}

// A record on a grid of its own for the field steps: `ni` x `nj` cells, local frame `imod`.
struct FieldRecord {
  testsupport::TestTempDir dir;
  Model m;
  std::ostringstream out;
  FieldRecord(int ni, int nj, int imod) {
    m.diag.con.out = &out;
    m.run.run_mode = RunMode::wave_alone;
    WaveModelRecord& w = m.wavemodel;
    w.opt.imud = WaveMud::off;
    w.work_dir = dir.path().string() + "/";
    w.wm_ni = w.grid_ni = ni;
    w.wm_nj = w.grid_nj = nj;
    w.wm_dx0 = 10.0f;
    wm::allocate_fields(wave_context(m));
    w.wm_dx.fill(10.0f);
    w.wm_dy.fill(10.0f);
    w.imod = static_cast<WaveFrameTurn>(imod);
    wm::transform_frame(wave_context(m));
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
};

// Each turn of the local frame puts the grid corner the log names at local cell (1, 1),
// marches the way its line says, gives its angle, exchanges the axes on a quarter turn
// either way, and maps the grid one to one onto the local cells; the frame that
// transform_frame sets up agrees cell by cell.
TEST(FrameTurn, EachTurnPutsItsCornerAtTheOriginAndMarchesItsWay) {
  struct Case {
    WaveFrameTurn turn;
    int origin_i, origin_j;  // grid cell at local (1, 1) on a 4 x 3 grid
    int step_i, step_j;      // grid step of local (1, 1) -> (2, 1)
    int degrees;
    bool transposed;
  };
  const Case cases[] = {
      {WaveFrameTurn::none, 1, 1, 1, 0, 0, false},               // lower-left, along +i
      {WaveFrameTurn::quarter, 4, 1, 0, 1, 90, true},            // lower-right, along +j
      {WaveFrameTurn::half, 4, 3, -1, 0, 180, false},            // upper-right, along -i
      {WaveFrameTurn::three_quarters, 1, 3, 0, -1, 270, true},   // upper-left, along -j
  };
  const int NI = 4, NJ = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << static_cast<int>(c.turn));
    EXPECT_EQ(frame_turn_degrees(c.turn), c.degrees);
    EXPECT_EQ(frame_turn_transposes(c.turn), c.transposed);
    const int nil = c.transposed ? NJ : NI, njl = c.transposed ? NI : NJ;
    int a = 0, b = 0;
    grid_to_local(c.turn, NI, NJ, c.origin_i, c.origin_j, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    grid_to_local(c.turn, NI, NJ, c.origin_i + c.step_i, c.origin_j + c.step_j, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    FieldRecord f(NI, NJ, static_cast<int>(c.turn));
    EXPECT_EQ(f.m.wavemodel.wm_ni_loc, nil);
    EXPECT_EQ(f.m.wavemodel.wm_nj_loc, njl);
    std::vector<int> hits(static_cast<std::size_t>(nil * njl), 0);
    for (int I = 1; I <= NI; ++I)
      for (int J = 1; J <= NJ; ++J) {
        grid_to_local(c.turn, NI, NJ, I, J, a, b);
        ASSERT_TRUE(a >= 1 && a <= nil && b >= 1 && b <= njl) << I << " " << J;
        ++hits[static_cast<std::size_t>((a - 1) + (b - 1) * nil)];
        int ua = 0, ub = 0;
        wm::user_to_local(f.m.wavemodel, I, J, ua, ub);
        EXPECT_EQ(ua, a);
        EXPECT_EQ(ub, b);
      }
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
  }
}

TEST(WaveFields, FieldFilesAreTurnedIntoTheLocalFrame) {
  struct Case {
    int imod;
    double u, v;  // local components of a file current (1, 0)
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 0, -1}, Case{2, -1, 0}, Case{3, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "imod " << c.imod);
    FieldRecord f(4, 3, c.imod);
    WaveModelRecord& w = f.m.wavemodel;
    w.files.curr = f.path("c.cur");
    std::ofstream(w.files.curr) << field_file("4 3", 4, 3, {1}, [](int, int, int) { return pair(1.0, 0.0); });
    w.opt.icur = WaveCurrent::read;
    wm::mud_and_current(wave_context(f.m));
    EXPECT_FLOAT_EQ(w.wm_uloc(2, 2), c.u);
    EXPECT_FLOAT_EQ(w.wm_vloc(2, 2), c.v);
    // The wind of a cell lands where the frame puts it: grid cell (4, 1) holds (3, 4).
    w.files.wind = f.path("w.wnd");
    std::ofstream(w.files.wind) << field_file("4 3", 4, 3, {1}, [](int, int i, int j) {
      return i == 4 && j == 1 ? pair(3, 4) : pair(0, 0);
    });
    wm::open_wind_file(wave_context(f.m));
    ASSERT_TRUE(w.wind_file_open);
    w.wm_hs0 = 1.0f;
    wm::wind_field(wave_context(f.m));
    int a, b;
    wm::user_to_local(w, 4, 1, a, b);
    const double wx[] = {3, 4, -3, -4}, wy[] = {4, -3, -4, 3};
    EXPECT_FLOAT_EQ(w.wm_wxloc(a, b), wx[c.imod]);
    EXPECT_FLOAT_EQ(w.wm_wyloc(a, b), wy[c.imod]);
  }
}

TEST(WaveFields, FrictionFileCellsGoToTheirLocalCells) {
  FieldRecord f(10, 5, 1);
  WaveModelRecord& w = f.m.wavemodel;
  w.files.fric = f.path("f.frc");
  std::ostringstream s;
  s << "10 5\n";
  for (int j = 5; j >= 1; --j) {
    for (int i = 1; i <= 10; ++i) s << " " << 0.01 * i + 0.1 * j;
    s << "\n";
  }
  std::ofstream(w.files.fric) << s.str();
  w.opt.ibf = WaveFriction::kept;
  wm::check_field_files(wave_context(f.m));
  ASSERT_TRUE(w.fric_file);
  wm::friction_field(wave_context(f.m));
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 5; ++j) ASSERT_FLOAT_EQ(w.wm_fric(j, 11 - i), 0.01f * i + 0.1f * j) << i << " " << j;
  // A short file: the constant, with the message.
  std::ofstream(w.files.fric) << "10 5\n 1 2 3\n";
  w.opt.bf = 0.02f;
  wm::friction_field(wave_context(f.m));
  EXPECT_NE(f.out.str().find(" *** Error reading friction field data ***\n Use friction coef= 0.02\n"), std::string::npos)
      << f.out.str();
  EXPECT_FLOAT_EQ(w.wm_fric(3, 3), 0.02f);
}

TEST(WaveFields, WrongFieldHeadersStopAndAnEmptyMudHeaderSwitchesMudOff) {
  struct Case {
    std::string name, text, expect;
    int ibf, imud;
  };
  for (const Case& c : {Case{"beach.frc", "60 6\n", "Wrong friction field file", 2, 1},
                        Case{"beach.mud", "60 7 10.5\n", "Wrong mud field file", 0, 0}}) {
    SCOPED_TRACE(c.expect);
    WaveRun r;
    current_case(r, 0.0, 10.0);
    r.write("beach.opt", options(1, 0, c.ibf, 0.01, c.imud));
    r.write(c.name, c.text);
    EXPECT_EQ(r.run(), 1);
    EXPECT_NE(r.console().find(c.expect), std::string::npos);
  }
  WaveRun r;
  current_case(r, 0.0, 10.0);
  r.write("beach.opt", options(1, 0, 0, 0.0, 0));
  r.write("beach.mud", "\n");
  ASSERT_EQ(r.run(), 0);
  EXPECT_EQ(r.m->wavemodel.opt.imud, WaveMud::off);
}

TEST(WaveFields, MudDampsTheWavesAndAZeroFieldChangesNothing) {
  auto heights = [](double nu, int imud) {
    WaveRun r;
    current_case(r, 0.0, 10.0);
    r.write("beach.opt", options(1, 0, 0, 0.0, imud));
    std::ostringstream s;
    s << "60 7 10\n";
    for (int j = 7; j >= 1; --j) {
      for (int i = 1; i <= 60; ++i) s << " " << nu;
      s << "\n";
    }
    r.write("beach.mud", s.str());
    EXPECT_EQ(r.run(), 0) << r.console().substr(0, 2000);
    std::vector<float> h;
    for (int i = 1; i <= 60; ++i) h.push_back(r.m->wavemodel.wm_height(i, 4));
    return h;
  };
  const std::vector<float> free = heights(0.0, 1), zero = heights(0.0, 0), mud = heights(5.0, 0);
  EXPECT_EQ(free, zero);
  for (int i = 10; i < 60; i += 10) EXPECT_LT(mud[i], (1.0 - 0.001 * i) * free[i]) << "column " << i + 1;
}

TEST(WaveFields, AWindFileGrowsASeaFromCalmAlongTheFetch) {
  WaveRun r;
  current_case(r, 0.0, 10.0);
  r.write("beach.opt", options(0, 0));
  r.write("beach.spc", "3 35\n0.09 0.10 0.11\n" + testsupport::spectrum_record(1, 0.0, 18, 35, 3, 2, 0.0, 0.0, 0.1));
  auto wind = [](double speed, int records) {
    std::vector<double> idx;
    for (int k = 1; k <= records; ++k) idx.push_back(100 + k);
    return field_file("60 7", 60, 7, idx, [=](int, int, int) { return pair(speed, 0.0); });
  };
  r.write("wind.dat", wind(10.0, 1));
  r.write("beach.wnd", wind(3.0, 1));  // the working folder's wind.dat comes first
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const std::string con = r.console();
  EXPECT_NE(con.find(" *** wind FILE FOUND ***\n      Read wind.dat\n\n"), std::string::npos);
  EXPECT_NE(con.find("\n Wind Index = 101.0\n\n"), std::string::npos);
  EXPECT_NE(con.find("\n Max internal-grid wind (m/sec, deg)= 10.0 0.0\n\n"), std::string::npos)
      << con.substr(0, 4000);
  EXPECT_EQ(r.read("wind1.dat"), " 1\n");
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_LT(w.wm_hloc(1, 4), -99.0f);
  EXPECT_GT(w.wm_height(40, 4), w.wm_height(5, 4));
  for (int i = 1; i <= 60; ++i)
    for (int j = 1; j <= 7; ++j) {
      ASSERT_TRUE(std::isfinite(w.wm_height(i, j)));
      ASSERT_LE(w.wm_height(i, j), 0.78f * 10.0f);
    }
}

TEST(WaveFields, WindRecordsFollowTheSteeringCycleAndWrapAfterTheHeader) {
  auto wind = [](int records) {
    std::vector<double> idx;
    for (int k = 1; k <= records; ++k) idx.push_back(k);
    return field_file("60 7", 60, 7, idx, [](int rec, int, int) { return pair(2.0 + rec, 0.0); });
  };
  {
    WaveRun r;
    current_case(r, 0.0, 10.0, 3);
    r.write("beach.opt", options(0, 0));
    r.write("beach.wnd", wind(2));
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
    EXPECT_EQ(values_after(r.console(), " Wind Index = "), (std::vector<std::string>{"1.0", "2.0", "1.0"}));
    EXPECT_NE(r.console().find(" *** wind FILE FOUND ***\n     Read wind file\n"), std::string::npos);
  }
  {
    WaveRun r;
    current_case(r, 0.0, 10.0, 1);
    r.write("beach.opt", options(0, 0));
    r.write("beach.wnd", wind(3));
    r.write("wind1.dat", "2\n");
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
    EXPECT_EQ(values_after(r.console(), " Wind Index = "), (std::vector<std::string>{"1.0", "2.0", "3.0"}));
    EXPECT_NE(r.console().find(" Max internal-grid wind (m/sec, deg)= 4.0"), std::string::npos);
    EXPECT_EQ(r.read("wind1.dat"), " 3\n");
  }
}

TEST(WaveFields, MeanWindIsHalfTheGridMeanAndACalmFieldKeepsTheDirection) {
  struct Case {
    double speed, hs0;
    real wind_speed, dir;
    bool closed;
  };
  for (const Case& c : {Case{10.0, 1.0, 5.0f, 0.0f, false}, Case{0.0, 0.0, 0.0f, 33.0f, false},
                        Case{1.0, 0.004, 0.5f, 0.0f, true}, Case{1.0, 0.005, 0.5f, 0.0f, false}}) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " hs0 " << c.hs0);
    FieldRecord f(5, 4, 0);
    WaveModelRecord& w = f.m.wavemodel;
    w.files.wind = f.path("w.wnd");
    std::ofstream(w.files.wind) << field_file("5 4", 5, 4, {1}, [&](int, int, int) { return pair(c.speed, 0); });
    wm::open_wind_file(wave_context(f.m));
    w.wm_hs0 = static_cast<real>(c.hs0);
    w.wm_wind_dir = 33.0f;
    w.wm_hloc.fill(5.0f);
    wm::wind_field(wave_context(f.m));
    EXPECT_FLOAT_EQ(w.wm_wind_speed, c.wind_speed);
    EXPECT_FLOAT_EQ(w.wm_wind_dir, c.dir);
    EXPECT_EQ(w.wm_hloc(1, 2) == -100.0f, c.closed);
  }
}

TEST(WaveFields, LateralRowsAndTheCurrentRules) {
  // Lateral rows: depths within 0.01 take the next row's cross current.
  for (double dd : {0.005, 0.01}) {
    SCOPED_TRACE(testing::Message() << "depth step " << dd);
    FieldRecord f(4, 5, 0);
    WaveModelRecord& w = f.m.wavemodel;
    w.files.curr = f.path("c.cur");
    std::ofstream(w.files.curr) << field_file("4 5", 4, 5, {1}, [](int, int, int j) {
      return pair(0.0, j == 1 ? 0.02 : 0.0);
    });
    w.opt.icur = WaveCurrent::read;
    w.wm_hloc.fill(5.0f);
    for (int i = 1; i <= 4; ++i) w.wm_hloc(i, 1) = 5.0f + static_cast<real>(dd);
    wm::mud_and_current(wave_context(f.m));
    EXPECT_FLOAT_EQ(w.wm_vloc(2, 1), dd < 0.01 ? 0.0f : 0.02f);
  }
  // Rule 1 (friction of at least 0.01) and the 1.2 factor under igrav.
  for (int rule1 : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "rule 1 " << rule1);
    FieldRecord f(4, 5, 0);
    WaveModelRecord& w = f.m.wavemodel;
    w.files.curr = f.path("c.cur");
    std::ofstream(w.files.curr) << field_file("4 5", 4, 5, {1}, [](int, int, int) { return pair(0.1, 0.5); });
    w.opt.icur = WaveCurrent::read;
    w.opt.igrav = WaveInfragravity::shoal;
    w.wm_hs0 = 0.5f;
    w.fric_max = rule1 ? 0.01f : 0.009f;
    w.wm_hloc.fill(5.0f);
    wm::mud_and_current(wave_context(f.m));
    EXPECT_FLOAT_EQ(w.wm_uloc(2, 3), rule1 ? -0.6f : 0.12f);
    EXPECT_FLOAT_EQ(w.wm_vloc(2, 3), 0.6f);
    // Rule 2 on a flat bed of small waves: the node current turns as the cell's.
    w.fric_max = 0.001f;
    w.fp = 0.1f;
    w.wm_uloc(2, 3) = 0.12f;
    wm::node_currents(wave_context(f.m));
    wm::current_rule2(wave_context(f.m));
    EXPECT_FLOAT_EQ(w.wm_uloc(2, 3), -0.6f);
    EXPECT_FLOAT_EQ(w.wm_unode(2, 3), -0.6f);
  }
}

}  // namespace
}  // namespace qel
