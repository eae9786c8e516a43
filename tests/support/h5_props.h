// Model-data files of bare groups and properties for tests of the readers that take cell
// lists, times and values from such files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmdf/xf.h"

namespace qel::testsupport {

/// Writes a model-data file with one group per entry: integer "Cells" or real properties.
struct H5Prop {
  std::string group, name;
  std::vector<int> ints;
  std::vector<float> reals;
};
inline void write_h5(const std::string& file, const std::vector<H5Prop>& props) {
  xid st = 0;
  XfFileGuard f;
  ASSERT_GE(xf_create_file(file, true, f.id, st), 0);
  for (const H5Prop& p : props) {
    xid g = -1;
    if (xf_open_group(f.id, p.group, g, st) < 0 || g < 0) {
      ASSERT_GE(xf_create_generic_group(f.id, p.group, g, st), 0);
    }
    if (!p.name.empty() && p.reals.empty()) {
      ASSERT_GE(xf_write_property_ints(g, p.name, static_cast<int>(p.ints.size()), p.ints, 0, st), 0);
    } else if (!p.name.empty()) {
      ASSERT_GE(xf_write_property_floats(g, p.name, static_cast<int>(p.reals.size()), p.reals, 0, st), 0);
    }
    xf_close_group(g, st);
  }
}

}  // namespace qel::testsupport
