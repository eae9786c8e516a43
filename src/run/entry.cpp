// Program entry (placeholder until the run-file dialogue is built).
#include "run/entry.h"

#include "run/model.h"

namespace qel {

int qel_main(Model& m, int argc, const char* const* argv) {
  (void)m; (void)argc; (void)argv;
  return 0;
}

int qel_main(int argc, char** argv) {
  Model m;
  return qel_main(m, argc, argv);
}

}  // namespace qel
