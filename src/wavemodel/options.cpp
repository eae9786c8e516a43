// Option file (keyword and positional forms), the std.dat override, the option checks
// and the option table printed at the start of every spectrum.
#include <cmath>

#include "core/ftext.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// Builds the wave model's options in w.opt from the option file, lets std.dat replace some of
// them, brings them into range and prints them. The numbers are gathered in an OptionNumbers that
// starts from the defaults, so an option no file gives keeps its default, and they reach w.opt in
// one step at the end of read_options. That call has to come first: it opens input unit 11 and
// sets the dissipation floor, which read_output_cells and check_options then use. Cell lists are
// read with their keywords in the keyword form, and by read_output_cells in the positional form.
constexpr int kMaxCells = 4000;
// 2^31: every field of smaller magnitude truncates to an int.
constexpr double kIntRange = 2147483648.0;
// Largest diffraction coefficient the march takes (the reset message names it).
constexpr real kMaxDiffraction = 4.0f;

// Reads one option value from the start of `line` (the value stands before its keyword).
template <class T>
void option_value(const WaveContext& m, const std::string& file, int line_no, const std::string& line, T& v,
                  const std::string& name) {
  ftext::FreeReader r(line);
  // The position is taken before the read, so that the message can quote the item that failed.
  const std::size_t at = r.position();
  const int st = r.read(v);
  if (st > 0) read_error(m, file, line_no, r.items()[at].text, "the option " + name);
  if (st == ftext::kReadMissing) read_error(m, file, line_no, line, "the option " + name);
}

// Reads `count` cell pairs (free format, over as many lines as they need).
void read_cell_pairs(const WaveContext& m, ftext::TextInFile& f, int count, std::vector<WaveCell>& cells,
                     const std::string& what) {
  // The limit is tested before any pair is read, so a mistyped count is reported as such and not
  // as a missing cell further down.
  if (count > kMaxCells)
    diag_print_error(m.diag, {"Too many " + what + " in " + f.name() + " near line " + std::to_string(f.line()),
                              "  " + std::to_string(count) + " given, at most " + std::to_string(kMaxCells)});
  cells.clear();
  // One record serves the whole list, so pairs may share a line or run on to the next;
  // read_cells_by_line starts a new record for each pair instead.
  ftext::FreeRecord r(f);
  for (int k = 0; k < count; ++k) {
    WaveCell c;
    need(m, r, f, c.i, what);
    need(m, r, f, c.j, what);
    cells.push_back(c);
  }
}

// Cells of the positional form: one pair i, j per line.
void read_cells_by_line(const WaveContext& m, ftext::TextInFile& f, int count, std::vector<WaveCell>& cells,
                        const std::string& what) {
  // A count of zero or less reads nothing and leaves the list empty.
  cells.clear();
  for (int k = 0; k < count; ++k) {
    ftext::FreeRecord r(f);
    WaveCell c;
    need(m, r, f, c.i, what);
    need(m, r, f, c.j, what);
    cells.push_back(c);
  }
}

// Looks at the first n characters only: text that starts further right still counts as blank, and
// so does an empty line.
bool blank(const std::string& s, std::size_t n) {
  return s.substr(0, std::min(n, s.size())).find_first_not_of(" \t") == std::string::npos;
}

// After the cells of "!kout" or "!inest": blank lines are skipped and the first line with
// text is read again as a keyword line. False at the end of the file.
bool skip_to_next_keyword(ftext::TextInFile& f) {
  std::string line;
  for (int k = 0; k < 80; ++k) {
    if (!f.read_line(line)) return false;
    if (!blank(line, 10)) {
      // The line is handed back because the loop in read_options has to read it as its next
      // keyword line.
      f.backspace();
      return true;
    }
  }
  // After 80 blank lines the search gives up but the reading goes on; the keyword loop passes over
  // further blank lines itself.
  return true;
}

// The options as the files hold them, numbers in the file's order: the readers fill these
// and the options take them at the end of the reading; the option table prints them.
struct OptionNumbers {
  // The order of the fields is a contract with numbers_of, which fills them by position: two
  // integers swapped here would still compile and end up in each other's option. kout holds two
  // things, the observation mode in its sign and the number of cells in its magnitude.
  int iprp, icur, ibk, irs, kout, ibnd, iwet, ibf, iark, iarkr;
  real akap, bf, ark, arkr;
  int iwvbk, nonln, igrav, irunup, imud, iwnd, isolv, ixmdf, iproc, iview, iroll;
  int inest;
};

