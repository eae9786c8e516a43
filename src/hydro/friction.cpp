// Bottom and wall friction: the friction and bed-stress formulas and the
// friction module. Single precision throughout, as the model's fields.
#include "hydro/friction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "grid/cellmap.h"
#include "hydro/choices.h"
#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "records/model.h"
#include "core/strutil.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

constexpr real kKappa = 0.4f;        // von Karman constant of the friction formulas
constexpr real kTwoPi = 6.2831855f;  // 2 pi as the formulas write it
constexpr real kManningExp = 0.3333f;  // not 1/3: the model's single-precision constant
constexpr real kManningDepthCap = 10.0f;  // m, depth cap of the Manning relation

real speed(real u, real v) { return std::sqrt(u * u + v * v); }
real shear_velocity(real tau, real rhow) { return std::sqrt(tau / rhow + 1e-15f); }

// Linear interpolation of a four-node table at x = 2, 3, 4, 5, end segments extended.
real table_interp(const std::array<real, 4>& t, real x) {
  // An infinite x (a zero wave period gives log10(0)) would turn the extended end segment
  // into inf - inf; far out on the segment the table value is effectively infinite anyway.
  x = std::fmin(std::fmax(x, -1e6f), 1e6f);
  // Clamped in floating point first: a huge or non-finite x must not reach the int cast.
  const int k = static_cast<int>(std::fmin(std::fmax(std::trunc(x), 2.0f), 4.0f));
  const real w = x - static_cast<real>(k);
  return (1.0f - w) * t[static_cast<std::size_t>(k - 2)] + w * t[static_cast<std::size_t>(k - 1)];
}

// Enhancement Y of the parametric models (steps 7-8 of the mean-stress algorithm).
real enhancement(const WcCoefs& c, real tauc, real tauw, real fw, real Cd, real u, real v, real theta) {
  if (tauc < 1e-15f) return 1.0f;
  const real phi = std::fabs(theta - std::atan2(v, u));
  const real cj = std::pow(std::fabs(std::cos(phi)), c.J);
  const real lambda = std::log10(fw / Cd);
  const real b = c.b[0] + c.b[1] * cj + (c.b[2] + c.b[3] * cj) * lambda;
  const real p = c.p[0] + c.p[1] * cj + (c.p[2] + c.p[3] * cj) * lambda;
  const real q = c.q[0] + c.q[1] * cj + (c.q[2] + c.q[3] * cj) * lambda;
  const real X = tauc / (tauc + tauw);
  return 1.0f + b * std::pow(X, p) * std::pow(1.0f - X, q);
}

enum class FwKind { soulsby, table };

// Models 3..7 once C (the drag coefficient) is known.
BedStress wc_parametric(const WcCoefs& c, FwKind kind, real rhow, real Cd, real z0, real u, real v,
                        real us, real vs, real Uw, real T, real theta) {
  BedStress r;
  if (Uw <= 0.001f) {  // no waves at this cell: the full velocity
    r.U = speed(u, v);
    r.Ueff = r.U;
    r.tau = rhow * Cd * r.U * r.U;
  } else {
    r.U = speed(u - us, v - vs);
    const real A = Uw * T / kTwoPi;
    const real tauc = rhow * Cd * r.U * r.U;
    const real fw = kind == FwKind::soulsby ? wc_fw_soulsby(A, z0) : wc_fw_table(c, A, z0);
    const real tauw = 0.5f * rhow * fw * Uw * Uw;
    const real Y = enhancement(c, tauc, tauw, fw, Cd, u, v, theta);
    r.tau = tauc * Y;
    r.Ueff = Y * r.U;
  }
  r.ustar = shear_velocity(r.tau, rhow);
  return r;
}

}  // namespace

// ---- formulas ------------------------------------------------------------------------------

real wc_fw_soulsby(real A, real z0) { return 0.237f * std::pow(std::max(A / (30.0f * z0), 0.3f), -0.52f); }

real wc_fw_table(const WcCoefs& c, real A, real z0) {
  return std::min(std::exp(table_interp(c.lnfw, std::log10(A / z0))), 0.3f);
}

real wc_drag_ht91(const WcCoefs& c, real h, real z0) {
  return std::exp(table_interp(c.lnCd, std::log10(std::max(h, 1e-5f) / z0)));
}

real neg_two_log10(real x) { return -2.0f * std::log10(x); }

void vector_unit_and_norm(real s, real x1, real y1, real x2, real y2, real& dx, real& dy, real& len,
                          real& ex, real& ey) {
  dx = x1 - x2;
  dy = y1 - y2;
  len = std::max(std::sqrt(dx * dx + dy * dy), 1e-8f);
  ex = s * dx / len;
  ey = s * dy / len;
}

real drag_from_z0(real z0, real h) {
  const real zp = std::max(std::min(z0, 0.5f * h), 1e-5f);
  real den = std::log(h / zp) - 1.0f;
  // Pole at h/z0' = e: the magnitude is kept at 0.1 (drag at most 16); z0' = h/2 keeps the
  // documented cap of 1.70.
  if (std::fabs(den) < 0.1f) den = 0.1f;
  const real r = kKappa / den;
  return r * r;
}

