// Waves on the flow grid: the record's allocation and the constant waves with their
// start-up.
#include "waves/waves.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/cardstream.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "wave_formulas/formulas.h"
#include "records/waves.h"
#include "waves/triples.h"

namespace qel {

namespace {

constexpr real kDegToRad = 0.017453292f;
constexpr real kTwoPi = 6.2831855f;


}  // namespace

void steer_alloc_flow_arrays(WaveRecord& w, const GridRecord& g, real hdry) {
  const int nt = g.ncells_total;
  for (CellField<real>* a :
       {&w.Whgt, &w.wunitx, &w.wunity, &w.Wang, &w.wavestrx, &w.wavestry, &w.wavediss, &w.wbrkind, &w.Worb,
        &w.Worbrep, &w.Whgt_prev, &w.Whgt_next, &w.wunitx_prev, &w.wunitx_next, &w.wunity_prev,
        &w.wunity_next, &w.wavestrx_prev, &w.wavestrx_next, &w.wavestry_prev, &w.wavestry_next,
        &w.wavediss_prev, &w.wavediss_next, &w.wbrkind_prev, &w.wbrkind_next, &w.steer_wet_max,
        &w.steer_ucur, &w.steer_vcur, &w.roller_energy_x2, &w.smooth_scratch})
    a->assign(nt, 0.0f);
  for (CellField<real>* a : {&w.Wper, &w.Wper_prev, &w.Wper_next, &w.Wlen}) a->assign(nt, 1.0f);
  w.w2f_index.assign(nt, 2, 0);
  w.w2f_weight.assign(nt, 4, 0.0f);

  // Cells deeper than the drying depth at still water start as wet for the wave grid.
  for (int i = 1; i <= g.ncells; ++i)
    if (-g.zb[i] > hdry) w.steer_wet_max[i] = 1.0f;
}

void wave_const_default(WaveRecord& w) {
  w.const_waves = false;
  w.const_height = 0.08f;
  w.const_period = 1.5f;
  w.const_direction = 0.0f;
}

namespace {

// A constant-wave value in unit U (also the default unit of the card); any of them makes
// the waves constant.
// What the constant-wave cards fill and read.
struct ConstWaveCardCtx {
  WaveRecord& waves;
  CardStream& cs;
  DiagRecord& diag;
};

template <real WaveRecord::*F, const std::string_view& U>
void const_wave(ConstWaveCardCtx& c, const std::string& card) {
  real& value = c.waves.*F;
  card_read_scalar(c.diag, c.cs, U, U, value);
  // A period of 0 would give an infinite frequency and no usable wave length anywhere.
  if (F == &WaveRecord::const_period && !(value > 0.0f))
    card_value_error(c.diag, c.cs, card, "The wave period must be positive");
  c.waves.const_waves = true;
}

constexpr std::string_view kMetres = "m", kSeconds = "s", kDegrees = "deg";

using CardEntry = CardTableEntry<ConstWaveCardCtx, 3>;

const std::array wave_const_card_table = std::to_array<CardEntry>({
    {{"CONSTANT_WAVE_HEIGHT", "WAVE_HEIGHT_CONSTANT", "SIGNIFICANT_WAVE_HEIGHT_CONSTANT"},
     const_wave<&WaveRecord::const_height, kMetres>,
     {CardKind::number, "m", nullptr, "waves.const_height", "Wave height of constant waves over the whole grid"}},
    {{"CONSTANT_WAVE_PERIOD", "WAVE_PERIOD_CONSTANT", "PEAK_WAVE_PERIOD_CONSTANT"},
     const_wave<&WaveRecord::const_period, kSeconds>,
     {CardKind::number, "s", nullptr, "waves.const_period", "Wave period of constant waves (positive)"}},
    {{"CONSTANT_WAVE_DIRECTION", "WAVE_DIRECTION_CONSTANT", "MEAN_WAVE_DIRECTION_CONSTANT"},
     const_wave<&WaveRecord::const_direction, kDegrees>,
     {CardKind::number, "deg", nullptr, "waves.const_direction", "Wave direction of constant waves"}},
});

}  // namespace

bool wave_const_cards(WaveRecord& w, CardStream& cs, DiagRecord& d, const std::string& card) {
  ConstWaveCardCtx c{w, cs, d};
  return card_table_take(wave_const_card_table, c, std::string(ftext::trim_right(card)));
}

std::vector<CardRefRow> wave_const_card_rows() { return card_table_rows(wave_const_card_table); }

void wave_const_setup(WaveRecord& w, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d) {
  steer_alloc_flow_arrays(w, g, hydro.set.hdry);

  const real a = (w.const_direction - g.grid_angle) * kDegToRad;
  const real ca = std::cos(a), sa = std::sin(a);
  for (int i = 1; i <= g.ncells_total; ++i) {
    w.Whgt[i] = w.const_height;
    w.Wper[i] = w.const_period;
    w.Wang[i] = a;
    w.wunitx[i] = ca;
    w.wunity[i] = sa;
    // Forcing, dissipation, breaking and roller energy keep their initial 0.
  }
  // The waves do not change in time: the steering step, the sediment capacity and the
  // output find the same values at both wave times.
  for (const WaveTriple& t : kWaveTriples) {
    w.*t.prev = w.*t.value;
    w.*t.next = w.*t.value;
  }
  // Ghost cells: the values of a cell without waves.
  for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
    w.Worb[i] = 0.0f;
    w.Worbrep[i] = 0.0f;
    w.Wlen[i] = 10.0f;
  }
  wave_const_fields(w, g, hydro, d);
}

void wave_const_fields(WaveRecord& w, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d) {
  const FlowState& f = hydro.flow;
  const real grav = hydro.set.grav;
  const bool waves = w.const_height > 0.0f;
  const real omega = kTwoPi / w.const_period;
  // The direction as given: the grid angle is not removed here.
  const real theta = w.const_direction * kDegToRad;
  for (int i = 1; i <= g.ncells; ++i) {
    w.Worb[i] = 0.0f;
    w.Worbrep[i] = 0.0f;
    w.Wlen[i] = 10.0f;
    if (!waves) continue;
    w.Wlen[i] = wave_length(d, grav, omega, theta, f.h[i], f.u[i], f.v[i], 0.001f);
    w.Worb[i] = wave_orbital_velocity(f.h[i], w.Whgt[i], w.Wper[i], w.Wlen[i]);
    w.Worbrep[i] = wave_orbital_velocity_rep(grav, f.h[i], w.Whgt[i], w.Wper[i]);
  }
}

void wave_const_print(const WaveRecord& w, DiagRecord& d) {
  if (!w.const_waves) return;
  diag_print_message(d, {"Constant Waves:", "  Significant wave height:   " + ftext::G(w.const_height) + " m",
                         "  Peak wave period:          " + ftext::G(w.const_period) + " s",
                         "  Mean wave direction:       " + ftext::G(w.const_direction) + " deg"});
}

}  // namespace qel
