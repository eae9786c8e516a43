// The model every test folder builds on: a whole model whose console writes to and reads
// from string streams, with card text offered to the module readers as the card loop
// offers it, and the program run on a card file as a user runs it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "card_feed.h"
#include "records/model.h"
#include "run/entry.h"

namespace qel::testsupport {

/// A model whose console output lands in `out` and whose "press a key" reads `in`
/// (by default end of input). A folder's fixture derives from it and sets the defaults
/// of the modules it tests.
struct ConsoleModel {
  Model m;
  std::ostringstream out;
  std::istringstream in;

  explicit ConsoleModel(const std::string& input = "") : in(input) {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
  }
  ConsoleModel(const ConsoleModel&) = delete;
  ConsoleModel& operator=(const ConsoleModel&) = delete;

  /// Offers the card lines of `text`, read as the card file `file`, to `take` as the card
  /// loop does (see feed_card_lines); returns the names it did not take.
  template <class Take>
  std::vector<std::string> feed(const std::string& text, Take&& take, const std::string& file = "test.qlcards") {
    return feed_card_lines(m.run.card_unit, text, take, file);
  }

  /// Console text written so far, and cleared.
  std::string take_out() {
    std::string s = out.str();
    out.str("");
    return s;
  }

  /// Runs the program as a user does, `qel <args...>` in the working folder; the exit
  /// status. The console text stays in `out`. Needs qel_run.
  int run_program(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"qel"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return qel_main(m, static_cast<int>(argv.size()), argv.data());
  }
};

}  // namespace qel::testsupport
