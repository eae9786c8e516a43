// Test helpers of the run tests: a model whose console is a pair of string streams, plus
// the file helpers of test_files.h.
#pragma once

#include <sstream>
#include <string>

#include "model/model.h"
#include "test_files.h"

namespace qel::testing {

/// A model with its console on string streams.
struct ConsoleModel {
  Model m;
  std::ostringstream out;
  std::istringstream in;
  explicit ConsoleModel(const std::string& input = "") : in(input) {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
  }
};

}  // namespace qel::testing
