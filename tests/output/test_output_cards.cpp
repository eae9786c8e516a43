// Output cards that switch the grid's text dumps.
#include <gtest/gtest.h>

#include <sstream>

#include "output/output.h"
#include "core/cardvalues.h"
#include "records/model.h"

using namespace qel;

// Pushes one switch card at a time through the model's card reader into out_cards and checks that
// the card is taken and its flag in OutRecord is set. Two names share geometry_output, and "on"
// works like "ON". Only the name is passed, so the value comes from the model's reader.
TEST(OutputCards, DumpSwitches) {
  struct Case {
    const char* line;
    bool OutRecord::*flag;
  };
  for (const Case c : {Case{"GEOMETRY_OUTPUT ON", &OutRecord::geometry_output},
                       Case{"OUTPUT_GEO_CELLS on", &OutRecord::geometry_output},
                       Case{"CELL_TO_NODE_OUTPUT ON", &OutRecord::cell_to_node_output},
                       Case{"OUTPUT_CELL_TO_CELL ON", &OutRecord::cell_to_cell_output},
                       Case{"NODE_TO_CELL_OUTPUT ON", &OutRecord::node_to_cell_output}}) {
    SCOPED_TRACE(c.line);
    Model m;
    std::ostringstream out;
    m.diag.con.out = &out;
    m.run.card_unit.open_text(c.line);
    std::string line;
    ASSERT_TRUE(m.run.card_unit.next(line));
    EXPECT_TRUE(out_cards(m, card_name_of(line)));
    // The member pointer picks the flag of this case. The unknown card below has none, so only the
    // false result is checked there.
    EXPECT_TRUE(m.out.*c.flag);
  }
  Model m;
  m.run.card_unit.open_text("SOMETHING_ELSE ON");
  std::string line;
  m.run.card_unit.next(line);
  EXPECT_FALSE(out_cards(m, card_name_of(line)));
}
