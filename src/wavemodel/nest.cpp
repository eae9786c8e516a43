// Nested boundaries: the nested spectrum file ("nest.dat" or the spectrum file with the
// parent's points), its text headers with the reset to the last complete time step, and
// the boundary spectra of the child grid from the parent's points.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// Most boundary points per time step: the point list keeps two places for the ends of
// the incident boundary.
constexpr int kMaxNestPoints = 3998;
// Azimuths (deg) at or above kNorthWest and within kNorthEast of 0 lie either side of
// north: the parent's is given a full turn so that the two are compared across it.
constexpr real kNorthWest = 330.0f;
constexpr real kNorthEast = 10.0f;
// A turn of less than this part of a bin moves no energy.
constexpr real kNoPartialShift = 0.01f;
// A boundary cell closer than 5 m to a parent point (squared distance, m^2) takes that
// point's values rather than the weighted mean.
constexpr real kSamePointDist2 = 25.0f;
// A rotation of the parent's spectrum below this (bins) leaves it as it is.
constexpr real kNoRotation = 0.01f;

// One record of a nested file (header line and energy block) read past; false at the end
// of the file or on a value that is not a number (`in_block` tells where it ended).
bool pass_record(const WaveContext& m, ftext::TextInFile& f, bool& in_block) {
  const WaveModelRecord& w = m.wavemodel;
  std::string line;
  in_block = false;
  if (!f.read_line(line)) return false;
  ftext::FreeRecord r(f);
  real x = 0.0f;
  for (int k = 0; k < w.wm_nf * w.wm_nd; ++k)
    if (r.read(x) != ftext::kReadOk) {
      in_block = true;
      return false;
    }
  return true;
}

// Energy block of nf x nd values into e(f, m); false at the end of the file.
bool read_block(const WaveContext& m, ftext::TextInFile& f, Array2<real>& e) {
  const WaveModelRecord& w = m.wavemodel;
  ftext::FreeRecord r(f);
  for (int i = 1; i <= w.wm_nf; ++i)
    for (int j = 1; j <= w.wm_nd; ++j) {
      const int st = r.read(e(i, j));
      if (st == ftext::kReadMissing) return false;
      if (st != ftext::kReadOk) read_error(m, f.name(), r.line(), r.bad_text(), "the energies of a spectrum");
    }
  return true;
}

}  // namespace

int parse_text_header(const std::string& line, double v[8], bool* bad) {
  ftext::FreeReader r(std::string_view(line).substr(0, std::min<std::size_t>(150, line.size())));
  int n = 0;
  if (bad) *bad = false;
  while (n < 8) {
    double x = 0.0;
    const int st = r.read(x);
    if (st != ftext::kReadOk) {
      if (bad) *bad = st != ftext::kReadMissing;
      break;
    }
    v[n++] = x;
  }
  return n;
}

real nest_azimuth_near(real azimuth, real nest_azimuth) {
  if (azimuth >= kNorthWest && std::fabs(nest_azimuth) <= kNorthEast) nest_azimuth += 360.0f;
  if (std::fabs(azimuth) <= kNorthEast && nest_azimuth >= kNorthWest) nest_azimuth -= 360.0f;
  return nest_azimuth;
}

void open_nested_input(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  w.nest_input = false;
  const std::string local = work_path(w, "nest.dat");
  if (file_exists(local)) {
    w.files.spec = local;
    w.nest_input = true;
    say(m, " ");
    say(m, " *** nest.dat FILE FOUND ***");
    say(m, "     Read new nested spectral input file");
    say(m, " ");
  }
  w.wm_ncycle = 0;
  const std::string cycle_file = work_path(w, "nest1.dat");
  if (file_exists(cycle_file)) {
    w.wm_ncycle = read_cycle_file(m, cycle_file, "the nesting steering cycle");
    if (first_cycle_name(w.sim_name)) {
      say(m, "*** Start Steering No.1 Cycle ***");
      w.wm_ncycle = 0;
    }
  }
  if (w.nest_input) write_cycle_file(m, cycle_file, w.wm_ncycle + 1, " *** Modify nest1.dat for correct cycle?");
}

void check_nested_header(const WaveContext& m, const std::string& file, int line) {
  WaveModelRecord& w = m.wavemodel;
  if (w.wm_npts > kMaxNestPoints || w.wm_npts < 1)
    diag_print_error(m.diag, {"Too many boundary points per time step in " + file,
                              "  Line " + std::to_string(line) + ": " + std::to_string(w.wm_npts) +
                                  " points, 1 to " + std::to_string(kMaxNestPoints) + " allowed"});
  w.wm_nest_azimuth = nest_azimuth_near(w.wm_azimuth, w.wm_nest_azimuth);
  w.nest_points.assign(static_cast<std::size_t>(w.wm_npts) + 2, NestPoint{});
}

