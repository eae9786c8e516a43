// The text layer: fixed-width field writers and the free-layout reader of one line.
#include "core/ftext.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace qel::ftext {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

/// Right-justifies s in w columns, or asterisks when it is longer; w = 0 returns s.
std::string fit(const std::string& s, int w) {
  if (w <= 0) return s;
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

/// printf into a std::string of whatever length it needs.
template <class... Args>
std::string sprint(const char* fmt, Args... args) {
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, fmt, args...);
  if (n < 0) return std::string();
  if (n < static_cast<int>(sizeof buf)) return std::string(buf, static_cast<std::size_t>(n));
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), fmt, args...);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

/// Infinity and NaN in an F, E or ES field: the word that fits, else asterisks.
std::string non_finite(double v, int w) {
  if (std::isnan(v)) {
    if (w == 0) return "NaN";
    return w < 3 ? stars(w) : fit("NaN", w);
  }
  const bool neg = std::signbit(v);
  if (w == 0) return neg ? "-Infinity" : "Infinity";
  const int need_short = neg ? 4 : 3;
  if (w < need_short) return stars(w);
  if (w >= (neg ? 9 : 8)) return fit(neg ? "-Infinity" : "Infinity", w);
  return fit(neg ? "-Inf" : "Inf", w);
}

/// Digits of |v| rounded to n significant digits (n >= 1) and the decimal exponent x
/// such that |v| = 0.d1d2..dn * 10^x; zero gives n zeros and x = 0.
void sig_digits(double av, int n, std::string& digits, int& x) {
  if (av == 0.0) {
    digits.assign(static_cast<std::size_t>(n), '0');
    x = 0;
    return;
  }
  // "%.*e" rounds the exact binary value to nearest, ties to even.
  std::string s = sprint("%.*e", n - 1, av);
  const std::size_t epos = s.find('e');
  digits.clear();
  for (std::size_t i = 0; i < epos; ++i)
    if (std::isdigit(static_cast<unsigned char>(s[i]))) digits.push_back(s[i]);
  x = std::atoi(s.c_str() + epos + 1) + 1;
}

