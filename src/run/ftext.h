// Fortran-style text layer: fixed edit descriptors for writing, and the free
// ("list-directed") layout for reading a line. Every file format of the model uses it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel::ftext {

// ---- writers: each returns exactly w characters (asterisks when the value does not fit)
std::string I(long long v, int w);             ///< Iw
std::string I(long long v, int w, int m);      ///< Iw.m (at least m digits)
std::string F(double v, int w, int d);         ///< Fw.d
std::string E(double v, int w, int d, int e = 2);   ///< Ew.d[Ee]  (0.ddddE+xx)
std::string ES(double v, int w, int d, int e = 2);  ///< ESw.d[Ee] (d.ddddE+xx)
std::string A(std::string_view s, int w);      ///< Aw: right-justified if short, left part if long
std::string L(bool b, int w);                  ///< Lw
std::string X(int n);                          ///< nX: n blanks
/// Free-layout (list-directed) writing of one real, in gfortran's form
/// (e.g. 3.5 -> "3.50000000", 1e-7 -> "9.99999994E-08" for a 32-bit real).
std::string G(float v);
std::string G(double v);

/// Text with trailing blanks removed (leading blanks kept).
std::string_view trim_right(std::string_view s);

// ---- free-layout reader of one line
struct FreeItem {
  std::string text;
  bool quoted = false;
};

/// Splits a line into items: separated by blanks or commas (two commas in a row give an
/// empty item), "/" outside quotes ends the record, quotes ('...' or "...") may hold
/// blanks and separators.
std::vector<FreeItem> free_split(std::string_view line);

/// Status of reading one item: 0 read, -1 missing (end of the line reached), > 0 a read error.
enum : int { kReadOk = 0, kReadMissing = -1, kReadError = 1 };

/// Sequential reader over the items of one line.
class FreeReader {
 public:
  explicit FreeReader(std::string_view line);
  int read(std::string& s, std::size_t width = std::string::npos);  ///< character item, cut at width
  int read(int& v);
  int read(long long& v);
  int read(float& v);
  int read(double& v);
  bool at_end() const { return pos_ >= items_.size(); }
  std::size_t position() const { return pos_; }
  const std::vector<FreeItem>& items() const { return items_; }

 private:
  std::vector<FreeItem> items_;
  std::size_t pos_ = 0;
};

/// Parses a whole Fortran integer / real item (e.g. "12", "-3.5", "1.E3", "2d-3").
bool parse_int(std::string_view s, long long& v);
bool parse_real(std::string_view s, double& v);

}  // namespace qel::ftext
