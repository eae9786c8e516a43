// The surface roller on a wave grid built in memory: the one-dimensional steady roller of
// a uniform breaking source against its analytic solution in the three schemes, the
// iteration control and its progress lines, and the roller datasets of the wave
// model-data file read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "records/model.h"
#include "steering/wave_context.h"
#include "test_temp_dir.h"
#include "waves/choices.h"
#include "waves/waves.h"
#include "xmdf/xf.h"
#include "console_model.h"

#include <hdf5.h>

namespace qel {
namespace {

// A wave grid of ni x nj cells of dx m, depth h, waves along x with no current, and a
// breaking source S on every cell from column 2 on.
struct RollerGrid : testsupport::ConsoleModel {
  int ni, nj;
  RollerGrid(int ni_, int nj_, real dx, real h, real S) : ConsoleModel("\n"), ni(ni_), nj(nj_) {
    SteerRecord& st = m.steer;
    st.wg.wave_ni = ni, st.wg.wave_nj = nj;
    st.wg.wg_xc.assign(ni, 0.0f), st.wg.wg_yc.assign(nj, 0.0f);
    for (int i = 1; i <= ni; ++i) st.wg.wg_xc[i] = dx * (i - 0.5f);
    for (int j = 1; j <= nj; ++j) st.wg.wg_yc[j] = dx * (j - 0.5f);
    for (Array2<real>* a : {&st.wg_whgt, &st.wg_wunitx, &st.wg_wunity, &st.wg_ucur, &st.wg_vcur, &st.wg_wavediss,
                            &st.wg_wavestrx, &st.wg_wavestry, &st.wg_depth})
      a->assign(ni, nj, 0.0f);
    st.wg_depth.fill(h);
    st.wg_whgt.fill(0.5f);
    st.wg_wunitx.fill(1.0f);
    for (int i = 2; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) st.wg_wavediss(i, j) = S;
    m.waves.roller_on = true;
    roller_init(m.waves, m.steer, m.diag);
  }
  real E(int i, int j = 1) const { return m.waves.roller_energy(i, j); }
};

TEST(RollerSolve, SteadyRollerOfAUniformSourceInEveryScheme) {
  const real h = 1.0f, S = 10.0f, beta = 0.1f;
  const real c = std::sqrt(9.81f * h);
  const real Einf = S * c / (9.81f * beta);  // 31.93
  const real ell = h / beta;                 // 10 m
  EXPECT_NEAR(Einf, 31.93f, 0.01f);
  for (RollerScheme scheme : {RollerScheme::upwind1, RollerScheme::lax, RollerScheme::upwind2}) {
    SCOPED_TRACE(std::string(choice_label(roller_schemes, scheme)));
    RollerGrid r(200, 3, 0.5f, h, S);  // 100 m
    r.m.waves.roller_scheme = scheme;
    r.m.waves.roller_tolerance = 1e-6f;
    roller_solve(r.m.steer, r.m.waves, r.m.hydro.set, wave_context(r.m));
    const std::string out = r.out.str();
    EXPECT_EQ(out.find("   1001  "), std::string::npos) << "stopped by the sweep limit";
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    // Beyond 5 l (x > 50 m, columns 101 and on) the roller has its full energy.
    for (int i = 110; i <= 190; i += 20) EXPECT_NEAR(r.E(i, 2), Einf, (scheme == RollerScheme::upwind1 ? 0.03f : 0.01f) * Einf) << i;
    // Pure x waves: the rows agree.
    EXPECT_FLOAT_EQ(r.E(150, 1), r.E(150, 3));
    if (scheme == RollerScheme::upwind1) {
      // E = Einf (1 - exp(-x / l)) from the upstream edge: the e-folding length.
      const real x11 = 5.0f, x41 = 20.0f;
      const real l_fit = (x41 - x11) / std::log((1.0f - r.E(11) / Einf) / (1.0f - r.E(41) / Einf));
      EXPECT_NEAR(l_fit, ell, 0.05f * ell);
    }
    // The dissipation reached the wave field; the edge columns keep no energy.
    EXPECT_EQ(r.E(1), 0.0f);
    EXPECT_EQ(r.E(200), 0.0f);
    EXPECT_NEAR(r.m.steer.wg_wavediss(150, 2), S + 9.81f * beta * r.E(150, 2) / c, 1e-3);
    EXPECT_NE(out.find("\n*** Starting Roller ****\nIteration  Error\n      1  "), std::string::npos) << out;
    EXPECT_NE(out.find("*** Roller Finished ****\n"), std::string::npos);
  }
}

TEST(RollerSolve, TwoColumnsEndAtSweepTwentyWithNothing) {
  RollerGrid r(2, 3, 1.0f, 1.0f, 10.0f);
  roller_solve(r.m.steer, r.m.waves, r.m.hydro.set, wave_context(r.m));
  const std::string out = r.out.str();
  EXPECT_NE(out.find("Iteration  Error\n      1     0.000E+00\n     20     0.000E+00\n"), std::string::npos) << out;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(r.E(i, j), 0.0f);
      EXPECT_EQ(r.m.waves.roller_strx(i, j), 0.0f);
      EXPECT_EQ(r.m.steer.wg_wavestrx(i, j), 0.0f);
    }
}

TEST(RollerSolve, StressTaperAndMaskedCells) {
  // hmin = max(5 hdry, 0.05) = 0.25 m with hdry 0.05.
  RollerGrid r(5, 3, 1.0f, 1.0f, 0.0f);
  WaveRecord& w = r.m.waves;
  SteerRecord& st = r.m.steer;
  // A given energy, growing along x, and no source: the solution decays it, so freeze it
  // by masking every cell (no wave height) and look at the stresses alone.
  st.wg_whgt.fill(0.0f);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 3; ++j) w.roller_energy(i, j) = 10.0f * i;
  st.wg_depth(3, 1) = 0.25f;    // h <= hmin: factor 0
  st.wg_depth(3, 2) = 0.375f;   // 1.5 hmin: factor 0.5
  st.wg_depth(3, 3) = 0.5f;     // 2 hmin: factor 1
  roller_solve(r.m.steer, r.m.waves, r.m.hydro.set, wave_context(r.m));
  const real rho = r.m.hydro.set.rhow;
  // Sxx = E: -(E(4) - E(2)) / 2 m = -10 at column 3, divided by the density.
  EXPECT_EQ(w.roller_strx(3, 1), 0.0f);
  EXPECT_NEAR(w.roller_strx(3, 2), -5.0f / rho, 1e-7);
  EXPECT_NEAR(w.roller_strx(3, 3), -10.0f / rho, 1e-7);
  EXPECT_NEAR(st.wg_wavestrx(3, 3), -10.0f / rho, 1e-7);
  // Masked cells kept their energy.
  EXPECT_EQ(w.roller_energy(3, 2), 30.0f);
}

