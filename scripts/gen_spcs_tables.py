#!/usr/bin/env python3
"""Builds the state plane zone tables of qel from the EPSG data of proj-data.

Run by hand (needs Debian's proj-data, /usr/share/proj/proj.db) and commit its output:

    python3 scripts/gen_spcs_tables.py

from the top of the source tree

It writes
  spcs_names.cpp         the state plane zone names with their codes and UTM zones;
  spcs_table.cpp         the SPCS 83 zone table of the system's own state plane routines
                         (GRS 80; angles in degrees rounded to 7 decimals, longitudes west
                         positive, scale factors as denominators, lengths in metres);
  gctp_spcs_records.cpp  the NAD27 and NAD83 zone records of GCTP's state plane parameter
                         files (GCTP's zone order, angles packed as DDDMMSS.SSS, metres).
"""
import math
import os
import sqlite3
import sys

DB = '/usr/share/proj/proj.db'
US_FOOT = 1200.0 / 3937.0

# The zone table of the state plane routines: abbreviation, code, type, in row order.
ZONE_ROWS = """AL E 101 T; AL W 102 T; AK 1 5001 O; AK 2 5002 T; AK 3 5003 T; AK 4 5004 T;
AK 5 5005 T; AK 6 5006 T; AK 7 5007 T; AK 8 5008 T; AK 9 5009 T; AK10 5010 L; AZ E 201 T;
AZ C 202 T; AZ W 203 T; AR N 301 L; AR S 302 L; CA 1 401 L; CA 2 402 L; CA 3 403 L;
CA 4 404 L; CA 5 405 L; CA 6 406 L; CO N 501 L; CO C 502 L; CO S 503 L; CT 600 L; DE 700 T;
FL E 901 T; FL W 902 T; FL N 903 L; GA E 1001 T; GA W 1002 T; HI 1 5101 T; HI 2 5102 T;
HI 3 5103 T; HI 4 5104 T; HI 5 5105 T; ID E 1101 T; ID C 1102 T; ID W 1103 T; IL E 1201 T;
IL W 1202 T; IN E 1301 T; IN W 1302 T; IA N 1401 L; IA S 1402 L; KS N 1501 L; KS S 1502 L;
KY N 1601 L; KY S 1602 L; LA N 1701 L; LA S 1702 L; LASH 1703 L; ME E 1801 T; ME W 1802 T;
MD 1900 L; MA M 2001 L; MA I 2002 L; MI N 0 N; MI C 0 N; MI S 0 N; MI N 2111 L; MI C 2112 L;
MI S 2113 L; MN N 2201 L; MN C 2202 L; MN S 2203 L; MS E 2301 T; MS W 2302 T; MO E 2401 T;
MO C 2402 T; MO W 2403 T; MT 2500 L; MT 0 N; MT 0 N; NE 2600 L; NE 0 N; NV E 2701 T;
NV C 2702 T; NV W 2703 T; NH 2800 T; NJ 2900 T; NM E 3001 T; NM C 3002 T; NM W 3003 T;
NY E 3101 T; NY C 3102 T; NY W 3103 T; NY L 3104 L; NC 3200 L; ND N 3301 L; ND S 3302 L;
OH N 3401 L; OH S 3402 L; OK N 3501 L; OK S 3502 L; OR N 3601 L; OR S 3602 L; PA N 3701 L;
PA S 3702 L; RI 3800 T; SC 3900 L; SD N 4001 L; SD S 4002 L; TN 4100 L; TX N 4201 L;
TXNC 4202 L; TX C 4203 L; TXSC 4204 L; TX S 4205 L; UT N 4301 L; UT C 4302 L; UT S 4303 L;
VT 4400 T; VA N 4501 L; VA S 4502 L; WA N 4601 L; WA S 4602 L; WV N 4701 L; WV S 4702 L;
WI N 4801 L; WI C 4802 L; WI S 4803 L; WY E 4901 T; WYEC 4902 T; WYWC 4903 T; WY W 4904 T;
PRVI 5200 L; VIZ1 0 N; VISX 0 N; AS 5300 N; GU 0 T; KY1Z 1600 L; GU 0 T"""

