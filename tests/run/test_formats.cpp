// The examples of docs/formats.md: every code block that names a file is written into a
// folder as the page shows it, and the commands of the page's "examples" block are run
// there as a user runs them. An input format the program stops reading, or an example
// that stops matching its reader, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "records/model.h"
#include "run/entry.h"
#include "python_run.h"
#include "test_entry_support.h"

using namespace qel;
using namespace qel::testing;
using qel::testsupport::run_python;

namespace {

namespace fs = std::filesystem;

struct Block {
  std::string lang, name, text;
};

// The fenced blocks of a Markdown page whose opening line gives a language and a name.
std::vector<Block> named_blocks(const std::string& page) {
  std::vector<Block> blocks;
  std::istringstream in(page);
  std::string line;
  Block* open = nullptr;
  bool fenced = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (fenced) {
        fenced = false;
        open = nullptr;
        continue;
      }
      fenced = true;
      std::istringstream info(line.substr(3));
      Block b;
      if (info >> b.lang >> b.name) {
        blocks.push_back(b);
        open = &blocks.back();
      }
      continue;
    }
    if (open) open->text += line + "\n";
  }
  return blocks;
}

// The page `name` of docs/.
std::string doc_page(const std::string& name) { return read_file(fs::path(QEL_SOURCE_DIR) / "docs" / name); }

// The text of the block named `name` of a page (empty when there is none).
std::string block_text(const std::string& page, const std::string& name) {
  for (const Block& b : named_blocks(page))
    if (b.name == name) return b.text;
  return {};
}

// Numbered points "k x y" of a text, from the line after `after` (from the start when
// empty) to a line that is not a point.
std::map<int, std::pair<double, double>> points(const std::string& text, const std::string& after = "") {
  std::map<int, std::pair<double, double>> p;
  std::istringstream in(text);
  std::string line;
  bool on = after.empty();
  while (std::getline(in, line)) {
    if (!on) {
      on = line.rfind(after, 0) == 0;
      continue;
    }
    std::istringstream l(line);
    int k = 0;
    double x = 0, y = 0;
    if (!(l >> k >> x >> y)) break;
    p[k] = {x, y};
  }
  return p;
}

