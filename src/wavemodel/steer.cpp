// Runs steered from outside: the cycle told by the simulation file's name, the second
// wave file with its cycle in "wave1.dat", and the nesting output files of the cycles.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// A header wind below this (m/s) has no direction; a header peak frequency within this of
// 0 (Hz) leaves the one before.
constexpr double kHeaderZero = 0.001;

}  // namespace

// Matches a name by position: "swsteer" must stand just before the last four characters, whatever
// these are. In "run/000012swsteer.sim" it starts at 10, the search starts at 3 and digits becomes
// "000012". The text is not checked to be a number and can be empty, as for "swsteer.sim"; on
// false, digits is left as it was.
bool cycle_digits(const std::string& name, std::string& digits) {
  if (name.size() < 11 || name.compare(name.size() - 11, 7, "swsteer") != 0) return false;
  const std::size_t at = name.size() - 11;
  // The cycle number stands after a "\" or "/" among the seven characters before
  // "swsteer", or at the start of the name.
  const std::size_t from = at >= 7 ? at - 7 : 0;
  // Position 0 counts as a start just when the search reaches it; with eight or more characters
  // before "swsteer", a separator must be found.
  std::size_t start = from == 0 ? 0 : std::string::npos;
  for (std::size_t p = from; p < at; ++p)
    if (name[p] == '\\' || name[p] == '/') start = p + 1;
  if (start == std::string::npos) return false;
  digits = name.substr(start, at - start);
  return true;
}

// isteer tells that the name has the steering form, even where its digits give no number; iidate
// then stays 0.
void steering_name(WaveModelRecord& w) {
  w.isteer = 0;
  w.iidate = 0;
  std::string digits;
  if (!cycle_digits(w.sim_name, digits)) return;
  w.isteer = 1;
  // Up to seven characters can come back; the last six are kept, so "1234567" gives 234567.
  if (digits.size() > 6) digits = digits.substr(digits.size() - 6);
  long long v = 0;
  if (ftext::parse_int(digits, v)) w.iidate = static_cast<int>(v);
}

// Leaves unit 24 at the spectrum this cycle uses, ready for read_second_wave_spectrum. The order
// matters: the header gives the sizes needed to pass over spectra, and the cycle count is written
// back after a possible restart has changed it.
void open_second_wave_file(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  w.wave2_open = false;
  w.wm_npts2 = 1;
  w.in_units.erase(24);
  if (o.iview > WaveView::full && file_exists(w.files.spec2)) {
    say(m, " *** 2nd Wave FILE FOUND ***");
    say(m, "     Read 2nd wave file");
    say(m, " ");
    ftext::TextInFile& f = w.in_units[24];
    if (!f.open(w.files.spec2)) diag_print_error(m.diag, {"Could not open the second wave file " + w.files.spec2});
    std::string line;
    if (!f.read_line(line)) end_error(m, f.name(), 0, "the header of the second wave file");
    ftext::FreeReader r(std::string_view(line).substr(0, std::min<std::size_t>(80, line.size())));
    if (r.read(w.wave2_nf) != ftext::kReadOk || r.read(w.wave2_nd) != ftext::kReadOk)
      read_error(m, f.name(), f.line(), line, "the header of the second wave file");
    // The third value may be missing, which keeps the 1 set above; the two counts before it must
    // be there.
    if (r.read(w.wm_npts2) > 0) read_error(m, f.name(), f.line(), line, "the header of the second wave file");
    say(m, free_record({"2nd Wave File header =", w.wave2_nf, w.wave2_nd, w.wm_npts2}));
    if (w.wave2_nf < 1 || w.wave2_nf > 50 || w.wave2_nd < 1 || w.wave2_nd > 50 || w.wm_npts2 < 1)
      read_error(m, f.name(), f.line(), line, "the header of the second wave file (1 to 50 frequencies and bins)");
    ftext::FreeRecord fr(f);
    real x = 0.0f;
    for (int i = 0; i < w.wave2_nf; ++i) need(m, fr, f, x, "the frequencies of the second wave file");
    // Set after the header and frequencies are read, so the file now stands at its first spectrum.
    w.wave2_open = true;
  }
  // The second wave file's cycle: the spectra of the cycles done already are passed over.
  w.wm_wave2_cycle = 0;
  const std::string cycle_file = work_path(w, "wave1.dat");
  if (m.run_mode != RunMode::wave_inline && file_exists(cycle_file)) {
    w.wm_wave2_cycle = read_cycle_file(m, cycle_file, "the second wave steering cycle");
    if (first_cycle_name(w.sim_name)) {
      w.wm_wave2_cycle = 0;
      say(m, "*** 2nd Wave Steering No.1 Cycle ***");
    }
  }
  if (!w.wave2_open) return;
  ftext::TextInFile& f = w.in_units[24];
  std::string digits;
  // Overrides the count from wave1.dat. The text must be exactly "2"; "000002" does not match.
  if (cycle_digits(w.sim_name, digits) && digits == "2") w.wm_wave2_cycle = 1;
  if (w.isteer == 1) {
    // With 3 cycles done and 2 spectra a cycle, 6 spectra are passed over, a header line and
    // wave2_nf * wave2_nd values for each.
    const int n = w.wm_wave2_cycle * w.wm_npts2;
    for (int k = 0; k < n; ++k) {
      std::string line;
      bool ok = f.read_line(line);
      ftext::FreeRecord r(f);
      real x = 0.0f;
      for (int q = 0; ok && q < w.wave2_nf * w.wave2_nd; ++q) ok = r.read(x) == ftext::kReadOk;
      if (!ok)
        diag_print_error(m.diag, {"The second wave file " + f.name() + " ends before the spectra of cycle " +
                                      std::to_string(w.wm_wave2_cycle + 1),
                                  "  " + std::to_string(k / w.wm_npts2) + " cycles of " +
                                      std::to_string(w.wm_npts2) + " spectra found"});
    }
  }
  // At its end the file starts over.
  std::string line;
  // A trial read: a line that is found is put back, since it is the header of the next spectrum.
  if (f.read_line(line)) {
    f.backspace();
  } else {
    f.rewind();
    // The header line and the frequencies must be passed again, or they would be taken for a
    // spectrum.
    f.read_line(line);
    ftext::FreeRecord r(f);
    real x = 0.0f;
    for (int i = 0; i < w.wave2_nf; ++i) need(m, r, f, x, "the frequencies of the second wave file");
    w.wm_wave2_cycle = 0;
  }
  // Stores the cycles done once this one has run: 3 becomes 4, and a restarted file gives 1.
  write_cycle_file(m, cycle_file, w.wm_wave2_cycle + 1, " *** Modify wave1.dat for correct cycle?");
}