# State plane zone names and their codes, in the row order of the name lookup.
ZONE_NAMES = """5001 ALASKA ZONE 1; 5002 ALASKA ZONE 2; 5003 ALASKA ZONE 3; 5004 ALASKA ZONE 4; 5005 ALASKA ZONE 5; 5006 ALASKA ZONE 6; 5007 ALASKA ZONE 7; 5008 ALASKA ZONE 8; 5009 ALASKA ZONE 9; 5010 ALASKA ZONE 10;
0101 ALABAMA EAST ZONE;
0102 ALABAMA WEST ZONE;
0201 ARIZONA EAST ZONE;
0202 ARIZONA CENTRAL ZONE;
0203 ARIZONA WEST ZONE;
0301 ARKANSAS NORTH ZONE;
0302 ARKANSAS SOUTH ZONE;
0401 CALIFORNIA ZONE I;
0402 CALIFORNIA ZONE II;
0403 CALIFORNIA ZONE III;
0404 CALIFORNIA ZONE IV;
0405 CALIFORNIA ZONE V;
0406 CALIFORNIA ZONE VI;
0407 CALIFORNIA ZONE VII;
0501 COLORADO NORTH ZONE;
0502 COLORADO CENTRAL ZONE;
0503 COLORADO SOUTH ZONE;
0600 CONNECTICUT;
0700 DELAWARE;
0901 FLORIDA EAST ZONE;
0902 FLORIDA WEST ZONE;
0903 FLORIDA NORTH ZONE; 1001 GEORGIA EAST ZONE; 1002 GEORGIA WEST ZONE; 5101 HAWAII ZONE 1; 5102 HAWAII ZONE 2; 5103 HAWAII ZONE 3; 5104 HAWAII ZONE 4; 5105 HAWAII ZONE 5; 1101 IDAHO EAST ZONE; 1102 IDAHO CENTRAL ZONE; 1103 IDAHO WEST ZONE; 1201 ILLINOIS EAST ZONE; 1202 ILLINOIS WEST ZONE; 1301 INDIANA EAST ZONE; 1302 INDIANA WEST ZONE; 1401 IOWA NORTH ZONE; 1402 IOWA SOUTH ZONE; 1501 KANSAS NORTH ZONE; 1502 KANSAS SOUTH ZONE; 1601 KENTUCKY NORTH ZONE; 1602 KENTUCKY SOUTH ZONE; 1701 LOUISIANA NORTH ZONE; 1702 LOUISIANA SOUTH ZONE; 1801 MAINE EAST ZONE; 1802 MAINE WEST ZONE; 1900 MARYLAND;
2001 MASSACHUSETTS MAINLAND;
2002 MASSACHUSETTS ISLAND;
2111 MICHIGAN NORTH ZONE;
2112 MICHIGAN CENTRAL ZONE;
2113 MICHIGAN SOUTH ZONE;
2201 MINNESOTA NORTH ZONE;
2202 MINNESOTA CENTRAL ZONE;
2203 MINNESOTA SOUTH ZONE;
2301 MISSISSIPPI EAST ZONE;
2302 MISSISSIPPI WEST ZONE;
2401 MISSOURI EAST ZONE;
2402 MISSOURI CENTRAL ZONE;
2403 MISSOURI WEST ZONE;
2500 MONTANA;
2501 MONTANA NORTH ZONE;
2502 MONTANA CENTRAL ZONE;
2503 MONTANA SOUTH ZONE;
2600 NEBRASKA;
2601 NEBRASKA NORTH ZONE;
2602 NEBRASKA SOUTH ZONE;
2701 NEVADA EAST ZONE;
2702 NEVADA CENTRAL ZONE;
2703 NEVADA WEST ZONE;
2800 NEW HAMPSHIRE;
2900 NEW JERSEY; 3001 NEW MEXICO EAST ZONE; 3002 NEW MEXICO CENTRAL ZONE; 3003 NEW MEXICO WEST ZONE; 3101 NEW YORK EAST ZONE; 3102 NEW YORK CENTRAL ZONE; 3103 NEW YORK WEST ZONE; 3104 NEW YORK LONG ISLAND ZONE; 3301 NORTH DAKOTA NORTH ZONE; 3302 NORTH DAKOTA SOUTH ZONE; 3401 OHIO NORTH ZONE; 3402 OHIO SOUTH ZONE; 3501 OKLAHOMA NORTH ZONE; 3502 OKLAHOMA SOUTH ZONE; 3601 OREGON NORTH ZONE; 3602 OREGON SOUTH ZONE; 3701 PENNSYLVANIA NORTH ZONE; 3702 PENNSYLVANIA SOUTH ZONE; 3800 RHODE ISLAND; 3900 SOUTH CAROLINA; 3901 SOUTH CAROLINA NORTH ZONE (NAD27); 3902 SOUTH CAROLINA SOUTH ZONE (NAD27); 4001 SOUTH DAKOTA NORTH ZONE; 4002 SOUTH DAKOTA SOUTH ZONE; 4100 TENNESSEE; 4201 TEXAS NORTH ZONE; 4202 TEXAS NORTH CENTRAL ZONE; 4203 TEXAS CENTRAL ZONE; 4204 TEXAS SOUTH CENTRAL ZONE; 4301 UTAH NORTH ZONE; 4302 UTAH CENTRAL ZONE; 4303 UTAH SOUTH ZONE; 4400 VERMONT; 4501 VIRGINIA NORTH ZONE; 4502 VIRGINIA SOUTH ZONE; 4601 WASHINGTON NORTH ZONE; 4602 WASHINGTON SOUTH ZONE; 4701 WEST VIRGINIA NORTH ZONE; 4702 WEST VIRGINIA SOUTH ZONE; 4801 WISCONSIN NORTH ZONE; 4802 WISCONSIN CENTRAL ZONE; 4803 WISCONSIN SOUTH ZONE; 4901 WYOMING EAST ZONE; 4902 WYOMING EAST CENTRAL ZONE; 4903 WYOMING WEST CENTRAL ZONE; 4904 WYOMING WEST ZONE"""
# Zones whose UTM text stays blank.
NO_UTM_TEXT = {5009, 407}

