// A diagnostics record for tests whose console writes to and reads from string streams.
#pragma once

#include <sstream>

#include <string>

#include "core/diag.h"
#include "core/run_record.h"

namespace qel::testsupport {

/// Diagnostics whose console output lands in `out` and whose input comes from `in`.
struct TestConsole {
  std::ostringstream out;
  std::istringstream in;
  DiagRecord d;
  explicit TestConsole(const std::string& input = "") : in(input) {
    d.con.out = &out;
    d.con.in = &in;
  }
};

/// The records of the common services, named as in the model object, with the console on
/// string streams: what card-value and message tests need without the whole model.
struct CoreConsole {
  struct Records {
    DiagRecord diag;
    RunRecord run;
  } m;
  std::ostringstream out;
  std::istringstream in;
  explicit CoreConsole(const std::string& input = "") : in(input) {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
  }
};

}  // namespace qel::testsupport
