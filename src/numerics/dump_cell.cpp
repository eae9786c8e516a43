// The solver-failure cell report: labelled values of a cell, its neighbours and faces, so
// that a user can see where and why a solve failed. Values absent from the model (a field
// not allocated, a bed layer that does not exist) are left out of their line.
#include "numerics/dump_cell.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/ftext.h"
#include "records/model.h"

namespace qel {

namespace {

// Gathers the text of the report in memory in print order; nothing reaches an output until
// diag_dump_cell hands the finished lines to diag_write_block in one call.
class Report {
 public:
  void line(const std::string& s) { lines_.push_back(s); }
  // The label and its values take one line each. Both are added even when values is empty, so a
  // quantity with no entries still shows as its label followed by an empty line.
  void pair(const std::string& label, const std::string& values) {
    lines_.push_back(label);
    lines_.push_back(values);
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Values in the free layout, separated by blanks.
struct Values {
  std::string s;
  // Each value brings its own leading blank, so values can be chained in any number without
  // separator logic, and a Values that received nothing stays an empty string.
  Values& operator<<(real v) {
    s += ' ' + ftext::G(v);
    return *this;
  }
  Values& operator<<(int v) {
    s += ' ' + std::to_string(v);
    return *this;
  }
};

// Cell fields are read from index 1. An unallocated field has size 0 and so fails for each i,
// which makes this one test cover both absence and range.
template <class T>
bool has(const CellField<T>& a, int i) {
  return a.size() >= i && i >= 1;
}

// An absent value leaves no placeholder, so the values after it move left: without f.u, the first
// number under the velocity label is v(i). Returning v lets calls nest, the innermost being
// printed first.
template <class T>
Values& put(Values& v, const CellField<T>& a, int i) {
  if (has(a, i)) v << a[i];
  return v;
}

template <class T>
bool has2(const Array2<T>& a, int i, int k) {
  return i >= 1 && i <= a.size1() && k >= 1 && k <= a.size2();
}

// The second index is a face, a size class or a bed layer depending on the array; an entry outside
// either extent is dropped without a mark.
template <class T>
Values& put2(Values& v, const Array2<T>& a, int i, int k) {
  if (has2(a, i, k)) v << a(i, k);
  return v;
}

}  // namespace

// Cell i must be valid, since its coordinates and face count are read below without a range test.
// The other cell and face values mostly go through put and put2, so the report can be made with
// parts of the model unallocated.
void diag_dump_cell(Model& m, int i, int eq) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const SedRecord& sd = m.sed;
  const WaveRecord& w = m.waves;
  Report r;

  r.line("");
  static const char* const titles[] = {
      "ERROR in solving the pressure equation", "ERROR in solving the U-momentum equation",
      "ERROR in solving the V-momentum equation", "ERROR in solving the sediment transport equation",
      "ERROR in solving the salinity transport equation"};
  // The table is zero-based while eq starts at 1, so eq = 4 picks titles[3], the sediment title.
  // An eq outside 1..5 omits the title and the rest of the report is still written.
  if (eq >= 1 && eq <= 5) r.line(titles[eq - 1]);
  r.line("Flow Iteration: " + std::to_string(m.hydro.iter.hydro_iter));
  // Without a numbering in full_id that reaches this cell, the local index is reported instead.
  const int id = g.full_id.size() >= i ? g.full_id[i] : i;
  r.line("Cell ID: " + std::to_string(id));
  if (g.igridtype == GridType::cartesian && g.global_centres && i >= 1 && i <= g.ncells_total) {
    r.line("Global Coordinates: " + ftext::G(grid_x_global(g, i)) + " " + ftext::G(grid_y_global(g, i)));
    r.line(" i: " + std::to_string(grid_cell_i(g, i)) + ", j: " + std::to_string(grid_cell_j(g, i)));
  } else {
    r.line("Global Coordinates: " + ftext::G(g.x[i]) + " " + ftext::G(g.y[i]));
  }