# The two Guam rows carry no code (so no zone list can select them); their constants are
# the historical ones and have no EPSG counterpart.
GUAM_ROWS = [(213.0, 500000.0, 0.0, 2500.0, 0.0, 0.0), (215.25, 200000.0, 13.5, 1.0, 100000.0, 0.0)]

# GCTP's zone lists: the position of a zone is its record number in the parameter file.
GCTP_NAD27 = """101 102 5010 5300 201 202 203 301 302 401 402 403 404 405 406 407 501 502 503 600
700 901 902 903 1001 1002 5101 5102 5103 5104 5105 1101 1102 1103 1201 1202 1301 1302 1401 1402
1501 1502 1601 1602 1701 1702 1703 1801 1802 1900 2001 2002 2101 2102 2103 2111 2112 2113 2201 2202
2203 2301 2302 2401 2402 2403 2501 2502 2503 2601 2602 2701 2702 2703 2800 2900 3001 3002 3003 3101
3102 3103 3104 3200 3301 3302 3401 3402 3501 3502 3601 3602 3701 3702 3800 3901 3902 4001 4002 4100
4201 4202 4203 4204 4205 4301 4302 4303 4400 4501 4502 4601 4602 4701 4702 4801 4802 4803 4901 4902
4903 4904 5001 5002 5003 5004 5005 5006 5007 5008 5009 5201 5202 5400"""
GCTP_NAD83 = """101 102 5010 5300 201 202 203 301 302 401 402 403 404 405 406 0 501 502 503 600
700 901 902 903 1001 1002 5101 5102 5103 5104 5105 1101 1102 1103 1201 1202 1301 1302 1401 1402
1501 1502 1601 1602 1701 1702 1703 1801 1802 1900 2001 2002 2101 2102 2103 2111 2112 2113 2201 2202
2203 2301 2302 2401 2402 2403 2500 0 0 2600 0 2701 2702 2703 2800 2900 3001 3002 3003 3101
3102 3103 3104 3200 3301 3302 3401 3402 3501 3502 3601 3602 3701 3702 3800 3900 0 4001 4002 4100
4201 4202 4203 4204 4205 4301 4302 4303 4400 4501 4502 4601 4602 4701 4702 4801 4802 4803 4901 4902
4903 4904 5001 5002 5003 5004 5005 5006 5007 5008 5009 5200 0 5400"""

