// String and path utilities.
#include "core/strutil.h"

namespace qel {

namespace {

// Splits paths and converts text by scanning characters, working on views and copying only for the
// result. The path functions, trimmed_length, strip_quotes and trim_trailing first pass their
// input through used, which drops trailing blanks but not tabs. The path functions then cut at
// after_separator, so a folder keeps its final separator.
std::string_view used(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

/// Position after the last "\" or "/" (0 when there is none).
std::size_t after_separator(std::string_view p) {
  const std::size_t s = p.find_last_of("/\\");
  return s == std::string_view::npos ? 0 : s + 1;
}

}  // namespace

PathParts path_split(std::string_view path) {
  const std::string_view p = used(path);
  PathParts r;
  const std::size_t start = after_separator(p);
  r.folder = std::string(p.substr(0, start));
  const std::string_view rest = p.substr(start);
  // The last dot after the separator decides: "run/a.tar.gz" gives "run/", "a.tar" and "gz", and
  // ".cfg" gives an empty name.
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    r.name = std::string(rest);
  } else {
    r.name = std::string(used(rest.substr(0, dot)));
    r.extension = std::string(rest.substr(dot + 1));
  }
  return r;
}

void path_split(std::string_view path, std::string& folder, std::string& name, std::string& extension) {
  // All parts are built before any output is assigned, so path may view one of the output strings.
  PathParts r = path_split(path);
  folder = std::move(r.folder);
  name = std::move(r.name);
  extension = std::move(r.extension);
}

std::string path_directory(std::string_view path) {
  const std::string_view p = used(path);
  return std::string(p.substr(0, after_separator(p)));
}

std::string path_extension(std::string_view path) {
  const std::string_view p = used(path);
  const std::size_t start = after_separator(p);
  if (start >= p.size()) return std::string();
  const std::size_t dot = p.rfind('.');
  // A dot inside the folder is not an extension: in "v1.2/run" the dot is at 2 and the name starts
  // at 5.
  if (dot == std::string_view::npos || dot < start) return std::string();
  return std::string(p.substr(dot + 1));
}

void to_upper_inplace(std::string& text) {
  // Changes ASCII letters only, independent of the locale; other bytes pass through.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void to_lower_inplace(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string to_upper(std::string_view text) {
  std::string s(text);
  to_upper_inplace(s);
  return s;
}

std::string to_lower(std::string_view text) {
  std::string s(text);
  to_lower_inplace(s);
  return s;
}

std::string underscores_to_blanks(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

int trimmed_length(std::string_view text) { return static_cast<int>(used(text).size()); }

std::string strip_quotes(std::string_view text) {
  const std::string_view u = used(text);
  const std::size_t i = u.find('"');
  // Without a pair of quotes the text returns whole, trailing blanks included. With one,
  // everything outside the first pair is dropped: a "b c" d gives b c.
  if (i == std::string_view::npos) return std::string(text);
  const std::size_t j = u.find('"', i + 1);
  if (j == std::string_view::npos) return std::string(text);
  return std::string(u.substr(i + 1, j - i - 1));
}

std::string trim_trailing(std::string_view text) { return std::string(used(text)); }

}  // namespace qel
