// Writing and checking GCTP's state plane parameter files. GCTP reads them without
// checking its reads, so a short file or a wrong layout fails silently inside it: the
// layout here is the one Debian's GCTP 2.0 reads, and every file is checked first.
#include "spatial/gctp_files.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qel {

namespace {

constexpr int kNameBytes = 32;
constexpr int kIdOffset = 32;
constexpr int kParamOffset = 36;  // straight after the 4-byte id, unaligned

// GCTP reads the numbers in the machine's own byte order; this build writes them the
// same way, so the files are only for this machine (and never shipped).
void put_i32(unsigned char* p, std::int32_t v) { std::memcpy(p, &v, sizeof v); }
void put_f64(unsigned char* p, double v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

int gctp_spcs_index(const std::array<GctpSpcsRecord, kGctpSpcsRecords>& table, int zone) {
  if (zone <= 0) return -1;
  for (int i = 0; i < kGctpSpcsRecords; ++i)
    if (table[static_cast<std::size_t>(i)].zone == zone) return i;
  return -1;
}

bool gctp_write_spcs_file(const std::string& path, const std::array<GctpSpcsRecord, kGctpSpcsRecords>& table) {
  std::vector<unsigned char> buf(static_cast<std::size_t>(kGctpFileSize), 0);
  for (int i = 0; i < kGctpSpcsRecords; ++i) {
    const GctpSpcsRecord& r = table[static_cast<std::size_t>(i)];
    if (r.type == GctpSpcsType::unused) continue;  // an unused record stays all zero
    unsigned char* rec = buf.data() + static_cast<std::size_t>(i) * kGctpRecordStride;
    std::memset(rec, ' ', kNameBytes);
    put_i32(rec + kIdOffset, static_cast<std::int32_t>(r.type));
    for (int k = 0; k < 9; ++k) put_f64(rec + kParamOffset + 8 * k, r.t[static_cast<std::size_t>(k)]);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  out.close();
  return static_cast<bool>(out);
}

int gctp_check_spcs_file(const std::string& path, const std::array<GctpSpcsRecord, kGctpSpcsRecords>& table,
                         int zone) {
  const int index = gctp_spcs_index(table, zone);
  if (index < 0) return 21;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return 22;
  // A short file leaves GCTP's read buffer stale: treat it as unreadable.
  if (size != static_cast<std::uintmax_t>(kGctpFileSize)) return 22;
  in.seekg(static_cast<std::streamoff>(index) * kGctpRecordStride + kIdOffset);
  std::int32_t id = 0;
  in.read(reinterpret_cast<char*>(&id), sizeof id);
  if (!in) return 22;
  return id >= 1 && id <= 4 ? 0 : 21;
}

}  // namespace qel
