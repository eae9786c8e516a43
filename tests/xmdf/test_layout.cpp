// The on-disk layout of the side datasets and attributes that users' own tools read:
// types, string padding, dataspaces, chunking, deflate and fill values as h5dump shows
// them, in little- and big-endian files.
#include <hdf5.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xmdf/paths.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::squeeze;
using testing_xmdf::TempDirTest;

// Writes one file holding a sample of each kind of object, closes it, and compares what h5dump
// reports with a table of expected text fragments. write_file fixes the extents, compression
// levels and string lengths that the tables rely on, so a change to its inputs must be carried
// into the expectations. check asks for all objects of a table in one command, cuts the output
// into one block per object and searches each block only for its own fragments. The big-endian
// choice has to be made before write_file, since a dataset's storage type is fixed when it is
// created.
class XmdfLayout : public TempDirTest {
 protected:
  void TearDown() override {
    xmdf_use_big_endian(false);  // the storage types are process-wide
    TempDirTest::TearDown();
  }

  // One file with a step of every per-step series, a fill-value dataset, a string
  // property, a multi-dataset container and a geometric-path group.
  void write_file(const std::string& name) {
    xid f = -1;
    // A failed assertion leaves only this function, not the test that called it; the callers
    // therefore ask HasFatalFailure before they go on.
    ASSERT_GE(xmdf_create_file(name, f, true), 0);
    xid r = -1;
    ASSERT_GT(xmdf_create_generic_group(f, "Results", r), 0);

    xid s = -1;
    // The 5 is the compression level and reappears as the deflate level of the series; the -1
    // given for "DepthD" yields no filter at all.
    ASSERT_GT(xmdf_create_scalar_dataset(r, "Depth", "m", "Hours", 5, s), 0);
    ASSERT_GE(xmdf_write_scalar_step_float(s, 0.0, 4, std::vector<float>{1, 2, 3, 4}), 0);
    ASSERT_GE(xmdf_write_activity_step(s, 4, std::vector<unsigned char>{1, 0, 1, 1}), 0);
    ASSERT_GE(xmdf_write_reftime(s, 2451545.0), 0);
    xmdf_close_group(s);

    xid d = -1;
    ASSERT_GT(xmdf_create_scalar_dataset(r, "DepthD", "m", "Hours", -1, d), 0);
    ASSERT_GE(xmdf_write_scalar_step_double(d, 0.0, 3, std::vector<double>{1, 2, 3}), 0);
    xmdf_close_group(d);

    xid v = -1;
    ASSERT_GT(xmdf_create_vector_dataset(r, "Vel", "m/s", "Hours", 5, v), 0);
    ASSERT_GE(xmdf_write_vector_step_float(v, 0.0, 2, 2, std::vector<float>{3, 4, 0, 0}), 0);
    xmdf_close_group(v);

    xid fill = -1;
    ASSERT_GE(xmdf_create_scalar_dataset_fill(r, "Fill", "m", "Hours", -7.5f, 5, fill), 0);
    // Sixty values are more than one chunk of 50 holds, so the row spans two chunks and the stored
    // extent still has to read 60.
    ASSERT_GE(xmdf_write_scalar_step_float(fill, 0.0, 60, std::vector<float>(60, 1.0f)), 0);
    xmdf_close_group(fill);
    xmdf_close_group(r);

    xid props = -1;
    ASSERT_GT(xmdf_create_property_group(f, props), 0);
    // Each string takes its width of 3 plus a NUL: "abc" fills its slot and "de" is padded. The
    // literal's own terminator is the eighth byte, which is why the span covers 8.
    const char names[] = "abc\0de\0";
    ASSERT_GE(xmdf_write_property_strings(props, "Names", 2, 3, std::span<const char>(names, 8)),
              0);
    xmdf_close_group(props);

    xid multi = -1;
    // The identifier has 36 characters, so its stored string size is 37 with the NUL; "guid-1"
    // below gives 7 in the same way.
    ASSERT_GE(
        xmdf_create_multi_datasets_group(f, "Multi", "12345678-1234-1234-1234-123456789012", multi),
        0);
    xmdf_close_group(multi);

    xid p = -1;
    ASSERT_GE(xmdf_create_path_group(f, "Paths", "guid-1", 5, p, -99.0), 0);
    // Two rows of three numbers make the six values; with one time step, "Locations" becomes ( 1,
    // 2, 3 ).
    ASSERT_GE(xmdf_write_path_step(p, 3, 0.0, 2, std::vector<double>{5, 7, 1, 2, 9, 1}), 0);
    xmdf_close_group(p);
    // The file is closed last, after every group in it, so that h5dump finds complete data on
    // disk.
    xmdf_close_file(f);
  }

