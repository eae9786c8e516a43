// Datasets of model-data files: the readers that bring one time step of a dataset onto
// the active cells of the flow grid, the property reader, and the two writers that append
// one step of a cell field to a solution dataset.
//
// Files hold one value (or x, y pair) per full-grid cell, -999 on inactive cells, on
// Cartesian and telescoping grids; one per mesh node on grids with polygon cells. Times
// are hours in every file this model writes; the readers return them as stored.
#pragma once

#include <string_view>

#include "core/diag.h"
#include "core/types.h"
#include "records/grid.h"

namespace qel {

struct Model;

/// Where the values of a dataset stand: at the grid's own dataset locations (the cells of
/// the full grid, or the nodes of a mesh: what viewers read), or one at each cell of the
/// cell fields, the active cells and then the ghost cells (the cell state itself, exact on
/// every grid).
enum class DatasetAt { grid, cells };

/// Null value of solution datasets.
inline constexpr real kDatasetNull = -999.0f;
/// Status of the step-k and last/at-time readers when the dataset group is not there, and
/// of the step-k readers when the step's values cannot be read.
inline constexpr int kDatasetMissing = -2;
inline constexpr int kStepUnreadable = 3;
/// Status of the checked step readers when the dataset holds fewer steps than asked for.
inline constexpr int kNoSuchStep = -4;

/// Reads the real property `name` of the group at `group` into `values` (1..n). Returns
/// the status: negative, with `values` empty, when the file, group or property cannot be
/// read. Reports nothing: the callers know what the values are for.
int read_xmdf_real_property(std::string_view file, std::string_view group, std::string_view name,
                            Array1<real>& values);

// Dataset readers. `values`, `u`, `v` are cell fields (1..ncells_total): active cells get
// the step's values, ghost cells keep theirs; a step that cannot be read leaves them all
// unchanged. Each returns its status (negative on failure); messages and stops as their
// failure table says. Times are returned as stored (hours), -999 when unreadable;
// `reftime` is the dataset's Julian day, -999 when unreadable. Where a reader takes
// `shown`, its messages name that file instead of `file` (the user's file when `file` is
// a working copy of it); empty: `file`. Where it takes `at`, the dataset's values stand
// there; a dataset of cell values must hold one value for each cell, ghosts included, and
// sets them all.

/// Step 1. A missing file or dataset stops the run.
int read_xmdf_scalar_dataset(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, CellField<real>& values);
/// Step k (from 1) and its time.
int read_xmdf_scalar_timestep(const GridRecord& g, DiagRecord& d, std::string_view file,
                              std::string_view path, int k, real& time, CellField<real>& values);
/// The last step, the number of steps, the reference time and the last time. Only a
/// dataset that is absent returns kDatasetMissing: one that is there but cannot be read
/// (no step, times or values unreadable, not a dataset group) stops the run naming the
/// file and the path. The same holds for the at-time readers and the vector forms.
int read_xmdf_scalar_last(const GridRecord& g, DiagRecord& d, std::string_view file,
                          std::string_view path, int& ntimes, CellField<real>& values,
                          dreal& reftime, real& time, std::string_view shown = {},
                          DatasetAt at = DatasetAt::grid);
/// The step whose time is nearest to `time` (hours; ties keep the earlier step), with a
/// warning when none lies within 0.001 h.
int read_xmdf_scalar_at_time(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, real time, CellField<real>& values,
                             dreal& reftime, std::string_view shown = {}, DatasetAt at = DatasetAt::grid);

/// Step k (from 1) of a dataset the run cannot do without, and its time; 0 when read.
/// kDatasetMissing when nothing stands at the path, kNoSuchStep when it holds fewer than k
/// steps. Anything else stops the run naming the file, the path and the step: a dataset
/// that cannot be read, times that cannot be read or that are not finite and increasing,
/// values that cannot be read or an active cell that holds no number.
int read_xmdf_scalar_step_checked(const GridRecord& g, DiagRecord& d, std::string_view file, std::string_view path,
                                  int k, real& time, CellField<real>& values);
int read_xmdf_vector_step_checked(const GridRecord& g, DiagRecord& d, std::string_view file, std::string_view path,
                                  int k, real& time, CellField<real>& u, CellField<real>& v);

int read_xmdf_vector_dataset(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, CellField<real>& u, CellField<real>& v);
int read_xmdf_vector_timestep(const GridRecord& g, DiagRecord& d, std::string_view file,
                              std::string_view path, int k, real& time, CellField<real>& u,
                              CellField<real>& v);
int read_xmdf_vector_last(const GridRecord& g, DiagRecord& d, std::string_view file,
                          std::string_view path, int& ntimes, CellField<real>& u,
                          CellField<real>& v, dreal& reftime, real& time, std::string_view shown = {},
                          DatasetAt at = DatasetAt::grid);
int read_xmdf_vector_at_time(const GridRecord& g, DiagRecord& d, std::string_view file,
                             std::string_view path, real time, CellField<real>& u,
                             CellField<real>& v, dreal& reftime, std::string_view shown = {},
                             DatasetAt at = DatasetAt::grid);

/// Ends a round of output (every dataset due at one time): the copies of the files this
/// run continues, kept while their datasets took their first steps, are removed.
void xmdf_append_round_done(Model& m);

/// Appends one step at `time` (hours) of the cell field `values` (1..ncells_total) to the
/// dataset `prefix` + `name` of `file` (prefix and name joined as given, never cut),
/// creating the file and the dataset (units `units`, times in "Hours", reference time
/// m.out.output_reftime, "nullvalue" -999, compression m.out.xmdf_compression) when they
/// do not exist. `dry` keep writes every active cell; null writes -999 for dry cells.
/// Inactive cells are -999. `at` cells writes every cell's own value, ghosts included,
/// whatever `dry` says. A dataset that cannot be created or written stops the run.
void write_xmdf_scalar_step(Model& m, std::string_view file, std::string_view prefix,
                            std::string_view name, const CellField<real>& values,
                            std::string_view units, real time, DryCells dry, DatasetAt at = DatasetAt::grid);
/// The same for the two components u and v, in the grid's local x and y directions.
void write_xmdf_vector_step(Model& m, std::string_view file, std::string_view prefix,
                            std::string_view name, const CellField<real>& u,
                            const CellField<real>& v, std::string_view units, real time, DryCells dry,
                            DatasetAt at = DatasetAt::grid);

/// Stops the run: "Dataset not found: ", the name, "   File: ", the file, " Path: ", the path.
[[noreturn]] void dataset_not_found_error(DiagRecord& d, std::string_view file, std::string_view path,
                                          std::string_view name);

}  // namespace qel
