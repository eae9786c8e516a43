// The global sediment budget of a step (water column, bed, boundary strings) with its
// running sums, written as one block to the console and the diagnostics file; and the
// hand-over of erosion from wet cells to higher dry neighbours.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "records/sediment.h"
#include "sediment/transport.h"

namespace qel {

namespace {

void clear_sums(std::vector<SedBudgetTerms>& r) {
  for (SedBudgetTerms& t : r) {
    t.storage = t.bed_change = t.erosion = t.deposition = t.efflux = 0.0;
  }
}

void add_bed(SedBudgetTerms& t, double v) {
  t.bed_change += v;
  if (v <= 0.0)
    t.erosion += v;
  else
    t.deposition += v;
}

// Balance, gross volume and percent error; `efflux` is the record's own or, for the net
// record, the cumulative one.
void close_record(SedBudgetTerms& t, double efflux, double morfac) {
  t.balance = t.bed_change / std::max(morfac, 1.0) + efflux + t.storage;
  t.gross = t.deposition - t.erosion + std::fabs(t.storage) + std::fabs(efflux);
  t.error_pct = 100.0 * t.balance / std::max(t.gross, 1e-25);
}

std::string budget_line(const std::string& label, const SedBudgetTerms& t, double efflux) {
  std::string l = label;
  for (double v : {t.storage, efflux, t.erosion, t.deposition, t.balance, t.error_pct})
    l += " " + ftext::ES(v, 9, 2);
  return l;
}

std::string two_digits(int k) { return (k < 10 ? "0" : "") + std::to_string(k); }

}  // namespace

void sed_budget_init(SedRecord& s) {
  const std::size_t n = static_cast<std::size_t>(s.nsed) + 1;
  s.sed_bud_step.assign(n, SedBudgetTerms{});
  s.sed_bud_cum.assign(n, SedBudgetTerms{});
  s.sed_bud_net.assign(n, SedBudgetTerms{});
  s.bnd_efflux.assign(n, 0.0);
  s.wave_efflux.assign(n, 0.0);
}

std::vector<std::string> sed_balance_lines(const SedRecord& s) {
  const int ns = s.nsed;
  std::vector<std::string> b;
  b.emplace_back(" Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)");
  b.emplace_back("                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error");
  const auto& st = s.sed_bud_step;
  const auto& cu = s.sed_bud_cum;
  b.push_back(budget_line(" Current       ", st[0], st[0].efflux));
  if (ns > 1)
    for (int k = 1; k <= ns; ++k)
      b.push_back(budget_line(" Current_" + two_digits(k) + "    ", st[static_cast<std::size_t>(k)],
                              st[static_cast<std::size_t>(k)].efflux));
  b.push_back(budget_line(" Cumulative    ", cu[0], cu[0].efflux));
  if (ns > 1)
    for (int k = 1; k <= ns; ++k)
      b.push_back(budget_line(" Cummulative_" + two_digits(k), cu[static_cast<std::size_t>(k)],
                              cu[static_cast<std::size_t>(k)].efflux));
  b.push_back(budget_line(" Net           ", s.sed_bud_net[0], cu[0].efflux));
  return b;
}

void sed_balance_log(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  const FlowState& f = hydro.flow;
  const HydroTime& t = hydro.time;
  const int n = g.ncells, ns = s.nsed;
  auto& step = s.sed_bud_step;
  auto& cum = s.sed_bud_cum;
  auto& net = s.sed_bud_net;
  clear_sums(step);
  clear_sums(net);

  // Water column: the suspended volume now and its change over the step, weighted as the
  // temporal terms of the concentration equation weigh the levels.
  const double rhos = s.rhosed;
  const bool three = t.time_levels != TimeLevels::two;
  const double wn = three ? t.tcoef_new : 1.0, wo = three ? t.tcoef_old : 1.0, wr = three ? t.tcoef_older : 0.0;
  for (int i = 1; i <= n; ++i) {
    const double a = f.iwet[i] * static_cast<double>(g.areap[i]) / rhos;
    if (a == 0.0) continue;
    for (int k = 1; k <= ns; ++k) {
      const double now = static_cast<double>(f.h[i]) * s.Ctk(i, k) / s.btk(i, k);
      double d = wn * now - wo * static_cast<double>(f.h1[i]) * s.Ctk1(i, k) / s.btk1(i, k);
      if (three) d += wr * static_cast<double>(f.h2[i]) * s.Ctk2(i, k) / s.btk2(i, k);
      const std::size_t kk = static_cast<std::size_t>(k);
      net[kk].storage += a * now;
      net[0].storage += a * now;
      step[kk].storage += a * d;
      step[0].storage += a * d;
    }
  }

  // Bed since the start, and in this step class by class.
  const double sf = s.solid_frac;
  for (int i = 1; i <= n; ++i)
    add_bed(net[0], (static_cast<double>(g.zb[i]) + s.zb_rem[i] - s.zb0[i]) * sf * g.areap[i]);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) {
      const double v = (ns == 1 ? s.dzb[i] : s.dzbk(i, k)) * sf * static_cast<double>(g.areap[i]);
      add_bed(step[static_cast<std::size_t>(k)], v);
      add_bed(step[0], v);
    }