# NAD27 zones whose EPSG conversion is not 10000 + zone (deprecated definitions, Michigan's
# scaled ellipsoid, the island datums).
NAD27_CONVERSIONS = {407: 10408, 2111: 6965, 2112: 6198, 2113: 6199, 3104: 4454, 3702: 4436,
                     4100: 15302, 5300: 15376, 5400: 15400}
# NAD83 zones that GCTP lists but that have no SPCS 83 definition.
NAD83_UNDEFINED = {5300, 2101, 2102, 2103, 5400}


def nad83_conversion(zone):
    """EPSG conversion of the metre form of an SPCS 83 zone."""
    return 15303 if zone == 1601 else 10000 + zone + 30


class Conversion:
    def __init__(self, db, code):
        row = db.execute(
            "SELECT name, method_code, " + ", ".join(
                f"param{i}_code, param{i}_value, param{i}_uom_code" for i in range(1, 8)) +
            " FROM conversion_table WHERE auth_name='EPSG' AND code=?", (code,)).fetchone()
        if row is None:
            sys.exit(f"EPSG conversion {code} not found")
        self.code = code
        self.name = row[0]
        self.method = int(row[1])
        self.params = {}
        for i in range(7):
            pcode, value, uom = row[2 + 3 * i:5 + 3 * i]
            if pcode is not None:
                self.params[int(pcode)] = (value, int(uom))
        crs = db.execute(
            "SELECT geodetic_crs_code FROM projected_crs WHERE auth_name='EPSG' AND "
            "conversion_auth_name='EPSG' AND conversion_code=? ORDER BY deprecated LIMIT 1",
            (code,)).fetchone()
        ell = db.execute(
            "SELECT e.semi_major_axis, e.inv_flattening, e.semi_minor_axis FROM geodetic_crs g "
            "JOIN geodetic_datum d ON d.auth_name=g.datum_auth_name AND d.code=g.datum_code "
            "JOIN ellipsoid e ON e.auth_name=d.ellipsoid_auth_name AND e.code=d.ellipsoid_code "
            "WHERE g.auth_name='EPSG' AND g.code=?", (crs[0],)).fetchone()
        self.a = ell[0]
        if ell[2] is not None:
            self.e2 = 1.0 - (ell[2] / ell[0]) ** 2
        else:
            f = 1.0 / ell[1]
            self.e2 = 2 * f - f * f

    def has(self, pcode):
        return pcode in self.params

    def raw(self, pcode):
        return self.params[pcode]

    def length(self, pcode):
        value, uom = self.params[pcode]
        if uom == 9001:
            return value
        if uom == 9003:
            return value * US_FOOT
        sys.exit(f"conversion {self.code}: unit {uom} of parameter {pcode}")

    def degrees(self, pcode):
        value, uom = self.params[pcode]
        if uom == 9102:
            return value
        if uom == 9110:
            d, m, s = sexagesimal(value)
            sign = -1.0 if value < 0 else 1.0
            return sign * (d + m / 60.0 + s / 3600.0)
        sys.exit(f"conversion {self.code}: unit {uom} of parameter {pcode}")

    def packed(self, pcode):
        """The angle as GCTP's file holds it: sign x (DDD*10000 + MM*100 + SS.SSS)."""
        value, uom = self.params[pcode]
        sign = -1.0 if value < 0 else 1.0
        if uom == 9110:
            d, m, s = sexagesimal(value)
        elif uom == 9102:
            x = abs(value)
            d = int(x)
            m = int((x - d) * 60.0)
            s = round(((x - d) * 60.0 - m) * 60.0, 6)
        else:
            sys.exit(f"conversion {self.code}: unit {uom} of parameter {pcode}")
        return sign * (d * 10000 + m * 100 + s)

    def unity(self, pcode):
        value, uom = self.params[pcode]
        if uom != 9201:
            sys.exit(f"conversion {self.code}: unit {uom} of parameter {pcode}")
        return value