/// Exponent field of E/ES editing: "E+dd" (or "+ddd" without Ee); empty when it cannot fit.
bool exponent_field(int x, int e, std::string& out) {
  const int ax = x < 0 ? -x : x;
  const char sign = x < 0 ? '-' : '+';
  if (e > 0) {
    std::string dig = std::to_string(ax);
    if (static_cast<int>(dig.size()) > e) return false;
    out = std::string("E") + sign + std::string(static_cast<std::size_t>(e) - dig.size(), '0') + dig;
    return true;
  }
  if (ax <= 99) {
    out = sprint("E%c%02d", sign, ax);
    return true;
  }
  if (ax <= 999) {
    out = sprint("%c%03d", sign, ax);
    return true;
  }
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string I(long long v, int w) { return I(v, w, 1); }

std::string I(long long v, int w, int m) {
  // |v| as unsigned so that LLONG_MIN has digits too.
  const unsigned long long av = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = (m == 0 && v == 0) ? std::string() : std::to_string(av);
  if (static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  if (v < 0) digits.insert(0, 1, '-');
  if (w == 0 && digits.empty()) return std::string();
  return fit(digits, w);
}

std::string F(double v, int w, int d) {
  if (d < 0) d = 0;
  if (!std::isfinite(v)) return non_finite(v, w);
  const bool neg = std::signbit(v);
  // The digits of printf's "%.*f" in the C locale (exact, rounded alike), without parsing
  // a format for every value: whole fields are written this way.
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, d);
  std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : sprint("%.*f", d, std::fabs(v));
  if (d == 0) s.push_back('.');
  const std::string sign = neg ? "-" : "";
  // The zero before the point is optional when the integer part is zero and digits follow.
  const bool optional_zero = d > 0 && s[0] == '0' && s[1] == '.';
  if (w == 0) return sign + (optional_zero ? s.substr(1) : s);
  std::string full = sign + s;
  if (static_cast<int>(full.size()) <= w) return fit(full, w);
  if (optional_zero && static_cast<int>(full.size()) - 1 <= w) return fit(sign + s.substr(1), w);
  return stars(w);
}

std::string E(double v, int w, int d, int e) {
  if (d < 0) d = 0;
  if (!std::isfinite(v)) return non_finite(v, w);
  const bool neg = std::signbit(v);
  std::string digits;
  int x = 0;
  if (d > 0) {
    sig_digits(std::fabs(v), d, digits, x);
  } else {
    // E w.0: no digits after the point; the exponent is that of one significant digit.
    std::string one;
    sig_digits(std::fabs(v), 1, one, x);
    if (v == 0.0) x = 0;
  }
  std::string ex;
  if (!exponent_field(x, e, ex)) return stars(w);
  const std::string sign = neg ? "-" : "";
  const std::string body = "." + digits + ex;
  const std::string full = sign + "0" + body;
  if (w == 0) return full;
  if (static_cast<int>(full.size()) <= w) return fit(full, w);
  if (static_cast<int>(full.size()) - 1 <= w) return fit(sign + body, w);
  return stars(w);
}

std::string ES(double v, int w, int d, int e) {
  if (d < 0) d = 0;
  if (!std::isfinite(v)) return non_finite(v, w);
  const bool neg = std::signbit(v);
  std::string digits;
  int x = 0;
  sig_digits(std::fabs(v), d + 1, digits, x);
  if (v == 0.0) x = 1;  // 0.0000E+00
  std::string ex;
  if (!exponent_field(x - 1, e, ex)) return stars(w);
  const std::string full = (neg ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + ex;
  return fit(full, w);
}

std::string A(std::string_view s, int w) {
  if (w <= 0) return std::string(s);
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

std::string L(bool b, int w) {
  if (w <= 0) w = 1;
  return std::string(static_cast<std::size_t>(w - 1), ' ') + (b ? "T" : "F");
}

std::string X(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

namespace {

/// A real with `prec` significant digits: F form for 0.1 <= |v| < 10^prec (after
/// rounding), otherwise d.ddd E form with exp_digits exponent digits.
std::string list_real(double v, int prec, int exp_digits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return std::signbit(v) ? "-Infinity" : "Infinity";
  const bool neg = std::signbit(v);
  std::string digits;
  int x = 0;
  sig_digits(std::fabs(v), prec, digits, x);
  std::string s = neg ? "-" : "";
  if (v == 0.0) return s + "0." + std::string(static_cast<std::size_t>(prec - 1), '0');
  if (x >= 0 && x <= prec) {
    if (x == 0) return s + "0." + digits;
    return s + digits.substr(0, static_cast<std::size_t>(x)) + "." + digits.substr(static_cast<std::size_t>(x));
  }
  const int ex = x - 1;
  const int aex = ex < 0 ? -ex : ex;
  s += digits.substr(0, 1) + "." + digits.substr(1);
  s += sprint("E%c%0*d", ex < 0 ? '-' : '+', exp_digits, aex);
  return s;
}

bool list_is_fform(double v, int prec) {
  if (!std::isfinite(v) || v == 0.0) return std::isfinite(v);
  std::string digits;
  int x = 0;
  sig_digits(std::fabs(v), prec, digits, x);
  return x >= 0 && x <= prec;
}

}  // namespace

// A double always gets three exponent digits (E-002), a float two.
std::string G(float v) { return list_real(static_cast<double>(v), 9, 2); }
std::string G(double v) { return list_real(v, 17, 3); }

// A fixed-point value fills the first part of its field, right-justified, and blanks follow.
// Only a negative value below 1 in magnitude ("-0." and every digit) fills that part to its
// first column; it then moves one column to the right, into the blanks, so that a blank
// still parts it from the value before it (which may end in its last column) and the
// field keeps its width.
std::string list_field(float v) {
  const std::string s = G(v);
  if (list_is_fform(v, 9)) return static_cast<int>(s.size()) < 12 ? fit(s, 12) + "    " : " " + s + "   ";
  return static_cast<int>(s.size()) < 16 ? fit(s, 16) : " " + s;
}

std::string list_field(double v) {
  const std::string s = G(v);
  if (list_is_fform(v, 17)) return static_cast<int>(s.size()) < 20 ? fit(s, 20) + "     " : " " + s + "    ";
  return static_cast<int>(s.size()) < 25 ? fit(s, 25) : " " + s;
}

// An integer that fills all eleven columns gets a blank before it, as a longer real does.
std::string list_field(int v) {
  std::string s = I(v, 11);
  return s.front() == ' ' ? s : " " + s;
}

std::string_view trim_right(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// ---------------------------------------------------------------- free-layout reader

std::vector<FreeItem> free_split(std::string_view line) {
  bool slash = false;
  return free_split(line, slash);
}

std::vector<FreeItem> free_split(std::string_view line, bool& slash) {
  std::vector<FreeItem> items;
  slash = false;
  const std::size_t n = line.size();
  std::size_t i = 0;
  // At the start of the line and after a comma a further comma marks a null value.
  bool expect_value = true;
  auto skip_blanks = [&] {
    while (i < n && is_blank(line[i])) ++i;
  };
  while (true) {
    skip_blanks();
    if (i >= n) break;
    const char c = line[i];
    if (c == ',') {
      if (expect_value) items.push_back(FreeItem{std::string(), false, true});
      expect_value = true;
      ++i;
      continue;
    }
    // A lone "/" ends the record; one that begins a longer word is an absolute path.
    if (c == '/' && (i + 1 >= n || is_blank(line[i + 1]) || line[i + 1] == ',')) {
      slash = true;
      break;
    }
    // Optional repeat count "r*".
    long repeat = 1;
    {
      std::size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      if (j > i && j < n && line[j] == '*') {
        const long r = std::strtol(std::string(line.substr(i, j - i)).c_str(), nullptr, 10);
        if (r > 0 && r <= 1000000) {
          repeat = r;
          i = j + 1;
        }
      }
    }
    FreeItem it;
    const bool lone_slash =
        i < n && line[i] == '/' && (i + 1 >= n || is_blank(line[i + 1]) || line[i + 1] == ',');
    if (i >= n || is_blank(line[i]) || line[i] == ',' || lone_slash) {
      it.null = true;  // "r*": r null values (only reachable after a repeat count)
    } else if (line[i] == '\'' || line[i] == '"') {
      const char q = line[i++];
      it.quoted = true;
      while (i < n) {
        if (line[i] == q) {
          if (i + 1 < n && line[i + 1] == q) {
            it.text.push_back(q);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        it.text.push_back(line[i++]);
      }
    } else {
      // A "/" ends the record where it stands alone or closes a word ("1/"); followed by
      // more of the word it belongs to the word, so that paths such as data/bay_grid.h5,
      // /home/runs/bay.cart or Datasets/Depth read whole on systems whose folders are
      // separated by "/".
      const std::size_t j0 = i;
      while (i < n && !is_blank(line[i]) && line[i] != ',') {
        if (line[i] == '/' && (i + 1 >= n || is_blank(line[i + 1]) || line[i + 1] == ',')) break;
        ++i;
      }
      it.text = std::string(line.substr(j0, i - j0));
    }
    for (long k = 0; k < repeat; ++k) items.push_back(it);
    expect_value = false;
    // The separator after a value: blanks, then at most one comma.
    skip_blanks();
    if (i < n && line[i] == ',') {
      ++i;
      expect_value = true;
    }
  }
  return items;
}

bool parse_int(std::string_view s, long long& v) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  if (i >= n) return false;
  unsigned long long acc = 0;
  const unsigned long long limit = neg ? static_cast<unsigned long long>(LLONG_MAX) + 1ULL
                                       : static_cast<unsigned long long>(LLONG_MAX);
  for (; i < n; ++i) {
    const char c = s[i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const unsigned dgt = static_cast<unsigned>(c - '0');
    if (acc > (limit - dgt) / 10ULL) return false;
    acc = acc * 10ULL + dgt;
  }
  v = neg ? static_cast<long long>(0ULL - acc) : static_cast<long long>(acc);
  return true;
}

namespace {

/// Checks a real item and rewrites it for strtod/strtof ("1.5D+02" -> "1.5e+02", "1.5+3"
/// -> "1.5e+3"). Returns false when it is not a real.
bool normalize_real(std::string_view s, std::string& out) {
  out.clear();
  const std::size_t n = s.size();
  std::size_t i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) out.push_back(s[i++]);
  // Inf / Infinity / NaN, any case: the model's own writers put them in files.
  {
    std::string rest;
    for (std::size_t k = i; k < n; ++k) rest.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(s[k]))));
    if (rest == "inf" || rest == "infinity") {
      out += "inf";
      return true;
    }
    if (rest == "nan" || (rest.rfind("nan(", 0) == 0 && rest.back() == ')')) {
      out = "nan";
      return true;
    }
  }
  std::size_t mant = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
    out.push_back(s[i++]);
    ++mant;
  }
  if (i < n && s[i] == '.') {
    out.push_back(s[i++]);
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
      out.push_back(s[i++]);
      ++mant;
    }
  }
  if (mant == 0) return false;
  if (i == n) return true;
  // Exponent: a letter E, D or Q and an optional sign, or a sign alone; then digits.
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  if (c == 'e' || c == 'd' || c == 'q') {
    ++i;
    out.push_back('e');
    if (i < n && (s[i] == '+' || s[i] == '-')) out.push_back(s[i++]);
  } else if (c == '+' || c == '-') {
    out.push_back('e');
    out.push_back(s[i++]);
  } else {
    return false;
  }
  std::size_t ed = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) {
    out.push_back(s[i++]);
    ++ed;
  }
  return ed > 0 && i == n;
}

}  // namespace

