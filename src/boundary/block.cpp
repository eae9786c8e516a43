// The BOUNDARY_BEGIN block: its lines and sub-blocks, the kind they decide, the checks
// between them, the parent simulation it shares with other nested strings, and the record
// it appends.
#include <algorithm>
#include <filesystem>

#include "boundary/boundary.h"
#include "boundary/choices.h"
#include "boundary/input.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "core/strutil.h"

namespace qel {

namespace {

bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::exists(name, ec);
}

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Output file of a nested string: the given name, or "Nest_bnd_<what><id>.tsd"; a name
// with no file of that name in the working folder is put beside the card file. The whole
// ID is written so that every string has a file of its own.
std::string nest_out_file(const BndInput& in, const std::string& given, const char* what, int id) {
  std::string f = given.empty() ? std::string("Nest_bnd_") + what + std::to_string(id) + ".tsd" : given;
  if (!file_exists(f)) f = in.flow_path + f;
  return f;
}

// Where the block began, for the messages given after its end.
struct BlockPlace {
  std::string file;
  int line = 0;
  std::string text() const { return "  Card file: " + file + ", line " + std::to_string(line); }
};

}  // namespace

void bnd_parent_check(BndInput& in, std::string& grid_file, std::string& ctl_file) {
  if (grid_file.empty() && ctl_file.empty())
    diag_print_error(in.diag, {"Must specify at the parent grid or control file"});
  if (grid_file.empty()) {
    const PathParts c = path_split(ctl_file);
    const std::string base = c.folder + c.name;
    const bool adcirc = starts_with(c.extension, "15") || starts_with(c.extension, "ctl");
    if (adcirc)
      grid_file = base + ".14";
    else if (starts_with(c.extension, "qlcards"))
      grid_file = base + "_grid.h5";
    else
      diag_print_error(in.diag, {"Invalid Parent Control File Name: ", ctl_file});
    if (adcirc && !file_exists(grid_file)) grid_file = base + ".grd";
  }
  if (!file_exists(grid_file)) diag_print_error(in.diag, {"Could not find Parent Grid File:", grid_file});
  if (ctl_file.empty()) {
    const PathParts g = path_split(grid_file);
    const std::string base = g.folder + g.name;
    const bool adcirc = starts_with(g.extension, "14") || starts_with(g.extension, "grd");
    if (adcirc)
      ctl_file = base + ".15";
    else if (starts_with(g.extension, "h5"))
      ctl_file = base + ".qlcards";
    else
      diag_print_error(in.diag, {"Invalid Parent Grid File Name", grid_file});
    if (adcirc && !file_exists(ctl_file)) ctl_file = base + ".ctl";
  }
  if (!file_exists(ctl_file)) diag_print_error(in.diag, {"Could not find Parent Control File:", ctl_file});
}

