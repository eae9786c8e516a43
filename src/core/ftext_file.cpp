// Whole-file text layer: sequential text input with backspace and rewind, and the
// record-layout writer.
#include "core/ftext_file.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace qel::ftext {

// Holds a text file in memory as lines served through an index, and turns a layout string plus
// values into output lines. For the writer, Parser makes a tree of Nodes from the layout and
// Writer walks that tree, taking one value per data descriptor and gathering text in a current
// line. format_record joins the two and walks again from the last top-level group while values
// remain. format_reals and format_ints just convert their arrays and pass them on.
bool TextInFile::open(const std::string& name) {
  // Closing first means a failed open leaves an empty, closed object, and a second open does not
  // append to the old lines.
  close();
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  std::size_t start = 0;
  // A final newline makes no extra empty line: "a\nb\n" gives two lines, because start then equals
  // the size. An empty line in the middle is kept.
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string l = all.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines_.push_back(std::move(l));
    start = end + 1;
  }
  name_ = name;
  open_ = true;
  pos_ = 0;
  return true;
}

void TextInFile::close() {
  lines_.clear();
  name_.clear();
  pos_ = 0;
  open_ = false;
}

bool TextInFile::read_line(std::string& text) {
  // pos_ is both the index of the next line and the 1-based number of the last one read, so the
  // increment below serves both.
  if (!open_ || pos_ >= static_cast<int>(lines_.size())) return false;
  text = lines_[static_cast<std::size_t>(pos_++)];
  return true;
}

namespace {

// One element of a parsed layout. w has three uses: field width for kData, number of blanks for
// kBlanks and signed scale for kScale. kids is filled for kGroup alone.
struct Node {
  enum Kind { kData, kLiteral, kBlanks, kScale, kSlash, kGroup } kind = kData;
  int repeat = 1;
  char type = 'I';  ///< I, F, E, S (ES), A, L
  int w = 0, d = 0, e = 0;
  bool has_d = false;
  std::string text;
  std::vector<Node> kids;
};

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}
  // The outer parentheses are optional. When present, parsing ends at the matching one and any
  // text after it is ignored.
  std::vector<Node> parse() {
    skip();
    if (peek() == '(') {
      ++i_;
      auto list = items(')');
      return list;
    }
    return items('\0');
  }

 private:
  // Upper-casing here makes descriptors case-blind; literal text is read straight from s_ and
  // keeps its case. '\0' marks the end of the layout.
  char peek() const { return i_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_]))) : '\0'; }
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == ',')) ++i_;
  }
  bool digit() const { return i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])); }
  int number() {
    int v = 0;
    while (digit()) v = v * 10 + (s_[i_++] - '0');
    return v;
  }
  // Reads elements up to close and steps past it; nested groups recurse. The end of the text also
  // ends the list, so an unclosed group keeps what was read.
  std::vector<Node> items(char close) {
    std::vector<Node> out;
    for (;;) {
      skip();
      const char c = peek();
      if (c == '\0') return out;
      if (c == close) {
        ++i_;
        return out;
      }
      Node n;
      if (c == '\'' || c == '"') {
        const char q = s_[i_++];
        n.kind = Node::kLiteral;
        while (i_ < s_.size()) {
          if (s_[i_] == q) {
            // A doubled quote stands for one quote character: 'it''s' gives it's.
            if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
              n.text.push_back(q);
              i_ += 2;
              continue;
            }
            ++i_;
            break;
          }
          n.text.push_back(s_[i_++]);
        }
        out.push_back(std::move(n));
        continue;
      }
      if (c == '/') {
        ++i_;
        n.kind = Node::kSlash;
        out.push_back(std::move(n));
        continue;
      }
      bool has_count = false;
      bool negative = false;
      if (c == '-') {
        negative = true;
        ++i_;
      }
      if (digit()) {
        n.repeat = number();
        has_count = true;
      }
      const char t = peek();
      if (t == '(') {
        ++i_;
        n.kind = Node::kGroup;
        n.kids = items(')');
      } else if (t == 'X') {
        ++i_;
        n.kind = Node::kBlanks;
        // The count goes into w and repeat returns to 1, so 3X is one node of three blanks and not
        // three nodes' worth repeated.
        n.w = has_count ? n.repeat : 1;
        n.repeat = 1;
      } else if (t == 'P') {
        ++i_;
        n.kind = Node::kScale;
        // repeat must return to 1 here too: with 0P it would otherwise be 0 and run would skip the
        // node, leaving the old scale in force.
        n.w = negative ? -n.repeat : n.repeat;
        n.repeat = 1;
      } else {
        ++i_;
        n.kind = Node::kData;
        // Any other character becomes a data type as it stands; Writer::emit sends the ones it
        // does not list to G.
        n.type = t;
        if (t == 'E' && peek() == 'S') {
          ++i_;
          n.type = 'S';
        }
        if (digit()) n.w = number();
        if (peek() == '.') {
          ++i_;
          n.d = number();
          n.has_d = true;
        }
        // E13.5E3 ends with w = 13, d = 5 and e = 3.
        if ((n.type == 'E' || n.type == 'S') && peek() == 'E') {
          ++i_;
          n.e = number();
        }
      }
      out.push_back(std::move(n));
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// Walks the nodes. next, scale and line carry over between calls of run, so a continued record
// keeps its place and scale. values is a reference and must outlive the Writer.
struct Writer {
  const std::vector<FormatValue>& values;
  std::size_t next = 0;
  int scale = 0;
  std::string line{};
  std::vector<std::string> lines{};

  double as_real(const FormatValue& v) {
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<long long>(&v)) return static_cast<double>(*p);
    return 0.0;
  }
  long long as_int(const FormatValue& v) {
    if (auto p = std::get_if<long long>(&v)) return *p;
    // The cast drops the fraction: 2.9 becomes 2.
    if (auto p = std::get_if<double>(&v)) return static_cast<long long>(*p);
    return 0;
  }
  void emit(const Node& n, const FormatValue& v) {
    switch (n.type) {
      case 'I':
        // has_d tells I5.0 from I5, which d = 0 alone could not.
        line += n.has_d ? I(as_int(v), n.w, n.d) : I(as_int(v), n.w);
        break;
      case 'F':
        line += F(as_real(v), n.w, n.d);
        break;
      case 'E':
        line += scale == 1 ? ES(as_real(v), n.w, n.d, n.e) : E(as_real(v), n.w, n.d, n.e);
        break;
      case 'S':
        line += ES(as_real(v), n.w, n.d, n.e);
        break;
      case 'A': {
        const std::string* s = std::get_if<std::string>(&v);
        line += A(s ? *s : std::string(), n.w);
        break;
      }
      case 'L':
        line += L(as_int(v) != 0, n.w);
        break;
      default:
        line += G(static_cast<float>(as_real(v)));
    }
  }
  // false: the values ran out at a data descriptor.
  bool run(const std::vector<Node>& list, std::size_t from) {
    for (std::size_t k = from; k < list.size(); ++k) {
      const Node& n = list[k];
      for (int r = 0; r < n.repeat; ++r) {
        switch (n.kind) {
          case Node::kData:
            // Text already put on the line stays: "('a',I2,'b')" without values gives just "a".
            // The false passes up through enclosing groups and stops the whole walk.
            if (next >= values.size()) return false;
            emit(n, values[next++]);
            break;
          case Node::kLiteral:
            line += n.text;
            break;
          case Node::kBlanks:
            line += std::string(static_cast<std::size_t>(n.w), ' ');
            break;
          case Node::kScale:
            scale = n.w;
            break;
          case Node::kSlash:
            lines.push_back(line);
            line.clear();
            break;
          case Node::kGroup:
            if (!run(n.kids, 0)) return false;
            break;
        }
      }
    }
    return true;
  }
};

