#!/usr/bin/env python3
"""Writes tests/spatial/data/cs2cs_points.txt: reference conversions made by PROJ's cs2cs
(Debian's proj-bin) for the projection conversion tests. Run by hand from the top of the
source tree and commit the output; the tests rerun cs2cs on the same lines.

Both sides of every command use the same ellipsoid and no datum shift; transverse
Mercator uses +approx, the series the model itself uses (PROJ's default is exact). The
input points are written as the 32-bit reals the model converts.
"""
import struct
import subprocess

# (grid average latitude, from record, to record, cs2cs arguments, input points).
# A record is "datum system zone units" with the model's codes.
GROUPS = [
    (30.0, "1 0 0 4", "1 1 17 2", "+proj=longlat +ellps=WGS84 +to +proj=utm +zone=17 +ellps=WGS84 +approx",
     [(-81.0, 30.0), (-80.0, 30.0), (-78.5, 35.2), (-83.9, 25.1), (-79.0, 44.0)]),
    (30.0, "1 1 17 2", "1 0 0 4", "+proj=utm +zone=17 +ellps=WGS84 +approx +to +proj=longlat +ellps=WGS84",
     [(500000.0, 3318785.35), (727597.09, 3898085.96), (320000.0, 2800000.0), (650000.0, 4870000.0)]),
    (-10.0, "1 0 0 4", "1 1 17 2", "+proj=longlat +ellps=WGS84 +to +proj=utm +zone=17 +south +ellps=WGS84 +approx",
     [(-81.0, -10.0), (-79.5, -3.0), (-82.5, -25.0)]),
    (-10.0, "1 1 17 2", "1 0 0 4", "+proj=utm +zone=17 +south +ellps=WGS84 +approx +to +proj=longlat +ellps=WGS84",
     [(500000.0, 8894587.51), (640000.0, 9600000.0), (380000.0, 7300000.0)]),
    (32.0, "1 0 0 4", "1 2 101 2",
     "+proj=longlat +ellps=GRS80 +to +proj=tmerc +lat_0=30.5 +lon_0=-85.8333333333333 +k=0.99996 +x_0=200000 "
     "+y_0=0 +ellps=GRS80 +approx",
     [(-86.0, 32.0), (-85.0, 31.0), (-85.5, 34.8), (-86.5, 30.3)]),
    (32.0, "1 2 101 2", "1 0 0 4",
     "+proj=tmerc +lat_0=30.5 +lon_0=-85.8333333333333 +k=0.99996 +x_0=200000 +y_0=0 +ellps=GRS80 +approx "
     "+to +proj=longlat +ellps=GRS80",
     [(184251.76, 166316.19), (150000.0, 400000.0), (260000.0, 30000.0)]),
    (40.75, "1 0 0 4", "1 2 3104 2",
     "+proj=longlat +ellps=GRS80 +to +proj=lcc +lat_0=40.1666666666667 +lon_0=-74 +lat_1=41.0333333333333 "
     "+lat_2=40.6666666666667 +x_0=300000 +y_0=0 +ellps=GRS80",
     [(-73.5, 40.75), (-74.2, 40.6), (-72.0, 41.1)]),
    (40.75, "1 2 3104 2", "1 0 0 4",
     "+proj=lcc +lat_0=40.1666666666667 +lon_0=-74 +lat_1=41.0333333333333 +lat_2=40.6666666666667 "
     "+x_0=300000 +y_0=0 +ellps=GRS80 +to +proj=longlat +ellps=GRS80",
     [(342225.76, 64897.31), (250000.0, 80000.0), (420000.0, 30000.0)]),
    (57.0, "1 0 0 4", "1 2 5001 2",
     "+proj=longlat +ellps=GRS80 +to +proj=omerc +no_uoff +lat_0=57 +lonc=-133.666666666667 "
     "+alpha=323.130102361111 +gamma=323.130102361111 +k=0.9999 +x_0=5000000 +y_0=-5000000 +ellps=GRS80",
     [(-134.5, 58.3), (-131.0, 55.5), (-139.0, 59.5)]),
    (57.0, "1 2 5001 2", "1 0 0 4",
     "+proj=omerc +no_uoff +lat_0=57 +lonc=-133.666666666667 +alpha=323.130102361111 +gamma=323.130102361111 "
     "+k=0.9999 +x_0=5000000 +y_0=-5000000 +ellps=GRS80 +to +proj=longlat +ellps=GRS80",
     [(800000.0, 700000.0), (1000000.0, 450000.0)]),
    # NAD27 through GCTP, on Clarke 1866.
    (32.0, "0 0 0 4", "0 2 101 2",
     "+proj=longlat +ellps=clrk66 +to +proj=tmerc +lat_0=30.5 +lon_0=-85.8333333333333 +k=0.99996 "
     "+x_0=152400.30480061 +y_0=0 +ellps=clrk66 +approx",
     [(-85.5, 32.0), (-86.4, 30.5), (-85.0, 34.9)]),
    (40.75, "0 0 0 4", "0 2 3104 2",
     "+proj=longlat +ellps=clrk66 +to +proj=lcc +lat_0=40.5 +lon_0=-74 +lat_1=41.0333333333333 "
     "+lat_2=40.6666666666667 +x_0=609601.219202438 +y_0=30480.0609601219 +ellps=clrk66",
     [(-73.0, 40.8), (-74.0, 40.5), (-72.0, 41.1)]),
    (57.0, "0 0 0 4", "0 2 5001 2",
     "+proj=longlat +ellps=clrk66 +to +proj=omerc +no_uoff +lat_0=57 +lonc=-133.666666666667 "
     "+alpha=323.130102361111 +gamma=323.130102361111 +k=0.9999 +x_0=5000000.001016 +y_0=-5000000.001016 "
     "+ellps=clrk66",
     [(-134.5, 58.3), (-131.0, 55.5)]),
    (13.45, "0 0 0 4", "0 2 5400 2",
     "+proj=longlat +ellps=clrk66 +to +proj=poly +lat_0=13.4724663527778 +lon_0=144.748750705556 +x_0=50000 "
     "+y_0=50000 +ellps=clrk66",
     [(144.8, 13.45), (144.65, 13.25), (144.95, 13.65)]),
    (40.5, "0 0 0 4", "0 1 18 2", "+proj=longlat +ellps=clrk66 +to +proj=utm +zone=18 +ellps=clrk66 +approx",
     [(-73.5, 40.5), (-76.0, 38.0), (-72.5, 44.5)]),
    (40.5, "0 1 18 2", "0 0 0 4", "+proj=utm +zone=18 +ellps=clrk66 +approx +to +proj=longlat +ellps=clrk66",
     [(627106.47, 4484124.44), (400000.0, 4200000.0)]),
]