bool read_nested_header(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  ftext::TextInFile& f = w.in_units[8];
  const int npts = w.wm_npts;
  std::string line;
  bool in_block = false;
  if (w.nest_input) {
    // The cycles done already are passed over; a file that ends first gives its last
    // complete time step again.
    int reset_at = 0;
    for (int c = 1; c <= w.wm_ncycle && reset_at == 0; ++c)
      for (int p = 0; p < npts && reset_at == 0; ++p)
        if (!pass_record(m, f, in_block)) reset_at = c;
    if (reset_at == 0 && !f.read_line(line)) reset_at = w.wm_ncycle + 1;
    // Starting over serves the cycles of a run steered from outside, one spectrum each; a
    // run of its own ends at the end of the file instead of computing its last step for ever.
    if (reset_at > 0 && w.isteer == 0 && w.itms > 1) return false;
    while (reset_at > 0) {
      say(m, " ");
      say(m, free_record({"*** Reset Input Spectrum to No.", reset_at - 1}));
      say(m, " ");
      f.rewind();
      std::string first;
      f.read_line(first);
      {
        ftext::FreeRecord r(f);
        for (int i = 1; i <= w.wm_nf; ++i) need(m, r, f, w.wm_freq_in(i), "the frequencies");
      }
      const int skip = std::max(reset_at - 2, 0);
      int again = 0;
      for (int c = 1; c <= skip && again == 0; ++c)
        for (int p = 0; p < npts && again == 0; ++p)
          if (!pass_record(m, f, in_block)) again = c;
      if (again == 0 && !f.read_line(line)) {
        // Without one complete time step the reset would never end.
        if (skip == 0)
          diag_print_error(m.diag, {"The nested spectrum file " + f.name() + " holds no complete time step",
                                    "  It ends at line " + std::to_string(f.line())});
        again = skip + 1;
      }
      reset_at = again;
    }
  } else {
    for (int c = 1; c <= w.wm_ncycle; ++c)
      for (int p = 0; p < npts; ++p)
        if (!pass_record(m, f, in_block)) {
          if (in_block) say(m, " end of file encountered reading boundary spectrum");
          return false;
        }
    if (!f.read_line(line)) return false;  // the end of the spectra: silent
  }
  // Text form: stamp, wind, peak frequency, water level and point 1 with its height.
  NestPoint& p1 = w.nest_points.front();
  double v[8] = {w.stamp, w.wm_wind_speed, w.wm_wind_dir, w.wm_fpeak, w.wm_tide, p1.x, p1.y, 0.0};
  const int n = parse_text_header(line, v);
  w.stamp = v[0];
  w.wm_wind_speed = static_cast<real>(v[1]);
  w.wm_wind_dir = static_cast<real>(v[2]);
  w.wm_fpeak = static_cast<real>(v[3]);
  w.wm_tide = static_cast<real>(v[4]);
  p1.x = static_cast<real>(v[5]);
  p1.y = static_cast<real>(v[6]);
  p1.h = static_cast<real>(v[7]);
  if (n == 8)
    split_stamp(w, w.stamp);
  else
    say(m, " *** Incomplete spectrum header, previous stamp kept: " + line);
  return true;
}

void shift_bins(std::vector<real>& e, int first, int last, real d) {
  // Whole bins, toward zero; a turn of more bins than the row holds puts everything at
  // one end, so a huge one (from azimuths far beyond a turn) is held where it converts.
  const int n = static_cast<int>(std::clamp(d, -kBinShiftLimit, kBinShiftLimit));
  if (n != 0) {
    std::vector<real> t(e.size(), 0.0f);
    for (int j = first; j <= last; ++j) t[static_cast<std::size_t>(std::clamp(j + n, first, last))] += e[static_cast<std::size_t>(j)];
    for (int j = first; j <= last; ++j) e[static_cast<std::size_t>(j)] = t[static_cast<std::size_t>(j)];
  }
  const real p = d - static_cast<real>(n);
  if (std::fabs(p) < kNoPartialShift) return;
  std::vector<real> t(e);
  auto at = [&](int j) { return e[static_cast<std::size_t>(j)]; };
  if (p > 0.0f) {
    t[static_cast<std::size_t>(first)] = (1.0f - p) * at(first);
    for (int j = first + 1; j <= last; ++j) t[static_cast<std::size_t>(j)] = p * at(j - 1) + (1.0f - p) * at(j);
  } else {
    const real s = -p;
    for (int j = first; j <= last - 1; ++j) t[static_cast<std::size_t>(j)] = (1.0f - s) * at(j) + s * at(j + 1);
    t[static_cast<std::size_t>(last)] = (1.0f - s) * at(last);
  }
  for (int j = first; j <= last; ++j) e[static_cast<std::size_t>(j)] = t[static_cast<std::size_t>(j)];
}

