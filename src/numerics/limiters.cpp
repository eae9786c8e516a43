// Dispatch of a limiter index to its limiting procedure and limiter function.
#include "numerics/limiters.h"

namespace qel {

void der_limit_scalar(const GridRecord& g, const DerRecord& der, const CellField<real>& phi,
                      SlopeLimiter lim, CellField<real>& gx, CellField<real>& gy) {
  const auto& rx = der.lim_ratio_x;
  const auto& ry = der.lim_ratio_y;
  switch (lim) {
    case SlopeLimiter::minmod: slope_limit_ratio(g, rx, ry, LimMinmod{}, phi, gx, gy); break;
    case SlopeLimiter::van_leer: slope_limit_ratio(g, rx, ry, LimVanLeer{}, phi, gx, gy); break;
    case SlopeLimiter::van_albada: slope_limit_ratio(g, rx, ry, LimVanAlbada{}, phi, gx, gy); break;
    case SlopeLimiter::muscl: slope_limit_ratio(g, rx, ry, LimMuscl{}, phi, gx, gy); break;
    case SlopeLimiter::bj: slope_limit_bj(g, LimBJ{}, phi, gx, gy); break;
    case SlopeLimiter::bjv: slope_limit_bj(g, LimVenkat{}, phi, gx, gy); break;
    case SlopeLimiter::lcd: slope_limit_lcd(g, LimBJ{}, phi, gx, gy); break;
    case SlopeLimiter::lcdv: slope_limit_lcd(g, LimVenkat{}, phi, gx, gy); break;
    default: break;  // NONE and any index outside 1..8: no limiting
  }
}

}  // namespace qel
