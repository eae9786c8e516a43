// The channel case of the whole-run tests on damaged input: a 10 x 4 grid of 10 m cells
// driven by an inflow curve and a water-level series, run through the program entry from
// a card file, with a table form for cases that must stop with a message.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "cart_grid_text.h"
#include "run/entry.h"
#include "test_entry_support.h"
#include "xmdf/xf.h"

namespace qel::testing {

// A 10 x 4 channel of 10 m cells, 2 m deep, with an inflow curve at its west end and a
// water-level series at its east end.
inline std::string channel_grid() { return testsupport::cart_grid_text(10, 4, 10.0, 2.0); }

inline const char* const kChannelCards =
    "GRID_FILE chan.cart\n"
    "STARTING_DATE_TIME 2014-01-01 00:00:00\n"
    "HYDRO_TIMESTEP 60 s\n"
    "DURATION_RUN 0.1 hrs\n"
    "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_CURVE inflow.xys\nFLUX_UNITS m^3/s\nFLUX_END\n"
    "BOUNDARY_END\n"
    "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CURVE level.tsd\nWSE_END\nBOUNDARY_END\n";

using Files = std::map<std::string, std::string>;

inline Files channel_files() {
  return {{"chan.cart", channel_grid()},
          {"chan.bid", "2\n4\n1 11\n21 31\n4\n10 20 30 40\n"},
          {"inflow.xys", "XYS 1 3 Inflow\n0 0\n1 10\n2 10\n"},
          {"level.tsd", "TIME_SERIES\n\"Level\" \"x\" 2 2 \"01/02/2014 00:00:00\"\n0 0.0\n3600 0.1\n"}};
}

struct RunResult {
  int status = 0;
  std::string out;
};

// Writes the files and the card file (the channel's cards, then `extra`) and runs the program.
inline RunResult run_case(const Files& files, const std::string& extra, const std::string& base = kChannelCards) {
  for (const auto& [name, text] : files) write_file(name, text);
  write_file("chan.qlcards", base + extra + "END_PARAMETERS\n");
  ConsoleModel cm("");
  const char* argv[] = {"qel", "chan.qlcards"};
  RunResult r;
  r.status = qel_main(cm.m, 2, argv);
  r.out = cm.out.str();
  return r;
}

// The channel run once with `first` cards after `base`, its files then changed by `damage`,
// and run again with `second`: a run continued from what the first one left.
inline RunResult run_continued(const std::string& base, const std::string& first, const std::function<void()>& damage,
                               const std::string& second) {
  const RunResult r = run_case(channel_files(), first, base);
  EXPECT_EQ(r.status, 0) << r.out;
  damage();
  return run_case(channel_files(), second, base);
}

// A case: the files changed from the channel's (by name), further cards, and the texts
// the message must hold; `make` writes the model-data files of the case.
struct Mutation {
  std::string name;
  Files files;
  std::string extra_cards;
  std::vector<std::string> expect;
  std::function<void()> make = {};
  std::string base = kChannelCards;  ///< the cards before `extra_cards`
};

inline void expect_stops(const std::vector<Mutation>& cases) {
  for (const Mutation& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    Files files = channel_files();
    for (const auto& [name, text] : c.files) files[name] = text;
    if (c.make) c.make();
    const RunResult r = run_case(files, c.extra_cards, c.base);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("ERROR: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  }
}

// A model-data file of one group with float (and integer) properties.
struct Prop {
  std::string name;
  std::vector<float> f;
  std::vector<int> i = {};
};
inline void write_group(const std::string& file, const std::string& group, const std::vector<Prop>& props) {
  xid st = 0;
  XfFileGuard f;
  if (xf_open_file(file, false, f.id, st) < 0) { ASSERT_GE(xf_create_file(file, true, f.id, st), 0); }
  xid g = -1;
  ASSERT_GE(xf_create_generic_group(f.id, group, g, st), 0);
  for (const Prop& p : props) {
    if (!p.i.empty())
      ASSERT_GE(xf_write_property_ints(g, p.name, static_cast<int>(p.i.size()), p.i, 0, st), 0);
    else
      ASSERT_GE(xf_write_property_floats(g, p.name, static_cast<int>(p.f.size()), p.f, 0, st), 0);
  }
  xf_close_group(g, st);
}

// One step of a scalar dataset over the channel's 40 cells, at `time` hours.
inline void write_cell_dataset(const std::string& file, const std::string& path, double time, std::vector<float> v) {
  xid st = 0;
  XfFileGuard f;
  if (xf_open_file(file, false, f.id, st) < 0) { ASSERT_GE(xf_create_file(file, true, f.id, st), 0); }
  xid g = -1;
  ASSERT_GT(xf_create_scalar_dataset(f.id, path, "m", "Hours", -1, g, st), 0);
  ASSERT_GE(xf_write_scalar_step_float(g, time, static_cast<int>(v.size()), v, st), 0);
  xf_close_group(g, st);
}

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace qel::testing
