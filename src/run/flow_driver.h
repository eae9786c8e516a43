// The flow driver: start-up (defaults, card-file loop, grid, initialisation, summaries,
// initial state), the time loop with its own time-step control, and the end of a run.
//
// The module operations are called through a FlowSteps table in fixed orders, so that
// tests can replace each module by a recording fake; flow_steps_default() binds the real
// modules.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cardvalues.h"

namespace qel {

struct Model;
struct HydroTime;

/// QEL_VERSION: the version chooses file layouts and is printed in 5 columns with 2
/// decimals, so a value no release could have (or beyond any real) is refused.
inline constexpr CardRange kInputVersionRange{0.0, 99.99};

using ModelOp = std::function<void(Model&)>;
using ModelTest = std::function<bool(const Model&)>;
/// Card reader protocol: true when the reader took the card (and read its values).
using CardOp = std::function<bool(Model&, const std::string&)>;

struct NamedOp {
  std::string name;
  ModelOp op;
  ModelTest when;  ///< empty: always called
};

struct NamedCardOp {
  std::string name;
  CardOp op;
};

/// Every module operation the flow driver calls, in the order it calls them.
struct FlowSteps {
  std::vector<NamedOp> defaults;           ///< "Setting Module Defaults", 16 modules
  std::vector<NamedCardOp> card_readers;   ///< offered each card in turn, 15 readers
  ModelOp remove_old_hotstart;             ///< cold start with hot-start output on
  ModelOp read_grid;                       ///< "Reading Grid": reader and geometry
  std::vector<NamedOp> inits;              ///< "Initializing Modules", 14 operations
  std::vector<NamedOp> summaries;          ///< model summary, 14 printers
  std::vector<NamedOp> initial_state;      ///< initial condition to friction and viscosity
  // One time step, in this order.
  ModelOp steer_step;
  ModelOp hydro_step;
  ModelOp sed_step;
  ModelOp sal_solve;
  ModelOp hotstart_write;
  ModelOp out_write;
  ModelOp stat_update;
  // After the loop.
  ModelOp savept_close;
  ModelOp hydro_dealloc;
};

/// The real modules of the flow model.
FlowSteps flow_steps_default();

/// True for the 47 steering card names (QEL_VERSION among them), which the card loop skips.
bool is_steering_card(std::string_view name);

/// The whole start-up of a flow run; stops through the error writer when a step fails.
void flow_init(Model& m, const FlowSteps& steps);
/// Runs the flow model once: start-up, start summary, time loop, end summary.
void flow_run(Model& m);
void flow_run(Model& m, const FlowSteps& steps);

/// Head of one step: step counter, progress report, time-step control, time advance,
/// ramp factor and number of time levels.
void flow_progress_report(Model& m);
/// Whether the run has time left: the time reached lies short of the duration by more than
/// the rounding of a duration given in other units (180 min is 3.0000002 h in the working
/// real), so that a run whose length is a whole number of steps takes exactly that many.
bool flow_time_left(const HydroTime& t);
/// The cards the card loop did not find, with their lines and the nearest card name, as a
/// warning block (nothing when every card was taken).
void flow_cards_not_found_print(Model& m);
/// Copies the newest time levels of the flow fields into the previous ones.
void flow_store_levels(Model& m);

}  // namespace qel