namespace {

// The conversions with their costly part (a power of the depth, an exponential of the drag
// coefficient) taken from the caller, so that the update loop can reuse it for a repeated
// argument and still form the same numbers.
real manning_depth_pow(real x) { return std::pow(x, kManningExp); }
real z0_drag_divisor(real Cd) { return std::exp(1.0f + kKappa / std::sqrt(Cd)); }

template <class Div>
real z0_from_drag_by(real Cd, real h, Div&& divisor) {
  return std::max(h / divisor(Cd), 1e-6f);
}

template <class Pow>
real manning_from_drag_by(real g, real Cd, real h, real hcap, Pow&& depth_pow) {
  return std::sqrt(Cd * depth_pow(std::min(hcap, h)) / g);
}

template <class Pow>
real drag_from_manning_by(real g, real n, real h, real hcap, Pow&& depth_pow) {
  return g * n * n / depth_pow(std::max(std::min(hcap, h), 0.001f * n));
}

inline BedStress stress_of_current(real rhow, real Cd, real u, real v) {
  BedStress r;
  r.U = speed(u, v);
  r.Ueff = r.U;
  r.tau = rhow * Cd * r.U * r.U;
  r.ustar = shear_velocity(r.tau, rhow);
  return r;
}

}  // namespace

real z0_from_drag(real Cd, real h) { return z0_from_drag_by(Cd, h, z0_drag_divisor); }

real manning_from_drag(real g, real Cd, real h, real hcap) {
  return manning_from_drag_by(g, Cd, h, hcap, manning_depth_pow);
}

real drag_from_manning(real g, real n, real h, real hcap) {
  return drag_from_manning_by(g, n, h, hcap, manning_depth_pow);
}

BedStress current_stress(real rhow, real Cd, real u, real v) { return stress_of_current(rhow, Cd, u, v); }

BedStress wc_stress_quad(real rhow, real Cd, real u, real v, real us, real vs, real Uw,
                         real wave_fric_coef) {
  BedStress r;
  r.U = speed(u - us, v - vs);
  r.Ueff = std::sqrt(wave_fric_coef * Uw * Uw + r.U * r.U);
  r.tau = rhow * Cd * r.U * r.Ueff;
  r.ustar = shear_velocity(r.tau, rhow);
  return r;
}

BedStress wc_stress_data2(real rhow, real C, real z0, real u, real v, real us, real vs, real Uw, real T) {
  BedStress r;
  if (Uw <= 0.001f) {
    r.U = speed(u, v);
    r.Ueff = r.U;
    r.tau = rhow * C * r.U * r.U;
  } else {
    r.U = speed(u - us, v - vs);
    const real A = Uw * T / kTwoPi;
    const real tauc = rhow * C * r.U * r.U;
    const real tauw = 0.5f * rhow * wc_fw_soulsby(A, z0) * Uw * Uw;
    const real Y = 1.0f + 1.2f * std::pow(tauw / (tauc + tauw), 3.2f);
    r.tau = tauc * Y;
    r.Ueff = Y * r.U;
  }
  r.ustar = shear_velocity(r.tau, rhow);
  return r;
}

BedStress wc_stress_data13(const WcCoefs& c, real rhow, real C, real z0, real u, real v, real us,
                           real vs, real Uw, real T, real theta) {
  return wc_parametric(c, FwKind::soulsby, rhow, C, z0, u, v, us, vs, Uw, T, theta);
}

BedStress wc_stress_table(const WcCoefs& c, real rhow, real C, real z0, real u, real v, real us,
                          real vs, real Uw, real T, real theta) {
  return wc_parametric(c, FwKind::table, rhow, C, z0, u, v, us, vs, Uw, T, theta);
}

BedStress wc_stress_ht91(const WcCoefs& c, real rhow, real h, real z0, real u, real v, real us,
                         real vs, real Uw, real T, real theta) {
  return wc_parametric(c, FwKind::table, rhow, wc_drag_ht91(c, h, z0), z0, u, v, us, vs, Uw, T, theta);
}

void wc_model_coefs_set(WcModel wc_model, WcCoefs& c) {
  // Soulsby's fitting coefficients of the published wave-current boundary-layer models, and
  // the wave friction factors of the table models at log10(A/z0) = 2, 3, 4, 5.
  struct Fit {
    WcModel model;
    std::array<real, 4> b, p, q;
    real J;
    std::array<real, 4> lnfw;  ///< all zero: the model works out its own factor
  };
  static constexpr std::array<Fit, 5> fits = {{
      {WcModel::data13, {0.47f, 0.69f, -0.09f, -0.08f}, {-0.53f, 0.47f, 0.07f, -0.02f},
       {2.34f, -2.41f, 0.45f, -0.61f}, 8.8f, {}},
      {WcModel::ht91, {0.27f, 0.51f, -0.10f, -0.24f}, {-0.75f, 0.13f, 0.12f, 0.02f}, {0.89f, 0.40f, 0.50f, -0.28f},
       2.7f, {-2.590267f, -3.604538f, -4.414550f, -5.083206f}},
      {WcModel::f84, {0.29f, 0.55f, -0.10f, -0.14f}, {-0.77f, 0.10f, 0.27f, 0.14f}, {0.91f, 0.25f, 0.50f, 0.45f},
       3.0f, {-2.826834f, -3.812178f, -4.585368f, -5.184988f}},
      {WcModel::dsk88, {0.22f, 0.73f, -0.05f, -0.35f}, {-0.86f, 0.26f, 0.34f, -0.07f},
       {-0.89f, 2.33f, 2.60f, -2.50f}, 2.7f, {-2.657832f, -3.868006f, -4.422849f, -5.019172f}},
      {WcModel::gm79, {0.73f, 0.40f, -0.23f, -0.24f}, {-0.68f, 0.13f, 0.24f, -0.07f},
       {1.04f, -0.56f, 0.34f, -0.27f}, 0.5f, {-2.247150f, -3.454598f, -4.305066f, -4.976234f}},
  }};
  for (const Fit& f : fits) {
    if (f.model != wc_model) continue;
    c.b = f.b;
    c.p = f.p;
    c.q = f.q;
    c.J = f.J;
    if (f.model != WcModel::data13) c.lnfw = f.lnfw;
    if (f.model == WcModel::ht91) c.lnCd = {-4.397343f, -5.334981f, -6.044866f, -6.564166f};
  }
}

