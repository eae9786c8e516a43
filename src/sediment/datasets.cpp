// Spatial datasets of the sediment start-up (grain sizes, adaptation lengths).
#include "sediment/datasets.h"

#include "core/diag.h"
#include "model/model.h"

namespace qel {

// The model-data dataset reader is not part of this build yet: a run that names such a
// dataset stops with a clear message rather than starting from made-up values.
int sed_read_cell_dataset(Model& m, const std::string& file, const std::string& path, CellField<real>&) {
  diag_print_error(m.diag, {"Spatial sediment datasets cannot be read by this version", "  File: " + file,
                            "  Path: " + path});
}

}  // namespace qel
