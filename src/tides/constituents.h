// The table of the 37 tidal constituents the model knows: names, speeds and species, and
// the nodal factors and equilibrium arguments of a calendar year.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

inline constexpr int kTideNcons = 37;

/// The constituent table for one year; entries 1..37 in the fixed table order.
struct TideConstituentTable {
  Array1<std::string> name = Array1<std::string>(kTideNcons);  ///< upper case, at most 6 characters
  Array1<real> speed = Array1<real>(kTideNcons);               ///< deg/h
  Array1<int> species = Array1<int>(kTideNcons);               ///< cycles per day of the class
  Array1<real> nodal_f = Array1<real>(kTideNcons);             ///< nodal factor of the year
  Array1<real> eq_arg = Array1<real>(kTideNcons);              ///< equilibrium argument V0+u, deg
};

/// Fills `t` for `year`. The year tables are not held yet: every year gets the values of a
/// year outside 1850..2050, nodal factor 1 and equilibrium argument 0.
void tide_constituent_table(int year, TideConstituentTable& t);

/// Table position 1..37 of a constituent name (exact comparison, trailing blanks ignored);
/// 0 when the table does not hold it.
int tide_constituent_index(const TideConstituentTable& t, const std::string& name);

}  // namespace qel
