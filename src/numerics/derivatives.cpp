// Spatial-derivative module: defaults, cards, set-up and refresh of the gradient operators.
#include "numerics/derivatives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "numerics/choices.h"
#include "numerics/gradient_coef.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/ftext.h"

namespace qel {

namespace {

// Schemes that have operator weights; the others would run with every gradient 0.
bool scheme_has_builder(DerScheme s) {
  // A scheme value without a row in the table counts as having no builder, just like a refused
  // one, so der_init stops on both.
  const DerSchemeRow* r = choice_row(deriv_schemes, s);
  return r != nullptr && !r->refused;
}

// Re-reads the current card line and returns its value item (cut to 37 characters);
// false when the line has no value.
bool card_value(CardStream& cs, std::string& value) {
  std::string line;
  // The caller has already consumed this line to get the card name, so the stream steps back one
  // line and reads it again. The first item is the card name and is dropped; the second is the
  // value. A read failure and an empty value both return false.
  cs.backspace();
  cs.next(line);
  ftext::FreeReader r(line);
  std::string name;
  r.read(name);
  return r.read(value, 37) == ftext::kReadOk && !value.empty();
}

}  // namespace

void der_default(DerRecord& der) {
  der.deriv_scheme = DerScheme::cbggcr;
  der.idw_power = 1;
  der.slope_limiter = SlopeLimiter::none;
}

namespace {

// What the card handlers share during one der_cards call; it holds references only, so the record,
// stream and diagnostics must outlive it.
struct DerCardCtx {
  DerRecord& der;
  CardStream& cs;
  DiagRecord& diag;
};

void derivative_scheme(DerCardCtx& c, const std::string& name) {
  std::string value;
  if (!card_value(c.cs, value)) card_missing_value(c.diag, c.cs, name);
  const DerSchemeRow* r = choice_find(deriv_scheme_card, value);
  // The four named schemes without an operator are refused with the unknown words: they
  // would run with every gradient 0.
  if (r == nullptr || r->refused) {
    // The error has to end the run here: r may be null, and the assignment below dereferences it.
    diag_print_error(c.diag, {"Invalid spatial derivative method or scheme",
                              "  Card: " + name + "  Value: " + value, card_location(c.cs)});
  }
  c.der.deriv_scheme = r->value;
}

// Reads the power as an integer, telling a missing value apart from one that is not an integer so
// that each gets its own message.
void idw_power(DerCardCtx& c, const std::string& name) {
  std::string line;
  c.cs.backspace();
  c.cs.next(line);
  ftext::FreeReader r(line);
  std::string skip;
  r.read(skip);
  int p = 0;
  const int st = r.read(p);
  if (st == ftext::kReadMissing) card_missing_value(c.diag, c.cs, name);
  if (st != ftext::kReadOk) {
    const auto& items = r.items();
    // Item 0 is the card name and item 1 the text that failed to parse; the size test covers a
    // line with no second item.
    diag_print_error(c.diag, {"Invalid Card Specification: " + name,
                              "  Value must be an integer: " + (items.size() > 1 ? items[1].text : std::string()),
                              card_location(c.cs)});
  }
  // Out-of-range powers are pulled in without a message: 5 becomes 2 and -3 becomes 0.
  c.der.idw_power = std::clamp(p, 0, 2);
}

void slope_limiter(DerCardCtx& c, const std::string& name) {
  std::string value;
  if (!card_value(c.cs, value)) card_missing_value(c.diag, c.cs, name);
  if (const auto* r = choice_find(slope_limiter_card, value)) {
    c.der.slope_limiter = r->value;
  } else {
    // The card is taken and the limiter kept, but not without a word.
    diag_print_warning(c.diag, {"Invalid value for card: SLOPE_LIMITER  Value: " + value,
                                "  Slope limiter left as " + std::string(slope_limiter_name(c.der.slope_limiter)),
                                card_location(c.cs)});
  }
}

using CardEntry = CardTableEntry<DerCardCtx, 4>;

// One table serves both card dispatch and the card reference, so a row added here reaches
// der_cards and der_card_rows together. The word lists come from the same choice cards the
// handlers search.
const std::array der_card_table = std::to_array<CardEntry>({
    {{"SPATIAL_DERIVATIVE_METHOD", "SPATIAL_DERIVATIVE_SCHEME", "SPATIAL_DERIVATIVE", "SPATIAL_DERIVATIVES"},
     derivative_scheme,
     {CardKind::word, "", nullptr, "der.deriv_scheme", "Gradient scheme", {}, choice_card_words<deriv_scheme_card>}},
    {{"INVERSE_DISTANCE_POWER"}, idw_power,
     {CardKind::integer, "", nullptr, "der.idw_power", "Power of the inverse-distance weights, 0 to 2 (clamped)"}},
    {{"SLOPE_LIMITER"}, slope_limiter,
     {CardKind::word, "", nullptr, "der.slope_limiter", "Slope limiter of the gradients (another word warns)", {},
      choice_card_words<slope_limiter_card>}},
});

}  // namespace

bool der_cards(DerRecord& der, CardStream& cs, std::string_view card, DiagRecord& diag) {
  DerCardCtx c{der, cs, diag};
  return card_table_take(der_card_table, c, std::string(ftext::trim_right(card)));
}

std::vector<CardRefRow> der_card_rows() { return card_table_rows(der_card_table); }

// Takes the maximum over the active cells, starting from 1, so schemes without a case below get
// capacity 1. Under CBGG, a four-sided cell with two faces normal to each axis counts 3 for x and
// 3 for y; a second face on one side raises that axis to 4.
int der_stencil_capacity(const GridRecord& g, DerScheme scheme) {
  int cap = 1;
  for (int i = 1; i <= g.ncells; ++i) {
    const int nf = g.ncface[i];
    switch (scheme) {
      case DerScheme::cbgg:
      case DerScheme::cbggcr: {
        // The cell itself, and each face whose normal has a part along the axis.
        int cx = 1, cy = 1;
        for (int k = 1; k <= nf; ++k) {
          if (grid_dsx(g, i, k) != 0.0f) ++cx;
          if (grid_dsy(g, i, k) != 0.0f) ++cy;
        }
        cap = std::max(cap, std::max(cx, cy));
        break;
      }
      case DerScheme::cbwlsfs: {
        // The extended-stencil counts may be absent or shorter than the cell range; such cells
        // count 0 extra. With 4 faces and 4 extended members the need is 1 + 4 + 4 = 9.
        const int next = i <= g.nstencil_ext.size() ? g.nstencil_ext[i] : 0;
        cap = std::max(cap, 1 + nf + next);
        break;
      }
      case DerScheme::cbfd: cap = std::max(cap, 3); break;
      default: break;
    }
  }
  return cap;
}

// Every stencil count starts at 0, so the operator is empty until grad_build fills it. The caller
// sets ncell, nmaxst and scheme first, since the array sizes come from them.
void grad_op_alloc(GradOperator& op, const GridRecord& g) {
  const int n = op.ncell;
  op.nstx.assign(n, 0);
  op.nsty.assign(n, 0);
  op.istx.assign(n, op.nmaxst, 0);
  op.isty.assign(n, op.nmaxst, 0);
  op.wx.assign(n, op.nmaxst, 0.0f);
  op.wy.assign(n, op.nmaxst, 0.0f);
  // Only CBGGCR gets the cr arrays. Their width is the largest face count plus one, so 4 faces
  // give 5 slots; ncface is scanned too, in case a cell has more faces than nmaxfaces.
  if (op.scheme == DerScheme::cbggcr) {
    int nf = g.nmaxfaces;
    for (int i = 1; i <= g.ncells; ++i) nf = std::max<int>(nf, g.ncface[i]);
    op.nmaxcr = nf + 1;
    op.ncrx.assign(n, 0);
    op.ncry.assign(n, 0);
    op.icrx.assign(n, op.nmaxcr, 0);
    op.icry.assign(n, op.nmaxcr, 0);
    op.wcrxy.assign(n, op.nmaxcr, 0.0f);
    op.wcryx.assign(n, op.nmaxcr, 0.0f);
    // These two weight arrays exist only on grids with polygon cells, so code that reads them must
    // make the same test.
    if (g.ncells_poly >= 1) {
      op.wcrxx.assign(n, op.nmaxcr, 0.0f);
      op.wcryy.assign(n, op.nmaxcr, 0.0f);
    }
  }
}

void der_coef_setup(DerRecord& der, const GridRecord& g) {
  grad_op_alloc(der.grad_op_full, g);
  grad_op_alloc(der.grad_op_wet, g);
  der.grad_cells.assign(g.ncells_total);
  // Starts as the identity list, which der_init passes to grad_build for the first full build.
  // der_refresh later overwrites its front with the cells to rebuild.
  for (int k = 1; k <= g.ncells_total; ++k) der.grad_cells[k] = k;
  der.ngrad_cells = g.ncells;
  // A ratio of 1 stands for even spacing. When these arrays stay empty, der_init takes that as the
  // sign to skip the ratio step.
  if (der.slope_limiter != SlopeLimiter::none && (g.ncells_simple > 0 || g.ncells_joint > 0)) {
    der.lim_ratio_x.assign(g.ncells_total, 1.0f);
    der.lim_ratio_y.assign(g.ncells_total, 1.0f);
  }
  der.rebuild_flag.assign(g.ncells_total, 0);
  // Work stencil: the cell, its faces and the longest extended stencil.
  int npos = g.nmaxfaces;
  int next = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    npos = std::max<int>(npos, g.ncface[i]);
    if (i <= g.nstencil_ext.size()) next = std::max(next, g.nstencil_ext[i]);
  }
  // The largest face count and the longest extended stencil may belong to different cells, so
  // their sum is an upper bound for every active cell. With 4 and 8 the work arrays hold 4 + 1 + 8
  // = 13 entries; the floor is 5.
  const auto nw = static_cast<std::size_t>(std::max(npos + 1 + next, 5));
  der.wk_cell.assign(nw, 0);
  der.wk_x.assign(nw, 0.0);
  der.wk_y.assign(nw, 0.0);
  der.wk_om.assign(nw, 0.0);
  der.wk_ax.assign(nw, 0.0);
  der.wk_ay.assign(nw, 0.0);
  if (der.grad_op_full.scheme == DerScheme::cbggcr)
    for (auto& a : der.grad_old) a.assign(g.ncells_total, 0.0f);
}