def sexagesimal(value):
    """Degrees, minutes and seconds of a DDD.MMSSsss value, split on its decimal digits."""
    text = repr(abs(value))
    if 'e' in text:
        text = f"{abs(value):.10f}"
    whole, _, frac = text.partition('.')
    frac = (frac + '0000')
    d = int(whole)
    m = int(frac[0:2])
    s = float(frac[2:4] + '.' + (frac[4:] or '0'))
    if m >= 60 or s >= 60:
        sys.exit(f"bad sexagesimal angle {value}")
    return d, m, s


def r7(x):
    return round(x, 7)


# ---- the system's own SPCS 83 table ------------------------------------------------------

def own_row(db, abbrev, code, kind):
    if kind == 'N' or code == 0:
        return (0.0,) * 6
    c = Conversion(db, nad83_conversion(code))
    want = {'T': {9807}, 'L': {9802}, 'O': {9812}}[kind]
    if c.method not in want:
        sys.exit(f"zone {code}: method {c.method} does not fit type {kind}")
    if abs(c.a - 6378137.0) > 1e-6:
        sys.exit(f"zone {code}: not on GRS 80")
    if kind == 'T':
        k = c.unity(8805)
        denom = 1.0 if k == 1.0 else float(round(1.0 / (1.0 - k)))
        if k != 1.0 and abs((1.0 - 1.0 / denom) - k) > 1e-8:
            sys.exit(f"zone {code}: scale {k} is no 1:D")
        return (r7(-c.degrees(8802)), c.length(8806), r7(c.degrees(8801)), denom,
                c.length(8807), 0.0)
    if kind == 'L':
        p1, p2 = c.degrees(8823), c.degrees(8824)
        return (r7(-c.degrees(8822)), c.length(8826), c.length(8827), r7(min(p1, p2)),
                r7(max(p1, p2)), r7(c.degrees(8821)))
    alpha = math.radians(c.degrees(8813))
    # NGS defines the skew axis by its tangent (-3/4 for Alaska zone 1); EPSG's value is
    # that angle rounded to 0.0001", which would move the tenth decimal.
    t = math.tan(alpha)
    if abs(t - round(t, 4)) < 1e-8:
        alpha = math.atan(round(t, 4))
    k = c.unity(8815)
    return (r7(-c.degrees(8812)), c.length(8806), c.length(8807), round(alpha, 10),
            r7(c.degrees(8811)), float(round(1.0 / (1.0 - k))))


# ---- GCTP's parameter-file records -------------------------------------------------------

def hotine_centre_offset(c):
    """u at the projection centre, for moving a variant-A false origin to the centre."""
    e2 = c.e2
    phic = math.radians(c.degrees(8811))
    alpha = math.radians(c.degrees(8813))
    k = c.unity(8815)
    B = math.sqrt(1 + e2 * math.cos(phic) ** 4 / (1 - e2))
    A = c.a * B * k * math.sqrt(1 - e2) / (1 - e2 * math.sin(phic) ** 2)
    D = B * math.sqrt(1 - e2) / (math.cos(phic) * math.sqrt(1 - e2 * math.sin(phic) ** 2))
    uc = (A / B) * math.atan(math.sqrt(D * D - 1) / math.cos(alpha))
    return math.copysign(abs(uc), phic), alpha


