// Per-spectrum output step: the result fields assembled from the view passes, turned to
// the user's frame, the level field with the run-up rules, and the text field files
// (wave field, breaking, radiation stress, set-up).
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// Level field with set-up (m): a cell left at level 0 that a wave higher than kReachHeight
// reaches, from an incident sea higher than the cell's depth, is flooded to half that
// height; a cell without set-up whose wave is below kNoLevelShare of the incident height
// takes no level.
constexpr real kReachHeight = 0.001f;
constexpr real kNoLevelShare = 0.25f;
// Run-up rule: an inner cell with a set-up above kRunupSetup (m) has its level raised to
// kRunupPerSetup times the set-up, unless its wave is below kNoWaveHeight (m) or, on an edge
// row, the cells around it are all wet to kRunupSetup.
constexpr real kRunupSetup = 0.01f;
constexpr real kRunupPerSetup = 2.5f;
constexpr real kNoWaveHeight = 0.00001f;
// Levels below this (m) are no level: the tide is not added to them.
constexpr real kNoLevel = 1e-7f;
// Keeps the energy-weighted period of the two view passes finite where both are calm (m^2).
constexpr real kPeriodWeightGuard = 1e-10f;
// Lowest direction the field files carry in the unturned frame of a single view (deg).
constexpr real kLowestDirection = -99.9f;
// A set-up level below this (m) is that of the water: the direction written beside it is
// turned back to where the waves come from.
constexpr real kWaterLevelMax = 90.0f;

// The stamp line of setup.wav: (I8,I10) for a date stamp with a large index, else (I7,I6)
// also for an index stamp; a free-format cycle number in an externally steered run.
std::string setup_stamp(const WaveModelRecord& w) {
  using ftext::FormatValue;
  if (w.isteer == 1 && w.wm_spec_index < 10000) return free_record({w.iidate});
  if (w.wm_spec_lead >= 1 && w.wm_spec_index > 9999)
    return ftext::format_record("(I8,I10)", {FormatValue(w.wm_spec_lead), FormatValue(w.wm_spec_index)})[0];
  return ftext::format_record("(I7,I6)", {FormatValue(w.wm_spec_lead / 10),
                                          FormatValue((w.wm_spec_lead % 10) * 100000 + w.wm_spec_index)})[0];
}

// One user row j of a local field, i = 1..ni in order.
template <class T>
void user_row(const WaveModelRecord& w, const Array2<T>& f, int j, std::vector<T>& row) {
  row.resize(static_cast<std::size_t>(w.grid_ni));
  for (int i = 1; i <= w.grid_ni; ++i) {
    int a, b;
    user_to_local(w, i, j, a, b);
    row[static_cast<std::size_t>(i - 1)] = f(a, b);
  }
}

void write_block(WaveModelRecord& w, std::ofstream& out, const Array2<real>& f, std::string_view layout) {
  std::vector<real> row;
  for (int j = w.grid_nj; j >= 1; --j) {
    user_row(w, f, j, row);
    put(out, ftext::format_reals(layout, w.grid_ni, row.data()));
  }
}


// Values of a fixed-width record layout of 16 values per line, read back field by field.
bool read_fixed(ftext::TextInFile& f, int width, int n, std::vector<real>& v) {
  v.assign(static_cast<std::size_t>(n), 0.0f);
  std::string line;
  for (int k = 0; k < n; ++k) {
    if (k % 16 == 0 && !f.read_line(line)) return false;
    const std::size_t at = static_cast<std::size_t>(k % 16) * static_cast<std::size_t>(width);
    float x = 0.0f;
    ftext::FreeReader r(at < line.size() ? std::string_view(line).substr(at, static_cast<std::size_t>(width)) : "");
    if (r.read(x) != ftext::kReadOk) return false;
    v[static_cast<std::size_t>(k)] = x;
  }
  return true;
}

