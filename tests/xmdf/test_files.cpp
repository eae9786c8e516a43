// Model-data files: the root datasets, opening checks and their status codes, the error
// list, in-memory files and closing every open object.
#include <hdf5.h>

#include "xmdf/private.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::squeeze;
using testing_xmdf::TempDirTest;

// Drives the library through its public calls and checks the result from three sides: the returned
// status and output arguments, direct HDF5 queries on the same identifier, and, where a closed
// file is inspected, the text h5dump prints. Every fixture test builds its own files under path(),
// so none depends on another's leftovers. What tests do share is process state: HDF5's table of
// open identifiers, the library's error list, the storage types and the piece size. Hence files
// are closed before a count or reopening that would notice them, and a changed setting is put
// back.
class XmdfFiles : public TempDirTest {};

// Writes an HDF5 file whose root "File Type" holds `type` (or none when empty).
void make_plain_h5(const std::string& path, const std::string& type) {
  // Plain HDF5 is used instead of xmdf_create_file, so the file has no "File Version" and can
  // carry a wrong type or none.
  hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(f, 0);
  if (!type.empty()) {
    ASSERT_GE(xmdf_p_write_string_dataset(f, "File Type", type), 0);
  }
  H5Fclose(f);
}

TEST_F(XmdfFiles, NewFileHoldsExactlyTheTwoRootDatasets) {
  const std::string name = path("new.h5");
  xid f = -1;
  ASSERT_GE(xmdf_create_file(name, f, false), 0);
  EXPECT_GT(f, 0);
  H5G_info_t info;
  ASSERT_GE(H5Gget_info(f, &info), 0);
  // Exactly two links means that nothing besides "File Type" and "File Version" was added at the
  // root.
  EXPECT_EQ(info.nlinks, 2u);
  float version = 0;
  EXPECT_GE(xmdf_read_file_version(f, version), 0);
  EXPECT_EQ(version, 2.0f);
  std::string type;
  EXPECT_GE(xmdf_p_read_string_dataset(f, "File Type", type), 0);
  EXPECT_EQ(type, "Xmdf");
  EXPECT_GE(xmdf_close_file(f), 0);

  // The library checks come first, so they run even where the tool is absent; the file is already
  // closed, so the other process reads finished data.
  SKIP_WITHOUT("h5dump");
  const std::string dump = squeeze(testing_xmdf::h5dump_header(name));
  // STRSIZE 5 is the four characters of "Xmdf" plus the terminating NUL; equal current and maximum
  // extents mean the dataset cannot grow.
  EXPECT_NE(dump.find("DATASET \"File Type\" { DATATYPE H5T_STRING { STRSIZE 5; STRPAD "
                      "H5T_STR_NULLTERM; CSET H5T_CSET_ASCII; CTYPE H5T_C_S1; } DATASPACE "
                      "SIMPLE { ( 1 ) / ( 1 ) } STORAGE_LAYOUT { CONTIGUOUS"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("DATASET \"File Version\" { DATATYPE H5T_IEEE_F32LE DATASPACE SIMPLE { "
                      "( 1 ) / ( 1 ) } STORAGE_LAYOUT { CONTIGUOUS"),
            std::string::npos)
      << dump;
  const std::string values = squeeze(testing_xmdf::h5dump_object(name, "/File Version"));
  EXPECT_NE(values.find("DATA { (0): 2 }"), std::string::npos) << values;
}

TEST_F(XmdfFiles, OpeningRefusesWhatIsNotAModelDataFile) {
  testing_xmdf::write_text_file(path("text.h5"), "not an HDF5 file\n");
  make_plain_h5(path("upper.h5"), "XMDF");
  make_plain_h5(path("blank.h5"), "Xmdf ");
  make_plain_h5(path("none.h5"), "");
  make_plain_h5(path("good.h5"), "Xmdf");  // no "File Version": still accepted
  struct Case {
    const char* file;
    xid status;
  };
  // The type must match exactly: another case or one trailing space is refused. A path that was
  // never created gives the same status as a text file.
  const Case cases[] = {{"text.h5", XMDF_ERR_NOT_HDF5},
                        {"missing.h5", XMDF_ERR_NOT_HDF5},
                        {"upper.h5", XMDF_ERR_NOT_XMDF},
                        {"blank.h5", XMDF_ERR_NOT_XMDF},
                        {"none.h5", XMDF_ERR_NOT_XMDF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The start value is neither valid nor -1, so finding -1 afterwards proves that the failed
    // open wrote the output.
    xid f = 12345;
    EXPECT_EQ(xmdf_open_file(path(c.file), f, true), c.status);
    EXPECT_EQ(f, -1);
  }
  // A refused file is closed again: nothing stays open.
  EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE), 0);

  xid f = -1;
  ASSERT_GT(xmdf_open_file(path("good.h5"), f, true), 0);
  float version = 0;
  EXPECT_LT(xmdf_read_file_version(f, version), 0);
  xmdf_close_file(f);
}

