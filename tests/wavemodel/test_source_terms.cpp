// Source and sink terms of the row system against their formulas: the diagonal of one
// unknown with and without each term, on a flat bed of 10 m whose kinematics are those of
// still water (phase and group speed and wave number from the dispersion relation).
#include <gtest/gtest.h>

#include <cmath>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/dispersion.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {
namespace {

// A 20 by 5 flat bed is run once through the program, then one column's row system is rebuilt on
// demand with chosen inputs. The model is shared by every call of diagonal, so an input changed by
// one case stays until something sets it again. The tests compare two diagonals that differ in one
// term, so the rest of the coefficient cancels.
struct Flat {
  testsupport::WaveRun r;
  WaveModelRecord& w() { return r.m->wavemodel; }
  static constexpr int i = 10, j = 3, bin = 18;
  double omega = 0, k = 0, c = 0, cg = 0, g = 9.806, h = 10.0;
  Flat() {
    testsupport::write_beach(r, {});
    r.write("beach.opt", "0 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 1 0 1 0 0\n");  // ADI
    r.write("beach.dep", testsupport::beach_depths(20, 5, 10.0, 0.0));
    r.write("beach.spc", testsupport::beach_spectrum({20.0}));
    EXPECT_EQ(r.run_program(), 0) << r.console().substr(0, 2000);
    const WaveModelRecord& m = w();
    omega = 2.0 * M_PI * m.wm_freq(m.wm_nfw);
    real cr, cgr, sr, kr;
    wave_dispersion_current(0.0f, static_cast<real>(h), 0.0f, 0.0f, static_cast<real>(omega), cr, cgr, sr, kr);
    k = kr;
    c = cr;
    cg = cgr;
  }
  // The diagonal of (cell j, bin) in the system of the last frequency of column i, after
  // `set` has put the inputs in place (the row solve first builds the kinematics).
  template <class F>
  double diagonal(F set) {
    WaveModelRecord& m = w();
    wm::wave_row_solve(wave_context(*r.m), i, m.wm_ncol_open);
    // These defaults go in after the row solve and before set, so a case can override them, as the
    // nonlinear one does with the period (5 s for 10 s).
    m.wm_backward_pass = m.wm_no_breaking = false;
    m.wm_hpass(i - 1, j) = 0.4f;  // Hprev
    m.row_hs(j) = 0.05f;          // no breaking
    m.wm_row_href(j) = 0.5f;
    m.row_peakdir(j) = 0.0f;
    m.wm_period(i - 1, j) = 10.0f;
    for (int b = m.wm_dir_first; b <= m.wm_dir_last; ++b) m.row_act(j, b) = 0.0f;
    set(m);
    const int nf = m.wm_nfw;
    wm::wave_source_terms(wave_context(*r.m), i, 1, 5, m.wm_freq(nf), m.wm_df(nf), nf, m.wm_ncol_open);
    const int nd = m.wm_dir_last - m.wm_dir_first + 1;
    // Unknowns run bin by bin within a cell, from 1, and slot 0 is the diagonal. Cell 3 and bin 18
    // give 2 nd + 18, which is 88 with 35 bins.
    return m.sys.coef[(j - 1) * nd + (bin - m.wm_dir_first) + 1][0];
  }
};

TEST(WaveSourceTerms, BottomFrictionWhitecappingWindAndNonlinearTransfer) {
  Flat t;
  WaveModelRecord& w = t.w();
  ASSERT_EQ(w.wm_dir_first, 1);
  const double omega = t.omega, k = t.k, c = t.c, cg = t.cg, g = t.g, h = t.h;
  const double dth = w.wm_dtheta, df = w.wm_df(w.wm_nfw), kh = k * h;
  const double theta = w.wm_theta(Flat::bin);
  // Each case calls this before its own change, because diagonal does not reset wind, friction or
  // the nonlinear option. Without it the friction of 0.05 would carry over into the later cases.
  auto calm = [](WaveModelRecord& m) {
    m.wm_wind_speed = 0.005f;
    m.wm_wind_dir = 0.0f;
    m.opt.nonln = WaveNonlinear::off;
    m.wm_fric.fill(0.0f);
  };
  const double base = t.diagonal(calm);
  {
    SCOPED_TRACE("bottom friction: phi B fb / sinh^2(kh)");
    const double d = t.diagonal([&](WaveModelRecord& m) {
      calm(m);
      m.wm_fric(Flat::i, Flat::j) = 0.05f;
    });
    const double want = 0.4 / std::sqrt(h) * omega * omega / (2.0 * std::sqrt(g)) * 0.05 / std::pow(std::sinh(kh), 2);
    // A sink raises the diagonal, hence d - base here; wind input lowers it and is compared as
    // base - d.
    EXPECT_NEAR(d - base, want, 1e-3 * want);
  }
  {
    SCOPED_TRACE("whitecapping of action N = 2 under a breath of wind");
    const double n = 2.0, ww = 0.05;
    const double d = t.diagonal([&](WaveModelRecord& m) {
      calm(m);
      m.wm_wind_speed = static_cast<real>(ww);
      m.row_act(Flat::j, Flat::bin) = static_cast<real>(n);
    });
    const double s2 = 0.01 * std::pow(omega, 3.5) / (g * dth * df);
    // The steepness goes with the root of N and is raised to 1.5 below, so the term grows as N to
    // the 0.75: doubling N gives about 1.68 times as much.
    const double a = 2.0 * std::sqrt(omega * n) / c;
    const double cosd = std::cos(0.0 - theta);
    const double want = cg * s2 *
                        std::min(2.0, (1.0 + 0.3 * ww) / std::sqrt(ww * ww + 2.0 * ww * cg * cosd + cg * cg + 0.1)) /
                        std::tanh(kh) * std::pow(a, 1.5) / (1.0 + 5.0 * std::tanh(0.5));
    // The reference has the same light wind but no action, so whatever the wind alone adds to the
    // diagonal cancels.
    const double base2 = t.diagonal([&](WaveModelRecord& m) {
      calm(m);
      m.wm_wind_speed = static_cast<real>(ww);
    });
    EXPECT_NEAR(d - base2, want, 1e-3 * want);
  }
  {
    SCOPED_TRACE("wind input of 20 m/s along the bin");
    const double ws = 20.0;
    // The action stays zero, so whitecapping vanishes and the difference is wind input alone.
    const double d = t.diagonal([&](WaveModelRecord& m) {
      calm(m);
      m.wm_wind_speed = static_cast<real>(ws);
    });
    const double s1 = 2e-5 * omega * omega / (g * dth * 0.03);
    // At column 10 the factor is tanh(50), which is 1 in double precision.
    const double wr = ws * std::tanh(50.0 * Flat::i / 10.0);
    const double wv = wr * std::cos(0.0 - theta) - cg;
    // Still-water group speed cannot exceed sqrt(g h), about 9.9 m/s, so rho is above 2 and its
    // logarithm positive.
    const double rho = ws / cg;
    const double q = std::pow(std::cos((0.0 - theta) / 2.0), 2);
    const double beta =
        s1 * wv * std::log10(rho) / rho * std::pow(q, 5.0) / (0.8 + 0.5 * (1.0 - std::tanh(h / 5.0)) + 3.0 * std::tanh(0.5));
    EXPECT_GT(beta, 0.0);
    EXPECT_NEAR(base - d, beta, 1e-3 * beta);
  }
  {
    SCOPED_TRACE("nonlinear transfer across frequencies (uniform action: none across directions)");
    const double n0 = 0.5, em = 3.0, e0 = 2.0, tper = 5.0;
    auto set = [&](WaveModelRecord& m, int nonln) {
      calm(m);
      m.opt.nonln = WaveNonlinear(nonln);
      m.wm_period(Flat::i - 1, Flat::j) = static_cast<real>(tper);
      for (int b = m.wm_dir_first; b <= m.wm_dir_last; ++b) m.row_act(Flat::j, b) = static_cast<real>(n0);
      m.row_spec(Flat::j, m.wm_nfw - 1, Flat::bin) = static_cast<real>(em);
      m.row_spec(Flat::j, m.wm_nfw, Flat::bin) = static_cast<real>(e0);
    };
    // Both runs keep the same action, spectrum and period, so only the option differs and
    // whitecapping of the action cancels.
    const double off = t.diagonal([&](WaveModelRecord& m) { set(m, 0); });
    const double on = t.diagonal([&](WaveModelRecord& m) { set(m, 1); });
    // The period of 5 s matters: at 10 s this ratio would halve and its twelfth power fall by
    // 4096.
    const double rt = 2.0 * M_PI / (tper * omega);
    // The smaller limit counts: the depth gives tanh(0.01), about 0.01, and the other is lower
    // while the cosh stays under about 62.
    const double b = std::min(std::tanh((h / 100.0) * (h / 100.0)), std::cosh(std::min(h * omega * omega / g, 9.424)) / 6200.0);
    const double qnl = std::pow(std::min(10.0, rt), 12.0) * b * b;
    const double af = std::pow(omega, 5.0) / (2.0 * 4.0 * M_PI * M_PI * std::pow(df, 4.0) * g);
    const double nr = cg / c;
    // The bracket is 0 - 27 - 16 = -43, so tf is negative and raises the diagonal by -tf.
    const double tf = af * qnl * k * k * k * std::pow(nr, 5.0) * (0.0 - em * em * em - 2.0 * e0 * e0 * e0) / (n0 + 1e-10);
    EXPECT_LT(tf, 0.0);
    EXPECT_NEAR(on - off, -tf, 1e-3 * std::fabs(tf));
  }
}

}  // namespace
}  // namespace qel
