// Wave model benchmark: generated planar beaches of n x n cells of 10 m (20 m deep at the
// boundary column falling linearly to -2 m), 35 bins, 17 frequencies 0.05-0.21 Hz, Hm0 1 m
// at 10 degrees, no wind, GSR. Prints cell-frequency-bin updates per second of the march
// alone (still water and under a uniform opposing current of 0.5 m/s) and of the whole
// run with its start-up and files, sweeps per solve, dispersion calls per update and the
// peak memory per allocated cell, and hashes of the results of the run and of both marches
// (equal hashes: the same results bit for bit). Run by hand: bench_wave [n ...] (default 100 300 600).
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/model.h"
#include "steering/wave_context.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"
#include "wavemodel/run.h"

namespace fs = std::filesystem;
using namespace qel;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// FNV-1a over the bytes of the result fields (and of the run's wave file), so that a change
// meant to give the same results can be checked bit for bit.
std::uint64_t fnv(std::uint64_t h, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

std::uint64_t result_hash(const WaveModelRecord& w) {
  std::uint64_t h = 14695981039346656037ull;
  for (const Array2<real>* f : {&w.wm_height, &w.wm_period, &w.wm_dir, &w.wm_dissip, &w.wm_sxx, &w.wm_syy,
                                &w.wm_sxy, &w.wm_hpass})
    h = fnv(h, f->data(), sizeof(real) * std::size_t(f->size1()) * f->size2());
  return fnv(h, w.wm_ibr.data(), sizeof(int) * std::size_t(w.wm_ibr.size1()) * w.wm_ibr.size2());
}

// Read in blocks: holding the whole file would raise the peak memory the bench reports.
std::uint64_t file_hash(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::uint64_t h = 14695981039346656037ull;
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) h = fnv(h, block, static_cast<std::size_t>(in.gcount()));
  return h;
}

long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void write_case(const fs::path& dir, int n) {
  fs::create_directories(dir);
  std::ofstream(dir / "b.sim") << "QEL       0.0 0.0 0.0\nOPTS  b.opt\nDEP   b.dep\nSPEC  b.spc\nWAVE  b.wfd\n";
  std::ofstream(dir / "b.opt") << "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n";
  {
    std::ofstream d(dir / "b.dep");
    d << n << " " << n << " 10.0 10.0\n";
    for (int j = n; j >= 1; --j) {
      for (int i = 1; i <= n; ++i) d << " " << 20.0 - 22.0 * (i - 1) / (n - 1);
      d << "\n";
    }
  }
  std::ofstream s(dir / "b.spc");
  s << "17 35\n";
  for (int f = 0; f < 17; ++f) s << " " << 0.05 + 0.01 * f;
  s << "\n1 0.0 0.0 0.10 0.0\n";
  std::vector<double> shape(17);
  double sum = 0;
  for (int f = 0; f < 17; ++f) {
    const double fr = 0.05 + 0.01 * f;
    shape[f] = std::max(0.1, std::exp(-std::pow((fr - 0.1) / 0.04, 2)));
    sum += shape[f];
  }
  // Hm0 = 4 sqrt(dtheta df sum E) = 1 m with all energy in the 10-degree bin (20 of 35).
  const double scale = (1.0 / 16.0) / (5.0 * M_PI / 180.0 * 0.01 * sum);
  for (int f = 0; f < 17; ++f) {
    for (int b = 1; b <= 35; ++b) s << " " << (b == 20 ? shape[f] * scale : 0.0);
    s << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {100, 300, 600};
  const fs::path root = fs::temp_directory_path() / ("qel_bench_wave_" + std::to_string(::getpid()));
  std::printf("%6s %14s %14s %14s %10s %10s %10s\n", "n", "run upd/s", "march upd/s", "current upd/s",
              "sweeps", "disp/upd", "B/cell");
  for (int n : sizes) {
    const fs::path dir = root / std::to_string(n);
    write_case(dir, n);
    auto m = std::make_unique<Model>();
    std::ostringstream sink;
    m->diag.con.out = &sink;
    m->run.run_mode = RunMode::wave_alone;
    m->steer.steer_sim_path = dir.string() + "/";
    m->steer.steer_sim_file = "b.sim";
    m->wavemodel.work_dir = dir.string() + "/";
    const double t0 = now();
    wave_model_run(wave_context(*m));
    const double t_run = now() - t0;
    WaveModelRecord& w = m->wavemodel;
    const double updates = double(w.wm_ni_loc) * w.wm_nj_loc * w.wm_nfw * (w.wm_dir_last - w.wm_dir_first + 1);
    // The march alone, from the same boundary column.
    auto march = [&](real u) {
      for (Array2<real>* f : {&w.wm_uloc, &w.wm_unode}) f->fill(u);
      w.dispersion_calls = w.solver_sweeps = w.solver_calls = 0;
      // The run has consumed its boundary energies: the bin energies of the generated spectrum.
      w.wm_ein.fill(0.0f);
      double sum = 0;
      std::vector<double> shape(17);
      for (int f = 0; f < 17; ++f) {
        const double fr = 0.05 + 0.01 * f;
        shape[f] = std::max(0.1, std::exp(-std::pow((fr - 0.1) / 0.04, 2)));
        sum += shape[f];
      }
      for (int f = 1; f <= w.wm_nfw; ++f) w.wm_ein(f, 20) = static_cast<real>(shape[f - 1] / sum / 16.0);
      w.wm_hs0 = 1.0f;
      w.wm_theta_peak = w.wm_theta(20);
      w.wm_bnd_factor.fill(1.0f);
      wm::propagation_setup(wave_context(*m));
      const double t = now();
      wm::wave_propagate(wave_context(*m));
      return now() - t;
    };
    // The boundary energies were consumed by the run; rebuild them from the file.
    const std::uint64_t h_run = file_hash(dir / "b.wfd") ^ result_hash(w);
    const double t_still = march(0.0f);
    const std::uint64_t h_still = result_hash(w);
    const double sweeps = w.solver_calls ? double(w.solver_sweeps) / w.solver_calls : 0.0;
    const double disp = double(w.dispersion_calls) / updates;
    const double t_cur = march(-0.5f);
    const std::uint64_t h_cur = result_hash(w);
    const double cells = double(w.nalloc) * w.nalloc;
    std::printf("%6d %14.3e %14.3e %14.3e %10.2f %10.2f %10.0f\n", n, updates / t_run, updates / t_still,
                updates / t_cur, sweeps, disp, peak_kb() * 1024.0 / cells);
    std::printf("       results: run %016llx  still %016llx  current %016llx\n", (unsigned long long)h_run,
                (unsigned long long)h_still, (unsigned long long)h_cur);
    std::fflush(stdout);
  }
  fs::remove_all(root);
  return 0;
}
