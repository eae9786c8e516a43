// Tests of the 2dm mesh reader: counts, numbering of segment and wall ghosts, neighbour
// and backward-face tables, node-to-cell table, refusals of bad input and the dumps.
#include <gtest/gtest.h>

#include <cmath>

#include "core/diag.h"
#include "mesh_case.h"

namespace qel {
namespace {

using meshtest::MeshCase;
using meshtest::mesh_text;
using meshtest::Node;

// An unreadable file gives an empty string here, not an error, so a missing data file shows up
// later, in whatever uses the text.
std::string golden(const std::string& name) {
  std::ifstream f(std::string(QEL_TEST_DATA) + "/" + name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Cell 1 has corners 1 2 3 and cell 2 has corners 1 3 4, so the diagonal between nodes 1 and 3 is
// the one interior face and the four sides of the outline are walls.
TEST(Mesh2dmRead, TwoTrianglesGetNeighboursBackFacesAndWallGhosts) {
  MeshCase c;
  c.read(meshtest::kTwoTriangles);
  const GridRecord& g = c.m.grid;
  EXPECT_EQ(g.igridtype, GridType::unstructured);
  EXPECT_EQ(g.ncells, 2);
  EXPECT_EQ(g.ncells_poly, 2);
  EXPECT_EQ(g.nnodes, 4);
  EXPECT_EQ(g.ncells_full, 4);
  EXPECT_EQ(g.nmaxfaces, 3);
  EXPECT_EQ(g.nmaxcells_node, 8);
  // Two triangles have 6 faces; the diagonal takes 2 of them, leaving 4 wall ghosts, so 2 + 4 = 6.
  // This is an ASSERT because the loop below indexes ghosts up to 6.
  ASSERT_EQ(g.ncells_total, 6);
  // The shared face: face 3 of cell 1 (node 3 to 1) and face 1 of cell 2 (node 1 to 3).
  EXPECT_EQ(g.cell2cell(1, 3), 2);
  EXPECT_EQ(g.cell2cell(2, 1), 1);
  // kback(i, k) is the face under which the neighbour lists cell i, so following cell2cell and
  // then kback has to lead back: cell 1 face 3 gives cell 2, whose face 1 gives cell 1.
  EXPECT_EQ(g.kback(1, 3), 1);
  EXPECT_EQ(g.kback(2, 1), 3);
  // Wall ghosts in (cell, face) order: (1,1) (1,2) (2,2) (2,3).
  const int owner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 3}};
  // Face k runs from corner k to the next corner and the last face wraps round: face 3 of cell 2
  // (1 3 4) goes from node 4 to node 1.
  const int nodes[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
  for (int j = 0; j < 4; ++j) {
    // Ghosts are numbered on from the active cells, so with two cells the first wall ghost is 3.
    const int gh = 3 + j;
    SCOPED_TRACE("ghost " + std::to_string(gh));
    EXPECT_EQ(g.ncface[gh], 1);
    EXPECT_EQ(g.cell2cell(owner[j][0], owner[j][1]), gh);
    EXPECT_EQ(g.cell2cell(gh, 1), owner[j][0]);
    // The second neighbour entry of a wall ghost is 0. A nodestring ghost repeats its cell there
    // instead, which tells the two kinds apart.
    EXPECT_EQ(g.cell2cell(gh, 2), 0);
    // The ghost keeps the face number of its owner, while the owner points back to face 1, the
    // ghost's single face.
    EXPECT_EQ(g.kback(gh, 1), owner[j][1]);
    EXPECT_EQ(g.kback(owner[j][0], owner[j][1]), 1);
    EXPECT_EQ(g.cell2node(gh, 1), nodes[j][0]);
    EXPECT_EQ(g.cell2node(gh, 2), nodes[j][1]);
  }
  // Node 1 is met by both cells and the ghosts of faces (1,2) and (4,1), in cell order.
  ASSERT_EQ(g.nncell[1], 4);
  EXPECT_EQ(g.node2cell(1, 1), 1);
  EXPECT_EQ(g.node2cell(1, 2), 2);
  EXPECT_EQ(g.node2cell(1, 3), 3);
  // Ghost 6 lies on the face from node 4 to node 1. Ghosts 4 and 5 cover faces 2-3 and 3-4, do not
  // touch node 1 and so are missing from its list.
  EXPECT_EQ(g.node2cell(1, 4), 6);
  EXPECT_EQ(g.nnodestrings, 0);
}

TEST(Mesh2dmRead, LargestFaceCountFollowsTheElementCards) {
  // Nodes 5 and 6 are used by the quadrilateral alone; in the first case they belong to no element
  // and the mesh must still be read.
  const std::vector<Node> nodes = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {2, 0, 1}, {2, 1, 1}};
  struct Case {
    const char* name;
    std::vector<std::vector<int>> cells;
    int nmaxfaces;
  } cases[] = {
      {"triangles only", {{1, 2, 3}, {1, 3, 4}}, 3},
      {"a quadrilateral among triangles", {{1, 2, 3}, {1, 3, 4}, {2, 5, 6, 3}}, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MeshCase c;
    c.read(mesh_text(nodes, k.cells));
    EXPECT_EQ(c.m.grid.nmaxfaces, k.nmaxfaces);
    // The table is as wide as the largest face count, so one quadrilateral widens the rows of the
    // triangles too.
    EXPECT_EQ(c.m.grid.cell2cell.size2(), k.nmaxfaces);
    EXPECT_EQ(c.m.grid.ncells, static_cast<int>(k.cells.size()));
  }
}

// Two of the extra cards merely begin like E3T and ND. Matching on the prefix would raise the
// counts to 3 cells and 5 nodes, so the whole card word has to be compared.
TEST(Mesh2dmRead, OtherCardsAreSkippedAndLineEndsMayCarryCarriageReturns) {
  MeshCase c;
  std::string text = std::string("MESHNAME \"basin\"\nE3TANDMORE 3 1 2 4\nNDXXXXXXXXXX 5 0 0 0\n") +
                     meshtest::kTwoTriangles + "BEGPARAMDEF\n";
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  c.read(crlf);
  EXPECT_EQ(c.m.grid.ncells, 2);
  EXPECT_EQ(c.m.grid.nnodes, 4);
  EXPECT_EQ(c.m.grid.ncells_total, 6);
  // The depth is the last item of a node line and so stands right before the carriage return; it
  // must still be read as 1 and stored with its sign changed.
  EXPECT_EQ(c.m.grid.znode[4], -1.0f);
}

TEST(Mesh2dmRead, NodeCardStoresCoordinatesAndBedElevation) {
  MeshCase c;
  std::string text = "E3T 1 1 2 3\n";
  // Node 3 off the line of 1 and 2: the element is a triangle.
  for (int i = 1; i <= 6; ++i)
    text += "ND " + std::to_string(i) + " " + std::to_string(i) + (i == 3 ? ".0 1.0 1.0\n" : ".0 0.0 1.0\n");
  // Node 7 is a corner of no element, yet its values are kept. The third number is a depth,
  // positive downwards, so 5.5 becomes a bed elevation of -5.5.
  text += "ND 7 100.0 200.0 5.5\n";
  c.read(text);
  const GridRecord& g = c.m.grid;
  ASSERT_EQ(g.nnodes, 7);
  EXPECT_EQ(g.xnode[7], 100.0f);
  EXPECT_EQ(g.ynode[7], 200.0f);
  EXPECT_EQ(g.znode[7], -5.5f);
}

// Strip of three unit quadrilaterals; the bottom nodes are numbered 3 4 5 6 from west to
// east, the top nodes 1 2 7 8.
const char* kQuadStrip =
    "MESH2D\n"
    "E4Q 1 3 4 2 1 1\n"
    "E4Q 2 4 5 7 2 1\n"
    "E4Q 3 5 6 8 7 1\n"
    "ND 1 0.0 1.0 2.0\n"
    "ND 2 1.0 1.0 2.0\n"
    "ND 3 0.0 0.0 2.0\n"
    "ND 4 1.0 0.0 2.0\n"
    "ND 5 2.0 0.0 2.0\n"
    "ND 6 3.0 0.0 2.0\n"
    "ND 7 2.0 1.0 2.0\n"
    "ND 8 3.0 1.0 2.0\n";

// The minus sign on the last id marks the end of the string and is taken off before storing, so -6
// is kept as node 6. Four nodes make three segments, each with its own ghost.
TEST(Mesh2dmRead, NodestringMakesSegmentGhostsBeforeWallGhosts) {
  MeshCase c;
  c.read(std::string(kQuadStrip) + "NS 3 4 5 -6\n");
  const GridRecord& g = c.m.grid;
  ASSERT_EQ(g.nnodestrings, 1);
  const NodestringRec& ns = g.nodestrings[1];
  EXPECT_EQ(ns.nnodes, 4);
  EXPECT_EQ(ns.nsegments, 3);
  ASSERT_EQ(ns.nodes.size(), 4);
  EXPECT_EQ(ns.nodes[1], 3);
  EXPECT_EQ(ns.nodes[2], 4);
  EXPECT_EQ(ns.nodes[3], 5);
  EXPECT_EQ(ns.nodes[4], 6);
  EXPECT_EQ(ns.seg_list1.size(), 3);
  EXPECT_EQ(ns.seg_list2.size(), 3);
  // Segment ghosts 4, 5, 6 on the south faces (face 1) of cells 1, 2, 3.
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE("segment " + std::to_string(j));
    const int gh = 3 + j;
    EXPECT_EQ(g.ncface[gh], 1);
    EXPECT_EQ(g.cell2node(gh, 1), ns.nodes[j]);
    EXPECT_EQ(g.cell2node(gh, 2), ns.nodes[j + 1]);
    EXPECT_EQ(g.cell2cell(j, 1), gh);
    EXPECT_EQ(g.cell2cell(gh, 1), j);
    EXPECT_EQ(g.cell2cell(gh, 2), j);
    // The string runs along the bottom, and each element card starts with its two bottom nodes, so
    // the face behind every segment is face 1.
    EXPECT_EQ(g.kback(gh, 1), 1);
  }
  // The five other boundary faces get wall ghosts 7..11, in cell and face order.
  ASSERT_EQ(g.ncells_total, 11);
  // Three quadrilaterals have 12 faces; two shared sides use up 4, and the string covers 3 of the
  // other 8. Faces run south, east, north, west, so cell 1 has its north and west faces left, cell
  // 2 its north face, cell 3 its east and north faces.
  EXPECT_EQ(g.cell2cell(1, 3), 7);
  EXPECT_EQ(g.cell2cell(1, 4), 8);
  EXPECT_EQ(g.cell2cell(2, 3), 9);
  EXPECT_EQ(g.cell2cell(3, 2), 10);
  EXPECT_EQ(g.cell2cell(3, 3), 11);
}

TEST(Mesh2dmRead, NodestringsRunTenIdsToALine) {
  // Eleven quadrilaterals along a row: 12 bottom nodes 1..12, top nodes 13..24.
  std::vector<Node> nodes;
  for (int i = 0; i < 12; ++i) nodes.push_back({double(i), 0.0, 1.0});
  for (int i = 0; i < 12; ++i) nodes.push_back({double(i), 1.0, 1.0});
  std::vector<std::vector<int>> cells;
  // Corners go south-west, south-east, north-east, north-west, which makes face 1 the south side:
  // cell 1 is 1 2 14 13.
  for (int i = 1; i <= 11; ++i) cells.push_back({i, i + 1, i + 13, i + 12});
  std::vector<int> bottom;
  for (int i = 1; i <= 12; ++i) bottom.push_back(i);

  {
    SCOPED_TRACE("12 nodes over two NS lines");
    MeshCase c;
    const std::string text = mesh_text(nodes, cells, {bottom});
    // Checks that the helper really breaks the line after ten ids; otherwise the read below would
    // not exercise the continuation line.
    ASSERT_NE(text.find("NS 1 2 3 4 5 6 7 8 9 10\nNS 11 -12\n"), std::string::npos);
    c.read(text);
    const GridRecord& g = c.m.grid;
    ASSERT_EQ(g.nnodestrings, 1);
    EXPECT_EQ(g.nodestrings[1].nnodes, 12);
    EXPECT_EQ(g.nodestrings[1].nodes[12], 12);
    for (int j = 1; j <= 11; ++j) {
      EXPECT_EQ(g.cell2cell(j, 1), 11 + j) << "cell " << j;
      EXPECT_EQ(g.cell2cell(11 + j, 1), j);
    }
    // 2 * 11 + 2 boundary faces, 11 of them under the string.
    EXPECT_EQ(g.ncells_total, 11 + 11 + 13);
    EXPECT_EQ(g.cell2cell(1, 3), 23);  // wall ghosts follow: cell 1's north, then west face
    EXPECT_EQ(g.cell2cell(1, 4), 24);
  }
  {
    SCOPED_TRACE("a tenth id that is negative ends the string on its first line");
    MeshCase c;
    // A full line of ten ids does not by itself call for a continuation: the negative tenth id
    // closes the string, and the next NS line starts a new one. Node 10 may end one string and
    // begin the other.
    c.read(mesh_text(nodes, cells) + "NS 1 2 3 4 5 6 7 8 9 -10\nNS 10 11 -12\n");
    const GridRecord& g = c.m.grid;
    ASSERT_EQ(g.nnodestrings, 2);
    EXPECT_EQ(g.nodestrings[1].nnodes, 10);
    EXPECT_EQ(g.nodestrings[2].nnodes, 3);
    EXPECT_EQ(g.nodestrings[2].nodes[1], 10);
    // Segment ghosts are numbered through all strings in turn: 11 cells, then the 9 segments of
    // the first string (ghosts 12 to 20), so the first segment of the second string, under cell
    // 10, is ghost 21.
    EXPECT_EQ(g.cell2cell(10, 1), 11 + 9 + 1);
  }
}

TEST(Mesh2dmRead, ElementCardsWithoutCornersAreRefused) {
  for (const char* card : {"E4R", "E5J"}) {
    SCOPED_TRACE(card);
    MeshCase c;
    const std::string text = std::string(meshtest::kTwoTriangles) + card + " 3 1 2 3 4\n";
    EXPECT_THROW(c.read(text), RunStop);
    EXPECT_NE(c.out.str().find(std::string("ERROR: Unsupported element card ") + card + " in 2dm file: "),
              std::string::npos);
    EXPECT_NE(c.out.str().find(std::string("  Line 8: ") + card + " 3 1 2 3 4"), std::string::npos);
  }
}

TEST(Mesh2dmRead, BadInputStopsNamingTheFileLineAndValue) {
  const std::string base = meshtest::kTwoTriangles;  // 7 lines
  std::string long_string;
  for (int l = 0; l < 101; ++l) {
    long_string += "NS";
    for (int j = 1; j <= 10; ++j) long_string += " " + std::to_string(1 + (l * 10 + j) % 4);
    long_string += "\n";
  }
  // The limits in the messages come from counting the cards of the whole file, the faulty one
  // included: a bad third E3T gives 3 cells, a bad fifth ND gives 5 nodes. A nodestring id past
  // the last node is reported by string number and without its minus sign, whereas 0 and the most
  // negative integer are reported with their line.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expect;
  } cases[] = {
      {"element values that are no numbers", base + "E3T 3 1 2 x\n",
       {"ERROR: Could not read element of 2dm file: ", "  Line 8: E3T 3 1 2 x"}},
      {"element card with too few nodes", "E3T 1 1 2\n" + base.substr(7),
       {"ERROR: Could not read element of 2dm file: ", "  Line 1: E3T 1 1 2"}},
      {"cell id beyond the cells", base + "E3T 7 1 2 3\n",
       {"ERROR: Cell id out of range in 2dm file: ", "  Cell: 7", "  Number of cells: 3"}},
      {"node id beyond the nodes on an element", base + "E3T 3 1 2 9\n",
       {"ERROR: Node id out of range in 2dm file: ", "  Line 8: E3T 3 1 2 9", "  Node: 9",
        "  Number of nodes: 4"}},
      {"node card with an id beyond the nodes", base + "ND 9 0 0 0\n",
       {"ERROR: Node id out of range in 2dm file: ", "  Node: 9", "  Number of nodes: 5"}},
      {"node card that cannot be read", base + "ND 5 0.0 abc 1.0\n",
       {"ERROR: Could not read node of 2dm file: ", "  Line 8: ND 5 0.0 abc 1.0"}},
      {"node depth that is no finite number", base + "ND 5 0.0 1.0 nan\n",
       {"ERROR: Could not read node of 2dm file: ", "  Line 8: ND 5 0.0 1.0 nan",
        "  Coordinates and depth must be finite numbers"}},
      {"node coordinate that is no finite number", base + "ND 5 inf 1.0 2.0\n",
       {"ERROR: Could not read node of 2dm file: ", "  Line 8: ND 5 inf 1.0 2.0"}},
      // An empty item is a missing value: the depth would otherwise stay 0.
      {"node line with an empty item", base + "ND 5 100.000 100.000,,\n",
       {"ERROR: Could not read node of 2dm file: ", "  Line 8: ND 5 100.000 100.000,,", "  An item is empty"}},
      {"element line with an empty node", base + "E3T 3 1,,3\n",
       {"ERROR: Could not read element of 2dm file: ", "  Line 8: E3T 3 1,,3", "  An item is empty"}},
      // Refused before its sign is taken off (the negation would overflow).
      {"nodestring id of the most negative integer", base + "NS 1 -2147483648\n",
       {"ERROR: Node id out of range in nodestring of 2dm file: ", "  Line 8: NS 1 -2147483648",
        "  Node: -2147483648"}},
      {"nodestring id 0", base + "NS 1 0 -2\n",
       {"ERROR: Node id out of range in nodestring of 2dm file: ", "  Line 8: NS 1 0 -2", "  Node: 0"}},
      {"nodestring node beyond the nodes", base + "NS 1 -9\n",
       {"ERROR: Node id out of range in nodestring of 2dm file:\n", "  Nodestring: 1", "  Node: 9"}},
      {"nodestring of more than 1000 nodes", base + long_string,
       {"ERROR: Nodestring of more than 1000 nodes in 2dm file: ", "  Line 108: NS"}},
      {"nodestring cut off by the end of the file", base + "NS 1 2 3 4 1 2 3 4 1 2\n",
       {"ERROR: Nodestring not ended by a negative node id in 2dm file: ",
        "  The file ends inside the nodestring"}},
      {"short nodestring line that does not end it", base + "NS 1 2\nNS 3 -4\n",
       {"ERROR: Nodestring not ended by a negative node id in 2dm file: ", "  Line 8: NS 1 2"}},
      {"continuation that is no NS line", base + "NS 1 2 3 4 1 2 3 4 1 2\nE3T 3 1 2 3\n",
       {"ERROR: Nodestring not ended by a negative node id in 2dm file: ",
        "  Expected an NS line continuing the nodestring"}},
      {"no elements", "MESH2D\nND 1 0 0 0\n", {"ERROR: No E3T or E4Q elements found in 2dm file:\n"}},
      {"cell id given twice", base + "E3T 2 1 2 4\n",
       {"ERROR: Cell id given twice in 2dm file: ", "  Line 8: E3T 2 1 2 4", "  Cell: 2"}},
      {"node id given twice", base + "ND 3 5 5 5\n",
       {"ERROR: Node id given twice in 2dm file: ", "  Line 8: ND 3 5 5 5", "  Node: 3"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MeshCase c;
    // The file is written separately and the reader called directly because the path is needed
    // afterwards, to check that the message names it.
    const std::string file = c.write(k.text);
    EXPECT_THROW(read_2dm_grid(c.m.diag, c.m.grid, c.m.run, c.m.out, file), RunStop);
    const std::string out = c.out.str();
    for (const std::string& e : k.expect) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
    EXPECT_NE(out.find(file), std::string::npos) << out;
  }
  {
    SCOPED_TRACE("missing file");
    MeshCase c;
    EXPECT_THROW(read_2dm_grid(c.m.diag, c.m.grid, c.m.run, c.m.out, c.path("none.2dm")), RunStop);
    EXPECT_NE(c.out.str().find("ERROR: Could not open 2dm file:\n" + c.path("none.2dm")),
              std::string::npos)
        << c.out.str();
  }
}

// Node 1 is inside the fan and touches no wall, so its count of 9 comes from the triangles alone,
// one more than the 8 cells a node may have.
TEST(Mesh2dmRead, NodeSharedByNineCellsStops) {
  // Fan of nine triangles around node 1.
  std::vector<Node> nodes = {{0, 0, 1}};
  for (int j = 0; j < 9; ++j) {
    const double a = 2.0 * 3.14159265358979 * j / 9.0;
    nodes.push_back({std::cos(a), std::sin(a), 1.0});
  }
  std::vector<std::vector<int>> cells;
  // The remainder closes the fan: the last triangle (j = 8) joins rim node 10 to rim node 2.
  for (int j = 0; j < 9; ++j) cells.push_back({1, 2 + j, 2 + (j + 1) % 9});
  MeshCase c;
  EXPECT_THROW(c.read(mesh_text(nodes, cells)), RunStop);
  EXPECT_NE(c.out.str().find("ERROR: Problem calculating node to cell connectivity\n"
                             "  Node:                           1\n"
                             "  Neighboring cells:              9\n"
                             "  Maximum # of neighboring cells: 8\n"),
            std::string::npos)
      << c.out.str();
}

// Nodes 1 and 3 span the diagonal, where both sides are already taken by cells. The segment still
// gets ghost 3, the first number after the two cells, and that ghost is the neighbour named in the
// message.
TEST(Mesh2dmRead, NodestringAlongAnInteriorFaceStops) {
  MeshCase c;
  EXPECT_THROW(c.read(std::string(meshtest::kTwoTriangles) + "NS 1 -3\n"), RunStop);
  EXPECT_NE(c.out.str().find("ERROR: Problem calculating backwards cell to cell connectivity\n"
                             "  Cell: 1\n"
                             "  Neighbor: 3\n"),
            std::string::npos)
      << c.out.str();
}

TEST(Mesh2dmRead, NodesOutOfOrderPauseAndAreStoredUnderTheirIds) {
  const std::string text =
      "E3T 1 1 2 3\n"
      "ND 1 0.0 0.0 1.0\n"
      "ND 3 0.0 1.0 3.0\n"
      "ND 2 1.0 0.0 2.0\n";
  // Two cards are out of order, so there are two pauses and two line ends to answer them. With no
  // input at all the reader must carry on too, with the same output and result.
  for (const char* answer : {"\n\n", ""}) {
    SCOPED_TRACE(*answer ? "answered" : "end of console input");
    MeshCase c;
    c.in.str(answer);
    c.read(text);
    // Each line shows the id read and then the id expected at that position: node 3 comes second,
    // node 2 comes third.
    EXPECT_EQ(c.out.str(),
              "           3           2\n"
              "           2           3\n");
    EXPECT_EQ(c.m.grid.znode[2], -2.0f);
    EXPECT_EQ(c.m.grid.znode[3], -3.0f);
    EXPECT_EQ(c.m.grid.xnode[2], 1.0f);
  }
}

TEST(Mesh2dmRead, DumpsHaveTheirLayouts) {
  MeshCase c;
  // The switches have to be set before the read, since the dumps are written during it.
  c.m.out.cell_to_node_output = true;
  c.m.out.cell_to_cell_output = true;
  c.m.out.node_to_cell_output = true;
  c.read(golden("mesh_two_triangles.2dm"));
  for (const char* suffix : {"cell2node", "cell2cell", "node2cell"}) {
    SCOPED_TRACE(suffix);
    EXPECT_EQ(c.file_text(std::string("mesh_") + suffix + ".txt"),
              golden(std::string("mesh_two_triangles_") + suffix + ".txt"));
  }
}

// No switch is touched here, so this also fixes that the three dumps are off by default.
TEST(Mesh2dmRead, DumpsAreNotWrittenWhenSwitchedOff) {
  MeshCase c;
  c.read(meshtest::kTwoTriangles);
  for (const char* name : {"mesh_cell2node.txt", "mesh_cell2cell.txt", "mesh_node2cell.txt"})
    EXPECT_FALSE(std::filesystem::exists(c.path(name))) << name;
}

}  // namespace
}  // namespace qel