real fric_bed_shear(const FricRecord& fr, real rhow, real h, real Cd, real z0, real u, real v,
                    real us, real vs, real Worb, real Worbrep, real T, real theta) {
  const FricSettings& s = fr.set;
  switch (s.wc_model) {
    case WcModel::quad: {
      const real du = u - us, dv = v - vs;
      return Cd * std::sqrt(s.wave_fric_coef * Worb * Worb + du * du + dv * dv);
    }
    case WcModel::data2: return Cd * wc_stress_data2(rhow, Cd, z0, u, v, us, vs, Worbrep, T).Ueff;
    case WcModel::data13: return Cd * wc_stress_data13(fr.wc, rhow, Cd, z0, u, v, us, vs, Worbrep, T, theta).Ueff;
    case WcModel::ht91: return Cd * wc_stress_ht91(fr.wc, rhow, h, z0, u, v, us, vs, Worbrep, T, theta).Ueff;
    case WcModel::f84:
    case WcModel::dsk88:
    case WcModel::gm79: return Cd * wc_stress_table(fr.wc, rhow, Cd, z0, u, v, us, vs, Worbrep, T, theta).Ueff;
    default: return 0.0f;
  }
}

// ---- cards ---------------------------------------------------------------------------------

namespace {

std::string read_word(Model& m, const std::string& card) { return card_read_word(m.diag, m.run.card_unit, card); }

void read_on_off(Model& m, bool& v) { card_read_boolean(m.diag, m.run.card_unit, v); }

void read_dataset(Model& m, FricMethod method) {
  FricSettings& s = m.fric.set;
  card_read_dataset(m.diag, m.run.card_unit, m.grid.grid_file, m.run.flow_path, s.fric_file, s.fric_path);
  s.fric_method = method;
  s.fric_constant = false;
}

// Valid ranges of the friction values. A negative drag, Manning, roughness or linear
// coefficient would turn the bed friction into a source of momentum and its square roots
// into NaN; beyond the upper ends no natural bed lies, and the friction term would only
// stiffen the momentum system until a step fails.
constexpr CardRange kManningRange{0.0, 1.0, false, false, ""};
constexpr CardRange kDragRange{0.0, 1.0, false, false, ""};
constexpr CardRange kLinearRange{0.0, 1.0, false, false, ""};
constexpr CardRange kRoughnessRange{0.0, 10.0, false, false, "m"};
constexpr CardRange kScaleRange{0.0, 100.0, false, false, ""};
constexpr CardRange kWaveFricRange{0.0, 10.0, false, false, ""};

FricSettings& fric_set(Model& m) { return m.fric.set; }
template <real FricSettings::*F, const CardRange& R>
constexpr auto number = card_number_in<fric_set, F, R, Model>;

void read_constant(Model& m, const std::string& card, FricMethod method, const CardRange& range) {
  FricSettings& s = m.fric.set;
  s.fric_value = card_read_number_in(m.diag, m.run.card_unit, card, range);
  s.fric_method = method;
  s.fric_constant = true;
}

[[noreturn]] void bad_word(Model& m, const char* what, const std::string& word) {
  diag_print_error(m.diag, {what, "  Value: " + word, card_location(m.run.card_unit)});
}


using CardEntry = CardTableEntry<Model, 6>;

void h_wall_friction(Model& m, const std::string&) { read_on_off(m, m.fric.set.wall_friction); }

void h_roughness_method(Model& m, const std::string& c) {
  const std::string w = read_word(m, c);
  const FricMethodRow* r = choice_find(fric_method_card, w);
  if (r == nullptr) bad_word(m, "Invalid bottom roughness method", w);
  m.fric.set.fric_method = r->value;
}

// RIPPPLE_METHOD (spelled so) takes SOULSBY_WHITEHOUSE as its own predictor,
// TRANSPORT_ROUGHNESS_METHOD as RAUDKIVI's.
template <const ChoiceCard<RippleMethodRow>& Card>
void h_ripple_method(Model& m, const std::string& c) {
  const std::string w = read_word(m, c);
  const RippleMethodRow* r = choice_find(Card, w);
  if (r == nullptr) bad_word(m, "Invalid wave ripple method", w);
  m.fric.set.ripple_method = r->value;
}

void h_manning_dataset(Model& m, const std::string&) { read_dataset(m, FricMethod::manning); }
void h_manning_constant(Model& m, const std::string& c) { read_constant(m, c, FricMethod::manning, kManningRange); }
void h_drag_dataset(Model& m, const std::string&) { read_dataset(m, FricMethod::drag); }
void h_drag_constant(Model& m, const std::string& c) { read_constant(m, c, FricMethod::drag, kDragRange); }
void h_linear_constant(Model& m, const std::string& c) { read_constant(m, c, FricMethod::linear, kLinearRange); }
void h_roughness_dataset(Model& m, const std::string&) { read_dataset(m, FricMethod::roughness); }

void h_roughness_constant(Model& m, const std::string& c) {
  FricSettings& s = m.fric.set;
  card_read_scalar(m.diag, m.run.card_unit, "m", "m", s.fric_value);
  card_check_range(m.diag, m.run.card_unit, c, s.fric_value, kRoughnessRange);
  s.fric_method = FricMethod::roughness;
  s.fric_constant = true;
}

// Any number is stored; one without a method selects no conversion.
void h_bed_friction_coef(Model& m, const std::string& c) {
  m.fric.set.fric_method = static_cast<FricMethod>(card_read_integer(m.diag, m.run.card_unit, c));
}

void h_friction_input(Model& m, const std::string& c) {
  if (const FricMethodRow* r = choice_find(fric_input_card, read_word(m, c))) m.fric.set.fric_method = r->value;
}

void h_bbl_streaming(Model& m, const std::string&) { read_on_off(m, m.fric.set.bbl_streaming); }

void h_wc_model(Model& m, const std::string& c) {
  if (const WcModelRow* r = choice_find(wc_model_card, read_word(m, c))) m.fric.set.wc_model = r->value;
}

void h_bedslope(Model& m, const std::string&) { read_on_off(m, m.fric.set.bedslope_friction); }

constexpr CardKind kOnOff = CardKind::on_off, kNumber = CardKind::number, kWord = CardKind::word,
                   kDataset = CardKind::dataset;

const std::array fric_card_table = std::to_array<CardEntry>({
    {{"USE_WALL_FRICTION_TERMS", "USE_WALL_FRICTION"}, h_wall_friction,
     {kOnOff, "", nullptr, "fric.set.wall_friction", "Friction of the walls (closed grid edges)"}},
    {{"WALL_FRICTION_FACTOR"}, number<&FricSettings::wall_fric_factor, kScaleRange>,
     {kNumber, "", &kScaleRange, "fric.set.wall_fric_factor", "Factor on the wall friction"}},
    {{"BOTTOM_ROUGHNESS_METHOD"}, h_roughness_method,
     {kWord, "", nullptr, "fric.set.fric_method", "Bottom roughness input method", {},
      choice_card_words<fric_method_card>}},
    {{"RIPPPLE_METHOD"}, h_ripple_method<ripple_method_card>,
     {kWord, "", nullptr, "fric.set.ripple_method", "Wave ripple predictor", {}, choice_card_words<ripple_method_card>}},
    {{"TRANSPORT_ROUGHNESS_METHOD"}, h_ripple_method<transport_roughness_card>,
     {kWord, "", nullptr, "fric.set.ripple_method", "Transport roughness predictor (SOULSBY_WHITEHOUSE is RAUDKIVI)",
      {}, choice_card_words<transport_roughness_card>}},
    {{"RIPPLE_ROUGHNESS_SCALE_FACTOR", "RIPPLE_ROUGHNESS_SCALING_FACTOR", "RIPPLE_ROUGH_SCALE_FACTOR"},
     number<&FricSettings::ripple_scale, kScaleRange>,
     {kNumber, "", &kScaleRange, "fric.set.ripple_scale", "Factor on the ripple roughness"}},
    {{"DUNE_ROUGHNESS_SCALE_FACTOR", "DUEN_ROUGHNESS_SCALING_FACTOR", "DUNE_ROUGH_SCALE_FACTOR"},
     number<&FricSettings::dune_scale, kScaleRange>,
     {kNumber, "", &kScaleRange, "fric.set.dune_scale", "Factor on the dune roughness"}},
    {{"GRAIN_ROUGHNESS_SCALE_FACTOR", "GRAIN_ROUGHNESS_SCALING_FACTOR", "GRAIN_ROUGH_SCALE_FACTOR"},
     number<&FricSettings::grain_scale, kScaleRange>,
     {kNumber, "", &kScaleRange, "fric.set.grain_scale", "Factor on the grain roughness"}},
    {{"TRANSPORT_ROUGHNESS_SCALE_FACTOR", "TRANSPORT_ROUGHNESS_SCALING_FACTOR"},
     number<&FricSettings::transport_scale, kScaleRange>,
     {kNumber, "", &kScaleRange, "fric.set.transport_scale", "Factor on the transport roughness"}},
    {{"MANNINGS_N_DATASET", "MANNING_N_DATASET", "MANNINGS_DATASET", "MANNNING_DATASET"}, h_manning_dataset,
     {kDataset, "", nullptr, "fric.set.fric_file", "Manning's n per cell"}},
    {{"MANNINGS_N_CONSTANT", "MANNINGS_N_VALUE"}, h_manning_constant,
     {kNumber, "", &kManningRange, "fric.set.fric_value", "Manning's n of every cell"}},
    {{"BOTTOM_FRICTION_COEF_DATASET", "BOTTOM_FRICTION_DATASET", "FRICTION_COEFFICIENT_DATASET"},
     h_drag_dataset, {kDataset, "", nullptr, "fric.set.fric_file", "Bottom drag coefficient per cell"}},
    {{"BOTTOM_FRICTION_COEF_CONSTANT", "BOTTOM_FRICTION_CONSTANT", "FRICTION_COEFFICIENT_CONSTANT",
      "BOTTOM_FRICTION_COEF_VALUE", "BOTTOM_FRICTION_VALUE", "FRICTION_COEFFICIENT_VALUE"},
     h_drag_constant, {kNumber, "", &kDragRange, "fric.set.fric_value", "Bottom drag coefficient of every cell"}},
    {{"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT", "LINEAR_FRICTION_COEF_CONSTANT"}, h_linear_constant,
     {kNumber, "", &kLinearRange, "fric.set.fric_value", "Linear bottom friction coefficient of every cell"}},
    {{"ROUGHNESS_HEIGHT_DATASET", "ROUGHNESS_DATASET"}, h_roughness_dataset,
     {kDataset, "", nullptr, "fric.set.fric_file", "Bed roughness height per cell"}},
    {{"ROUGHNESS_HEIGHT_CONSTANT", "ROUGHNESS_CONSTANT", "ROUGHNESS_HEIGHT_VALUE", "ROUGHNESS_VALUE"},
     h_roughness_constant,
     {kNumber, "m", &kRoughnessRange, "fric.set.fric_value", "Bed roughness height of every cell"}},
    {{"BED_FRICTION_COEF"}, h_bed_friction_coef,
     {CardKind::integer, "", nullptr, "fric.set.fric_method",
      "Friction method by its number, 0 to 4 (any other number is kept and converts nothing)"}},
    {{"BOTTOM_FRICTION_INPUT"}, h_friction_input,
     {kWord, "", nullptr, "fric.set.fric_method", "Bottom roughness input method", {},
      choice_card_words<fric_input_card>}},
    {{"FLOW_BBL_STREAMING"}, h_bbl_streaming,
     {kOnOff, "", nullptr, "fric.set.bbl_streaming", "Wave streaming in the bottom boundary layer"}},
    {{"WAVE_BOTTOM_FRICTION_COEFFICIENT", "WAVE_BOTTOM_FRICTION_COEF"},
     number<&FricSettings::wave_fric_coef, kWaveFricRange>,
     {kNumber, "", &kWaveFricRange, "fric.set.wave_fric_coef", "Wave bottom friction coefficient of the QUAD stress"}},
    {{"WAVE-CURRENT_MEAN_STRESS", "WAVE_CURRENT_MEAN_STRESS"}, h_wc_model,
     {kWord, "", nullptr, "fric.set.wc_model", "Combined wave-current bed stress", {},
      choice_card_words<wc_model_card>}},
    {{"BED_SLOPE_FRICTION_FACTOR", "BEDSLOPE_FRICTION_FACTOR"}, h_bedslope,
     {kOnOff, "", nullptr, "fric.set.bedslope_friction", "Bed friction corrected for the bed slope"}},
});

// ---- dataset input ---------------------------------------------------------------------------

// Reads the first time step of the scalar dataset `path` of model-data file `file` onto the
// active cells of `act`: one value per full-grid cell
// (mapped with the full/active map) or one per active cell. Returns a negative status, after
// writing the reason, when the file or the dataset cannot be read.
int read_scalar_dataset(Model& m, const std::string& file, const std::string& path, CellField<real>& act) {
  const GridRecord& g = m.grid;
  XfFileGuard fg;  // closes the file (and the group with it) on every way out
  xid st = 0;
  if (file.empty() || xf_open_file(file, true, fg.id, st) < 0 || fg.id < 0) {
    fg.id = -1;
    diag_print_message(m.diag, {"Could not open file: " + trim_trailing(file)});
    return -1;
  }
  auto fail = [&](const std::string& why) {
    diag_print_message(m.diag, {"Could not open dataset from", "  File: " + trim_trailing(file),
                                "  Path: " + trim_trailing(path), why});
    return -2;
  };
  xid ds = -1;
  if (path.empty() || xf_open_group(fg.id, path, ds, st) < 0 || ds < 0) return fail("  The dataset was not found");
  int ntimes = 0, nvalues = 0;
  if (xf_dataset_num_times(ds, ntimes, st) < 0 || ntimes < 1) return fail("  The dataset has no time step");
  if (xf_dataset_num_values(ds, nvalues, st) < 0 || nvalues < 1) return fail("  Not a scalar dataset");
  Array1<real> vals(nvalues, 0.0f);
  if (xf_read_scalar_step_float(ds, 1, nvalues, std::span<float>(vals.data(), static_cast<std::size_t>(nvalues)), st) < 0)
    return fail("  The first time step could not be read");
  xf_close_group(ds, st);
  const bool full_map = g.igridtype != GridType::unstructured && g.active_id.size() >= g.ncells_full;
  if (full_map && nvalues == g.ncells_full) {
    map_scal_full2act(g, vals, act);
  } else if (nvalues == g.ncells) {
    for (int i = 1; i <= g.ncells; ++i) act[i] = vals[i];
  } else {
    return fail("  The dataset has " + std::to_string(nvalues) + " values; the grid has " +
                std::to_string(g.ncells_full) + " cells (" + std::to_string(g.ncells) + " active)");
  }
  // A friction value that is NaN, infinite or negative would run on into NaN bed stresses.
  for (int i = 1; i <= g.ncells; ++i) {
    if (!std::isfinite(act[i]) || act[i] < 0.0f) {
      const int c = full_map && nvalues == g.ncells_full ? g.full_id[i] : i;
      return fail("  Value " + std::to_string(c) + " (active cell " + std::to_string(i) +
                  ") is not a finite friction value, 0 or more: " + ftext::G(act[i]));
    }
  }
  return 0;
}

// Ghost cells take the friction of their first active neighbour (map built by fric_init);
// fields the run does not hold are passed over.
void copy_to_ghosts(const GridRecord& g, const Array1<int>& src, std::initializer_list<CellField<real>*> fields) {
  for (int j = 1; j <= src.size(); ++j) {
    const int a = src[j];
    if (a == 0) continue;
    const int gc = g.ncells + j;
    for (CellField<real>* f : fields)
      if (f->size() > 0) (*f)[gc] = (*f)[a];  // a field the run does not hold has no ghosts
  }
}

// The file name and extension without the folder.
std::string file_only(const std::string& file) {
  const PathParts p = path_split(trim_trailing(file));
  return p.extension.empty() ? p.name : p.name + "." + p.extension;
}

}  // namespace

