// A reader that holds a model-data file open, as a user's h5py session or viewer does: it
// opens the file read-only with the HDF5 library's default file locking, writes a "ready"
// file, and keeps the file open until a "release" file appears (or a minute has passed).
// Usage: h5_hold FILE READY RELEASE
#include <hdf5.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const hid_t f = H5Fopen(argv[1], H5F_ACC_RDONLY, H5P_DEFAULT);
  if (f < 0) return 1;
  std::ofstream(argv[2]) << "open\n";
  for (int i = 0; i < 1200 && !std::filesystem::exists(argv[3]); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  H5Fclose(f);
  return 0;
}