// The level field: the water level plus half the wave height; with set-up output also
// the run-up rules at the wet edge, and the file that carries view pass 1 over to pass 2.
void level_field(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  Array2<real>& lev = w.level;
  Array2<real>& et = w.wm_etaw;
  lev.fill(0.0f);
  const real tide = w.wm_tide;
  if (o.irs < WaveStresses::setup) {
    for (int a = 1; a <= nil; ++a)
      for (int b = 1; b <= njl; ++b)
        lev(a, b) = 0.5f * w.wm_height(a, b) + et(a, b) + (o.irunup == WaveRunup::output ? 0.0f : tide);
    return;
  }
  if (o.obs != WaveObservations::heights && w.ipass != 1 && o.ixmdf == WaveOutputFiles::text)
    if (std::ofstream* f = out_unit(w, 98)) put(*f, setup_stamp(w));
  const std::string scratch = work_path(w, "setup.dat");
  ftext::TextInFile back;
  if (w.ipass == 2) {
    if (!back.open(scratch)) diag_print_error(m.diag, {"Could not open the set-up file of view pass 1 " + scratch});
    std::string first;
    double v = 0.0;
    ftext::FreeRecord r(back);
    need(m, r, back, v, "the stamp of the set-up file");
    w.wm_spec_index = static_cast<long long>(std::fmod(v, kStampSplit));
    w.wm_spec_lead = static_cast<long long>(v / kStampSplit);
  }
  const int NI = w.grid_ni, NJ = w.grid_nj;
  const real hs0 = w.wm_hs0;
  for (int b = 1; b <= njl; ++b)
    for (int a = 1; a <= nil; ++a) {
      int I = a, J = b;
      switch (w.imod) {
        case WaveFrameTurn::none: break;
        case WaveFrameTurn::quarter: I = NI + 1 - b; J = a; break;
        case WaveFrameTurn::half: I = NI + 1 - a; J = NJ + 1 - b; break;
        case WaveFrameTurn::three_quarters: I = b; J = NJ + 1 - a; break;
      }
      const real s = et(a, b), H = w.wm_height(a, b);
      const real d = std::max(kHighestLand, w.wm_still(I, J));
      real oo = s;
      if (s == 0.0f && H > kReachHeight && hs0 > w.wm_hloc(a, b)) {
        oo = 0.5f * H;
        et(a, b) = w.wm_hloc(a, b) = 0.5f * H;
      }
      real mm = 0.5f * H + oo;
      if (oo == 0.0f && H < kNoLevelShare * hs0) mm = 0.0f;
      if (o.irs >= WaveStresses::setup && s > kRunupSetup && a != 1 && a != nil) {
        et(a, b) = s;
        bool rule = true;
        if (b == 1 || b == njl) {
          const int side = b == 1 ? std::min(b + 1, njl) : std::max(b - 1, 1);
          if (w.wm_celltype(a + 1, b) == WaveCellType::lateral)
            rule = false;
          else if (et(a + 1, b) >= kRunupSetup && et(a - 1, b) >= kRunupSetup && et(a, side) >= kRunupSetup)
            rule = false;
        } else if (H <= kNoWaveHeight) {
          mm = 0.0f;
          rule = false;
        }
        if (rule) mm = std::max(kRunupPerSetup * s, mm);
      }
      if (tide + oo + d < 0.0f && w.wm_hloc(a, b) > 0.0f) {
        oo = w.wm_hloc(a, b) - tide - d;
        et(a, b) = oo;
      }
      if (mm < kNoLevel || o.irunup == WaveRunup::output) {
        lev(a, b) = mm;
      } else {
        et(a, b) = oo + tide;
        lev(a, b) = mm + tide;
      }
    }
  if (w.ipass == 1) {
    std::ofstream f(scratch, std::ios::trunc);
    if (!f) diag_print_error(m.diag, {"Could not write the set-up file of view pass 1 " + scratch});
    const long long stamp = w.isteer == 1 && w.wm_spec_index < 10000 ? w.iidate : w.wm_spec_index;
    f << " " << stamp << "\n";
    std::vector<real> col(static_cast<std::size_t>(njl));
    auto block = [&](auto value, std::string_view layout) {
      for (int a = nil; a >= 1; --a) {
        for (int b = njl; b >= 1; --b) col[static_cast<std::size_t>(njl - b)] = value(a, b);
        put(f, ftext::format_reals(layout, njl, col.data()));
      }
    };
    block([&](int a, int b) { return et(a, b); }, "(16F7.3)");
    block([&](int a, int b) { return lev(a, b); }, "(16F9.4)");
    block([&](int a, int b) { return static_cast<real>(w.wm_ibr(a, b)); }, "(16F6.0)");
  } else if (w.ipass == 2) {
    std::vector<real> v;
    auto merge = [&](int width, auto apply) {
      for (int a = 1; a <= nil; ++a) {
        if (!read_fixed(back, width, njl, v))
          diag_print_error(m.diag, {"Could not read the set-up file of view pass 1 " + scratch,
                                    "  Line " + std::to_string(back.line())});
        for (int b = 1; b <= njl; ++b) apply(a, b, v[static_cast<std::size_t>(b - 1)]);
      }
    };
    merge(7, [&](int a, int b, real x) { et(a, b) = std::max(x, et(a, b)); });
    merge(9, [&](int a, int b, real x) { lev(a, b) = std::max(x, lev(a, b)); });
    merge(6, [&](int a, int b, real x) {
      if (static_cast<real>(w.wm_ibr(a, b)) < std::round(x)) w.wm_ibr(a, b) = 1;
    });
  }
}

