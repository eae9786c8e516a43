// State plane coordinates of 1983 (SPCS 83) on GRS 80: the zone table and the
// conversions between geographic and state plane coordinates (Lambert conformal conic,
// transverse Mercator and the oblique Mercator of Alaska zone 1).
#pragma once

#include <array>
#include <ostream>
#include <string_view>

namespace qel {

/// One zone of the table. Parameters by type:
///   'T' transverse Mercator: central meridian (deg W), false easting, latitude of origin
///       (deg), scale denominator D (k0 = 1 - 1/D), false northing, 0;
///   'L' Lambert: central meridian (deg W), false easting, false northing, southern and
///       northern standard parallels (deg), latitude of the false origin (deg);
///   'O' oblique Mercator: centre longitude (deg W), false easting, false northing, azimuth
///       of the skew axis (rad), centre latitude (deg), scale denominator;
///   'N' no constants (all 0).
/// Lengths in metres.
struct SpcsZoneRow {
  std::string_view abbrev;  ///< four characters, blank padded
  int code;                 ///< four-digit zone code; 0 in rows no zone list can select
  char type;                ///< 'L', 'T', 'O' or 'N'
  std::array<double, 6> p;  ///< P1..P6 as p[0..5]
};

inline constexpr int kSpcsZoneRows = 135;
/// The constant zone table, in its fixed row order.
extern const std::array<SpcsZoneRow, kSpcsZoneRows> spcs_zone_table;

/// Up to three zone codes; a 0 ends the list early.
using SpcsZoneList = std::array<int, 3>;

/// The row of a zone code, or nullptr (code 0 never matches).
const SpcsZoneRow* spcs_zone_find(int code);

/// Constants of a Lambert zone (angles in radians).
struct SpcsLambert {
  double e2 = 0.0, e = 0.0;
  double sin_phi0 = 0.0;  ///< sine of the central parallel
  double rb = 0.0;        ///< mapping radius at the latitude of the false origin, m
  double k = 0.0;         ///< mapping radius at the equator, m
  double k0 = 0.0;        ///< scale factor on the central parallel
  double n0 = 0.0;        ///< northing of the central parallel, m
  double scale_coef = 0.0;
};
/// Lambert constants from the ellipsoid (a in m, 1/f), the two standard parallels, the
/// latitude of the false origin (rad) and its false northing (m).
void spcs_lambert_setup(double a, double inv_f, double phi1, double phi2, double phib, double nb,
                        SpcsLambert& c);

/// Constants of the oblique Mercator zone.
struct SpcsOblique {
  double b = 0.0, a_const = 0.0, d = 0.0, f = 0.0, l0 = 0.0;
  double sin_g0 = 0.0, cos_g0 = 0.0;
  double lam0 = 0.0;      ///< longitude of the origin, rad, west positive
  double scale = 0.0;     ///< k0 A / B, m
  double sin_az = 0.0, cos_az = 0.0;
  double g0 = 0.0, g2 = 0.0, g4 = 0.0, g6 = 0.0;  ///< conformal-to-geodetic series
};
void spcs_om_setup(const SpcsZoneRow& row, SpcsOblique& c);

/// Northing and easting (m) in each zone of the list in turn to latitude and longitude
/// (rad, longitude west positive); a later zone overwrites an earlier result. A code not
/// in the table or a zone without constants is reported on `con` and leaves the outputs.
void spcs_to_geo(std::ostream& con, double northing, double easting, const SpcsZoneList& zones,
                 double& lat, double& lon);

/// Longitude and latitude (deg, longitude west positive; with `east` the longitude is east
/// positive and taken as 360 - lon) to northing and easting (m), zone by zone as above.
void geo_to_spcs(std::ostream& con, double lon, double lat, const SpcsZoneList& zones, bool east,
                 double& northing, double& easting);

}  // namespace qel