// ---- module --------------------------------------------------------------------------------

bool waves_present(const Model& m) {
  // The run mode says waves are present; the wave fields on the flow grid must exist too
  // (a coupled run's start-up creates them only once its wave run has come back); the
  // mass-flux velocity only where the run's wave mass flux is on.
  const int n = m.grid.ncells_total;
  const WaveRecord& w = m.waves;
  return has_waves(m.run.run_mode) && w.Whgt.size() >= n && w.Wper.size() >= n && w.Wang.size() >= n &&
         w.Worb.size() >= n && w.Worbrep.size() >= n && w.wavediss.size() >= n && w.wavestrx.size() >= n &&
         w.wavestry.size() >= n &&
         (!m.hydro.set.wave_flux_on || (m.hydro.flow.us.size() >= n && m.hydro.flow.vs.size() >= n));
}

void fric_default(Model& m) {
  m.fric.set = FricSettings{};
  m.fric.wc = WcCoefs{};
}

bool fric_cards(Model& m, const std::string& card) {
  return card_table_take(fric_card_table, m, card);
}

std::vector<CardRefRow> fric_card_rows() { return card_table_rows(fric_card_table); }

void fric_init(Model& m) {
  // The cross-shore boundaries take their bed friction from this module's stress model.
  m.bnd.bed_shear = fric_bed_shear;
  FricRecord& fr = m.fric;
  const FricSettings& s = fr.set;
  const GridRecord& g = m.grid;
  const int n = g.ncells_total;

  // 1-2. Arrays: those every run reads, then those only some runs' options read (the
  // output files ask for theirs with fric_keep).
  for (CellField<real>* f : {&fr.cfrict, &fr.uelwc}) f->assign(n, 0.0f);
  fr.z0.assign(n, 1e-5f);
  for (CellField<real>* f : {&fr.mannings_n, &fr.taub, &fr.ustar, &fr.bedslope_fric_factor, &fr.bed_fric_term,
                             &fr.bed_fric_term_exp})
    f->clear();
  const HydroSettings& hs = m.hydro.set;
  const TurbulenceModel tm = hs.turbulence_model;
  // The Manning coefficient is the input of its method; flux strings and sediment transport read it.
  if (s.fric_method == FricMethod::manning || m.bnd.nbnd_flux > 0 || m.sed.sedtrans) fric_keep(m, FricField::mannings_n);
  if (m.sed.sedtrans) fric_keep(m, FricField::taub);
  // The bed-friction part of the eddy viscosity of every model but the constant one and
  // Falconer's is ustar h.
  if (m.sed.sedtrans || (tm != TurbulenceModel::constant && tm != TurbulenceModel::falconer))
    fric_keep(m, FricField::ustar);
  if (hs.solution_scheme == SolutionScheme::implicit) {
    // Only the wave forcing along the boundary strings reads the friction term back.
    if (has_waves(m.run.run_mode) && hs.wave_flux_on) fr.bed_fric_term.assign(n, 0.0f);
  } else {
    fr.bed_fric_term_exp.assign(n, 0.0f);
  }

  // 3. Friction input: the field of the method's input, a constant or a dataset.
  const FricMethodRow* method = choice_row(fric_methods, s.fric_method);
  if (method != nullptr && method->input != nullptr) {
    CellField<real>& target = fr.*method->input;
    if (s.fric_constant) {
      // A height is floored like a dataset value: z0 = 0 makes the wave friction factor of
      // the wave-current models zero and their mean stress infinite.
      target.fill(method->height ? std::max(s.fric_value, 1e-5f) / 30.0f : s.fric_value);
    } else {
      if (read_scalar_dataset(m, s.fric_file, s.fric_path, target) < 0) fric_dataset_error(m, s.fric_file, s.fric_path);
      if (method->height)
        for (int i = 1; i <= g.ncells; ++i) target[i] = std::max(target[i], 1e-5f) / 30.0f;
    }
  }

  // 4. Bed-slope factor: without bed-slope friction it is 1 and is left out of the products.
  if (s.bedslope_friction) fr.bedslope_fric_factor.assign(n, 1.0f);

  // 5. Ghost cells: the first neighbour that is an active cell.
  const int nghost = n - g.ncells;
  fr.ghost_src.assign(nghost > 0 ? nghost : 0, 0);
  for (int j = 1; j <= nghost; ++j) {
    const int gc = g.ncells + j;
    for (int k = 1; k <= g.ncface[gc] && k <= g.nmaxfaces; ++k) {
      const int nb = g.cell2cell(gc, k);
      if (nb >= 1 && nb <= g.ncells) {
        fr.ghost_src[j] = nb;
        break;
      }
    }
  }
  copy_to_ghosts(g, fr.ghost_src, {&fr.cfrict, &fr.mannings_n, &fr.z0});

  // 6. Wave-current coefficients.
  wc_model_coefs_set(s.wc_model, fr.wc);

  // 7. Bedform roughness of the dynamic method (output only; no sediment arrays yet).
  if (s.fric_method == FricMethod::dynamic) {
    for (CellField<real>* f : {&fr.rough_ripple, &fr.rough_megaripple, &fr.rough_dune, &fr.rough_grain,
                               &fr.rough_transport})
      f->assign(n, 0.0f);
  }
}

