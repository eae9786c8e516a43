// Spatial datasets of the sediment start-up (grain sizes, adaptation lengths).
#include "sediment/datasets.h"

#include "fileio/datasets.h"
#include "model/model.h"

namespace qel {

int sed_read_cell_dataset(Model& m, const std::string& file, const std::string& path, CellField<real>& values) {
  return read_xmdf_scalar_dataset(m.grid, m.diag, file, path, values);
}

}  // namespace qel