namespace {

// The plain forms ("12", "-3.5", "1e3", ".5", "1.", "inf", "nan") in one from_chars call:
// tidal databases and wind fields hold millions of numbers. A leading "+" is dropped
// (from_chars takes none) but a second sign is refused. Everything else (exponents with
// D or Q or without their letter, underflow to zero) goes through the whole check of
// normalize_real and strtod / strtof, which round the decimal text as from_chars does.
template <class F>
bool parse_real_any(std::string_view s, F& v) {
  std::string_view t = s;
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) return false;
  }
  F r{};
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
  if (ec == std::errc() && end == t.data() + t.size()) {
    v = r;
    return true;
  }
  std::string n;
  if (!normalize_real(s, n)) return false;
  errno = 0;
  char* stop = nullptr;
  const F x = std::is_same_v<F, float> ? static_cast<F>(std::strtof(n.c_str(), &stop))
                                       : static_cast<F>(std::strtod(n.c_str(), &stop));
  if (stop != n.c_str() + n.size()) return false;
  if (errno == ERANGE && std::isinf(x)) return false;  // overflow is a read error
  v = x;
  return true;
}

}  // namespace

bool parse_real(std::string_view s, double& v) { return parse_real_any(s, v); }
bool parse_real(std::string_view s, float& v) { return parse_real_any(s, v); }

