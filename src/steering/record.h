// Wave-flow steering state: run mode, steering interval, transfer methods and files.
#pragma once

namespace qel {

struct SteerRecord {};

}  // namespace qel
