// String and path utilities: path parts with "\" and "/" alike, ASCII case
// conversion, underscores to blanks, used length and quoted text. Texts are std::string
// of any length (no 200-character limit); trailing blanks never matter.
#pragma once

#include <string>
#include <string_view>

namespace qel {

/// Folder (with its final separator; blank when none), name and extension (blank when none)
/// of a path; the dot before the extension belongs to neither.
struct PathParts {
  std::string folder;
  std::string name;
  std::string extension;
};

/// Splits a path (trailing blanks ignored): "C:\\runs\\case.b\\bay.grid.h5" ->
/// {"C:\\runs\\case.b\\", "bay.grid", "h5"}.
PathParts path_split(std::string_view path);
void path_split(std::string_view path, std::string& folder, std::string& name, std::string& extension);
/// The folder part of path_split: up to and including the last "\" or "/", else "".
std::string path_directory(std::string_view path);
/// The text after the last "." that follows the last "\" or "/"; "" when none.
std::string path_extension(std::string_view path);

/// Copies with the letters a-z / A-Z changed; every other byte (above 127 too) is kept.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
/// In-place forms.
void to_upper_inplace(std::string& text);
void to_lower_inplace(std::string& text);
/// Every "_" changed to a blank.
std::string underscores_to_blanks(std::string_view text);
/// Length without the trailing blanks (leading blanks count); 0 for a blank text.
int trimmed_length(std::string_view text);
/// The text between the first pair of double quotes; unchanged with fewer than two.
std::string strip_quotes(std::string_view text);
/// The text without its trailing blanks.
std::string trim_trailing(std::string_view text);

}  // namespace qel
