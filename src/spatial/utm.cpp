// UTM and UPS: the transverse Mercator series of USGS Professional Paper 1395 within
// 84 N and 80 S, the polar stereographic projection beyond.
#include "spatial/utm.h"

#include <cmath>
#include <numbers>

namespace qel {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kUtmK0 = 0.9996;
constexpr double kUpsK0 = 0.994;
constexpr double kUtmFalseEasting = 500000.0;
constexpr double kSouthFalseNorthing = 10000000.0;
constexpr double kUpsFalseOrigin = 2000000.0;

struct Ellipsoid {
  double a = 0.0;
  double e2 = 0.0;   // first eccentricity squared
  double e = 0.0;
  double ep2 = 0.0;  // second eccentricity squared
};

// The semi-minor axes are the stored values, not ones derived from a flattening.
bool ellipsoid_of(std::ostream& con, int datum, Ellipsoid& el) {
  double a = 0.0, b = 0.0;
  switch (datum) {
    case kUtmClarke1866: a = 6378206.4; b = 6356583.8; break;
    case kUtmGrs80: a = 6378137.0; b = 6356752.3; break;
    case kUtmWgs84: a = 6378137.0; b = 6356752.31425; break;
    default:
      con << "Unknown datum: " << datum << '\n';
      return false;
  }
  const double f = 1.0 - b / a;
  el.a = a;
  el.e2 = 2.0 * f - f * f;
  el.e = std::sqrt(el.e2);
  el.ep2 = el.e2 / (1.0 - el.e2);
  return true;
}

// Distance from the pole in the polar stereographic plane, for the latitude phi > 0.
double ups_rho(const Ellipsoid& el, double phi) {
  const double e = el.e;
  const double s = std::sin(phi);
  const double t = std::sqrt((1.0 - s) / (1.0 + s) * std::pow((1.0 + e * s) / (1.0 - e * s), e));
  return 2.0 * el.a * kUpsK0 * t / std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
}

// Latitude (radians, > 0) and longitude of a polar stereographic point measured from the
// pole, x towards 90 E and y towards 180 (the north cap's orientation).
void ups_inverse(const Ellipsoid& el, double x, double y, double& phi, double& lam) {
  const double e = el.e, e2 = el.e2, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  const double t = std::hypot(x, y) * std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e)) /
                   (2.0 * el.a * kUpsK0);
  const double chi = kPi / 2.0 - 2.0 * std::atan(t);
  phi = chi + (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) * std::sin(2.0 * chi) +
        (7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0) * std::sin(4.0 * chi) +
        (7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0) * std::sin(6.0 * chi) +
        (4279.0 * e8 / 161280.0) * std::sin(8.0 * chi);
  // The series is already close; the fixed-point step converges in a few rounds. The cap
  // only guards against a non-finite input looping for ever.
  for (int iter = 0; iter < 100; ++iter) {
    const double es = e * std::sin(phi);
    const double next = kPi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), e / 2.0));
    if (!(std::fabs(next - phi) > 1e-14)) break;
    phi = next;
  }
  lam = std::atan2(x, -y);
}

}  // namespace

void utm_zone_from_ll(double lon, double lat, UtmZoneRec& zone, double& cm) {
  zone.zone = static_cast<int>((180.0 + lon) / 6.0) + 1;
  // The band is the whole 8-degree interval holding the latitude, so its sign follows the
  // hemisphere; above 84 N it is the polar band.
  zone.band = lat > 84.0 ? 21 : static_cast<int>(std::floor((80.0 + lat) / 8.0));
  double deg = 0.0;
  if (lat < -80.0 || lat > 84.0) {
    deg = 0.0;
  } else if (lat > 72.0 && lon > 0.0 && lon < 42.0) {
    deg = lon < 9.0 ? 4.5 : lon < 21.0 ? 15.0 : lon < 33.0 ? 27.0 : 37.5;
  } else if (lat > 56.0 && lat < 64.0 && lon > 0.0 && lon < 12.0) {
    deg = lon < 3.0 ? 1.5 : 7.5;
  } else {
    deg = utm_zone_meridian(zone.zone);
  }
  cm = deg * kDeg;
}

