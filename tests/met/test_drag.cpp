// Hsu's drag law, the roughness ratio and the wind profile, in single precision.
#include <gtest/gtest.h>

#include <vector>

#include "met/drag.h"

namespace qel {
namespace {

TEST(MetDrag, HsuTable) {
  struct Case {
    float u, cd;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.000283171f},  {0.005f, 0.000283171f}, {0.01f, 0.000283171f}, {5.0f, 0.00124396f},
      {10.0f, 0.00161455f},  {20.0f, 0.00217925f},   {30.0f, 0.00265867f},  {30.0001f, 0.00266f},
      {40.0f, 0.00226f},     {60.0f, 0.0015f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_NEAR(wind_drag_hsu(c.u, 0.4f), c.cd, 1e-5f * c.cd);
  }
  // The constant scales the lower branch only.
  EXPECT_NEAR(wind_drag_hsu(10.0f, 0.6f), 2.25f * wind_drag_hsu(10.0f, 0.4f), 1e-9f);
  EXPECT_EQ(wind_drag_hsu(40.0f, 0.6f), wind_drag_hsu(40.0f, 0.4f));
}

TEST(MetDrag, ProfileAndRoughness) {
  EXPECT_NEAR(wind_profile_power(2.0f), 1.2585f, 1e-4f);
  EXPECT_NEAR(wind_profile_power(0.0f), 2.6827f, 1e-4f);
  EXPECT_NEAR(wind_profile_power(-5.0f), 2.6827f, 1e-4f);
  EXPECT_EQ(wind_profile_power(10.0f), 1.0f);
  EXPECT_NEAR(wind_surface_roughness_ratio(0.0f, 0.0f, 0.4f), 1.29e-10f, 0.02e-10f);
}

}  // namespace
}  // namespace qel