def as_float32(v):
    """The value the model holds: the tests pass the points as 32-bit reals."""
    return struct.unpack('f', struct.pack('f', v))[0]


def cs2cs(args, points):
    text = ''.join(f"{x!r} {y!r}\n" for x, y in points)
    out = subprocess.run(['cs2cs', '-f', '%.6f'] + args.split(), input=text, capture_output=True, text=True,
                         check=True).stdout
    return [tuple(float(v) for v in line.split()[:2]) for line in out.splitlines()]


def main():
    version = subprocess.run(['cs2cs'], capture_output=True, text=True).stderr.splitlines()[0]
    lines = ["# Reference conversions for the projection conversion tests, written by",
             "# scripts/gen_cs2cs_fixture.py with cs2cs (" + version.strip() + ").",
             "# group: grid average latitude | from record | to record | cs2cs arguments",
             "#   (a record is datum, system, zone, units; the command is cs2cs -f %.6f <arguments>)",
             "# point: input x y, then cs2cs's x y"]
    for lat, frm, to, args, points in GROUPS:
        lines.append(f"group {lat!r} | {frm} | {to} | {args}")
        points = [(as_float32(x), as_float32(y)) for x, y in points]
        for (x, y), (ox, oy) in zip(points, cs2cs(args, points)):
            lines.append(f"point {x!r} {y!r} {ox:.6f} {oy:.6f}")
    with open('tests/spatial/data/cs2cs_points.txt', 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
