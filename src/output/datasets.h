// The solution datasets of an output time, one row each: where they go, what they are
// called, their units, when they are written and how their values are formed. Every
// dataset writer (model-data files, ASCII super files) reads these rows.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/types.h"
#include "records/grid.h"

namespace qel {

struct Model;
struct OutRecord;

/// The writer a dataset is formed for: a few datasets differ between the two.
enum class OutTarget { model_data, super };

/// How many datasets one row stands for at an output time.
enum class OutRepeat {
  once,
  each_class,        ///< one per sediment size class: name + "_01" ...
  each_layer,        ///< one per bed layer: name + " (1)" ...
  each_layer_class,  ///< one per class of each layer: name + "_01 (1)" ...
  each_percentile,   ///< one per grain-size percentile in use but D50 and D90: name + "%2d"
};

/// The size class, bed layer or percentile of one dataset of a repeated row (0 for others).
struct OutIndex {
  int cls = 0;
  int lay = 0;
  int pct = 0;
};

/// The values of one dataset: a scalar field, or a vector when y is set. Fields cover
/// ncells_total cells; a field its producer has not created is written as zeros.
struct OutFormed {
  const CellField<real>* x = nullptr;
  const CellField<real>* y = nullptr;
};

/// One solution dataset of an output group.
struct OutDatasetRow {
  int group;                    ///< kOutWse ... kOutFric
  std::string_view name;        ///< in the model-data files (the stem of a repeated row)
  std::string_view super_name;  ///< in the super files; empty: not written there
  std::string_view short_name;  ///< of its super file: stem + "_" + short_name + ".dat"
  std::string_view units;       ///< as the model-data files store them
  DryCells dry;                 ///< whether dry cells keep their values or get the null value -999
  bool OutRecord::*flag;        ///< output switch that asks for it; nullptr: always
  /// Further condition on the run (nullptr: none).
  bool (*also)(const Model&, OutTarget);
  /// Forms the values, in the output scratch arrays where they are computed.
  OutFormed (*form)(Model&, OutTarget, const OutIndex&);
  OutRepeat repeat = OutRepeat::once;
};

/// Every solution dataset, group by group in the order of the groups, and within a group
/// in the order the writers write them.
std::span<const OutDatasetRow> out_dataset_rows();

/// The row of the dataset named `name` in the model-data files (a row written once);
/// stops the program on a name the table lacks, a fault of the caller.
const OutDatasetRow& out_dataset_row(std::string_view name);

/// Whether `row` is written for `target` at this output time (its switch and condition).
bool out_dataset_wanted(const Model& m, const OutDatasetRow& row, OutTarget target);

/// The dataset name of one instance of a row: the stem with its class, layer or percentile.
std::string out_dataset_name(const OutDatasetRow& row, const OutIndex& ix);

/// Writes the datasets of every group due at time_hrs to `target`, with the progress line
/// once; groups tested only for being due still set the current time.
void out_write_datasets(Model& m, OutTarget target, bool& labelled);

}  // namespace qel