// The order matters: settle the scheme, size the stencils, allocate, build both operators, record
// the wet flags, then compute the limiter ratios. Each step reads what the one before it set.
void der_init(DerRecord& der, const GradInputs& in, bool skewness_correction) {
  const GridRecord& g = in.g;
  if (in.iwet.size() < g.ncells_total || in.fintp.size1() < g.ncells ||
      in.fintp.size2() < g.nmaxfaces) {
    diag_print_error(in.diag, {"Spatial derivatives: wet flags or face weights not set up",
                               "  before the gradient operators"});
  }
  der.grad_op_full.wet_only = false;
  der.grad_op_wet.wet_only = true;
  if (!scheme_has_builder(der.deriv_scheme)) {
    diag_print_error(in.diag, {"Invalid spatial derivative method or scheme",
                               "  Scheme: " + std::string(der_scheme_name(der.deriv_scheme))});
  }
  // This must come before the capacity count and the copy into the operators, because both read
  // der.deriv_scheme and the allocation depends on it.
  if (der.deriv_scheme == DerScheme::cbggcr &&
      ((g.ncells_joint == 0 && g.ncells_poly == 0) || !skewness_correction))
    der.deriv_scheme = DerScheme::cbgg;
  const int cap = der_stencil_capacity(g, der.deriv_scheme);
  // Stencil counts are stored in 8 signed bits, so 127 is the largest that fits. A larger capacity
  // stops the run before anything is allocated.
  if (cap > std::numeric_limits<std::int8_t>::max()) {
    diag_print_error(in.diag, {"Gradient stencils need " + std::to_string(cap) + " entries per cell,",
                               "  more than the " +
                                   std::to_string(std::numeric_limits<std::int8_t>::max()) +
                                   " a stencil count holds"});
  }
  for (GradOperator* op : {&der.grad_op_full, &der.grad_op_wet}) {
    op->scheme = der.deriv_scheme;
    op->ncell = g.ncells_total;
    op->nmaxst = cap;
  }
  der_coef_setup(der, g);

  // This views the storage of grad_cells without copying it, so both builds must finish before
  // der_refresh rewrites the list.
  const std::span<const int> all(der.grad_cells.data(), static_cast<std::size_t>(g.ncells));
  grad_build(der, der.grad_op_full, in, all);
  grad_build(der, der.grad_op_wet, in, all);
  // Records the flags the wet operator was built for; der_refresh compares against them and treats
  // an undersized array as an operator not yet set up.
  der.grad_op_wet.iwet_built.assign(g.ncells_total, 0);
  std::copy(in.iwet.data(), in.iwet.data() + g.ncells_total, der.grad_op_wet.iwet_built.data());
  // The flags were copied just above, so this call finds no change; its effect is to clear
  // rebuild_flag and set ngrad_cells to 0.
  der_refresh(der, in);

  if (der.lim_ratio_x.empty()) return;
  // Spacing ratios turn ratios of differences into ratios of slopes on stretched grids.
  auto set_ratio = [&](int p, int cn, int ce, int cs, int cw) {
    // A neighbour index below 1 means there is none on that side, and the ratio then stays 1, as
    // it does for a zero denominator. With centres at x = 0, 10 and 30 the ratio is (10 - 0) / (30
    // - 10) = 0.5.
    if (cw >= 1 && ce >= 1) {
      const real den = g.x[ce] - g.x[p];
      if (den != 0.0f) der.lim_ratio_x[p] = (g.x[p] - g.x[cw]) / den;
    }
    if (cs >= 1 && cn >= 1) {
      const real den = g.y[cn] - g.y[p];
      if (den != 0.0f) der.lim_ratio_y[p] = (g.y[p] - g.y[cs]) / den;
    }
  };
  for (int m = 1; m <= g.ncells_simple; ++m) {
    const int p = g.id_simple[m];
    set_ratio(p, g.cell2cell(p, 1), g.cell2cell(p, 2), g.cell2cell(p, 3), g.cell2cell(p, 4));
  }
  for (int m = 1; m <= g.ncells_joint; ++m) {
    const int p = g.id_joint[m];
    // Slot 0 is unused so that direction numbers 1 to 4 index the array directly; a direction
    // without a face keeps 0, which set_ratio skips.
    int nb[5] = {0, 0, 0, 0, 0};  // last neighbour of each direction, in face order
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const int d = g.idirface(p, k);
      if (d >= 1 && d <= 4) nb[d] = g.cell2cell(p, k);
    }
    set_ratio(p, nb[1], nb[2], nb[3], nb[4]);
  }
}