// Needs the headers of both wave files read first. With 30 x 35 values in the file and 30 x 36
// expected, a block would run 30 values into what follows it.
void check_second_wave_file(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  if (!w.wave2_open) return;
  // Its energy blocks are read with the spectrum file's counts.
  if (w.wave2_nf != w.wm_nf || w.wave2_nd != w.wm_nd)
    diag_print_error(m.diag, {"The second wave file " + w.files.spec2 + " has " + std::to_string(w.wave2_nf) +
                                  " frequencies and " + std::to_string(w.wave2_nd) + " direction bins,",
                              "  the spectrum file " + w.files.spec + " has " + std::to_string(w.wm_nf) + " and " +
                                  std::to_string(w.wm_nd)});
}

// The outputs share one heading, the counts line and then the frequencies, so wm_nf, wm_nd and
// wm_freq_in must be set before the call.
void open_nesting_outputs(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  w.nst_open = false;
  if (o.inest <= 0) return;
  std::vector<std::string> head = {free_record({w.wm_nf, w.wm_nd, o.inest, w.wm_azimuth})};
  // Five values to a line: 12 frequencies take three lines.
  const auto freqs = ftext::format_reals("(5(E15.7))", w.wm_nf, &w.wm_freq_in(1));
  head.insert(head.end(), freqs.begin(), freqs.end());
  if (std::ofstream* f = out_unit(w, 13)) put(*f, head);
  const bool first = first_cycle_name(w.sim_name);
  const bool later_cycle = w.isteer == 1 && !first;
  if (o.iview > WaveView::half) {
    const std::string spc = work_path(w, "wav.spc");
    // A later steered cycle that finds the file writes no heading, as the file has one from an
    // earlier cycle.
    if (!file_exists(spc) || !later_cycle)
      put(open_out(m, 30, spc), head);
    else
      open_out(m, 30, spc, true);
  }
  const std::string nst = work_path(w, "nst.dat");
  if (first) {
    // This stream closes at the end of the block, so the heading is in the file before unit 14
    // opens it again.
    std::ofstream f(nst, std::ios::trunc);
    if (!f) diag_print_error(m.diag, {"Could not write the nesting copy " + nst});
    put(f, head);
  }
  // Cycles after the first rely on the copy made by the first; without it nst_open stays false.
  if (file_exists(nst)) {
    open_out(m, 14, nst, true);
    w.nst_open = true;
  }
}

// Reads the next spectrum of unit 24, so open_second_wave_file must have placed the file. The
// result is that of the energy block alone; a header that gives nothing does not make it false.
bool read_second_wave_spectrum(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  ftext::TextInFile& f = w.in_units[24];
  std::string line;
  if (f.read_line(line)) {
    // Filled with the present values, so that those a cut header does not reach stay as they are.
    // The tide is passed in but not taken back.
    double v[8] = {w.stamp, w.wm_wind_speed, w.wm_wind_dir, w.wm_fpeak, w.wm_tide, 0.0, 0.0, 0.0};
    bool bad = false;
    const int n = parse_text_header(line, v, &bad);
    // A header that ends early gives nothing; one cut by a value that is no number gives
    // the values before it.
    if (n == 8 || bad) {
      // Tests the speed as read, before iprp can set it to 0: a wind of 12 from 30 with
      // WaveWind::none ends as speed 0 and direction 30.
      w.wm_wind_dir = std::fabs(v[1]) < kHeaderZero ? 0.0f : static_cast<real>(v[2]);
      w.wm_wind_speed = static_cast<real>(v[1]);
      if (std::fabs(v[3]) > kHeaderZero) w.wm_fpeak = static_cast<real>(v[3]);
      if (w.opt.iprp == WaveWind::none) w.wm_wind_speed = 0.0f;
      say(m, free_record({"Wave Spc Input Index =", v[0]}));
    }
  }
  return read_energy_block(m, f);
}

}  // namespace qel::wm
