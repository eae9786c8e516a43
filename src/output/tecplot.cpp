// Tecplot snapshot and history files: one header and one block-format zone per entry,
// the optional variables chosen afresh at every call from the switches of their modules.
// The file's layout is its own; a variable that is also a solution dataset takes the
// values the dataset's row forms.
#include "output/tecplot.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include "core/ftext.h"
#include "records/model.h"
#include "output/datasets.h"

namespace qel {

namespace {

// Values a line: reals in ES14.6 (seven significant digits), wet flags in I3. Every line
// begins with a blank.
constexpr int kRealsPerLine = 5;
constexpr int kIntsPerLine = 20;

enum class TecplotKind { snapshot, history };

// Writes one variable as a list of ncells_total values starting on a new line.
class BlockWriter {
 public:
  BlockWriter(std::ostream& out, int n) : out_(out), n_(n) {}

  template <class Value>
  void reals(Value&& value) {
    std::string line;
    for (int i = 1; i <= n_; ++i) {
      line += ftext::ES(value(i), 14, 6);
      if (i % kRealsPerLine == 0 || i == n_) {
        out_ << line << '\n';
        line.clear();
      }
    }
  }
  void field(const CellField<real>& f) {
    reals([&](int i) { return i <= f.size() ? f[i] : 0.0f; });
  }
  void constant(real c) {
    reals([c](int) { return c; });
  }
  void flags(const CellField<int>& f) {
    std::string line;
    for (int i = 1; i <= n_; ++i) {
      line += ftext::I(i <= f.size() ? f[i] : 0, 3);
      if (i % kIntsPerLine == 0 || i == n_) {
        out_ << line << '\n';
        line.clear();
      }
    }
  }

 private:
  std::ostream& out_;
  int n_;
};

// The time of the history zone title, in hours, as a short real.
std::string hours_text(real t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(t));
  return buf;
}

// The values of a variable that is also a solution dataset, as the dataset's row forms them.
OutFormed dataset(Model& m, std::string_view name) {
  return out_dataset_row(name).form(m, OutTarget::model_data, OutIndex{});
}

// One entry: title, variable lines, zone line, count and the blocks.
void write_entry(Model& m, std::ostream& out, TecplotKind kind) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const bool snapshot = kind == TecplotKind::snapshot;
  const bool sed = m.sed.sedtrans;
  const bool sal = m.sal.calc_salinity;
  const bool waves = m.run.run_mode == RunMode::wave_inline;
  const bool wind = m.met.set.wind_curve_on || m.met.set.wind_field_on;
  const bool pres = m.met.set.pres_field_on;
  const int n = g.ncells_total;

  out << " title= \"QEL2D Results\"\n"
      << " variables = \"x\",\"y\",\"u\",\"v\",\n"
      << " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n";
  if (sed) out << " ,\"sed\"\n";
  if (sal) out << " ,\"sal\"\n";
  if (waves) {
    out << (snapshot ? " ,\"wavestrx\",\"wavestry\", \"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"\n"
                     : " ,\"wavestrx\",\"wavestry\",  \"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"\n");
  }
  if (wind) out << " ,\"tauwindx\",\"tauwindy\"\n";
  if (pres) out << " ,\"pressatm\"\n";
  if (snapshot) {
    out << " zone f=block,\n";
  } else {
    out << " zone t=\"" << hours_text(m.hydro.time.time / 3600.0f) << "\",    f=block,\n";
  }
  out << " i = " << n << '\n';

  BlockWriter b(out, n);
  b.field(g.x);
  b.field(g.y);
  const OutFormed uv = dataset(m, "Total_Flux_Velocity");
  b.field(*uv.x);
  b.field(*uv.y);
  b.field(*dataset(m, "Current_Magnitude").x);
  b.field(*dataset(m, "Total_Water_Depth").x);
  const real gravinv = m.hydro.set.gravinv;
  b.reals([&](int i) { return i <= f.p.size() ? f.p[i] * gravinv : 0.0f; });
  b.field(g.zb);
  b.field(*dataset(m, "Bed_Shear_Stress_Mean").x);
  b.field(*dataset(m, "Eddy_Viscosity").x);
  b.flags(f.iwet);
  if (sed) b.field(*dataset(m, "Concentration").x);
  if (sal) b.field(*dataset(m, "Salinity").x);
  if (waves) {
    const OutFormed stress = dataset(m, "Wave_Rad_Str");
    b.field(*stress.x);
    b.field(*stress.y);
    for (const char* name : {"Wave_Height", "Wave_Period", "Wave_Bot_Orb_Vel"}) b.field(*dataset(m, name).x);
    b.field(m.waves.Wang);
    b.field(*dataset(m, "Wave_Dissipation").x);
  }
  if (wind) {
    // Wind from curves alone has no per-cell stress: its one value stands for every cell.
    const MetRecord& met = m.met;
    if (met.tauwindx.size() >= n && met.tauwindy.size() >= n) {
      b.field(met.tauwindx);
      b.field(met.tauwindy);
    } else {
      b.constant(met.set.wind_stress_const[0]);
      b.constant(met.set.wind_stress_const[1]);
    }
  }
  if (pres) b.field(*dataset(m, "Atm_Pressure").x);
}

[[noreturn]] void tecplot_error(Model& m, const std::string& file) {
  diag_print_error(m.diag, {"Could not write Tecplot file: ", file});
}

}  // namespace

void write_tecplot_snapshot(Model& m, const std::string& file) {
  std::ofstream out(file, std::ios::out | std::ios::trunc);
  if (!out) tecplot_error(m, file);
  write_entry(m, out, TecplotKind::snapshot);
  out.close();
  if (!out) tecplot_error(m, file);
}

void open_tecplot_history(Model& m, const std::string& file, bool append) {
  OutRecord& o = m.out;
  if (o.tecplot_his.is_open()) o.tecplot_his.close();
  o.tecplot_his.clear();
  o.tecplot_his_file = file;
  o.tecplot_his.open(file, std::ios::out | (append ? std::ios::app : std::ios::trunc));
  if (!o.tecplot_his) tecplot_error(m, file);
}

void write_tecplot_history(Model& m) {
  OutRecord& o = m.out;
  if (!o.tecplot_his.is_open()) tecplot_error(m, o.tecplot_his_file);
  write_entry(m, o.tecplot_his, TecplotKind::history);
  // The file stays open: push the entry out so that it is complete on disk.
  o.tecplot_his.flush();
  if (!o.tecplot_his) tecplot_error(m, o.tecplot_his_file);
}

void close_tecplot_history(Model& m) {
  OutRecord& o = m.out;
  if (!o.tecplot_his.is_open()) return;
  o.tecplot_his.close();
  if (!o.tecplot_his) tecplot_error(m, o.tecplot_his_file);
}

}  // namespace qel