  // Boundary strings: the mass the last solve of each class moved through their faces, and
  // the bed load the waves carried across them (its bed change is morphological, so it
  // counts over dt as the rest of the balance does).
  const bool wave_term = s.wave_sed_trans && s.wave_efflux.size() == s.bnd_efflux.size();
  for (int k = 1; k <= ns; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    const double e = (s.bnd_efflux[kk] + (wave_term ? s.wave_efflux[kk] : 0.0)) * t.dt / rhos;
    step[kk].efflux = e;
    step[0].efflux += e;
  }

  const double morfac = s.morfac;
  for (std::size_t k = 0; k <= static_cast<std::size_t>(ns); ++k) {
    cum[k].efflux += step[k].efflux;
    cum[k].storage += step[k].storage;
    cum[k].bed_change += step[k].bed_change;
    cum[k].erosion += step[k].erosion;
    cum[k].deposition += step[k].deposition;
    close_record(step[k], step[k].efflux, morfac);
    close_record(cum[k], cum[k].efflux, morfac);
    close_record(net[k], cum[k].efflux, morfac);
  }

  diag_write_block(diag, sed_balance_lines(s));
}

void sed_dry_erosion(SedRecord& s, GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells;
  // No step calls this, so its flags are its own rather than scratch sized at start-up.
  std::vector<char> flagged(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> sel;
  std::vector<real> w;
  int ntreated = 0;
  for (int i = 1; i <= n; ++i) {
    if (!(s.dzb[i] <= -1e-15f) || f.iwet[i] == 0) continue;
    sel.clear();
    w.clear();
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int j = g.cell2cell(i, k);
      if (j < 1 || j > n || f.iwet[j] != 0) continue;
      const real slope = (g.zb[j] - g.zb[i]) / grid_centre_distance(g, i, k);
      if (slope > 0.05f) {
        sel.push_back(j);
        w.push_back(2.0f * std::min(std::max(slope - 0.05f, 0.0f), 0.5f));
      }
    }
    if (sel.empty()) continue;
    ++ntreated;
    const real V = s.dzb[i] * g.areap[i];
    real B = 0.0f;
    for (real& wj : w) {
      wj *= s.dry_erosion_frac / static_cast<real>(sel.size());
      B += wj;
    }
    s.dzb[i] *= 1.0f - B;
    bed_from_change(s, g.zb, i);
    real Vsum = 0.0f;
    for (std::size_t q = 0; q < sel.size(); ++q) {
      const int j = sel[q];
      const real dz = w[q] * V / g.areap[j];
      // A dry cell fed by several wet cells takes all their volumes: its own change of the
      // step is replaced by the first, the later ones add to it.
      s.dzb[j] = flagged[static_cast<std::size_t>(j)] ? s.dzb[j] + dz : dz;
      flagged[static_cast<std::size_t>(j)] = 1;
      bed_from_change(s, g.zb, j);
      Vsum += w[q] * V;
    }
    const real Vnew = s.dzb[i] * g.areap[i];
    const real bal = Vnew - V + Vsum;
    if (std::fabs(bal) > 1e-6f * std::fabs(V))
      diag_print_warning(diag, {"Problem distributing erosion at dry cells", " i = " + ftext::list_field(i),
                                "volorig,volnew,volsum,volbal = " + ftext::list_field(V) + ftext::list_field(Vnew) +
                                    ftext::list_field(Vsum) + ftext::list_field(bal)});
  }
  if (ntreated == 0) return;
  int ndry = 0;
  real dzmin = 0.0f;
  for (int j = 1; j <= n; ++j)
    if (flagged[static_cast<std::size_t>(j)]) {
      ++ndry;
      dzmin = std::min(dzmin, s.dzb[j]);
    }
  diag_print_message(diag, {"  Erosion of dry cells:",
                            "    Number of wet cells with reduced erosion: " + ftext::I(ntreated, 6),
                            "    Number of dry cells with erosion:         " + ftext::I(ndry, 6),
                            "    Maximum erosion of dry cell:             " + ftext::ES(dzmin, 13, 2) + " m"});
}

}  // namespace qel