  struct Expect {
    const char* object;  // a dataset, or an attribute when `attribute` is set
    bool attribute;
    // Each fragment must occur somewhere in the object's block; their order is not checked, and
    // other text in the block is ignored.
    std::vector<std::string> fragments;
  };

  // One h5dump run for the whole table: it prints the objects in the order asked for,
  // each block opening with DATASET or ATTRIBUTE.
  void check(const std::string& file, const std::vector<Expect>& table) {
    // -H leaves out the data and -p adds the storage properties: layout, filters and fill value.
    std::string cmd = "h5dump -H -p";
    for (const Expect& e : table)
      cmd += std::string(e.attribute ? " -a " : " -d ") + testing_xmdf::quoted(e.object);
    const std::string dump =
        squeeze(testing_xmdf::run_capture(cmd + " " + testing_xmdf::quoted(file) + " 2>&1"));
    std::vector<std::size_t> starts;
    for (std::size_t at = 0;;) {
      const std::size_t d = dump.find("DATASET \"", at), a = dump.find("ATTRIBUTE \"", at);
      // npos is the largest value of its type, so the minimum picks whichever heading comes first
      // and is npos only when neither is left.
      const std::size_t next = std::min(d, a);
      if (next == std::string::npos) break;
      starts.push_back(next);
      // One step past the heading's first letter is enough to keep the next search from finding it
      // again.
      at = next + 1;
    }
    // Blocks and table rows are paired by index, so a missing or extra heading would set every
    // later row against the wrong object.
    ASSERT_EQ(starts.size(), table.size()) << dump;
    for (std::size_t i = 0; i < table.size(); ++i) {
      SCOPED_TRACE(table[i].object);
      // A block ends where the next heading starts; the last one runs to the end of the output.
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : dump.size();
      const std::string block = dump.substr(starts[i], end - starts[i]);
      EXPECT_EQ(block.rfind(table[i].attribute ? "ATTRIBUTE" : "DATASET", 0), 0u) << block;
      for (const std::string& frag : table[i].fragments)
        EXPECT_NE(block.find(frag), std::string::npos) << "missing: " << frag << "\n" << block;
    }
  }
};

const std::string kNullTerm = "STRPAD H5T_STR_NULLTERM;";
// One element that cannot grow: a single value is stored as a one-element array, not as a scalar
// dataspace.
const std::string kOne = "DATASPACE SIMPLE { ( 1 ) / ( 1 ) }";