namespace {

// Which sub-blocks a block held: they decide its kind and the checks between them.
struct BlockSeen {
  bool flux = false, wse = false, vel = false, parent = false, tdb = false;
};

bool nested(BndKind k) { return k == BndKind::nest_wse || k == BndKind::nest_wse_vel; }

struct BoundaryCtx : BndBlockCtx {
  BlockSeen seen;
};

constexpr CardKind kBlock = CardKind::block;

// SALINITY_BLOCK and every other word: passed over (other modules read them).
const std::array boundary_cards = std::to_array<BndBlockCard<BoundaryCtx>>({
    {{"NAME"},
     [](BoundaryCtx& c, const std::string&) {
       const auto items = ftext::free_split(c.in.cs.current());
       if (items.size() > 1) c.bv.name = items[1].text.substr(0, 100);
     },
     {CardKind::text, "", nullptr, "", "Name of the boundary, for the reader of the card file"}},
    {{"CELLSTRING", "NODESTRING"},
     [](BoundaryCtx& c, const std::string& card) {
       const BidCard bc = card_read_bid_file(c.in.diag, c.in.cs, c.in.flow_path);
       c.bv.bid_file = bc.file;
       c.bv.bid_path = bc.id_text;
       c.bv.id = bc.id;
       c.bv.strtype = choice_find(bnd_str_type_card, card)->value;
     },
     {CardKind::dataset, "", nullptr, "bnd.*_str.bid_file",
      "The boundary ID file and the string's ID in it (cells or nodes)", "file id"}},
    {{"FLUX_BEGIN", "FLUX_BOUNDARY_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       bnd_flux_block(c.in, c.bv);
       c.bv.bnd_kind = BndKind::flux;
       c.seen.flux = true;
     },
     {kBlock, "", nullptr, "bnd.bnd_flux_str", "A flow-rate boundary, to FLUX_END"}},
    {{"WSE_BEGIN", "WSE_BOUNDARY_BEGIN", "WSE_FORCING_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       bnd_wse_block(c.in, c.bv);
       c.seen.wse = true;
     },
     {kBlock, "", nullptr, "bnd.bnd_wse_str", "A water-level boundary, to WSE_END"}},
    {{"VEL_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       bnd_vel_block(c.in, c.bv);
       c.seen.vel = true;
     },
     {kBlock, "", nullptr, "bnd.bnd_mwsevel_str", "Velocities beside the levels, to VEL_END"}},
    {{"TIDAL_CONSTITUENTS_BEGIN", "TIDAL_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       bnd_tidal_block(c.in, c.bv);
       c.bv.nodal_corr = true;
     },
     {kBlock, "", nullptr, "bnd.bnd_tide_str", "Tidal constituents by name, to TIDAL_CONSTITUENTS_END"}},
    {{"HARMONIC_CONSTITUENTS_BEGIN", "HARMONIC_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       bnd_harmonic_block(c.in, c.bv);
       c.bv.nodal_corr = false;
     },
     {kBlock, "", nullptr, "bnd.bnd_tide_str", "Harmonic components by speed, to HARMONIC_CONSTITUENTS_END"}},
    {{"TIDAL_STATION_BEGIN", "STATION_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       bnd_station_block(c.in, c.bv);
       c.bv.nodal_corr = true;
     },
     {kBlock, "", nullptr, "bnd.bnd_tide_str", "The constituents of a station, to TIDAL_STATION_END"}},
    {{"PARENT_BEGIN", "PARENT_SIMULATION_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       if (c.bv.bnd_kind == BndKind::none) c.bv.bnd_kind = BndKind::nest_wse;
       if (!nested(c.bv.bnd_kind)) {
         diag_print_error(c.in.diag, {"Found conflicing boundary specifications",
                                      "  Parent block specification conflicts with the boundary type",
                                      card_location(c.in.cs)});
       }
       bnd_parent_block(c.in, c.bv);
       c.seen.parent = true;
     },
     {kBlock, "", nullptr, "bnd.bnd_parent_sim", "The parent simulation of a nested string, to PARENT_END"}},
    {{"TIDAL_DATABASE_BEGIN", "DATABASE_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       bnd_tdb_block(c.in, c.bv);
       c.seen.tdb = true;
     },
     {kBlock, "", nullptr, "bnd.bnd_tdb_wse_str", "A tidal database, to TIDAL_DATABASE_END"}},
    {{"BOUNDARY_BEGIN"},
     [](BoundaryCtx& c, const std::string&) {
       // Two blocks would merge into one: the second one's string and forcing would
       // replace the first one's, and the first boundary would be lost without a word.
       diag_print_error(c.in.diag, {"BOUNDARY_BEGIN inside a boundary block: the block before it has no BOUNDARY_END",
                                    card_location(c.in.cs)});
     },
     {CardKind::none, "", nullptr, "", "Inside a block: stops the run (the block before it lacks its end card)"}},
    {{"BOUNDARY_END", "END"}, nullptr, {CardKind::none, "", nullptr, "", "Ends the block"}},
});

// Reads the block's lines and sub-blocks into `bv`, up to its end card (or its line limit,
// with a warning, or the end of the file).
BlockSeen read_block_lines(BndInput& in, BndBlockValues& bv, const BlockPlace& place) {
  BndBlockLines lines(in, "BOUNDARY_BEGIN", 60, place.text());
  BoundaryCtx c{{in, bv, lines}, {}};
  bnd_read_block(c, boundary_cards);
  return c.seen;
}

// Works out the block's kind from the sub-blocks it held, with the checks between them;
// a nested string's parent files are completed and checked here.
void decide_block_kind(BndInput& in, BndBlockValues& bv, const BlockSeen& seen, const BlockPlace& place) {
  if (bv.bid_file.empty()) diag_print_error(in.diag, {"Missing Boundary ID file", place.text()});
  if (seen.flux && (seen.wse || seen.vel)) {
    diag_print_error(in.diag, {"Invalid boundary specification", "  Cannot specify both flux and wse/vel conditions",
                               "  at the same boundary", place.text()});
  }
  // A nested string takes its levels from the parent of its own block: without one it
  // would have no parent simulation to read (and none to index).
  if (nested(bv.bnd_kind) && !seen.parent)
    diag_print_error(in.diag, {"Nested boundary without a parent simulation",
                               "  Give the boundary a PARENT_BEGIN block", place.text()});
  if (seen.parent) {
    if (!seen.wse) diag_print_warning(in.diag, {"WSE block not specified for nested BC", place.text()});
    bv.bnd_kind = seen.vel ? BndKind::nest_wse_vel : BndKind::nest_wse;
    bnd_parent_check(in, bv.par_grid_file, bv.par_ctl_file);
  }
  if (seen.tdb) {
    if (!seen.wse) diag_print_warning(in.diag, {"WSE block not specified for tidal database BC", place.text()});
    bv.bnd_kind = seen.vel ? BndKind::tdb_wse_vel : BndKind::tdb_wse;
  }
  // Harmonic components have speeds but no constituent names: no nodal factor or
  // equilibrium argument can be found for them, and tidal sums would take factors of 0.
  if (bv.bnd_kind == BndKind::tidal && bv.nodal_corr && bv.ncons >= 1 && bv.cons.nodal_f.size() != bv.ncons) {
    diag_print_error(in.diag, {"Tidal corrections asked for harmonic components",
                               "  WSE_CONSTITUENTS TIDAL needs named constituents (TIDAL_CONSTITUENTS_BEGIN);",
                               "  harmonic components take WSE_CONSTITUENTS HARMONIC",
                               "  Boundary ID file: " + bv.bid_file, "  String: " + bv.bid_path, place.text()});
  }
}

// The parent simulation of a nested block: the one of the same grid file, or a new one.
// Its files, projection and start are the block's; its orders the highest asked for.
int file_parent(BndRecord& b, const BndBlockValues& bv, bool vel) {
  int parent = 0;
  for (int p = 1; p <= b.nbnd_parent && parent == 0; ++p)
    if (b.bnd_parent_sim[p].grid_file == bv.par_grid_file) parent = p;
  if (parent == 0) {
    bnd_add_parent(b);
    parent = b.nbnd_parent;
  }
  BndParentSim& ps = b.bnd_parent_sim[parent];
  ps.ctl_file = bv.par_ctl_file;
  ps.grid_file = bv.par_grid_file;
  ps.proj = bv.par_proj;
  ps.start_jday = bv.par_start_day;
  ps.start_hrs = bv.par_start_hrs;
  ps.start_jdate_used = bv.par_start_jdate_used;
  ps.wse_file = bv.par_wse_file;
  ps.wse_path = bv.par_wse_path;
  ps.wse_order = std::max(ps.wse_order, bv.interp_order);
  if (vel) {
    ps.vel_on = true;
    ps.vel_order = std::max(ps.vel_order, bv.vel_order);
    ps.vel_file = bv.par_vel_file;
    ps.vel_path = bv.par_vel_path;
  }
  return parent;
}

// What the filing of a block reaches: the input, the block values and the parent
// simulation (0: none).
struct Filing {
  BndInput& in;
  const BndBlockValues& bv;
  int parent;
  void head(BndStrHead& h) const {
    h.id = bv.id;
    h.strtype = bv.strtype;
    h.bid_file = bv.bid_file;
    h.bid_path = bv.bid_path;
  }
  // A data file left blank is the boundary ID file itself.
  void data_or_bid(const std::string& file, const std::string& path, std::string& to_file,
                   std::string& to_path) const {
    to_file = file.empty() ? bv.bid_file : file;
    to_path = file.empty() ? bv.bid_path : path;
  }
};

void file_flux(const Filing& f) {
  const BndBlockValues& bv = f.bv;
  BndRecord& b = f.in.bnd;
  BndFluxStr& r = bnd_add_flux(b);
  f.head(r);
  r.flux_input = bv.flux_input;
  if (bnd_flux_input_row(bv.flux_input).data_file)
    f.data_or_bid(bv.flux_file, bv.flux_path, r.data_file, r.data_path);
  else
    r.flux_value = bv.flux_value;
  r.conveyance = bv.conveyance;
  r.direction = bv.flux_dir;
  r.given = bv.given;
  r.flux_units = bv.flux_units;
  r.interp_order = bv.flux_order;
  r.smooth_iter = bv.flux_smooth_iter;
  r.smooth_width = bv.flux_smooth_width;
}

void file_tidal(const Filing& f) {
  const BndBlockValues& bv = f.bv;
  BndRecord& b = f.in.bnd;
  BndTideStr& r = bnd_add_tidal(b);
  f.head(r);
  r.station = bv.station_name;
  r.inc_angle = bv.inc_angle;
  r.given = bv.given;
  r.wse_offset = bv.wse_offset;
  r.wse_grad_x = bv.grad_x;
  r.wse_grad_y = bv.grad_y;
  r.forcing_corr = bv.wse_corr;
  r.ncons = bv.ncons;
  // The kind of sums is the block's even without components: an empty harmonic
  // sub-block is a harmonic boundary.
  r.tidal_corr = bv.nodal_corr;
  if (bv.ncons >= 1) {
    const int n = bv.ncons;
    r.amp = bv.cons.amp;
    r.speed = bv.cons.speed;
    r.phase = bv.cons.phase;
    r.nodal_f.assign(n, 0.0f);
    r.eq_arg.assign(n, 0.0f);
    r.con_name.assign(n);
    if (bv.nodal_corr && bv.cons.nodal_f.size() == n) {
      r.nodal_f = bv.cons.nodal_f;
      r.eq_arg = bv.cons.eq_arg;
      r.con_name = bv.cons.con_name;
    }
  }
  r.table_used = bv.table_used;
  r.start_used = bv.table_start;
}

void file_wse(const Filing& f) {
  const BndBlockValues& bv = f.bv;
  BndRecord& b = f.in.bnd;
  BndWseStr& r = bnd_add_wse(b);
  f.head(r);
  r.wse_value = bv.wse_value;
  r.wse_offset = bv.wse_offset;
  r.wse_grad_x = bv.grad_x;
  r.wse_grad_y = bv.grad_y;
  r.given = bv.given;
  r.interp_method = bv.interp_method;
  r.interp_order = bv.interp_order;
  r.smooth_iter = bv.smooth_iter;
  r.smooth_width = bv.smooth_width;
  r.data_file = bv.wse_file;
  r.data_path = bv.wse_path;
  r.forcing_corr = bv.wse_corr;
}

void file_multi_wse(const Filing& f) {
  const BndBlockValues& bv = f.bv;
  BndRecord& b = f.in.bnd;
  BndMultiWseStr& r = bnd_add_multiwse(b);
  f.head(r);
  f.data_or_bid(bv.wse_file, bv.wse_path, r.data_file, r.data_path);
  r.wse_offset = bv.wse_offset;
  r.interp_order = bv.interp_order;
  r.smooth_iter = bv.smooth_iter;
  r.smooth_width = bv.smooth_width;
  r.space_iter = bv.space_iter;
  r.space_width = bv.space_width;
}

void file_multi_wse_vel(const Filing& f) {
  const BndBlockValues& bv = f.bv;
  BndRecord& b = f.in.bnd;
  BndMultiWseVelStr& r = bnd_add_multiwsevel(b);
  f.head(r);
  f.data_or_bid(bv.wse_file, bv.wse_path, r.wse_file, r.wse_path);
  f.data_or_bid(bv.vel_file, bv.vel_path, r.vel_file, r.vel_path);
  r.wse_offset = bv.wse_offset;
  r.wse_order = bv.interp_order;
  r.smooth_iter = bv.smooth_iter;
  r.smooth_width = bv.smooth_width;
  r.space_iter = bv.space_iter;
  r.space_width = bv.space_width;
  r.vsmooth_iter = bv.vel_smooth_iter;
  r.vsmooth_width = bv.vel_smooth_width;
  r.vspace_iter = bv.vel_space_iter;
  r.vspace_width = bv.vel_space_width;
}

template <bool Vel>
void file_nest(const Filing& f) {
  const BndBlockValues& bv = f.bv;
  BndRecord& b = f.in.bnd;
  BndNestWseStr& r = Vel ? bnd_add_nest_wsevel(b) : bnd_add_nest_wse(b);
  f.head(r);
  r.wse_offset = bv.wse_offset;
  r.wse_order = bv.interp_order;
  r.wse_out = bv.out_wse;
  if (bv.out_wse) r.wse_out_file = nest_out_file(f.in, bv.wse_file, "wse", bv.id);
  r.parent = f.parent;
  if (Vel) {
    BndNestWseVelStr& rv = b.bnd_nest_wsevel_str[b.nbnd_nest_wsevel];
    rv.vel_order = bv.vel_order;
    rv.vel_out = bv.out_vel;
    if (bv.out_vel) rv.vel_out_file = nest_out_file(f.in, bv.vel_file, "vel", bv.id);
  }
}

template <bool Vel>
void file_tdb(const Filing& f) {
  const BndBlockValues& bv = f.bv;
  BndRecord& b = f.in.bnd;
  BndTdbWseStr& r = Vel ? bnd_add_tdb_wsevel(b) : bnd_add_tdb_wse(b);
  f.head(r);
  r.tdb_name = bv.tdb_name;
  r.tdb_path = bv.tdb_path;
  r.wse_offset = bv.wse_offset;
  r.nreq = bv.tdb_ncons;
  if (bv.tdb_ncons >= 1) r.req_name = bv.tdb_con_name;
  r.proj = bv.tdb_proj;
  r.wse_out = bv.out_wse;
  r.space_iter = bv.tdb_space_iter;
  r.space_width = bv.tdb_space_width;
  r.forcing_corr = bv.wse_corr;
  if (Vel) b.bnd_tdb_wsevel_str[b.nbnd_tdb_wsevel].vel_out = bv.out_vel;
}

// One row per kind a block files: the kind and the function that appends its record.
struct BndKindRow {
  BndKind value;
  void (*file)(const Filing&);
};
constexpr std::array bnd_kind_rows = std::to_array<BndKindRow>({
    {BndKind::flux, file_flux},
    {BndKind::tidal, file_tidal},
    {BndKind::wse, file_wse},
    {BndKind::multi_wse, file_multi_wse},
    {BndKind::multi_wse_vel, file_multi_wse_vel},
    {BndKind::nest_wse, file_nest<false>},
    {BndKind::nest_wse_vel, file_nest<true>},
    {BndKind::tdb_wse, file_tdb<false>},
    {BndKind::tdb_wse_vel, file_tdb<true>},
});

// Appends the record of the block's kind (and finds or appends its parent simulation).
void file_block(BndInput& in, const BndBlockValues& bv, const BlockSeen& seen, const BlockPlace& place) {
  const int parent = seen.parent ? file_parent(in.bnd, bv, seen.vel) : 0;
  for (const BndKindRow& row : bnd_kind_rows) {
    if (row.value == bv.bnd_kind) {
      row.file(Filing{in, bv, parent});
      return;
    }
  }
  // Nothing would force this string: it would silently become a wall.
  diag_print_warning(in.diag, {"Boundary block defines no boundary condition", "  Boundary ID file: " + bv.bid_file,
                               "  String: " + bv.bid_path, place.text()});
}

}  // namespace

std::vector<CardRefSection> bnd_block_sections() {
  std::vector<CardRefSection> s = {{"Boundary block: BOUNDARY_BEGIN",
                                    "A boundary of any kind, to BOUNDARY_END: its cell string and its forcing "
                                    "sub-blocks. Other lines are left to the modules that read them.",
                                    card_table_rows(boundary_cards), "BOUNDARY_BEGIN"}};
  for (CardRefSection& sub : bnd_sub_block_sections()) s.push_back(std::move(sub));
  return s;
}

void bnd_block_read(BndInput& in) {
  BndBlockValues bv;
  const BlockPlace place{in.cs.file_name(), in.cs.line_number()};
  const BlockSeen seen = read_block_lines(in, bv, place);
  decide_block_kind(in, bv, seen, place);
  file_block(in, bv, seen, place);
}

}  // namespace qel
