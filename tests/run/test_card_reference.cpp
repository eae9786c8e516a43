// The card reference: docs/cards.md as committed is the one the card tables give, and every
// row of every table says what its card is.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/choices.h"
#include "console_model.h"
#include "records/model.h"
#include "run/card_reference.h"
#include "run/flow_driver.h"
#include "steering/steering.h"

namespace qel {
namespace {

TEST(CardReference, CommittedFileIsCurrent) {
  std::ifstream f(std::string(QEL_SOURCE_DIR) + "/docs/cards.md", std::ios::binary);
  ASSERT_TRUE(f) << "docs/cards.md is missing: build the target card_reference";
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_TRUE(s.str() == flow_card_reference_markdown())
      << "docs/cards.md is not the one the card tables give: build the target card_reference";
}

TEST(CardReference, EveryRowIsDescribed) {
  for (const CardRefSection& s : flow_card_reference()) {
    SCOPED_TRACE(std::string(s.title));
    EXPECT_FALSE(s.rows.empty());
    for (const CardRefRow& r : s.rows) {
      ASSERT_FALSE(r.names.empty());
      SCOPED_TRACE(std::string(r.names[0]));
      EXPECT_FALSE(r.doc.text.empty());
      if (r.doc.range) {
        EXPECT_TRUE(r.doc.kind == CardKind::number || r.doc.kind == CardKind::integer);
      }
    }
  }
}

// A name in two modules would reach only the first module the card loop offers it to; two
// names that agree in the 37 characters the loop keeps would reach the same row.
TEST(CardReference, EveryNameReachesOneRow) {
  std::map<std::string, std::vector<std::string>> where;
  for (const CardRefSection& s : flow_card_reference())
    if (s.block.empty())
      for (const CardRefRow& r : s.rows)
        for (std::string_view n : r.names) where[std::string(n.substr(0, 37))].push_back(std::string(s.title));
  for (const auto& [name, sections] : where) {
    SCOPED_TRACE(name);
    // END closes the boundary blocks and the observation-cell lists; the boundaries take it.
    if (name == "END") {
      EXPECT_EQ(sections, (std::vector<std::string>{"Boundaries", "Observation cells"}));
      continue;
    }
    EXPECT_EQ(sections.size(), 1u);
  }
  // Both readers of the steering cards ask the same table.
  for (const CardRefSection& s : flow_card_reference()) {
    if (s.title != "Steering") continue;
    for (const CardRefRow& r : s.rows)
      for (std::string_view n : r.names) EXPECT_TRUE(is_steering_card(n)) << n;
  }
}

// A block's cards are read by the block's own reader: each name reaches one row of its
// table, the block ends with an end card, and the block is opened by a block row of the
// section before it (the module's, or the enclosing block's).
TEST(CardReference, EveryBlockIsOpenedAndEnded) {
  const std::vector<CardRefSection> all = flow_card_reference();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const CardRefSection& s = all[i];
    if (s.block.empty()) continue;
    SCOPED_TRACE(std::string(s.block));
    std::map<std::string_view, int> seen;
    bool ended = false;
    for (const CardRefRow& r : s.rows) {
      for (std::string_view n : r.names) EXPECT_EQ(++seen[n], 1) << n;
      ended = ended || (r.doc.kind == CardKind::none && r.doc.text.rfind("Ends the", 0) == 0);
    }
    EXPECT_TRUE(ended);
    bool opened = false;
    for (std::size_t j = 0; j < i && !opened; ++j)
      for (const CardRefRow& r : all[j].rows)
        if (r.doc.kind == CardKind::block && r.names[0] == s.block) opened = true;
    EXPECT_TRUE(opened);
  }
}

// What sums a string's levels, by the record its block filed (-1: none).
long constituent_kind(const Model& m) {
  using enum BndConstituentKind;
  const BndRecord& b = m.bnd;
  if (b.nbnd_tide > 0) return long(b.bnd_tide_str[1].tidal_corr ? tidal : harmonic);
  return b.nbnd_tdb_wse + b.nbnd_tdb_wsevel > 0 ? long(database) : -1L;
}

// The setting each word card chooses, as an integer, by the card's `target`: a word card
// with a word list needs its line here, so that its reader can be checked against the list.
using Probe = long (*)(const Model&);
const std::map<std::string_view, Probe>& word_probes() {
  static const std::map<std::string_view, Probe> p = {
      {"hydro.set.turbulence_model", [](const Model& m) { return long(m.hydro.set.turbulence_model); }},
      {"steer.steer_wse_method", [](const Model& m) { return long(m.steer.steer_wse_method); }},
      {"steer.steer_vel_method", [](const Model& m) { return long(m.steer.steer_vel_method); }},
      {"steer.steer_bed_method", [](const Model& m) { return long(m.steer.steer_bed_method); }},
      {"met.set.wind_ref_frame", [](const Model& m) { return long(m.met.set.wind_ref_frame); }},
      {"fric.set.fric_method", [](const Model& m) { return long(m.fric.set.fric_method); }},
      {"solver.solver_type", [](const Model& m) { return long(m.solver.solver_type); }},
      {"der.deriv_scheme", [](const Model& m) { return long(m.der.deriv_scheme); }},
      {"der.slope_limiter", [](const Model& m) { return long(m.der.slope_limiter); }},
      {"hydro.set.advection_scheme", [](const Model& m) { return long(m.hydro.set.advection_scheme); }},
      {"hydro.set.solution_scheme", [](const Model& m) { return long(m.hydro.set.solution_scheme); }},
      {"hydro.set.riemann_solver", [](const Model& m) { return long(m.hydro.set.riemann_solver); }},
      {"hydro.set.coriolis_plane", [](const Model& m) { return long(m.hydro.set.coriolis_plane); }},
      // The temporal scheme's value is the implicit weight it sets (0 or 1).
      {"hydro.set.implicit_weight", [](const Model& m) { return long(m.hydro.set.implicit_weight); }},
      {"fric.set.wc_model", [](const Model& m) { return long(m.fric.set.wc_model); }},
      {"fric.set.ripple_method", [](const Model& m) { return long(m.fric.set.ripple_method); }},
      {"sed.sed_formulation", [](const Model& m) { return long(m.sed.sed_formulation); }},
      {"sed.transport_formula", [](const Model& m) { return long(m.sed.transport_formula); }},
      {"sed.conc_profile", [](const Model& m) { return long(m.sed.conc_profile); }},
      {"sed.bedslope_formula", [](const Model& m) { return long(m.sed.bedslope_formula); }},
      {"sed.sed_inflow_mode", [](const Model& m) { return long(m.sed.sed_inflow_mode); }},
      {"sed.hiding_formula", [](const Model& m) { return long(m.sed.hiding_formula); }},
      {"sed.adapt_method_total", [](const Model& m) { return long(m.sed.adapt_method_total); }},
      {"sed.adapt_method_susp", [](const Model& m) { return long(m.sed.adapt_method_susp); }},
      {"sed.adapt_method_bed", [](const Model& m) { return long(m.sed.adapt_method_bed); }},
      {"sed.size_class.fall_mode",
       [](const Model& m) { return m.sed.size_class.size() > 0 ? long(m.sed.size_class[1].fall_mode) : -1L; }},
      {"sed.bed_layer.comp_mode",
       [](const Model& m) { return m.sed.bed_layer.size() > 0 ? long(m.sed.bed_layer[1].comp_mode) : -1L; }},
      {"sed.bed_layer.thick_mode",
       [](const Model& m) { return m.sed.bed_layer.size() > 0 ? long(m.sed.bed_layer[1].thick_mode) : -1L; }},
      {"waves.roller_scheme", [](const Model& m) { return long(m.waves.roller_scheme); }},
      // The cards of a boundary block set the record the block files (-1: none filed).
      {"bnd.bnd_flux_str.flux_units",
       [](const Model& m) { return m.bnd.nbnd_flux > 0 ? long(m.bnd.bnd_flux_str[1].flux_units) : -1L; }},
      {"bnd.bnd_wse_str.interp_method",
       [](const Model& m) { return m.bnd.nbnd_wse > 0 ? long(m.bnd.bnd_wse_str[1].interp_method) : -1L; }},
      {"bnd.bnd_tide_str.tidal_corr", constituent_kind},
      {"bnd.bnd_tdb_wsevel_str", constituent_kind},
  };
  return p;
}

// The lines read around a word card whose setting lives in records that other cards make (a
// size class, the bed layers), or whose block's reader reads it (the lines that open the
// block before it, those that end it after).
struct ProbeLines {
  std::string before, after;
};
ProbeLines probe_lines(std::string_view target) {
  const std::string bnd = "BOUNDARY_BEGIN\nCELLSTRING " + std::string(QEL_SOURCE_DIR) + "/examples/tidal-inlet/inlet.bid 1\n";
  const std::map<std::string_view, ProbeLines> s = {
      {"sed.size_class.fall_mode", {"SEDIMENT_FALL_VELOCITY 0.01\n", ""}},
      {"sed.bed_layer.comp_mode", {"BED_LAYERS_MAX_NUMBER 2\n", ""}},
      {"sed.bed_layer.thick_mode", {"BED_LAYERS_MAX_NUMBER 2\n", ""}},
      {"bnd.bnd_flux_str.flux_units", {bnd + "FLUX_BEGIN\nFLUX_VALUE 1\n", "FLUX_END\nBOUNDARY_END\n"}},
      {"bnd.bnd_wse_str.interp_method", {bnd + "WSE_BEGIN\nWSE_CONSTANT 1\n", "WSE_END\nBOUNDARY_END\n"}},
      {"bnd.bnd_tide_str.tidal_corr", {bnd + "WSE_BEGIN\n", "WSE_END\nBOUNDARY_END\n"}},
      {"bnd.bnd_tdb_wsevel_str", {bnd + "VEL_BEGIN\n", "VEL_END\nBOUNDARY_END\n"}},
  };
  const auto it = s.find(target);
  return it == s.end() ? ProbeLines() : it->second;
}

// What the reference says a card does with `word`: the value it sets, or none when it stops
// the run; `before` is the setting's value before the card.
std::optional<long> listed_value(const CardWordList& l, std::string_view word, long before) {
  for (const CardWordRow& r : l.rows)
    for (std::string_view w : r.words)
      if (choice_word_is(word, w, l.letters)) return r.refused ? std::nullopt : std::optional<long>(r.value);
  switch (l.other) {
    case ChoiceOther::stop: return std::nullopt;
    case ChoiceOther::keep: return before;
    case ChoiceOther::take: return l.other_value;
  }
  return std::nullopt;
}

// The index of the first row of `l` that takes `word` under the list's own rule, or the
// number of rows when none does.
std::size_t first_row(const CardWordList& l, std::string_view word) {
  for (std::size_t k = 0; k < l.rows.size(); ++k)
    for (std::string_view w : l.rows[k].words)
      if (choice_word_is(word, w, l.letters)) return k;
  return l.rows.size();
}

// A word that shares the compared letters with a word of an earlier row is taken by that
// row: listed, it could never be chosen.
TEST(CardReference, FirstRowFindsAShadowedWord) {
  CardWordList l;
  l.rows = {{{"SOULSBY"}, 1, "", false}, {{"SOULSBY_VAN_RIJN"}, 2, "", false}, {{"VAN_RIJN"}, 3, "", false}};
  struct Case {
    std::size_t letters;
    std::string_view word;
    std::size_t row;
  };
  const Case cases[] = {
      {0, "SOULSBY_VAN_RIJN", 1},           {0, "VAN_RIJN", 2}, {0, "SOULSBY_X", 3},
      {7, "SOULSBY_VAN_RIJN", 0},           {4, "VAN_RIJN", 2}, {4, "SOULFUL", 0},
      {kChoiceHead, "SOULSBY_VAN_RIJN", 0}, {kChoiceHead, "VAN", 3},
  };
  for (const Case& c : cases) {
    l.letters = c.letters;
    EXPECT_EQ(first_row(l, c.word), c.row) << c.letters << " " << c.word;
  }
}

// The card lines `text` read by the flow model's readers (or the steering reader) on a model
// with every module's defaults: the setting after them, or none when they stopped the run.
std::optional<long> read_cards(const std::string& text, Probe probe) {
  testsupport::ConsoleModel cm;
  Model& m = cm.m;
  const FlowSteps steps = flow_steps_default();
  for (const NamedOp& d : steps.defaults)
    if (d.op) d.op(m);
  const auto take = [&](const std::string& card) {
    if (is_steering_card(card)) return steer_read_card(m.steer, m.run, m.diag, card);
    for (const NamedCardOp& r : steps.card_readers)
      if (r.op && r.op(m, card)) return true;
    return false;
  };
  try {
    if (!text.empty()) cm.feed(text, take);
  } catch (const RunStop&) {
    return std::nullopt;
  }
  return probe(m);
}

// Every word card's reader takes exactly the words its reference row lists, each to the value
// the row gives, and does with any other word what the row says: offered every word of every
// word card and a few that no card lists.
TEST(CardReference, WordCardsReadTheirListedWords) {
  std::vector<std::string> offered = {"XYZZY", "ON", "OFF", "0", "1", "NONE_OF_THESE"};
  for (const CardRefSection& s : flow_card_reference())
    for (const CardRefRow& r : s.rows)
      if (r.doc.words)
        for (const CardWordRow& w : r.doc.words().rows)
          for (std::string_view x : w.words) {
            offered.emplace_back(x);
            offered.push_back(std::string(x) + "X");  // a longer word with the same start
          }
  int checked = 0;
  for (const CardRefSection& s : flow_card_reference()) {
    for (const CardRefRow& r : s.rows) {
      if (!r.doc.words) continue;
      SCOPED_TRACE(std::string(r.names[0]));
      EXPECT_EQ(r.doc.kind, CardKind::word);
      const auto probe = word_probes().find(r.doc.target);
      ASSERT_NE(probe, word_probes().end()) << "no probe for " << r.doc.target;
      const ProbeLines lines = probe_lines(r.doc.target);
      // The cards of a block are read by the block's reader, not offered to the card loop.
      ASSERT_TRUE(s.block.empty() || !lines.before.empty()) << "no block lines around " << r.doc.target;
      const std::optional<long> before = read_cards(lines.before + lines.after, probe->second);
      ASSERT_TRUE(before.has_value()) << "the lines around the card stop the run";
      const CardWordList list = r.doc.words();
      ASSERT_FALSE(list.rows.empty());
      // Every listed word comes back to its own row, by the list's rule and through the reader:
      // a word that an earlier row takes is listed but can never be chosen.
      for (std::size_t k = 0; k < list.rows.size(); ++k) {
        const CardWordRow& own = list.rows[k];
        const std::optional<long> value = own.refused ? std::nullopt : std::optional<long>(own.value);
        for (std::string_view word : own.words) {
          SCOPED_TRACE("listed word " + std::string(word));
          EXPECT_EQ(first_row(list, word), k) << "an earlier row takes the word";
          for (std::string_view name : r.names)
            EXPECT_EQ(read_cards(lines.before + std::string(name) + " " + std::string(word) + "\n" + lines.after,
                                 probe->second),
                      value)
                << name;
        }
      }
      for (std::string_view name : r.names) {
        for (const std::string& word : offered) {
          SCOPED_TRACE(std::string(name) + " " + word);
          const std::string card = std::string(name) + " " + word + "\n";
          EXPECT_EQ(read_cards(lines.before + card + lines.after, probe->second), listed_value(list, word, *before));
        }
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qel
