// Output, statistics, initial condition and hot start: module entry points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace qel {

struct Model;
struct CardRefRow;

void hotstart_default(Model& m);
/// Card reader of the initial-condition and hot-start cards; true when taken.
bool initcond_cards(Model& m, const std::string& card);

/// The rows of the initial-condition and hot-start card table, for the card reference.
std::vector<CardRefRow> initcond_card_rows();
void out_default(Model& m);
/// Card reader of the output cards; true when taken.
bool out_cards(Model& m, const std::string& card);

/// The rows of the output card table, for the card reference.
std::vector<CardRefRow> out_card_rows();
void stat_default(Model& m);
/// Card reader of the statistics cards; true when taken.
bool stat_cards(Model& m, const std::string& card);

/// The rows of the statistics card table, for the card reference.
std::vector<CardRefRow> stat_card_rows();
void out_init(Model& m);
/// Observation cells: defaults, their cards (true when taken), set-up of the files and
/// the rows of every kind due at the current time.
void obs_cells_default(Model& m);
bool obs_cells_cards(Model& m, const std::string& card);

/// The rows of the observation-cell card table, for the card reference.
std::vector<CardRefRow> obs_cells_card_rows();
void obs_cells_init(Model& m);
void obs_cells_write(Model& m);
/// Save points: defaults, their cards and blocks (true when taken), the adding of a point
/// to the groups named by up to five words, set-up of the files and cells, the rows of
/// each due group and the end lines.
void savept_default(Model& m);
bool savept_cards(Model& m, const std::string& card);

/// The rows of the save-point card table, for the card reference.
std::vector<CardRefRow> savept_card_rows();
void savept_groups_parse(Model& m, const std::string& name, int cell, real x, real y,
                         const std::vector<std::string>& words);
void savept_init(Model& m);
void savept_write(Model& m);
/// The observation-cell and save-point lines of the output summary, appended to `lines`.
void obs_savept_summary(const Model& m, std::vector<std::string>& lines);
void stat_init(Model& m);
void out_print(Model& m);
void stat_print(Model& m);
void hotstart_print(Model& m);
void initcond_read(Model& m);
/// INITIAL_CONDITION_DATE_TIME: ic_time (h) from its day count and the start date, once the
/// card file is read; stops when the run has no start date.
void initcond_settle_time(Model& m);
/// Copies a model-data source to its name without the last extension + "_temporary.h5" in
/// the same folder (an old copy is removed first) and returns the copy's name.
std::string file_copy_temporary(Model& m, const std::string& source);
/// Right after the wave start-up on a hot start: the waves of the file's run (wave times,
/// count of wave runs, fields) in place of those of the start-up.
void hotstart_waves(Model& m);
void hotstart_finish(Model& m);
/// Once the start-up has moved the start state into the previous level: the continuation
/// state of the hot-start file (previous level, step length, sediment factors) put in place.
void hotstart_continue(Model& m);
/// Last of the start-up on a hot start: installs what the file holds of the state the
/// next step reads before forming it again, over what the start-up formed, so that the run
/// goes on as the run that wrote the file would have.
void hotstart_resume(Model& m);
/// Writes every output due at the current time_hrs.
void out_write(Model& m);
/// TIME_LIST_n (n = 1..4) on the current card line: rows of start, end and increment with
/// an optional time unit, merged into list n in hours.
void out_time_list_read(Model& m, const std::string& card, int n);
/// Whether output group k (1..13) is due at time_hrs; when it is, time_hrs and time take
/// the group's list time.
bool out_time_due(Model& m, int k);
/// The ASCII super-file datasets of every group due at time_hrs (beside the card file).
void out_write_super(Model& m, bool& labelled);
/// The dataset name under which a step with `short_name` goes into its ".dat" file: the
/// name the file already carries in this run (regular and debug steps share files), else
/// `name`.
std::string super_dataset_name(const Model& m, const std::string& stem, std::string_view short_name,
                               std::string_view name);
/// Snapshot of the flow state (and of sediment, waves and wind when on) at time_hrs into
/// the run's "_diag.h5" file under the simulation label + "_diag/"; on grids with polygon
/// cells and super files on, also the ASCII debug datasets. Leaves every field unchanged.
void debug_dump(Model& m);
/// The model-data part of debug_dump alone.
void debug_dump_xmdf(Model& m);
/// Writes the progress line of an output time once per out_write call.
void out_time_label(Model& m, bool& labelled);
void stat_update(Model& m);
/// Marks the hot-start file just written to be completed with the statistics of this step.
void stat_hotstart_due(Model& m);
/// Hot-start set-up once the start time is known: the targets still to come (hours),
/// warnings for targets that can never be met, the limit of 99 classes and layers.
void hotstart_init(Model& m);
/// Whether the current step (time_hrs) meets a hot-start target (the first step within
/// half a step of it); when it does, every target up to half a step later is consumed.
bool hotstart_take_due(Model& m);
/// Writes the hot-start file when a target is due and moves on to the next target.
void hotstart_write(Model& m);
/// Writes the hot-start file now, stamped `time` (hours), replacing the old file only
/// once the new one is complete.
void hotstart_write_file(Model& m, real time);
/// A cold start with hot-start output removes an earlier run's hot-start file; stops when
/// it cannot (or when the cards name it as an input).
void hotstart_remove_old(Model& m);
void savept_close(Model& m);

}  // namespace qel
