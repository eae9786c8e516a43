// Coefficient files: the reuse test against header, geometry, framing, checksum and the
// range of every stored value, and the record layout of a wave cell without listed cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "fileio/coeffile.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

using testsupport::TestTempDir;

// Builds one small set of coefficients in both directions, writes each to its own file, and checks
// when a later run may take the file back instead of computing anew. The reuse helpers open a file
// against the header the next run expects and read the values only if that succeeds. The table
// test therefore varies three things separately: what is written, the bytes on disk, and what is
// expected on reading. The last test walks the flow-to-wave file record by record, so its offsets
// depend on the exact counts set up in the fixture.
std::vector<unsigned char> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void spit(const std::string& path, const std::vector<unsigned char>& b) {
  // Truncation matters when the damaged bytes are fewer than those on disk: no old tail may remain
  // behind them.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Copies four bytes in the host's byte order, so the layout test's comparisons assume a
// little-endian machine. There is no bounds check: at + 4 must not exceed b.size().
int word(const std::vector<unsigned char>& b, std::size_t at) {
  int v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

/// Three flow cells, a 3 x 2 wave grid and coefficients for both directions.
struct CoefCase {
  GridRecord g;
  WaveGridGeom wg;
  FlowToWaveCoefs f2w;
  WaveToFlowCoefs w2f;
  // Kept as members so that a case can shift them after writing. The headers are built anew on
  // each call and pick up the shifted values.
  real f2w_dist = 50.0f, w2f_dist = 80.0f;

  CoefCase() {
    // Two of the three cells are regular ones and cell 3 is the ghost. Stored flow cells may
    // therefore run up to ncells_total = 3, not just ncells = 2.
    g.ncells = 2, g.ncells_total = 3, g.grid_mod_number = 7, g.nmaxcells_node = 4;
    g.x.assign(3), g.y.assign(3);
    for (int c = 1; c <= 3; ++c) g.x[c] = 10.0f * c, g.y[c] = 5.0f;
    wg.wave_ni = 3, wg.wave_nj = 2, wg.wave_x0 = 100.0f, wg.wave_y0 = 200.0f, wg.wave_angle = 15.0f;
    wg.wg_dx.assign(3, 10.0f), wg.wg_dy.assign(2, 20.0f);
    f2w.assign(3, 2, 4);
    f2w.count(1, 1) = 4;
    // Slots 1 to 4 get cells 1, 2, 3, 3: there are only three flow cells, so the full list of
    // nmaxcells_node = 4 repeats the last one.
    for (int s = 1; s <= 4; ++s) f2w.cell(1, 1, s) = s == 4 ? 3 : s, f2w.weight(1, 1, s) = 0.25f;
    f2w.count(2, 1) = 1, f2w.cell(2, 1, 1) = 2, f2w.weight(2, 1, 1) = 1.0f;
    // A count of 0 still carries a cell and a weight in slot 1. Reading back must preserve them,
    // although the count alone suggests an empty list.
    f2w.count(3, 1) = 0, f2w.cell(3, 1, 1) = 3, f2w.weight(3, 1, 1) = 0.4f;
    f2w.count(1, 2) = -1, f2w.cell(1, 2, 1) = 3, f2w.weight(1, 2, 1) = 0.1f;
    f2w.count(2, 2) = -1;  // no source at all: slot 0
    f2w.count(3, 2) = 3;
    for (int s = 1; s <= 3; ++s) f2w.cell(3, 2, s) = s, f2w.weight(3, 2, s) = 1.0f / 3.0f;
    w2f.index.assign(3, 2, 0), w2f.weight.assign(3, 4, 0.0f);
    w2f.index(1, 1) = 1, w2f.index(1, 2) = 1, w2f.weight(1, 1) = 1.0f;
    w2f.index(2, 1) = 2, w2f.index(2, 2) = 1;
    for (int q = 1; q <= 4; ++q) w2f.weight(2, q) = 0.25f;
    // Negative indices are valid here down to -wave_ni and -wave_nj. The pair (-3, -2) sits
    // exactly on both limits of the 3 x 2 grid, so the table's -3 in the second place is one step
    // too far.
    w2f.index(3, 1) = -3, w2f.index(3, 2) = -2, w2f.weight(3, 1) = 0.5f;
  }

  // Flow grid first, then wave grid, into one running checksum. The headers carry only this value
  // for positions, widths and angles, so moving a single centre is noticed through it alone.
  std::uint32_t geometry() const {
    CoefCrc crc;
    coef_crc_flow_grid(crc, g);
    coef_crc_wave_grid(crc, wg);
    return crc.value();
  }
  CoefFileHeader f2w_header() const {
    CoefFileHeader h;
    h.kind = 7, h.grid_mod_number = g.grid_mod_number;
    h.counts = {g.ncells, g.ncells_total, wg.wave_ni, wg.wave_nj};
    // The tolerance belongs to the comparison and is not stored; the layout test finds only the
    // distance in the file. A shift of 0.0005 m passes this 0.001 but fails the 0.0001 of the
    // other direction.
    h.distance = f2w_dist, h.distance_tol = 0.001f;
    h.has_nmax = true, h.nmaxcells_node = g.nmaxcells_node;
    h.geometry = geometry();
    return h;
  }
  CoefFileHeader w2f_header() const {
    CoefFileHeader h = f2w_header();
    // Switching has_nmax off takes nmaxcells_node out of the comparison, although the copied field
    // still holds it. That is why changing it from 4 to 8 spoils only the flow-to-wave file.
    h.kind = 6, h.has_nmax = false, h.distance = w2f_dist, h.distance_tol = 0.0001f;
    return h;
  }
  bool reuse_f2w(const std::string& path, FlowToWaveCoefs& c) const {
    CoefFileReader r;
    // The header check must come first, since the read continues from where open left the file. A
    // false from either step means the coefficients cannot be reused.
    return r.open(path, f2w_header()) && r.read_flow2wave(g.ncells_total, g.nmaxcells_node, c);
  }
  bool reuse_w2f(const std::string& path, WaveToFlowCoefs& c) const {
    CoefFileReader r;
    return r.open(path, w2f_header()) &&
           r.read_cell_pairs(g.ncells_total, wg.wave_ni, wg.wave_nj, c.index, c.weight);
  }
};

TEST(CoefFile, ReuseTable) {
  struct Case {
    const char* name;
    bool f2w_kept, w2f_kept;
    std::function<void(CoefCase&)> before_write;  // changes what is written
    std::function<void(CoefCase&)> after_write;   // changes what the next run expects
    std::function<void(std::vector<unsigned char>&)> damage;  // bytes of both files
  };
  // Cases that change coefficients before writing leave the header and the bytes on disk
  // untouched, so the value checks have to reject them. The damage cases do the reverse: good
  // values, broken bytes. Offset 8 is the closing length of the first record (4 length bytes, 4
  // payload bytes). Offset size - 20 lies just before the last weights' closing length (4 bytes)
  // and the 12-byte checksum record, so framing stays intact.
  const std::vector<Case> cases = {
      {"identical", true, true, nullptr, nullptr, nullptr},
      {"distances +0.0005 m", true, false, nullptr,
       [](CoefCase& s) { s.f2w_dist += 0.0005f, s.w2f_dist += 0.0005f; }, nullptr},
      {"distances +0.002 m", false, false, nullptr,
       [](CoefCase& s) { s.f2w_dist += 0.002f, s.w2f_dist += 0.002f; }, nullptr},
      {"nmaxcells_node changed", false, true, nullptr, [](CoefCase& s) { s.g.nmaxcells_node = 8; }, nullptr},
      {"grid_mod_number changed", false, false, nullptr, [](CoefCase& s) { s.g.grid_mod_number = 8; }, nullptr},
      {"wave origin moved", false, false, nullptr, [](CoefCase& s) { s.wg.wave_x0 += 10.0f; }, nullptr},
      {"wave width changed", false, false, nullptr, [](CoefCase& s) { s.wg.wg_dy[2] = 21.0f; }, nullptr},
      {"one flow centre moved", false, false, nullptr, [](CoefCase& s) { s.g.y[2] += 1.0f; }, nullptr},
      {"grid angle changed", false, false, nullptr, [](CoefCase& s) { s.g.grid_angle = 1.0f; }, nullptr},
      {"truncated", false, false, nullptr, nullptr, [](auto& b) { b.resize(b.size() - 6); }},
      {"trailing byte", false, false, nullptr, nullptr, [](auto& b) { b.push_back(0); }},
      {"empty", false, false, nullptr, nullptr, [](auto& b) { b.clear(); }},
      {"record length disagrees", false, false, nullptr, nullptr,
       [](auto& b) { b[8] = 5; }},  // closing length of the first record
      {"one value flipped", false, false, nullptr, nullptr,
       [](auto& b) { b[b.size() - 20] ^= 0x10; }},  // inside the last weights: checksum fails
      {"count above nmaxcells_node", false, true,
       [](CoefCase& s) { s.f2w.count(2, 1) = 5; }, nullptr, nullptr},
      {"count below -1", false, true, [](CoefCase& s) { s.f2w.count(2, 1) = -2; }, nullptr, nullptr},
      {"listed cell beyond ncells_total", false, true,
       [](CoefCase& s) { s.f2w.cell(1, 1, 2) = 4; }, nullptr, nullptr},
      {"listed cell 0", false, true, [](CoefCase& s) { s.f2w.cell(2, 1, 1) = 0; }, nullptr, nullptr},
      {"wave index beyond wave_ni", true, false,
       [](CoefCase& s) { s.w2f.index(2, 1) = 4; }, nullptr, nullptr},
      {"wave index beyond -wave_nj", true, false,
       [](CoefCase& s) { s.w2f.index(3, 2) = -3; }, nullptr, nullptr},
      {"NaN weight", false, false,
       [](CoefCase& s) {
         // The weight sits in slot 2 of a list of 3, so it is among the values actually stored.
         s.f2w.weight(3, 2, 2) = std::numeric_limits<real>::quiet_NaN();
         s.w2f.weight(2, 3) = std::numeric_limits<real>::quiet_NaN();
       },
       nullptr, nullptr},
      {"infinite weight", false, false,
       [](CoefCase& s) {
         s.f2w.weight(1, 1, 1) = std::numeric_limits<real>::infinity();
         s.w2f.weight(1, 1) = -std::numeric_limits<real>::infinity();
       },
       nullptr, nullptr},
  };
  TestTempDir dir;
  const std::string f2w_file = (dir.path() / "Intpcoef_flwav.bin").string();
  const std::string w2f_file = (dir.path() / "Intpcoef_wavfl.bin").string();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CoefCase s;
    if (k.before_write) k.before_write(s);
    // Every case rewrites the same two paths, so damage from the previous case cannot carry over.
    // A failed write ends the test, because the checks below would otherwise see stale files.
    ASSERT_TRUE(coef_write_flow2wave(f2w_file, s.f2w_header(), s.f2w));
    ASSERT_TRUE(coef_write_cell_pairs(w2f_file, s.w2f_header(), s.w2f.index, s.w2f.weight));
    if (k.damage) {
      for (const std::string& p : {f2w_file, w2f_file}) {
        auto b = slurp(p);
        k.damage(b);
        spit(p, b);
      }
    }
    // Taken before after_write, which turns s into the next run's expectation. The comparison
    // below needs the state that went to disk.
    const CoefCase written = s;
    if (k.after_write) k.after_write(s);
    FlowToWaveCoefs f;
    WaveToFlowCoefs w;
    EXPECT_EQ(s.reuse_f2w(f2w_file, f), k.f2w_kept);
    EXPECT_EQ(s.reuse_w2f(w2f_file, w), k.w2f_kept);
    if (k.f2w_kept) {  // read back exactly as written
      ASSERT_EQ(f.ni, 3);
      ASSERT_EQ(f.nj, 2);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) {
          const int n = written.f2w.count(i, j);
          EXPECT_EQ(f.count(i, j), n);
          // At least one slot is compared even for counts 0 and -1, because the file holds one
          // index and one weight for such cells too.
          for (int q = 1; q <= std::max(n, 1); ++q) {
            EXPECT_EQ(f.cell(i, j, q), written.f2w.cell(i, j, q));
            EXPECT_EQ(f.weight(i, j, q), written.f2w.weight(i, j, q));
          }
        }
    }
    if (k.w2f_kept) {
      for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(w.index(c, 1), written.w2f.index(c, 1));
        EXPECT_EQ(w.index(c, 2), written.w2f.index(c, 2));
        for (int q = 1; q <= 4; ++q) EXPECT_EQ(w.weight(c, q), written.w2f.weight(c, q));
      }
    }
  }
}