void der_release_full(DerRecord& der) {
  GradOperator& op = der.grad_op_full;
  const DerScheme scheme = op.scheme;
  // Assigning a fresh operator drops the arrays; the scheme is put back so it can still be read.
  // The wet operator is untouched.
  op = GradOperator{};
  op.scheme = scheme;
}

// Compares the current flags with those of the last build and rebuilds only the affected cells. If
// one cell dries, that cell and the active cells listing it as a neighbour are rebuilt.
void der_refresh(DerRecord& der, const GradInputs& in) {
  const GridRecord& g = in.g;
  GradOperator& op = der.grad_op_wet;
  if (op.iwet_built.size() < g.ncells_total) return;  // not set up
  const CellField<std::int8_t>& built = op.iwet_built;
  const CellField<int>& iwet = in.iwet;
  // The extended stencil enters the least-squares weights too; it is symmetric, so a cell
  // is rebuilt when any member of it changed.
  const bool ext = op.scheme == DerScheme::cbwlsfs && !g.nstencil_ext.empty() && !g.stencil_ext.empty();
  // No cell changed its flag (the usual step): nothing to rebuild.
  if (iwet.size() >= g.ncells_total &&
      std::equal(iwet.data(), iwet.data() + g.ncells_total, built.data())) {
    // Clears the results of the previous call, so that rebuild_flag and ngrad_cells describe this
    // one.
    std::fill(der.rebuild_flag.data(), der.rebuild_flag.data() + g.ncells, char{0});
    der.ngrad_cells = 0;
    return;
  }
  int n = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    bool rebuild = iwet[i] != built[i];
    for (int k = 1; k <= g.ncface[i] && !rebuild; ++k) {
      const int nb = g.cell2cell(i, k);
      rebuild = nb >= 1 && iwet[nb] != built[nb];
    }
    if (ext && !rebuild && i <= g.nstencil_ext.size()) {
      for (int e = 1; e <= g.nstencil_ext[i] && !rebuild; ++e) {
        const int nb = g.stencil_ext(i, e);
        rebuild = nb >= 1 && iwet[nb] != built[nb];
      }
    }
    der.rebuild_flag[i] = rebuild ? 1 : 0;
    // Packs the affected cells at the front of the list in ascending order. Entries beyond n are
    // leftovers, so readers must stop at ngrad_cells.
    if (rebuild) der.grad_cells[++n] = i;
  }
  der.ngrad_cells = n;
  // Reached with n = 0 when the only changed flags belong to cells outside every active cell's
  // stencil, such as an unreferenced ghost cell. The recorded flags are then left as they were,
  // and the next call scans again.
  if (n == 0) return;
  grad_build(der, op, in, std::span<const int>(der.grad_cells.data(), static_cast<std::size_t>(n)));
  // This must follow the scan: built refers to this same array, and copying earlier would hide
  // every change.
  std::copy(iwet.data(), iwet.data() + g.ncells_total, op.iwet_built.data());
}

std::string_view der_scheme_name(DerScheme s) { return choice_label(deriv_schemes, s); }

std::string_view slope_limiter_name(SlopeLimiter l) { return choice_label(slope_limiters, l); }

// Prints the scheme held in the record, so after der_init a CBGGCR choice that was lowered shows
// as CBGG.
std::array<std::string, 2> der_summary_lines(const DerRecord& der) {
  return {"    Slope Limiter:              " + std::string(slope_limiter_name(der.slope_limiter)),
          "    Spatial Derivative Scheme:  " + std::string(der_scheme_name(der.deriv_scheme))};
}

}  // namespace qel