void boundary_cell_weights(const std::vector<NestPoint>& pts, real px, real py, real& factor, real& offset) {
  real se = 0.0f, sd = 0.0f, sw = 0.0f;
  bool near = false;
  for (const NestPoint& p : pts) {
    const real d2 = (px - p.x) * (px - p.x) + (py - p.y) * (py - p.y);
    if (d2 < kSamePointDist2) {  // the last such point wins
      factor = p.e;
      offset = p.dir;
      near = true;
    }
    if (near) continue;
    se += p.e / d2;
    sd += p.dir / d2;
    sw += 1.0f / d2;
  }
  if (near) return;
  factor = se / sw;
  offset = sd / sw;
}

bool nested_boundary(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const bool second = w.ipass == 2 && w.wave2_open;
  ftext::TextInFile& f = w.in_units[second ? 24 : 8];
  const int npts = w.ipass == 2 ? w.wm_npts2 : w.wm_npts;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nfw = w.wm_nfw;
  if (static_cast<int>(w.nest_points.size()) < npts + 2) w.nest_points.resize(static_cast<std::size_t>(npts) + 2);
  std::vector<NestPoint>& pt = w.nest_points;
  Array2<real>& e = w.wm_ein;
  // Energy, and sums of E sin and E cos, of a spectrum over the window.
  auto sums = [&](const Array2<real>& s, real& en, real& ss, real& cc) {
    en = ss = cc = 0.0f;
    for (int j = jd1; j <= jd2; ++j)
      for (int i = 1; i <= nfw; ++i) {
        en += s(i, j);
        ss += s(i, j) * w.wm_sind(j);
        cc += s(i, j) * w.wm_cosd(j);
      }
  };
  real S, C;
  sums(e, pt[0].e, S, C);
  pt[0].dir = std::atan2(S, C);
  Array2<real>& work = w.nest_work;
  work.assign(e.size1(), e.size2(), 0.0f);
  for (int k = 2; k <= npts; ++k) {
    NestPoint& p = pt[static_cast<std::size_t>(k - 1)];
    std::string line;
    if (!f.read_line(line)) return false;  // the end of the spectra: silent
    double v[8] = {w.nest_last[0], w.nest_last[1], w.nest_last[2], w.nest_last[3], w.nest_last[4], p.x, p.y, 0.0};
    const int n = parse_text_header(line, v);
    for (int q = 0; q < 5; ++q) w.nest_last[q] = v[q];
    p.x = static_cast<real>(v[5]);
    p.y = static_cast<real>(v[6]);
    p.h = static_cast<real>(v[7]);
    if (n == 8) {
      split_stamp(w, v[0]);
      if (w.wm_spec_lead < 1)
        w.wm_spec_index = std::max<long long>({(long long)w.itms, w.wm_spec_index, (long long)w.iidate});
    } else {
      say(m, " *** Incomplete spectrum header, previous stamp kept: " + line);
    }
    w.wm_wind_speed = std::max(w.wm_wind_speed, static_cast<real>(v[1]));
    w.wm_fpeak = w.ipass == 2 ? static_cast<real>(v[3]) : std::min(w.wm_fpeak, static_cast<real>(v[3]));
    w.wm_tide = std::max(w.wm_tide, static_cast<real>(v[4]));
    work.fill(0.0f);
    if (!read_block(m, f, work)) {
      say(m, " end of file encountered reading boundary spectrum");
      return false;
    }
    if (w.wm_fast == WaveFastMode::grouped) {
      // Grouped as fast mode grouped point 1.
      const int np = w.wm_dir_last, gsz = w.wm_nd / np;
      for (int j = 1; j <= w.wm_nd; ++j) {
        const int jp = (j - 1) / gsz + 1;
        if (jp > np) break;
        for (int i = 1; i <= work.size1(); ++i) work(i, jp) = (j - 1) % gsz == 0 ? work(i, j) : work(i, jp) + work(i, j);
      }
      const real scale = static_cast<real>(np + 1) / static_cast<real>(w.wm_nd + 1);
      for (int i = 1; i <= work.size1(); ++i)
        for (int j = 1; j <= np; ++j) work(i, j) *= scale;
    }
    for (int j = jd1; j <= jd2; ++j)
      for (int i = 1; i <= nfw; ++i) e(i, j) += work(i, j);
    real sk, ck;
    sums(work, p.e, sk, ck);
    p.dir = std::atan2(sk, ck);
    S += sk;
    C += ck;
  }
  // Average spectrum, and each point's energy and direction against the mean.
  const real dm = std::atan2(S, C);
  for (int j = jd1; j <= jd2; ++j)
    for (int i = 1; i <= nfw; ++i) e(i, j) /= static_cast<real>(npts);
  real em = 0.0f, h2 = 0.0f;
  for (int k = 0; k < npts; ++k) {
    pt[static_cast<std::size_t>(k)].dir = (pt[static_cast<std::size_t>(k)].dir - dm) / w.wm_dtheta;
    em += pt[static_cast<std::size_t>(k)].e;
    h2 += pt[static_cast<std::size_t>(k)].h * pt[static_cast<std::size_t>(k)].h;
  }
  em /= static_cast<real>(npts);
  // Points without energy: every point counts alike.
  for (int k = 0; k < npts; ++k) pt[static_cast<std::size_t>(k)].e = em > 0.0f ? pt[static_cast<std::size_t>(k)].e / em : 1.0f;
  w.wm_hs_cap = std::sqrt(h2 / static_cast<real>(npts));
  // The two ends of the incident boundary take the values of their nearest file point.
  const real ly = w.grid_len_y, lx = w.grid_len_x, sa = w.wm_sin_azimuth, ca = w.wm_cos_azimuth;
  NestPoint& e1 = pt[static_cast<std::size_t>(npts)];
  NestPoint& e2 = pt[static_cast<std::size_t>(npts) + 1];
  e1.x = w.wm_x0;
  e1.y = w.wm_y0;
  e2.x = w.wm_x0 - ly * sa;
  e2.y = w.wm_y0 + ly * ca;
  for (NestPoint* end : {&e1, &e2}) {
    auto d2 = [&](const NestPoint& p) { return (p.x - end->x) * (p.x - end->x) + (p.y - end->y) * (p.y - end->y); };
    end->e = pt[0].e;
    end->dir = pt[0].dir;
    const real d1 = d2(pt[0]);
    for (int k = 1; k < npts; ++k)
      if (d2(pt[static_cast<std::size_t>(k)]) < d1) {
        end->e = pt[static_cast<std::size_t>(k)].e;
        end->dir = pt[static_cast<std::size_t>(k)].dir;
      }
  }
  // Factor and direction offset of every cell of the incident boundary.
  const int nj = w.grid_nj;
  std::vector<NestPoint> used(pt.begin(), pt.begin() + npts + 2);
  real s = w.ipass == 2 ? ly + w.wm_dy(nj) : 0.0f;
  for (int j = 1; j <= nj; ++j) {
    real px, py;
    if (w.ipass == 2) {
      s -= w.wm_dy(nj + 1 - j);
      px = w.wm_x0 + lx * ca - s * sa;
      py = w.wm_y0 + lx * sa + s * ca;
    } else {
      if (j > 1) s += w.wm_dy(j - 1);
      px = w.wm_x0 - s * sa;
      py = w.wm_y0 + s * ca;
    }
    boundary_cell_weights(used, px, py, w.wm_bnd_factor(j), w.wm_bnd_offset(j));
  }
  // The parent's spectrum turned onto the child's axes.
  real da = w.wm_nest_azimuth - w.wm_azimuth;
  w.wm_wind_dir += da;
  if (da > 360.0f) da -= 360.0f;
  if (da < -360.0f) da += 360.0f;
  const int nb = w.wm_fast == WaveFastMode::grouped ? w.wm_dir_last : w.wm_nd;
  const real r = static_cast<real>(nb + 1) * da / 180.0f;
  if (std::fabs(r) >= kNoRotation) {
    say(m, " ");
    say(m, free_record({"Child Grid total rotation bin(s) =", static_cast<int>(std::lround(r))}));
    say(m, " ");
    std::vector<real> row(static_cast<std::size_t>(e.size2()) + 1, 0.0f);
    for (int i = 1; i <= nfw; ++i) {
      for (int j = jd1; j <= jd2; ++j) row[static_cast<std::size_t>(j)] = e(i, j);
      shift_bins(row, jd1, jd2, r);
      for (int j = jd1; j <= jd2; ++j) e(i, j) = row[static_cast<std::size_t>(j)];
    }
  }
  return true;
}

}  // namespace qel::wm
