// Library state, the error list fed from HDF5's error stack, file creation and opening,
// and the inventory of open objects.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "xmdf/private.h"

namespace qel {

XmdfState& xmdf_state() {
  static XmdfState state;
  return state;
}

// ---- Initialisation and settings ------------------------------------------------------

void xmdf_p_open_library() {
  // HDF5's own shutdown at exit is left out: every file is closed by the code that opened
  // it, and a damaged input can leave records of a failed open inside the library that
  // its shutdown cannot close (it then loops, prints "infinite loop closing library" and
  // may crash after the run has ended). Refused once the library is up: then nothing.
  H5dont_atexit();
  H5open();
}

xid xmdf_p_init_endian(bool big_endian) {
  xmdf_p_open_library();
  XmdfState& s = xmdf_state();
  s.float_type = big_endian ? H5T_IEEE_F32BE : H5T_IEEE_F32LE;
  s.double_type = big_endian ? H5T_IEEE_F64BE : H5T_IEEE_F64LE;
  s.initialised = true;
  // Installed here as well as at file creation and opening, so that no failure before
  // the first file reaches HDF5's console printer.
  xmdf_p_install_error_handler();
  return 1;
}

xid xmdf_p_init() { return xmdf_p_init_endian(false); }
xid xmdf_use_big_endian(bool big_endian) { return xmdf_p_init_endian(big_endian); }
bool xmdf_p_is_initialised() { return xmdf_state().initialised; }

void xmdf_p_ensure_init() {
  if (!xmdf_state().initialised) xmdf_p_init();
}

xid xmdf_p_float_type() {
  xmdf_p_ensure_init();
  return xmdf_state().float_type;
}
xid xmdf_p_double_type() {
  xmdf_p_ensure_init();
  return xmdf_state().double_type;
}
hid_t xmdf_float_type() { return xmdf_p_float_type(); }
hid_t xmdf_double_type() { return xmdf_p_double_type(); }

xid xmdf_library_version(float& version) {
  version = 2.0f;
  return 1;
}

std::uint64_t xmdf_p_piece_size() { return xmdf_state().piece_size; }
void xmdf_p_set_piece_size(std::uint64_t size) { xmdf_state().piece_size = size; }
std::uint64_t xmdf_get_piece_size() { return xmdf_p_piece_size(); }
void xmdf_set_piece_size(std::uint64_t size) {
  // A zero piece would make every piecewise walk empty; one value at a time still works.
  xmdf_p_set_piece_size(size > 0 ? size : 1);
}

void xmdf_p_set_skip_write(int value) {
  xmdf_state().skip_write = true;
  xmdf_state().skip_write_value = value;
}
void xmdf_p_clear_skip_write() {
  xmdf_state().skip_write = false;
  xmdf_state().skip_write_value = 0;
}
bool xmdf_p_skip_write_flag() { return xmdf_state().skip_write; }
int xmdf_p_skip_write_value() { return xmdf_state().skip_write_value; }
bool xmdf_p_skipping() { return xmdf_state().skip_write && xmdf_state().skip_write_value != 0; }

// ---- Error list -----------------------------------------------------------------------

void xmdf_p_error_push(const std::string& message) {
  XmdfState& s = xmdf_state();
  s.has_error_list = true;
  if (static_cast<int>(s.errors.size()) >= kMaxErrors) return;
  // A slot holds 255 characters and a NUL: longer messages are cut.
  s.errors.push_back(message.substr(0, 255));
}

void xmdf_p_error_clear() {
  XmdfState& s = xmdf_state();
  s.errors.clear();
  s.errors.shrink_to_fit();
  s.has_error_list = false;
}

xid xmdf_error_count(int& count) {
  count = static_cast<int>(xmdf_state().errors.size());
  return count;
}

xid xmdf_get_errors(int count, std::vector<std::string>& messages) {
  const XmdfState& s = xmdf_state();
  if (!s.has_error_list || count != static_cast<int>(s.errors.size())) return -1;
  messages = s.errors;
  return 1;
}

namespace {

// Formats with a fixed format only; texts from files and HDF5 travel as arguments.
std::string format_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format_message(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

herr_t walk_cb(unsigned n, const H5E_error2_t* e, void*) {
  char maj[256] = "";
  char min[256] = "";
  H5E_type_t type;
  if (H5Eget_msg(e->maj_num, &type, maj, sizeof maj) < 0) maj[0] = '\0';
  if (H5Eget_msg(e->min_num, &type, min, sizeof min) < 0) min[0] = '\0';
  const char* file = e->file_name ? e->file_name : "";
  const char* func = e->func_name ? e->func_name : "";
  const char* desc = e->desc ? e->desc : "";
  xmdf_p_error_push(
      format_message("%*s#%03u: %s line %u in %s(): %s\n", 2, "", n, file, e->line, func, desc));
  // Error numbers are 64-bit identifiers in HDF5 1.10; print them whole.
  xmdf_p_error_push(
      format_message("%*smajor(%02lld): %s\n", 4, "", static_cast<long long>(e->maj_num), maj));
  xmdf_p_error_push(
      format_message("%*sminor(%02lld): %s\n", 4, "", static_cast<long long>(e->min_num), min));
  return 0;
}

herr_t h5_error_handler(hid_t stack, void*) {
  H5Ewalk2(stack, H5E_WALK_UPWARD, walk_cb, nullptr);
  return 0;
}

}  // namespace

void xmdf_p_install_error_handler() { H5Eset_auto2(H5E_DEFAULT, h5_error_handler, nullptr); }

H5Silence::H5Silence() {
  H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}
H5Silence::~H5Silence() { H5Eset_auto2(H5E_DEFAULT, func_, data_); }

// ---- Files ----------------------------------------------------------------------------

namespace {

// The run opens its files without HDF5's file locks: a user who looks at an output file
// while the run writes it (h5py, a viewer) holds a lock that would otherwise refuse the
// run's next write and stop it. Each write is a whole open-write-close, so a reader sees
// the file as it stood at the last output time.
herr_t without_file_locking(hid_t fapl) { return H5Pset_file_locking(fapl, false, true); }

}  // namespace

xid xmdf_create_file_impl(const std::string& name, xid& file_id, bool overwrite, bool in_memory) {
  file_id = -1;
  xmdf_p_ensure_init();
  xmdf_p_error_clear();
  xmdf_p_install_error_handler();

  H5Handle fapl = h5_plist(H5Pcreate(H5P_FILE_ACCESS));
  if (!fapl.ok()) return fapl.get();
  // Closing the file identifier closes every object still open in the file.
  herr_t st = H5Pset_fclose_degree(fapl.get(), H5F_CLOSE_STRONG);
  if (st < 0) return st;
  st = without_file_locking(fapl.get());
  if (st < 0) return st;
  if (in_memory) {
    st = H5Pset_fapl_core(fapl.get(), 10000, 0);
    if (st < 0) return st;
  }
  hid_t f =
      H5Fcreate(name.c_str(), overwrite ? H5F_ACC_TRUNC : H5F_ACC_EXCL, H5P_DEFAULT, fapl.get());
  fapl.reset();
  file_id = f;
  if (f < 0) return f;

  xid w = xmdf_p_write_string_dataset(f, "File Type", "Xmdf");
  if (w < 0) {
    H5Fclose(f);
    file_id = w;
    return w;
  }
  const float version = 2.0f;
  w = xmdf_write_property_floats(f, "File Version", 1, {&version, 1}, -1);
  if (w < 0) {
    H5Fclose(f);
    file_id = w;
    return w;
  }
  return f;
}

xid xmdf_create_file(const std::string& name, xid& file_id, bool overwrite) {
  return xmdf_create_file_impl(name, file_id, overwrite, false);
}

xid xmdf_create_file_in_memory(const std::string& name, xid& file_id) {
  return xmdf_create_file_impl(name, file_id, true, true);
}

xid xmdf_open_file(const std::string& name, xid& file_id, bool read_only) {
  file_id = -1;
  xmdf_p_ensure_init();
  xmdf_p_error_clear();
  xmdf_p_install_error_handler();

  htri_t is_h5;
  {
    // A missing file is an expected answer here, not an error to report.
    H5Silence quiet;
    is_h5 = H5Fis_hdf5(name.c_str());
  }
  if (is_h5 <= 0) return XMDF_ERR_NOT_HDF5;

  H5Handle fapl = h5_plist(H5Pcreate(H5P_FILE_ACCESS));
  if (!fapl.ok()) return fapl.get();
  H5Pset_fclose_degree(fapl.get(), H5F_CLOSE_STRONG);
  without_file_locking(fapl.get());
  hid_t f = H5Fopen(name.c_str(), read_only ? H5F_ACC_RDONLY : H5F_ACC_RDWR, fapl.get());
  fapl.reset();
  if (f < 0) return XMDF_ERR_NOT_XMDF;
  file_id = f;

  std::string type;
  xid st;
  {
    H5Silence quiet;
    st = xmdf_p_read_string_dataset(f, "File Type", type);
  }
  if (st < 0 || type != "Xmdf") {
    H5Fclose(f);
    // Hand back no closed identifier: HDF5 may give its number to another object later.
    file_id = -1;
    return XMDF_ERR_NOT_XMDF;
  }
  return f;
}

xid xmdf_close_file(xid file_id) { return H5Fclose(file_id); }

xid xmdf_read_file_version(xid file_id, float& version) {
  return xmdf_read_property_floats(file_id, "File Version", 1, {&version, 1});
}

// ---- Open objects ---------------------------------------------------------------------

xid xmdf_open_object_count(xid file_id, int& count) {
  ssize_t n = H5Fget_obj_count(file_id, H5F_OBJ_ALL);
  if (n < 0) return n;
  count = static_cast<int>(n);
  return n;
}

xid xmdf_open_object_list(xid file_id, int count, std::vector<OpenObjectRecord>& records) {
  ssize_t n = H5Fget_obj_count(file_id, H5F_OBJ_ALL);
  if (n < 0 || n != count) return XMDF_ERR_OBJECT_COUNT;
  records.assign(static_cast<std::size_t>(count), OpenObjectRecord{});
  if (count == 0) return 1;
  std::vector<hid_t> ids(static_cast<std::size_t>(count));
  ssize_t got = H5Fget_obj_ids(file_id, H5F_OBJ_ALL, static_cast<size_t>(count), ids.data());
  if (got < 0) return got;
  records.resize(static_cast<std::size_t>(got));
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].id = ids[i];
    char name[512];
    ssize_t len = H5Iget_name(ids[i], name, sizeof name);
    if (len < 0) return len;
    records[i].name = name;
    H5I_type_t kind = H5Iget_type(ids[i]);
    records[i].kind = static_cast<int>(kind);
    if (kind == H5I_BADID) return XMDF_ERR_OBJECT_KIND;
  }
  return 1;
}

