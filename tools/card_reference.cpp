// Writes the card reference (docs/cards.md) from the card tables of the flow model: to the
// file named by the one argument, or to the standard output without one.
#include <fstream>
#include <iostream>

#include "run/card_reference.h"

int main(int argc, char** argv) {
  const std::string md = qel::flow_card_reference_markdown();
  if (argc < 2) {
    std::cout << md;
    return 0;
  }
  std::ofstream f(argv[1], std::ios::binary);
  f << md;
  f.close();
  if (!f) {
    std::cerr << "Could not write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
