// GRID_* text grid files: one card per line, blocks of one value per line closed by an
// end line; the reader hands the values to the Cartesian build.
#include "grid/textgrid.h"

#include <cmath>
#include <fstream>
#include <string>
#include <string_view>

#include "grid/cartesian.h"
#include "core/cardvalues.h"
#include "core/ftext.h"

namespace qel {

namespace {

// The reader's line cap; no block can hold more values than that.
constexpr long long kMaxLines = 10000000;

const char* const kMsgResX = "Problem reading grid resolution in x-direction";
const char* const kMsgResY = "Problem reading grid resolution in y-direction";
const char* const kMsgDepths = "Problem reading water depths";
const char* const kMsgActivity = "Problem reading cell activity";

std::string at_line(const CardStream& cs) {
  return "  File: " + cs.file_name() + ", line " + std::to_string(cs.line_number());
}

[[noreturn]] void stop(DiagRecord& d, const char* what, const std::string& line1, const std::string& line2) {
  diag_print_error(d, {what, line1, line2});
}

// Next line that holds any item, split into its items; false at the end of the file.
bool next_items(CardStream& cs, std::vector<ftext::FreeItem>& items, std::string& line) {
  while (cs.next(line)) {
    items = ftext::free_split(line);
    if (!items.empty()) return true;
  }
  return false;
}

// A line that holds one number and nothing else: a further value of a block.
bool is_value_line(const std::vector<ftext::FreeItem>& items) {
  double v = 0.0;
  return items.size() == 1 && !items[0].null && ftext::parse_real(items[0].text, v);
}

// The cards of the file; a block cut short by one of them ends there.
bool is_grid_card(const std::string& word) {
  static const char* const cards[] = {"GRID_TYPE", "GRID_VERSION", "GRID_MODIFICATION_NUMBER", "GRID_ANGLE",
                                      "GRID_ORIGIN_X", "GRID_ORIGIN_Y", "GRID_NUMBER_CELLS_X",
                                      "GRID_NUMBER_CELLS_Y", "GRID_RESOLUTION_X_BEGIN", "GRID_RESOLUTION_Y_BEGIN",
                                      "GRID_RESOLUTION_X", "GRID_RESOLUTION_Y", "GRID_DEPTHS_BEGIN",
                                      "GRID_ACTIVITY_BEGIN", "GRID_ACTIVE_BEGIN"};
  for (const char* c : cards)
    if (word == c) return true;
  return false;
}

// What a block must hold and how the message names it.
struct BlockSpec {
  const char* what;   ///< the reader's "Problem reading ..." line
  const char* card;   ///< the block's card
  std::string count;  ///< where the expected count comes from, e.g. "GRID_NUMBER_CELLS_X 20"
};

[[noreturn]] void count_mismatch(DiagRecord& d, const std::string& where, const BlockSpec& b, long long found,
                                 int expected) {
  stop(d, b.what, where,
       "  Block " + std::string(b.card) + " holds " + std::to_string(found) + " values; " + b.count + " gives " +
           std::to_string(expected));
}

// A block of `count` values, one per line, then the end line. A line with more than one
// item (a decimal comma splits "5,7895" in two), a block that ends early at a card of the
// file and one with values beyond its count all stop the read: the grid would otherwise be
// cut or shifted without a word. The end line is skipped whatever word it holds.
// `parse` turns one item into a value and says whether it is valid.
template <class T, class Parse>
void read_block(DiagRecord& d, CardStream& cs, int count, const BlockSpec& b, Parse parse, Array1<T>& out) {
  if (count > kMaxLines)
    stop(d, b.what, at_line(cs), "  Block of " + std::to_string(count) + " values is too long");
  out.assign(count > 0 ? count : 0, T());
  std::vector<ftext::FreeItem> items;
  std::string line;
  // Before its count card a block reads no values; the check after the file names the gap.
  if (count < 1) {
    cs.next(line);
    return;
  }
  for (int i = 1; i <= out.size(); ++i) {
    if (!next_items(cs, items, line))
      stop(d, b.what, at_line(cs), "  End of file after " + std::to_string(i - 1) + " values");
    // A card of the file (the block's end card among them) cuts the block short.
    if (card_name_of(line).rfind("GRID_", 0) == 0) count_mismatch(d, at_line(cs), b, i - 1, count);
    if (items[0].null) stop(d, b.what, at_line(cs), "  Empty value: " + std::string(ftext::trim_right(line)));
    const std::string& item = items[0].text;
    if (items.size() > 1)
      stop(d, b.what, at_line(cs), "  One value a line; the line holds more: " + std::string(ftext::trim_right(line)));
    if (!parse(item, out[i])) stop(d, b.what, at_line(cs), "  Value: " + item);
  }
  if (!next_items(cs, items, line)) return;
  if (is_value_line(items)) {
    // Count the values beyond the block's size, for the message, which names the first.
    const std::string first_extra = at_line(cs);
    long long found = out.size() + 1;
    while (next_items(cs, items, line) && is_value_line(items)) ++found;
    count_mismatch(d, first_extra, b, found, count);
  }
  // A card of the file where the end line should be: the block had no end line.
  if (is_grid_card(card_name_of(line))) cs.backspace();
}

bool parse_width(const std::string& item, real& v) {
  return ftext::parse_real(item, v) && std::isfinite(v) && v > 0.0f;
}
bool parse_depth(const std::string& item, real& v) { return ftext::parse_real(item, v) && std::isfinite(v); }
bool parse_type(const std::string& item, int& v) {
  long long x = 0;
  if (!ftext::parse_int(item, x) || x < -2147483647LL || x > 2147483647LL) return false;
  v = static_cast<int>(x);
  return true;
}

// Second item of a count card as an integer; an unreadable value leaves `count` as it was.
void read_count(const std::string& line, int& count) {
  const auto items = ftext::free_split(line);
  long long v = 0;
  if (items.size() >= 2 && !items[1].null && ftext::parse_int(items[1].text, v) && v >= -2147483647LL &&
      v <= 2147483647LL)
    count = static_cast<int>(v);
}

// Edges as running sums of the widths.
void widths_to_edges(Array1<real>& a) {
  for (int i = 2; i <= a.size(); ++i) a[i] += a[i - 1];
}

long long full_count(const GridRecord& g) { return static_cast<long long>(g.ncol) * g.nrow; }

std::string cells_count(const GridRecord& g) {
  return "GRID_NUMBER_CELLS_X " + std::to_string(g.ncol) + " x GRID_NUMBER_CELLS_Y " + std::to_string(g.nrow);
}

}  // namespace

void grid_read_text_file(DiagRecord& d, GridRecord& g) {
  g.nmaxfaces = 4;
  g.nmaxfaces_dir = 2;
  CardStream cs;
  if (!cs.open(g.grid_file)) diag_print_error(d, {"Could not open grid file: ", g.grid_file});

  // Blocks read in this call; arrays left over from an earlier grid do not count.
  bool have_x = false, have_y = false, have_depth = false, have_type = false;
  real uniform_dx = 0.0f, uniform_dy = 0.0f;
  std::string line;
  for (long long nread = 0; nread < kMaxLines; ++nread) {
    if (!cs.next(line)) break;
    const std::string word = card_name_of(line);
    if (word == "GRID_ANGLE") {
      real v = 0.0f;
      card_read_scalar(d, cs, "deg", "deg", v);
      g.grid_angle = 360.0f - v;
    } else if (word == "GRID_ORIGIN_X") {
      card_read_scalar(d, cs, "m", "m", g.grid_xorigin);
    } else if (word == "GRID_ORIGIN_Y") {
      card_read_scalar(d, cs, "m", "m", g.grid_yorigin);
    } else if (word == "GRID_NUMBER_CELLS_X") {
      read_count(line, g.ncol);
    } else if (word == "GRID_NUMBER_CELLS_Y") {
      read_count(line, g.nrow);
    } else if (word == "GRID_RESOLUTION_X_BEGIN") {
      read_block(d, cs, g.ncol, {kMsgResX, "GRID_RESOLUTION_X_BEGIN", "GRID_NUMBER_CELLS_X"}, parse_width,
                 g.coords_i);
      widths_to_edges(g.coords_i);
      have_x = true;
    } else if (word == "GRID_RESOLUTION_Y_BEGIN") {
      read_block(d, cs, g.nrow, {kMsgResY, "GRID_RESOLUTION_Y_BEGIN", "GRID_NUMBER_CELLS_Y"}, parse_width,
                 g.coords_j);
      widths_to_edges(g.coords_j);
      have_y = true;
    } else if (word == "GRID_RESOLUTION_X" || word == "GRID_RESOLUTION_Y") {
      // The single-value form the writer uses for a regular grid: one width for all.
      const bool is_x = word == "GRID_RESOLUTION_X";
      real w = 0.0f;
      card_read_scalar(d, cs, "m", "m", w);
      if (!(w > 0.0f) || !std::isfinite(w)) stop(d, is_x ? kMsgResX : kMsgResY, at_line(cs), "  Value: " + line);
      (is_x ? uniform_dx : uniform_dy) = w;
    } else if (word == "GRID_DEPTHS_BEGIN") {
      const long long nfull = full_count(g);
      if (nfull > kMaxLines) stop(d, kMsgDepths, at_line(cs), "  Grid too large for a text grid file");
      g.ncells_full = static_cast<int>(nfull);
      read_block(d, cs, g.ncells_full, {kMsgDepths, "GRID_DEPTHS_BEGIN", cells_count(g)}, parse_depth,
                 g.depth_full);
      have_depth = true;
    } else if (word == "GRID_ACTIVITY_BEGIN" || word == "GRID_ACTIVE_BEGIN") {
      const long long nfull = full_count(g);
      if (nfull > kMaxLines) stop(d, kMsgActivity, at_line(cs), "  Grid too large for a text grid file");
      g.ncells_full = static_cast<int>(nfull);
      read_block(d, cs, g.ncells_full, {kMsgActivity, word.c_str(), cells_count(g)}, parse_type,
                 g.celltype_full);
      have_type = true;
    }
    // Any other word (GRID_TYPE, GRID_VERSION, GRID_MODIFICATION_NUMBER, comments, the
    // end line of a block) is passed over.
  }

  // A missing count or block would leave build_cart_grid nothing (or a stale array) to read.
  const std::string file = "  File: " + g.grid_file;
  if (g.ncol < 1) stop(d, kMsgResX, file, "  GRID_NUMBER_CELLS_X missing or not positive");
  if (g.nrow < 1) stop(d, kMsgResY, file, "  GRID_NUMBER_CELLS_Y missing or not positive");
  if (full_count(g) > kMaxLines) stop(d, kMsgDepths, file, "  Grid too large for a text grid file");
  if (!have_x && uniform_dx > 0.0f) {
    g.coords_i.assign(g.ncol, uniform_dx);
    widths_to_edges(g.coords_i);
    have_x = true;
  }
  if (!have_y && uniform_dy > 0.0f) {
    g.coords_j.assign(g.nrow, uniform_dy);
    widths_to_edges(g.coords_j);
    have_y = true;
  }
  if (!have_x || g.coords_i.size() != g.ncol)
    stop(d, kMsgResX, file, "  No column widths for GRID_NUMBER_CELLS_X columns");
  if (!have_y || g.coords_j.size() != g.nrow)
    stop(d, kMsgResY, file, "  No row heights for GRID_NUMBER_CELLS_Y rows");
  g.ncells_full = static_cast<int>(full_count(g));
  if (!have_depth || g.depth_full.size() != g.ncells_full)
    stop(d, kMsgDepths, file, "  No depth for each of GRID_NUMBER_CELLS_X * GRID_NUMBER_CELLS_Y cells");
  if (!have_type || g.celltype_full.size() != g.ncells_full)
    stop(d, kMsgActivity, file, "  No activity for each of GRID_NUMBER_CELLS_X * GRID_NUMBER_CELLS_Y cells");

  build_cart_grid(g, d);
}

void grid_write_text_file(const GridRecord& g, DiagRecord& d, const std::string& path) {
  if (g.igridtype != GridType::cartesian || g.ncol < 1 || g.nrow < 1 || g.coords_i.size() != g.ncol ||
      g.coords_j.size() != g.nrow || g.active_id.size() < g.ncol * g.nrow) {
    diag_print_error(d, {"Grid text files are written for Cartesian grids only", "  File: " + path});
  }
  // Regular when every column has the first column's width and every row the first row's
  // height. All columns and rows count, inactive ones too: the single-width form places
  // every column, so a differing inactive column would shift the columns beyond it.
  bool regular = true;
  for (int i = 2; i <= g.ncol; ++i)
    regular = regular && std::fabs((g.coords_i[i] - g.coords_i[i - 1]) - g.coords_i[1]) <= 0.001f;
  for (int j = 2; j <= g.nrow; ++j)
    regular = regular && std::fabs((g.coords_j[j] - g.coords_j[j - 1]) - g.coords_j[1]) <= 0.001f;

  std::ofstream out(path);
  if (!out) diag_print_error(d, {"Could not open file for writing: ", path});
  // Nine significant digits give back the same 32-bit value; the blank keeps the unit
  // word apart from the number for the reader.
  auto num = [](double v) { return ftext::E(v, 17, 9); };
  out << "GRID_TYPE                " << (regular ? "REGULAR" : "RECTILINEAR") << '\n';
  out << "GRID_VERSION             " << ftext::F(1.0, 4, 1) << '\n';
  out << "GRID_MODIFICATION_NUMBER   " << ftext::I(0, 5) << '\n';
  out << "GRID_ANGLE           " << num(360.0f - g.grid_angle) << " 'deg'" << '\n';
  out << "GRID_ORIGIN_X        " << num(g.grid_xorigin) << " 'm'" << '\n';
  out << "GRID_ORIGIN_Y        " << num(g.grid_yorigin) << " 'm'" << '\n';
  out << "GRID_NUMBER_CELLS_X  " << ftext::I(g.ncol, 6) << '\n';
  out << "GRID_NUMBER_CELLS_Y  " << ftext::I(g.nrow, 6) << '\n';
  if (regular) {
    out << "GRID_RESOLUTION_X    " << num(g.coords_i[1]) << " m" << '\n';
    out << "GRID_RESOLUTION_Y    " << num(g.coords_j[1]) << " m" << '\n';
  } else {
    out << "GRID_RESOLUTION_X_BEGIN\n";
    for (int i = 1; i <= g.ncol; ++i) out << num(i == 1 ? g.coords_i[1] : g.coords_i[i] - g.coords_i[i - 1]) << '\n';
    out << "GRID_RESOLUTION_X_END\n";
    out << "GRID_RESOLUTION_Y_BEGIN\n";
    for (int j = 1; j <= g.nrow; ++j) out << num(j == 1 ? g.coords_j[1] : g.coords_j[j] - g.coords_j[j - 1]) << '\n';
    out << "GRID_RESOLUTION_Y_END\n";
  }
  const int nfull = g.ncol * g.nrow;
  out << "GRID_DEPTHS_BEGIN\n";
  for (int c = 1; c <= nfull; ++c) {
    const int a = g.active_id[c];
    out << num(a == 0 ? -999.0f : -g.zb[a]) << '\n';
  }
  out << "GRID_DEPTHS_END\n";
  out << "GRID_ACTIVITY_BEGIN\n";
  for (int c = 1; c <= nfull; ++c) out << ftext::I(g.active_id[c] == 0 ? 0 : 1, 5) << '\n';
  out << "GRID_ACTIVITY_END\n";
  out.close();
  if (!out) diag_print_error(d, {"Could not write file: ", path});
}

}  // namespace qel
