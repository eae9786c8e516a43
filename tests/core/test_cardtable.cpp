// The card table form: lookup on the names as the card loop cuts them, and the Markdown
// the card reference is written in.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/cardtable.h"

namespace qel {
namespace {

// Runs small hand-made tables through the lookup and the text writers. A row's action notes in
// this record which row ran and under what name, so a test can tell the rows apart, and a record
// left at its defaults means that no row was taken. The same table then feeds the Markdown
// reference, which ties the printed names, units and ranges to the rows used for lookup. The last
// test does the same for cards whose value is one of several words.
struct Taken {
  std::string card;
  int row = 0;
};

// The two flags open the lower and the upper end, so this one prints as (0, 100]. Its row names no
// unit, and the unit column takes m/s^2 from here.
constexpr CardRange kTestRange{0.0, 100.0, true, false, "m/s^2"};
// Its row is read in days, so the unit is printed beside the range as well; otherwise the limits
// would look like days.
constexpr CardRange kHoursRange{0.0, 876600.0, false, false, "hrs"};

using Entry = CardTableEntry<Taken, 2>;
// A row has room for two names. Rows with one name leave the other empty, and the empty card among
// the lookup cases checks that this does not count as a match.
const std::array test_table = std::to_array<Entry>({
    {{"GRAVITY", "GRAVITATIONAL_CONSTANT"},
     [](Taken& t, const std::string& c) {
       // Keeps the name the lookup was called with, so the second name of the row arrives as
       // written and not as the first one.
       t.card = c;
       t.row = 1;
     },
     {CardKind::number, "", &kTestRange, "hydro.set.grav", "Acceleration of gravity"}},
    {{"PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT"},
     [](Taken& t, const std::string& c) {
       t.card = c;
       t.row = 2;
     },
     {CardKind::on_off, "", nullptr, "", "A name longer than a card name | with a bar"}},
    {{"DURATION_RAMP"}, [](Taken&, const std::string&) {},
     {CardKind::number, "days", &kHoursRange, "hydro.time.ramp_duration", "Read in days, checked in hours"}},
});

TEST(CardTable, TakesAnyNameOfARowAndOnlyThose) {
  struct Case {
    const char* name;
    bool taken;
    int row;
  };
  // A name longer than 37 characters is matched by its first 37, as the card loop reads it.
  const Case cases[] = {{"GRAVITY", true, 1},
                        {"GRAVITATIONAL_CONSTANT", true, 1},
                        {"PREDICTED_WATER_SURFACE_ELEVATION_OUT", true, 2},
                        {"PREDICTED_WATER_SURFACE_ELEVATION_OU", false, 0},
                        {"GRAVITY_X", false, 0},
                        {"gravity", false, 0},
                        {"", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Taken t;
    EXPECT_EQ(card_table_take(test_table, t, c.name), c.taken);
    EXPECT_EQ(t.row, c.row);
    // A card that is not taken must leave the record untouched, not only return false.
    EXPECT_EQ(t.card, c.taken ? c.name : "");
  }
}

TEST(CardTable, ReferenceMarkdownLayout) {
  const std::string md = card_reference_markdown({{"Test", "Three cards.", card_table_rows(test_table)}});
  const std::string tail =
      "\n## Test\n\nThree cards.\n\n"
      "| Card | Other names | Value | Unit | Range | Sets | Description |\n"
      "|---|---|---|---|---|---|---|\n"
      "| `GRAVITY` | `GRAVITATIONAL_CONSTANT` | number | m/s^2 | (0, 100] | `hydro.set.grav` | "
      "Acceleration of gravity |\n"
      "| `PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT` |  | ON/OFF |  |  |  | "
      "A name longer than a card name \\| with a bar |\n"
      "| `DURATION_RAMP` |  | number | days | [0, 876600] hrs | `hydro.time.ramp_duration` | "
      "Read in days, checked in hours |\n";
  // The sizes are unsigned. If md were the shorter one, the subtraction below would wrap and
  // substr would throw instead of giving a readable failure.
  ASSERT_GE(md.size(), tail.size());
  EXPECT_EQ(md.substr(md.size() - tail.size()), tail);
  EXPECT_EQ(md.rfind("# Card reference\n", 0), 0u);
}

TEST(CardTable, RangeText) {
  EXPECT_EQ(card_range_text({0.0, 1.0}), "[0, 1]");
  EXPECT_EQ(card_range_text({0.0, 2.0, true, true}), "(0, 2)");
  // Limits print in the short general form, so 1e-6 becomes 1e-06 while 86400 stays written out.
  EXPECT_EQ(card_range_text({1e-6, 86400.0}), "[1e-06, 86400]");
}

// A card that reads heads: the first row whose head the word begins with, "?" of a head
// matching any one character; another word takes the card's other value.
enum class Level : int { zero = 0, flow = 1, tide = 2, flow_tide = 3 };
constexpr std::array<ChoiceRow<Level>, 4> levels = {{
    {Level::zero, {"N", "1"}, "zero"},
    {Level::flow, {"L"}, "flow"},
    {Level::flow_tide, {"3", "?????_"}, "flow and tide"},
    {Level::tide, {"TIDAL"}, "tide"},
}};
constexpr ChoiceCard level_card = choice_card(levels, kChoiceHead, ChoiceOther::take, Level::tide);

TEST(CardTable, HeadsWithAnyCharacter) {
  struct Case {
    const char* word;
    const ChoiceRow<Level>* row;
  };
  // ABCD_ has five characters and the pattern needs six, so it finds no row. The lower-case n
  // shows that case counts.
  const Case cases[] = {{"NONE", &levels[0]},       {"10", &levels[0]},          {"NONE_X", &levels[0]},
                        {"LAST_TIDAL", &levels[1]}, {"TIDAL_LAST", &levels[2]},  {"ABCDE_", &levels[2]},
                        {"?????_", &levels[2]},     {"TIDAL", &levels[3]},       {"TIDAL-LAST", &levels[3]},
                        {"ABCD_", nullptr},         {"", nullptr},               {"n", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Compares addresses, so the very row is checked. A null result means no head fits; the search
    // itself does not put in the card's other value.
    EXPECT_EQ(choice_find(level_card, c.word), c.row);
  }
  // Whole words and first letters compare "?" as itself.
  EXPECT_FALSE(choice_word_is("ABCDE_", "?????_", 0));
  EXPECT_FALSE(choice_word_is("AB", "??", 2));
  // The same call with real question marks succeeds, so the line above fails because of the
  // letters and not because of the count of 2.
  EXPECT_TRUE(choice_word_is("??", "??", 2));
  EXPECT_EQ(card_words_text(choice_card_words<level_card>()),
            "`N`/`1`, `L`, `3`/`?????_`, `TIDAL`; a word beginning with one of these counts, `?` standing for any "
            "character; another word takes `TIDAL`");
}

}  // namespace
}  // namespace qel