template <class E>
constexpr int number(E e) {
  return static_cast<int>(e);
}

constexpr int sign_of(int v) { return (v > 0) - (v < 0); }

// Inverse of options_of. Mode and count are multiplied back into kout, so mode -1 with 12 cells
// gives -12; with no cells the product is 0 and the mode is lost.
OptionNumbers numbers_of(const WaveOptions& o) {
  return {number(o.iprp),  number(o.icur),  number(o.ibk),    number(o.irs),  number(o.obs) * o.nobs,
          number(o.ibnd),  number(o.iwet),  number(o.ibf),    number(o.iark), number(o.iarkr),
          o.akap,          o.bf,            o.ark,            o.arkr,         number(o.iwvbk),
          number(o.nonln), number(o.igrav), number(o.irunup), number(o.imud), number(o.iwnd),
          number(o.isolv), number(o.ixmdf), o.iproc,          number(o.iview), o.iroll,
          o.inest};
}

// Every number a file gives is kept as its option's value (see the option enums).
WaveOptions options_of(const OptionNumbers& n) {
  WaveOptions o;
  o.iprp = WaveWind(n.iprp);
  o.icur = WaveCurrent(n.icur);
  o.ibk = WaveBreakingOutput(n.ibk);
  o.irs = WaveStresses(n.irs);
  // A kout of -12 becomes mode -1 with 12 cells, and 0 becomes mode 0 with none.
  o.obs = WaveObservations(sign_of(n.kout));
  o.nobs = std::abs(n.kout);
  o.ibnd = WaveBoundary(n.ibnd);
  o.iwet = WaveWetting(n.iwet);
  o.ibf = WaveFriction(n.ibf);
  o.iark = WaveReflection(n.iark);
  o.iarkr = WaveReflection(n.iarkr);
  o.akap = n.akap;
  o.bf = n.bf;
  o.ark = n.ark;
  o.arkr = n.arkr;
  o.iwvbk = WaveBreakingFormula(n.iwvbk);
  o.nonln = WaveNonlinear(n.nonln);
  o.igrav = WaveInfragravity(n.igrav);
  o.irunup = WaveRunup(n.irunup);
  o.imud = WaveMud(n.imud);
  o.iwnd = WaveWindFile(n.iwnd);
  o.isolv = WaveSolver(n.isolv);
  o.ixmdf = WaveOutputFiles(n.ixmdf);
  o.iproc = n.iproc;
  o.iview = WaveView(n.iview);
  o.iroll = n.iroll;
  o.inest = n.inest;
  return o;
}

}  // namespace

