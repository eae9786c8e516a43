// Projection of a model-data grid from its coordinate group: unit and datum codes, and the
// coordinate system, zone and datum taken out of the WKT text; state plane zone names are
// turned into their four-digit codes.
#include "grid/wkt.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "core/ftext.h"
#include "core/strutil.h"
#include "grid/spcs_names.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

// Longest WKT text taken from the file.
constexpr std::size_t kMaxWkt = 1000;
// Length of the zone text cut from the WKT text after the system name.
constexpr std::size_t kZoneText = 100;

std::string up_to_last_slash_excl(const std::string& path) {
  const auto k = path.rfind('/');
  return k == std::string::npos ? std::string() : path.substr(0, k);
}

// Text from `from` up to (not including) the first of `stops`, or to the end.
std::string cut_at(const std::string& s, std::size_t from, std::string_view stops) {
  if (from >= s.size()) return {};
  const auto k = s.find_first_of(stops, from);
  return s.substr(from, k == std::string::npos ? std::string::npos : k - from);
}

// Position just after the opening quote that follows `word` and its bracket; npos if absent.
std::size_t after_word_quote(const std::string& s, std::string_view word) {
  auto k = s.find(word);
  if (k == std::string::npos) return k;
  k = s.find('[', k + word.size());
  if (k == std::string::npos) return k;
  k = s.find('"', k + 1);
  return k == std::string::npos ? k : k + 1;
}

// An integer read from the first four characters of a text, blanks ignored.
bool read_i4(const std::string& text, int& v) {
  std::string field;
  for (char ch : text.substr(0, 4))
    if (ch != ' ') field += ch;
  long long x = 0;
  if (field.empty()) {
    v = 0;
    return true;
  }
  if (!ftext::parse_int(field, x)) return false;
  v = static_cast<int>(x);
  return true;
}

}  // namespace

