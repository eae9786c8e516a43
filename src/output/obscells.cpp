// Observation cells: the four kinds with their cell lists and increments, their cards, the
// text files created at set-up and the rows appended whenever a kind is due.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "records/model.h"
#include "output/cadence.h"
#include "output/choices.h"
#include "output/output.h"
#include "output/textseries.h"

namespace qel {

namespace {

void open_kind(ObsKind& k, ObsKindId kind) {
  const ObsKindRow& row = *choice_row(obs_kind_rows, kind);
  k.name = row.label;
  k.on = true;
  k.var_names.clear();
  for (std::string_view v : row.vars)
    if (!v.empty()) k.var_names.emplace_back(v);
}

// The cell list after an opening card: one number a line; a line that is no integer (the
// end card, or the next card when the end card is missing), a 0 line or the end of the
// file ends it, and goes back to the card loop; 1000 cells end it.
void read_cell_list(Model& m, ObsKind& k) {
  CardStream& cs = m.run.card_unit;
  std::string line;
  while (k.ids.size() < 1000) {
    if (!cs.next(line)) break;
    ftext::FreeReader r(line);
    if (r.at_end()) continue;
    int id = 0;
    if (r.read(id) != ftext::kReadOk) {
      cs.backspace();
      break;
    }
    if (id == 0) {
      cs.backspace();
      break;
    }
    k.ids.push_back(id);
  }
  if (!k.ids.empty()) m.out.obs_cells_on = true;
}

// Whether a text file may be written: opened for appending, or anew.
void open_text(Model& m, std::ofstream& f, const std::string& name, bool append) {
  f.open(name, append ? std::ios::app : std::ios::trunc);
  if (!f) diag_print_error(m.diag, {"Could not access output file " + name});
}

// Whether variable `var` of a kind has a file in this run: those of the transport kind
// only with their model on.
bool has_file(const Model& m, ObsKindId kind, const std::string& var) {
  if (kind != ObsKindId::transport) return true;
  if (var == "Csus" || var == "qtx" || var == "qty") return m.sed.sedtrans;
  if (var == "sal") return m.sal.calc_salinity;
  return true;
}

// The last header of a text series file: its last run of lines that begin with "%" (each
// with its line end); empty when it has none.
std::string last_header(const std::string& file) {
  std::ifstream in(file);
  std::string line, block, last;
  bool in_block = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '%') {
      if (!in_block) block.clear();
      block += line + "\n";
      in_block = true;
    } else if (in_block) {
      last = block;
      in_block = false;
    }
  }
  return in_block ? block : last;
}

}  // namespace

void obs_cells_default(Model& m) {
  for (ObsKind& k : m.out.obs_kinds) k = ObsKind{};
  m.out.obs_cells_on = false;
}

