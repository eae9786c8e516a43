// The projection conversion against PROJ's cs2cs: a committed table of cs2cs results
// (tests/spatial/data/cs2cs_points.txt, with the commands that made it), and a rerun of
// cs2cs on the same commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/model.h"
#include "spatial/proj_convert.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

// Checks the point conversion against a stored table of cs2cs results. A parser turns the table
// into groups, each with one source record, one target record, the matching cs2cs arguments and
// its points. One test sends every group through proj_convert_points in float; the other feeds the
// same points to cs2cs itself and compares what it prints with the stored results. Sharing the
// parser keeps the inputs, expected values and arguments of a group together.
struct Point {
  double x, y, ex, ey;
};

// args must describe the same conversion as from and to, since each test uses only one of the two
// forms.
struct Group {
  float lat_avg = 0.0f;
  ProjRecord from, to;
  std::string args;
  std::vector<Point> points;
};

// The four integers come in the order datum, system, zone, units, and go into the enums by value
// without a range check.
ProjRecord parse_record(const std::string& text) {
  std::istringstream s(text);
  ProjRecord p;
  int hdatum = 0, hsystem = 0, hunits = 0;
  s >> hdatum >> hsystem >> p.hzone >> hunits;
  p.hdatum = static_cast<HorizDatum>(hdatum);
  p.hsystem = static_cast<HorizSystem>(hsystem);
  p.hunits = static_cast<HorizUnits>(hunits);
  return p;
}

std::vector<Group> read_fixture() {
  std::ifstream f(std::string(QEL_TEST_DATA) + "/cs2cs_points.txt");
  std::vector<Group> groups;
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("group ", 0) == 0) {
      std::vector<std::string> parts;
      // Six characters skip the word group and its blank; each later step of three skips the bar
      // and its blanks.
      std::size_t start = 6;
      for (std::size_t bar; (bar = line.find(" | ", start)) != std::string::npos; start = bar + 3)
        parts.push_back(line.substr(start, bar - start));
      // No bar follows the last part, so the loop leaves it for this line.
      parts.push_back(line.substr(start));
      Group g;
      g.lat_avg = std::stof(parts.at(0));
      g.from = parse_record(parts.at(1));
      g.to = parse_record(parts.at(2));
      g.args = parts.at(3);
      groups.push_back(g);
    } else if (line.rfind("point ", 0) == 0) {
      std::istringstream s(line.substr(6));
      Point p{};
      s >> p.x >> p.y >> p.ex >> p.ey;
      // A point belongs to the latest group line, so one must come before it.
      groups.back().points.push_back(p);
    }
  }
  return groups;
}

std::string group_name(const Group& g) {
  return std::to_string(static_cast<int>(g.from.hdatum)) + "/" + std::to_string(static_cast<int>(g.from.hsystem)) +
         "/" + std::to_string(g.from.hzone) + " -> " + std::to_string(static_cast<int>(g.to.hsystem)) + "/" +
         std::to_string(g.to.hzone);
}

// Float points through the conversion entry: within 0.5 m and 1e-5 degrees of cs2cs.
TEST(Cs2cs, FixtureTable) {
  const auto groups = read_fixture();
  // A fixture that cannot be opened gives no groups, which would otherwise pass unnoticed.
  ASSERT_EQ(groups.size(), 16u);
  for (const Group& g : groups) {
    SCOPED_TRACE(group_name(g));
    Model m;
    std::ostringstream out;
    m.diag.con.out = &out;
    m.grid.grid_lat_avg = g.lat_avg;
    m.grid.grid_lat_avg_set = true;
    std::vector<float> x, y;
    for (const Point& p : g.points) {
      x.push_back(static_cast<float>(p.x));
      y.push_back(static_cast<float>(p.y));
    }
    proj_convert_points(m.diag, m.grid, m.proj_conv, g.from, g.to, static_cast<int>(x.size()), x.data(), y.data());
    const double tol = g.to.hsystem == HorizSystem::geographic ? 1e-5 : 0.5;
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(x[i], g.points[i].ex, tol) << "point " << i + 1;
      EXPECT_NEAR(y[i], g.points[i].ey, tol) << "point " << i + 1;
    }
    EXPECT_EQ(out.str(), "");
  }
}

// cs2cs still gives the table's answers (so the table is what its commands make).
TEST(Cs2cs, RerunMatchesTable) {
  ASSERT_EQ(std::system("cs2cs </dev/null >/dev/null 2>&1"), 0)
      << "cs2cs (Debian package proj-bin, installed by scripts/setup) is needed";
  testsupport::TestTempDir dir;
  for (const Group& g : read_fixture()) {
    SCOPED_TRACE(group_name(g));
    const std::string in = (dir.path() / "in.txt").string();
    {
      std::ofstream f(in);
      // Seventeen digits bring a double back unchanged.
      f.precision(17);
      for (const Point& p : g.points) f << p.x << ' ' << p.y << '\n';
    }
    // The arguments are the committed table's own +proj words.
    const std::string cmd = "cs2cs -f '%.6f' " + g.args + " < '" + in + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) text += buf;
    ASSERT_EQ(::pclose(pipe), 0) << cmd;
    std::istringstream s(text);
    for (const Point& p : g.points) {
      double x = 0.0, y = 0.0, z = 0.0;
      // z is read as well to keep the stream in step with the next point.
      ASSERT_TRUE(static_cast<bool>(s >> x >> y >> z)) << text;
      EXPECT_NEAR(x, p.ex, 2e-6);
      EXPECT_NEAR(y, p.ey, 2e-6);
    }
  }
}

}  // namespace
}  // namespace qel