void fric_keep(Model& m, FricField which) {
  FricRecord& fr = m.fric;
  CellField<real>& f = which == FricField::mannings_n ? fr.mannings_n : which == FricField::taub ? fr.taub : fr.ustar;
  if (f.size() != m.grid.ncells_total) f.assign(m.grid.ncells_total, 0.0f);
}

void fric_print(Model& m) {
  using ftext::F;
  const FricSettings& s = m.fric.set;
  std::vector<std::string> b;
  b.push_back("  Bottom and Wall Friction");
  const std::string file = file_only(s.fric_file);
  const std::string path = trim_trailing(s.fric_path);
  switch (s.fric_method) {
    case FricMethod::dynamic:
      b.push_back("    Dynamic bottom friction:    ON");
      b.push_back("    Roughness scaling factors: ");
      b.push_back("      Ripple:                  " + F(s.ripple_scale, 8, 5));
      b.push_back("      Dune:                    " + F(s.dune_scale, 8, 5));
      b.push_back("      Grain:                   " + F(s.grain_scale, 8, 5));
      b.push_back("      Transport:               " + F(s.transport_scale, 8, 5));
      break;
    case FricMethod::drag:
      if (s.fric_constant) {
        b.push_back("    Constant Friction Coeff    " + F(s.fric_value, 6, 3) + " ");
      } else {
        b.push_back("    Friction Coeff File:       " + std::string(" ") + file);
        b.push_back("    Friction Coeff Path:       " + std::string(" ") + path);
      }
      break;
    case FricMethod::manning:
      if (s.fric_constant) {
        b.push_back("    Constant Mannings N:       " + F(s.fric_value, 6, 3));
      } else {
        b.push_back("    Mannings N File:           " + std::string(" ") + file);
        b.push_back("    Mannings N Path:           " + std::string(" ") + path);
      }
      break;
    case FricMethod::roughness:
      if (s.fric_constant) {
        b.push_back("    Constant Roughness Height: " + F(1000.0f * s.fric_value, 6, 3) + " mm");
      } else {
        b.push_back("    Roughness Height File:     " + std::string(" ") + file);
        b.push_back("    Roughness Height Path:     " + std::string(" ") + path);
      }
      break;
    case FricMethod::linear:
      if (!s.fric_constant) diag_print_error(m.diag, {"Linear bottom friction must be spatially constant"});
      b.push_back("    Constant Linear Friction Coeff: " + F(s.fric_value, 6, 3));
      break;
    default: break;
  }
  if (s.wall_friction) {
    b.push_back("    Wall Friction:              ON");
    b.push_back("    Wall Friction Factor:       " + F(s.wall_fric_factor, 6, 3));
  } else {
    b.push_back("    Wall Friction:              OFF");
  }
  b.push_back(s.bedslope_friction ? "    Bed-slope Friction Factor:  ON" : "    Bed-slope Friction Factor:  OFF");
  if (has_waves(m.run.run_mode)) {
    const WcModelRow& wc = *choice_row(wc_models, s.wc_model);
    b.push_back("    Wave-Current Mean Bottom Shear Stress Model: " + std::string(wc.label));
    if (wc.wave_fric_coef) b.push_back("      Wave Bottom Friction Coefficient:        " + F(s.wave_fric_coef, 6, 3));
  }
  if (s.bbl_streaming) b.push_back("    Bottom boundary layer streaming: ON");
  diag_write_block(m.diag, b);
}

