// Spatial datasets of the sediment start-up (grain sizes, adaptation lengths).
#include "sediment/datasets.h"

#include "fileio/datasets.h"

namespace qel {

int sed_read_cell_dataset(const GridRecord& g, DiagRecord& d, const std::string& file, const std::string& path,
                          CellField<real>& values) {
  return read_xmdf_scalar_dataset(g, d, file, path, values);
}

}  // namespace qel
