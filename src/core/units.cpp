// Unit conversion: unit table, lookup and conversion factors.
#include "core/units.h"

#include <array>
#include <string>
#include <vector>

#include "core/strutil.h"

namespace qel {

namespace {

// Turns unit names into a kind and an index, and works out the factor and offset that take a value
// from one unit to another. A constant table gives each unit's size in the reference unit of its
// kind. unit_lookup searches its spellings, unit_factor divides two sizes or uses the temperature
// formula, and unit_convert joins the two steps and stops the run on unknown or mismatched names.
// The value and array forms then apply value * factor + offset. Factors are worked out in double
// and narrowed to float on return.
struct UnitDef {
  int kind;
  int index;
  double size;  ///< in the kind's reference unit (unused for temperature)
  std::vector<std::string_view> spellings;
};

// The degree sign: the byte 0xBA (Windows-1252); its UTF-8 form C2 BA is accepted too.
#define DEG "\xBA"
// Both are macros so that they can be joined to a following literal. DEG "c" must stay two
// literals, because in "\xBAc" the hex escape would swallow the c as a further digit.
#define DEG8 "\xC2\xBA"

constexpr double kPi = 3.14159265358979323846;
// Foot, inch, yard and mile are exact metric definitions, and the derived areas, volumes, speeds
// and densities in the table are built from them, so related units agree to double rounding.
constexpr double kFoot = 0.3048;
constexpr double kInch = 0.0254;
constexpr double kYard = 0.9144;
constexpr double kMile = 1609.344;
constexpr double kNautMile = 1852.0;
constexpr double kPound = 0.45359237;
constexpr double kTon = 2240.0 * kPound;  // long ton
constexpr double kGallon = 231.0 * kInch * kInch * kInch;  // US gallon
constexpr double kStdGravity = 9.80665;

// Built once, on the first call, and never changed afterwards, so pointers from find_unit stay
// valid. Spellings must be in lower case, since unit_lookup lowers the name before comparing, and
// the first match in table order wins. A new unit also needs its kind's entry in kUnitCounts
// raised.
const std::vector<UnitDef>& unit_table() {
  static const std::vector<UnitDef> table = {
      // 1 angle (radians)
      {1, 1, 1.0, {"rad", "radian", "radians"}},
      {1, 2, kPi / 180.0, {"deg", DEG, DEG8, "degree", "degrees"}},
      // 2 time (seconds)
      {2, 1, 1.0, {"s", "sec", "second", "seconds"}},
      {2, 2, 60.0, {"min", "minute", "minutes"}},
      {2, 3, 3600.0, {"h", "hr", "hrs", "hour", "hours"}},
      {2, 4, 86400.0, {"d", "dy", "day", "days"}},
      {2, 5, 604800.0, {"w", "wk", "week", "weeks"}},
      {2, 6, 31536000.0, {"y", "yr", "yrs", "year", "years"}},
      // 3 length (metres)
      {3, 1, 1e-6, {"um", "micron", "microns"}},
      {3, 2, 0.001, {"mm", "millimeter", "millimeters"}},
      {3, 3, 0.01, {"cm", "centimeter", "centimeters"}},
      {3, 4, 1.0, {"m", "meter", "meters"}},
      {3, 5, 1000.0, {"km", "kilometer", "kilometers"}},
      {3, 6, kInch, {"in", "inch", "inches"}},
      {3, 7, kFoot, {"ft", "feet", "foot"}},
      {3, 8, kYard, {"yd", "yds", "yard", "yards"}},
      {3, 9, kMile, {"sm", "smi", "mile", "mi", "statutemile", "statmi"}},
      {3, 10, kNautMile, {"nm", "nmi", "nauticalmile", "nautmi"}},
      // 4 speed (metres per second)
      {4, 1, 0.001, {"mmps", "mm/s", "mm/sec", "millimeter/second", "millimeters/second"}},
      {4, 2, 0.01, {"cmps", "cm/s", "cm/sec", "centimeter/second", "centimeters/second"}},
      {4, 3, 1.0, {"mps", "m/s", "m/sec", "meter/second", "meters/second"}},
      {4, 4, 1.0 / 3.6, {"kph", "km/hr", "km/h", "kilometer/hour", "kilometers/hour"}},
      {4, 5, kFoot, {"fps", "ftps", "ft/s", "ft/sec", "feet/sec", "feet/second", "foot/second"}},
      {4, 6, kNautMile / 3600.0, {"knot", "knots"}},
      {4, 7, kMile / 3600.0, {"mph", "mile/hr", "mi/hr", "miles/hour", "mile/hour"}},
      {4, 8, 1.0 / 60.0, {"m/min", "meter/minute", "meters/minute"}},
      {4, 9, 1.0 / 3600.0, {"m/hr", "m/hrs", "meter/hour", "meters/hour", "meters/hours"}},
      {4, 10, kFoot / 60.0, {"ft/min", "fpm", "feet/min", "foot/min"}},
      {4, 11, kFoot / 3600.0, {"ft/hr", "ft/hour", "feet/hr", "feet/hour"}},
      // 5 temperature (factors and offsets from the table in unit_factor)
      {5, 1, 0.0, {DEG "c", DEG8 "c", "c", "celcius", "cel", "centigrade", "cen"}},
      {5, 2, 0.0, {DEG "f", DEG8 "f", "f", "fahrenheit", "fah"}},
      {5, 3, 0.0, {DEG "k", DEG8 "k", "k", "kelvin", "kel"}},
      {5, 4, 0.0, {DEG "r", DEG8 "r", "r", "rankine", "ran"}},
      // 6 mass (kilograms)
      {6, 1, 1e-6, {"mg", "milligram"}},
      {6, 2, 1e-5, {"cg", "centigram"}},
      {6, 3, 0.001, {"g", "gram"}},
      {6, 4, 1.0, {"kg", "kilogram"}},
      {6, 5, kPound / 16.0, {"oz", "once"}},
      {6, 6, kPound, {"lb", "pound"}},
      {6, 7, kTon, {"ton", "tonus"}},
      // 7 density (kilograms per cubic metre)
      {7, 1, 1000.0, {"g/cm^3", "g/cm3", "gram/cm^3", "gram/centimeter^3"}},
      {7, 2, 0.001, {"g/m^3", "g/m3", "gram/meter^3"}},
      {7, 3, 1.0, {"kg/m^3", "kg/m3", "kilogram/meter^3"}},
      {7, 4, kPound / 16.0 / kGallon, {"oz/gal"}},
      {7, 5, kPound / 16.0 / (kInch * kInch * kInch), {"oz/in^3", "oz/in3", "oz/cin"}},
      {7, 6, kPound / (kInch * kInch * kInch),
       {"lb/in^3", "lbs/in^3", "lb/in3", "lbs/in3", "lb/cin", "lbs/cin"}},
      {7, 7, kPound / (kFoot * kFoot * kFoot),
       {"lb/ft^3", "lb/ft3", "lb/cft", "lb/cf", "lbs/ft^3", "lbs/ft3", "lbs/cft", "lbs/cf"}},
      {7, 8, kPound / (kYard * kYard * kYard),
       {"lb/yd^3", "lb/yd3", "lb/cyd", "lbs/yd^3", "lbs/yd3", "lbs/cyd"}},
      {7, 9, kTon / (kYard * kYard * kYard),
       {"ton/yd^3", "ton/yd3", "ton/cyd", "tons/yd^3", "tons/yd3", "tons/cyd"}},
      // 8 pressure (pascals)
      {8, 1, 1.0, {"pa", "pascal", "pascals"}},
      {8, 2, 100.0, {"hpa", "heptopascal", "heptopascals"}},
      {8, 3, 1000.0, {"kpa", "kilopascal", "kilopascals"}},
      {8, 4, kStdGravity * 1e4, {"kg/cm^2"}},
      {8, 5, kStdGravity, {"kg/m^2"}},
      {8, 6, 100.0, {"mb", "milibar"}},
      {8, 7, 1e5, {"b", "bar"}},
      {8, 8, 133.322387415, {"mmhg"}},
      {8, 9, 3386.389, {"inhg"}},
      {8, 10, kPound * kStdGravity / (kFoot * kFoot), {"psf", "lb/ft^2", "lb/ft2", "lb/foot^2", "lb/foot2"}},
      {8, 11, kPound * kStdGravity / (kInch * kInch), {"psi", "lb/in^2", "lb/inch^2", "lb/in2", "lb/inch2"}},
      // 9 concentration (mass fractions)
      {9, 1, 0.01, {"pph", "%"}},
      {9, 2, 0.001, {"ppt", "g/kg", "psu"}},
      {9, 3, 1e-6, {"ppm", "mg/kg", "mgr/kg"}},
      {9, 4, 1.0, {"kg/kg", "g/g"}},
      // 10 discharge (cubic metres per second)
      {10, 1, 1.0, {"m^3/s", "cu m/s", "m^3/sec", "meter^3/second", "meter^3/seconds", "cms", "m3/s"}},
      {10, 2, 1.0 / 3600.0, {"cmh", "m^3/hr", "cu m/hr", "m^3/hour", "meter^3/hour", "meter^3/hours"}},
      {10, 3, 1.0 / 86400.0, {"cmd", "m^3/d", "cu m/d", "m^3/day", "meter^3/day", "meter^3/days"}},
      {10, 4, kFoot * kFoot * kFoot, {"cfs", "ft^3/s", "cu ft/s", "ft^3/sec", "feet^3/second", "feet^3/seconds"}},
      {10, 5, kFoot * kFoot * kFoot / 3600.0, {"cfh", "ft^3/hr", "cu ft/hr", "ft^3/hour", "feet^3/hour", "feet^3/hours"}},
      {10, 6, kFoot * kFoot * kFoot / 86400.0, {"cfd", "ft^3/d", "cu ft/d", "ft^3/day", "feet^3/day", "feet^3/days"}},
      {10, 7, 0.001, {"ls", "l/s", "l/sec", "l/second", "l/seconds"}},
      {10, 8, 0.001 / 3600.0, {"lh", "l/h", "l/hr", "l/hour", "l/hours"}},
      {10, 9, 0.001 / 86400.0, {"ld", "l/d", "l/day", "l/days"}},
      {10, 10, kYard * kYard * kYard, {"cys", "yd^3/s", "cu yd/s", "yd^3/sec", "yard^3/second", "yard^3/seconds"}},
      {10, 11, kYard * kYard * kYard / 3600.0, {"cyh", "yd^3/hr", "cu yd/hr", "yard^3/hour", "yard^3/hours"}},
      {10, 12, kYard * kYard * kYard / 86400.0, {"cyd", "yd^3/d", "cu yd/d", "yd^3/day", "yard^3/day", "yard^3/days"}},
      // 11 volume (cubic metres)
      {11, 1, 1e-9, {"mm^3", "millimeter^3", "cu millimeter", "cu millimeters"}},
      {11, 2, 1e-6, {"cm^3", "centimeter^3", "cu centimeter", "cu centimeters"}},
      {11, 3, 1.0, {"m^3", "cu m", "cu meter", "cu meters"}},
      {11, 4, 1e9, {"km^3", "cu kilometer", "cu kilometers"}},
      {11, 5, kInch * kInch * kInch, {"in^3", "inch^3", "cu inch", "cu inches"}},
      {11, 6, kFoot * kFoot * kFoot, {"ft^3", "feet^3", "foot^3"}},
      {11, 7, kYard * kYard * kYard, {"yd^3", "yds^3", "yard^3", "cu yards"}},
      {11, 8, kMile * kMile * kMile,
       {"sm^3", "smi^3", "mile^3", "cu mile", "mi^3", "cu mi", "statutemile^3", "statmi^3"}},
      {11, 9, kNautMile * kNautMile * kNautMile,
       {"nm^3", "nmi^3", "nauticalmile^3", "cu nauticalmile", "nautmi^3"}},
      {11, 10, kGallon, {"gal", "gallon", "gallons"}},
      {11, 11, 1e-6, {"ml", "mililiter", "mililitre"}},
      {11, 12, 0.001, {"l", "liter", "litre"}},
      // 12 acceleration (metres per second squared)
      {12, 1, 1.0, {"m/s^2", "meter/second^2"}},
      {12, 2, kFoot, {"ft/s^2", "feet/second^2"}},
  };
  return table;
}

// Number of units in each kind, indexed by kind, with entry 0 for "no unit". The counts are
// written by hand and must equal the number of table rows of that kind, for example 2 for angle
// and 6 for time.
constexpr std::array<int, kUnitAcceleration + 1> kUnitCounts = {0, 2, 6, 10, 11, 4, 7, 9, 11, 4, 12, 12, 2};

// Searches by the stored kind and index, so row order does not matter here; a pair that is not in
// the table gives a null pointer.
const UnitDef* find_unit(int kind, int index) {
  for (const UnitDef& u : unit_table())
    if (u.kind == kind && u.index == index) return &u;
  return nullptr;
}

// Temperature: to = from * factor + offset, rows from, columns to (C, F, K, R).
// The offsets are derived from t_F = 1.8 t_C + 32, T_K = t_C + 273.15, T_R = 1.8 T_K.
void temperature_factor(int from, int to, double& factor, double& offset) {
  // Each unit as (a, b) with t_C = a * t + b.
  static const double a[5] = {0, 1.0, 5.0 / 9.0, 1.0, 5.0 / 9.0};
  // Entry 0 is a filler so that the 1-based unit index can be used directly; from and to must
  // therefore be 1 to 4.
  static const double b[5] = {0, 0.0, -32.0 * 5.0 / 9.0, -273.15, -273.15};
  // t_to = (t_C - b_to) / a_to = (a_from t + b_from - b_to) / a_to
  factor = a[from] / a[to];
  // The offset is already in the target unit, so it is added after the multiplication. From C to F
  // the factor is 1 / (5/9) = 1.8 and the offset is (0 + 17.78) / (5/9) = 32.
  offset = (b[from] - b[to]) / a[to];
}

// Puts the caller's own lines after the message lines and prints them as one error. The callers
// rely on it not returning, as they go on to use the looked-up units without a further test.
[[noreturn]] void unit_error(DiagRecord& d, Lines lines, const std::vector<std::string>& where) {
  std::vector<std::string> all(lines);
  all.insert(all.end(), where.begin(), where.end());
  diag_print_error(d, all);
}

/// A line holding a name is built in a 100-character message line: a blank, the text and
/// the name, cut at 100 characters.
std::string name_line(std::string_view text, std::string_view name) {
  std::string s = " " + std::string(text) + std::string(name);
  // The limit includes the leading blank: the "from" text with its blank takes 30 characters,
  // which leaves 70 for the name.
  if (s.size() > 100) s.resize(100);
  return s;
}

}  // namespace

UnitId unit_lookup(std::string_view name) {
  // Only trailing blanks are dropped, so a name with a leading blank is not found.
  std::string key = trim_trailing(name);
  // A blank name or one of these single marks means "no unit", which is a valid result with status
  // 0 and not an unknown name.
  if (key.empty() || key == "!" || key == "#" || key == "-") return UnitId{0, 0, 0};
  // Only ASCII letters change, so the degree bytes still match the table. Case carries no meaning:
  // "K" and "k" are both kelvin.
  to_lower_inplace(key);
  for (const UnitDef& u : unit_table())
    for (std::string_view sp : u.spellings)
      if (sp == key) return UnitId{u.kind, u.index, 0};
  // Status -1 tells an unknown name apart from "no unit", which has the same zero kind and index.
  return UnitId{0, 0, -1};
}

int unit_count(int kind) {
  // A kind outside the table has no units, and the test keeps the index below within the array.
  if (kind < kUnitNone || static_cast<std::size_t>(kind) >= kUnitCounts.size()) return 0;
  return kUnitCounts[static_cast<std::size_t>(kind)];
}

float unit_factor(int kind, int from_index, int to_index, float* offset) {
  double factor = 1.0;
  double off = 0.0;
  // With no unit on either side, or the same unit on both, the factor stays 1 and the offset 0, so
  // the value passes unchanged.
  if (kind != kUnitNone && from_index != 0 && to_index != 0 && from_index != to_index) {
    if (kind == kUnitTemperature) {
      // Temperature scales have different zero points, so a ratio of sizes is not enough; this is
      // the one kind that can give a non-zero offset.
      temperature_factor(from_index, to_index, factor, off);
    } else {
      const UnitDef* a = find_unit(kind, from_index);
      const UnitDef* b = find_unit(kind, to_index);
      // Multiplying by a->size reaches the reference unit and dividing by b->size leaves it: feet
      // to inches is 0.3048 / 0.0254 = 12. An index missing from the table leaves the factor at 1.
      if (a && b) factor = a->size / b->size;
    }
  }
  // The offset is optional, but when asked for it is always written, with 0 for the other kinds,
  // so the caller's old value never survives.
  if (offset) *offset = static_cast<float>(off);
  return static_cast<float>(factor);
}

float unit_convert(DiagRecord& d, std::string_view from_name, std::string_view to_name, float* offset,
                   const std::vector<std::string>& where) {
  // The "from" name is checked first, so when both names are unknown only that one is reported.
  const UnitId from = unit_lookup(from_name);
  if (from.status == -1)
    unit_error(d, {"Unit conversion error", name_line("   Unknown \"from\" unit type: ", from_name)}, where);
  const UnitId to = unit_lookup(to_name);
  if (to.status == -1)
    unit_error(d, {"Unit conversion error", name_line("   Unknown \"to\" unit type: ", to_name)}, where);
  // Indexes restart at 1 in each kind, so without this test "ft" to "m/s" would pair units of
  // length and speed. A blank name against a real unit stops here too, as its kind is 0; two blank
  // names agree and give factor 1.
  if (from.kind != to.kind)
    unit_error(d, {"Unit conversion error", "   \"To\" and \"from\" units do not match ",
                   name_line("   \"To\" Units: ", to_name),
                   name_line("   \"From\" Units: ", from_name)},
               where);
  // A caller that may convert temperatures must pass offset, since the factor alone does not carry
  // the shift of zero.
  return unit_factor(from.kind, from.index, to.index, offset);
}

float unit_convert_entry(DiagRecord& d, std::string_view from_name, std::string_view to_name, float* offset) {
  // Same checks and result as unit_convert, with no extra lines passed for the error message.
  return unit_convert(d, from_name, to_name, offset);
}

void unit_convert_value(DiagRecord& d, std::string_view from_name, std::string_view to_name, real& value,
                        const std::vector<std::string>& where) {
  float offset = 0.0f;
  const float factor = unit_convert(d, from_name, to_name, &offset, where);
  // 68 from "f" to "c" gives 68 * 0.5556 - 17.78 = 20. Names that fail the checks stop the run
  // before value is changed.
  value = value * factor + offset;
}

void unit_convert_array(DiagRecord& d, std::string_view from_name, std::string_view to_name, int n,
                        real* values) {
  float offset = 0.0f;
  // The names are looked up once for the whole array, and they are checked even when n is 0.
  const float factor = unit_convert(d, from_name, to_name, &offset, {});
  // values is a plain 0-based pointer to at least n entries, converted in place; n of 0 or less
  // changes nothing.
  for (int i = 0; i < n; ++i) values[i] = values[i] * factor + offset;
}

}  // namespace qel