TEST(CoefFile, MissingFileAndUnwritableFolder) {
  TestTempDir dir;
  CoefCase s;
  FlowToWaveCoefs f;
  EXPECT_FALSE(s.reuse_f2w((dir.path() / "none.bin").string(), f));
  // The parent folders do not exist. The writer must report this by its return value and not by
  // stopping the run.
  EXPECT_FALSE(coef_write_flow2wave((dir.path() / "no" / "such" / "x.bin").string(), s.f2w_header(), s.f2w));
  EXPECT_FALSE(coef_write_cell_pairs((dir.path() / "no" / "x.bin").string(), s.w2f_header(),
                                     s.w2f.index, s.w2f.weight));
}

TEST(CoefFile, RecordLayout) {
  // Records framed by their byte length, little-endian 4-byte values, in the header order;
  // a wave cell with no listed flow cell still writes one index and one weight (m = 1).
  TestTempDir dir;
  CoefCase s;
  const std::string p = (dir.path() / "f.bin").string();
  ASSERT_TRUE(coef_write_flow2wave(p, s.f2w_header(), s.f2w));
  const auto b = slurp(p);
  // Three complete records and the start of a fourth: 4|7|4 for the kind, 4|7|4 for
  // grid_mod_number, 16|2 3 3 2|16 for the counts, then the length 4 that opens the distance
  // record at byte 48.
  const std::vector<int> head = {4, 7, 4, 4, 7, 4, 16, 2, 3, 3, 2, 16, 4};
  for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(word(b, 4 * k), head[k]) << k;
  real d;
  // The distance record starts at byte 48, so its payload is at 52. The next two records take 12
  // bytes each, which puts their payloads at 64 and 76 and the first wave cell at 84.
  std::memcpy(&d, b.data() + 52, 4);
  EXPECT_EQ(d, 50.0f);
  EXPECT_EQ(word(b, 64), 4);  // nmaxcells_node
  EXPECT_EQ(static_cast<std::uint32_t>(word(b, 76)), s.geometry());
  // Wave cells (1,1) n = 4, (1,2) n = -1 with its ghost, (2,1) n = 1, ... : i outer.
  std::size_t at = 84;
  // Checks both length marks of the record at the cursor, moves past it and returns its payload
  // offset. With nvals = 4 the marks hold 16 and the cursor advances 24 bytes. Calls must follow
  // file order, since each starts where the last ended.
  auto rec = [&](int nvals) {
    EXPECT_EQ(word(b, at), 4 * nvals);
    EXPECT_EQ(word(b, at + 4 + 4 * static_cast<std::size_t>(nvals)), 4 * nvals);
    const std::size_t payload = at + 4;
    at += 8 + 4 * static_cast<std::size_t>(nvals);
    return payload;
  };
  EXPECT_EQ(word(b, rec(1)), 4);
  // Byte 12 of the payload is the fourth index, the repeated cell 3.
  EXPECT_EQ(word(b, rec(4) + 12), 3);
  rec(4);
  EXPECT_EQ(word(b, rec(1)), -1);  // (1, 2)
  EXPECT_EQ(word(b, rec(1)), 3);
  rec(1);
  EXPECT_EQ(word(b, rec(1)), 1);   // (2, 1)
  rec(1), rec(1);
  EXPECT_EQ(word(b, rec(1)), -1);  // (2, 2): no source, one slot 0
  EXPECT_EQ(word(b, rec(1)), 0);
  rec(1);
  EXPECT_EQ(word(b, rec(1)), 0);   // (3, 1)
  rec(1), rec(1);
  EXPECT_EQ(word(b, rec(1)), 3);   // (3, 2)
  rec(3), rec(3);
  rec(1);  // closing checksum
  // The cursor must land exactly on the end: 84 header bytes, 60 for (1,1), 36 for each of the
  // four one-slot cells, 52 for (3,2) and 12 for the checksum make 352.
  EXPECT_EQ(at, b.size());
}

}  // namespace
}  // namespace qel
