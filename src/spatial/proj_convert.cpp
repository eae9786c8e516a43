// The single entry for horizontal coordinate conversions. Every point is widened to
// double, converted, and rounded once back to single precision.
#include "spatial/proj_convert.h"

#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <string>

#include "core/diag.h"
#include "core/strutil.h"
#include "grid/proj.h"
#include "records/spatial.h"
#include "spatial/gctp.h"
#include "spatial/gctp_files.h"
#include "spatial/spcs.h"
#include "spatial/utm.h"

namespace qel {

namespace {

// Degrees per radian of the state plane route, the single-precision value.
constexpr double kDegPerRadF = static_cast<double>(57.29578f);

std::string fixed6(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(6) << v;
  return s.str();
}

std::string system_name(HorizSystem s) { return trim_trailing(choice_label(horiz_systems, s)); }

[[noreturn]] void cannot_convert(DiagRecord& d, const ProjRecord& from, const ProjRecord& to) {
  diag_print_error(d, {"Cannot convert from ", system_name(from.hsystem), " to ", system_name(to.hsystem)});
}

// Factor from a record's units to the unit the routines work in: degrees for geographic
// coordinates, metres for every projected system.
double unit_factor(HorizSystem hsystem, HorizUnits hunits) {
  const HorizUnitsRow* r = choice_row(horiz_units, hunits);
  if (!r) return 1.0;
  return hsystem == HorizSystem::geographic ? r->to_degrees : r->to_metres;
}

// A zone the routines cannot use stops the run before any point is touched.
void check_zone(DiagRecord& d, HorizDatum datum, HorizSystem hsystem, int zone) {
  bool ok = true;
  if (hsystem == HorizSystem::utm) {
    // The projection library behind NAD27 takes a southern zone as a negative number.
    ok = (zone >= 1 && zone <= 60) || (datum == HorizDatum::nad27 && zone >= -60 && zone <= -1);
  } else if (hsystem == HorizSystem::state_plane) {
    if (datum == HorizDatum::nad83) {
      const SpcsZoneRow* row = spcs_zone_find(zone);
      ok = row != nullptr && row->type != 'N';
    } else {
      const int index = gctp_spcs_index(gctp_spcs_nad27, zone);
      ok = index >= 0 && gctp_spcs_nad27[static_cast<std::size_t>(index)].type != GctpSpcsType::unused;
    }
  }
  if (!ok) diag_print_error(d, {"Invalid horizontal projection zone: " + std::to_string(zone), system_name(hsystem)});
}

void scale_points(int n, real* x, real* y, double f) {
  if (f == 1.0) return;
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<real>(static_cast<double>(x[i]) * f);
    y[i] = static_cast<real>(static_cast<double>(y[i]) * f);
  }
}

void convert_nad27(DiagRecord& d, const ProjRecord& from, const ProjRecord& to, int n, real* x, real* y) {
  if (gctp_system_code(from.hsystem) < 0 || gctp_system_code(to.hsystem) < 0) cannot_convert(d, from, to);
  check_zone(d, HorizDatum::nad27, from.hsystem, from.hzone);
  check_zone(d, HorizDatum::nad27, to.hsystem, to.hzone);
  for (int i = 0; i < n; ++i) {
    const double in[2] = {x[i], y[i]};
    double out[2] = {in[0], in[1]};
    const long status = gctp_convert_point(from, to, in, out);
    if (status != 0) {
      diag_print_error(d, {"Cannot convert from ", system_name(from.hsystem), " to ", system_name(to.hsystem),
                           "  Point " + std::to_string(i + 1) + ": " + fixed6(in[0]) + ", " + fixed6(in[1]) +
                               "  (GCTP error " + std::to_string(status) + ")"});
    }
    x[i] = static_cast<real>(out[0]);
    y[i] = static_cast<real>(out[1]);
  }
}

void convert_nad83(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, const ProjRecord& from,
                   const ProjRecord& to, int n, real* x, real* y) {
  std::ostream& con = *d.con.out;
  const HorizSystem fs = from.hsystem, ts = to.hsystem;
  const bool route = (fs == HorizSystem::geographic && horiz_system_zoned(ts)) ||
                     (horiz_system_zoned(fs) && ts == HorizSystem::geographic);
  if (!route) {
    if (fs == HorizSystem::geographic || horiz_system_zoned(fs)) cannot_convert(d, from, to);
    return;  // other NAD83 systems are left as they are
  }
  check_zone(d, HorizDatum::nad83, fs, from.hzone);
  check_zone(d, HorizDatum::nad83, ts, to.hzone);
  const double fin = unit_factor(fs, from.hunits);
  const double fout = 1.0 / unit_factor(ts, to.hunits);
  const double lat_avg = g.grid_lat_avg;

  if (fs == HorizSystem::geographic && ts == HorizSystem::utm) {
    // Each zone on its own meridian; the polar caps of the grid's latitude on meridian 0.
    const double cm = (lat_avg > 84.0 || lat_avg < -80.0)
                          ? 0.0
                          : utm_zone_meridian(to.hzone) * std::numbers::pi / 180.0;
    const UtmZoneRec zone{to.hzone, 0};
    for (int i = 0; i < n; ++i) {
      double e = x[i], nn = y[i];
      ll_to_utm(con, x[i] * fin, y[i] * fin, e, nn, zone, cm, kUtmWgs84);
      x[i] = static_cast<real>(e * fout);
      y[i] = static_cast<real>(nn * fout);
    }
  } else if (fs == HorizSystem::geographic && ts == HorizSystem::state_plane) {
    const SpcsZoneList zones{to.hzone, 0, 0};
    for (int i = 0; i < n; ++i) {
      double e = x[i], nn = y[i];
      // Longitudes are taken as degrees west whatever their sign.
      geo_to_spcs(con, std::fabs(x[i] * fin), y[i] * fin, zones, false, nn, e);
      x[i] = static_cast<real>(e * fout);
      y[i] = static_cast<real>(nn * fout);
    }
  } else if (fs == HorizSystem::utm) {
    // The hemisphere of the inverse is the grid's: the band of its average latitude.
    if (!g.grid_lat_avg_set && !pc.hemisphere_warned) {
      pc.hemisphere_warned = true;
      diag_print_warning(d, {"AVERAGE_LATITUDE not given: UTM coordinates taken as northern hemisphere"});
    }
    UtmZoneRec zone;
    double cm = 0.0;
    utm_zone_from_ll(utm_zone_meridian(from.hzone), lat_avg, zone, cm);
    zone.zone = from.hzone;
    for (int i = 0; i < n; ++i) {
      double lon = x[i], lat = y[i];
      utm_to_ll(con, x[i] * fin, y[i] * fin, lon, lat, zone, kUtmWgs84);
      x[i] = static_cast<real>(lon * fout);
      y[i] = static_cast<real>(lat * fout);
    }
  } else {
    const SpcsZoneList zones{from.hzone, 0, 0};
    for (int i = 0; i < n; ++i) {
      double lat = 0.0, lon = 0.0;
      spcs_to_geo(con, y[i] * fin, x[i] * fin, zones, lat, lon);
      // West-positive longitude to east-positive, within (-180, 180].
      double east = -lon * kDegPerRadF;
      while (east <= -180.0) east += 360.0;
      while (east > 180.0) east -= 360.0;
      x[i] = static_cast<real>(east * fout);
      y[i] = static_cast<real>(lat * kDegPerRadF * fout);
    }
  }
}

}  // namespace

void proj_convert_points(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, const ProjRecord& from,
                         const ProjRecord& to, int n, real* x, real* y) {
  if (n <= 0) return;
  if (from.hdatum != to.hdatum) diag_print_error(d, {"Cannot convert between different Horizontal Projections"});
  const HorizDatum datum = from.hdatum;
  if (datum == HorizDatum::local) return;  // LOCAL: nothing to convert
  if (from.hsystem == to.hsystem && from.hzone == to.hzone) {
    // Same system and zone: only the units may differ.
    scale_points(n, x, y, unit_factor(from.hsystem, from.hunits) / unit_factor(to.hsystem, to.hunits));
    return;
  }
  if (datum == HorizDatum::nad27) {
    convert_nad27(d, from, to, n, x, y);
  } else {
    convert_nad83(d, g, pc, from, to, n, x, y);
  }
}

}  // namespace qel