def gctp_record(db, conv):
    """(type id, t[0..8]) of one zone."""
    c = Conversion(db, conv)
    a, e2 = c.a, c.e2
    m = c.method
    if m == 9807:
        return 1, [a, e2, c.packed(8802), c.unity(8805), 0.0, 0.0, c.packed(8801),
                   c.length(8806), c.length(8807)]
    if m in (9802, 1051):
        if m == 1051:
            a *= c.unity(1038)
        p1, p2 = c.degrees(8823), c.degrees(8824)
        north, south = (8823, 8824) if p1 >= p2 else (8824, 8823)
        return 2, [a, e2, c.packed(8822), 1.0, c.packed(north), c.packed(south), c.packed(8821),
                   c.length(8826), c.length(8827)]
    if m == 9801:
        if c.unity(8805) != 1.0:
            sys.exit(f"conversion {conv}: Lambert 1SP with k0 != 1")
        lat = c.packed(8801)
        return 2, [a, e2, c.packed(8802), 1.0, lat, lat, lat, c.length(8806), c.length(8807)]
    if m == 9831:
        return 3, [a, e2, c.packed(8802), c.packed(8801), c.length(8806), c.length(8807), 0.0, 0.0, 0.0]
    if m in (9812, 9815):
        if m == 9812:
            uc, alpha = hotine_centre_offset(c)
            fe = c.length(8806) + uc * math.sin(alpha)
            fn = c.length(8807) + uc * math.cos(alpha)
        else:
            fe, fn = c.length(8816), c.length(8817)
        return 4, [a, e2, c.packed(8812), c.unity(8815), 0.0, c.packed(8813), c.packed(8811), fe, fn]
    sys.exit(f"conversion {conv}: method {m} has no GCTP record")


def nad83_crs_conversion(db, zone):
    return nad83_conversion(zone)


def utm_text(db, zone):
    """The UTM zones a state plane zone lies in, joined by " & " and cut at 10 characters."""
    if zone in NO_UTM_TEXT:
        return ''
    crs = None
    for conv, geog in ((nad83_conversion(zone), 4269), (NAD27_CONVERSIONS.get(zone, 10000 + zone), 4267)):
        crs = db.execute("SELECT code FROM projected_crs WHERE auth_name='EPSG' AND conversion_code=? "
                         "AND geodetic_crs_code=? ORDER BY deprecated LIMIT 1", (conv, geog)).fetchone()
        if crs:
            break
    if crs is None:
        crs = db.execute("SELECT code FROM projected_crs WHERE auth_name='EPSG' AND conversion_code=? "
                         "ORDER BY deprecated LIMIT 1", (NAD27_CONVERSIONS.get(zone, 10000 + zone),)).fetchone()
    if crs is None:
        sys.exit(f"no CRS for zone {zone}")
    west, east = db.execute(
        "SELECT e.west_lon, e.east_lon FROM usage u JOIN extent e ON e.auth_name=u.extent_auth_name "
        "AND e.code=u.extent_code WHERE u.object_table_name='projected_crs' AND u.object_auth_name='EPSG' "
        "AND u.object_code=?", (crs[0],)).fetchone()
    def utm(lon):
        return min(60, int(math.floor((lon + 180.0) / 6.0)) + 1)
    first, last = utm(west), utm(east - 1e-9)
    zones = list(range(first, last + 1)) if first <= last else list(range(first, 61)) + list(range(1, last + 1))
    return ' & '.join(str(z) for z in zones)[:10].rstrip()


