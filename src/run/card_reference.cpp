// The card reference of the flow model, gathered from the modules' card tables.
#include "run/card_reference.h"

#include "boundary/boundary.h"
#include "core/diag_cards.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "met/met.h"
#include "numerics/derivatives.h"
#include "output/output.h"
#include "run/flow_driver.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "steering/steering.h"
#include "structures/structures.h"
#include "waves/waves.h"

namespace qel {

namespace {

// QEL_VERSION is read before the card loop, which ends at END_PARAMETERS.
std::vector<CardRefRow> card_file_rows() {
  // Each row pairs the card's names with its kind, range, target field and description.
  // END_PARAMETERS carries no value, so its kind is none, its range pointer is null and its field
  // name is empty.
  return {
      {{"QEL_VERSION"},
       {CardKind::number, "", &kInputVersionRange, "run.input_version",
        "Version of the card file's layout (the first such card counts); 3.8 and later write a file per output "
        "group"}},
      {{"END_PARAMETERS"}, {CardKind::none, "", nullptr, "", "Ends the cards: the lines after it are not read"}},
  };
}

}  // namespace

// Builds the list afresh on each call and returns it by value, so a caller may change its copy
// freely. The module sections are laid down first and the block sections are then spliced in by
// title.
std::vector<CardRefSection> flow_card_reference() {
  // The order here is the order of the reference, so a new module's section belongs at its place
  // in the card loop. A title also serves as the search key of the splice below: rewording
  // "Boundaries" here alone would drop its block sections.
  std::vector<CardRefSection> s = {
      {"Card file", "Lines beginning with \"!\" or \"#\" are comments; blank lines are passed over.",
       card_file_rows()},
      {"Steering", "A coupled run with the wave model; read before the flow model's own cards.", steer_card_rows()},
      {"Grid", "The grid file, its placement and its projection.", grid_card_rows()},
      {"General and hydrodynamics", "Water properties, wetting and drying, time, terms and solver controls.",
       hydro_card_rows()},
      {"Boundaries", "Boundary cell strings and their forcing.", bnd_card_rows()},
      {"Structures", "Tide gates, weirs, culverts and rubble mounds.", struct_card_rows()},
      {"Bottom friction", "Bed and wall friction, bed roughness and the wave-current bed stress.", fric_card_rows()},
      {"Initial condition and hot start", "Where a hot start reads its fields and when the run writes them.",
       initcond_card_rows()},
      {"Sediment transport", "Transport, bed change, size classes and bed layers.", sed_card_rows()},
      {"Salinity", "Salinity transport, its initial condition and boundaries.", sal_card_rows()},
      {"Wind, pressure, precipitation and evaporation", "Meteorological forcing.", met_card_rows()},
      {"Surface roller", "The roller model of breaking waves.", roller_card_rows()},
      {"Observation cells", "Cells whose values are written as text at their own increments.",
       obs_cells_card_rows()},
      {"Save points", "Points whose values are written at the intervals of their groups.", savept_card_rows()},
      {"Output", "Output time lists, labels and the datasets written.", out_card_rows()},
      {"Diagnostics", "The diagnostics file and debug mode.", diag_card_rows()},
      {"Constant waves", "Waves that stay the same over the grid and the run, without a wave model.",
       wave_const_card_rows()},
      {"Spatial derivatives", "The gradient scheme and its limiter.", der_card_rows()},
      {"Statistics", "Statistics of the run over time windows, in a file of their own.", stat_card_rows()},
  };
  // Each block's own cards follow the section of the module that reads the block.
  auto after = [&s](std::string_view title, std::vector<CardRefSection> blocks) {
    // The comparison is exact, case included. When no title matches, the loop runs out and the
    // blocks are left out without a message.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].title == title) {
        // The 1 added puts the blocks behind the matched section: "Boundaries" has index 4, so
        // they start at index 5 and "Structures" moves back by their number, their own order kept.
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(i) + 1, blocks.begin(), blocks.end());
        // Stops at the first match; going on would search the lengthened list and insert the
        // blocks again after a later section of the same title.
        return;
      }
  };
  // Needs the finished list, since the title is looked up in it. A second call with the same title
  // would put its blocks ahead of these.
  after("Boundaries", bnd_block_sections());
  return s;
}

// Renders a newly built list, so the text follows the card tables as they stand.
std::string flow_card_reference_markdown() { return card_reference_markdown(flow_card_reference()); }

}  // namespace qel
