// Boundary input from the card file: the record appends, the boundary cards and card
// blocks, the BOUNDARY_BEGIN block with its sub-blocks, and a text dump of every record.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/boundary.h"
#include "core/cardstream.h"
#include "core/cardtable.h"
#include "core/diag.h"
#include "core/types.h"
#include "records/grid.h"
#include "tides/constituents.h"

namespace qel {

struct Model;

// ---- appends: each grows its array by one default record and returns that record.
BndFluxStr& bnd_add_flux(BndRecord& b);
BndTideStr& bnd_add_tidal(BndRecord& b);
BndWseStr& bnd_add_wse(BndRecord& b);
BndMultiWseStr& bnd_add_multiwse(BndRecord& b);
BndMultiWseVelStr& bnd_add_multiwsevel(BndRecord& b);
BndXshoreStr& bnd_add_crossshore(BndRecord& b);
BndNestWseStr& bnd_add_nest_wse(BndRecord& b);
BndNestWseVelStr& bnd_add_nest_wsevel(BndRecord& b);
BndTdbWseStr& bnd_add_tdb_wse(BndRecord& b);
BndTdbWseVelStr& bnd_add_tdb_wsevel(BndRecord& b);
BndParentSim& bnd_add_parent(BndRecord& b);

/// What the boundary readers need of the rest of the model while the cards are read.
struct BndInput {
  DiagRecord& diag;
  CardStream& cs;                ///< the card file, at the line just read
  BndRecord& bnd;
  std::string flow_path;         ///< folder of the card file, with its separator
  std::string mp_file;           ///< default model-data file of dataset cards
  real grid_angle = 0.0f;        ///< deg, 360 - GRID_ANGLE
  std::array<int, 6> start_date{};  ///< run start as read so far
  dreal start_jdate = 0.0;       ///< run start, day number
};
BndInput bnd_input_of(Model& m);

/// Constituent arrays, 1..ncons: amplitude m, speed rad/h, phase rad, and for tidal
/// constituents the nodal factor, the equilibrium argument (rad) and the name.
struct BndConstituents {
  Array1<real> amp, speed, phase, nodal_f, eq_arg;
  Array1<std::string> con_name;
};

/// Appends table position j to the list of a constituent block, or warns "Repeated tidal
/// constituent: " when the list holds it (its values are then replaced, not added).
void bnd_note_constituent(DiagRecord& diag, const CardStream& cs, Array1<int>& pos, int j,
                          const std::string& name);
/// The constituents at table positions pos(1..n): amplitudes and phases (indexed by table
/// position) times famp and fphase, speeds and equilibrium arguments in radians.
void bnd_constituents_from_table(const TideConstituentTable& t, const Array1<int>& pos, const Array1<real>& amp,
                                 const Array1<real>& phase, real famp, real fphase, BndConstituents& c);

/// The working values of one BOUNDARY_BEGIN block: set by its lines and sub-blocks,
/// copied into the record of the decided kind at its end.
struct BndBlockValues {
  BndKind bnd_kind = BndKind::unset;
  int id = -999;
  BndStrType strtype = BndStrType::none;
  std::string bid_file;
  std::string bid_path;
  std::string name;
  // discharge
  BndFluxInput flux_input = BndFluxInput::curve;
  std::string flux_file, flux_path;
  real flux_value = 0.0f;
  BndFluxUnits flux_units = BndFluxUnits::m3s_cell;
  real flux_dir = -999.0f;
  real conveyance = 0.667f;
  int flux_order = 1;
  int flux_smooth_iter = 0, flux_smooth_width = 0;
  // water level
  bool nodal_corr = true;  ///< constituents are tidal (not harmonic)
  std::string wse_file, wse_path;
  real wse_value = 0.0f;
  real wse_offset = 0.0f;
  real grad_x = 0.0f, grad_y = 0.0f;
  BndInterpMethod interp_method = BndInterpMethod::polynomial;
  int interp_order = 2;  ///< level order, also set by the parent sub-block
  int smooth_iter = 0, smooth_width = 0;
  int space_iter = 0, space_width = 0;
  bool out_wse = false;
  bool wse_corr = true;  ///< forcing correction along the string
  // velocity
  std::string vel_file, vel_path;
  int vel_order = 1;
  int vel_smooth_iter = 0, vel_smooth_width = 0;
  int vel_space_iter = 0, vel_space_width = 0;
  bool out_vel = false;
  // constituents
  int ncons = 0;
  BndConstituents cons;
  real inc_angle = -999.0f;
  BndGiven given;  ///< inflow or incident direction and gradients as given
  std::string station_name;
  bool table_used = false;          ///< the constituent table of start_date was used
  std::array<int, 6> table_start{};
  // parent simulation
  std::string par_ctl_file, par_grid_file;
  ProjRecord par_proj;
  std::string par_wse_file, par_wse_path, par_vel_file, par_vel_path;
  dreal par_start_day = -999.0;
  real par_start_hrs = -999.0f;
  dreal par_start_jdate_used = -999.0;
  // tidal database
  int tdb_ncons = 0;
  Array1<std::string> tdb_con_name;
  std::string tdb_name, tdb_path;
  ProjRecord tdb_proj;
  int tdb_space_iter = -999, tdb_space_width = -999;
};

/// The line loop every block and sub-block shares: blank lines are passed over uncounted,
/// every other line counts towards the limit, "!" and "#" lines are comments.
class BndBlockLines {
 public:
  /// `where`: the place the limit's warning names; empty: the line reached.
  BndBlockLines(BndInput& in, std::string opener, int limit, std::string where = "")
      : in_(in), opener_(std::move(opener)), where_(std::move(where)), limit_(limit) {}
  /// The card name of the next line that is not a comment; false at the end of the file
  /// or when the limit is reached (with a warning, since the rest of the block would
  /// otherwise fall to the reader outside it unseen).
  bool next(std::string& card);
  /// Counts a continuation line read by a card of the block.
  void count_line() { ++nread_; }
  /// Warns of a line whose card the block does not know: it is passed over, never in
  /// silence (a misspelt sub-block opener would otherwise swallow its lines unseen).
  void passed_over(const std::string& card) const;