def fmt(x):
    text = repr(float(x))
    return text if ('.' in text or 'e' in text or 'inf' in text) else text + '.0'


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else '.'
    out = os.path.join(top, 'src', 'spatial')
    grid_out = os.path.join(top, 'src', 'grid')
    db = sqlite3.connect(DB)
    version = db.execute("SELECT value FROM metadata WHERE key='EPSG.VERSION'").fetchone()
    version = version[0] if version else 'unknown'

    rows = []
    for item in ZONE_ROWS.replace('\n', ' ').split(';'):
        item = item.strip()
        words = item.split()
        abbrev, code, kind = ' '.join(words[:-2]).ljust(4), int(words[-2]), words[-1]
        rows.append((abbrev, code, kind))
    assert len(rows) == 135
    counts = {k: sum(1 for r in rows if r[2] == k) for k in 'LTNO'}
    assert counts == {'L': 69, 'T': 56, 'N': 9, 'O': 1}, counts
    guam = iter(GUAM_ROWS)
    lines = []
    for abbrev, code, kind in rows:
        p = next(guam) if abbrev.startswith('GU') else own_row(db, abbrev, code, kind)
        lines.append(f'    {{"{abbrev}", {code}, \'{kind}\', {{{", ".join(fmt(x) for x in p)}}}}},')
    with open(os.path.join(out, 'spcs_table.cpp'), 'w') as f:
        f.write(f"""// The SPCS 83 zone table of the state plane routines. Generated by
// scripts/gen_spcs_tables.py from EPSG {version} (proj-data); do not edit by hand.
#include "spatial/spcs.h"

namespace qel {{

const std::array<SpcsZoneRow, kSpcsZoneRows> spcs_zone_table = {{{{
""")
        f.write('\n'.join(lines) + '\n')
        f.write("}};\n\n}  // namespace qel\n")

    # GctpSpcsType of each type id
    type_names = {0: 'unused', 1: 'transverse_mercator', 2: 'lambert_conformal_conic', 3: 'polyconic',
                  4: 'oblique_mercator'}

    def gctp_table(name, zones, conv_of):
        body = []
        for zone in zones:
            conv = conv_of(zone)
            if conv is None:
                body.append(f"    {{{zone}, {type_names[0]}, {{}}}},")
                continue
            tid, t = gctp_record(db, conv)
            body.append(f"    {{{zone}, {type_names[tid]}, {{{', '.join(fmt(x) for x in t)}}}}},")
        return (f"const std::array<GctpSpcsRecord, kGctpSpcsRecords> {name} = {{{{\n" +
                '\n'.join(body) + "\n}};\n")

    names = []
    for item in ZONE_NAMES.replace('\n', ' ').split(';'):
        code, name = item.strip().split(' ', 1)
        names.append(f'    {{"{name}", "{code}", "{utm_text(db, int(code))}"}},')
    assert len(names) == 127
    with open(os.path.join(grid_out, 'spcs_names.cpp'), 'w') as f:
        f.write(f"""// State plane zone names and codes. Generated by scripts/gen_spcs_tables.py (the UTM
// zones from the EPSG {version} extents of proj-data); do not edit by hand.
#include "grid/spcs_names.h"

namespace qel {{

const std::array<SpcsZoneName, kSpcsZoneNames> spcs_zone_names = {{{{
""")
        f.write('\n'.join(names) + "\n}};\n\n}  // namespace qel\n")

    nad27 = [int(z) for z in GCTP_NAD27.split()]
    nad83 = [int(z) for z in GCTP_NAD83.split()]
    assert len(nad27) == 134 and len(nad83) == 134
    t27 = gctp_table('gctp_spcs_nad27', nad27, lambda z: NAD27_CONVERSIONS.get(z, 10000 + z))
    t83 = gctp_table('gctp_spcs_nad83', nad83,
                     lambda z: None if z == 0 or z in NAD83_UNDEFINED else nad83_conversion(z))
    with open(os.path.join(out, 'gctp_spcs_records.cpp'), 'w') as f:
        f.write(f"""// Zone records of GCTP's state plane parameter files, NAD27 (Clarke 1866 and the
// island datums) and NAD83 (GRS 80), in GCTP's zone order. Generated by
// scripts/gen_spcs_tables.py from EPSG {version} (proj-data); do not edit by hand.
#include "spatial/gctp_files.h"

namespace qel {{

using enum GctpSpcsType;

""")
        f.write(t27 + "\n" + t83 + "\n}  // namespace qel\n")


if __name__ == '__main__':
    main()
