// The one door to GCTP (the General Cartographic Transformation Package) for the NAD27
// conversions: system codes, the parameter files, and the guard around GCTP's cached
// set-ups.
#pragma once

#include <string>

#include "records/grid.h"

namespace qel {

/// GCTP's projection code of a system: geographic .. oblique Mercator (0..20) keep their
/// code, the space oblique Mercator (21) is GCTP's 22; -1 for LOCAL (22) and any other
/// code, which GCTP must never see (its 22 is the space oblique Mercator).
int gctp_system_code(HorizSystem hsystem);

/// Status of a system code that GCTP cannot take (see gctp_system_code).
inline constexpr long kGctpNoSystem = -1;

/// Converts one point from `from` to `to` through GCTP on the Clarke 1866 spheroid with all
/// projection parameters zero and GCTP's printing off; units follow the records' unit codes.
/// Returns GCTP's error flag (0 success); on failure `out` is left as it was. A system or
/// zone whose set-up failed once is refused from then on without calling GCTP, which keeps
/// a failed set-up cached for the whole process.
long gctp_convert_point(const ProjRecord& from, const ProjRecord& to, const double in[2], double out[2]);

/// The state plane parameter files passed to GCTP: empty names (the default) select the
/// program's own files, written on first use into a private temporary folder.
void gctp_use_parameter_files(const std::string& fn27, const std::string& fn83);

}  // namespace qel