// Tells whether a layout can take values. One made of literals, blanks, scales and slashes takes
// none, so format_record runs it once, however many values it was given.
bool has_data(const std::vector<Node>& list) {
  for (const Node& n : list)
    if (n.kind == Node::kData || (n.kind == Node::kGroup && has_data(n.kids))) return true;
  return false;
}

}  // namespace

std::vector<std::string> format_record(std::string_view layout, const std::vector<FormatValue>& values) {
  const std::vector<Node> list = Parser(layout).parse();
  Writer w{values};
  // "(I3,2(F5.1))" has revert = 1: of five values the first line takes three, and the second line
  // takes two through the group, whose repeat count applies again.
  std::size_t revert = 0;
  for (std::size_t k = 0; k < list.size(); ++k)
    if (list[k].kind == Node::kGroup) revert = k;
  bool more = w.run(list, 0);
  if (has_data(list)) {
    while (more && w.next < values.size()) {
      w.lines.push_back(w.line);
      w.line.clear();
      more = w.run(list, revert);
    }
  }
  // The unfinished line is stored even when empty, so the result has at least one entry.
  w.lines.push_back(w.line);
  return w.lines;
}

std::vector<std::string> format_reals(std::string_view layout, int n, const float* v) {
  std::vector<FormatValue> vals;
  // A count of zero or less gives no values and v is not read; the layout is still written up to
  // its first data descriptor.
  vals.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) vals.emplace_back(static_cast<double>(v[i]));
  return format_record(layout, vals);
}

std::vector<std::string> format_ints(std::string_view layout, int n, const int* v) {
  std::vector<FormatValue> vals;
  vals.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) vals.emplace_back(static_cast<long long>(v[i]));
  return format_record(layout, vals);
}

}  // namespace qel::ftext