xid xmdf_close_all_objects(xid file_id) {
  int count = 0;
  if (xmdf_open_object_count(file_id, count) < 0) return XMDF_ERR_OBJECT_COUNT;
  if (count > 0) {
    std::vector<OpenObjectRecord> records;
    xid st = xmdf_open_object_list(file_id, count, records);
    if (st < 0) return st;
    // Closing the file first closes its members with it (strong close degree); the
    // later closes of those members then fail quietly.
    H5Silence quiet;
    for (const OpenObjectRecord& r : records) {
      switch (r.kind) {
        case H5I_FILE:
          H5Fclose(r.id);
          break;
        case H5I_GROUP:
          H5Gclose(r.id);
          break;
        case H5I_DATATYPE:
          H5Tclose(r.id);
          break;
        case H5I_DATASPACE:
          H5Sclose(r.id);
          break;
        case H5I_DATASET:
          H5Dclose(r.id);
          break;
        case H5I_ATTR:
          H5Aclose(r.id);
          break;
        default:
          break;
      }
    }
  }
  xmdf_p_error_clear();
  return 1;
}

xid xmdf_debug_trace(const std::string& source, int line) {
  // A fixed name in the working folder, not in a shared folder such as /tmp, where
  // another user could have put a link under that name.
  std::FILE* f = std::fopen(kDebugTraceFile, "a");
  if (!f) return XMDF_FAILURE;
  const bool ok = std::fprintf(f, "%s:%d\n", source.c_str(), line) > 0;
  return std::fclose(f) == 0 && ok ? 1 : XMDF_FAILURE;
}

}  // namespace qel