 private:
  BndInput& in_;
  std::string opener_, where_;
  int limit_;
  int nread_ = 0;
};

/// What the card handlers of a block reach: the input, the block values and the lines.
struct BndBlockCtx {
  BndInput& in;
  BndBlockValues& bv;
  BndBlockLines& lines;
};
/// A card of a block: its names, the handler of its line, and its reference row; the end
/// card of the block has no handler.
template <class Ctx>
using BndBlockCard = CardTableEntry<Ctx, 6>;

/// Reads a block's lines through its table up to its end card (or the end of its lines);
/// a card the table does not name is passed over.
template <class Ctx, std::size_t M>
void bnd_read_block(Ctx& c, const std::array<BndBlockCard<Ctx>, M>& table) {
  std::string card;
  while (c.lines.next(card)) {
    const auto* e = card_table_find(table, card);
    if (e == nullptr) {
      c.lines.passed_over(card);
      continue;
    }
    if (e->handler == nullptr) return;
    e->handler(c, card);
  }
}

// ---- sub-block readers: each reads the lines after its opener from in.cs up to its end
// card (or its line limit, with a warning, or the end of the file).
/// Bounds of a tidal or harmonic constituent once in metres and radians per hour: an
/// amplitude beyond 100 m or a speed of more than a cycle a minute is no tide or seiche
/// but a slip, which would only end the run as divergent without naming its line.
inline constexpr real kBndMaxTideAmplitude = 100.0f;                     // m
inline constexpr real kBndMaxHarmonicSpeed = 60.0f * 2.0f * 3.14159265f;  // rad/h
/// Stops the run naming the constituent's line and its place in the card file when its
/// amplitude (m) or speed (rad/h; null: not checked) is out of bounds or not finite.
void bnd_check_constituent(DiagRecord& diag, const std::string& line, const std::string& location, real amp,
                           const real* speed);
/// Whether an item after a line's last value is a value (and not a "!" or "#" comment).
bool bnd_extra_value(const std::string& item);

void bnd_flux_block(BndInput& in, BndBlockValues& bv);
void bnd_wse_block(BndInput& in, BndBlockValues& bv);
void bnd_vel_block(BndInput& in, BndBlockValues& bv);
void bnd_tidal_block(BndInput& in, BndBlockValues& bv);
void bnd_harmonic_block(BndInput& in, BndBlockValues& bv);
void bnd_station_block(BndInput& in, BndBlockValues& bv);
void bnd_parent_block(BndInput& in, BndBlockValues& bv);
void bnd_tdb_block(BndInput& in, BndBlockValues& bv);

/// The card tables of the sub-blocks, for the card reference, in the order of their openers
/// in the BOUNDARY_BEGIN block.
std::vector<CardRefSection> bnd_sub_block_sections();

/// Reads the BOUNDARY_BEGIN block after the current line and appends the record of its
/// kind (and finds or appends its parent simulation).
void bnd_block_read(BndInput& in);

/// Fills in the parent grid file from the control file or the reverse, and stops the run
/// when either cannot be found.
void bnd_parent_check(BndInput& in, std::string& grid_file, std::string& ctl_file);

/// Direction d (deg clockwise from north) as deg counter-clockwise from the grid x axis:
/// 90 - grid_angle - d, brought towards 0..360 by one correction of 360.
real bnd_grid_direction(real grid_angle, real d);
/// The same direction in radians (the incident direction of a constituent string).
real bnd_grid_direction_rad(real grid_angle, real d);
/// Level slopes (gx, gy) along the world's axes turned into the axes of a grid at grid_angle.
void bnd_grid_gradients(real grid_angle, real gx, real gy, real& grid_gx, real& grid_gy);

/// Warns "Start date card read after boundary input that used it" when a constituent table
/// or a parent start was taken with another start than the run's final one.
void bnd_check_start_dates(Model& m);

/// Every record of every kind, field by field, as text (debug dumps and tests).
std::string bnd_dump_records(const BndRecord& b);

}  // namespace qel
