// The program qel: one run of the flow model, the wave model or both.
#include "run/entry.h"

int main(int argc, char** argv) { return qel::qel_main(argc, argv); }