TEST_F(XmdfLayout, SideDatasetsAndAttributesAsTheToolsSeeThem) {
  SKIP_WITHOUT("h5dump");
  const std::string file = path("layout.h5");
  write_file(file);
  if (HasFatalFailure()) return;
  // Per-step series start with one row and an unlimited row count. "Active" is four values wide,
  // hence ( 1, 4 ) with one step per chunk, while series with one number per step use chunks of
  // 10. String sizes again count the NUL: "Hours" gives 6.
  check(file,
        {
            {"/Results/Depth/Active",
             false,
             {"DATATYPE H5T_STD_U8LE", "SIMPLE { ( 1, 4 ) / ( H5S_UNLIMITED, 4 ) }",
              "CHUNKED ( 1, 4 )", "COMPRESSION DEFLATE { LEVEL 5 }"}},
            {"/Results/DepthD/Values",
             false,
             {"DATATYPE H5T_IEEE_F64LE", "SIMPLE { ( 1, 3 ) / ( H5S_UNLIMITED, 3 ) }",
              "CHUNKED ( 1, 3 )", "FILTERS { NONE }"}},
            {"/Results/DepthD/Mins",
             false,
             {"DATATYPE H5T_IEEE_F64LE", "CHUNKED ( 10 )", "FILTERS { NONE }"}},
            {"/Results/Vel/Maxs",
             false,
             {"DATATYPE H5T_IEEE_F32LE", "SIMPLE { ( 1 ) / ( H5S_UNLIMITED ) }", "CHUNKED ( 10 )",
              "COMPRESSION DEFLATE { LEVEL 5 }"}},
            {"/Results/Fill/Values",
             false,
             {"DATATYPE H5T_IEEE_F32LE", "SIMPLE { ( 1, 60 ) / ( H5S_UNLIMITED, H5S_UNLIMITED ) }",
              "CHUNKED ( 1, 50 )", "COMPRESSION DEFLATE { LEVEL 5 }", "VALUE -7.5"}},
            {"/PROPERTIES/Names",
             false,
             {"STRSIZE 4; " + kNullTerm, "SIMPLE { ( 2 ) / ( 2 ) }", "CHUNKED ( 2 )",
              "COMPRESSION DEFLATE { LEVEL 9 }"}},
            {"/Multi/Guid", false, {"STRSIZE 37; " + kNullTerm, kOne, "CONTIGUOUS"}},
            {"/Paths/Guid", false, {"STRSIZE 7; " + kNullTerm, kOne, "CONTIGUOUS"}},
            {"/Paths/Times",
             false,
             {"DATATYPE H5T_IEEE_F64LE", "SIMPLE { ( 1 ) / ( H5S_UNLIMITED ) }", "CHUNKED ( 10 )",
              "COMPRESSION DEFLATE { LEVEL 5 }"}},
            {"/Paths/Locations",
             false,
             {"DATATYPE H5T_IEEE_F64LE",
              "SIMPLE { ( 1, 2, 3 ) / ( H5S_UNLIMITED, H5S_UNLIMITED, 3 ) }",
              "CHUNKED ( 1, 20, 3 )", "COMPRESSION DEFLATE { LEVEL 5 }", "VALUE -99"}},
            {"/Results/Depth/Grouptype", true, {"STRSIZE 15; " + kNullTerm, kOne}},
            {"/Results/Depth/TimeUnits", true, {"STRSIZE 6; " + kNullTerm, kOne}},
            {"/Results/Depth/DatasetCompression", true, {"DATATYPE H5T_STD_I32LE", kOne}},
            {"/Results/Depth/Data Type", true, {"DATATYPE H5T_STD_I32LE", kOne}},
            {"/Results/Depth/Reftime", true, {"DATATYPE H5T_IEEE_F64LE", kOne}},
            {"/Results/Fill/DatasetExtendFillValue", true, {"DATATYPE H5T_IEEE_F32LE", kOne}},
            {"/Paths/GeompathCompression", true, {"DATATYPE H5T_STD_I32LE", kOne}},
            {"/Paths/GeompathNullvalue", true, {"DATATYPE H5T_IEEE_F64LE", kOne}},
            {"/Paths/GeompathMins",
             true,
             {"DATATYPE H5T_IEEE_F64LE", "DATASPACE SIMPLE { ( 3 ) / ( 3 ) }"}},
        });
}

// Under the big-endian choice only the library's own storage types change: the double
// series and attributes and the fill-value attribute; single-precision values, extremes and
// properties stay native.
TEST_F(XmdfLayout, BigEndianChangesOnlyTheLibraryStorageTypes) {
  SKIP_WITHOUT("h5dump");
  xmdf_use_big_endian(true);
  const std::string file = path("big.h5");
  write_file(file);
  if (HasFatalFailure()) return;
  // "Depth" and "DepthD" are both listed because their values and extremes differ: the float ones
  // keep F32LE, the double ones turn to F64BE. The -99 on "Locations" shows that the fill value
  // still reads correctly in the swapped byte order.
  check(file, {
                  {"/Results/Depth/Times", false, {"DATATYPE H5T_IEEE_F64BE"}},
                  {"/Results/Depth/Values", false, {"DATATYPE H5T_IEEE_F32LE"}},
                  {"/Results/Depth/Mins", false, {"DATATYPE H5T_IEEE_F32LE"}},
                  {"/Results/DepthD/Values", false, {"DATATYPE H5T_IEEE_F64BE"}},
                  {"/Results/DepthD/Maxs", false, {"DATATYPE H5T_IEEE_F64BE"}},
                  {"/Results/Depth/Reftime", true, {"DATATYPE H5T_IEEE_F64BE"}},
                  {"/Results/Fill/DatasetExtendFillValue", true, {"DATATYPE H5T_IEEE_F32BE"}},
                  {"/Paths/Locations", false, {"DATATYPE H5T_IEEE_F64BE", "VALUE -99"}},
                  {"/File Version", false, {"DATATYPE H5T_IEEE_F32LE"}},
              });
}

}  // namespace
}  // namespace qel