TEST(RollerSolve, GrowingOrOverflowingErrorEndsDivergentAndChangesNothing) {
  // Courant numbers beyond the stable limit (the card allows at most 1) make the sweeps grow.
  for (real courant : {1.9f, 40.0f}) {
    SCOPED_TRACE(courant);
    RollerGrid r(60, 2, 0.5f, 1.0f, 10.0f);
    r.m.waves.roller_courant = courant;
    r.m.waves.roller_tolerance = 1e-9f;
    roller_solve(r.m.steer, r.m.waves, r.m.hydro.set, wave_context(r.m));
    const std::string out = r.out.str();
    EXPECT_NE(out.find("Roller Model Divergent\n  Roller Stresses Ignored\n*** Roller Finished ****\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(r.m.steer.wg_wavediss(30, 1), 10.0f);
    EXPECT_EQ(r.m.steer.wg_wavestrx(30, 1), 0.0f);
  }
}

TEST(RollerWrite, NothingWithoutTheOptionThenCreatedThenAppended) {
  testsupport::TestTempDir dir;
  RollerGrid r(4, 2, 1.0f, 1.0f, 0.0f);
  const std::string file = (dir.path() / "bay_out.h5").string();
  r.m.wavemodel.files.xmdf = file + "   ";
  r.m.steer.steer_interval = 1800.0f;
  r.m.steer.steer_count = 1;
  r.m.waves.roller_energy(2, 1) = 4.0f;
  r.m.waves.roller_strx(2, 1) = 3.0f;
  r.m.waves.roller_stry(2, 1) = -4.0f;
  r.m.steer.wg_wavediss(2, 1) = 7.0f;
  r.m.wavemodel.wm_xmdf_output = WaveOutputFiles::model_data_only;
  roller_write(r.m.steer, r.m.waves, wave_context(r.m));
  EXPECT_FALSE(std::filesystem::exists(file));
  r.m.wavemodel.wm_xmdf_output = WaveOutputFiles::model_data;
  roller_write(r.m.steer, r.m.waves, wave_context(r.m));
  r.m.steer.steer_count = 2;
  roller_write(r.m.steer, r.m.waves, wave_context(r.m));
  const std::string out = r.out.str();
  EXPECT_NE(out.find(" \n BINARY FILE CREATED: " + file + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" CREATED DATASET - Roller_Stress\n"), std::string::npos);
  struct Set {
    const char* path;
    int comps;
    std::vector<float> first;  // values of wave cells (1, 1) and (2, 1)
  };
  const Set sets[] = {{"Dataset/Roller_Energy", 1, {0, 2}},
                      {"Dataset/Roller_Stress_Mag", 1, {0, 5}},
                      {"Dataset/Dissipation", 1, {0, 7}},
                      {"Dataset/Roller_Stress", 2, {0, 0, 3, -4}}};
  XfFileGuard fg;
  xid st = 0;
  ASSERT_GE(xf_open_file(file, true, fg.id, st), 0);
  for (const Set& d : sets) {
    SCOPED_TRACE(d.path);
    xid ds = -1;
    ASSERT_GE(xf_open_group(fg.id, d.path, ds, st), 0);
    int nt = 0;
    xf_dataset_num_times(ds, nt, st);
    EXPECT_EQ(nt, 2);
    std::vector<double> times(2);
    xf_read_times(ds, 2, times, st);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_EQ(times[1], 0.5);
    std::vector<float> v(static_cast<std::size_t>(8 * d.comps));
    if (d.comps == 1)
      xf_read_scalar_step_float(ds, 2, 8, v, st);
    else
      xf_read_vector_step_float(ds, 2, 8, 2, v, st);
    for (std::size_t k = 0; k < d.first.size(); ++k) EXPECT_EQ(v[k], d.first[k]) << k;
    xf_close_group(ds, st);
  }
}

TEST(RollerWrite, AFileThatCanBeNeitherOpenedNorCreatedStops) {
  testsupport::TestTempDir dir;
  RollerGrid r(4, 2, 1.0f, 1.0f, 0.0f);
  const std::string file = (dir.path() / "bay_out.h5").string();
  std::filesystem::create_directories(file);
  r.m.wavemodel.files.xmdf = file;
  r.m.wavemodel.wm_xmdf_output = WaveOutputFiles::model_data;
  try {
    roller_write(r.m.steer, r.m.waves, wave_context(r.m));
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_NE(r.out.str().find(" ERROR CREATING XMDF FILE " + file + "\n Press any key to continue.\n"), std::string::npos)
      << r.out.str();
}

// A model-data file at `file` holding an HDF5 dataset (not a group) at `path`.
void file_with_a_plain_dataset(const std::string& file, const std::string& path) {
  XfFileGuard fg;
  xid st = 0;
  ASSERT_GE(xf_create_file(file, false, fg.id, st), 0);
  ASSERT_GE(xf_close_file(fg.id, st), 0);
  fg.id = -1;
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0);
  if (path.find('/') != std::string::npos) {
    const hid_t g = H5Gcreate2(f, path.substr(0, path.find('/')).c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(g, 0);
    H5Gclose(g);
  }
  const hsize_t one = 1;
  const hid_t space = H5Screate_simple(1, &one, nullptr);
  const hid_t d = H5Dcreate2(f, path.c_str(), H5T_NATIVE_INT, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(d, 0);
  H5Dclose(d);
  H5Sclose(space);
  H5Fclose(f);
}

TEST(RollerWrite, AGroupOrDatasetThatCannotBeCreatedStops) {
  // The name is taken by something that is not a group: opening it fails and so does
  // creating it.
  struct Case {
    std::string taken, expect;
  };
  const Case cases[] = {{"Dataset", " COULD NOT CREATE DATASET - Dataset\n Press any key to continue.\n"},
                        {"Dataset/Roller_Energy", " COULD NOT CREATE DATASET - Roller_Energy\n Press any key to continue.\n"},
                        {"Dataset/Roller_Stress", " COULD NOT CREATE DATASET - Roller_Stress\n Press any key to continue.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    testsupport::TestTempDir dir;
    RollerGrid r(4, 2, 1.0f, 1.0f, 0.0f);
    const std::string file = (dir.path() / "bay_out.h5").string();
    file_with_a_plain_dataset(file, c.taken);
    r.m.wavemodel.files.xmdf = file;
    r.m.wavemodel.wm_xmdf_output = WaveOutputFiles::model_data;
    r.m.steer.steer_count = 1;
    try {
      roller_write(r.m.steer, r.m.waves, wave_context(r.m));
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_NE(r.out.str().find(c.expect), std::string::npos) << r.out.str();
    EXPECT_EQ(r.out.str().find("BINARY FILE CREATED"), std::string::npos);  // the file was opened
  }
}

}  // namespace
}  // namespace qel
