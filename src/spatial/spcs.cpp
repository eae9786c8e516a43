// State plane conversions with the SPCS 83 formulas of the National Geodetic Survey
// (NOAA Manual NOS NGS 5): Lambert with exactly three Newton steps in the inverse, the
// transverse Mercator series in the third flattening, and the oblique Mercator zone.
#include "spatial/spcs.h"

#include <cmath>

#include "core/ftext.h"

namespace qel {

namespace {

// Converts between geographic and state plane coordinates by walking a zone list, looking up each
// code's table row and dispatching on the row's type letter to a forward or inverse routine. The
// routines work in radians with longitude counted positive to the west, so a point east of the
// central meridian has the smaller longitude and the signs of the easting terms follow from that.
// Zone constants are rebuilt from the row on every conversion; no state outlives a call, and the
// table is the one thing the conversions share.
constexpr double kA = 6378137.0;
constexpr double kInvF = 298.257222101;
constexpr double kE2 = 0.006694380022900787;
constexpr double kDegPerRad = 57.29577951308232;
// The factor 35/48 of the c6 coefficient, held as the single-precision value the zone
// constants were published with.
constexpr double k35Over48 = 0.7291666865348816;
// The semi-minor axis ratio of the inverse transverse Mercator series.
constexpr double kInverseBOverA = 0.9966471893188177;

// Isometric latitude on the ellipsoid: 0 at the equator, odd in phi, and unbounded towards the
// poles, where one logarithm's argument reaches 0 or a division by 0. The latitude must therefore
// stay strictly inside +-90 degrees.
double isometric_lat(double phi, double e) {
  const double s = std::sin(phi);
  return 0.5 * (std::log((1.0 + s) / (1.0 - s)) - e * std::log((1.0 + e * s) / (1.0 - e * s)));
}

// Falls from 1 at the equator to about 0.99665 at a pole; kA / w_of(phi) is the radius of
// curvature in the prime vertical.
double w_of(double phi) {
  const double s = std::sin(phi);
  return std::sqrt(1.0 - kE2 * s * s);
}

// Meridian-arc series coefficients in the third flattening n.
struct TmSeries {
  // Radius of the sphere whose meridian has the ellipsoid's length, about 6367449.146 m here; r
  // times the rectifying latitude (rad) is the meridian distance from the equator.
  double r = 0.0;
  // Factors of sin 2x, sin 4x, sin 6x and sin 8x, geodetic to rectifying latitude.
  double c2 = 0.0, c4 = 0.0, c6 = 0.0, c8 = 0.0;
  // The same series rearranged as sin x cos x times a polynomial in cos^2 x, so that one sine and
  // one cosine suffice.
  double C0 = 0.0, C2 = 0.0, C4 = 0.0, C6 = 0.0;
  // The rearranged series for the opposite direction, rectifying to geodetic latitude.
  double H0 = 0.0, H2 = 0.0, H4 = 0.0, H6 = 0.0;
};

// Takes the semi-minor axis b in metres, not the flattening; with these axes n is about 0.00168,
// so the terms shrink quickly.
TmSeries tm_series(double b) {
  TmSeries s;
  const double n = (kA - b) / (kA + b);
  const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
  s.r = kA * (1.0 - n) * (1.0 - n2) * (1.0 + 9.0 * n2 / 4.0 + 225.0 * n4 / 64.0);
  s.c2 = -3.0 * n / 2.0 + 9.0 * n3 / 16.0;
  s.c4 = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
  s.c6 = -k35Over48 * n3;
  s.c8 = 315.0 * n4 / 512.0;
  const double h2 = 3.0 * n / 2.0 - 27.0 * n3 / 32.0;
  const double h4 = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
  const double h6 = 151.0 * n3 / 96.0;
  const double h8 = 1097.0 * n4 / 512.0;
  // Follows from the multiple-angle identities: sin 2x = 2 sin x cos x and sin 4x = sin x cos x (8
  // cos^2 x - 4), hence 2 c2 - 4 c4 in C0 and 8 c4 in C2. A change to one of c2..c8 must pass
  // through these sums.
  s.C0 = 2.0 * (s.c2 - 2.0 * s.c4 + 3.0 * s.c6 - 4.0 * s.c8);
  s.C2 = 8.0 * (s.c4 - 4.0 * s.c6 + 10.0 * s.c8);
  s.C4 = 32.0 * (s.c6 - 6.0 * s.c8);
  s.C6 = 128.0 * s.c8;
  s.H0 = 2.0 * (h2 - 2.0 * h4 + 3.0 * h6 - 4.0 * h8);
  s.H2 = 8.0 * (h4 - 4.0 * h6 + 10.0 * h8);
  s.H4 = 32.0 * (h6 - 6.0 * h8);
  s.H6 = 128.0 * h8;
  return s;
}

// A denominator D of 10000 gives k0 = 0.9999. The zone matched by its four-character abbreviation
// has scale exactly 1 and its p[3] is not read.
double tm_k0(const SpcsZoneRow& z) { return z.abbrev == "HI 5" ? 1.0 : 1.0 - 1.0 / z.p[3]; }

void lambert_of(const SpcsZoneRow& z, SpcsLambert& c) {
  // The two standard parallels and the origin latitude are converted from degrees; p[2] is a
  // northing in metres and goes in unchanged.
  spcs_lambert_setup(kA, kInvF, z.p[3] / kDegPerRad, z.p[4] / kDegPerRad, z.p[5] / kDegPerRad, z.p[2], c);
}

void tm_forward(const SpcsZoneRow& z, double lam, double phi, double& northing, double& easting) {
  const double f = 1.0 / kInvF;
  const TmSeries s = tm_series((1.0 - f) * kA);
  const double k0 = tm_k0(z);
  const double lam0 = z.p[0] / kDegPerRad;
  const double phi0 = z.p[2] / kDegPerRad;
  // Sums through sin 6p and leaves out c8, whose contribution is at most about 0.03 mm of arc
  // (4.9e-12 rad times r).
  auto omega = [&](double p) {
    return p + s.c2 * std::sin(2.0 * p) + s.c4 * std::sin(4.0 * p) + s.c6 * std::sin(6.0 * p);
  };
  // Grid distance along the central meridian from the latitude of origin, already scaled by k0; on
  // that meridian L is 0 and the northing is ds plus the false northing.
  const double ds = k0 * s.r * (omega(phi) - omega(phi0));
  const double ep2 = kE2 / (1.0 - kE2);
  const double R = k0 * kA / w_of(phi);
  const double t = std::tan(phi), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double cphi = std::cos(phi);
  const double eta2 = ep2 * cphi * cphi;
  // Positive to the west, which is why the easting below subtracts the series.
  const double L = (lam - lam0) * cphi, L2 = L * L;
  northing = ds + z.p[4] +
             (R * t / 2.0) * L2 *
                 (1.0 + L2 * ((5.0 - t2 + eta2 * (9.0 + 4.0 * eta2)) / 12.0 +
                              L2 * (61.0 - 58.0 * t2 + t4 + eta2 * (270.0 - 330.0 * t2)) / 360.0));
  easting = z.p[1] - R * L *
                         (1.0 + L2 * ((1.0 - t2 + eta2) / 6.0 +
                                      L2 * ((5.0 - 18.0 * t2 + t4 + eta2 * (14.0 - 58.0 * t2)) / 120.0 +
                                            L2 * (61.0 - 479.0 * t2 + 179.0 * t4 - t6) / 5040.0)));
}

void tm_inverse(const SpcsZoneRow& z, double northing, double easting, double& phi, double& lam) {
  const TmSeries s = tm_series(kInverseBOverA * kA);
  const double k0 = tm_k0(z);
  const double lam0 = z.p[0] / kDegPerRad;
  const double phi0 = z.p[2] / kDegPerRad;
  // Evaluates either nested series: with C0..C6 it yields the rectifying latitude, with H0..H6 the
  // geodetic one.
  auto series = [](double x, double a0, double a2, double a4, double a6) {
    const double c2 = std::cos(x) * std::cos(x);
    return x + std::sin(x) * std::cos(x) * (a0 + c2 * (a2 + c2 * (a4 + c2 * a6)));
  };
  const double s0 = k0 * series(phi0, s.C0, s.C2, s.C4, s.C6) * s.r;
  // Rectifying latitude of the point on the central meridian with the same northing; s0 moves the
  // count from the latitude of origin back to the equator.
  const double w = (northing - z.p[4] + s0) / (k0 * s.r);
  // Footpoint latitude. The radius, tangent and cosine below are all taken here, and the powers of
  // q then correct for the distance from the central meridian.
  const double phif = series(w, s.H0, s.H2, s.H4, s.H6);
  const double ep2 = kE2 / (1.0 - kE2);
  const double rf = k0 * kA / w_of(phif);
  const double q = (easting - z.p[1]) / rf, q2 = q * q;
  const double t = std::tan(phif), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double cf = std::cos(phif);
  const double eta2 = ep2 * cf * cf, eta4 = eta2 * eta2;
  phi = phif - 0.5 * t * (1.0 + eta2) * q2 *
                   (1.0 - q2 * (5.0 + 3.0 * t2 + eta2 - 4.0 * eta4 - 9.0 * eta2 * t2) / 12.0 +
                    q2 * q2 * (61.0 + 90.0 * t2 + 45.0 * t4 + eta2 * (46.0 - 252.0 * t2 - 60.0 * t4)) / 360.0);
  lam = lam0 - q *
                   (1.0 - q2 * (1.0 + 2.0 * t2 + eta2) / 6.0 +
                    q2 * q2 * (5.0 + 28.0 * t2 + 24.0 * t4 + eta2 * (6.0 + 8.0 * t2)) / 120.0 -
                    q2 * q2 * q2 * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) / 5040.0) /
                   cf;
}

void lambert_forward(const SpcsZoneRow& z, double lam, double phi, double& northing, double& easting) {
  SpcsLambert c;
  lambert_of(z, c);
  const double R = c.k / std::exp(isometric_lat(phi, c.e) * c.sin_phi0);
  // Convergence angle, positive east of the central meridian, so that the sine term adds to the
  // easting there.
  const double gamma = (z.p[0] / kDegPerRad - lam) * c.sin_phi0;
  northing = z.p[2] + c.rb - R * std::cos(gamma);
  easting = z.p[1] + R * std::sin(gamma);
}

void lambert_inverse(const SpcsZoneRow& z, double northing, double easting, double& phi, double& lam) {
  SpcsLambert c;
  lambert_of(z, c);
  // Distance from the cone's apex down to the point. The arctangent below covers only +-90
  // degrees, so rp must be positive for gamma to fall in the right quadrant.
  const double rp = c.rb + z.p[2] - northing;
  const double ep = easting - z.p[1];
  const double gamma = std::atan(ep / rp);
  lam = z.p[0] / kDegPerRad - gamma / c.sin_phi0;
  const double R = std::sqrt(rp * rp + ep * ep);
  // Inverts R = k / exp(q sin_phi0) for the isometric latitude q.
  const double q = std::log(c.k / R) / c.sin_phi0;
  const double x = std::exp(2.0 * q);
  // Starts from the sine of latitude on a sphere (e = 0). For latitude 45 degrees this gives about
  // 0.7047 against the true 0.7071, close enough for the fixed number of steps.
  double s = (x - 1.0) / (x + 1.0);
  for (int it = 0; it < 3; ++it) {
    // f1 is the isometric latitude of s minus its target q, and f2 its derivative with respect to
    // s; iterating on the sine avoids trigonometric calls in the loop.
    const double f1 = 0.5 * (std::log((1.0 + s) / (1.0 - s)) - c.e * std::log((1.0 + c.e * s) / (1.0 - c.e * s))) - q;
    const double f2 = 1.0 / (1.0 - s * s) - c.e2 / (1.0 - c.e2 * s * s);
    s -= f1 / f2;
  }
  phi = std::asin(s);
}

void om_forward(const SpcsZoneRow& z, double lam, double phi, double& northing, double& easting) {
  SpcsOblique c;
  spcs_om_setup(z, c);
  const double qp = c.b * isometric_lat(phi, std::sqrt(kE2)) + c.l0;
  const double S = std::sinh(qp), T = std::cosh(qp);
  const double V = std::sin(c.b * (lam - c.lam0));
  // u runs along the skew axis and v across it. The arctangent needs c.b * (lam - c.lam0) within
  // +-90 degrees, where the cosine is positive.
  const double u = c.scale * std::atan((S * c.cos_g0 - V * c.sin_g0) / std::cos(c.b * (lam - c.lam0)));
  const double v = c.scale * 0.5 *
                   std::log((T - V * c.cos_g0 - S * c.sin_g0) / (T + V * c.cos_g0 + S * c.sin_g0));
  // Rotates the skew axes to north and east by the azimuth; om_inverse applies the transposed
  // rotation, so the two must change together.
  northing = z.p[2] + u * c.cos_az - v * c.sin_az;
  easting = z.p[1] + v * c.cos_az + u * c.sin_az;
}

void om_inverse(const SpcsZoneRow& z, double northing, double easting, double& phi, double& lam) {
  SpcsOblique c;
  spcs_om_setup(z, c);
  const double xp = easting - z.p[1], yp = northing - z.p[2];
  const double vp = (xp * c.cos_az - yp * c.sin_az) / c.scale;
  const double up = (xp * c.sin_az + yp * c.cos_az) / c.scale;
  const double w = (std::cosh(vp) - c.sin_g0 * std::sinh(vp) + c.cos_g0 * std::sin(up)) /
                   (std::cosh(vp) + c.sin_g0 * std::sinh(vp) - c.cos_g0 * std::sin(up));
  // Exponential of the isometric latitude, undoing qp = b * Q + l0 of om_forward; the next line
  // turns it into the conformal latitude chi.
  const double X = std::exp((0.5 * std::log(w) - c.l0) / c.b);
  const double chi = 2.0 * std::atan((X - 1.0) / (X + 1.0));
  const double c2 = std::cos(chi) * std::cos(chi);
  // Conformal to geodetic latitude, with the same nested form in cos^2 as the transverse Mercator
  // series.
  phi = chi + std::sin(chi) * std::cos(chi) * (c.g0 + c2 * (c.g2 + c2 * (c.g4 + c2 * c.g6)));
  lam = c.lam0 - std::atan((c.sin_g0 * std::sin(up) + c.cos_g0 * std::sinh(vp)) / std::cos(up)) / c.b;
}

// The row of a code, or nullptr after the console message ("0" or " " is the carriage
// control of the calling routine).
const SpcsZoneRow* zone_for(std::ostream& con, int code, char cc) {
  const SpcsZoneRow* z = spcs_zone_find(code);
  if (z == nullptr) {
    con << cc << "IMPROPER STATE ZONE CODE-" << ftext::I(code, 4) << '\n';
    return nullptr;
  }
  if (z->type == 'N') {
    con << cc << "THE ZONE CONSTANTS ARE NOT " << "YET AVAILABLE FOR -" << ftext::I(code, 4) << '\n';
    return nullptr;
  }
  return z;
}

}  // namespace