TEST_F(XmdfFiles, OverwriteFlagDecidesOverAnExistingFile) {
  const std::string name = path("twice.h5");
  xid f = -1;
  ASSERT_GE(xmdf_create_file(name, f, false), 0);
  xid g = -1;
  // This third root link marks the old contents: a link count of 2 after the overwrite shows that
  // the file was replaced, not reopened.
  ASSERT_GE(xmdf_create_generic_group(f, "Extra", g), 0);
  xmdf_close_group(g);
  // HDF5 refuses to truncate a file that is still open, so group and file are both closed before
  // the name is created again.
  xmdf_close_file(f);

  xid again = 77;
  EXPECT_LT(xmdf_create_file(name, again, false), 0);
  EXPECT_LT(again, 0);
  int count = 0;
  // The list must hold something here, or the later check that creation empties it would prove
  // nothing.
  EXPECT_GT(xmdf_error_count(count), 0);

  ASSERT_GE(xmdf_create_file(name, f, true), 0);
  EXPECT_EQ(xmdf_error_count(count), 0);  // creation clears the list
  H5G_info_t info;
  ASSERT_GE(H5Gget_info(f, &info), 0);
  EXPECT_EQ(info.nlinks, 2u);
  xmdf_close_file(f);
}

TEST_F(XmdfFiles, InMemoryFileIsReadableWhileOpenAndLeavesNothingOnDisk) {
  const std::string name = path("memory.h5");
  xid f = -1;
  ASSERT_GE(xmdf_create_file_in_memory(name, f), 0);
  const float v[3] = {1.5f, 2.5f, 3.5f};
  ASSERT_GE(xmdf_write_property_floats(f, "Depths", 3, v, 0), 0);
  float back[3] = {};
  ASSERT_GE(xmdf_read_property_floats(f, "Depths", 3, back), 0);
  EXPECT_EQ(back[2], 3.5f);
  xmdf_close_file(f);
  // Checked after the close, because a memory file with a backing store would be written out at
  // that point.
  EXPECT_FALSE(testing_xmdf::fs::exists(name));
}