namespace {

// The costly parts of the conversions, each kept with its last argument: the drag
// coefficient is one value over most of a grid and the depth cap of the Manning relation
// holds over deep water, so most cells repeat the argument of the cell before them and
// take the same result without a second evaluation (bit for bit the same numbers).
struct ConvertMemo {
  real pow_arg = std::numeric_limits<real>::quiet_NaN(), pow_val = 0.0f;
  real exp_cd = std::numeric_limits<real>::quiet_NaN(), exp_val = 0.0f;
  real manning_pow(real x) {
    if (!(x == pow_arg)) {
      pow_arg = x;
      pow_val = manning_depth_pow(x);
    }
    return pow_val;
  }
  real z0_divisor(real Cd) {
    if (!(Cd == exp_cd)) {
      exp_cd = Cd;
      exp_val = z0_drag_divisor(Cd);
    }
    return exp_val;
  }
  real z0(real Cd, real h) {
    return z0_from_drag_by(Cd, h, [this](real c) { return z0_divisor(c); });
  }
  real manning(real g, real Cd, real h) {
    return manning_from_drag_by(g, Cd, h, kManningDepthCap, [this](real x) { return manning_pow(x); });
  }
  real drag(real g, real n, real h) {
    return drag_from_manning_by(g, n, h, kManningDepthCap, [this](real x) { return manning_pow(x); });
  }
};

// Step 1 of fric_coefficients for method M at one cell (not linear friction). mn is null
// when the run holds no Manning coefficient (never with the Manning method, whose input it
// is); without `manning` that of the drag method is left as it is.
inline void convert_inputs(ConvertMemo& c, FricMethod method, bool manning, real g, real h, real& cf, real* mn, real& z0) {
  switch (method) {
    case FricMethod::dynamic:
    case FricMethod::roughness:
      cf = drag_from_z0(z0, h);
      if (mn) *mn = c.manning(g, cf, h);
      break;
    case FricMethod::drag:
      if (manning) *mn = c.manning(g, cf, h);
      z0 = c.z0(cf, h);
      break;
    case FricMethod::manning:
      cf = c.drag(g, *mn, h);
      z0 = c.z0(cf, h);
      break;
    default: break;
  }
}

void fric_update(Model& m, bool all) {
  FricRecord& fr = m.fric;
  const FricSettings& s = fr.set;
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const real grav = m.hydro.set.grav;
  const real rhow = m.hydro.set.rhow;
  const int n = g.ncells;
  const FricMethod method = s.fric_method;
  const bool waves = waves_present(m);
  const WaveRecord& w = m.waves;
  // Fields only some runs hold (fric_init, fric_keep).
  const int nt = g.ncells_total;
  const bool keep_n = fr.mannings_n.size() >= nt, keep_tau = fr.taub.size() >= nt;
  const bool keep_ustar = fr.ustar.size() >= nt;
  // Within the outer iterations only flux strings read the Manning coefficient.
  const bool manning = keep_n && (all || m.bnd.nbnd_flux > 0);
  auto mn_of = [&](int i) { return keep_n ? &fr.mannings_n[i] : nullptr; };
  auto keep_stress = [&](int i, const BedStress& r) {
    f.uv[i] = r.U;
    fr.uelwc[i] = r.Ueff;
    if (keep_tau) fr.taub[i] = r.tau;
    if (keep_ustar) fr.ustar[i] = r.ustar;
  };
  ConvertMemo memo;

  // Bed stress of cell i with the drag coefficient cf (step 3).
  auto stress = [&](int i, real cf) -> BedStress {
    const real u = f.u[i], v = f.v[i];
    if (!waves) return stress_of_current(rhow, cf, u, v);
    const real us = f.us_at(i), vs = f.vs_at(i);
    switch (s.wc_model) {
      case WcModel::quad: return wc_stress_quad(rhow, cf, u, v, us, vs, w.Worb[i], s.wave_fric_coef);
      case WcModel::data2: return wc_stress_data2(rhow, cf, fr.z0[i], u, v, us, vs, w.Worbrep[i], w.Wper[i]);
      case WcModel::data13:
        return wc_stress_data13(fr.wc, rhow, cf, fr.z0[i], u, v, us, vs, w.Worbrep[i], w.Wper[i], w.Wang[i]);
      case WcModel::ht91:
        return wc_stress_ht91(fr.wc, rhow, f.h[i], fr.z0[i], u, v, us, vs, w.Worbrep[i], w.Wper[i], w.Wang[i]);
      case WcModel::f84:
      case WcModel::dsk88:
      case WcModel::gm79:
        return wc_stress_table(fr.wc, rhow, cf, fr.z0[i], u, v, us, vs, w.Worbrep[i], w.Wper[i], w.Wang[i]);
      default: {  // no model: the arrays keep their values
        BedStress keep;
        keep.U = f.uv[i];
        keep.Ueff = fr.uelwc[i];
        keep.tau = keep_tau ? fr.taub[i] : 0.0f;
        keep.ustar = keep_ustar ? fr.ustar[i] : 0.0f;
        return keep;
      }
    }
  };

  // The common case in one tight loop per method: the conversion, then the stress of the
  // current. `method_c` is a method known at compile time (std::integral_constant), or the
  // method as set.
  auto current_only = [&](auto method_c) {
    for (int i = 1; i <= n; ++i) {
      convert_inputs(memo, method_c, manning, grav, f.h[i], fr.cfrict[i], mn_of(i), fr.z0[i]);
      keep_stress(i, stress_of_current(rhow, fr.cfrict[i], f.u[i], f.v[i]));
    }
  };
  if (!waves && method == FricMethod::drag) {
    current_only(std::integral_constant<FricMethod, FricMethod::drag>{});
  } else if (!waves && method == FricMethod::manning) {
    current_only(std::integral_constant<FricMethod, FricMethod::manning>{});
  } else if (!waves && method != FricMethod::linear) {
    current_only(method);
  } else {
    for (int i = 1; i <= n; ++i) {
      const real h = f.h[i];
      if (method == FricMethod::linear) {
        // Speed first, then cfrict = value h / max(Ueff, 1e-3) of this same update, so that the
        // friction term cfrict Ueff is linear in U (dividing by the previous update's
        // speed, 1e15 times too large after a cold start). Ueff of QUAD and of the current
        // alone does not depend on cfrict; the parametric models take the previous cfrict.
        const BedStress first = stress(i, fr.cfrict[i]);
        fr.cfrict[i] = s.fric_value * h / std::max(first.Ueff, 1e-3f);
        if (keep_n) fr.mannings_n[i] = manning_from_drag(grav, fr.cfrict[i], h, h);
        fr.z0[i] = z0_from_drag(fr.cfrict[i], h);
      } else {
        convert_inputs(memo, method, manning, grav, h, fr.cfrict[i], mn_of(i), fr.z0[i]);
      }
      keep_stress(i, stress(i, fr.cfrict[i]));
    }
  }

  // 2. Bed-slope factor: refreshed only while the bed moves, so a still bed keeps the
  // factor it had (1 until bed change has been active). The sediment step sets the flag each
  // step; the morphology card may set it before, so sediment must be on too.
  if (s.bedslope_friction && m.sed.sedtrans && m.sed.morph_active && fr.bedslope_fric_factor.size() >= nt) {
    for (int i = 1; i <= n; ++i)
      fr.bedslope_fric_factor[i] = std::sqrt(1.0f + g.dzbx[i] * g.dzbx[i] + g.dzby[i] * g.dzby[i]);
  }

  // Ghost cells stay consistent with their first active neighbour.
  if (manning)
    copy_to_ghosts(g, fr.ghost_src,
                   {&fr.cfrict, &fr.mannings_n, &fr.z0, &fr.uelwc, &fr.taub, &fr.ustar, &fr.bedslope_fric_factor});
  else
    copy_to_ghosts(g, fr.ghost_src, {&fr.cfrict, &fr.z0, &fr.uelwc, &fr.taub, &fr.ustar, &fr.bedslope_fric_factor});
}

}  // namespace

void fric_coefficients(Model& m) { fric_update(m, true); }

void fric_iteration_coefficients(Model& m) { fric_update(m, false); }

bool fric_iteration_idle(const Model& m) {
  const FricRecord& fr = m.fric;
  const StructRecord& st = m.structs;
  if (fr.set.fric_method != FricMethod::drag || waves_present(m) || m.sed.sedtrans || m.bnd.nbnd_flux > 0) return false;
  if (st.ntidegate + st.nweir + st.nculvert + st.nrubmound > 0) return false;
  const int n = std::min(m.grid.ncells_total, fr.cfrict.size());
  for (int i = 1; i <= n; ++i)
    if (fr.cfrict[i] != 0.0f) return false;
  return n >= m.grid.ncells;
}

void fric_dataset_error(Model& m, const std::string& file, const std::string& path) {
  diag_print_error(m.diag, {"Could not find roughness dataset ", "       File: " + trim_trailing(file),
                            "       Path: " + trim_trailing(path), "  Check input files and restart"});
}

}  // namespace qel