const SpcsZoneRow* spcs_zone_find(int code) {
  // Rows may carry code 0, so without this test a 0 would match the first of them.
  if (code == 0) return nullptr;
  for (const SpcsZoneRow& z : spcs_zone_table)
    if (z.code == code) return &z;
  return nullptr;
}

void spcs_lambert_setup(double a, double inv_f, double phi1, double phi2, double phib, double nb,
                        SpcsLambert& c) {
  const double f = 1.0 / inv_f;
  c.e2 = 2.0 * f - f * f;
  c.e = std::sqrt(c.e2);
  // Uses the eccentricity of the ellipsoid passed in, whereas w_of is tied to kE2.
  auto w = [&](double p) { return std::sqrt(1.0 - c.e2 * std::sin(p) * std::sin(p)); };
  const double q1 = isometric_lat(phi1, c.e), q2 = isometric_lat(phi2, c.e);
  // The two parallels must differ: equal ones make this 0 / 0.
  c.sin_phi0 = std::log(w(phi2) * std::cos(phi1) / (w(phi1) * std::cos(phi2))) / (q2 - q1);
  c.k = a * std::cos(phi1) * std::exp(q1 * c.sin_phi0) / (w(phi1) * c.sin_phi0);
  c.rb = c.k / std::exp(isometric_lat(phib, c.e) * c.sin_phi0);
  const double phi0 = std::asin(c.sin_phi0);
  const double r0 = c.k / std::exp(isometric_lat(phi0, c.e) * c.sin_phi0);
  // Northing of the central parallel: the false origin's northing plus the difference of the two
  // mapping radii.
  c.n0 = c.rb + nb - r0;
  c.k0 = w(phi0) * std::tan(phi0) * r0 / a;
  const double w0 = w(phi0);
  c.scale_coef = (w0 * w0 * w0 * w0 * (1.0 - c.e2)) / (2.0 * (a * c.k0) * (a * c.k0));
}

