// Output, statistics, initial condition and hot start: module entry points (no output files
// written yet).
#pragma once

#include <string>

namespace qel {

struct Model;

void hotstart_default(Model& m);
/// Card reader of the initial-condition and hot-start cards; true when taken.
bool initcond_cards(Model& m, const std::string& card);
void out_default(Model& m);
/// Card reader of the output cards; true when taken.
bool out_cards(Model& m, const std::string& card);
void stat_default(Model& m);
/// Card reader of the statistics cards; true when taken.
bool stat_cards(Model& m, const std::string& card);
void out_init(Model& m);
void obs_cells_init(Model& m);
void savept_init(Model& m);
void stat_init(Model& m);
void out_print(Model& m);
void stat_print(Model& m);
void hotstart_print(Model& m);
void initcond_read(Model& m);
void hotstart_finish(Model& m);
/// Writes every output due at the current time_hrs.
void out_write(Model& m);
void stat_update(Model& m);
void hotstart_write(Model& m);
void savept_close(Model& m);

}  // namespace qel