  const int n = g.ncface[i];
  // Values of one face array in face order 1..n. An unallocated array gives an empty string,
  // because put2 rejects each of its entries.
  auto faces = [&](const FaceField<real>& a) {
    Values v;
    for (int k = 1; k <= n; ++k) put2(v, a, i, k);
    return v.s;
  };
  // Applies value_of to each existing neighbour in face order. Faces with no neighbour are
  // skipped, so for neighbours 7, 0, 9 the line holds two values and the second belongs to face 3;
  // the cell2cell line shows which faces were skipped.
  auto neighbours = [&](auto&& value_of) {
    Values v;
    for (int k = 1; k <= n; ++k) {
      const int c = g.cell2cell(i, k);
      if (c >= 1) value_of(v, c);
    }
    return v.s;
  };
  {
    Values v;
    put(put(v, f.iwet, i), f.iwet1, i);
    r.pair("iwet(i),iwet1(i)", v.s);
  }
  {
    Values v;
    put(put(put(put(put(v, f.u, i), f.v, i), f.uv, i), f.u1, i), f.v1, i);
    r.pair("u(i),v(i),uv(i),u1(i),v1(i)", v.s);
  }
  {
    Values v;
    put(v, g.zb, i);
    // The product is formed before it is printed, so put cannot guard the read and the presence of
    // p is tested here.
    if (has(f.p, i)) v << f.p[i] * m.hydro.set.gravinv;
    put(put(put(v, f.pp, i), f.h, i), f.h1, i);
    r.pair("zb(i),p(i)*gravinv,pp(i),h(i),h1(i)", v.s);
  }
  {
    // Every face's neighbour, 0 for a face without one, so that the values line up with
    // the face lines below.
    Values v;
    for (int k = 1; k <= n; ++k) v << g.cell2cell(i, k);
    r.pair("cell2cell(1:ncface(i),i)", v.s);
  }
  r.pair("iwet(cell2cell(1:ncface(i),i))", neighbours([&](Values& v, int c) { put(v, f.iwet, c); }));
  r.pair("pp(cell2cell(1:ncface(i),i)", neighbours([&](Values& v, int c) { put(v, f.pp, c); }));
  r.pair("h(cell2cell(1:ncface(i),i)", neighbours([&](Values& v, int c) { put(v, f.h, c); }));
  r.pair("p(cell2cell(1:ncface(i),i)", neighbours([&](Values& v, int c) { put(v, f.p, c); }));
  r.pair("(flux(k,i),k=1,ncface(i))", faces(f.flux));
  r.pair("(acoef(k,i),k=1,ncface(i))", faces(f.acoef));
  r.pair("(hk(k,i),k=1,ncface(i))", faces(f.hk));
  {
    // ds / dn as the solvers form it; a face without metrics (the ghost of a rectangular
    // grid) has no distance and shows 0.
    Values v;
    // A rectangular grid forms its faces from the directions and neighbours; a mesh holds them.
    const bool held = grid_holds_faces(g);
    for (int k = 1; k <= n; ++k)
      if (held ? has2(g.ds, i, k) && has2(g.dn, i, k) : has2(g.idirface, i, k) && has2(g.cell2cell, i, k))
        v << (grid_dn(g, i, k) != 0.0f ? grid_dsxy(g, i, k) : 0.0f);
    r.pair("(dsxy(k,i),k=1,ncface(i))", v.s);
  }
  r.pair("(visk(k,i),k=1,ncface(i))", faces(f.visk));
  {
    Values v;
    put(put(v, f.su, i), f.sp, i);
    r.pair("su(i),sp(i)", v.s);
  }
  {
    Values v;
    put(v, m.fric.cfrict, i);
    r.pair("cfrict(i)", v.s);
  }
  {
    Values v;
    put(put(v, f.vis, i), m.fric.uelwc, i);
    r.pair("vis(i),uelwc(i)", v.s);
  }
  {
    Values v;
    put(put(v, f.dpx, i), f.dpy, i);
    r.pair("dpx(i),dpy(i)", v.s);
  }
  {
    Values v;
    put(put(v, f.dppx, i), f.dppy, i);
    r.pair("dppx(i),dppy(i)", v.s);
  }
  {
    Values v;
    put(put(put(put(v, f.dux, i), f.duy, i), f.dvx, i), f.dvy, i);
    r.pair("dux(i),duy(i),dvx(i),dvy(i)", v.s);
  }