void spcs_om_setup(const SpcsZoneRow& row, SpcsOblique& c) {
  const double e2 = kE2, e = std::sqrt(e2), ep2 = e2 / (1.0 - e2);
  const double lamc = row.p[0] / kDegPerRad;
  const double phic = row.p[4] / kDegPerRad;
  // Stored in radians, unlike the longitude and latitude of the same row.
  const double alpha = row.p[3];
  const double k0 = 1.0 - 1.0 / row.p[5];
  const double cc = std::cos(phic);
  const double wc = w_of(phic);
  c.b = std::sqrt(1.0 + ep2 * cc * cc * cc * cc);
  c.a_const = kA * c.b * std::sqrt(1.0 - e2) / (wc * wc);
  c.d = c.b * std::sqrt(1.0 - e2) / (cc * wc);
  // log(f) is the inverse hyperbolic cosine of d, which needs d >= 1.
  c.f = c.d + std::sqrt(c.d * c.d - 1.0);
  c.l0 = std::log(c.f) - c.b * isometric_lat(phic, e);
  c.sin_g0 = std::sin(alpha) / c.d;
  // The positive root places the angle within +-90 degrees.
  c.cos_g0 = std::sqrt(1.0 - c.sin_g0 * c.sin_g0);
  c.lam0 = lamc + std::asin(std::sinh(std::log(c.f)) * (c.sin_g0 / c.cos_g0)) / c.b;
  c.scale = k0 * c.a_const / c.b;
  c.sin_az = std::sin(alpha);
  c.cos_az = std::cos(alpha);
  const double e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  const double g2 = e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0;
  const double g4 = 7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0;
  const double g6 = 7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0;
  const double g8 = 4279.0 * e8 / 161280.0;
  c.g0 = 2.0 * (g2 - 2.0 * g4 + 3.0 * g6 - 4.0 * g8);
  c.g2 = 8.0 * (g4 - 4.0 * g6 + 10.0 * g8);
  c.g4 = 32.0 * (g6 - 6.0 * g8);
  c.g6 = 128.0 * g8;
}

