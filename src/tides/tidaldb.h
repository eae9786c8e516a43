// Tidal databases: constituent amplitudes and phases at the cells of a boundary string,
// from ADCIRC-format databases (EC2001, ENPAC2003: a ".grd" grid and a ".tdb" file) and
// from gridded global ones (FES95, FES2004, LEPROVOST: one file per constituent), and the
// set-up of the tidal-database boundary strings.
#pragma once

#include <span>
#include <string>

#include "core/diag.h"
#include "core/types.h"
#include "spatial/gridinterp.h"

namespace qel {

/// Amplitude -999: the database has no data at the point.
inline constexpr real kTdbNoData = -999.0f;

/// Constituents at n points: names 1..ncon; speeds in deg/h (ADCIRC format only);
/// amplitude and phase (deg, 0..360) per (point, constituent); u and v only when asked.
struct TidalDbData {
  int ncon = 0;
  Array1<std::string> names;
  Array1<real> speed;
  Array2<real> amp, phase;
  Array2<real> u_amp, u_phase, v_amp, v_phase;
};

/// Node values of the wanted subgrid nodes read from a ".tdb" file, (node, constituent).
struct TdbNodeValues {
  int ncon = 0;
  Array1<std::string> names;
  Array1<real> speed;  ///< deg/h
  Array2<real> amp, phase, u_amp, u_phase, v_amp, v_phase;
};

/// Reads the ".tdb" constituent file for the full-grid nodes node_map(1..m) (ascending).
/// More than 38 constituents stops the run after a console message and a key; a wanted
/// node without its record stops it naming the node and the file.
void read_tdb_file(DiagRecord& d, const std::string& file, const Array1<int>& node_map,
                   bool want_vel, TdbNodeValues& out);
/// Amplitudes and phases at the points from the node values, through their cosine and
/// sine parts; a point in no triangle (count 0) has no data.
void interp_tidal_db(const PointCoefs& c, const TdbNodeValues& nodes, bool want_vel,
                     TidalDbData& out);
/// An ADCIRC-format database (name beginning "EC2001" or "ENPAC2003") read at the points
/// (database coordinates). Every constituent of the file is returned, in file order.
void read_adcirc_tidal_db(DiagRecord& d, const std::string& name, const std::string& folder,
                          std::span<const real> xp, std::span<const real> yp, bool want_vel,
                          TidalDbData& out);

/// A gridded database at the points (longitude, latitude in degrees): the requested
/// constituents, or the database's built-in list when none is requested. Amplitudes in
/// metres. Writes "<name>_<con>_Amp.xyz" and "_Pha.xyz" in the working folder.
void read_global_tidal_db(DiagRecord& d, const std::string& name, const std::string& folder,
                          std::span<const real> xp, std::span<const real> yp, int nreq,
                          const Array1<std::string>& req_names, TidalDbData& out);
/// The file of one gridded constituent: folder + first three characters + suffix.
std::string global_tidal_db_file(const std::string& name, const std::string& folder,
                                 const std::string& constituent);

}  // namespace qel
