// GCTP's state plane parameter files: the zone records the program carries and the
// binary files written from them, which GCTP reads for every state plane conversion.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qel {

/// Projection of a zone record; the value is the type id the file holds.
enum class GctpSpcsType : std::int32_t {
  unused = 0,  ///< no zone: the record stays zero in the file
  transverse_mercator = 1,
  lambert_conformal_conic = 2,
  polyconic = 3,
  oblique_mercator = 4,
};

/// One zone record: GCTP's zone number, the projection and the nine parameters
/// (semi-major axis, e², then angles packed as DDDMMSS.SSS and lengths in metres, placed
/// by type).
struct GctpSpcsRecord {
  int zone;
  GctpSpcsType type;
  std::array<double, 9> t;
};

/// Records per file, in GCTP's zone order (the record number is the zone's position).
inline constexpr int kGctpSpcsRecords = 134;
/// Bytes between records, and of a whole file.
inline constexpr int kGctpRecordStride = 432;
inline constexpr long kGctpFileSize = static_cast<long>(kGctpSpcsRecords) * kGctpRecordStride;

extern const std::array<GctpSpcsRecord, kGctpSpcsRecords> gctp_spcs_nad27;
extern const std::array<GctpSpcsRecord, kGctpSpcsRecords> gctp_spcs_nad83;

/// Record number (0-based) of a zone in a table, or -1 (zone 0 or less is never found).
int gctp_spcs_index(const std::array<GctpSpcsRecord, kGctpSpcsRecords>& table, int zone);

/// Writes a table as GCTP's binary parameter file: per record a 32-byte name field, the
/// type id as a 4-byte little-endian integer and the nine doubles, zero-filled to the
/// stride. False when the file cannot be written.
bool gctp_write_spcs_file(const std::string& path, const std::array<GctpSpcsRecord, kGctpSpcsRecords>& table);

/// Checks a parameter file before GCTP reads it for `zone`: 0 when the file has the full
/// size and the zone's record a type id 1..4; otherwise GCTP's own error number for the
/// case (22 the file cannot be read, 21 the zone has no usable record).
int gctp_check_spcs_file(const std::string& path, const std::array<GctpSpcsRecord, kGctpSpcsRecords>& table,
                         int zone);

}  // namespace qel
