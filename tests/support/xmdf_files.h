// Shared helpers of the model-data library tests: a per-test temporary folder and the
// HDF5 command-line tools, run with fixed arguments built here.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "xmdf/xmdf.h"

namespace qel::testing_xmdf {

namespace fs = std::filesystem;

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    dir_ = fs::temp_directory_path() / ("qel_xmdf_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& leaf) const { return (dir_ / leaf).string(); }

  fs::path dir_;
};

inline bool tool_available(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a command line made only of fixed words and our own temporary paths, and gives
// its standard output.
inline std::string run_capture(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Our temporary paths hold no single quotes; refuse anything else rather than quote it.
inline std::string quoted(const std::string& s) {
  if (s.find('\'') != std::string::npos) ADD_FAILURE() << "unexpected quote in " << s;
  return "'" + s + "'";
}

// h5dump of one object with its storage properties (-p) and values.
inline std::string h5dump_object(const std::string& file, const std::string& object) {
  return run_capture("h5dump -p -d " + quoted(object) + " " + quoted(file) + " 2>&1");
}
inline std::string h5dump_header(const std::string& file) {
  return run_capture("h5dump -H -p " + quoted(file) + " 2>&1");
}
inline std::string h5dump_attr(const std::string& file, const std::string& attr) {
  return run_capture("h5dump -a " + quoted(attr) + " " + quoted(file) + " 2>&1");
}

#define SKIP_WITHOUT(tool)                          \
  if (!::qel::testing_xmdf::tool_available(tool)) { \
    GTEST_SKIP() << tool << " not installed";       \
  }

inline void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Collapses runs of blanks and newlines so that layout checks do not depend on the
// tool's indentation.
inline std::string squeeze(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    const bool ws = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (ws) {
      if (!blank) out += ' ';
      blank = true;
    } else {
      out += c;
      blank = false;
    }
  }
  return out;
}

}  // namespace qel::testing_xmdf
