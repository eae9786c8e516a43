// Surface roller settings: defaults, cards, the summary block and the set-up of the wave-grid
// spacings and roller fields. The roller solution itself runs after each wave run.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/cardstream.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "records/steering.h"
#include "records/waves.h"
#include "waves/choices.h"
#include "waves/waves.h"

namespace qel {

namespace {

/// Spacings of one axis from its centres c(1..n), n >= 2.
void axis_spacings(const Array1<real>& c, Array1<real>& dc, Array1<real>& df) {
  // n follows the length of c, and both results take that length, indexed from 1. Centres 5, 15
  // and 35 give dc = 10, 30, 20 and df = 10, 20, 20.
  const int n = c.size();
  dc.assign(n, 0.0f);
  df.assign(n, 0.0f);
  dc[1] = c[2] - c[1];
  // An interior dc spans both neighbours, so a central difference is divided by it without a
  // factor of 2. The two end values span a single gap, matching the one-sided differences
  // roller_solve forms at the grid edge.
  for (int i = 2; i <= n - 1; ++i) dc[i] = c[i + 1] - c[i - 1];
  dc[n] = c[n] - c[n - 1];
  for (int i = 1; i <= n - 1; ++i) df[i] = c[i + 1] - c[i];
  // No centre follows the last one, so its gap repeats the one before; forward differences in the
  // solver read df at i + 1 and reach this entry.
  df[n] = df[n - 1];
}

}  // namespace

// Values that hold when no card is given. roller_flux_on is left as it is, since its cards belong
// to the hydrodynamic reader.
void roller_default(WaveRecord& w) {
  w.roller_on = false;
  w.roller_scheme = RollerScheme::upwind1;
  w.roller_diss_coef = 0.1f;
  w.roller_efficiency = 1.0f;
  w.roller_tolerance = 0.001f;
  w.roller_courant = 0.5f;
}

namespace {

// What the roller cards fill and read.
struct RollerCardCtx {
  WaveRecord& waves;
  CardStream& cs;
  DiagRecord& diag;
};

CardIo card_io(RollerCardCtx& c) { return {c.diag, c.cs}; }
WaveRecord& roller_waves(RollerCardCtx& c) { return c.waves; }
template <real WaveRecord::*F>
constexpr auto roller_number = card_number<roller_waves, F, RollerCardCtx>;

using CardEntry = CardTableEntry<RollerCardCtx, 3>;

// One row joins the accepted spellings (three at most), the handler and the description.
// roller_cards and roller_card_rows both read this table, so a card and its description are
// changed together.
const std::array roller_card_table = std::to_array<CardEntry>({
    {{"CALC_ROLLER", "SURFACE_ROLLER", "ROLLER"},
     card_on_off<roller_waves, &WaveRecord::roller_on, RollerCardCtx>,
     {CardKind::on_off, "", nullptr, "waves.roller_on", "Surface roller model"}},
    {{"ROLLER_DISSIPATION_COEFFICIENT", "ROLLER_DISSIPATION_COEF"}, roller_number<&WaveRecord::roller_diss_coef>,
     {CardKind::number, "", nullptr, "waves.roller_diss_coef", "Roller dissipation coefficient"}},
    {{"ROLLER_EFFICIENCY_COEFFICIENT", "ROLLER_EFFICIENCY_COEF"}, roller_number<&WaveRecord::roller_efficiency>,
     {CardKind::number, "", nullptr, "waves.roller_efficiency", "Share of the wave breaking that feeds the roller"}},
    {{"ROLLER_NORM_TOLERANCE"}, roller_number<&WaveRecord::roller_tolerance>,
     {CardKind::number, "", nullptr, "waves.roller_tolerance", "Convergence tolerance of the roller solution"}},
    {{"ROLLER_SCHEME", "ROLLER_TRANSPORT_SCHEME", "ROLLER_ADVECTION_SCHEME"},
     [](RollerCardCtx& c, const std::string& card) {
       const std::string word = card_read_word(c.diag, c.cs, card);
       const auto* r = choice_find(roller_scheme_card, word);
       // choice_find gives null for a word that fits no row; the other value of the card, upwind1,
       // is then stored and no error is raised.
       c.waves.roller_scheme = r ? r->value : roller_scheme_card.other_value;
     },
     {CardKind::word, "", nullptr, "waves.roller_scheme",
      "Transport scheme of the roller energy (case as written)",
      {}, choice_card_words<roller_scheme_card>}},
    {{"ROLLER_COURANT", "ROLLER_COURANT_NUMBER"},
     [](RollerCardCtx& c, const std::string& card) {
       // 2.5 becomes 1 and 0 becomes 0.01. The lower bound matters too: the pseudo-time step is
       // proportional to this number, and a zero step would leave the roller energy unchanged in
       // each sweep.
       c.waves.roller_courant = std::max(std::min(card_read_number(c.diag, c.cs, card), 1.0f), 0.01f);
     },
     {CardKind::number, "", nullptr, "waves.roller_courant",
      "Courant number of the roller transport, 0.01 to 1 (clamped)"}},
});

}  // namespace

bool roller_cards(WaveRecord& w, CardStream& cs, DiagRecord& d, const std::string& card) {
  RollerCardCtx c{w, cs, d};
  return card_table_take(roller_card_table, c, std::string(ftext::trim_right(card)));
}

std::vector<CardRefRow> roller_card_rows() { return card_table_rows(roller_card_table); }

void roller_print(const WaveRecord& w, DiagRecord& d) {
  if (!w.roller_on) {
    diag_write_block(d, {"", "Roller Model:                   OFF"});
    return;
  }
  diag_write_block(d, {"", "Roller Model:                   ON",
                       std::string("  Mass Flux:                    ") + (w.roller_flux_on ? "ON" : "OFF"),
                       "  Dissipation Coefficient:     " + ftext::F(w.roller_diss_coef, 6, 2),
                       "  Wave Breaking Efficiency:    " + ftext::F(w.roller_efficiency, 6, 2),
                       "  Courant Number:              " + ftext::F(w.roller_courant, 6, 2),
                       "  Transport Scheme:             " + std::string(choice_label(roller_schemes, w.roller_scheme))});
}

void roller_init(WaveRecord& w, SteerRecord& st, DiagRecord& diag) {
  const int ni = st.wg.wave_ni, nj = st.wg.wave_nj;
  // Each spacing needs a neighbour: the set-up of the wave grid stops before a grid of one
  // cell along an axis reaches this point.
  if (ni < 2 || nj < 2 || st.wg.wg_xc.size() < ni || st.wg.wg_yc.size() < nj)
    diag_print_error(diag, {"Wave grid must have at least 2 cells in each direction",
                            "  Cells: " + std::to_string(ni) + " x " + std::to_string(nj)});
  // Runs before the roller switch is looked at, so the spacings are filled even with the roller
  // off.
  axis_spacings(st.wg.wg_xc, st.wg_dxc, st.wg_dxf);
  axis_spacings(st.wg.wg_yc, st.wg_dyc, st.wg_dyf);
  if (!w.roller_on) {
    // Without a roller there is no mass flux to add, so the two switches are kept consistent.
    w.roller_flux_on = false;
    return;
  }
  // The zero fill is also the starting energy of the first solve. roller_solve does not clear the
  // energy, so a later solve starts from the field the previous one left.
  for (Array2<real>* a : {&w.roller_energy, &w.roller_strx, &w.roller_stry, &w.roller_diss, &w.roller_c,
                          &w.roller_cx, &w.roller_cy, &w.roller_sxx, &w.roller_syy, &w.roller_sxy})
    a->assign(ni, nj, 0.0f);
  w.roller_mask.assign(ni, nj, 0);
}

}  // namespace qel
