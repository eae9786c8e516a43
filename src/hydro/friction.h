// Bottom and wall friction module entry points.
#pragma once

#include <string>

namespace qel {

struct Model;

void fric_default(Model& m);
/// Card reader of the bottom-roughness and wall-friction cards; true when taken.
bool fric_cards(Model& m, const std::string& card);
void fric_init(Model& m);
/// The "Bottom and Wall Friction" summary block.
void fric_print(Model& m);
/// Bottom-friction coefficients and bed shear stress from the current flow state.
void fric_coefficients(Model& m);

}  // namespace qel