void read_options(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  OptionNumbers o = numbers_of(WaveOptions{});
  w.obs_cells.clear();
  w.nest_cells.clear();
  // The unit stays open after this function, because read_output_cells rewinds and reads it again.
  ftext::TextInFile& f = w.in_units[11];
  const std::string& file = w.files.opts;
  if (!f.open(file)) diag_print_error(m.diag, {"Could not open the option file " + file});
  std::string first;
  f.read_line(first);
  // A "!" in the first 80 characters of the first line selects the keyword form. read_output_cells
  // repeats this test, and the two must stay alike or the cell lists would be read twice or not at
  // all. An empty file counts as positional and leaves the defaults.
  const bool keyword_form = first.substr(0, std::min<std::size_t>(80, first.size())).find('!') != std::string::npos;
  if (keyword_form) {
    // The first line was read only to tell the form and may itself hold an option.
    f.rewind();
    struct Key {
      const char* word;
      int* ivalue;
      real* rvalue;
    };
    // Words are matched as prefixes, so "!iwvb" also accepts "!iwvbk". A new word that begins
    // another one needs a guard like the one for "!iark" and "!ark" below, or the table order
    // would decide between them.
    const Key keys[] = {{"!free", nullptr, nullptr}, {"!iprp", &o.iprp, nullptr},   {"!icur", &o.icur, nullptr},
                        {"!ibre", &o.ibk, nullptr},  {"!irs", &o.irs, nullptr},     {"!kout", &o.kout, nullptr},
                        {"!inest", &o.inest, nullptr}, {"!ibnd", &o.ibnd, nullptr}, {"!iwet", &o.iwet, nullptr},
                        {"!ibf", &o.ibf, nullptr},   {"!iark", &o.iark, nullptr},   {"!iarkr", &o.iarkr, nullptr},
                        {"!akap", nullptr, &o.akap}, {"!bf", nullptr, &o.bf},       {"!ark", nullptr, &o.ark},
                        {"!arkr", nullptr, &o.arkr}, {"!iwvb", &o.iwvbk, nullptr},  {"!nonln", &o.nonln, nullptr},
                        {"!igrav", &o.igrav, nullptr}, {"!irunu", &o.irunup, nullptr}, {"!imud", &o.imud, nullptr},
                        {"!iwnd", &o.iwnd, nullptr}, {"!isolv", &o.isolv, nullptr}, {"!ixmdf", &o.ixmdf, nullptr},
                        {"!iproc", &o.iproc, nullptr}, {"!iview", &o.iview, nullptr}, {"!iroll", &o.iroll, nullptr}};
    std::string line;
    // The limit of 500 counts keyword and blank lines; lines taken by the cell lists are not
    // counted.
    for (int n = 0; n < 500 && f.read_line(line); ++n) {
      const int line_no = f.line();
      const std::string l = line.substr(0, std::min<std::size_t>(80, line.size()));
      const Key* found = nullptr;
      // The leftmost keyword wins and the rest of the line is ignored. The last start tried is
      // index 74, where the longest words, six characters, just fit in the 80 kept.
      for (std::size_t p = 0; p < 75 && p < l.size() && !found; ++p) {
        for (const Key& k : keys) {
          const std::string word = k.word;
          if (l.compare(p, word.size(), word) != 0) continue;
          // "!iark" and "!ark" stand only where no "r" follows ("!iarkr", "!arkr").
          if ((word == "!iark" || word == "!ark") && p + word.size() < l.size() && l[p + word.size()] == 'r')
            continue;
          found = &k;
          break;
        }
      }
      // Blank lines are passed over, but a line with text and no known keyword ends the option
      // list, and nothing after it is read.
      if (!found) {
        if (blank(l, 80)) continue;
        break;
      }
      const std::string word = found->word;
      if (word == "!free") continue;
      if (found->ivalue) option_value(m, file, line_no, l, *found->ivalue, word.substr(1));
      if (found->rvalue) option_value(m, file, line_no, l, *found->rvalue, word.substr(1));
      // The cells follow their count directly and must be consumed here: they carry no keyword, so
      // the loop would take the first of them for the end of the list.
      if (word == "!kout" && std::abs(o.kout) > 0) {
        read_cell_pairs(m, f, std::abs(o.kout), w.obs_cells, "observation cells");
        if (!skip_to_next_keyword(f)) break;
      } else if (word == "!inest" && o.inest >= 1) {
        read_cell_pairs(m, f, o.inest, w.nest_cells, "nesting-output cells");
        if (!skip_to_next_keyword(f)) break;
      }
    }
  } else {
    ftext::FreeReader r(std::string_view(first).substr(0, std::min<std::size_t>(150, first.size())));
    // The three arrays together follow the order of the line: 10 integers, 4 reals, 11 integers.
    // inest is not among them, as this form gives it on a later line.
    int* ints[] = {&o.iprp, &o.icur, &o.ibk, &o.irs, &o.kout, &o.ibnd, &o.iwet, &o.ibf, &o.iark, &o.iarkr};
    real* reals[] = {&o.akap, &o.bf, &o.ark, &o.arkr};
    int* ints2[] = {&o.iwvbk, &o.nonln, &o.igrav, &o.irunup, &o.imud, &o.iwnd, &o.isolv, &o.ixmdf, &o.iproc,
                    &o.iview, &o.iroll};
    // Returns false once the line has no more values, which ends the reading for all three groups.
    // A line of 12 numbers thus sets iprp to bf and leaves ark and the rest at their defaults.
    auto take = [&](auto* target, const char* what) {
      const std::size_t at = r.position();
      const int st = r.read(*target);
      if (st > 0) read_error(m, file, 1, r.items()[at].text, std::string("the option ") + what);
      return st == ftext::kReadOk;
    };
    const char* names[] = {"iprp", "icur", "ibk", "irs", "kout", "ibnd", "iwet", "ibf", "iark", "iarkr",
                           "akap", "bf", "ark", "arkr", "iwvbk", "nonln", "igrav", "irunup", "imud",
                           "iwnd", "isolv", "ixmdf", "iproc", "iview", "iroll"};
    // k runs on through the three loops, so names must keep the joint order of the arrays.
    int k = 0;
    bool more = true;
    for (int* p : ints)
      if (more) more = take(p, names[k++]);
    for (real* p : reals)
      if (more) more = take(p, names[k++]);
    for (int* p : ints2)
      if (more) more = take(p, names[k++]);
  }

  // std.dat of the working folder overrides part of the options.
  w.ibk_floor = WaveBreakingOutput::none;
  const std::string std_name = work_path(w, "std.dat");
  if (file_exists(std_name)) {
    ftext::TextInFile s;
    std::string line;
    if (s.open(std_name) && s.read_line(line)) {
      ftext::FreeReader r(std::string_view(line).substr(0, std::min<std::size_t>(150, line.size())));
      // All fields are read as double first, so that an integer option may be written with a
      // decimal part; the text of each is kept for the messages.
      double field[25];
      std::string text[25];
      int got = 0;
      for (; got < 25; ++got) {
        const std::size_t at = r.position();
        const int st = r.read(field[got]);
        if (st > 0) read_error(m, std_name, 1, r.items()[at].text, "an option");
        if (st != ftext::kReadOk) break;
        text[got] = r.items()[at].text;
      }
      // The integer options take the whole part of the field; a field beyond what an
      // integer holds cannot be one (and would not even convert).
      auto whole = [&](int idx) {
        const double x = field[idx];
        // Written as a negated comparison so that NaN is refused too. 2147483647.5 passes and
        // gives 2147483647, while -2147483648 is refused.
        if (!(std::fabs(x) < kIntRange)) read_error(m, std_name, 1, text[idx], "an option");
        return static_cast<int>(x);
      };
      // The third field does not replace ibk; it sets the floor that check_options applies later.
      if (got >= 3) w.ibk_floor = WaveBreakingOutput(whole(2));
      // kout is taken only from a complete line of 25 fields. The fields for iprp, icur, irs and
      // ibnd are read but not used.
      if (got == 25) o.kout = whole(4);
      int* tail_i[] = {&o.iwet, &o.ibf, &o.iark, &o.iarkr};
      real* tail_r[] = {&o.akap, &o.bf, &o.ark, &o.arkr};
      int* tail_i2[] = {&o.iwvbk, &o.nonln, &o.igrav, &o.irunup, &o.imud, &o.iwnd, &o.isolv, &o.ixmdf,
                        &o.iproc, &o.iview, &o.iroll};
      // Field 6 is iwet. The groups cover fields 6 to 9, 10 to 13 and 14 to 24; idx advances even
      // past the last field given, and options beyond it keep the option file's value.
      int idx = 6;
      for (int* p : tail_i) {
        if (idx < got) *p = whole(idx);
        ++idx;
      }
      for (real* p : tail_r) {
        // Tested after the conversion to real, so a number finite only as a double is refused as
        // well.
        if (idx < got && !std::isfinite(static_cast<real>(field[idx])))
          read_error(m, std_name, 1, text[idx], "an option");
        if (idx < got) *p = static_cast<real>(field[idx]);
        ++idx;
      }
      for (int* p : tail_i2) {
        if (idx < got) *p = whole(idx);
        ++idx;
      }
    }
  }
  w.opt = options_of(o);
}