// A free-format record of reals, one per row.
std::string free_reals(const std::vector<real>& v) {
  std::string s;
  for (real x : v) s += " " + free_real(x);
  return s;
}

}  // namespace

std::string field_stamp_line(const WaveModelRecord& w) {
  using ftext::FormatValue;
  if (w.wm_spec_lead >= 1) {
    if (w.wm_spec_index > 9999)
      return ftext::format_record("(I8,I5)", {FormatValue(w.wm_spec_lead), FormatValue(w.wm_spec_index)})[0];
    return ftext::format_record("(I7,I6)", {FormatValue(w.wm_spec_lead / 10),
                                            FormatValue((w.wm_spec_lead % 10) * 100000 + w.wm_spec_index)})[0];
  }
  return ftext::format_record("(I8)", {FormatValue(w.wm_spec_index)})[0];
}

std::string wav_stamp_line(const WaveModelRecord& w) {
  if (w.isteer == 1 && w.wm_spec_index < 10000) return free_record({w.iidate});
  if (w.wm_spec_lead >= 1) return field_stamp_line(w);
  return ftext::format_record("(1X,I8)", {ftext::FormatValue(w.wm_spec_index)})[0];
}

namespace {

// The height of the step (m): the pass's own height with the backward-reflected component
// or, in view pass 2, with the height of view pass 1 (directions and periods then weighted
// by energy).
void assemble_heights(WaveModelRecord& w) {
  const WaveOptions& o = w.opt;
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  const real d2r = w.pi / 180.0f;
  for (int i = 1; i <= nil; ++i)
    for (int j = 1; j <= njl; ++j) {
      const real h = w.wm_hpass(i, j);
      if (w.wm_refl_bwd_on) {
        const real th = w.wm_dir(i, j) * d2r, ww = w.wm_hcomp(i, j), ph = w.wm_dcomp(i, j) * d2r;
        w.wm_dir(i, j) = std::atan2(h * std::sin(th) + ww * std::sin(ph), h * std::cos(th) + ww * std::cos(ph)) / d2r;
      }
      if (o.iview == WaveView::half) {
        w.wm_height(i, j) = h + w.wm_hcomp(i, j);
      } else if (w.ipass == 2) {
        const int ii = nil + 1 - i, jj = njl + 1 - j;
        const real ww = w.wm_hcomp(ii, jj), t1 = w.wm_tcomp(ii, jj), ph = w.wm_dcomp(ii, jj) + w.pi;
        const real t2 = w.wm_period(i, j), th = w.wm_dir(i, j) * d2r;
        w.wm_height(i, j) = std::sqrt(h * h + ww * ww);
        w.wm_dir(i, j) = std::atan2(h * h * std::sin(th) + ww * ww * std::sin(ph),
                                    h * h * std::cos(th) + ww * ww * std::cos(ph)) / d2r;
        w.wm_period(i, j) = (t2 * h * h + t1 * ww * ww) / (h * h + kPeriodWeightGuard + ww * ww);
      } else {
        w.wm_height(i, j) = h;
      }
    }
}

// Block cells of the first column (listed in block.dat) carry no height.
void clear_block_heights(WaveModelRecord& w) {
  if (!w.wm_block_found) return;
  ftext::TextInFile f;
  if (!f.open(work_path(w, "block.dat"))) return;
  const int njl = w.wm_nj_loc;
  int n = 0;
  {
    ftext::FreeRecord r(f);
    r.read(n);
  }
  for (int k = 0; k < n; ++k) {
    ftext::FreeRecord r(f);
    int i = 0, j = 0;
    if (r.read(i) != ftext::kReadOk || r.read(j) != ftext::kReadOk) break;
    if (i == 1 && j >= 1 && j <= njl) w.wm_height(1, j) = 0.0f;
  }
}

// A laterally uniform case (no current, wind direction 0, no backward reflection, no block
// cells or land): every row takes the middle row's values, column by column up to the
// first column whose depths vary along it.
void fill_uniform_rows(WaveModelRecord& w) {
  const WaveOptions& o = w.opt;
  if (!(o.icur <= WaveCurrent::none && w.wm_wind_dir == 0.0f && o.iarkr == WaveReflection::none &&
        !w.wm_block_found && w.wm_land.empty()))
    return;
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  const int mid = std::max(1, njl / 2);
  for (int i = 1; i <= nil - 1; ++i) {
    if (w.wm_col_vary2(i) == 1) break;
    for (int j = 1; j <= njl; ++j) {
      w.wm_height(i, j) = w.wm_height(i, mid);
      w.wm_period(i, j) = w.wm_period(i, mid);
      w.wm_dir(i, j) = w.wm_dir(i, mid);
      if (o.ibk == WaveBreakingOutput::index) w.wm_ibr(i, j) = w.wm_ibr(i, mid);
      if (o.ibk >= WaveBreakingOutput::dissipation) w.wm_dissip(i, j) = w.wm_dissip(i, mid);
      if (o.irs > WaveStresses::none && !(i + 2 <= nil && w.wm_col_vary3(i) == 1)) {
        w.wm_forcex(i, j) = w.wm_forcex(i, mid);
        w.wm_forcey(i, j) = w.wm_forcey(i, mid);
      }
    }
  }
}

// The breaking dissipation file (unit 17) and the radiation stress file (unit 18), in
// the user's rows; the stress components are turned to the user's frame here, because
// the stored directions are not turned yet.
void write_dissipation_and_stress(WaveModelRecord& w) {
  const WaveOptions& o = w.opt;
  if (w.ipass == 1 || o.ixmdf != WaveOutputFiles::text) return;
  if (o.ibk >= WaveBreakingOutput::dissipation) {
    if (std::ofstream* f = out_unit(w, 17)) {
      put(*f, field_stamp_line(w));
      std::vector<real> row;
      for (int j = w.grid_nj; j >= 1; --j) {
        user_row(w, w.wm_dissip, j, row);
        put(*f, free_reals(row));
      }
    }
  }
  if (o.obs != WaveObservations::heights && o.irs > WaveStresses::none) {
    if (std::ofstream* f = out_unit(w, 18)) {
      put(*f, field_stamp_line(w));
      for (int j = w.grid_nj; j >= 1; --j) {
        std::string s;
        for (int i = 1; i <= w.grid_ni; ++i) {
          int a, b;
          user_to_local(w, i, j, a, b);
          const real fx = w.wm_forcex(a, b), fy = w.wm_forcey(a, b);
          real p = fx, q = fy;
          switch (w.imod) {
            case WaveFrameTurn::none: break;
            case WaveFrameTurn::quarter: p = -fy; q = fx; break;
            case WaveFrameTurn::half: p = -fx; q = -fy; break;
            case WaveFrameTurn::three_quarters: p = fy; q = -fx; break;
          }
          s += " " + free_real(p) + " " + free_real(q);
        }
        put(*f, s);
      }
    }
  }
}

// Directions (mean, swell and sea) turned from the computing frame to the user's
// (degrees); a single view of the unturned frame keeps them above kLowestDirection.
void turn_directions(WaveModelRecord& w) {
  const WaveOptions& o = w.opt;
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  const real s = static_cast<real>(frame_turn_degrees(w.imod));
  const bool swell_turns = parts_turn_with_pass(o.iwet);
  for (int i = 1; i <= nil; ++i)
    for (int j = 1; j <= njl; ++j) {
      real& d = w.wm_dir(i, j);
      real& ds = w.wm_dswell(i, j);
      real& dw = w.wm_dsea(i, j);
      if (w.imod == WaveFrameTurn::none) {
        if (o.iview == WaveView::half) {
          d = std::max(kLowestDirection, d);
          ds = std::max(kLowestDirection, ds);
          dw = std::max(kLowestDirection, dw);
        }
      } else if (o.iview != WaveView::half) {
        d += s;
        if (swell_turns) {
          ds += s;
          dw += s;
        }
      } else {
        d = std::max(kLowestDirection, d + s);
        ds = std::max(kLowestDirection, swell_turns ? ds + s : ds);
        dw = std::max(kLowestDirection, swell_turns ? dw + s : dw);
      }
    }
}

// The text field files of the step: breaking flags (unit 17), the wave field (unit 66),
// total.wav, swell.wav and sea.wav as iwet selects them, and the set-up file (unit 98).
void write_field_files(WaveModelRecord& w) {
  const WaveOptions& o = w.opt;
  if (o.ixmdf != WaveOutputFiles::text) return;
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  if (o.ibk == WaveBreakingOutput::index) {
    if (std::ofstream* f = out_unit(w, 17)) {
      put(*f, field_stamp_line(w));
      std::vector<int> row;
      for (int j = w.grid_nj; j >= 1; --j) {
        user_row(w, w.wm_ibr, j, row);
        put(*f, ftext::format_ints("(16I5)", w.grid_ni, row.data()));
      }
    }
  }
  if (std::ofstream* f = out_unit(w, 66)) {
    put(*f, field_stamp_line(w));
    write_block(w, *f, w.wm_height, "(16F7.3)");
    write_block(w, *f, w.wm_period, w.wm_dmax >= 1.0f ? "(16F5.1)" : "(16F7.3)");
    write_block(w, *f, w.wm_dir, "(16F6.1)");
  }
  if (o.iwet < WaveWetting::none) {
    struct Wav {
      int unit;
      bool on;
      const Array2<real>*h, *t, *d;
    };
    const Wav wavs[] = {{95, o.iwet != WaveWetting::split_parts, &w.wm_height, &w.wm_period, &w.wm_dir},
                        {96, o.iwet != WaveWetting::split_total, &w.wm_hswell, &w.wm_tswell, &w.wm_dswell},
                        {97, o.iwet != WaveWetting::split_total, &w.wm_hsea, &w.wm_tsea, &w.wm_dsea}};
    const std::string stamp = wav_stamp_line(w);
    for (const Wav& v : wavs)
      if (std::ofstream* f = v.on ? out_unit(w, v.unit) : nullptr) {
        put(*f, stamp);
        write_block(w, *f, *v.h, "(16F7.3)");
        write_block(w, *f, *v.t, "(16F5.1)");
        write_block(w, *f, *v.d, "(16F6.1)");
      }
  }
  if (o.irs >= WaveStresses::setup && o.obs != WaveObservations::heights)
    if (std::ofstream* f = out_unit(w, 98)) {
      write_block(w, *f, w.wm_etaw, "(16F7.3)");
      write_block(w, *f, w.level, "(16F9.4)");
      for (int a = 1; a <= nil; ++a)
        for (int b = 1; b <= njl; ++b) w.scratch2(a, b) = w.wm_etaw(a, b) < kWaterLevelMax ? w.wm_dir(a, b) - 180.0f : w.wm_dir(a, b);
      write_block(w, *f, w.scratch2, "(16F6.0)");
    }
}

}  // namespace

// The output of one spectrum, read top to bottom. View pass 1 of a two-pass run stops
// after the level field: its results are merged into pass 2, which writes the files.
void write_step(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  write_nesting_records(m);  // every pass, with the height of the pass before the assembly
  assemble_heights(w);
  clear_block_heights(w);
  write_point_grid(m);
  fill_uniform_rows(w);
  write_dissipation_and_stress(w);
  level_field(m);
  if (w.ipass == 1) return;
  turn_directions(w);
  write_field_files(w);
  write_observations(m);
  for (auto& [unit, f] : w.out_units) f->flush();
}

}  // namespace qel::wm
