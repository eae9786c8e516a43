// Test helpers of the run tests: a model whose console is a pair of string streams, plus
// the file helpers of test_files.h.
#pragma once

#include <sstream>
#include <string>

#include "console_model.h"
#include "test_files.h"

namespace qel::testing {

/// A model with its console on string streams.
using ConsoleModel = testsupport::ConsoleModel;

}  // namespace qel::testing
