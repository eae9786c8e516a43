// Bad identifiers, counts and positions give a negative status, never a crash or a write
// outside the caller's buffers.
#include <hdf5.h>

#include <functional>

#include "xmdf/paths.h"
#include "xmdf/private.h"
#include "xmdf/xf_extra.h"
#include "xmdf/xsec.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::TempDirTest;

// Calls the file library with wrong identifiers, counts, positions and buffer sizes and expects a
// negative status each time. The single test first builds a small valid file, then runs a table of
// calls that each break something in an otherwise plausible request. The calls share one guarded
// buffer and a few output variables, and the guards are checked after every call, so a stray write
// is reported under the call that made it.
class XmdfBadInput : public TempDirTest {};

TEST_F(XmdfBadInput, RefusedWithANegativeStatus) {
  xid f = -1, d = -1, st = 0;
  ASSERT_GE(xmdf_create_file(path("bad.h5"), f, true), 0);
  ASSERT_GT(xmdf_create_scalar_dataset(f, "S", "m", "Hours", -1, d), 0);
  // The dataset now holds one step of three values, so step 1 and locations 1 to 3 are valid. The
  // bad positions below are chosen against these limits.
  ASSERT_GE(xmdf_write_scalar_step_float(d, 0.0, 3, std::vector<float>{1, 2, 3}), 0);
  xid closed = -1;
  ASSERT_GT(xmdf_create_generic_group(f, "Closed", closed), 0);
  // The variable keeps its number after the close, which gives a stale identifier rather than an
  // obviously wrong one.
  xmdf_close_group(closed);

  // Guard values around a small buffer show that nothing is written past it.
  std::vector<float> buf(5, -7.0f);
  // The view covers elements 1 to 3 of the five, leaving one guard on either side.
  const std::span<float> inner(buf.data() + 1, 3);
  xid id = 0;
  int n = 0;
  bool flag = false;
  std::string text;
  // The calls capture the test's local variables by reference, so the table must not outlive them.
  struct Case {
    const char* what;
    std::function<xid()> call;
  };
  const Case cases[] = {
      {"open group on -1", [&] { return xmdf_open_group(-1, "x", id); }},
      {"open group on a closed id", [&] { return xmdf_open_group(closed, "x", id); }},
      {"step on the file", [&] { return xmdf_write_scalar_step_float(f, 0, 3, inner); }},
      {"step with negative count", [&] { return xmdf_write_scalar_step_float(d, 0, -3, inner); }},
      {"read step 0", [&] { return xmdf_read_scalar_step_float(d, 0, 3, inner); }},
      {"read step -5", [&] { return xmdf_read_scalar_step_float(d, -5, 3, inner); }},
      {"read more than the buffer", [&] { return xmdf_read_scalar_step_float(d, 1, 4, inner); }},
      {"read negative count", [&] { return xmdf_read_scalar_step_float(d, 1, -1, inner); }},
      {"series at location 0", [&] { return xmdf_read_scalar_series_float(d, 0, 1, 1, inner); }},
      {"series past the steps", [&] { return xmdf_read_scalar_series_float(d, 1, 1, 2, inner); }},
      {"times into a short buffer", [&] {
         // The address is valid but the length is 0, so the refusal has to come from the length
         // and not from a null pointer.
         double t = 0;
         return xmdf_read_times(d, 1, std::span<double>(&t, 0));
       }},
      {"mins with a wrong count", [&] { return xmdf_read_mins_float(d, 2, inner); }},
      {"at indices with location 0", [&] {
         // Locations count from 1, so 0 lies just before the first value.
         const int loc = 0;
         return xmdf_read_scalar_at_indices(d, 1, {&loc, 1}, 1, 1, inner);
       }},
      {"write at indices outside", [&] {
         const int loc = 9;
         const float v = 1;
         return xmdf_write_scalar_at_indices_step(d, 1, 1, {&loc, 1}, {&v, 1});
       }},
      {"num times on a generic group",
       [&] {
         xid g = -1;
         xmdf_create_generic_group(f, "Gen", g);
         // The status is kept before the group is closed, so the close cannot replace it and the
         // group does not stay open.
         const xid r = xmdf_dataset_num_times(g, n);
         xmdf_close_group(g);
         return r;
       }},
      {"property count of nothing", [&] { return xmdf_property_count(f, "Nothing", n); }},
      {"property of negative count",
       [&] { return xmdf_write_property_floats(f, "Neg", -1, inner, -1); }},
      {"string property without texts",
       [&] { return xmdf_write_property_strings(f, "Str", 2, 4, std::span<const char>()); }},
      {"wkt of a missing group", [&] { return xmdf_read_wkt(-1, text); }},
      {"reftime of nothing", [&] {
         double jd = 0;
         return xmdf_read_reftime(d, jd);
       }},
      {"xsec reader on a plain group", [&] {
         std::vector<int> v(2);
         return xmdf_read_xsec_ids(d, n, v);
       }},
      {"path step on a dataset group", [&] {
         const double loc[3] = {0, 0, 0};
         return xmdf_write_path_step(d, 3, 0.0, 1, loc);
       }},
      {"object count of -1", [&] { return xf_open_object_count(-1, n, st); }},
      {"property exists on -1", [&] {
         // The answer comes back through the flag, so it is turned into a status: false becomes
         // the failure that the table expects, true becomes 1 and fails the check.
         xmdf_property_exists(-1, "x", flag);
         return flag ? xid{1} : XMDF_FAILURE;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.call(), 0);
    EXPECT_EQ(buf.front(), -7.0f);
    EXPECT_EQ(buf.back(), -7.0f);
  }
  xmdf_close_group(d);
  xmdf_close_file(f);
}

}  // namespace
}  // namespace qel
