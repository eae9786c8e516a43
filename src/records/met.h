// Meteorological forcing: the settings of the wind, pressure and precipitation cards, the
// met stations with their series and weights, and the curve series read at start-up.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "core/types.h"
#include "records/grid.h"

namespace qel {

/// An open met file and the number of the line read last (for messages).
struct MetFile {
  std::ifstream in;
  std::string name;
  int line_no = 0;
  /// Time (hours) of the last dated snapshot read; snapshots must follow each other in time.
  real last_time = 0.0f;
  bool dated = false;  ///< a dated snapshot has been read
  bool is_open() const { return in.is_open(); }
  /// Opens `file` (true on success), skipping `skip` lines.
  bool open(const std::string& file, int skip = 0);
  void close();
  /// The next line; false at the end of the file.
  bool next(std::string& line);
};

/// Kinds of spatially variable met files, numbered as the file kinds are known.
enum class MetFileType : int {
  oceanweather = 0,   ///< a wind file and a pressure file, snapshots dated in their headers
  blended = 1,        ///< blended sea winds on a fixed global grid; no card selects it
  fleet = 3,          ///< wind alone, snapshots dated in their headers
  single_wind = 6,    ///< one file of wind and pressure, snapshots met_time_increment apart
  single_stress = 7,  ///< one file of wind stress and pressure, snapshots met_time_increment apart
};

/// Frame of the wind stress.
enum class WindRefFrame : int {
  eulerian = 0,    ///< the stress from the wind alone, worked out with the forcing
  lagrangian = 1,  ///< a drag on the wind relative to the current, in the momentum equations
};

/// The settings of the meteorological cards.
struct MetSettings {
  WindRefFrame wind_ref_frame = WindRefFrame::eulerian;
  real air_water_ratio = 0.0012f;  ///< air density / water density
  real anemometer_height = 10.0f;  ///< m, height of curve and met-file winds
  real wind_factor = 1.0f;
  real wind_drag_param = 0.4f;     ///< constant of the Hsu drag law
  real ambient_pressure = 101325.0f;  ///< Pa
  bool wind_curve_on = false;
  bool pres_curve_on = false;
  bool wind_field_on = false;
  bool pres_field_on = false;
  bool met_stations_on = false;
  bool rain_evap_on = false;
  MetFileType met_file_type = MetFileType::oceanweather;  ///< the kind of the met file, if any
  std::string wind_file, wind_file2;  ///< see the cards: curve files, station name/folder, met file
  std::string pres_file, pres_file2;
  std::string wind_xy_file;
  bool wind_xy_file_on = false;
  std::string wind_grid_out_file = "wind_grid.xyz";
  bool wind_grid_out_on = false;
  int wind_grid_nrow = 0;
  int wind_grid_ncol = 0;
  real wind_grid_ytop = 0.0f;
  real wind_grid_xleft = 0.0f;
  real wind_grid_dy = 0.0f;
  real wind_grid_dx = 0.0f;
  real met_time_increment = 0.0f;  ///< hours between two single-file snapshots
  ProjRecord met_proj;             ///< projection of the stations and of the wind grid
  real undef_velocity = -9999.0f;
  real velocity_min = -100.0f, velocity_max = 100.0f;  ///< m/s
  real default_velocity = 0.0f;
  real undef_pressure = -9999.0f;
  // Storm pressures fall well below 1000 hPa, so the lower bound lies at 850 hPa.
  real pressure_min = 85000.0f, pressure_max = 110000.0f;  ///< Pa
  /// Pa; ambient_pressure unless a card sets it (a far-off default would make huge gradients)
  real default_pressure = 101325.0f;
  bool default_pressure_set = false;
  int wind_smooth_iter = 0;  ///< 0..100
  int pres_smooth_iter = 5;  ///< 0..100
  std::string rain_evap_file, rain_file, evap_file;  ///< stored; nothing reads them
  real rain_rate = 0.0f;  ///< m/hr
  real evap_rate = 0.0f;  ///< m/hr
  real wind_vel_const[2] = {0.0f, 0.0f};
  real wind_stress_const[2] = {0.0f, 0.0f};
  int wind_curve_npts = 0;
  int pres_curve_npts = 0;
  int wind_curve_guess = 1;
  int pres_curve_guess = 1;
  real wind_time_prev = -1.0f, wind_time_next = -1.0f;  ///< h
  real pres_time_prev = -1.0f, pres_time_next = -1.0f;  ///< h
  int nstations = 0;
};

/// One met station (one MET_STATION_BEGIN block).
struct MetStation {
  std::string name;  ///< also the stem of its yearly text files
  std::string file;  ///< series file, or the speed curve of an XYS pair
  std::string path;  ///< dataset path, direction curve of an XYS pair, or folder of the yearly files
  int npts = 0;
  int search_index = 1;
  real wind_factor = 1.0f;
  real anemometer_height = 10.0f;  ///< m
  real x = -999.0f, y = -999.0f;   ///< position in the grid's projection
  real longitude = -999.0f, latitude = -999.0f;  ///< deg, as the cards give them
  Array1<real> times;   ///< 1..npts, hours since the start of the run
  Array1<real> wind_x;  ///< 1..npts: speed as read, the x component after the set-up
  Array1<real> wind_y;  ///< 1..npts: direction as read, the y component after the set-up
  real cur_wind_x = 0.0f, cur_wind_y = 0.0f;
  real power = 1.0f;      ///< inverse-distance exponent, 1..5
  int smooth_iter = 0;
  int smooth_width = 0;
};

/// Wind-to-flow coefficients of one flow cell: the wind cell (row i, column j) or the
/// nearest node serving it, (0, 0) for none, and w[a][b] the weight of node (i + a, j + b).
struct WindCellCoef {
  int i = 0, j = 0;
  real w[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
};

struct MetRecord {
  MetSettings set;
  // Per-cell fields of the forcing (1..ncells_total; created by met_init only when the
  // forcing needs them, empty otherwise).
  CellField<real> wind_vel_x, wind_vel_y;  ///< wind at the reference height, ramped, grid axes, m/s
  CellField<real> tauwindx, tauwindy;  ///< wind stress / water density per cell, m^2/s^2
  CellField<real> wind_drag_cell;      ///< Lagrangian linearised drag, m^3/s
  CellField<real> pressatm;            ///< atmospheric pressure per cell, Pa
  CellField<real> pressatm_gradx, pressatm_grady;  ///< Pa/m, smoothed
  // Wind grid (nrow x ncol nodes, row 1 the top row) in the flow grid's projection and
  // the coefficients that carry its fields to the flow cells.
  Array2<real> wind_grid_x, wind_grid_y;
  Array1<WindCellCoef> wind_cell_coef;  ///< 1..ncells_total
  std::string wind_coef_file;           ///< full name of the coefficient file
  // Snapshots on the wind grid and their earlier and later states on the flow cells.
  Array2<real> met_snap_u, met_snap_v, met_snap_p;
  CellField<real> wind_prev_x, wind_prev_y, wind_next_x, wind_next_y;
  CellField<real> pres_prev, pres_next;
  CellField<real> smooth_scratch;  ///< work array of the smoothing passes
  MetFile wind_unit, pres_unit;    ///< open met files, read snapshot by snapshot
  bool wind_reader_done = false, pres_reader_done = false;  ///< a reader reported its end
  // Lagrange weights of the curve and station interpolation in time.
  std::array<real, 3> wind_curve_w{}, pres_curve_w{}, station_w{};
  std::vector<MetStation> stations;  ///< in card-file order
  /// (cell, station), active cells 1..ncells: inverse-distance weights, each row summing to 1.
  Array2<real> station_weights;
  // Curve series read at start-up.
  Array1<real> wind_curve_time;  ///< h since the start
  Array1<real> wind_curve_x, wind_curve_y;  ///< m/s at the reference height, grid axes
  Array1<real> pres_curve_time;  ///< h since the start
  Array1<real> pres_curve_value;
};

}  // namespace qel
