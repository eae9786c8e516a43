// The text layer of every file and console line the model writes or reads.
//
// Writing: each value goes into a field of fixed width, named by a letter and its widths
// (I integer, F fixed point, E and ES exponent forms, A text, L logical, X blanks).
// Outputs, summaries and text datasets are read back by column, by the model itself and
// by users' tools, and compared byte for byte between runs: a field therefore always takes
// exactly its width, a value that does not fit shows as asterisks instead of pushing the
// columns after it, and decimals are the exact binary value rounded to nearest (ties to
// even), so that one value always prints one way.
//
// Reading: a line is a list of items separated by blanks or commas (the free layout below),
// so that hand-written input files need no fixed columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel::ftext {

// ---- writers: each returns exactly w characters (asterisks when the value does not fit);
// w = 0 gives the shortest form (I0, F0.d).
std::string I(long long v, int w);             ///< Iw
std::string I(long long v, int w, int m);      ///< Iw.m (at least m digits; Iw.0 of 0 is blank)
/// Fw.d: "0" before the point only when there is room (F5.2 of 0.5 " 0.50", F3.2 ".50");
/// negative zero and negatives that round to zero keep their "-" ("-0.00"): the sign
/// tells a small negative flow from a small positive one.
std::string F(double v, int w, int d);
/// Ew.d[Ee] (0.ddddE+xx). e = 0: two exponent digits, and an exponent above 99 takes the
/// place of the "E" ("0.1000+121") so that the field keeps its width; e > 0: exactly e
/// exponent digits, asterisks if too few.
std::string E(double v, int w, int d, int e = 0);
std::string ES(double v, int w, int d, int e = 0);  ///< ESw.d[Ee] (d.ddddE+xx), e as in E
std::string A(std::string_view s, int w);      ///< Aw: right-justified if short, left part if long; w <= 0: s
std::string L(bool b, int w);                  ///< Lw: w-1 blanks, then T or F
std::string X(int n);                          ///< nX: n blanks
/// One real at full precision, without blanks around it: 9 significant digits for a
/// float, 17 for a double (enough to read the same value back); fixed point for
/// magnitudes from 0.1 up to below 10^digits after rounding, else exponent form with two
/// exponent digits for a float and three for a double (3.5f -> "3.50000000", 1e-7f ->
/// "1.00000001E-07", 1e9f -> "1.00000000E+09", 3.5 -> "3.5000000000000000", 0.05 ->
/// "5.0000000000000003E-002").
std::string G(float v);
std::string G(double v);
/// The same real (or integer) in the field a value of a free-layout line takes, blanks
/// included: 16 characters (or more) for a float, 25 for a double, 11 (or more) for an
/// integer; a line of such fields starts with one blank. Every field begins with a blank,
/// so that a line of them always splits into its values.
std::string list_field(float v);
std::string list_field(double v);
std::string list_field(int v);

/// Text with trailing blanks removed (leading blanks kept).
std::string_view trim_right(std::string_view s);

// ---- free-layout reader of one line
struct FreeItem {
  std::string text;
  bool quoted = false;
  bool null = false;  ///< a null value (",," or "r*"): the target keeps its value
};

/// Splits a line into items: separated by blanks or commas (two commas in a row give a
/// null item), a lone "/" or one closing a word ends the record (one followed by more of an
/// unquoted word is part of the word, as in a path), quotes ('...' or "...", a doubled
/// quote inside stands for one) may hold blanks and separators; "r*c" repeats c r times
/// and "r*" gives r null items. Tabs, CR and LF count as blanks.
std::vector<FreeItem> free_split(std::string_view line);
/// As free_split, and tells whether a "/" ended the record.
std::vector<FreeItem> free_split(std::string_view line, bool& slash);

/// Status of reading one item: 0 read, -1 missing (end of the line reached), > 0 a read error:
/// 1 not a value of the target's kind, 2 a null item where a value is required
/// (read_required), 3 a real that is NaN or infinite.
enum : int { kReadOk = 0, kReadMissing = -1, kReadError = 1, kReadNull = 2, kReadNotFinite = 3 };

/// Sequential reader over the items of one line. A null item reads as kReadOk and leaves
/// the target unchanged (a default stays in place). Past the last item every read is
/// kReadMissing; when a "/" ended the record, ended_by_slash() is true (the remaining
/// targets then keep their values, and callers read that as status 0). A failed read leaves the target unchanged.
/// A real item that reads as NaN or infinity ("nan", "Inf") is kReadNotFinite: no
/// quantity of the model can take it, so every reader refuses it in one place.
class FreeReader {
 public:
  explicit FreeReader(std::string_view line);
  int read(std::string& s, std::size_t width = std::string::npos);  ///< character item, cut at width
  int read(int& v);
  int read(long long& v);
  int read(float& v);
  int read(double& v);
  int read(bool& v);  ///< logical: optional ".", then T or F (anything may follow)
  /// As read(), for a value the line must hold: a null item (",," or "r*") is kReadNull
  /// instead of leaving the target unchanged. File readers use it, so that an empty item
  /// stops the read rather than keeping whatever the target held.
  template <class T>
  int read_required(T& v) {
    if (pos_ < items_.size() && items_[pos_].null) {
      ++pos_;
      return kReadNull;
    }
    return read(v);
  }
  bool at_end() const { return pos_ >= items_.size(); }
  bool ended_by_slash() const { return slash_; }
  std::size_t position() const { return pos_; }
  const std::vector<FreeItem>& items() const { return items_; }

 private:
  std::vector<FreeItem> items_;
  std::size_t pos_ = 0;
  bool slash_ = false;
};

/// Parses a whole integer / real item (e.g. "12", "-3.5", "1.E3", "2d-3", "1.5+3"): the
/// one number reader of every text input, card files, grids, series, tidal databases and
/// wind files alike. parse_int rejects "1.5" and values outside the target type;
/// parse_real accepts "1.", ".5", "1e3", "1d3", "1.5D+02", "1.5+3" (an exponent letter may
/// be D or Q, or left out before its sign, as older model files write them), "Inf", "NaN"
/// (any case), a value too small for the type as 0 or a denormal, and rejects "", ".",
/// "e3", "1e", a second sign and a value beyond the type's range. Callers that need a
/// finite value check it. Plain numbers take one from_chars call: tidal databases hold
/// millions.
bool parse_int(std::string_view s, long long& v);
bool parse_int(std::string_view s, int& v);
bool parse_real(std::string_view s, double& v);
bool parse_real(std::string_view s, float& v);  ///< rounds the decimal text once to 32 bits
bool parse_logical(std::string_view s, bool& v);

}  // namespace qel::ftext
