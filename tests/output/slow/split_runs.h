// Runs stopped part-way and continued from their hot-start files, against the same runs
// made in one piece: the program run on a card file in a folder of its own, and every
// record of a continued run's model-data file against the continuous run's record of the
// same time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console_model.h"
#include "dataset_times.h"

namespace qel::splittest {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

/// Hours as a card value, to ten digits.
inline std::string hrs(double t) {
  std::ostringstream s;
  s.precision(10);
  s << t;
  return s.str();
}

/// The lines of `text` without those that begin with one of `cards`.
inline std::string without_cards(const std::string& text, const std::vector<std::string>& cards) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    if (std::any_of(cards.begin(), cards.end(), [&](const std::string& c) { return line.rfind(c, 0) == 0; }))
      continue;
    out += line + "\n";
  }
  return out;
}

/// The program run on `cards`, written as `card_file` into `dir` (created when missing)
/// with the files `inputs` copied beside it, as a user runs it there; the exit status, and
/// the console text in `console`.
inline int run_in(const fs::path& dir, const std::string& card_file, const std::string& cards,
                  const std::vector<fs::path>& inputs, std::string& console) {
  fs::create_directories(dir);
  for (const fs::path& f : inputs) fs::copy_file(f, dir / f.filename(), fs::copy_options::overwrite_existing);
  std::ofstream(dir / card_file) << cards;
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  testsupport::ConsoleModel run;
  const int status = run.run_program({card_file});
  console = run.out.str();
  fs::current_path(old);
  return status;
}

struct Compared {
  double max_diff = 0.0;
  double largest = 0.0;     // largest magnitude met in the continuous run
  double at_restart = 0.0;  // largest difference of the continued run's first record
  int records = 0;
  int differing = 0;  // values that differ, over every record
  bool same_wetting = true;
};

/// Every record of `path` in the continued run's file `split` against the continuous run's
/// record of the same time in `cont`; `n` values a record (x, y pairs when `vec`).
inline Compared compare(const std::string& cont, const std::string& split, const std::string& path, int n, bool vec) {
  Compared r;
  const auto tc = testsupport::times_of(cont, path), ts = testsupport::times_of(split, path);
  const auto vc = testsupport::steps_of(cont, path, n, vec), vs = testsupport::steps_of(split, path, n, vec);
  for (std::size_t k = 0; k < ts.size(); ++k) {
    const auto it = std::find_if(tc.begin(), tc.end(), [&](double t) { return std::fabs(t - ts[k]) < 1e-4; });
    if (it == tc.end()) {
      ADD_FAILURE() << path << ": no continuous record at " << ts[k] << " h";
      continue;
    }
    const std::vector<float>& a = vc[static_cast<std::size_t>(it - tc.begin())];
    const std::vector<float>& b = vs[k];
    ++r.records;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if ((a[i] == -999.0f) != (b[i] == -999.0f)) {
        r.same_wetting = false;
        continue;
      }
      if (a[i] == -999.0f) continue;
      r.differing += a[i] != b[i];
      r.max_diff = std::max(r.max_diff, std::fabs(double(a[i]) - b[i]));
      if (k == 0) r.at_restart = std::max(r.at_restart, std::fabs(double(a[i]) - b[i]));
      r.largest = std::max(r.largest, std::fabs(double(a[i])));
    }
  }
  return r;
}

/// A dataset to compare and its tolerance.
struct Check {
  const char* path;
  bool vec;
  double tol;
};

/// Every check of the continued run's file `split` against `cont`, which hold `n` values a
/// record: as many records as the continued run's water levels (`nrecords`), the same wet
/// cells, differences within the tolerance after the restart and none at the restart.
inline void expect_same_records(const std::string& what, const std::string& cont, const std::string& split, int n,
                                int nrecords, const std::vector<Check>& checks) {
  for (const Check& k : checks) {
    SCOPED_TRACE(k.path);
    const Compared r = compare(cont, split, k.path, n, k.vec);
    std::cout << what << ": " << k.path << ": " << r.records << " records, largest difference " << r.max_diff
              << " (largest value " << r.largest << "), at the restart " << r.at_restart << "\n";
    EXPECT_EQ(r.records, nrecords);
    EXPECT_TRUE(r.same_wetting);
    EXPECT_LE(r.max_diff, k.tol);
    // The continued run's record at the restart time is the continuous run's.
    EXPECT_EQ(r.at_restart, 0.0);
  }
}

}  // namespace qel::splittest
