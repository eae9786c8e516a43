// Checks that the includes of src/ keep the library order: a file of one folder includes
// headers of its own folder and of the folders below it, never of a folder above it, so that
// a header cannot pull in what its library does not link. The order is given on the command
// line (the top CMakeLists.txt passes QEL_SUBSYSTEMS, bottom first); docs/development.md
// must list the same folders in the same order in its table of the library graph.
//
// Usage: qel_include_layers <source root> <folder>...
// Both include forms are read, "folder/..." and <folder/...>.
// Prints every include line that reaches a folder above its own as "file:line: ..." and
// exits non-zero when there is one, or when the documented order differs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The folder named by an include line `#include "folder/..."` or `#include <folder/...>`,
/// or "" for any other line. The angle form counts too: the include path of every library
/// holds src/, so `<folder/...>` reaches the same header as the quoted form.
std::string included_folder(const std::string& line) {
  std::size_t p = line.find_first_not_of(" \t");
  if (p == std::string::npos || line[p] != '#') return {};
  p = line.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || line.compare(p, 7, "include") != 0) return {};
  p = line.find_first_not_of(" \t", p + 7);
  if (p == std::string::npos || (line[p] != '"' && line[p] != '<')) return {};
  const char closing = line[p] == '"' ? '"' : '>';
  const std::size_t slash = line.find('/', p + 1);
  const std::size_t close = line.find(closing, p + 1);
  if (slash == std::string::npos || close == std::string::npos || slash > close) return {};
  return line.substr(p + 1, slash - p - 1);
}

/// Checks every .h and .cpp file under src/<folder>; returns the number of upward includes.
/// A folder of the order that is missing, or one under src/ that the order does not name,
/// counts in `misplaced`.
int check_includes(const fs::path& root, const std::vector<std::string>& order, int& misplaced) {
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
  int found = 0;
  for (const std::string& folder : order) {
    const fs::path dir = root / "src" / folder;
    if (!fs::is_directory(dir)) {
      std::cout << fs::relative(dir, root).string() << ": the folder of library " << folder << " is missing\n";
      ++misplaced;
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file);
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        const auto it = rank.find(included_folder(line));
        if (it == rank.end() || it->second <= rank[folder]) continue;
        std::cout << fs::relative(file, root).string() << ":" << n << ": " << folder << " includes a header of "
                  << it->first << ", which stands above it: " << line << "\n";
        ++found;
      }
    }
  }
  // A folder under src/ that the order does not name is checked against nothing.
  for (const auto& e : fs::directory_iterator(root / "src"))
    if (e.is_directory() && !rank.count(e.path().filename().string())) {
      std::cout << fs::relative(e.path(), root).string() << ": folder not in the library order\n";
      ++misplaced;
    }
  return found;
}

/// The folders of the library table of docs/development.md (the names in backquotes of its
/// second column, row by row) against the order; returns 1 when they differ.
int check_doc(const fs::path& root, const std::vector<std::string>& order) {
  const fs::path doc = root / "docs" / "development.md";
  std::ifstream in(doc);
  std::vector<std::string> listed;
  std::string line;
  int table_line = 0;
  bool in_table = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.rfind("| level | libraries |", 0) == 0) {
      in_table = true;
      table_line = n;
      continue;
    }
    if (!in_table) continue;
    if (line.rfind("|", 0) != 0) break;
    const std::size_t c1 = line.find('|', 1);
    const std::size_t c2 = c1 == std::string::npos ? c1 : line.find('|', c1 + 1);
    if (c2 == std::string::npos) continue;
    const std::string cell = line.substr(c1 + 1, c2 - c1 - 1);
    for (std::size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
      const std::size_t b = cell.find('`', a + 1);
      if (b == std::string::npos) break;
      listed.push_back(cell.substr(a + 1, b - a - 1));
      a = b;
    }
  }
  if (listed == order) return 0;
  std::cout << fs::relative(doc, root).string() << ":" << table_line
            << ": the library table lists the folders in another order than the build:";
  for (const std::string& s : listed) std::cout << " " << s;
  std::cout << "\n  build order:";
  for (const std::string& s : order) std::cout << " " << s;
  std::cout << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: qel_include_layers <source root> <folder>... (bottom first)\n";
    return 2;
  }
  const fs::path root = argv[1];
  const std::vector<std::string> order(argv + 2, argv + argc);
  int misplaced = 0;
  const int up = check_includes(root, order, misplaced);
  const int doc = check_doc(root, order);
  std::cout << up << " include lines reach a folder above their own\n";
  return up == 0 && misplaced == 0 && doc == 0 ? 0 : 1;
}