void grid_proj_from_wkt(GridRecord& g, DiagRecord& d) {
  ProjRecord& p = g.grid_proj;
  if (g.proj_text.size() < 2) g.proj_text.assign(2, std::string());
  // Every call describes only the file it reads: no text survives from an earlier file.
  std::string datum_text, system_text, zone_text, hunits_text, vdatum_text, vunits_text;

  XfFileGuard file;
  xid st = 0;
  if (xf_open_file(g.grid_file, true, file.id, st) < 0 || file.id < 0) {
    file.id = -1;
    diag_print_error(d, {"Problem reading grid projection", "  File: " + g.grid_file,
                         "  The file is missing or is not a model-data file"});
  }
  // The grid group is two levels above the cell-type property ("Grid/PROPERTIES/CellTypes").
  const std::string grid_group = up_to_last_slash_excl(up_to_last_slash_excl(g.celltypes_path));
  xid group = -1;
  if (xf_open_group(file.id, grid_group.empty() ? "/" : grid_group, group, st) < 0 || group < 0) {
    diag_print_error(d, {"Problem reading grid projection", "  File: " + g.grid_file,
                         "  Grid group not found: " + (grid_group.empty() ? std::string("/") : grid_group)});
  }

  xid coords = -1;
  const bool have_coords = xf_open_coordinate_group(group, coords, st) >= 0 && coords >= 0;
  if (!have_coords) {
    vdatum_text = "Local";
    vunits_text = "m";
    g.proj_text[1] = "\"Local, m\"";
  } else {
    // Unit and datum codes; a code that cannot be read counts as an unknown code.
    int code = -1;
    if (xf_read_horizontal_units(coords, code, st) < 0) code = -1;
    if (code == 0 || code == 1) {
      hunits_text = code == 0 ? "US ft" : "Intl ft";
      p.hunits = HorizUnits::feet;
    } else {
      hunits_text = "m";
      p.hunits = HorizUnits::meters;
    }
    code = -1;
    if (xf_read_vertical_units(coords, code, st) < 0) code = -1;
    switch (code) {
      case 0: vunits_text = "US ft"; p.vunits = 1; break;
      case 1: vunits_text = "Intl ft"; p.vunits = 1; break;
      case 2: vunits_text = "m"; p.vunits = 2; break;
      default: break;  // another code changes nothing
    }
    code = -1;
    if (xf_read_vertical_datum(coords, code, st) < 0) code = -1;
    switch (code) {
      case 0: vdatum_text = "Local"; p.vdatum = 9; break;
      case 1: vdatum_text = "NGVD29"; p.vdatum = 8; break;
      case 2: vdatum_text = "NAVD88"; p.vdatum = 7; break;
      default: break;
    }

    int version = 0, length = 0;
    std::string wkt;
    xf_read_coord_version(coords, version, st);
    if (xf_wkt_length(coords, length, st) >= 0 && xf_read_wkt(coords, wkt, st) >= 0) {
      if (wkt.size() > kMaxWkt) wkt.resize(kMaxWkt);
      // System: from the quote after PROJCS[ to the first "_"; the zone follows that "_".
      const std::size_t start = after_word_quote(wkt, "PROJCS");
      if (start != std::string::npos) {
        const std::size_t us = wkt.find('_');
        if (us != std::string::npos && us >= start) {
          system_text = wkt.substr(start, us - start);
          zone_text = wkt.substr(us + 1, kZoneText);
        } else {
          system_text = cut_at(wkt, start, "\"");
        }
        // The zone name ends at its closing quote; what follows is the rest of the WKT.
        zone_text = cut_at(zone_text, 0, "\"");
        if (system_text.rfind("UTM", 0) == 0) {
          p.hsystem = HorizSystem::utm;
          zone_text = cut_at(zone_text, 5, "_\"");
          if (!read_i4(zone_text, p.hzone)) {
            diag_print_error(d, {"Problem reading grid projection", "  File: " + g.grid_file,
                                 "  UTM zone is not a number: " + zone_text});
          }
        } else if (system_text.substr(0, 5) == "NAD83" || system_text.substr(0, 5) == "NAD27") {
          system_text = "State Plane";
          p.hsystem = HorizSystem::state_plane;
          // A zone name that no zone has gives zone 0, which the projection set-up refuses.
          std::string code;
          spcs_zone_lookup(zone_text, code);
          int zone = 0;
          read_i4(code, zone);
          p.hzone = zone;
        }
      }
      // Datum: from the quote after DATUM[ to the quote before the comma ahead of SPHEROID.
      const std::size_t dstart = after_word_quote(wkt, "DATUM");
      const std::size_t sph = dstart == std::string::npos ? dstart : wkt.find("SPHEROID", dstart);
      if (sph != std::string::npos) {
        const std::size_t comma = wkt.rfind(',', sph);
        const std::size_t quote = comma == std::string::npos ? comma : wkt.rfind('"', comma);
        if (quote != std::string::npos && quote >= dstart) datum_text = wkt.substr(dstart, quote - dstart);
      }
      if (datum_text == "NAD83" || datum_text == "D_NORTH_AMERICAN_1983") {
        p.hdatum = HorizDatum::nad83;
        datum_text = "NAD83";
      } else if (datum_text == "NAD27" || datum_text == "D_NORTH_AMERICAN_1927") {
        p.hdatum = HorizDatum::nad27;
        datum_text = "NAD27";
      }
    }
    xf_close_group(coords, st);
  }
  xf_close_group(group, st);
  xf_close_file(file.id, st);
  file.id = -1;

  if (have_coords) {
    g.proj_text[1] = "\"" + trim_trailing(datum_text) + ", " + trim_trailing(system_text) + ", " +
                     trim_trailing(zone_text) + ", " + trim_trailing(hunits_text) + "\"";
  }
  g.proj_text[2] = "\"" + trim_trailing(vdatum_text) + ", " + trim_trailing(vunits_text) + "\"";
}

}  // namespace qel
