// A continued run on a file whose damage makes the HDF5 library itself fail: found by
// trying one bit after another of a dataset header, which takes a few seconds.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "channel_case.h"
#include "h5_damage.h"

using namespace qel;
using namespace qel::testing;
using namespace qel::testsupport;

namespace {

// Whether reading `file` whole and closing it makes the HDF5 library itself fail outright
// (tried in a child process, with the library's own proof). A child that ends by a signal
// or with a status other than its own 0 failed: under the address sanitizer a crash ends
// the process with a report and status 1, not by the signal.
bool hdf5_fails_on(const std::string& file) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    xid st = 0, f = -1;
    std::string why;
    if (xf_open_file(file, true, f, st) >= 0 && f >= 0) {
      xf_check_file(f, why, st);
      xf_close_file(f, st);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

// A damaged record that makes the HDF5 library fail outright while it reads the file (one
// bit of the header of a dataset, found by trying) still ends the continued run with a
// message, and the file stays as it was.
TEST(DamagedFiles, AFileThatBreaksTheLibraryIsRefused) {
  ScopedTempDir tmp;
  const std::string cards = "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nTIME_LIST_1 1 0 2 0.25\n"
                            "VEL_OUT_TIMES_LIST 1\n";
  std::string spoilt;
  const RunResult r = run_continued(
      cards, "DURATION_RUN 1 hrs\nHOT_START_TIME 0.5\n",
      [&] {
        const std::string whole = read_file("chan_vel.h5");
        H5O_info_t info;
        {
          H5Edit f("chan_vel.h5");
          ASSERT_GE(H5Oget_info_by_name2(f.id(), "Simulation/Current_Magnitude/Values", &info, H5O_INFO_BASIC,
                                         H5P_DEFAULT),
                    0);
        }
        for (std::size_t at = info.addr; at < info.addr + 512 && at < whole.size() && spoilt.empty(); ++at) {
          std::string trial = whole;
          trial[at] = static_cast<char>(trial[at] ^ 0x04);
          write_file("chan_vel.h5", trial);
          if (hdf5_fails_on("chan_vel.h5")) spoilt = trial;
        }
        write_file("chan_vel.h5", spoilt.empty() ? whole : spoilt);
      },
      "DURATION_RUN 2 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5 Datasets\n");
  if (spoilt.empty()) GTEST_SKIP() << "no bit of the dataset header makes this HDF5 library fail";
  EXPECT_EQ(r.status, 1) << r.out;
  for (const char* e : {"ERROR: Could not append to ", "File: chan_vel.h5",
                        "The file is damaged: the HDF5 library fails while it reads it", "Nothing was written to it"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  EXPECT_TRUE(read_file("chan_vel.h5") == spoilt);
}

}  // namespace
