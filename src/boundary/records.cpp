// Record appends of every boundary kind, the input context of the boundary readers, the
// start-date check and the text dump of every record.
#include <cstdio>
#include <sstream>
#include <type_traits>

#include "boundary/input.h"
#include "grid/proj.h"
#include "records/model.h"

namespace qel {

namespace {

// Grows the array by one default-built record, sets the count and returns that new last record;
// arrays are 1-based, so on an empty array the count becomes 1 and arr[1] comes back. The
// reference points into the array's own storage, so a caller should finish filling it before
// appending another record of the same kind, as growth may move the records.
template <class R>
R& append(Array1<R>& arr, int& count) {
  arr.vec().emplace_back();
  // Taken from the size rather than incremented, so count and array agree after each append
  // whatever the count held before.
  count = arr.size();
  return arr[count];
}

}  // namespace

// Each of these adders ties one array to its own counter. The start-date check and the dump loop
// up to the counters, not the array sizes, so a record put into an array by another route would be
// passed over until its counter is raised as well.
BndFluxStr& bnd_add_flux(BndRecord& b) { return append(b.bnd_flux_str, b.nbnd_flux); }
BndTideStr& bnd_add_tidal(BndRecord& b) { return append(b.bnd_tide_str, b.nbnd_tide); }
BndWseStr& bnd_add_wse(BndRecord& b) { return append(b.bnd_wse_str, b.nbnd_wse); }
BndMultiWseStr& bnd_add_multiwse(BndRecord& b) { return append(b.bnd_mwse_str, b.nbnd_mwse); }
BndMultiWseVelStr& bnd_add_multiwsevel(BndRecord& b) { return append(b.bnd_mwsevel_str, b.nbnd_mwsevel); }
BndXshoreStr& bnd_add_crossshore(BndRecord& b) { return append(b.bnd_xshore_str, b.nbnd_xshore); }
BndNestWseStr& bnd_add_nest_wse(BndRecord& b) { return append(b.bnd_nest_wse_str, b.nbnd_nest_wse); }
BndNestWseVelStr& bnd_add_nest_wsevel(BndRecord& b) {
  return append(b.bnd_nest_wsevel_str, b.nbnd_nest_wsevel);
}
BndTdbWseStr& bnd_add_tdb_wse(BndRecord& b) {
  BndTdbWseStr& r = append(b.bnd_tdb_wse_str, b.nbnd_tdb_wse);
  // Works through the reference on the record already stored in the array, so nothing has to be
  // copied back.
  proj_default(r.proj);
  return r;
}
BndTdbWseVelStr& bnd_add_tdb_wsevel(BndRecord& b) {
  BndTdbWseVelStr& r = append(b.bnd_tdb_wsevel_str, b.nbnd_tdb_wsevel);
  proj_default(r.proj);
  return r;
}
BndParentSim& bnd_add_parent(BndRecord& b) {
  BndParentSim& r = append(b.bnd_parent_sim, b.nbnd_parent);
  proj_default(r.proj);
  return r;
}

// The braces fill BndInput by position, so this order must follow the order of its members; two
// entries of the same type swapped here would still compile.
BndInput bnd_input_of(Model& m) {
  return BndInput{m.diag,
                  m.run.card_unit,
                  m.bnd,
                  m.run.flow_path,
                  m.run.mp_file,
                  m.grid.grid_angle,
                  m.hydro.time.start_date,
                  m.hydro.time.start_jdate};
}

// Compares the start date that records noted when they were read with the one the model holds now,
// so the answer counts only once the cards have been read. It changes no record. A tidal string
// that used the table for 2010 is reported if the start year is now 2011, but not if only the
// month or day moved.
void bnd_check_start_dates(Model& m) {
  const BndRecord& b = m.bnd;
  const auto& sd = m.hydro.time.start_date;
  // Stays true once set, so a single outdated record of either kind is enough and later
  // comparisons are short-circuited.
  bool late = false;
  // The constituent table depends on the year only.
  for (int r = 1; r <= b.nbnd_tide; ++r)
    late = late || (b.bnd_tide_str[r].table_used && b.bnd_tide_str[r].start_used[0] != sd[0]);
  for (int p = 1; p <= b.nbnd_parent; ++p) {
    const dreal used = b.bnd_parent_sim[p].start_jdate_used;
    // Values of -900 or lower take no part in the check. Above that the comparison is exact,
    // without a tolerance: 100.0 used against 100.5 now counts as late, while -999.0 is skipped.
    late = late || (used > -900.0 && used != m.hydro.time.start_jdate);
  }
  // At most one warning is given per call, however many records are affected, and the run goes on
  // with the values already taken.
  if (late) {
    diag_print_warning(m.diag, {"Start date card read after boundary input that used it",
                                "  Tidal constituent tables and parent start times were taken for an earlier",
                                "  start date; give the start date card before the boundary cards"});
  }
}

// ---- dump

namespace {

// Collects the dump as text in one stream. The overload of f is picked by the type of the field,
// so each type gets one fixed layout, and the order of the calls is the order of the lines.
class Dump {
 public:
  // The number is the 1-based array index, so the first flux string is headed bnd_flux_str(1).
  void head(const std::string& what, int n) { o_ << what << "(" << n << ")\n"; }
  void f(const char* name, int v) { o_ << "  " << name << " = " << v << "\n"; }
  // A choice as the number of its value.
  template <class E>
    requires std::is_enum_v<E>
  void f(const char* name, E v) {
    // The cast sends the call to the int overload instead of back into this template. The dump
    // therefore depends on the numbering of the enum, and reordering its values changes the text.
    f(name, static_cast<int>(v));
  }
  // A string literal given as the value would land here and print T, because pointer to bool is
  // preferred over building a std::string; text must be passed as std::string.
  void f(const char* name, bool v) { o_ << "  " << name << " = " << (v ? "T" : "F") << "\n"; }
  void f(const char* name, real v) { o_ << "  " << name << " = " << num(v) << "\n"; }
  // The quotes make an empty string and leading or trailing blanks visible.
  void f(const char* name, const std::string& v) { o_ << "  " << name << " = '" << v << "'\n"; }
  // The bracketed length is the array's own size, not the count field stored beside it, so a
  // disagreement between the two shows in the dump. An empty array prints [0] = with nothing after
  // it.
  void f(const char* name, const Array1<int>& a) {
    o_ << "  " << name << " [" << a.size() << "] =";
    for (int i = 1; i <= a.size(); ++i) o_ << " " << a[i];
    o_ << "\n";
  }
  void f(const char* name, const Array1<real>& a) {
    o_ << "  " << name << " [" << a.size() << "] =";
    for (int i = 1; i <= a.size(); ++i) o_ << " " << num(a[i]);
    o_ << "\n";
  }
  void f(const char* name, const Array1<std::string>& a) {
    o_ << "  " << name << " [" << a.size() << "] =";
    for (int i = 1; i <= a.size(); ++i) o_ << " '" << a[i] << "'";
    o_ << "\n";
  }
  template <class T>
  void f(const char* name, const Array2<T>& a) {
    // The second index runs fastest: a 2 by 3 array is headed [2,3] and lists (1,1) (1,2) (1,3)
    // (2,1) (2,2) (2,3) on one line.
    o_ << "  " << name << " [" << a.size1() << "," << a.size2() << "] =";
    for (int i = 1; i <= a.size1(); ++i)
      for (int k = 1; k <= a.size2(); ++k) o_ << " " << num(static_cast<real>(a(i, k)));
    o_ << "\n";
  }
  // Seven values on one line without labels, so only their order tells them apart. The casts print
  // the choices as numbers.
  void f(const char* name, const ProjRecord& p) {
    o_ << "  " << name << " = " << static_cast<int>(p.hdatum) << " " << static_cast<int>(p.hsystem) << " " << p.hzone << " "
       << static_cast<int>(p.hunits) << " "
       << p.vdatum << " " << p.vunits << " " << num(p.voffset) << "\n";
  }
  // Writes the part that string records of every kind share; parent simulations have no such head
  // and do not come through here.
  void headf(const BndStrHead& h) {
    f("id", h.id);
    f("strtype", h.strtype);
    f("bid_file", h.bid_file);
    f("bid_path", h.bid_path);
    f("ncells", h.ncells);
    f("cells", h.cells);
    f("faces", h.faces);
  }
  std::string str() const { return o_.str(); }

