// UTM coordinates (with UPS beyond 84 N and 80 S) on Clarke 1866, GRS 80 and WGS 84:
// zone, band and central meridian of a position, and the conversions both ways.
#pragma once

#include <ostream>

namespace qel {

/// A UTM zone number (1..60; 61 is 180 E) and latitude band (floor((80 + lat)/8), 21
/// above 84 N, negative below 80 S).
struct UtmZoneRec {
  int zone = 0;
  int band = 0;
};

/// Ellipsoid codes of the UTM routines.
inline constexpr int kUtmClarke1866 = 1;
inline constexpr int kUtmGrs80 = 2;
inline constexpr int kUtmWgs84 = 3;

/// Zone, band and central meridian (radians) of a position given in degrees, east
/// positive; Norway and Svalbard get their widened zones' meridians, the polar caps 0.
void utm_zone_from_ll(double lon, double lat, UtmZoneRec& zone, double& cm);

/// Degrees (east positive) to easting and northing in metres on the central meridian
/// `cm` (radians), whatever the longitude; UPS above 84 N and below 80 S. A southern point
/// gets the 10 000 km false northing. An unknown ellipsoid code writes "Unknown datum: "
/// on `con` and leaves the outputs.
void ll_to_utm(std::ostream& con, double lon, double lat, double& easting, double& northing,
               const UtmZoneRec& zone, double cm, int datum);

/// Easting and northing (m) in `zone` back to degrees (east positive). The band decides
/// the hemisphere and the polar caps. A zone outside 1..61 or an unknown ellipsoid code
/// writes its message on `con` and leaves the outputs.
void utm_to_ll(std::ostream& con, double easting, double northing, double& lon, double& lat,
               const UtmZoneRec& zone, int datum);

/// The central meridian of a zone number, degrees: (zone - 1) * 6 - 177.
inline double utm_zone_meridian(int zone) { return (zone - 1) * 6.0 - 177.0; }

}  // namespace qel