  if (eq == 4) {
    r.line("Sediment Iteration: " + std::to_string(m.hydro.iter.hydro_iter));
    // One value per size class of cell i, in class order, for the arrays indexed by cell and
    // class.
    auto per_class = [&](const Array2<real>& a) {
      Values v;
      for (int ks = 1; ks <= sd.nsed; ++ks) put2(v, a, i, ks);
      return v.s;
    };
    // pbk has three indices, which put2 does not handle, so its extents are tested by hand; l
    // starts at 1 in the loop that calls this.
    auto layer = [&](int l) {
      Values v;
      for (int ks = 1; ks <= sd.nsed; ++ks)
        if (i <= sd.pbk.size1() && ks <= sd.pbk.size2() && l <= sd.pbk.size3()) v << sd.pbk(i, ks, l);
      return v.s;
    };
    // With a single size only class 1 has meaning, so related quantities share a line; otherwise
    // each quantity gets its own line running over the classes.
    if (sd.singlesize) {
      Values a, b, c, d, e;
      put(put(a, sd.alphat, i), sd.dzb, i);
      // wsfall is indexed by size class and not by cell, hence the fixed index 1 and the test on
      // its own length.
      if (sd.wsfall.size() >= 1) b << sd.wsfall[1];
      put2(put2(b, sd.varsigma, i, 1), sd.Sb, i, 1);
      put2(put2(c, sd.btk, i, 1), sd.btk1, i, 1);
      put2(put2(d, sd.CtstarP, i, 1), sd.Ctkstar, i, 1);
      put2(put2(e, sd.Ctk, i, 1), sd.Ctk1, i, 1);
      r.pair("alphat(i),dzb(i)", a.s);
      r.pair("wsfall(1),varsigma(i,1),Sb(i,1)", b.s);
      r.pair("btk(i,1),btk1(i,1)", c.s);
      r.pair("CtstarP(i,1),Ctkstar(i,1)", d.s);
      r.pair("Ctk(i,1),Ctk1(i,1)", e.s);
    } else {
      Values a, ws, dz;
      put(a, sd.alphat, i);
      for (int ks = 1; ks <= sd.nsed && ks <= sd.wsfall.size(); ++ks) ws << sd.wsfall[ks];
      put(dz, sd.dzb, i);
      r.pair("alphat(i)", a.s);
      r.pair("(wsfall(ks),ks=1,nsed)", ws.s);
      r.pair("(Sb(i,ks),ks=1,nsed)", per_class(sd.Sb));
      r.pair("(varsigma(i,ks),ks=1,nsed)", per_class(sd.varsigma));
      r.pair("(CtstarP(i,ks),ks=1,nsed)", per_class(sd.CtstarP));
      r.pair("(btk(i,ks),ks=1,nsed)", per_class(sd.btk));
      r.pair("(btk1(i,ks),ks=1,nsed)", per_class(sd.btk1));
      r.pair("(Ctk(i,ks),ks=1,nsed)", per_class(sd.Ctk));
      r.pair("(Ctk1(i,ks),ks=1,nsed)", per_class(sd.Ctk1));
      r.pair("dzb(i)", dz.s);
      r.pair("(dzbk(i,ks),ks=1,nsed)", per_class(sd.dzbk));
      // Only the bed layers that exist are printed.
      for (int l = 1; l <= 2 && l <= sd.pbk.size3(); ++l)
        r.pair("(pbk(i,ks," + std::to_string(l) + "),ks=1,nsed)", layer(l));
      r.pair("(pbk1(i,ks),ks=1,nsed)", per_class(sd.pbk1));
      // At most the first two layers are shown, fewer when db holds fewer; the layer number is
      // written into the label.
      for (int l = 1; l <= 2 && l <= sd.db.size2(); ++l) {
        Values v;
        put2(put2(v, sd.db, i, l), sd.db1, i, l);
        const std::string ls = std::to_string(l);
        r.pair("db(i," + ls + "),db1(i," + ls + ")", v.s);
      }
      r.pair("(rsk(i,ks),ks=1,nsed)", per_class(sd.rsk));
    }
  }

  if (has_waves(m.run.run_mode)) {
    Values a, b, c, d, e;
    put(put(put(a, w.Whgt, i), w.Wper, i), w.Wlen, i);
    put(put(b, w.wavestrx, i), w.wavestry, i);
    put(put(c, w.wunitx, i), w.wunity, i);
    put(put(d, w.Worb, i), w.Worbrep, i);
    // These two come from accessors instead of put, so this line has two values whenever the wave
    // block is printed.
    e << f.us_at(i) << f.vs_at(i);
    r.pair("Whgt(i),Wper(i),Wlen(i)", a.s);
    r.pair("wavestrx(i),wavestry(i)", b.s);
    r.pair("wunitx(i),wunity(i)", c.s);
    r.pair("Worb(i),Worbrep(i)", d.s);
    r.pair("us(i),vs(i)", e.s);
  }

  // The report opens the diagnostics file whatever its state and always closes it.
  const bool opened = diag_file_acquire(m.diag);
  (void)opened;
  diag_write_block(m.diag, r.lines());
  // The flag is cleared together with the close so that the record does not describe the file as
  // held open afterwards. The file is closed only if it is open, as acquiring it may not have
  // succeeded.
  m.diag.held_open = false;
  if (m.diag.file.is_open()) m.diag.file.close();
}

// Scans all active cells without stopping at the first NaN. Each NaN writes its own message and
// cell report: a cell with a NaN in su and in two acoef entries is reported three times.
void coef_nan_check(Model& m, int eq) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  std::ostream& con = *m.diag.con.out;
  // Reset first, so the status on return reflects this check alone; any NaN below turns it to
  // failed and nothing in the loop turns it back.
  m.solver.solve_status = SolveStatus::go_on;
  bool dumped = false;
  for (int i = 1; i <= g.ncells; ++i) {
    if (std::isnan(f.su[i])) {
      con << "su(i)=NaN\n";
      diag_dump_cell(m, i, eq);
      m.solver.solve_status = SolveStatus::failed;
    }
    if (std::isnan(f.sp[i])) {
      con << "sp(i)=NaN\n";
      diag_dump_cell(m, i, eq);
      m.solver.solve_status = SolveStatus::failed;
    }
    for (int k = 1; k <= g.ncface[i]; ++k) {
      if (std::isnan(f.acoef(i, k))) {
        con << "acoef(k,i)=NaN\n";
        diag_dump_cell(m, i, eq);
        m.solver.solve_status = SolveStatus::failed;
      }
    }
    // One snapshot of the state per check, after the first cell that failed.
    if (m.solver.solve_status == SolveStatus::failed && !dumped) {
      dumped = true;
      if (m.hydro.debug_dump) m.hydro.debug_dump(m);
    }
  }
}

}  // namespace qel