namespace {

// The list of cell IDs of observation kind K, on the lines after the card. A kind holds
// one list: a second one would silently replace or merge with it.
template <ObsKindId K>
void obs_list(Model& m, const std::string& card) {
  ObsKind& k = m.out.obs_kind(K);
  if (k.on) card_value_error(m.diag, m.run.card_unit, card, "Observation cells of this kind are already given");
  open_kind(k, K);
  read_cell_list(m, k);
}

// The output increment of kind K: a plain number of seconds, without a unit word.
template <ObsKindId K>
void obs_increment(Model& m, const std::string& card) {
  CardStream& cs = m.run.card_unit;
  ftext::FreeReader r(cs.current());
  std::string skip;
  r.read(skip);
  float v = 0.0f;
  const int st = r.read(v);
  if (st == ftext::kReadMissing) card_missing_value(m.diag, cs, card);
  if (st != ftext::kReadOk) card_value_error(m.diag, cs, card, "The increment must be a number of seconds");
  m.out.obs_kind(K).increment = v;
}

void obs_end(Model&, const std::string&) {}

using CardEntry = CardTableEntry<Model, 3>;

constexpr CardKind kBlock = CardKind::block, kNumber = CardKind::number, kNone = CardKind::none;

const std::array obs_card_table = std::to_array<CardEntry>({
    {{"ELEV_OBS_CELLS_BEGIN", "HYDRO_OBS_CELLS_BEGIN", "TIME_SERIES_OBS_CELLS_BEGIN"}, obs_list<ObsKindId::time_series>,
     {kBlock, "", nullptr, "out.obs_kinds",
      "Cells whose water level and velocity are written: a cell ID a line, to 0 or the end card"}},
    {{"TIME_SERIES_INCREMENT"}, obs_increment<ObsKindId::time_series>,
     {kNumber, "sec", nullptr, "out.obs_kinds",
      "Output increment of the water-level observation cells (no unit word)"}},
    {{"ELEV_OBS_CELLS_END", "HYDRO_OBS_CELLS_END", "TIME_SERIES_OBS_CELLS_END"}, obs_end,
     {kNone, "", nullptr, "", "End of the water-level observation cells"}},
    {{"FLOW_OBS_CELLS_BEGIN"}, obs_list<ObsKindId::flow_rate>,
     {kBlock, "", nullptr, "out.obs_kinds",
      "Cells whose flow rates are written: a cell ID a line, to 0 or the end card"}},
    {{"FLOW_RATE_INCREMENT"}, obs_increment<ObsKindId::flow_rate>,
     {kNumber, "sec", nullptr, "out.obs_kinds", "Output increment of the flow-rate observation cells (no unit word)"}},
    {{"FLOW_OBS_CELLS_END"}, obs_end, {kNone, "", nullptr, "", "End of the flow-rate observation cells"}},
    {{"Q_TRANS_OBS_CELLS_BEGIN"}, obs_list<ObsKindId::transport>,
     {kBlock, "", nullptr, "out.obs_kinds",
      "Cells whose transport rates are written: a cell ID a line, to 0 or the end card"}},
    {{"Q_TRANS_RATE_INCREMENT"}, obs_increment<ObsKindId::transport>,
     {kNumber, "sec", nullptr, "out.obs_kinds", "Output increment of the transport observation cells (no unit word)"}},
    {{"Q_TRANS_OBS_CELLS_END"}, obs_end, {kNone, "", nullptr, "", "End of the transport observation cells"}},
    {{"BED_OBS_CELLS_BEGIN"}, obs_list<ObsKindId::bed_composition>,
     {kBlock, "", nullptr, "out.obs_kinds",
      "Cells whose bed composition is written: a cell ID a line, to 0 or the end card"}},
    {{"BED_COMPOSITION_INCREMENT"}, obs_increment<ObsKindId::bed_composition>,
     {kNumber, "sec", nullptr, "out.obs_kinds", "Output increment of the bed observation cells (no unit word)"}},
    {{"BED_OBS_CELLS_END"}, obs_end, {kNone, "", nullptr, "", "End of the bed observation cells"}},
    {{"END"}, obs_end, {kNone, "", nullptr, "", "End of a block, taken without effect"}},
});

}  // namespace

bool obs_cells_cards(Model& m, const std::string& card) { return card_table_take(obs_card_table, m, card); }

std::vector<CardRefRow> obs_cells_card_rows() { return card_table_rows(obs_card_table); }

