// GCTP adapter. GCTP's header is C without extern "C" and defines short macro names, so
// it is included here only. GCTP keeps its projection set-ups in process-wide statics;
// the guard that shadows them is therefore process-wide too.
#include "spatial/gctp.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "spatial/gctp_files.h"

extern "C" {
#include <gctp/proj.h>
}

namespace qel {

namespace {

constexpr int kSpcsSystem = 2;
constexpr long kClarke1866 = 0;
constexpr long kNoPrint = -1;  // GCTP writes neither messages nor parameter listings
constexpr int kSideIn = 0;
constexpr int kSideOut = 1;

class GctpGuard {
 public:
  ~GctpGuard() {
    if (!own_dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(own_dir_, ec);
    }
  }

  // Paths of the two parameter files, writing the program's own on first use; false when
  // they cannot be written.
  bool files(std::string& fn27, std::string& fn83) {
    if (!fn27_.empty() || !fn83_.empty()) {
      fn27 = fn27_;
      fn83 = fn83_;
      return true;
    }
    if (own_dir_.empty() && !write_own_files()) return false;
    fn27 = own_dir_ + "/nad27sp";
    fn83 = own_dir_ + "/nad83sp";
    return true;
  }

  void use(const std::string& fn27, const std::string& fn83) {
    fn27_ = fn27;
    fn83_ = fn83;
  }

  // GCTP remembers a set-up before making it and keeps it when it fails: a second call
  // with the same system and zone would skip the set-up and then crash or hand back stale
  // output. So a failure is final for each side's system and zone, unless that set-up has
  // worked before (the failure was then the point's own). Geographic coordinates need no
  // set-up and are never blamed. Returns the flag of an earlier failure, or 0.
  long failed(int side, long sys, long zone) const {
    const auto it = failed_.find({side, sys, zone});
    return it == failed_.end() ? 0 : it->second;
  }
  void note(int side, long sys, long zone, long iflg) {
    const std::tuple<int, long, long> key{side, sys, zone};
    if (iflg == 0) {
      worked_.insert(key);
    } else if (sys != GEO && worked_.count(key) == 0) {
      failed_.emplace(key, iflg);
    }
  }

 private:
  bool write_own_files() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return false;
    std::string templ = (base / "qel-gctp-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) return false;
    own_dir_ = buf.data();
    if (!gctp_write_spcs_file(own_dir_ + "/nad27sp", gctp_spcs_nad27) ||
        !gctp_write_spcs_file(own_dir_ + "/nad83sp", gctp_spcs_nad83)) {
      std::filesystem::remove_all(own_dir_, ec);
      own_dir_.clear();
      return false;
    }
    return true;
  }

  std::string own_dir_;
  std::string fn27_, fn83_;
  std::map<std::tuple<int, long, long>, long> failed_;
  std::set<std::tuple<int, long, long>> worked_;
};

GctpGuard& guard() {
  static GctpGuard g;
  return g;
}

std::vector<char> c_text(const std::string& s) {
  std::vector<char> v(s.begin(), s.end());
  v.push_back('\0');
  return v;
}

}  // namespace

int gctp_system_code(HorizSystem hsystem) {
  if (hsystem >= HorizSystem::geographic && hsystem <= HorizSystem::oblique_mercator) return static_cast<int>(hsystem);
  if (hsystem == HorizSystem::space_oblique_mercator) return SOM;
  return -1;
}

void gctp_use_parameter_files(const std::string& fn27, const std::string& fn83) { guard().use(fn27, fn83); }

long gctp_convert_point(const ProjRecord& from, const ProjRecord& to, const double in[2], double out[2]) {
  GctpGuard& g = guard();
  long insys = gctp_system_code(from.hsystem);
  long outsys = gctp_system_code(to.hsystem);
  if (insys < 0 || outsys < 0) return kGctpNoSystem;
  long inzone = from.hzone, outzone = to.hzone;

  std::string fn27, fn83;
  if (insys == kSpcsSystem || outsys == kSpcsSystem) {
    if (!g.files(fn27, fn83)) return 22;
    // GCTP does not check its reads of the file: check the zones' records first.
    for (const auto& [sys, zone] : {std::pair{insys, inzone}, std::pair{outsys, outzone}}) {
      if (sys != kSpcsSystem) continue;
      const int status = gctp_check_spcs_file(fn27, gctp_spcs_nad27, static_cast<int>(zone));
      if (status != 0) return status;
    }
  }
  if (const long earlier = g.failed(kSideIn, insys, inzone)) return earlier;
  if (const long earlier = g.failed(kSideOut, outsys, outzone)) return earlier;

  double incoor[2] = {in[0], in[1]};
  double outcoor[2] = {out[0], out[1]};
  double inparm[COEFCT] = {};
  double outparm[COEFCT] = {};
  long inunit = static_cast<long>(from.hunits), outunit = static_cast<long>(to.hunits);  // GCTP writes the units back
  long insph = kClarke1866, outsph = kClarke1866;
  long ipr = kNoPrint, jpr = kNoPrint;
  long iflg = 0;
  std::vector<char> efile = c_text(""), pfile = c_text(""), f27 = c_text(fn27), f83 = c_text(fn83);
  gctp(incoor, &insys, &inzone, inparm, &inunit, &insph, &ipr, efile.data(), &jpr, pfile.data(), outcoor,
       &outsys, &outzone, outparm, &outunit, &outsph, f27.data(), f83.data(), &iflg);
  g.note(kSideIn, gctp_system_code(from.hsystem), from.hzone, iflg);
  g.note(kSideOut, gctp_system_code(to.hsystem), to.hzone, iflg);
  if (iflg != 0) return iflg;
  out[0] = outcoor[0];
  out[1] = outcoor[1];
  return 0;
}

}  // namespace qel