bool parse_int(std::string_view s, int& v) {
  long long r = 0;
  if (!parse_int(s, r) || r < INT_MIN || r > INT_MAX) return false;
  v = static_cast<int>(r);
  return true;
}

bool parse_logical(std::string_view s, bool& v) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '.') ++i;
  if (i >= s.size()) return false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  if (c == 'T') {
    v = true;
    return true;
  }
  if (c == 'F') {
    v = false;
    return true;
  }
  return false;
}

FreeReader::FreeReader(std::string_view line) {
  // In the body: slash_ is initialised after items_, so it cannot be filled from there.
  items_ = free_split(line, slash_);
}

int FreeReader::read(std::string& s, std::size_t width) {
  if (pos_ >= items_.size()) return kReadMissing;
  const FreeItem& it = items_[pos_++];
  if (it.null) return kReadOk;
  s = it.text.substr(0, width);
  return kReadOk;
}

int FreeReader::read(long long& v) {
  if (pos_ >= items_.size()) return kReadMissing;
  const FreeItem& it = items_[pos_++];
  if (it.null) return kReadOk;
  long long r = 0;
  if (it.quoted || !parse_int(it.text, r)) return kReadError;
  v = r;
  return kReadOk;
}

int FreeReader::read(int& v) {
  if (pos_ >= items_.size()) return kReadMissing;
  const FreeItem& it = items_[pos_++];
  if (it.null) return kReadOk;
  long long r = 0;
  if (it.quoted || !parse_int(it.text, r) || r < INT_MIN || r > INT_MAX) return kReadError;
  v = static_cast<int>(r);
  return kReadOk;
}

int FreeReader::read(float& v) {
  if (pos_ >= items_.size()) return kReadMissing;
  const FreeItem& it = items_[pos_++];
  if (it.null) return kReadOk;
  float r = 0;
  if (it.quoted || !parse_real(it.text, r)) return kReadError;
  if (!std::isfinite(r)) return kReadNotFinite;
  v = r;
  return kReadOk;
}

int FreeReader::read(double& v) {
  if (pos_ >= items_.size()) return kReadMissing;
  const FreeItem& it = items_[pos_++];
  if (it.null) return kReadOk;
  double r = 0;
  if (it.quoted || !parse_real(it.text, r)) return kReadError;
  if (!std::isfinite(r)) return kReadNotFinite;
  v = r;
  return kReadOk;
}

int FreeReader::read(bool& v) {
  if (pos_ >= items_.size()) return kReadMissing;
  const FreeItem& it = items_[pos_++];
  if (it.null) return kReadOk;
  bool r = false;
  if (it.quoted || !parse_logical(it.text, r)) return kReadError;
  v = r;
  return kReadOk;
}

}  // namespace qel::ftext