void obs_cells_init(Model& m) {
  OutRecord& o = m.out;
  const GridRecord& g = m.grid;
  const double dt = m.hydro.time.timestep_d;
  const std::string stem = trim_trailing(m.run.flow_path) + trim_trailing(m.run.project_name) + "_";
  const bool mesh = g.igridtype == GridType::unstructured;
  for (const ObsKindRow& row : obs_kind_rows) {
    const ObsKindId kind = row.value;
    ObsKind& k = o.obs_kind(kind);
    if (!k.on) {
      k.increment = -1.0f;
      continue;
    }
    k.increment = static_cast<real>(std::max(static_cast<double>(k.increment), dt));
    if (!out_multiple_of_step(static_cast<double>(k.increment), dt))
      diag_print_warning(m.diag, {"Observation cell increment of " + k.name + " (" +
                                      ftext::F(k.increment, 0, 2) + " sec)",
                                  "  is not a multiple of the time step: its rows will be sparse."});
    // Ids on the cards must name active cells of the full grid; a mesh has no full grid
    // (its files hold nodes): its cells are numbered as they are computed.
    for (int id : k.ids) {
      const int last = mesh ? g.ncells : g.ncells_full;
      if (id < 1 || id > last || (!mesh && g.active_id[id] < 1))
        diag_print_error(m.diag, {"Invalid observation cell for " + k.name + ": " + std::to_string(id),
                                  "  Observation cells must be active cells of the grid (1 to " +
                                      std::to_string(last) + ")."});
    }
    k.file_names.clear();
    for (const std::string& var : k.var_names) k.file_names.push_back(stem + var + ".txt");
    for (std::size_t j = 0; j < k.var_names.size(); ++j) {
      if (!has_file(m, kind, k.var_names[j])) continue;
      const std::string& file = k.file_names[j];
      std::error_code ec;
      const bool append = !o.coldstart && std::filesystem::exists(file, ec);
      const std::string header = obs_header(k.ids);
      // A continued run's rows follow the earlier ones under their header; a header of
      // other cells gets this run's header after it.
      if (append && last_header(file) == header) continue;
      std::ofstream f;
      open_text(m, f, file, append);
      f << header;
      if (!f.flush()) diag_print_error(m.diag, {"Could not access output file " + file});
    }
    k.cells.clear();
    for (int id : k.ids) k.cells.push_back(mesh ? id : g.active_id[id]);
  }
}

void obs_cells_write(Model& m) {
  OutRecord& o = m.out;
  const HydroTime& t = m.hydro.time;
  const FlowState& f = m.hydro.flow;
  const real time = t.time_hrs;
  std::vector<real> row;
  auto write = [&](const ObsKind& k, std::size_t j, const auto& value) {
    row.clear();
    for (int c : k.cells) row.push_back(value(c));
    std::ofstream file;
    open_text(m, file, k.file_names[j], true);
    file << obs_row(time, row);
    if (!file.flush()) diag_print_error(m.diag, {"Could not access output file " + k.file_names[j]});
  };
  for (const ObsKindRow& row : obs_kind_rows) {
    const ObsKind& k = o.obs_kind(row.value);
    // The remainder from the double clock: the 4-byte time resolves only a second or two
    // after a few months, and the half-second test would stop firing.
    if (!k.on || k.cells.empty() || !out_at_multiple(t.time_d, static_cast<double>(k.increment), t.timestep_d))
      continue;
    switch (row.value) {
      case ObsKindId::time_series:
        write(k, 0, [&](int c) { return f.u[c]; });
        write(k, 1, [&](int c) { return f.v[c]; });
        write(k, 2, [&](int c) { return f.eta[c]; });
        // "velpro" rows need the quasi-3D profiles, not built yet: the file keeps its header.
        break;
      case ObsKindId::flow_rate:
        write(k, 0, [&](int c) { return f.h[c] * f.u[c]; });
        write(k, 1, [&](int c) { return f.h[c] * f.v[c]; });
        break;
      case ObsKindId::transport: {
        const SedRecord& s = m.sed;
        if (s.sedtrans) {
          const auto at = [](const CellField<real>& a, int c) { return c <= a.size() ? a[c] : 0.0f; };
          write(k, 0, [&](int c) { return static_cast<real>(f.iwet[c]) * at(s.rs, c) * at(s.Ct, c); });
          write(k, 1, [&](int c) { return at(s.qtx, c); });
          write(k, 2, [&](int c) { return at(s.qty, c); });
        }
        if (m.sal.calc_salinity) write(k, 3, [&](int c) { return m.sal.sal[c]; });
        break;
      }
      case ObsKindId::bed_composition: {
        const SedRecord& s = m.sed;
        for (int ks = 1; ks <= s.nsed; ++ks)
          write(k, 0, [&](int c) { return c <= s.pbk.size1() && ks <= s.pbk.size2() ? s.pbk(c, ks, 1) : 0.0f; });
        break;
      }
    }
  }
}

}  // namespace qel