void check_options(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  WaveOptions& o = w.opt;
  if (o.iproc == 0) o.iproc = 1;
  // Any solver other than gsr runs with iproc 1, whatever the files ask for.
  if (o.isolv != WaveSolver::gsr) o.iproc = 1;
  // The floor only raises: with a floor of 2, an ibk of 1 becomes 2 and an ibk of 3 stays.
  if (o.ibk < w.ibk_floor) {
    say(m, free_record({"*** Reset dissipation index to", number(w.ibk_floor), " ***"}));
    o.ibk = w.ibk_floor;
  }
  if (o.akap > kMaxDiffraction) {
    say_echo(m, " *** diffraction coef akap > 4, reset to 4 ***");
    o.akap = kMaxDiffraction;
  }
  if (o.bf > 1.0f) {
    say_echo(m, " *** bed friction index bf > 3, reset to 1 ***");
    o.bf = 1.0f;
  }
  // Comes after the cap, so that with friction off the coefficient is 0 whatever the file gave.
  if (o.ibf == WaveFriction::none) o.bf = 0.0f;
  if (o.ark > 1.0f) {
    say_echo(m, " *** norm reflect index ark > 1, reset to 1 ***");
    o.ark = 1.0f;
  }
  if (o.arkr > 1.0f) {
    say_echo(m, " *** sea reflect index arkr > 1, reset to 1 ***");
    o.arkr = 1.0f;
  }
}

