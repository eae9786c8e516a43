// Salinity settings: defaults, the card table with the boundary card block, the salinity
// sub-block reader of a boundary block, and the summary block.
#include <array>
#include <string>
#include <string_view>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "records/model.h"
#include "salinity/salinity.h"

namespace qel {

namespace {

// Turns salinity cards into settings on the model's records. Defaults go in first, since
// sal_default would wipe anything a card had stored. After that each card name is looked up in one
// table, whose handler reads its value from the shared card stream, checks it and stores it; the
// reference rows come from the same table. Handlers work on the stream's current line, except that
// a boundary block pulls further lines and so moves the stream on for whoever reads next. The
// summary only reads the finished settings.
CardStream& cards_of(Model& m) { return m.run.card_unit; }

// From well below any turbulent Schmidt number up; a large one switches diffusion off.
constexpr CardRange kSchmidtRange{0.01, 1e30};
constexpr CardRange kIterationRange{0.0, 1000.0};

// The range check takes the card's name from the current line, so cards sharing this helper,
// aliases included, are named as the user wrote them.
real read_ppt(Model& m) {
  real v = 0.0f;
  card_read_scalar(m.diag, cards_of(m), "ppt", "ppt", v);
  card_check_range(m.diag, cards_of(m), card_name_of(cards_of(m).current()), v, kSalinityRange);
  return v;
}

// Text item `n` (1 is the first after the card name) of the current card line, cut at
// `width` characters and without trailing blanks; a missing item stops the run.
std::string text_item(Model& m, const std::string& card, int n, std::size_t width) {
  CardStream& cs = cards_of(m);
  ftext::FreeReader r(cs.current());
  std::string s;
  // This first read discards the card name. Each later read overwrites s, so after n more reads it
  // holds item n.
  r.read(s);
  for (int k = 1; k <= n; ++k)
    if (r.read(s, width) != ftext::kReadOk) card_missing_value(m.diag, cs, card);
  s = trim_trailing(s);
  // A quoted item of blanks reads without error but trims to nothing, so it counts as missing too.
  if (s.empty()) card_missing_value(m.diag, cs, card);
  return s;
}

// The first word of a block line, at most 32 characters.
std::string block_word(const std::string& line) {
  std::string w = card_name_of(line);
  if (w.size() > 32) w.resize(32);
  return w;
}

// Only a mark in the first column counts; a line with blanks before the mark goes on to the
// keyword tests. The empty test protects line[0].
bool is_comment(const std::string& line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

// SALINITY_BOUNDARY_BEGIN: a new record, then at most 10 lines up to an end card.
void boundary_block(Model& m) {
  SalRecord& s = m.sal;
  CardStream& cs = cards_of(m);
  sal_bnd_add(s);
  // Taken after sal_bnd_add, because appending can move the records and would leave an earlier
  // reference dangling. The array counts from 1, so nsal_bnd is the index of the new record.
  SalBndRecord& r = s.sal_bnd[s.nsal_bnd];
  std::string line;
  // Comment lines, unknown words and the end card all count towards the ten. The count is tested
  // before cs.next, so an eleventh line stays in the stream for the next reader.
  for (int nread = 0; nread < 10 && cs.next(line); ++nread) {
    if (is_comment(line)) continue;
    const std::string w = block_word(line);
    if (w == "SALINITY_BOUNDARY_END" || w == "SALT_BOUNDARY_END" || w == "END") break;
    if (w == "SALINITY_CURVE") {
      card_read_dataset(m.diag, cs, m.run.mp_file, m.run.flow_path, r.curve_file, r.curve_path);
    } else if (w == "SALINITY_CONSTANT") {
      r.sal_bc = card_read_number(m.diag, cs, w);
      card_check_range(m.diag, cs, w, r.sal_bc, kSalinityRange);
    }
  }
}


using CardEntry = CardTableEntry<Model, 2>;

// In the order the reader tests them.
const std::array sal_card_table = std::to_array<CardEntry>({
    {{"WATER_SALINITY"},
     [](Model& m, const std::string&) {
       m.sal.sal_ic_value = read_ppt(m);
       // The density salinity is set only here, while the initial value is shared with
       // SALINITY_IC_CONSTANT, where the later card wins. sal_ic_kind stays as it is, so a dataset
       // or scatter set already chosen remains the source of the initial field.
       m.hydro.set.water_salinity = m.sal.sal_ic_value;
     },
     {CardKind::number, "ppt", &kSalinityRange, "sal.sal_ic_value",
      "Salinity of the water: the water density's and the initial salinity"}},
    {{"SALINITY_SCHMIDT_NUMBER"},
     [](Model& m, const std::string& card) {
       const real v = card_read_number(m.diag, cards_of(m), card);
       // The diffusivity is the eddy viscosity divided by it: a number near 0 makes it
       // overflow, and every salinity NaN.
       if (!(v > 0.0f)) card_value_error(m.diag, cards_of(m), card, "The Schmidt number must be positive");
       card_check_range(m.diag, cards_of(m), card, v, kSchmidtRange);
       m.sal.sal_schmidt = v;
     },
     {CardKind::number, "", &kSchmidtRange, "sal.sal_schmidt",
      "Turbulent Schmidt number: the salt diffusivity is the eddy viscosity over it"}},
    {{"SALT_OUT_TIMES_LIST"},
     [](Model& m, const std::string& card) {
       const int v = card_read_integer(m.diag, cards_of(m), card);
       // A list number outside 0..4 names no list.
       if (v < kNoTimeList || v > kNumTimeLists)
         card_value_error(m.diag, cards_of(m), card, "Output time list must be 0 to 4");
       m.out.groups[kOutSalt].time_list = v;
     },
     {CardKind::integer, "", nullptr, "out.groups", "Output time list (0 to 4) of the salinity output"}},
    {{"CALC_SALINITY"},
     [](Model& m, const std::string&) { card_read_boolean(m.diag, cards_of(m), m.sal.calc_salinity); },
     {CardKind::on_off, "", nullptr, "sal.calc_salinity", "Salinity transport"}},
    {{"SALINITY_MAX_ITERATIONS", "SALINITY_MAX_ITER"},
     [](Model& m, const std::string& card) {
       const int n = card_read_integer(m.diag, cards_of(m), card);
       // The initial fill iterates three times the count, in an int.
       card_check_range(m.diag, cards_of(m), card, n, kIterationRange);
       // The top value 1000 gives the scatter fill at most 3000 passes. With 0 the fill returns
       // before its first solve and the inverse-distance estimate stands.
       m.sal.sal_max_iter = n;
     },
     {CardKind::integer, "", &kIterationRange, "sal.sal_max_iter", "Iterations of the salinity solve"}},
    {{"SALINITY_IC_CONSTANT", "SALINITY_IC"},
     [](Model& m, const std::string&) {
       m.sal.sal_ic_value = read_ppt(m);
       m.sal.sal_ic_kind = SalIc::constant;
     },
     {CardKind::number, "ppt", &kSalinityRange, "sal.sal_ic_value", "Initial salinity of every cell"}},
    {{"SALINITY_IC_DATASET"},
     [](Model& m, const std::string&) {
       card_read_dataset(m.diag, cards_of(m), m.grid.grid_file, m.run.flow_path, m.sal.sal_ic_file,
                         m.sal.sal_ic_path);
       // The kind decides which source sal_init reads, so the last initial-condition card wins;
       // names stored by earlier ones stay but are not read.
       m.sal.sal_ic_kind = SalIc::dataset;
     },
     {CardKind::dataset, "", nullptr, "sal.sal_ic_file", "Initial salinity per cell"}},
    {{"SALINITY_IC_ASCII", "SALINITY_IC_SCATTERSET"},
     [](Model& m, const std::string& card) {
       m.sal.sal_ic_scatter_file = text_item(m, card, 1, 200);
       m.sal.sal_ic_kind = SalIc::scatter;
     },
     {CardKind::file, "", nullptr, "sal.sal_ic_scatter_file", "Initial salinity from scattered points"}},
    {{"SALINITY_CELLSTRING"},
     [](Model& m, const std::string& card) {
       // Called only to insist that the first item is present; the second is what gets stored.
       text_item(m, card, 1, 32);
       m.sal.sal_cellstr_names.push_back(text_item(m, card, 2, 200));
     },
     {CardKind::text, "", nullptr, "sal.sal_cellstr_names", "A salinity cellstring: file and string name"}},
    {{"SALINITY_BOUNDARY_BEGIN"}, [](Model& m, const std::string&) { boundary_block(m); },
     {CardKind::block, "", nullptr, "sal.sal_bnd",
      "A salinity boundary, to SALINITY_BOUNDARY_END: SALINITY_CURVE (dataset) or SALINITY_CONSTANT (ppt)"}},
});

}  // namespace

// With no cards at all this gives transport off and a uniform 35 ppt start. Thirty iterations
// allow the scatter fill 3 * 30 = 90 passes, fewer if the residual falls to the tolerance sooner.
void sal_default(SalRecord& s) {
  s.calc_salinity = false;
  s.nsal_bnd = 0;
  s.sal_bnd.clear();
  s.sal_max_iter = 30;
  s.sal_tolerance = 1.0e-5f;
  s.sal_ic_value = 35.0f;
  s.sal_ic_kind = SalIc::constant;
  s.sal_schmidt = 1.0f;
}

bool sal_cards(Model& m, const std::string& card) {
  const std::string_view name = ftext::trim_right(card);
  return card_table_take(sal_card_table, m, std::string(name));
}

std::vector<CardRefRow> sal_card_rows() { return card_table_rows(sal_card_table); }

// Keeps nsal_bnd equal to the array size, which boundary_block relies on to find the record just
// added.
void sal_bnd_add(SalRecord& s) {
  s.sal_bnd.vec().emplace_back();
  s.nsal_bnd = s.sal_bnd.size();
}

// Returns 0 if no salinity was given, 1 for a constant and 2 for a curve. The last such card
// decides: a curve followed by a constant returns 1 with the curve names still filled in. Outputs
// whose card does not appear keep the caller's values, so the result must be tested before they
// are used.
int sal_subblock_read(DiagRecord& d, CardStream& cs, std::string_view mp_file, std::string_view flow_path,
                      std::string& curve_file, std::string& curve_path, real& value) {
  int kind = 0;
  std::string line;
  for (int nread = 0; nread < 10 && cs.next(line); ++nread) {
    if (is_comment(line)) continue;
    const std::string w = block_word(line);
    if (w == "SALINITY_END" || w == "SALT_END" || w == "SAL_END" || w == "END") break;
    if (w == "SALINITY_CURVE") {
      card_read_dataset(d, cs, mp_file, flow_path, curve_file, curve_path);
      kind = 2;
    } else if (w == "SALINITY_CONSTANT") {
      value = card_read_number(d, cs, w);
      card_check_range(d, cs, w, value, kSalinityRange);
      kind = 1;
    }
  }
  return kind;
}

void sal_print(const SalRecord& s, DiagRecord& d) {
  // The leading empty string puts a blank line ahead of the block.
  std::vector<std::string> b{""};
  if (!s.calc_salinity) {
    b.push_back("Salinity Transport:             OFF");
  } else {
    b.push_back("Salinity Transport:             ON");
    if (s.sal_ic_kind == SalIc::constant) {
      // Width 13 with three decimals: 35 prints as seven blanks and 35.000.
      b.push_back("  Initial Salinity:      " + ftext::F(s.sal_ic_value, 13, 3));
    } else if (s.sal_ic_kind == SalIc::dataset) {
      b.push_back("  Initial Condition File:       " + trim_trailing(s.sal_ic_file));
      b.push_back("  Initial Condition Dataset:    " + trim_trailing(s.sal_ic_path));
    } else {
      b.push_back("  Initial Condition Scatter:    " + trim_trailing(s.sal_ic_scatter_file));
    }
    b.push_back("  Salinity Max Iterations:      " + ftext::I(s.sal_max_iter, 3));
  }
  diag_write_block(d, b);
}

}  // namespace qel
