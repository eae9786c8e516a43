// Reader of ASCII dataset files: a file-level loop that passes over everything but the
// dataset blocks, and one block reader for scalar and vector blocks.
#include "fileio/ascii_datasets.h"

#include <cmath>

#include "core/strutil.h"
#include "fileio/textfile.h"

namespace qel {

namespace {

// Cards are compared whole and case-sensitively; a card name has at most 37 characters.
constexpr std::size_t kCardWidth = 37;
constexpr std::size_t kNameWidth = 50;
constexpr std::size_t kUnitsWidth = 10;

class BlockReader {
 public:
  // `where`: whether a stop names the file and the line after the dataset's name.
  BlockReader(DiagRecord& d, ListReader& in, AsciiDataset& rec, const char* message, bool where)
      : d_(d), in_(in), rec_(rec), message_(message), where_(where) {}

  void read() {
    for (;;) {
      std::string card;
      ok(in_.begin());
      ok(in_.read(card, kCardWidth));
      if (card == "ENDDS") {
        // The steps hold nd_ points: a later ND would point past them.
        if (rec_.ntimes > 0 && rec_.nd != nd_) stop(ftext::kReadError);
        return;
      }
      if (card == "OBJTYPE") {
        value(rec_.objtype);
      } else if (card == "ND") {
        value(rec_.nd);
      } else if (card == "NC") {
        value(rec_.nc);
      } else if (card == "NAME") {
        value(rec_.name, kNameWidth);
      } else if (card == "RT_JULIAN") {
        value(rec_.reftime);
        rec_.has_reftime = true;
      } else if (card == "TIMEUNITS") {
        value(rec_.timeunits, kUnitsWidth);
      } else if (card == "TS") {
        step();
      }
    }
  }

 private:
  // `why` (when given) says what was wrong, after the file and the line.
  [[noreturn]] void stop(int st, const std::string& why = {}, int line = 0) {
    std::vector<std::string> lines = {message_, rec_.name};
    if (where_) {
      lines.push_back("  File: " + in_.file_name());
      if (line > 0) {
        lines.push_back("  Line: " + std::to_string(line));
      } else {
        lines.push_back(st == kListEnd ? "  Line: end of file after line " + std::to_string(in_.line())
                                       : "  Line: " + std::to_string(in_.line()));
      }
    }
    if (!why.empty()) lines.push_back(why);
    diag_print_error(d_, lines);
  }
  void ok(int st) {
    if (st != ftext::kReadOk) stop(st);
  }
  // The card's line read again from its start: the card, then its value.
  template <class T>
  void value(T& v) {
    std::string card;
    ok(in_.restart_line());
    ok(in_.read(card, kCardWidth));
    ok(in_.read(v));
  }
  void value(std::string& v, std::size_t width) {
    std::string card;
    ok(in_.restart_line());
    ok(in_.read(card, kCardWidth));
    ok(in_.read(v, width));
  }

  // The cards of a dataset block: one where a value should stand ends the list early.
  static bool is_block_card(const std::string& word) {
    static const char* const cards[] = {"ENDDS", "TS", "ND", "NC", "NAME", "OBJTYPE", "RT_JULIAN",
                                        "TIMEUNITS", "BEGSCL", "BEGVEC"};
    for (const char* c : cards)
      if (word == c) return true;
    return false;
  }

  // A step's list of `want` items (status flags or values), begun on a new line and run
  // on over as many lines as it takes. It must hold exactly `want`: a card where an item
  // should stand, or the end of the file, means fewer; numbers after the last item, on
  // the lines that follow, mean more (the values are followed by a card; the flags by
  // the values, so a flag list with extra items shows as a step with too many values).
  // Either way the points would shift or be cut without a word. `what` names the items
  // and `count` where their number comes from.
  template <class Item>
  void read_list(std::size_t want, const char* what, const std::string& count, bool last, Item item) {
    const std::string step = "  Step " + std::to_string(rec_.ntimes) + " holds ";
    auto mismatch = [&](int st, long long found, int line) {
      stop(st, step + std::to_string(found) + " " + what + "; " + count + " gives " + std::to_string(want), line);
    };
    ok(in_.begin());
    for (std::size_t i = 0; i < want; ++i) {
      const int st = item(i);
      if (st == ftext::kReadOk) continue;
      if (st == kListEnd || is_block_card(in_.last_text())) mismatch(st, static_cast<long long>(i), 0);
      stop(st);
    }
    // Items after the last one on its line are dropped, as in every list read; a further
    // line of numbers is a value the count has no room for.
    if (last && in_.next_line_starts_with_number()) {
      int first = 0;
      const long long extra = in_.count_numbers_left(first);
      mismatch(ftext::kReadError, static_cast<long long>(want) + extra, first);
    }
  }

