// A diagnostics record for tests whose console writes to and reads from string streams.
#pragma once

#include <sstream>

#include "run/diag.h"

namespace qel::testsupport {

/// Diagnostics whose console output lands in `out` and whose input comes from `in`.
struct TestConsole {
  std::ostringstream out;
  std::istringstream in;
  DiagRecord d;
  TestConsole() {
    d.con.out = &out;
    d.con.in = &in;
  }
};

}  // namespace qel::testsupport