 private:
  // Seven significant digits keep the text short, but two neighbouring floats can print alike, so
  // equal dumps do not prove equal bits. The longest results, such as -1.234568e-38, fit well
  // within the buffer.
  static std::string num(real v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
  }
  std::ostringstream o_;
};

}  // namespace

// Writes all counts and the scalar settings first, then the records kind by kind. Fields are
// listed by hand, so a new member of a record shows up only after a line is added here.
std::string bnd_dump_records(const BndRecord& b) {
  Dump d;
  d.f("nbnd_flux", b.nbnd_flux);
  d.f("nbnd_tide", b.nbnd_tide);
  d.f("nbnd_wse", b.nbnd_wse);
  d.f("nbnd_mwse", b.nbnd_mwse);
  d.f("nbnd_mwsevel", b.nbnd_mwsevel);
  d.f("nbnd_xshore", b.nbnd_xshore);
  d.f("nbnd_nest_wse", b.nbnd_nest_wse);
  d.f("nbnd_nest_wsevel", b.nbnd_nest_wsevel);
  d.f("nbnd_tdb_wse", b.nbnd_tdb_wse);
  d.f("nbnd_tdb_wsevel", b.nbnd_tdb_wsevel);
  d.f("nbnd_parent", b.nbnd_parent);
  d.f("bnd_vel_damping", b.bnd_vel_damping);
  d.f("bnd_tide_wait_cons", b.bnd_tide_wait_cons);
  d.f("bnd_tide_wait_str", b.bnd_tide_wait_str);
  // Runs on the counter, so a kind without strings leaves only its zero count in the text.
  for (int i = 1; i <= b.nbnd_flux; ++i) {
    const BndFluxStr& r = b.bnd_flux_str[i];
    d.head("bnd_flux_str", i);
    d.headf(r);
    d.f("flux_input", r.flux_input);
    d.f("npts", r.npts);
    d.f("tindex", r.tindex);
    d.f("conveyance", r.conveyance);
    d.f("direction", r.direction);
    d.f("flux", r.flux);
    d.f("flux_value", r.flux_value);
    d.f("times", r.times);
    d.f("values", r.values);
    d.f("nrating", r.nrating);
    d.f("rating_stage", r.rating_stage);
    d.f("rating_flux", r.rating_flux);
    d.f("flux_units", r.flux_units);
    d.f("interp_order", r.interp_order);
    d.f("smooth_width", r.smooth_width);
    d.f("smooth_iter", r.smooth_iter);
    d.f("data_file", r.data_file);
    d.f("data_path", r.data_path);
  }
  // The table_used and start_used members that bnd_check_start_dates relies on are not written.
  for (int i = 1; i <= b.nbnd_tide; ++i) {
    const BndTideStr& r = b.bnd_tide_str[i];
    d.head("bnd_tide_str", i);
    d.headf(r);
    d.f("tidal_corr", r.tidal_corr);
    d.f("station", r.station);
    d.f("ncons", r.ncons);
    d.f("con_name", r.con_name);
    d.f("amp", r.amp);
    d.f("speed", r.speed);
    d.f("phase", r.phase);
    d.f("nodal_f", r.nodal_f);
    d.f("eq_arg", r.eq_arg);
    d.f("inc_angle", r.inc_angle);
    d.f("lag", r.lag);
    d.f("wse_grad_x", r.wse_grad_x);
    d.f("wse_grad_y", r.wse_grad_y);
    d.f("wse_offset", r.wse_offset);
    d.f("wse_init", r.wse_init);
    d.f("wse_bc", r.wse_bc);
    d.f("wse_add", r.wse_add);
    d.f("wse_corr", r.wse_corr);
    d.f("forcing_corr", r.forcing_corr);
  }
  for (int i = 1; i <= b.nbnd_wse; ++i) {
    const BndWseStr& r = b.bnd_wse_str[i];
    d.head("bnd_wse_str", i);
    d.headf(r);
    d.f("npts", r.npts);
    d.f("tindex", r.tindex);
    d.f("wse_value", r.wse_value);
    d.f("wse_offset", r.wse_offset);
    d.f("wse_grad_x", r.wse_grad_x);
    d.f("wse_grad_y", r.wse_grad_y);
    d.f("wse_init", r.wse_init);
    d.f("wse_bc", r.wse_bc);
    d.f("wse_add", r.wse_add);
    d.f("wse_corr", r.wse_corr);
    d.f("times", r.times);
    d.f("values", r.values);
    d.f("interp_method", r.interp_method);
    d.f("interp_order", r.interp_order);
    d.f("smooth_width", r.smooth_width);
    d.f("smooth_iter", r.smooth_iter);
    d.f("data_file", r.data_file);
    d.f("data_path", r.data_path);
    d.f("forcing_corr", r.forcing_corr);
  }
  for (int i = 1; i <= b.nbnd_mwse; ++i) {
    const BndMultiWseStr& r = b.bnd_mwse_str[i];
    d.head("bnd_mwse_str", i);
    d.headf(r);
    d.f("ntimes", r.ntimes);
    d.f("tindex", r.tindex);
    d.f("wse_offset", r.wse_offset);
    d.f("wse_bc", r.wse_bc);
    d.f("wse_init", r.wse_init);
    d.f("times", r.times);
    d.f("wse", r.wse);
    d.f("interp_order", r.interp_order);
    d.f("smooth_iter", r.smooth_iter);
    d.f("smooth_width", r.smooth_width);
    d.f("space_iter", r.space_iter);
    d.f("space_width", r.space_width);
    d.f("data_file", r.data_file);
    d.f("data_path", r.data_path);
  }
  for (int i = 1; i <= b.nbnd_mwsevel; ++i) {
    const BndMultiWseVelStr& r = b.bnd_mwsevel_str[i];
    d.head("bnd_mwsevel_str", i);
    d.headf(r);
    d.f("ntimes", r.ntimes);
    d.f("tindex", r.tindex);
    d.f("wse_offset", r.wse_offset);
    d.f("wse_bc", r.wse_bc);
    d.f("wse_init", r.wse_init);
    // Velocities carry their own count, index and times, apart from those of the water levels
    // above.
    d.f("nvtimes", r.nvtimes);
    d.f("vtindex", r.vtindex);
    d.f("u_bc", r.u_bc);
    d.f("u_init", r.u_init);
    d.f("v_bc", r.v_bc);
    d.f("v_init", r.v_init);
    d.f("times", r.times);
    d.f("wse", r.wse);
    d.f("vtimes", r.vtimes);
    d.f("u", r.u);
    d.f("v", r.v);
    d.f("wse_order", r.wse_order);
    d.f("vel_order", r.vel_order);
    d.f("smooth_width", r.smooth_width);
    d.f("smooth_iter", r.smooth_iter);
    d.f("vsmooth_width", r.vsmooth_width);
    d.f("vsmooth_iter", r.vsmooth_iter);
    d.f("space_iter", r.space_iter);
    d.f("space_width", r.space_width);
    d.f("vspace_iter", r.vspace_iter);
    d.f("vspace_width", r.vspace_width);
    d.f("wse_file", r.wse_file);
    d.f("wse_path", r.wse_path);
    d.f("vel_file", r.vel_file);
    d.f("vel_path", r.vel_path);
  }
  for (int i = 1; i <= b.nbnd_xshore; ++i) {
    const BndXshoreStr& r = b.bnd_xshore_str[i];
    d.head("bnd_xshore_str", i);
    d.headf(r);
    d.f("xs_vel_ew", r.xs_vel_ew);
    d.f("xs_vel_ns", r.xs_vel_ns);
    d.f("wse_bc", r.wse_bc);
  }
  // Shared by both nested kinds, since a record with velocities can be passed as a BndNestWseStr.
  // The caller writes the heading first because the array name differs.
  auto nest = [&](const BndNestWseStr& r) {
    d.headf(r);
    d.f("cell_x", r.cell_x);
    d.f("cell_y", r.cell_y);
    d.f("wse_order", r.wse_order);
    d.f("lev_times", r.lev_times);
    d.f("wse_offset", r.wse_offset);
    d.f("wse_init", r.wse_init);
    d.f("wse_bc", r.wse_bc);
    d.f("wse_lev", r.wse_lev);
    d.f("coef_n", r.coef_n);
    d.f("coef_pts", r.coef_pts);
    d.f("coef_wts", r.coef_wts);
    d.f("wse_out", r.wse_out);
    d.f("wse_out_file", r.wse_out_file);
    d.f("parent", r.parent);
  };
  for (int i = 1; i <= b.nbnd_nest_wse; ++i) {
    d.head("bnd_nest_wse_str", i);
    nest(b.bnd_nest_wse_str[i]);
  }
  for (int i = 1; i <= b.nbnd_nest_wsevel; ++i) {
    const BndNestWseVelStr& r = b.bnd_nest_wsevel_str[i];
    d.head("bnd_nest_wsevel_str", i);
    // The common water-level fields come first and the velocity fields follow under the same
    // heading.
    nest(r);
    d.f("vel_order", r.vel_order);
    d.f("u_init", r.u_init);
    d.f("u_bc", r.u_bc);
    d.f("u_lev", r.u_lev);
    d.f("v_init", r.v_init);
    d.f("v_bc", r.v_bc);
    d.f("v_lev", r.v_lev);
    d.f("vlev_times", r.vlev_times);
    d.f("vel_out", r.vel_out);
    d.f("vel_out_file", r.vel_out_file);
  }
  // Plays the same part for the two tidal database kinds as nest does for the nested ones.
  auto tdb = [&](const BndTdbWseStr& r) {
    d.headf(r);
    d.f("cell_x", r.cell_x);
    d.f("cell_y", r.cell_y);
    d.f("wse_offset", r.wse_offset);
    d.f("wse_bc", r.wse_bc);
    d.f("wse_corr", r.wse_corr);
    d.f("wse_init", r.wse_init);
    d.f("nreq", r.nreq);
    d.f("req_name", r.req_name);
    d.f("ncons", r.ncons);
    d.f("amp", r.amp);
    d.f("phase", r.phase);
    d.f("nodal_f", r.nodal_f);
    d.f("eq_arg", r.eq_arg);
    d.f("speed", r.speed);
    d.f("con_name", r.con_name);
    d.f("tdb_name", r.tdb_name);
    d.f("tdb_path", r.tdb_path);
    d.f("proj", r.proj);
    d.f("wse_out", r.wse_out);
    d.f("space_iter", r.space_iter);
    d.f("space_width", r.space_width);
    d.f("forcing_corr", r.forcing_corr);
  };
  for (int i = 1; i <= b.nbnd_tdb_wse; ++i) {
    d.head("bnd_tdb_wse_str", i);
    tdb(b.bnd_tdb_wse_str[i]);
  }
  for (int i = 1; i <= b.nbnd_tdb_wsevel; ++i) {
    const BndTdbWseVelStr& r = b.bnd_tdb_wsevel_str[i];
    d.head("bnd_tdb_wsevel_str", i);
    tdb(r);
    d.f("u_init", r.u_init);
    d.f("u_bc", r.u_bc);
    d.f("v_init", r.v_init);
    d.f("v_bc", r.v_bc);
    d.f("u_amp", r.u_amp);
    d.f("v_amp", r.v_amp);
    d.f("u_phase", r.u_phase);
    d.f("v_phase", r.v_phase);
    d.f("vel_out", r.vel_out);
    d.f("rot_angle", r.rot_angle);
  }
  for (int i = 1; i <= b.nbnd_parent; ++i) {
    const BndParentSim& r = b.bnd_parent_sim[i];
    d.head("bnd_parent_sim", i);
    d.f("par_kind", r.par_kind);
    d.f("vel_on", r.vel_on);
    d.f("wse_order", r.wse_order);
    d.f("vel_order", r.vel_order);
    d.f("wse_step", r.wse_step);
    d.f("vel_step", r.vel_step);
    d.f("time_factor", r.time_factor);
    // The cast picks the real overload, and the value is then held to seven digits: 2455197.25
    // prints as 2455197.
    d.f("start_jday", static_cast<real>(r.start_jday));
    d.f("start_hrs", r.start_hrs);
    d.f("npoints", r.npoints);
    d.f("ctl_file", r.ctl_file);
    d.f("grid_file", r.grid_file);
    d.f("wse_file", r.wse_file);
    d.f("wse_path", r.wse_path);
    d.f("vel_file", r.vel_file);
    d.f("vel_path", r.vel_path);
    d.f("celltype_path", r.celltype_path);
    d.f("telescoping", r.telescoping);
    d.f("proj", r.proj);
    d.f("nactive", r.nactive);
    d.f("grid_kind", r.grid_kind);
    d.f("xorigin", r.xorigin);
    d.f("yorigin", r.yorigin);
    d.f("angle", r.angle);
    d.f("nelems", r.nelems);
  }
  // The text is only returned; writing it anywhere is left to the caller.
  return d.str();
}

}  // namespace qel
