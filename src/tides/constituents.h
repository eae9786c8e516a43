// The table of the 37 tidal constituents the model knows: names, speeds and species, and
// the nodal factors and equilibrium arguments of a calendar year; the astronomical
// arguments they come from.
#pragma once

#include <string>

#include "core/diag.h"
#include "core/types.h"

namespace qel {

inline constexpr int kTideNcons = 37;
inline constexpr int kTideFirstYear = 1850;
inline constexpr int kTideLastYear = 2050;

/// The constituent table for one year; entries 1..37 in the fixed table order.
struct TideConstituentTable {
  Array1<std::string> name = Array1<std::string>(kTideNcons);  ///< upper case, at most 6 characters
  Array1<real> speed = Array1<real>(kTideNcons);               ///< deg/h
  Array1<int> species = Array1<int>(kTideNcons);               ///< cycles per day of the class
  Array1<real> nodal_f = Array1<real>(kTideNcons);             ///< nodal factor of the year
  Array1<real> eq_arg = Array1<real>(kTideNcons);              ///< equilibrium argument V0+u, deg
};

/// Fills `t` for `year`: names, speeds and species, and the nodal factors and equilibrium
/// arguments at 00:00 of 1 January of the year (three decimals); a year outside
/// 1850..2050 gets nodal factor 1 and equilibrium argument 0 for every constituent.
void tide_constituent_table(int year, TideConstituentTable& t);

/// Table position 1..37 of a constituent name (exact comparison, trailing blanks ignored);
/// 0 when the table does not hold it.
int tide_constituent_index(const TideConstituentTable& t, const std::string& name);

/// Nodal factors (1..37) and equilibrium arguments (deg, [0, 360)) of the table's
/// constituents for the start instant (year, day of year, hour) and the middle of the
/// run (hour_mid hours after 00:00 of the same day). M1 and L2 get nodal factor 0.
void tide_astro_factors(int year, int day_of_year, double hour, double hour_mid,
                        Array1<double>& nodal_f, Array1<double>& eq_arg);

/// Day of year of a date by the Gregorian leap rule.
int tide_day_of_year(int year, int month, int day);

/// Speeds (deg/h), nodal factors and equilibrium arguments (deg) of the named
/// constituents (8-character names, "LAMBDA2" for LDA2) for a run starting at `hour` of
/// the date and lasting `duration` days, the factors taken at the middle of the run.
/// Writes two lines to the console; a name it does not know stops the run after
/// "ERROR: Constituent not found" and a key.
void tide_nodal_factors(DiagRecord& d, int year, int month, int day, real hour, real duration,
                        const Array1<std::string>& names, Array1<real>& speeds,
                        Array1<real>& nodal_f, Array1<real>& eq_arg);

}  // namespace qel
