// Boundary cards and blocks: the records, parent records and counts they leave, and their
// messages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "bnd_test_util.h"

namespace qel {
namespace {

using test::block;
using test::BndCardModel;

// Plain case-sensitive substring search. The part may hold line breaks, so a test can pin several
// consecutive message lines with one call.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads the whole file through the stream buffer. A file that cannot be opened gives an empty
// string and no error of its own, so a missing golden file shows up as a failed comparison.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Every single-line card and a constituent pair, dumped field by field: a change to any
// default or copy shows against the golden dump.
TEST(BoundaryCards, SingleLineCardsGiveTheGoldenRecords) {
  // Set before the cards are read, because tidal input already uses the start date while it is
  // being read.
  BndCardModel t;
  t.m.hydro.time.start_date = {2014, 1, 1, 0, 0, 0};
  // The list mixes the ways to name a string: a bare number after a .bid file, a quoted path
  // ending in #3, and a path ending in (12). It also holds both spellings of the cross-shore card
  // and a constituent name, XX, that is not a real one.
  const auto left = t.read(
      "BOUNDARY_VELOCITY_DAMPING 12.5\n"
      "QDRIVER_CELLSTRING chan.bid 1\n"
      "TIDAL_CELLSTRING chan.bid 2\n"
      "TIDAL_CONSTITUENTS_BEGIN\n"
      "TIDAL_CONSTITUENT_M2 0.5 120\n"
      "TIDAL_CONSTITUENT_K1 0.2 10\n"
      "TIDAL_CONSTITUENT_XX 9 9\n"
      "TIDAL_CONSTITUENTS_END\n"
      "HDRIVER_CELLSTRING bc.h5 \"Strings/Left#3\"\n"
      "MULTI_HDRIVER_CELLSTRING chan.bid 4\n"
      "MULTI_HVDRIVER_CELLSTRING chan.bid 5\n"
      "CROSS-SHORE_CELLSTRING chan.bid 6\n"
      "CROSS_SHORE_CELLSTRING bc.h5 Strings/Right(12)\n");
  // read hands back the lines that no boundary card took, so an empty result means even the XX
  // line was consumed inside its block and did not leak out to the card loop.
  EXPECT_TRUE(left.empty());
  EXPECT_TRUE(has(t.out.str(), "Tidal Constituents read"));
  const std::string golden = slurp(std::string(QEL_TEST_DATA) + "/single_line_cards.dump");
  EXPECT_EQ(t.dump(), golden);
}

// Values outside the range are moved to the nearer limit and do not stop the run: -5 becomes 0 and
// 250 becomes 100, while 12.5 passes unchanged. The last case also covers the shorter card name.
TEST(BoundaryCards, DampingIsHeldWithin0And100) {
  const struct {
    const char* card;
    real want;
  } cases[] = {{"BOUNDARY_VELOCITY_DAMPING -5", 0.0f},
               {"BOUNDARY_VELOCITY_DAMPING 250", 100.0f},
               {"VELOCITY_DAMPING 12.5", 12.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    // A fresh model per case, so that a value left by the previous card cannot make this one pass.
    BndCardModel t;
    t.read(std::string(c.card) + "\n");
    EXPECT_EQ(t.m.bnd.bnd_vel_damping, c.want);
  }
}

// The constituents are read before any string exists, so they wait and go to the first string.
// Appending more records afterwards must carry the first record's arrays along, whatever the
// record list does to grow.
TEST(BoundaryCards, EarlierRecordsKeepTheirArrays) {
  BndCardModel t;
  t.read("TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 120\nTIDAL_CONSTITUENTS_END\n"
         "TIDAL_CELLSTRING chan.bid 1\n");
  // Repeated reads on one model add to it: one record from above and five from here make the six
  // expected below.
  for (int k = 0; k < 5; ++k) t.read("TIDAL_CELLSTRING chan.bid 2\n");
  ASSERT_EQ(t.m.bnd.nbnd_tide, 6);
  // Records and their constituent arrays are both indexed from 1, so the first constituent of the
  // first record is at [1] in each.
  ASSERT_EQ(t.m.bnd.bnd_tide_str[1].ncons, 1);
  EXPECT_EQ(t.m.bnd.bnd_tide_str[1].amp[1], 0.5f);
  EXPECT_EQ(t.m.bnd.bnd_tide_str[1].con_name[1], "M2");
}

// ---- pairing of tidal cell strings and constituent card blocks

TEST(BoundaryCards, TidalPairingInEitherOrder) {
  const std::string cons =
      "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 120\nTIDAL_CONSTITUENTS_END\n";
  const std::string harm = "HARMONIC_BEGIN\nCOMPONENT 28.98 0.4 30\nHARMONIC_END\n";
  // The two ncons checks differ only where there are two strings. Constituents that follow several
  // strings go to the latest one, so the first record is expected to keep 0 and the last to have
  // 1.
  const struct {
    const char* name;
    std::string cards;
    int nrec;
    int ncons_first;
    bool tidal_last;
  } cases[] = {
      {"string then constituents", "TIDAL_CELLSTRING chan.bid 1\n" + cons, 1, 1, true},
      {"constituents then string", cons + "TIDAL_CELLSTRING chan.bid 1\n", 1, 1, true},
      {"two strings then constituents", "TIDAL_CELLSTRING chan.bid 1\nTIDAL_CELLSTRING chan.bid 2\n" + cons, 2,
       0, true},
      {"harmonic string then components", "HARMONIC_CELLSTRING chan.bid 1\n" + harm, 1, 1, false},
      {"components then tidal string", harm + "TIDAL_CELLSTRING chan.bid 1\n", 1, 1, false},
      {"corrections switched on after", harm + "TIDAL_CELLSTRING chan.bid 1\nTIDAL_CORRECTIONS ON\n", 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BndCardModel t;
    EXPECT_TRUE(t.read(c.cards).empty());
    const BndRecord& b = t.m.bnd;
    ASSERT_EQ(b.nbnd_tide, c.nrec);
    // Both wait flags must be down once a pair is made. With two strings this holds although the
    // first never got constituents: the flags do not remember an older string that was passed
    // over.
    EXPECT_FALSE(b.bnd_tide_wait_cons);
    EXPECT_FALSE(b.bnd_tide_wait_str);
    EXPECT_EQ(b.bnd_tide_str[1].ncons, c.ncons_first);
    const BndTideStr& last = b.bnd_tide_str[c.nrec];
    EXPECT_EQ(last.ncons, 1);
    EXPECT_EQ(last.strtype, BndStrType::cells);
    // The string id equals the record number here only because the cases number their strings 1, 2
    // in the order they are read.
    EXPECT_EQ(last.id, c.nrec);
    EXPECT_EQ(last.bid_file, t.dir + "chan.bid");
    // The kind of component block decides this flag, not the name of the string card: harmonic
    // components joined to a TIDAL_CELLSTRING give false. A later TIDAL_CORRECTIONS ON still turns
    // it to true.
    EXPECT_EQ(last.tidal_corr, c.tidal_last);
  }
}

// Whichever half comes first raises the flag for the other: a string waits for constituents, and
// components wait for a string. Two separate models are used, because in one model the halves
// would pair up.
TEST(BoundaryCards, UnpairedHalvesStayOpen) {
  BndCardModel t;
  t.read("TIDAL_CELLSTRING chan.bid 1\n");
  EXPECT_TRUE(t.m.bnd.bnd_tide_wait_cons);
  BndCardModel u;
  u.read("HARMONIC_BEGIN\nCOMPONENT 28.98 0.4 30\nHARMONIC_END\n");
  EXPECT_TRUE(u.m.bnd.bnd_tide_wait_str);
  EXPECT_TRUE(has(u.out.str(), "Harmonic components read"));
}

TEST(BoundaryCards, CardBlockConstituentsAndHarmonics) {
  BndCardModel t;
  // Two pairs in sequence, a tidal one and then a harmonic one. The second must open its own
  // record and leave the K1 data of the first alone.
  t.read("TIDAL_CELLSTRING chan.bid 1\n"
         "TIDAL_CONSTITUENTS_BEGIN\n"
         "TIDAL_CONSTITUENT_K1 0.2 10\n"
         "TIDAL_CONSTITUENT_m2 0.9 10\n"
         "TIDAL_CONSTITUENT_K1 0.3 20\n"
         "TIDAL_CONSTITUENTS_END\n"
         "HARMONIC_CELLSTRING chan.bid 2\n"
         "HARMONIC_BEGIN\n"
         "HARMONIC 0.5 30.0 0.1\n"
         "! a comment line\n"
         "OTHER 28.98 0.5 30.0\n"
         "HARMONIC_END\n");
  const BndTideStr& r = t.m.bnd.bnd_tide_str[1];
  // The repeated K1 replaces its values and stays one entry; lower-case m2 is no name.
  ASSERT_EQ(r.ncons, 1);
  // The second K1 line wins, so the amplitude is 0.3 and not 0.2, and the phase below is 20
  // degrees, about 0.349 radians.
  EXPECT_EQ(r.amp[1], 0.3f);
  EXPECT_NEAR(r.phase[1], 20.0f * 0.017453292f, 1e-7);
  // The speed is not on the card. It comes from the constituent's name, K1 being 15.041069 degrees
  // per hour, and is stored in radians like the phase.
  EXPECT_NEAR(r.speed[1], 15.0410690f * 0.017453292f, 1e-7);
  EXPECT_TRUE(has(t.out.str(), "WARNING: Repeated tidal constituent: K1"));
  const BndTideStr& h = t.m.bnd.bnd_tide_str[2];
  // The comment line between the two components is not counted as one.
  ASSERT_EQ(h.ncons, 2);
  EXPECT_FALSE(h.tidal_corr);
  EXPECT_EQ(h.amp[1], 0.5f);
  // The leading word decides the order of the numbers. HARMONIC 0.5 30.0 0.1 is amplitude, phase,
  // then a third number giving 180 * 0.1 = 18 degrees of speed; a line with another word, as OTHER
  // 28.98 0.5 30.0, is speed, amplitude, phase.
  EXPECT_NEAR(h.speed[1], 18.0f * 0.017453292f, 1e-6);  // "HARM": 180 times the third number
  EXPECT_NEAR(h.phase[1], 30.0f * 0.017453292f, 1e-6);
  EXPECT_NEAR(h.speed[2], 28.98f * 0.017453292f, 1e-6);
  EXPECT_EQ(h.amp[2], 0.5f);
  // Harmonic components have no names, so the name array stays empty even though ncons is 2. Code
  // that walks the components must not index the names without checking.
  EXPECT_TRUE(h.con_name.empty());
}

// The card is consumed and warned about, but it must not create a tidal record just to have
// somewhere to put the switch.
TEST(BoundaryCards, TidalCorrectionsWithoutTidalStringWarns) {
  BndCardModel t;
  EXPECT_TRUE(t.read("TIDAL_CORRECTIONS OFF\n").empty());
  EXPECT_TRUE(has(t.out.str(), "WARNING: No tidal boundary for card TIDAL_CORRECTIONS"));
  EXPECT_EQ(t.m.bnd.nbnd_tide, 0);
}

// ---- boundary blocks: the kind they decide and their messages

TEST(BoundaryBlocks, KindDecisionAndConflicts) {
  const std::string wse_data = "WSE_BEGIN\nWSE_DATA bc.h5 Data/WSE\nWSE_END\n";
  const std::string vel_data = "VEL_BEGIN\nVEL_DATA bc.h5 Data/Vel\nVEL_END\n";
  // The @ stands for the model's temporary directory, which is not known until the model of the
  // case is made; the loop below fills it in.
  const std::string parent = "PARENT_BEGIN\nGRID_FILE @parent_grid.h5\nPARENT_END\n";
  const struct {
    const char* name;
    std::string cards;
    int kind;  // record kind appended; 0 none
    // True when reading must end in an error. Such cases also expect kind 0, so a stopped block
    // may not leave a half-built record behind.
    bool stops;
    std::vector<std::string> texts;  // expected in the console output
  } cases[] = {
      {"constant level", block("WSE_BEGIN\nWSE_CONSTANT 1.5\nWSE_END\n"), 3, false, {}},
      {"level data then velocity data", block(wse_data + vel_data), 5, false, {}},
      {"velocity data then level data", block(vel_data + wse_data), 4, false, {}},
      {"level output alone", block("WSE_BEGIN\nWSE_OUTPUT ON\nWSE_END\n"), 0, false,
       {"WARNING: Boundary block defines no boundary condition", "  Boundary ID file: ", "chan.bid",
        "  String: 1"}},
      {"cell string alone", block(""), 0, false, {"WARNING: Boundary block defines no boundary condition"}},
      {"parent first", block(parent), 0, true,
       {"ERROR: Found conflicing boundary specifications",
        "  Parent block specification conflicts with the boundary type"}},
      {"nested velocity and parent", block("VEL_BEGIN\nVEL_NEST\nVEL_END\n" + parent), 8, false,
       {"WARNING: WSE block not specified for nested BC"}},
      {"offset then parent", block("WSE_BEGIN\nWSE_OFFSET 0.1\nWSE_END\n" + parent), 7, false, {}},
      {"database and velocity", block("TIDAL_DATABASE_BEGIN\nNAME EC2001\nTIDAL_DATABASE_END\n"
                                      "VEL_BEGIN\nVEL_CONSTITUENTS TIDAL_DATABASE\nVEL_END\n"),
       10, false, {"WARNING: WSE block not specified for tidal database BC"}},
      {"database with level", block("WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n"
                                    "TIDAL_DATABASE_BEGIN\nNAME EC2001\nTIDAL_DATABASE_END\n"),
       9, false, {}},
      {"flux and level", block("FLUX_BEGIN\nFLUX_VALUE 3\nFLUX_END\n" + wse_data), 0, true,
       {"ERROR: Invalid boundary specification", "  Cannot specify both flux and wse/vel conditions",
        "  at the same boundary"}},
      {"no cell string", "BOUNDARY_BEGIN\nWSE_BEGIN\nWSE_CONSTANT 1\nWSE_END\nBOUNDARY_END\n", 0, true,
       {"ERROR: Missing Boundary ID file"}},
      {"harmonic sub-block", block("HARMONIC_BEGIN\nHARMONIC 30.0 0.05 0.0\nHARMONIC_END\n"), 2, false, {}},
      {"harmonic components then tidal corrections",
       block("HARMONIC_BEGIN\nHARMONIC 30.0 0.05 0.0\nHARMONIC_END\nWSE_BEGIN\nWSE_CONSTITUENTS TIDAL\nWSE_END\n"), 0,
       true,
       {"ERROR: Tidal corrections asked for harmonic components",
        "  WSE_CONSTITUENTS TIDAL needs named constituents (TIDAL_CONSTITUENTS_BEGIN);", "  String: 1",
        "  Card file: "}},
      {"named constituents then harmonic sums",
       block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nTIDAL_END\nWSE_BEGIN\nWSE_CONSTITUENTS HARMONIC\nWSE_END\n"), 2, false,
       {}},
      // A harmonic block without a component would hold the level at its mean unseen.
      {"empty harmonic sub-block", block("HARMONIC_BEGIN\nHARMONIC_END\n"), 0, true,
       {"ERROR: Harmonic block without a HARMONIC line", "  Card file: "}},
      {"constituents then offset only", block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nTIDAL_END\n"
                                              "WSE_BEGIN\nWSE_OFFSET 0.1\nWSE_END\n"),
       0, false, {"WARNING: Boundary block defines no boundary condition"}},
      {"flux without input", block("FLUX_BEGIN\nFLUX_UNITS m^3/s\nFLUX_END\n"), 0, true,
       {"ERROR: Input flux data must be specified for flux block"}},
      {"gradients after per-cell data",
       block("WSE_BEGIN\nWSE_DATA bc.h5 Data/WSE\nWSE_GRADIENTS 0.001 0\nWSE_END\n"), 0, true,
       {"ERROR: Cannot specify wse gradients for\n   nested boundary conditions"}},
      {"gradients before per-cell data",
       block("WSE_BEGIN\nWSE_GRADIENTS 0.001 0\nWSE_DATA bc.h5 Data/WSE\nWSE_END\n"), 4, false, {}},
      {"bad constituent choice", block("WSE_BEGIN\nWSE_CONSTITUENTS FES\nWSE_END\n"), 0, true,
       {"ERROR: Invalid value for card WSE_CONSTITUENTS", "  Valid options are:", "    TIDAL_CONSTITUENTS",
        "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE"}},
      {"bad velocity constituents", block("VEL_BEGIN\nVEL_CONSTITUENTS TIDAL\nVEL_END\n"), 0, true,
       {"ERROR: Invalid value for card VEL_CONSTITUENTS", "  Only valid options is:", "    TIDAL_DATABASE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BndCardModel t;
    // Empty files are enough, since reading the cards needs them only to be present. The second
    // has the control file name derived from the grid file name.
    t.write("parent_grid.h5", "");
    t.write("parent_grid.qlcards", "");
    // The table is const, so the directory is put into a copy.
    std::string cards = c.cards;
    // The search starts again from the beginning after each replacement, so it ends only if the
    // directory name holds no @ itself.
    for (std::size_t p; (p = cards.find('@')) != std::string::npos;) cards.replace(p, 1, t.dir);
    EXPECT_EQ(t.stops(cards), c.stops);
    const auto n = t.counts();
    // The counts are stored from 0 while the kinds run from 1 to 10. Kind 7, for example, needs
    // n[6] to be 1 and the other nine to be 0; kind 0 needs all ten to be 0.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(n[k - 1], k == c.kind ? 1 : 0) << "kind " << k;
    // The full console output is added to a failure, since a wrong message is easier to see there
    // than from the missing text alone.
    for (const auto& s : c.texts) EXPECT_TRUE(has(t.out.str(), s)) << s << "\n" << t.out.str();
  }
}

// Which sums a tidal record takes follows its last constituent choice, components or not.
TEST(BoundaryBlocks, TidalOrHarmonicSumsFollowTheBlock) {
  const struct {
    const char* name;
    std::string body;
    bool tidal;
    int ncons;
  } cases[] = {
      {"named constituents", "TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nTIDAL_END\n", true, 1},
      {"harmonic components", "HARMONIC_BEGIN\nHARMONIC 30.0 0.05 0.0\nHARMONIC_END\n", false, 1},
      {"named constituents summed as harmonics",
       "TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nTIDAL_END\nWSE_BEGIN\nWSE_CONSTITUENTS HARMONIC\nWSE_END\n", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BndCardModel t;
    EXPECT_TRUE(t.read(block(c.body)).empty());
    ASSERT_EQ(t.m.bnd.nbnd_tide, 1);
    const BndTideStr& r = t.m.bnd.bnd_tide_str[1];
    EXPECT_EQ(r.tidal_corr, c.tidal);
    EXPECT_EQ(r.ncons, c.ncons);
    // Empties the output of the reading phase, so the heading looked for below can only have come
    // from bnd_print.
    t.out.str("");
    bnd_print(t.m.diag, t.m.bnd, t.m.grid);
    EXPECT_TRUE(has(t.out.str(), c.tidal ? "    Tidal Boundary:" : "    Harmonic Boundary:")) << t.out.str();
  }
  // An empty constituent sub-block would leave the sea without its tide: it stops, as the
  // empty harmonic sub-block does.
  BndCardModel e;
  EXPECT_TRUE(e.stops(block("TIDAL_BEGIN\nTIDAL_END\n")));
  EXPECT_TRUE(has(e.out.str(), "ERROR: Tidal constituent block without a known constituent")) << e.out.str();
}

// Reaching the limit is a warning, not a stop: the reader gives up its block, the values read so
// far count, and the remaining lines go to whoever called it.
TEST(BoundaryBlocks, LineLimitWarnsAndLeavesTheRestToTheBlock) {
  BndCardModel t;
  std::string body = "FLUX_BEGIN\nFLUX_VALUE 5\n";
  // Comment lines count toward the limit. The value line and nine comments make the 10 lines read;
  // the tenth comment and FLUX_END are then taken by the enclosing boundary block, which is why
  // nothing is left over.
  for (int k = 0; k < 10; ++k) body += "! comment\n";
  body += "FLUX_END\n";
  EXPECT_TRUE(t.read(block(body)).empty());
  EXPECT_TRUE(has(t.out.str(), "WARNING: Boundary input reached its line limit without an end card\n"
                                 "  Block: FLUX_BEGIN\n  Lines read: 10"));
  EXPECT_EQ(t.m.bnd.nbnd_flux, 1);

  BndCardModel u;
  std::string many = "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nWSE_BEGIN\nWSE_CONSTANT 1\nWSE_END\n";
  // The block's own count takes the CELLSTRING and WSE_BEGIN lines plus 58 of the notes, 60 in
  // all. The two lines inside the level sub-block are counted there and not here.
  for (int k = 0; k < 60; ++k) many += "NOTE\n";
  many += "BOUNDARY_END\n";
  const auto left = u.read(many);
  EXPECT_TRUE(has(u.out.str(), "  Block: BOUNDARY_BEGIN\n  Lines read: 60"));
  // The boundary record is still made although the block never saw its BOUNDARY_END.
  EXPECT_EQ(u.m.bnd.nbnd_wse, 1);
  EXPECT_EQ(left.size(), 3u);  // two NOTE lines and BOUNDARY_END fall to the card loop
}

// ---- values read by the sub-blocks

TEST(BoundaryBlocks, FluxValues) {
  using enum BndFluxUnits;
  // The values that recur in the table are the defaults for cards not given: direction -999,
  // conveyance 0.667, order 1, no smoothing, and cubic metres per second per cell. Out-of-range
  // input is clamped: conveyance to 0.5 to 1, order to 1 to 3, and smoothing passes to at most 3.
  const struct {
    const char* name;
    std::string body;
    real dir;
    real conv;
    int order, iter;
    BndFluxUnits units;
    real value;
  } cases[] = {
      {"direction 0", "FLUX_VALUE 5\nDIRECTION 0\n", 90.0f, 0.667f, 1, 0, m3s_cell, 5.0f},
      {"direction 180", "FLUX_VALUE 5\nINFLOW_ANGLE 180\n", 270.0f, 0.667f, 1, 0, m3s_cell, 5.0f},
      {"direction -400", "FLUX_VALUE 5\nANGLE -400\n", 130.0f, 0.667f, 1, 0, m3s_cell, 5.0f},
      {"direction 800: one correction only", "FLUX_VALUE 5\nDIRECTION 800\n", -350.0f, 0.667f, 1, 0, m3s_cell, 5.0f},
      {"clamps", "FLUX_VALUE 5\nCONVEYANCE 0.3\nORDER 7\nTIME_SMOOTH_ITER 7\n", -999.0f, 0.5f, 3, 3, m3s_cell, 5.0f},
      {"conveyance 2", "FLUX_VALUE 5\nCONVEYANCE_COEF 2\nORDER 0\n", -999.0f, 1.0f, 1, 0, m3s_cell, 5.0f},
      {"per cell", "FLUX_VALUE 250 m^3/s/cell\n", -999.0f, 0.667f, 1, 0, m3s_cell, 250.0f},
      {"cubic feet", "FLUX_VALUE 250 ft^3/s\n", -999.0f, 0.667f, 1, 0, ft3s, 250.0f},
      {"comment after the value", "FLUX_VALUE 250 ! per cell\n", -999.0f, 0.667f, 1, 0, m3s_cell, 250.0f},
      {"units card", "FLUX_UNITS CUBIC_FEET_PER_SECOND_PER_CELL\nVALUE 7\n", -999.0f, 0.667f, 1, 0, ft3s_cell, 7.0f},
      {"units card after the value", "VALUE 7 ft^3/s\nUNITS m^3/sec/boundary\n", -999.0f, 0.667f, 1, 0, m3s, 7.0f},
      {"a comment for the unit is per cell", "VALUE 7 ft^3/s\nUNITS !cfs\n", -999.0f, 0.667f, 1, 0, m3s_cell, 7.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BndCardModel t;
    t.read(block("FLUX_BEGIN\n" + c.body + "FLUX_END\n"));
    ASSERT_EQ(t.m.bnd.nbnd_flux, 1);
    const BndFluxStr& r = t.m.bnd.bnd_flux_str[1];
    EXPECT_EQ(r.flux_input, BndFluxInput::constant);
    // The stored direction is 90 minus the angle on the card, followed by at most one shift of
    // 360. So 180 gives -90 and then 270, -400 gives 490 and then 130, and 800 gives -710 and then
    // -350, which is left as it is.
    EXPECT_FLOAT_EQ(r.direction, c.dir);
    EXPECT_FLOAT_EQ(r.conveyance, c.conv);
    EXPECT_EQ(r.interp_order, c.order);
    EXPECT_EQ(r.smooth_iter, c.iter);
    // A unit may follow the value or come on its own card, and the later one holds: ft^3/s after
    // the value gives way to m^3/sec/boundary on the units card. A unit without "cell" means the
    // whole boundary.
    EXPECT_EQ(r.flux_units, c.units);
    // The number is kept as typed and the unit beside it; 250 ft^3/s stays 250 here, so code that
    // uses the value has to convert by flux_units.
    EXPECT_EQ(r.flux_value, c.value);
  }
  // A flux value that is missing or no number stops, naming the card (it ran as 0).
  for (const char* bad : {"FLUX_VALUE\n", "FLUX_VALUE abc m^3/s\n", "VALUE nan\n"}) {
    SCOPED_TRACE(bad);
    BndCardModel b;
    // "nan" needs its own case because the standard text-to-number conversions accept it as a
    // valid floating-point value.
    EXPECT_TRUE(b.stops(block(std::string("FLUX_BEGIN\n") + bad + "FLUX_END\n")));
    EXPECT_TRUE(has(b.out.str(), "ERROR: Invalid ")) << b.out.str();
  }
  BndCardModel t;
  // A bare unknown word stops the run, unlike the !cfs of the table above, which starts a comment
  // and so counts as no unit given.
  EXPECT_TRUE(t.stops(block("FLUX_BEGIN\nFLUX_VALUE 250 cfs\nFLUX_END\n")));
  // The four units, by the words the documents give.
  EXPECT_TRUE(has(t.out.str(), "ERROR: Unrecognized Flux Units\n Optional units are:\n"
                                 "  m^3/s/cell, m^3/s/boundary, ft^3/s/boundary, ft^3/s/cell\n  Units: cfs\n"))
      << t.out.str();
  // A curve named by no file of its own is the boundary ID file.
  BndCardModel q;
  // Both parts come from the block's cell string: the file is chan.bid and the path is the string
  // number 1, not the Data/Rating written on the card.
  q.read(block("FLUX_BEGIN\nRATING_CURVE Data/Rating\nFLUX_END\n"));
  EXPECT_EQ(q.m.bnd.bnd_flux_str[1].flux_input, BndFluxInput::rating);
  EXPECT_EQ(q.m.bnd.bnd_flux_str[1].data_file, q.dir + "chan.bid");
  EXPECT_EQ(q.m.bnd.bnd_flux_str[1].data_path, "1");
  // A bare dataset path lies in the default model-data file.
  BndCardModel p;
  // Must be set before the read, because the file name goes into the record while the card is
  // processed.
  p.m.run.mp_file = "model.h5";
  p.read(block("FLUX_BEGIN\nFLUX_CURVE Data/Flow\nFLUX_END\n"));
  EXPECT_EQ(p.m.bnd.bnd_flux_str[1].flux_input, BndFluxInput::curve);
  EXPECT_EQ(p.m.bnd.bnd_flux_str[1].data_file, "model.h5");
  EXPECT_EQ(p.m.bnd.bnd_flux_str[1].data_path, "Data/Flow");
}

TEST(BoundaryBlocks, WaterLevelValues) {
  BndCardModel t;
  // With the grid turned by 90 degrees, a gradient of 0.001 along x on the card becomes -0.001
  // along the grid's y axis and nothing along its x axis.
  t.m.grid.grid_angle = 90.0f;
  t.read(block("WSE_BEGIN\nWSE_CONSTANT 2 ft\nWSE_GRADIENTS 0.001 0\nTIME_SMOOTH_ITER 7\nTIME_SMOOTH_WIDTH 12\n"
               "WSE_OFFSET 10 cm\nWSE_ADJUSTMENT OFF\nINTERPOLATION_METHOD CS\nWSE_END\n"));
  ASSERT_EQ(t.m.bnd.nbnd_wse, 1);
  const BndWseStr& r = t.m.bnd.bnd_wse_str[1];
  // Units on the cards are converted at once, unlike the flux units: 2 ft is stored as 0.6096 m,
  // and the offset of 10 cm as 0.1 m.
  EXPECT_NEAR(r.wse_value, 0.6096f, 1e-6);
  // Without an order card a constant level has interpolation order 0. The next model shows that an
  // order given after the constant is kept.
  EXPECT_EQ(r.interp_order, 0);
  EXPECT_NEAR(r.wse_grad_x, 0.0f, 1e-9);
  EXPECT_NEAR(r.wse_grad_y, -0.001f, 1e-9);
  // Seven passes are allowed for a level, where a flux is held to 3. The width is limited as well,
  // from 12 down to 9.
  EXPECT_EQ(r.smooth_iter, 7);
  EXPECT_EQ(r.smooth_width, 9);
  EXPECT_NEAR(r.wse_offset, 0.1f, 1e-7);
  EXPECT_FALSE(r.forcing_corr);
  EXPECT_EQ(r.interp_method, BndInterpMethod::cubic_spline);
  EXPECT_TRUE(r.data_file.empty());

  BndCardModel u;
  u.read(block("WSE_BEGIN\nWSE_CONSTANT 1\nTIME_INTERP_ORDER 2\nWSE_END\n"));
  EXPECT_EQ(u.m.bnd.bnd_wse_str[1].interp_order, 2);

  // Space widths made even; velocity smoothing of its own; kind 5 velocity order stays 2.
  BndCardModel v;
  v.m.run.mp_file = "model.h5";
  // Level and velocity have separate smoothing settings in one combined record, so the values
  // differ between the two sub-blocks to expose any mix-up.
  v.read(block("WSE_BEGIN\nWSE_DATA Data/WSE\nSPACE_SMOOTH_WIDTH 3\nSMOOTHING_ITER 2\nTIME_INTERP_ORDER 3\nWSE_END\n"
               "VEL_BEGIN\nVEL_DATA Data/Vel\nSMOOTH_WIDTH -3\nTIME_SMOOTH_ITER 12\nORDER 1\nVEL_END\n"));
  ASSERT_EQ(v.m.bnd.nbnd_mwsevel, 1);
  const BndMultiWseVelStr& w = v.m.bnd.bnd_mwsevel_str[1];
  // Odd widths go up by one to become even, for negative numbers too: 3 becomes 4 and -3 becomes
  // -2.
  EXPECT_EQ(w.space_width, 4);
  EXPECT_EQ(w.space_iter, 2);
  EXPECT_EQ(w.vspace_width, -2);
  // The velocity passes are held to 10, from the 12 on the card.
  EXPECT_EQ(w.vsmooth_iter, 10);
  EXPECT_EQ(w.wse_order, 3);
  EXPECT_EQ(w.vel_order, 2);
  EXPECT_EQ(w.wse_path, "Data/WSE");
  EXPECT_EQ(w.vel_path, "Data/Vel");
}

TEST(BoundaryBlocks, ConstituentSubBlocks) {
  BndCardModel t;
  // The level sub-block gives only gradients, which alone make no boundary. They have to survive
  // until the constituent sub-block turns the boundary into a tidal one.
  t.read(block("WSE_BEGIN\nWSE_GRADIENTS 0.002 0.001\nWSE_END\n"
               "TIDAL_CONSTITUENTS_BEGIN\nINCIDENT_ANGLE 90\nCONSTITUENT M2 0.5 120\nCONSTITUENT m2 1 1\n"
               "CONSTITUENT K1 0.2 10\nCONSTITUENT K1 0.3 20\nTIDAL_CONSTITUENTS_END\n"));
  ASSERT_EQ(t.m.bnd.nbnd_tide, 1);
  const BndTideStr& r = t.m.bnd.bnd_tide_str[1];
  // Names are matched by case, so the m2 line is passed over, and the repeated K1 overwrites its
  // entry: two constituents remain from four lines.
  ASSERT_EQ(r.ncons, 2);
  EXPECT_TRUE(r.tidal_corr);
  EXPECT_EQ(r.con_name[1], "M2");
  EXPECT_EQ(r.amp[1], 0.5f);
  EXPECT_NEAR(r.phase[1], 2.0944f, 1e-4);
  EXPECT_EQ(r.amp[2], 0.3f);
  // The angle is stored as 90 minus the card's value, in radians: 90 gives 0 here, and the 0 in
  // the harmonic block below gives 1.5708.
  EXPECT_NEAR(r.inc_angle, 0.0f, 1e-7);
  EXPECT_FLOAT_EQ(r.wse_grad_x, 0.002f);  // the block's gradients are kept
  EXPECT_FLOAT_EQ(r.wse_grad_y, 0.001f);
  EXPECT_TRUE(has(t.out.str(), "WARNING: Repeated tidal constituent: K1"));

  BndCardModel h;
  h.read(block("HARMONIC_BEGIN\nINCIDENT_DIRECTION 0\nHARMONIC 28.984 0.5 120\nHARMONIC_END\n"));
  const BndTideStr& hr = h.m.bnd.bnd_tide_str[1];
  ASSERT_EQ(hr.ncons, 1);
  EXPECT_FALSE(hr.tidal_corr);
  // Inside a boundary block the HARMONIC line is speed, amplitude, phase, so 28.984 degrees
  // becomes 0.50587 radians. The stand-alone HARMONIC_BEGIN cards read the same word with the
  // amplitude first.
  EXPECT_NEAR(hr.speed[1], 0.50587f, 1e-5);
  EXPECT_NEAR(hr.phase[1], 2.0944f, 1e-4);
  EXPECT_NEAR(hr.inc_angle, 1.5708f, 1e-4);

  const struct {
    const char* units;
    real amp, phase;
  } units[] = {{"PHASE_UNITS rad\n", 0.5f, 120.0f}, {"AMPLITUDE_UNITS ft\n", 0.1524f, 2.0944f},
               {"PHASE_UNITS degrees\n", 0.5f, 2.0944f}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.units);
    BndCardModel q;
    q.read(block(std::string("TIDAL_BEGIN\n") + u.units + "CONSTITUENT M2 0.5 120\nTIDAL_END\n"));
    EXPECT_NEAR(q.m.bnd.bnd_tide_str[1].amp[1], u.amp, 1e-5);
    EXPECT_NEAR(q.m.bnd.bnd_tide_str[1].phase[1], u.phase, 1e-4);
  }
  BndCardModel bad;
  // An unknown amplitude unit stops the run, so the amplitudes are never read in a unit the user
  // did not mean.
  EXPECT_TRUE(bad.stops(block("TIDAL_BEGIN\nAMPLITUDE_UNITS centimeters\nCONSTITUENT M2 0.5 120\nTIDAL_END\n")));
}

TEST(BoundaryBlocks, StationDatabase) {
  // Three header lines, then: number, name, id, latitude, longitude, 37 (phase, amplitude).
  auto station = [](int n, const char* name, int id, real lat, real lon, real a1, real a2) {
    std::string s = std::to_string(n) + " '" + name + "' " + std::to_string(id) + " " + std::to_string(lat) +
                    " " + std::to_string(lon);
    for (int j = 1; j <= 37; ++j) {
      // Column 1 is M2 and column 4 is K1. The other columns get 0.0005, small enough to be left
      // out when no constituents are listed, so the number of records depends on a1 and a2 alone:
      // Bay Head gives two, Cape Point with a zero K1 gives one.
      const real a = j == 1 ? a1 : (j == 4 ? a2 : 0.0005f);
      s += " " + std::to_string(10.0 * j) + " " + std::to_string(a);
    }
    return s + "\n";
  };
  const std::string db = "header 1\nheader 2\nheader 3\n" + station(1, "Bay Head", 101, 30.0f, -80.0f, 0.5f, 0.1f) +
                         station(2, "Cape Point", 202, 31.0f, -81.0f, 0.7f, 0.0f) +
                         station(3, "Far Away", 303, 40.0f, -70.0f, 0.9f, 0.2f);
  // The ways to pick a station, in conflict and alone. The nearest-position case lies 0.1 and 0.2
  // degrees from Cape Point but almost a degree from Bay Head in both directions. Listed
  // constituents keep the order of the request, so K1 comes first and amp[1] is 0.2.
  const struct {
    const char* name;
    std::string body;
    const char* station;
    int ncons;
    real amp1;
  } cases[] = {
      {"id beats name", "STATION_ID 202\nSTATION_NAME 'Bay Head'\n", "Cape Point", 1, 0.7f},
      {"name in another case", "STATION_NAME 'bay head'\n", "bay head", 2, 0.5f},
      {"nearest position", "LONGITUDE -80.9\nLATITUDE 30.8\n", "Cape Point", 1, 0.7f},
      {"listed constituents", "ID 303\nCONSTITUENTS 2 K1 M2\n", "Far Away", 2, 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BndCardModel t;
    std::filesystem::create_directories(t.dir + "tides");
    t.write("tides/stations.txt", db);
    // The path card has no closing slash, so one has to be put between directory and file name.
    t.read(block("TIDAL_STATION_BEGIN\nDATABASE_PATH tides\nDATABASE_NAME stations.txt\n" + c.body +
                 "TIDAL_STATION_END\n"));
    ASSERT_EQ(t.m.bnd.nbnd_tide, 1);
    const BndTideStr& r = t.m.bnd.bnd_tide_str[1];
    // A station found by name keeps the spelling of the card, here "bay head"; one found by id or
    // position takes the name from the database.
    EXPECT_EQ(r.station, c.station);
    ASSERT_EQ(r.ncons, c.ncons);
    EXPECT_FLOAT_EQ(r.amp[1], c.amp1);
    EXPECT_TRUE(r.tidal_corr);
  }
  BndCardModel t;
  t.write("stations.txt", db);
  // The database is readable, but no id, name or position says which station to use, so the run
  // has to stop.
  EXPECT_TRUE(t.stops(block("TIDAL_STATION_BEGIN\nDATABASE_FILE stations.txt\nTIDAL_STATION_END\n")));
  EXPECT_TRUE(has(t.out.str(), "ERROR: Problem reading Station Constituents"));
}

TEST(BoundaryBlocks, ParentSimulations) {
  BndCardModel t;
  t.m.hydro.time.start_jdate = 40000.0f;
  // Empty files decide what the name search finds. There is a deep.14 but no ocean.14, so the
  // second must fall back to ocean.grd.
  t.write("coarse_grid.h5", "");
  t.write("coarse.qlcards", "");
  t.write("coarse_grid.qlcards", "");
  t.write("ocean.15", "");
  t.write("ocean.grd", "");
  t.write("deep.ctl", "");
  t.write("deep.14", "");
  const std::string d = t.dir;
  // Four nested boundaries on three parents. The first block gives a control file and the second a
  // grid file, but both lead to coarse_grid.h5, so they share one parent; level-only blocks and
  // the level-with-velocity block are counted in separate lists.
  t.read(block("WSE_BEGIN\nWSE_NEST\nTIME_INTERP_ORDER 1\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE " + d +
               "coarse.qlcards\nRELATIVE_START_TIME 2 days\nPARENT_END\n") +
         block("WSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\nWSE_END\nVEL_BEGIN\nVEL_NEST\nORDER 3\nVEL_END\n"
               "PARENT_BEGIN\nGRID_FILE " + d + "coarse_grid.h5\nORDER 3\nPARENT_END\n") +
         "BOUNDARY_BEGIN\nCELLSTRING bc.h5 Strings/S#12\nWSE_BEGIN\nWSE_NEST\nOUTPUT ON\nWSE_END\n"
         "PARENT_BEGIN\nCONTROL_FILE " + d + "ocean.15\nPARENT_END\nBOUNDARY_END\n" +
         block("WSE_BEGIN\nWSE_NEST\nWSE_END\nPARENT_BEGIN\nCTL_FILE " + d + "deep.ctl\nPARENT_END\n"));
  const BndRecord& b = t.m.bnd;
  ASSERT_EQ(b.nbnd_parent, 3);
  ASSERT_EQ(b.nbnd_nest_wse, 3);
  ASSERT_EQ(b.nbnd_nest_wsevel, 1);
  const BndParentSim& p = b.bnd_parent_sim[1];
  EXPECT_EQ(p.grid_file, d + "coarse_grid.h5");
  // A later block that names the same parent overwrites what the earlier one set, including the
  // control file and the start time.
  EXPECT_EQ(p.ctl_file, d + "coarse_grid.qlcards");  // the second block's derived name
  EXPECT_EQ(p.wse_order, 3);
  EXPECT_EQ(p.vel_order, 3);
  EXPECT_TRUE(p.vel_on);
  EXPECT_EQ(p.start_hrs, -999.0f);  // the second block gave no start
  // Nested records refer to their parent by its number, counted from 1, so both kinds of record
  // point to the same entry here.
  EXPECT_EQ(b.bnd_nest_wse_str[1].parent, 1);
  EXPECT_EQ(b.bnd_nest_wsevel_str[1].parent, 1);
  // The output name ends in the string number, 1 here and 12 for the string S#12 below, which
  // keeps the files of different boundaries apart.
  EXPECT_EQ(b.bnd_nest_wsevel_str[1].wse_out_file, d + "Nest_bnd_wse1.tsd");
  EXPECT_EQ(b.bnd_parent_sim[2].grid_file, d + "ocean.grd");  // no ocean.14
  EXPECT_EQ(b.bnd_nest_wse_str[2].wse_out_file, d + "Nest_bnd_wse12.tsd");
  EXPECT_EQ(b.bnd_parent_sim[3].grid_file, d + "deep.14");
  EXPECT_EQ(b.bnd_nest_wse_str[3].parent, 3);

  // The first block of the run above, now alone. It keeps its control file and start time, which
  // shows that the changes above came from sharing the parent.
  BndCardModel r;
  r.m.hydro.time.start_jdate = 40000.0f;
  r.write("coarse_grid.h5", "");
  r.write("coarse.qlcards", "");
  r.read(block("WSE_BEGIN\nWSE_NEST\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE " + r.dir +
               "coarse.qlcards\nRELATIVE_START_TIME 2 days\nPARENT_END\n"));
  // Two days are 48 hours, and the Julian day is the model's own start plus the offset: 40000 + 2
  // = 40002. The model start therefore has to be known before the block is read.
  EXPECT_FLOAT_EQ(r.m.bnd.bnd_parent_sim[1].start_hrs, 48.0f);
  EXPECT_FLOAT_EQ(r.m.bnd.bnd_parent_sim[1].start_jday, 40002.0f);
  EXPECT_EQ(r.m.bnd.bnd_parent_sim[1].ctl_file, r.dir + "coarse.qlcards");

  const struct {
    const char* name;
    std::string body;
    const char* text;
  } errors[] = {
      {"neither file", "PARENT_BEGIN\nORDER 2\nPARENT_END\n", "ERROR: Must specify at the parent grid or control file"},
      {"control file kind", "PARENT_BEGIN\nCONTROL_FILE x.txt\nPARENT_END\n", "ERROR: Invalid Parent Control File Name:\nx.txt"},
      {"missing grid", "PARENT_BEGIN\nGRID_FILE none_grid.h5\nPARENT_END\n", "ERROR: Could not find Parent Grid File:\nnone_grid.h5"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.name);
    BndCardModel q;
    // None of the named files is written. For x.txt the message is still about the kind of name,
    // so that check comes before any search for the file.
    EXPECT_TRUE(q.stops(block("WSE_BEGIN\nWSE_NEST\nWSE_END\n" + e.body)));
    EXPECT_TRUE(has(q.out.str(), e.text)) << q.out.str();
  }
  // A nested level or velocity without a parent block (a card file cut short, or the block
  // forgotten) took parent 0 and crashed in the set-up.
  for (const std::string& body : {std::string("WSE_BEGIN\nWSE_NEST\nWSE_END\n"), std::string("VEL_BEGIN\nVEL_NEST\nVEL_END\n"),
                                  std::string("BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nWSE_BEGIN\nWSE_NEST\n")}) {
    SCOPED_TRACE(body);
    BndCardModel q;
    // The third body already opens its own boundary block and breaks off without end cards.
    // Wrapping it would add the missing end and lose the case; rfind at position 0 tests only
    // whether the text starts with the word.
    EXPECT_TRUE(q.stops(body.rfind("BOUNDARY_BEGIN", 0) == 0 ? body : block(body)));
    EXPECT_TRUE(has(q.out.str(), "ERROR: Nested boundary without a parent simulation\n"
                                 "  Give the boundary a PARENT_BEGIN block\n  Card file: "))
        << q.out.str();
  }
}

TEST(BoundaryBlocks, TidalDatabaseValues) {
  BndCardModel t;
  // The request says 3 constituents but has two names on its line, so reading goes on to the next
  // line until the count is reached.
  t.read(block("WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_ADJUSTMENT OFF\nWSE_END\n"
               "TIDAL_DATABASE_BEGIN\nNAME LEPROVOST_X\nPATH C:/tides\nCONSTITUENTS 3 M2 S2\nK1\n"
               "SMOOTHING_WIDTH 5\nTIDAL_DATABASE_END\n"));
  ASSERT_EQ(t.m.bnd.nbnd_tdb_wse, 1);
  const BndTdbWseStr& r = t.m.bnd.bnd_tdb_wse_str[1];
  // Only the first ten characters of the name are kept, which drops the final X. The path gets a
  // closing slash, so a file name can be added to it directly.
  EXPECT_EQ(r.tdb_name, "LEPROVOST_");
  EXPECT_EQ(r.tdb_path, "C:/tides/");
  ASSERT_EQ(r.nreq, 3);
  EXPECT_EQ(r.req_name[3], "K1");
  EXPECT_EQ(r.space_width, 6);
  // No iteration card was given, so the marker -999 remains and the width alone is changed, from 5
  // to an even 6.
  EXPECT_EQ(r.space_iter, -999);
  EXPECT_FALSE(r.forcing_corr);
  EXPECT_EQ(r.proj.hdatum, HorizDatum::local);
}

TEST(BoundaryBlocks, StartDateAfterTheBoundaryInputWarns) {
  BndCardModel t;
  t.m.hydro.time.start_date = {2010, 1, 1, 0, 0, 0};
  t.read(block("TIDAL_BEGIN\nCONSTITUENT M2 0.5 0\nTIDAL_END\n"));
  // First run with the date unchanged: using the start date is no reason to warn, only a later
  // change to it is. This check has to come first, because the console text accumulates.
  bnd_check_start_dates(t.m);
  EXPECT_FALSE(has(t.out.str(), "Start date card read after boundary input that used it"));
  t.m.hydro.time.start_date = {2014, 1, 1, 0, 0, 0};
  // The date now differs from the one the tidal record was built with, as happens when a start
  // date card follows the boundary block.
  bnd_check_start_dates(t.m);
  EXPECT_TRUE(has(t.out.str(), "WARNING: Start date card read after boundary input that used it"));
}

}  // namespace
}  // namespace qel