// Whether the text of a run's input names a file that is not there and that a script of
// the page writes (its name quoted in the script): that run needs the script to have run.
bool needs_script_output(const std::string& input, const std::vector<Block>& blocks) {
  std::istringstream words(input);
  for (std::string w; words >> w;) {
    if (fs::exists(w)) continue;
    for (const Block& b : blocks)
      if (b.lang == "python" && b.text.find('"' + w + '"') != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(FormatExamples, EveryExampleIsReadByTheProgram) {
  const std::string page = doc_page("formats.md");
  const std::vector<Block> blocks = named_blocks(page);
  ScopedTempDir tmp;
  std::vector<std::string> commands, files;
  for (const Block& b : blocks) {
    if (b.lang == "sh" && b.name == "examples") {
      std::istringstream s(b.text);
      for (std::string l; std::getline(s, l);)
        if (!l.empty()) commands.push_back(l);
      continue;
    }
    write_file(b.name, b.text);
    files.push_back(b.name);
  }
  ASSERT_GE(commands.size(), 2u);

  // Each command runs to its end; the console text of each run is kept. Without Python's
  // modules the scripts, and the runs that read what they write, are left out.
  const bool python = testsupport::python_has_modules();
  std::map<std::string, std::string> console;  // by the run's input file
  std::vector<std::string> run_inputs;
  for (const std::string& c : commands) {
    SCOPED_TRACE(c);
    std::istringstream s(c);
    std::string program, input;
    s >> program >> input;
    ASSERT_TRUE(fs::exists(input)) << "the page shows no block named " << input;
    run_inputs.push_back(input);
    if (!python && (program == "python3" || needs_script_output(read_file(input), blocks))) {
      std::cout << "[  SKIPPED ] " << c << ": " << testsupport::kNoPythonModules << "\n";
      continue;
    }
    if (program == "python3") {
      EXPECT_EQ(run_python({input}), 0);
      continue;
    }
    ASSERT_EQ(program, "qel");
    ConsoleModel cm;
    EXPECT_EQ(cm.run_program({input}), 0) << cm.out.str();
    EXPECT_EQ(cm.out.str().find("ERROR"), std::string::npos) << cm.out.str();
    console[input] = cm.out.str();
  }

  // Every other example is a file some run read: the summaries name it, or a simulation
  // file run names it.
  std::string consoles, sims;
  for (const auto& [input, text] : console) consoles += text;
  for (const Block& b : blocks)
    if (b.name.size() > 4 && b.name.substr(b.name.size() - 4) == ".sim") sims += b.text;
  for (const std::string& f : files) {
    if (std::find(run_inputs.begin(), run_inputs.end(), f) != run_inputs.end()) continue;
    EXPECT_TRUE(consoles.find(f) != std::string::npos || sims.find(f) != std::string::npos)
        << f << " is shown but no run reads it";
  }

  // What each run made of them: lines of its console and the files it wrote.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expect = {
      {"bay.qlcards",
       {"  Grid File:                    bay.cart\n", "  Active cells:                     31\n",
        "      Water Level Data File:    sea_level.tsd\n", "        Data File:              river.xys\n",
        "  Wind Speed:                   wind_speed.xys\n", "  Wind Direction:               wind_dir.xys\n",
        "bay_wse.h5", "bay_vel.h5"}},
      {"bay_tide.qlcards",
       {"       1  M2     28.98410    0.500      0.00", "       3  K1     15.04107    0.100    120.00"}},
      {"refined.qlcards", {"  Active cells:                      3\n    Total cells are"}},
      {"bay_mesh.qlcards",
       {"  Grid File:                    bay.2dm\n", "  Active cells:                      4\n", "bay_mesh_wse.h5"}},
      {"bay_salt.qlcards",
       {"      Cellstring File:          bay_bnd.h5\n", "Salinity Transport:             ON\n", "bay_salt_salt.h5"}},
      {"waves.sim", {"waves_out.h5"}},
      {"fields.sim",
       {" *** wind FILE FOUND ***\n", " *** FrflFile Found ***\n", " *** BrflFile FOUND ***\n",
        " *** MudFile Found ***\n", " *** FricFile FOUND ***\n", " Current Index = 1.0\n", " Wind Index = 1.0\n",
        "fields_out.h5"}},
  };
  for (const auto& [input, lines] : expect) {
    SCOPED_TRACE(input);
    ASSERT_NE(std::find(run_inputs.begin(), run_inputs.end(), input), run_inputs.end()) << "the page runs no " << input;
    if (console.count(input) == 0) continue;  // left out above
    for (const std::string& l : lines) {
      if (l.size() > 3 && l.substr(l.size() - 3) == ".h5")
        EXPECT_TRUE(fs::exists(l)) << l;
      else
        EXPECT_NE(console[input].find(l), std::string::npos) << l << "\n---\n" << console[input];
    }
  }
}

// The cell coordinates docs/results.md's script gives for a grid are those the program
// writes beside its ASCII datasets (a .xy file of the active cells): a turned Cartesian
// grid and a placed telescoping grid.
TEST(ResultExamples, CellCoordinatesAreThoseTheProgramWrites) {
  if (!testsupport::python_has_modules()) GTEST_SKIP() << testsupport::kNoPythonModules;
  const std::string formats = doc_page("formats.md");
  ScopedTempDir tmp;
  write_file("grid_coordinates.py", block_text(doc_page("results.md"), "grid_coordinates.py"));
  std::string cart = block_text(formats, "bay.cart");
  const std::string level = "GRID_ANGLE           0.0 deg";
  ASSERT_NE(cart.find(level), std::string::npos);
  cart.replace(cart.find(level), level.size(), "GRID_ANGLE           30.0 deg");
  write_file("turned.cart", cart);
  write_file("refined.tel", block_text(formats, "refined.tel"));
  struct Case {
    std::string grid_card;
    std::vector<std::string> script_args;
    std::string xy;
    int nactive;
  };
  const std::vector<Case> cases = {
      {"GRID_FILE turned.cart\n", {"turned.cart"}, "turned.xy", 31},
      {"TELESCOPING refined.tel\nGRID_ORIGIN_X 500.0\nGRID_ORIGIN_Y 700.0\nGRID_ANGLE 45.0\n",
       {"refined.tel", "500", "700", "45"}, "placed.xy", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xy);
    const std::string stem = c.xy.substr(0, c.xy.size() - 3);
    write_file(stem + ".qlcards", c.grid_card + "HYDRO_TIMESTEP 60 s\nDURATION_RUN 0.02 hrs\nGLOBAL_SUPER_FILES ON\n"
                                                "END_PARAMETERS\n");
    ConsoleModel cm;
    ASSERT_EQ(cm.run_program({stem + ".qlcards"}), 0) << cm.out.str();
    std::vector<std::string> args = {"grid_coordinates.py"};
    args.insert(args.end(), c.script_args.begin(), c.script_args.end());
    ASSERT_EQ(run_python(args, "centres.txt"), 0);
    const auto program = points(read_file(c.xy), "IXY");
    const auto script = points(read_file("centres.txt"));
    ASSERT_EQ(program.size(), static_cast<std::size_t>(c.nactive)) << read_file(c.xy);
    // Every cell of these grids is active but cell 32 of the Cartesian one: the active
    // numbers are the full-grid numbers.
    for (const auto& [k, xy] : program) {
      SCOPED_TRACE(k);
      ASSERT_EQ(script.count(k), 1u);
      EXPECT_NEAR(script.at(k).first, xy.first, 1e-3);
      EXPECT_NEAR(script.at(k).second, xy.second, 1e-3);
    }
  }
}