  // One step: the TS line (flag and time), the status flags when the flag is 1, then the
  // values, each list starting on a new line.
  void step() {
    AsciiDataset& r = rec_;
    const int k = ++r.ntimes;
    int flag = 0;
    real time = 0.0f;
    std::string card;
    ok(in_.restart_line());
    ok(in_.read(card, kCardWidth));
    ok(in_.read(flag));
    ok(in_.read(time));
    // Values may be NaN as written (the writers' undefined value); a step time may not.
    if (!std::isfinite(time)) stop(ftext::kReadError, "  Not a finite time: " + in_.last_text());
    r.istat = flag;
    r.times.push_back(time);
    // The arrays hold nd points a step: an ND that changes between steps cannot be held.
    if (k == 1) {
      nd_ = r.nd;
    } else if (r.nd != nd_) {
      stop(ftext::kReadError);
    }
    const std::size_t nd = static_cast<std::size_t>(nd_ > 0 ? nd_ : 0);
    // Each value takes at least one byte of the file: a count beyond its size cannot be
    // read and must not size the arrays.
    if (nd * static_cast<std::size_t>(r.ncomp) > file_bytes(in_.file_name())) stop(kListEnd);
    if (flag == 1) {
      // Steps before the first flagged one hold flags of 0.
      if (r.stat.empty()) r.stat.assign(nd * static_cast<std::size_t>(k - 1), 0);
      const std::size_t first = r.stat.size();
      r.stat.resize(first + nd, 0);
      read_list(nd, "status flags", "ND " + std::to_string(nd_), false,
                [&](std::size_t p) { return in_.read(r.stat[first + p]); });
    } else if (!r.stat.empty()) {
      r.stat.resize(r.stat.size() + nd, 0);
    }
    // Points come x1 y1 x2 y2 ...; within the step all x components go before all y.
    const std::size_t nc = static_cast<std::size_t>(r.ncomp);
    const std::size_t first = r.values.size();
    r.values.resize(first + nd * nc, 0.0f);
    const std::string count = nc == 1 ? "ND " + std::to_string(nd_)
                                      : "ND " + std::to_string(nd_) + " x " + std::to_string(nc) + " components";
    read_list(nd * nc, "values", count, true,
              [&](std::size_t i) { return in_.read(r.values[first + (i % nc) * nd + i / nc]); });
  }

  DiagRecord& d_;
  ListReader& in_;
  AsciiDataset& rec_;
  const char* message_;
  bool where_;
  int nd_ = 0;
};

void read_block(DiagRecord& d, ListReader& in, int ncomp, const char* message, bool where,
                std::vector<AsciiDataset>& list) {
  list.emplace_back();
  list.back().ncomp = ncomp;
  BlockReader(d, in, list.back(), message, where).read();
}

// The file-level loop: blocks are read by `block` (given the opener's component count);
// the end of the file, or a line that cannot be read, ends the reading in silence.
template <class Block>
void read_file(std::string_view file, Block&& block) {
  const std::string name = trim_trailing(file);
  ListReader in;
  if (!file_exists(name) || !in.open(name)) return;
  for (;;) {
    std::string card;
    if (in.begin() != ftext::kReadOk || in.read(card, kCardWidth) != ftext::kReadOk) return;
    if (card == "BEGSCL") {
      block(in, 1);
    } else if (card == "BEGVEC") {
      block(in, 2);
    } else if (card == "OBJTYPE") {
      std::string word;
      if (in.restart_line() != ftext::kReadOk || in.read(card, kCardWidth) != ftext::kReadOk ||
          in.read(word, kCardWidth) != ftext::kReadOk)
        return;
    }
  }
}

}  // namespace

void read_ascii_scalar_dataset(DiagRecord& d, ListReader& in, std::vector<AsciiDataset>& list) {
  read_block(d, in, 1, "Problem reading scalar dataset: ", true, list);
}

void read_ascii_vector_dataset(DiagRecord& d, ListReader& in, std::vector<AsciiDataset>& list) {
  read_block(d, in, 2, "Problem reading vector dataset: ", true, list);
}

AsciiDatasetFile read_ascii_dataset_file(DiagRecord& d, std::string_view file) {
  AsciiDatasetFile f;
  read_file(file, [&](ListReader& in, int ncomp) {
    if (ncomp == 1) {
      read_ascii_scalar_dataset(d, in, f.scalars);
    } else {
      read_ascii_vector_dataset(d, in, f.vectors);
    }
  });
  return f;
}

void read_ascii_dataset_block(DiagRecord& d, ListReader& in, int ncomp, std::vector<AsciiDataset>& list) {
  read_block(d, in, ncomp, "Problem reading dataset: ", false, list);
}

std::vector<AsciiDataset> read_ascii_dataset_ncomp(DiagRecord& d, std::string_view file) {
  std::vector<AsciiDataset> list;
  read_file(file, [&](ListReader& in, int ncomp) { read_ascii_dataset_block(d, in, ncomp, list); });
  return list;
}

}  // namespace qel