TEST_F(XmdfFiles, ErrorListCapsAt256AndClearsAtTheNextOpen) {
  const std::string name = path("errors.h5");
  xid f = -1;
  ASSERT_GE(xmdf_create_file(name, f, true), 0);
  int count = -1;
  EXPECT_EQ(xmdf_error_count(count), 0);
  std::vector<std::string> msgs;
  EXPECT_EQ(xmdf_get_errors(0, msgs), -1);  // no list yet

  // Each failed HDF5 call reports several stack entries, three messages each.
  for (int i = 0; i < 100; ++i) {
    xid g = -1;
    // Even at a single stack entry per failure, 100 failures would give 300 messages, which is
    // already past the cap of 256.
    xmdf_open_group(f, "NoSuchGroup", g);
    EXPECT_LT(g, 0);
  }
  EXPECT_EQ(xmdf_error_count(count), 256);
  EXPECT_EQ(count, 256);
  // The list holds 256 messages, and asking for 255 is refused with an empty result instead of a
  // shortened one.
  EXPECT_EQ(xmdf_get_errors(255, msgs), -1);
  EXPECT_TRUE(msgs.empty());
  ASSERT_EQ(xmdf_get_errors(256, msgs), 1);
  ASSERT_EQ(msgs.size(), 256u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // messages of an entry keep their order: heading, major, minor.
  EXPECT_EQ(msgs[0].rfind("  #000: ", 0), 0u) << msgs[0];
  EXPECT_EQ(msgs[1].rfind("    major(", 0), 0u) << msgs[1];
  EXPECT_EQ(msgs[2].rfind("    minor(", 0), 0u) << msgs[2];
  for (const std::string& m : msgs) EXPECT_LE(m.size(), 255u);
  xmdf_close_file(f);

  ASSERT_GT(xmdf_open_file(name, f, true), 0);
  EXPECT_EQ(xmdf_error_count(count), 0);
  xmdf_close_file(f);
}

TEST_F(XmdfFiles, SilentProbesLeaveNoMessages) {
  xid f = -1;
  ASSERT_GE(xmdf_create_file(path("probe.h5"), f, true), 0);
  // Starts as true so that the false below must come from the call.
  bool exists = true;
  xmdf_property_exists(f, "Nothing", exists);
  EXPECT_FALSE(exists);
  xmdf_p_attribute_exists(f, "Nothing", exists);
  EXPECT_FALSE(exists);
  float x = 0;
  // A missing float attribute fails by status alone, unlike the integer read at the end of this
  // test.
  EXPECT_EQ(xmdf_p_read_float_attr(f, "Nothing", 1, &x), XMDF_FAILURE);
  int count = -1;
  EXPECT_EQ(xmdf_error_count(count), 0);
  // A missing integer attribute is reported.
  int i = 0;
  EXPECT_LT(xmdf_p_read_int_attr(f, "Nothing", 1, &i), 0);
  EXPECT_GT(xmdf_error_count(count), 0);
  xmdf_close_file(f);
}

TEST_F(XmdfFiles, CloseAllClosesGroupsDatasetsAndTheFile) {
  xid f = -1;
  ASSERT_GE(xmdf_create_file(path("closeall.h5"), f, true), 0);
  xid g = -1, d = -1;
  ASSERT_GE(xmdf_create_generic_group(f, "A/B", g), 0);
  ASSERT_GE(xmdf_create_scalar_dataset(g, "Depth", "m", "Hours", -1, d), 0);
  int count = 0;
  // The three are the file, the group "A/B" and the dataset group; the intermediate "A" is not
  // left open.
  EXPECT_EQ(xmdf_open_object_count(f, count), 3);
  std::vector<OpenObjectRecord> recs;
  ASSERT_EQ(xmdf_open_object_list(f, count, recs), 1);
  ASSERT_EQ(recs.size(), 3u);
  bool saw_dataset_group = false;
  for (const auto& r : recs) saw_dataset_group |= r.name == "/A/B/Depth" && r.kind == 2;
  EXPECT_TRUE(saw_dataset_group);
  EXPECT_EQ(xmdf_open_object_list(f, count + 1, recs), XMDF_ERR_OBJECT_COUNT);

  EXPECT_EQ(xmdf_close_all_objects(f), 1);
  // H5Iis_valid gives 0 for a dead identifier and a negative value on error, so both outcomes
  // count as closed.
  EXPECT_LE(H5Iis_valid(f), 0);
  EXPECT_LE(H5Iis_valid(g), 0);
  EXPECT_LE(H5Iis_valid(d), 0);
  EXPECT_EQ(xmdf_error_count(count), 0);
}

TEST(XmdfLibrary, StateAndSettings) {
  float v = 0;
  EXPECT_EQ(xmdf_library_version(v), 1);
  EXPECT_EQ(v, 2.0f);
  xmdf_use_big_endian(true);
  EXPECT_TRUE(H5Tequal(xmdf_double_type(), H5T_IEEE_F64BE) > 0);
  // Initialising again drops the big-endian choice made above and returns to little-endian
  // storage.
  xmdf_p_init();
  EXPECT_TRUE(H5Tequal(xmdf_double_type(), H5T_IEEE_F64LE) > 0);
  EXPECT_TRUE(H5Tequal(xmdf_float_type(), H5T_IEEE_F32LE) > 0);
  EXPECT_EQ(xmdf_get_piece_size(), 2000000u);
  xmdf_set_piece_size(7);
  EXPECT_EQ(xmdf_get_piece_size(), 7u);
  // The size belongs to no file, so without this line later tests in the same process would still
  // work with 7.
  xmdf_set_piece_size(2000000);
}

}  // namespace
}  // namespace qel