void spcs_to_geo(std::ostream& con, double northing, double easting, const SpcsZoneList& zones,
                 double& lat, double& lon) {
  for (int code : zones) {
    if (code == 0) break;
    const SpcsZoneRow* z = zone_for(con, code, '0');
    if (z == nullptr) continue;
    // Local results keep lat and lon untouched for a code that zone_for rejects.
    double phi = 0.0, lam = 0.0;
    switch (z->type) {
      case 'T': tm_inverse(*z, northing, easting, phi, lam); break;
      case 'L': lambert_inverse(*z, northing, easting, phi, lam); break;
      // Only the oblique type is left here, as zone_for has already turned away 'N'.
      default: om_inverse(*z, northing, easting, phi, lam); break;
    }
    lat = phi;
    lon = lam;
  }
}

void geo_to_spcs(std::ostream& con, double lon, double lat, const SpcsZoneList& zones, bool east,
                 double& northing, double& easting) {
  // Expects east longitudes counted from 0 to 360: 210 becomes 150 west, while -150 would become
  // 510, and nothing later wraps it.
  if (east) lon = 360.0 - lon;
  const double lam = lon / kDegPerRad;
  const double phi = lat / kDegPerRad;
  for (int code : zones) {
    if (code == 0) break;
    const SpcsZoneRow* z = zone_for(con, code, ' ');
    if (z == nullptr) continue;
    switch (z->type) {
      case 'T': tm_forward(*z, lam, phi, northing, easting); break;
      case 'L': lambert_forward(*z, lam, phi, northing, easting); break;
      default: om_forward(*z, lam, phi, northing, easting); break;
    }
  }
}

}  // namespace qel
