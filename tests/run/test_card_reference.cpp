// The card reference: docs/cards.md as committed is the one the card tables give, and every
// row of every table says what its card is.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/card_reference.h"
#include "run/flow_driver.h"

namespace qel {
namespace {

TEST(CardReference, CommittedFileIsCurrent) {
  std::ifstream f(std::string(QEL_SOURCE_DIR) + "/docs/cards.md", std::ios::binary);
  ASSERT_TRUE(f) << "docs/cards.md is missing: build the target card_reference";
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_TRUE(s.str() == flow_card_reference_markdown())
      << "docs/cards.md is not the one the card tables give: build the target card_reference";
}

TEST(CardReference, EveryRowIsDescribed) {
  for (const CardRefSection& s : flow_card_reference()) {
    SCOPED_TRACE(std::string(s.title));
    EXPECT_FALSE(s.rows.empty());
    for (const CardRefRow& r : s.rows) {
      ASSERT_FALSE(r.names.empty());
      SCOPED_TRACE(std::string(r.names[0]));
      EXPECT_FALSE(r.doc.text.empty());
      if (r.doc.range) {
        EXPECT_TRUE(r.doc.kind == CardKind::number || r.doc.kind == CardKind::integer);
      }
    }
  }
}

// A name in two modules would reach only the first module the card loop offers it to; two
// names that agree in the 37 characters the loop keeps would reach the same row.
TEST(CardReference, EveryNameReachesOneRow) {
  std::map<std::string, std::vector<std::string>> where;
  for (const CardRefSection& s : flow_card_reference())
    if (s.block.empty())
      for (const CardRefRow& r : s.rows)
        for (std::string_view n : r.names) where[std::string(n.substr(0, 37))].push_back(std::string(s.title));
  for (const auto& [name, sections] : where) {
    SCOPED_TRACE(name);
    // END closes the boundary blocks and the observation-cell lists; the boundaries take it.
    if (name == "END") {
      EXPECT_EQ(sections, (std::vector<std::string>{"Boundaries", "Observation cells"}));
      continue;
    }
    EXPECT_EQ(sections.size(), 1u);
  }
  // Both readers of the steering cards ask the same table.
  for (const CardRefSection& s : flow_card_reference()) {
    if (s.title != "Steering") continue;
    for (const CardRefRow& r : s.rows)
      for (std::string_view n : r.names) EXPECT_TRUE(is_steering_card(n)) << n;
  }
}

// A block's cards are read by the block's own reader: each name reaches one row of its
// table, the block ends with an end card, and the block is opened by a block row of the
// section before it (the module's, or the enclosing block's).
TEST(CardReference, EveryBlockIsOpenedAndEnded) {
  const std::vector<CardRefSection> all = flow_card_reference();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const CardRefSection& s = all[i];
    if (s.block.empty()) continue;
    SCOPED_TRACE(std::string(s.block));
    std::map<std::string_view, int> seen;
    bool ended = false;
    for (const CardRefRow& r : s.rows) {
      for (std::string_view n : r.names) EXPECT_EQ(++seen[n], 1) << n;
      ended = ended || (r.doc.kind == CardKind::none && r.doc.text.rfind("Ends the", 0) == 0);
    }
    EXPECT_TRUE(ended);
    bool opened = false;
    for (std::size_t j = 0; j < i && !opened; ++j)
      for (const CardRefRow& r : all[j].rows)
        if (r.doc.kind == CardKind::block && r.names[0] == s.block) opened = true;
    EXPECT_TRUE(opened);
  }
}

}  // namespace
}  // namespace qel