void read_output_cells(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  ftext::TextInFile& f = w.in_units[11];
  WaveOptions& o = w.opt;
  // Only the positional form lists its cells after the options line.
  std::string first;
  f.rewind();
  f.read_line(first);
  if (first.substr(0, std::min<std::size_t>(80, first.size())).find('!') != std::string::npos) return;
  // nobs comes from w.opt and so includes a kout taken from std.dat.
  if (o.nobs > 0) {
    if (o.nobs > kMaxCells)
      diag_print_error(m.diag, {"Too many observation cells in " + f.name(),
                                "  " + std::to_string(o.nobs) + " given, at most 4000"});
    read_cells_by_line(m, f, o.nobs, w.obs_cells, "an observation cell");
  }
  {
    ftext::FreeRecord r(f);
    const int st = r.read(o.inest);
    if (st == ftext::kReadMissing) o.inest = 0;
    if (st > 0) read_error(m, f.name(), r.line(), r.bad_text(), "the number of nesting-output cells");
  }
  if (o.inest > kMaxCells)
    diag_print_error(m.diag, {"Too many nesting-output cells in " + f.name(),
                              "  " + std::to_string(o.inest) + " given, at most 4000"});
  read_cells_by_line(m, f, o.inest, w.nest_cells, "a nesting-output cell");
}

void print_option_table(const WaveContext& m) {
  const OptionNumbers o = numbers_of(m.wavemodel.opt);
  using ftext::FormatValue;
  auto fmt = [](std::string_view layout, std::vector<FormatValue> v) { return ftext::format_record(layout, v)[0]; };
  const std::string l1 = free_record({"iprp    icur    ibk     irs    kout", "     ibnd     iwet    ibf     iark    iarkr"});
  const std::vector<FormatValue> row1 = {(long long)o.iprp, (long long)o.icur, (long long)o.ibk, (long long)o.irs,
                                         (long long)o.kout, (long long)o.ibnd, (long long)o.iwet, (long long)o.ibf,
                                         (long long)o.iark, (long long)o.iarkr};
  // kout ends in column 35 in both layouts, but here it has five places, enough for -4000, and in
  // l2diag only three. The rows therefore differ only when kout needs more than three characters,
  // such as -120.
  const std::string l2 = fmt("(3(I3,5X),I3,3X,I5,5X,5(I3,5X))", row1);
  const std::string l2diag = fmt("(10(I3,5X))", row1);
  const std::string l4 = free_record({"akap    bf      ark     arkr   iwvbk ", "   nonln    igrav   irunup  imud    iwnd "});
  const std::string l5 = fmt("(4(F7.4,1X),6(I3,5X))",
                             {(double)o.akap, (double)o.bf, (double)o.ark, (double)o.arkr, (long long)o.iwvbk,
                              (long long)o.nonln, (long long)o.igrav, (long long)o.irunup, (long long)o.imud,
                              (long long)o.iwnd});
  const std::string l7 = free_record({"isolv   ixmdf   iproc   iview   iroll"});
  const std::string l8 = fmt("(5(I3,5X))", {(long long)o.isolv, (long long)o.ixmdf, (long long)o.iproc,
                                            (long long)o.iview, (long long)o.iroll});
  for (const std::string& l : {l1, l2, std::string(), l4, l5, std::string(), l7, l8, std::string()}) say(m, l);
  for (const std::string& l : {l1, l2diag, std::string(), l4, l5, std::string(), l7, l8, std::string()})
    echo_only(m, l);
}

}  // namespace qel::wm