void ll_to_utm(std::ostream& con, double lon, double lat, double& easting, double& northing,
               const UtmZoneRec& /*zone*/, double cm, int datum) {
  Ellipsoid el;
  if (!ellipsoid_of(con, datum, el)) return;
  const double phi = lat * kDeg;
  const double lam = lon * kDeg;
  if (lat > 84.0) {
    const double rho = ups_rho(el, phi);
    easting = kUpsFalseOrigin + rho * std::sin(lam - cm);
    northing = kUpsFalseOrigin - rho * std::cos(lam - cm);
    return;
  }
  if (lat < -80.0) {
    const double rho = ups_rho(el, -phi);
    easting = kUpsFalseOrigin + rho * std::sin(lam - cm);
    northing = kUpsFalseOrigin + rho * std::cos(lam - cm);
    return;
  }
  const double e2 = el.e2, e4 = e2 * e2, e6 = e4 * e2, ep2 = el.ep2;
  const double s = std::sin(phi), c = std::cos(phi), tn = std::tan(phi);
  const double N = el.a / std::sqrt(1.0 - e2 * s * s);
  const double T = tn * tn;
  const double C = ep2 * c * c;
  const double A = (lam - cm) * c;
  const double M = el.a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                           (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                           (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                           (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
  const double A2 = A * A, A3 = A2 * A, A4 = A2 * A2, A5 = A4 * A, A6 = A4 * A2;
  easting = kUtmK0 * N * (A + (1.0 - T + C) * A3 / 6.0 + (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * ep2) * A5 / 120.0) +
            kUtmFalseEasting;
  northing = kUtmK0 * (M + N * tn *
                               (A2 / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * A4 / 24.0 +
                                (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * ep2) * A6 / 720.0));
  if (northing < 0.0) northing += kSouthFalseNorthing;
}

void utm_to_ll(std::ostream& con, double easting, double northing, double& lon, double& lat,
               const UtmZoneRec& zone, int datum) {
  Ellipsoid el;
  if (!ellipsoid_of(con, datum, el)) return;
  if (zone.zone < 1 || zone.zone > 61) {
    con << "Invalid grid zone format: " << zone.zone << ' ' << zone.band << '\n'
        << "Unable to translate UTM to LL\n";
    return;
  }
  const double band_lat = 8.0 * zone.band - 80.0;
  if (band_lat > 84.0) {
    double phi = 0.0, lam = 0.0;
    ups_inverse(el, easting - kUpsFalseOrigin, northing - kUpsFalseOrigin, phi, lam);
    lat = phi / kDeg;
    lon = lam / kDeg;
    return;
  }
  if (band_lat < -80.0) {
    double phi = 0.0, lam = 0.0;
    ups_inverse(el, -(easting - kUpsFalseOrigin), -(northing - kUpsFalseOrigin), phi, lam);
    lat = -phi / kDeg;
    lon = -lam / kDeg;
    return;
  }
  // Every zone on its own meridian, as the forward conversion of the projection layer
  // projects it; the widened Norway and Svalbard zones are not used here.
  const double lam0 = utm_zone_meridian(zone.zone) * kDeg;
  const double e2 = el.e2, e4 = e2 * e2, e6 = e4 * e2, ep2 = el.ep2;
  const double y = band_lat >= 0.0 ? northing : northing - kSouthFalseNorthing;
  const double M = y / kUtmK0;
  const double mu = M / (el.a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
  const double r = std::sqrt(1.0 - e2);
  const double e1 = (1.0 - r) / (1.0 + r);
  const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_2 * e1_2;
  const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu) +
                      (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu) +
                      (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu) + (1097.0 * e1_4 / 512.0) * std::sin(8.0 * mu);
  const double s1 = std::sin(phi1), c1 = std::cos(phi1), t1 = std::tan(phi1);
  const double w = 1.0 - e2 * s1 * s1;
  const double N1 = el.a / std::sqrt(w);
  const double R1 = el.a * (1.0 - e2) / std::pow(w, 1.5);
  const double T1 = t1 * t1;
  const double C1 = ep2 * c1 * c1;
  const double D = (easting - kUtmFalseEasting) / (N1 * kUtmK0);
  const double D2 = D * D, D3 = D2 * D, D4 = D2 * D2, D5 = D4 * D, D6 = D4 * D2;
  const double phi = phi1 - (N1 * t1 / R1) *
                                (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - 9.0 * ep2) * D4 / 24.0 +
                                 (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - 252.0 * ep2 - 3.0 * C1 * C1) *
                                     D6 / 720.0);
  const double lam = lam0 + (D - (1.0 + 2.0 * T1 + C1) * D3 / 6.0 +
                             (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + 8.0 * ep2 + 24.0 * T1 * T1) * D5 / 120.0) /
                                c1;
  lat = phi / kDeg;
  lon = lam / kDeg;
}

}  // namespace qel
