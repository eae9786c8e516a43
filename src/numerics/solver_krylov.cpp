// Krylov solvers preconditioned by an incomplete LU factorisation with threshold
// dropping and column exchange (ILUT): the compressed-row copy of the stencil, the
// factorisation and triangular solves, restarted GMRES(3) and BiCGSTAB.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "numerics/solver_kernels.h"

namespace qel {

namespace {

// Below this |r0hat . v| BiCGSTAB has broken down: its step length would be undefined.
constexpr real kBicgBreakdown = 1e-30f;

// The integer work rows of the factorisation keep their values in the bits of float work
// vectors: std::bit_cast moves the 32 bits unchanged, and the factorisation only stores,
// loads and exchanges them, never computes with them as floats.
class IntBits {
 public:
  explicit IntBits(real& r) : r_(r) {}
  operator int() const { return std::bit_cast<int>(r_); }
  IntBits& operator=(int v) {
    r_ = std::bit_cast<real>(v);
    return *this;
  }
  IntBits& operator=(const IntBits& o) {  // the value, not the place
    r_ = o.r_;
    return *this;
  }

 private:
  real& r_;
};

// Entries 1..n of a work vector (its active cells; the ghost entries stay zero) as a row
// of ints.
class IntRow {
 public:
  explicit IntRow(CellField<real>& v) : p_(v.data() - 1) {}
  IntBits operator[](int i) const { return IntBits(p_[i]); }
  real* bits(int i) const { return p_ + i; }

 private:
  real* p_;
};

// The work vectors the factorisation borrows: 1 the values of the row being factorised,
// 2 their columns, 3 the position of a column in the row (0: absent), 4 the column
// permutation (old column of each new position), 5 its inverse. No Krylov solve holds a
// value in them while it factorises: GMRES fills them afterwards, BiCGSTAB factorises
// before it fills them.
constexpr int kIlutValues = 1, kIlutColumns = 2, kIlutPositions = 3, kIlutPerm = 4,
              kIlutPermInverse = 5;

template <class Index>
void partial_sort_abs_of(real* values, Index* indices, int n, int n_keep) {
  if (n_keep < 1 || n_keep > n) return;
  // 0-based quick-split on magnitudes.
  int first = 0, last = n - 1;
  const int keep = n_keep - 1;
  for (;;) {
    const real key = std::fabs(values[first]);
    int mid = first;
    for (int j = first + 1; j <= last; ++j) {
      if (std::fabs(values[j]) > key) {
        ++mid;
        std::swap(values[mid], values[j]);
        std::swap(indices[mid], indices[j]);
      }
    }
    std::swap(values[mid], values[first]);
    std::swap(indices[mid], indices[first]);
    if (mid == keep) return;
    if (mid > keep)
      last = mid - 1;
    else
      first = mid + 1;
  }
}

// Residual r_i = su_i + shift - ap_i phi_i + sum_k acoef(i,k) phi(nb_k), all faces.
void stencil_residual(const GridRecord& g, const FaceField<real>& acoef,
                      const CellField<real>& ap, const CellField<real>& su,
                      const CellField<real>& phi, real shift, CellField<real>& r) {
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const real* a = acoef.row(i);
    const int* nb = g.cell2cell.row(i);
    const int nf = g.ncface[i];
    real sum = 0.0f;
    for (int k = 0; k < nf; ++k) sum += a[k] * phi[nb[k]];
    r[i] = su[i] + shift - ap[i] * phi[i] + sum;
  }
}

// y = A x through the stencil; ghost entries of x must be zero. With Dot, returns v . y
// summed in cell order (vec_dot's order), so that the first Gram-Schmidt product needs no
// second pass over y.
// NF > 0: every cell has NF faces (the face loop unrolled); 0: ncface of each cell.
template <bool Dot, int NF = 0>
real stencil_apply(const GridRecord& g, const FaceField<real>& acoef, const CellField<real>& ap,
                   const CellField<real>& x, CellField<real>& y, const real* v) {
  const int n = g.ncells;
  real dot = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const real* a = acoef.row(i);
    const int* nb = g.cell2cell.row(i);
    const int nf = NF > 0 ? NF : g.ncface[i];
    real sum = 0.0f;
    for (int k = 0; k < nf; ++k) sum += a[k] * x[nb[k]];
    const real yi = ap[i] * x[i] - sum;
    y[i] = yi;
    if constexpr (Dot) dot += v[i - 1] * yi;
  }
  return dot;
}

void stencil_product(const GridRecord& g, const FaceField<real>& acoef,
                     const CellField<real>& ap, const CellField<real>& x, CellField<real>& y) {
  stencil_apply<false>(g, acoef, ap, x, y, nullptr);
}

// y += a x as vec_axpy (nothing added when a is zero), returning next . y of the updated y
// summed in vec_dot's order; next = y gives vec_sumsq of the updated y.
real axpy_dot(int n, real a, const real* x, real* y, const real* next) {
  real dot = 0.0f;
  if (a == 0.0f) {
    for (int i = 0; i < n; ++i) dot += next[i] * y[i];
    return dot;
  }
  for (int i = 0; i < n; ++i) {
    y[i] += a * x[i];
    dot += next[i] * y[i];
  }
  return dot;
}

// The offsets of a store of width F (int16_t or int).
template <class F>
F* offsets_data(ColumnOffsets& c) {
  if constexpr (std::is_same_v<F, int>)
    return c.wide.data();
  else
    return c.narrow.data();
}
template <class F>
const F* offsets_data(const ColumnOffsets& c) {
  if constexpr (std::is_same_v<F, int>)
    return c.wide.data();
  else
    return c.narrow.data();
}

template <class F>
bool offset_fits(int v) {
  return v >= std::numeric_limits<F>::min() && v <= std::numeric_limits<F>::max();
}

// Puts the array of the given width in use, releasing the other one first, so that the two
// are never held together (a new width starts empty).
void offsets_set_width(ColumnOffsets& c, bool wide) {
  if (c.is_wide == wide) return;
  if (wide)
    c.narrow.clear();
  else
    c.wide.clear();
  c.is_wide = wide;
}

// Gives the array in use `size` entries; those it held keep their values.
void offsets_resize(ColumnOffsets& c, int size) {
  const auto m = static_cast<std::size_t>(std::max(size, 0));
  if (c.is_wide) {
    if (c.wide.vec().size() != m) c.wide.vec().resize(m, 0);
  } else {
    if (c.narrow.vec().size() != m) c.narrow.vec().resize(m, 0);
  }
}

// Makes room for `need` factor positions of a factor of order n (1-based, so need entries
// in all; the column offsets have one entry per position after the n+1 of the header).
// Growth is rare: the storage starts at the usual need of the fill limit and then only
// doubles.
void ilu_reserve(SolverRecord& s, int n, int need) {
  if (need > s.ilu_val.size()) {
    const int cap = std::max(need, 2 * s.ilu_val.size());
    s.ilu_val.vec().resize(static_cast<std::size_t>(cap), 0.0f);
  }
  offsets_resize(s.ilu_col, s.ilu_val.size() - (n + 1));
}

// Factorises csr_val (order n) unless the factors in store were made from the same
// matrix bit for bit with the same settings; the factors, and so every result, are the
// same either way.
void ilut_refresh(SolverRecord& s, const GridRecord& g, int n) {
  const int nnz = s.csr_rowptr[n + 1] - 1;
  if (s.ilut_src_n == n && s.ilut_src_fill == s.ilut_fill && s.ilut_src_droptol == s.ilut_droptol &&
      s.ilut_src_permtol == s.ilut_permtol && s.ilut_src_val.size() >= nnz &&
      std::memcmp(s.ilut_src_val.data(), s.csr_val.data(), sizeof(real) * static_cast<std::size_t>(nnz)) == 0)
    return;
  ilut_factor(s, g, n);
  if (s.ilut_kept_solve) return;
  if (s.ilut_src_val.size() < nnz) s.ilut_src_val.assign(nnz, 0.0f);
  std::copy(s.csr_val.data(), s.csr_val.data() + nnz, s.ilut_src_val.data());
  s.ilut_src_n = n;
  s.ilut_src_fill = s.ilut_fill;
  s.ilut_src_droptol = s.ilut_droptol;
  s.ilut_src_permtol = s.ilut_permtol;
}

// Orders each factor row for the triangular sweeps: L entries by increasing column, U
// entries by decreasing column. A sweep's row then takes the neighbour solved just before
// it last, so that the long chain of subtractions of a row can run ahead while that
// neighbour is still being formed. The offsets of a row share its number, so they order
// as its columns do.
template <class F>
void ilu_order_rows(SolverRecord& s, int n) {
  real* val = s.ilu_val.data() - 1;           // val[pos]
  F* off = offsets_data<F>(s.ilu_col);        // off[pos - base]
  const int base = n + 2;
  const Array1<int>& rowptr = s.ilu_rowptr;
  auto sort_range = [&](int b, int e, bool up) {
    for (int a = b + 1; a < e; ++a) {
      const F c = off[a - base];
      const real v = val[a];
      int p = a - 1;
      while (p >= b && (up ? off[p - base] > c : off[p - base] < c)) {
        off[p + 1 - base] = off[p - base];
        val[p + 1] = val[p];
        --p;
      }
      off[p + 1 - base] = c;
      val[p + 1] = v;
    }
  };
  for (int i = 1; i <= n; ++i) {
    sort_range(rowptr[i], s.ilu_urow[i], true);
    sort_range(s.ilu_urow[i], rowptr[i + 1], false);
  }
}
}  // namespace

void partial_sort_abs(real* values, int* indices, int n, int n_keep) {
  partial_sort_abs_of(values, indices, n, n_keep);
}

void csr_build_pattern(SolverRecord& s, const GridRecord& g) {
  const int n = g.ncells;
  const int nmf = std::max(g.nmaxfaces, 1);
  s.csr_rowptr.assign(n + 1, 0);
  s.csr_facepos.assign(n, nmf, 0);
  s.csr_diagpos.assign(n, 0);

  // Rows in increasing cell order: lower neighbours (increasing), diagonal, upper
  // neighbours (increasing). A neighbour met through two faces gets one entry.
  std::vector<int> lowf(static_cast<std::size_t>(nmf)), upf(static_cast<std::size_t>(nmf));
  bool narrow = true;  // every column less row fits 16 bits
  // Insertion sort of a few face numbers by neighbour number (stable).
  auto sort_faces = [](int* f, int m, const int* nb) {
    for (int a = 1; a < m; ++a) {
      const int k = f[a];
      int b = a - 1;
      while (b >= 0 && nb[f[b] - 1] > nb[k - 1]) {
        f[b + 1] = f[b];
        --b;
      }
      f[b + 1] = k;
    }
  };
  int pos = 1;
  for (int i = 1; i <= n; ++i) {
    const int row0 = pos;
    s.csr_rowptr[i] = pos;
    // Place in the row from 1; a row holds at most nmaxfaces + 1 <= 255 entries.
    auto place = [row0](int p) { return static_cast<std::uint8_t>(p - row0 + 1); };
    auto add = [&](int col) {
      narrow = narrow && offset_fits<std::int16_t>(col - i);
      ++pos;
    };
    const int* nb = g.cell2cell.row(i);
    const int nf = g.ncface[i];
    int nl = 0, nu = 0;
    for (int k = 1; k <= nf; ++k) {
      const int c = nb[k - 1];
      if (c < i)
        lowf[static_cast<std::size_t>(nl++)] = k;
      else if (c > i && c <= n)
        upf[static_cast<std::size_t>(nu++)] = k;
    }
    sort_faces(lowf.data(), nl, nb);
    sort_faces(upf.data(), nu, nb);
    for (int j = 0; j < nl; ++j) {
      const int k = lowf[static_cast<std::size_t>(j)];
      if (j > 0 && nb[k - 1] == nb[lowf[static_cast<std::size_t>(j - 1)] - 1]) {
        s.csr_facepos(i, k) = place(pos - 1);
        continue;
      }
      s.csr_facepos(i, k) = place(pos);
      add(nb[k - 1]);
    }
    s.csr_diagpos[i] = static_cast<std::uint8_t>(pos - row0);
    add(i);
    for (int j = 0; j < nu; ++j) {
      const int k = upf[static_cast<std::size_t>(j)];
      if (j > 0 && nb[k - 1] == nb[upf[static_cast<std::size_t>(j - 1)] - 1]) {
        s.csr_facepos(i, k) = place(pos - 1);
        continue;
      }
      s.csr_facepos(i, k) = place(pos);
      add(nb[k - 1]);
    }
  }
  s.csr_rowptr[n + 1] = pos;  // one past the last entry
  const int nnz = pos - 1;
  s.csr_val.assign(nnz, 0.0f);

  // Factor storage: the header (n+1 positions) plus what a row keeps at the fill limit
  // (at most ilut_fill L and ilut_fill - 1 U entries), capped at 40 positions per cell;
  // the factorisation grows it if a system ever needs more. Its column offsets start at
  // the width the band of the pattern needs.
  const long long fill = std::max(s.ilut_fill, 1);
  const long long bound = static_cast<long long>(n) + 1 + static_cast<long long>(n) * (2 * fill - 1);
  const long long cap = std::max<long long>(std::min<long long>(bound, 40LL * std::max(g.ncells_total, 1)),
                                            static_cast<long long>(n) + 1);
  s.ilu_val.assign(static_cast<int>(cap), 0.0f);
  offsets_set_width(s.ilu_col, !narrow);
  offsets_resize(s.ilu_col, static_cast<int>(cap) - (n + 1));
  s.ilu_rowptr.assign(n + 1, 0);
  s.ilu_urow.assign(n, 0);
  s.ilu_wide = !narrow;
  s.ilut_src_val.clear();
  s.ilut_src_n = 0;
  s.ilu_cap0 = static_cast<int>(cap);
  for (auto& k : s.ilut_kept) k = SolverRecord::KeptFactor{};
  s.csr_ready = true;
}

void csr_fill_values(SolverRecord& s, const GridRecord& g, const FaceField<real>& acoef,
                     const CellField<real>& ap) {
  const int n = g.ncells;
  real* val = s.csr_val.data();  // val[pos - 1]
  for (int i = 1; i <= n; ++i) {
    const int r = s.csr_rowptr[i];
    for (int p = r; p < s.csr_rowptr[i + 1]; ++p) val[p - 1] = 0.0f;
    val[r - 1 + s.csr_diagpos[i]] = ap[i];
    const real* a = acoef.row(i);
    const std::uint8_t* fp = s.csr_facepos.row(i);
    const int nf = g.ncface[i];
    for (int k = 0; k < nf; ++k)
      if (fp[k] > 0) val[r - 2 + fp[k]] -= a[k];
  }
}

namespace {

// One factorisation into factor column offsets of width F. Returns false, the factor
// storage unfinished, as soon as an offset does not fit F: a column exchange may carry a
// column far from its rows, beyond what the band of the pattern promises.
template <class F>
bool ilut_factor_rows(SolverRecord& s, const GridRecord& g, int n) {
  real* w = s.work[kIlutValues].data() - 1;  // w[1..n]
  const IntRow jw(s.work[kIlutColumns]);
  const IntRow jr(s.work[kIlutPositions]);
  const IntRow perm(s.work[kIlutPerm]);         // old column of new position
  const IntRow inv(s.work[kIlutPermInverse]);  // new position of old column
  Array1<int>& ju = s.ilu_urow;
  Array1<int>& rowptr = s.ilu_rowptr;
  const Array1<int>& ia = s.csr_rowptr;
  const Array1<real>& a = s.csr_val;
  int rowcol[kSolverMaxFaces + 1];  // columns of the entries of the row in hand, by place
  const int lfil = s.ilut_fill;
  const real droptol = s.ilut_droptol;
  const real permtol = s.ilut_permtol;

  for (int j = 1; j <= n; ++j) {
    perm[j] = j;
    inv[j] = j;
    jr[j] = 0;
  }
  // Storage that has not held a factor yet (a kept factor took the storage in hand).
  if (ju.size() < n) ju.assign(n, 0);
  if (rowptr.size() != n + 1) rowptr.assign(n + 1, 0);
  ilu_reserve(s, n, std::max(n + 1, s.ilu_cap0));
  // The offset of the entry at position pos is at off[pos - base]. During the
  // factorisation it holds the old column less the row, afterwards the final one.
  const int base = n + 2;
  int ju0 = base;
  rowptr[1] = ju0;

  for (int ii = 1; ii <= n; ++ii) {
    const int j1 = ia[ii], j2 = ia[ii + 1] - 1;
    real tnorm = 0.0f;
    for (int j = j1; j <= j2; ++j) tnorm += std::fabs(a[j]);
    tnorm /= static_cast<real>(j2 - j1 + 1);
    {
      const int* nb = g.cell2cell.row(ii);
      const std::uint8_t* fp = s.csr_facepos.row(ii);
      for (int k = 0; k < g.ncface[ii]; ++k)
        if (fp[k] > 0) rowcol[fp[k] - 1] = nb[k];
      rowcol[s.csr_diagpos[ii]] = ii;
    }

    // Scatter the row: L part at 1..lenl, diagonal at ii, U part from ii+1 on.
    int lenu = 1, lenl = 0;
    jw[ii] = ii;
    w[ii] = 0.0f;
    jr[ii] = ii;
    for (int j = j1; j <= j2; ++j) {
      const int k = inv[rowcol[j - j1]];
      const real t = a[j];
      if (k < ii) {
        ++lenl;
        jw[lenl] = k;
        w[lenl] = t;
        jr[k] = lenl;
      } else if (k == ii) {
        w[ii] = t;
      } else {
        ++lenu;
        const int jpos = ii + lenu - 1;
        jw[jpos] = k;
        w[jpos] = t;
        jr[k] = jpos;
      }
    }

    // Eliminate the L entries in increasing column order.
    int len = 0;
    for (int jj = 1; jj <= lenl; ++jj) {
      int jrow = jw[jj];
      int k = jj;
      for (int j = jj + 1; j <= lenl; ++j) {
        if (jw[j] < jrow) {
          jrow = jw[j];
          k = j;
        }
      }
      if (k != jj) {
        const int j = jw[jj];
        jw[jj] = jw[k];
        jw[k] = j;
        jr[jrow] = jj;
        jr[j] = k;
        std::swap(w[jj], w[k]);
      }
      jr[jrow] = 0;
      const real fact = w[jj] * s.ilu_val[jrow];
      if (std::fabs(fact) <= droptol) continue;  // absolute test for the multipliers
      const F* off = offsets_data<F>(s.ilu_col);
      for (int kk = ju[jrow]; kk < rowptr[jrow + 1]; ++kk) {
        const real sv = fact * s.ilu_val[kk];
        const int j = inv[jrow + off[kk - base]];
        const int jpos = jr[j];
        if (j >= ii) {
          if (jpos == 0) {
            ++lenu;
            const int i = ii + lenu - 1;
            jw[i] = j;
            jr[j] = i;
            w[i] = -sv;
          } else {
            w[jpos] -= sv;
          }
        } else {
          if (jpos == 0) {
            ++lenl;
            jw[lenl] = j;
            jr[j] = lenl;
            w[lenl] = -sv;
          } else {
            w[jpos] -= sv;
          }
        }
      }
      ++len;
      w[len] = fact;
      jw[len] = jrow;
    }
    for (int k = 1; k <= lenu; ++k) jr[jw[ii + k - 1]] = 0;

    // Keep the lfil largest multipliers.
    lenl = len;
    len = std::min(lenl, lfil);
    partial_sort_abs_of(&w[1], jw.bits(1), lenl, len);
    // Room for this row: its L entries and at most lfil - 1 U entries.
    ilu_reserve(s, n, ju0 + len + std::max(lfil - 1, 0));
    F* off = offsets_data<F>(s.ilu_col);
    for (int k = 1; k <= len; ++k) {
      const int c = perm[jw[k]] - ii;
      if (!offset_fits<F>(c)) return false;
      s.ilu_val[ju0] = w[k];
      off[ju0 - base] = static_cast<F>(c);
      ++ju0;
    }
    ju[ii] = ju0;

    // U part: relative drop test, then keep the lfil - 1 largest besides the pivot.
    len = 0;
    for (int k = 1; k <= lenu - 1; ++k) {
      if (std::fabs(w[ii + k]) > droptol * tnorm) {
        ++len;
        w[ii + len] = w[ii + k];
        jw[ii + len] = jw[ii + k];
      }
    }
    lenu = len + 1;
    len = std::min(lenu, lfil);
    if (lenu - 1 >= 1) partial_sort_abs_of(&w[ii + 1], jw.bits(ii + 1), lenu - 1, len);

    // Column exchange when a kept U entry dominates the diagonal.
    int imax = ii;
    real xmax = std::fabs(w[imax]);
    const real xmax0 = xmax;
    for (int k = ii + 1; k <= ii + len - 1; ++k) {
      const real t = std::fabs(w[k]);
      if (t > xmax && t * permtol > xmax0) {
        imax = k;
        xmax = t;
      }
    }
    std::swap(w[ii], w[imax]);
    {
      const int j = jw[imax];
      const int i = perm[ii];
      perm[ii] = perm[j];
      perm[j] = i;
      inv[perm[ii]] = ii;
      inv[perm[j]] = j;
    }

    for (int k = ii + 1; k <= ii + len - 1; ++k) {
      const int c = perm[jw[k]] - ii;
      if (!offset_fits<F>(c)) return false;
      off[ju0 - base] = static_cast<F>(c);
      s.ilu_val[ju0] = w[k];
      ++ju0;
    }
    if (w[ii] == 0.0f) w[ii] = (droptol + 1e-4f) * tnorm;
    s.ilu_val[ii] = 1.0f / w[ii];
    rowptr[ii + 1] = ju0;
  }

  // Column numbers into the final permuted order (the compressed-row matrix keeps its own).
  F* off = offsets_data<F>(s.ilu_col);
  for (int i = 1; i <= n; ++i) {
    for (int k = rowptr[i]; k < rowptr[i + 1]; ++k) {
      const int c = inv[i + off[k - base]] - i;
      if (!offset_fits<F>(c)) return false;
      off[k - base] = static_cast<F>(c);
    }
  }
  ilu_order_rows<F>(s, n);
  return true;
}

// x = (LU)^-1 y with factor offsets of width F.
template <class F>
void ilu_solve_rows(const SolverRecord& s, int n, const real* y, real* x) {
  const real* alu = s.ilu_val.data() - 1;                  // alu[pos]
  const F* off = offsets_data<F>(s.ilu_col) - (n + 2);     // off[pos]
  const int* rp = s.ilu_rowptr.data() - 1;                 // rp[i]
  const int* ju = s.ilu_urow.data() - 1;                   // ju[i]
  // Rows are ordered so that the neighbour solved just before comes last (ilu_order_rows):
  // its value is taken from a register instead of memory, the same product and order.
  // The row's values and offsets share one position, and the columns are read relative to
  // the row, so a row needs no more than its two bounds.
  real prev = 0.0f;
  real* xr = x;  // xr[offset]: x of the column, for the row in hand
  for (int i = 1; i <= n; ++i, ++xr) {
    real t = y[i - 1];
    const int b = rp[i], e = ju[i];
    if (e > b && off[e - 1] == -1) {
      for (int p = b; p < e - 1; ++p) t -= alu[p] * xr[off[p]];
      t -= alu[e - 1] * prev;
    } else {
      for (int p = b; p < e; ++p) t -= alu[p] * xr[off[p]];
    }
    *xr = t;
    prev = t;
  }
  for (int i = n; i >= 1; --i) {
    --xr;
    real t = *xr;
    const int b = ju[i], e = rp[i + 1];
    if (e > b && off[e - 1] == 1) {
      for (int p = b; p < e - 1; ++p) t -= alu[p] * xr[off[p]];
      t -= alu[e - 1] * prev;
    } else {
      for (int p = b; p < e; ++p) t -= alu[p] * xr[off[p]];
    }
    prev = t * alu[i];
    *xr = prev;
  }
}

}  // namespace

int csr_column(const SolverRecord& s, const GridRecord& g, int i, int p) {
  if (p == csr_diag_position(s, i)) return i;
  for (int k = 1; k <= g.ncface[i]; ++k)
    if (csr_face_position(s, i, k) == p) return g.cell2cell(i, k);
  return 0;
}

void ilut_factor(SolverRecord& s, const GridRecord& g, int n) {
  s.ilut_src_n = 0;  // the factors no longer match the stored matrix
  for (int v : {kIlutValues, kIlutColumns, kIlutPositions, kIlutPerm, kIlutPermInverse})
    if (s.work[v].size() < n) s.work[v].assign(n, 0.0f);  // a call outside a solve
  ++s.ilut_factor_total;
  if (!s.ilu_wide) {
    offsets_set_width(s.ilu_col, false);
    if (ilut_factor_rows<std::int16_t>(s, g, n)) return;
    // Column exchanges moved a column too far: the same factorisation again, with 32-bit
    // offsets, and so at once for the later factors of this pattern.
    s.ilu_wide = true;
  }
  offsets_set_width(s.ilu_col, true);
  ilut_factor_rows<int>(s, g, n);
}

int ilut_permuted_column(const SolverRecord& s, int j) {
  return std::bit_cast<int>(s.work[kIlutPerm][j]);
}

void ilu_solve(const SolverRecord& s, int n, const real* y, real* x) {
  if (s.ilu_col.is_wide)
    ilu_solve_rows<int>(s, n, y, x);
  else
    ilu_solve_rows<std::int16_t>(s, n, y, x);
}

int solve_gmres(SolverRecord& s, const GridRecord& g, int n_lim, const FaceField<real>& acoef,
                const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  constexpr int m = 3;  // Krylov steps per cycle
  const int n = g.ncells;
  s.krylov_steps = 0;
  const bool have_residual = s.residual_in_work0;
  s.residual_in_work0 = false;  // good for this call only
  if (n < 1) return 0;
  const bool diag = s.gmres_diag;
  if (!s.ilut_reuse && !diag) {
    csr_fill_values(s, g, acoef, ap);
    ilut_refresh(s, g, n);
  }
  if (n_lim < 1) return 0;
  const real* apv = ap.data();

  CellField<real>* v[m + 2] = {nullptr, &s.work[0], &s.work[1], &s.work[2], &s.work[3]};
  // z_j = (LU)^-1 v_j, kept from the Arnoldi steps: the correction (LU)^-1 V y is then
  // sum y_j z_j, with no further triangular solve. Ghost entries stay zero.
  CellField<real>* z[m + 1] = {nullptr, &s.work[4], &s.work[5], &s.work[6]};
  real h[m + 2][m + 1] = {};
  real cs[m + 1] = {}, sn[m + 1] = {}, gv[m + 2] = {}, yv[m + 1] = {};
  real eps = 0.0f;

  for (int cycle = 1; cycle <= n_lim; ++cycle) {
    CellField<real>& v1 = *v[1];
    const bool kept = cycle == 1 && have_residual;
    if (!kept) stencil_residual(g, acoef, ap, su, phi, 0.0f, v1);
    const real beta = std::sqrt((kept ? s.residual_sumsq_work0 : vec_sumsq(n, v1.data())) + 1e-15f);
    if (cycle == 1) eps = 0.001f * beta;
    if (diag) {
      // v_1 scaled and z_1 = D^-1 v_1 in one pass.
      const real sc = 1.0f / (1e-15f + beta);
      real* vv = v1.data();
      real* zz = z[1]->data();
      for (int i = 0; i < n; ++i) {
        const real t = vv[i] * sc;
        vv[i] = t;
        zz[i] = apv[i] != 0.0f ? t / apv[i] : t;
      }
    } else {
      vec_scale(n, 1.0f / (1e-15f + beta), v1.data());
    }
    for (int j = 1; j <= m + 1; ++j) gv[j] = 0.0f;
    gv[1] = beta;

    real ro = beta;
    int jdone = 0;
    for (int j = 1; j <= m; ++j) {
      if (!diag) {
        ilu_solve(s, n, v[j]->data(), z[j]->data());
      } else if (j > 1) {
        const real* vv = v[j]->data();
        real* zz = z[j]->data();
        for (int i = 0; i < n; ++i) zz[i] = apv[i] != 0.0f ? vv[i] / apv[i] : vv[i];
      }
      CellField<real>& vn = *v[j + 1];
      // Modified Gram-Schmidt: each subtraction of a basis vector and the product with the
      // next (or the norm after the last) share one pass over vn, in the order of the
      // separate vector operations.
      h[1][j] = s.four_faces_each ? stencil_apply<true, 4>(g, acoef, ap, *z[j], vn, v[1]->data())
                                  : stencil_apply<true>(g, acoef, ap, *z[j], vn, v[1]->data());
      real next = 0.0f;
      for (int mm = 1; mm <= j; ++mm) {
        const real* to = mm < j ? v[mm + 1]->data() : vn.data();
        next = axpy_dot(n, -h[mm][j], v[mm]->data(), vn.data(), to);
        if (mm < j) h[mm + 1][j] = next;
      }
      h[j + 1][j] = std::sqrt(next + 1e-15f);
      for (int mm = 1; mm <= j - 1; ++mm) {
        const real t = h[mm][j];
        h[mm][j] = cs[mm] * t + sn[mm] * h[mm + 1][j];
        h[mm + 1][j] = -sn[mm] * t + cs[mm] * h[mm + 1][j];
      }
      real gam = std::sqrt(h[j][j] * h[j][j] + h[j + 1][j] * h[j + 1][j]);
      if (gam == 0.0f) gam = 1e-15f;
      cs[j] = h[j][j] / gam;
      sn[j] = h[j + 1][j] / gam;
      gv[j + 1] = -sn[j] * gv[j];
      gv[j] = cs[j] * gv[j];
      h[j][j] = cs[j] * h[j][j] + sn[j] * h[j + 1][j];
      ro = std::fabs(gv[j + 1]);
      jdone = j;
      ++s.krylov_steps;
      if (!(j < m && ro > eps)) break;
      // The next basis vector; the last one of a cycle is never used, so never scaled.
      vec_scale(n, 1.0f / std::fmax(h[j + 1][j], 1e-15f), vn.data());
    }

    for (int mm = jdone; mm >= 1; --mm) {
      real t = gv[mm];
      for (int l = mm + 1; l <= jdone; ++l) t -= h[mm][l] * yv[l];
      yv[mm] = t / h[mm][mm];
    }
    static_assert(m == 3, "the correction below adds three basis vectors at most");
    // phi += sum y_j z_j in one pass, each term added as vec_scale and vec_axpy would
    // (a zero weight adds nothing; z_1 is no longer needed after this cycle).
    {
      real* x = phi.data();
      const real* z1 = z[1]->data();
      const real* z2 = jdone >= 2 && yv[2] != 0.0f ? z[2]->data() : nullptr;
      const real* z3 = jdone >= 3 && yv[3] != 0.0f ? z[3]->data() : nullptr;
      const real y1 = yv[1], y2 = yv[2], y3 = yv[3];
      for (int i = 0; i < n; ++i) {
        real t = y1 == 0.0f ? 0.0f : z1[i] * y1;
        if (z2 != nullptr) t += y2 * z2[i];
        if (z3 != nullptr) t += y3 * z3[i];
        x[i] += t;
      }
    }
    if (eps >= ro) return cycle;
  }
  return n_lim;
}

int solve_bicgstab_ilut(SolverRecord& s, const GridRecord& g, int n_lim,
                        const FaceField<real>& acoef, const CellField<real>& ap,
                        const CellField<real>& su, CellField<real>& phi) {
  const int n = g.ncells;
  s.krylov_steps = 0;
  if (n < 1) return 0;
  CellField<real>& r = s.work[0];
  CellField<real>& r0hat = s.work[1];
  CellField<real>& p = s.work[2];
  CellField<real>& v = s.work[3];
  CellField<real>& t = s.work[4];
  CellField<real>& y = s.work[5];  // ghost entries stay zero

  stencil_residual(g, acoef, ap, su, phi, 1e-15f, r);
  // The factorisation borrows work[1..5] (ilut_factor): it runs before they are filled.
  if (!s.ilut_reuse) {
    csr_fill_values(s, g, acoef, ap);
    ilut_refresh(s, g, n);
  }
  real r0 = 0.0f;
  for (int i = 1; i <= n; ++i) {
    r0 += std::fabs(r[i]);
    r0hat[i] = r[i];
    p[i] = 0.0f;
    v[i] = 0.0f;
    t[i] = 0.0f;
  }
  for (int i = 1; i <= n; ++i) y[i] = 0.0f;
  if (n_lim < 1) return 0;

  real rho_old = 1.0f, alpha = 1.0f, omega = 1.0f;
  for (int it = 1; it <= n_lim; ++it) {
    s.krylov_steps = it;
    const real rho = vec_dot(n, r.data(), r0hat.data());
    const real beta = alpha * rho / (rho_old * omega + 1e-15f);
    for (int i = 1; i <= n; ++i) p[i] = r[i] + beta * (p[i] - omega * v[i]);
    ilu_solve(s, n, p.data(), y.data());
    stencil_product(g, acoef, ap, y, v);
    const real den = vec_dot(n, r0hat.data(), v.data());
    if (std::fabs(den) < kBicgBreakdown) return it;
    alpha = rho / den;
    for (int i = 1; i <= n; ++i) {
      phi[i] += alpha * y[i];
      r[i] -= alpha * v[i];  // r now holds s
    }
    ilu_solve(s, n, r.data(), y.data());
    stencil_product(g, acoef, ap, y, t);
    omega = vec_dot(n, t.data(), r.data()) / std::fmax(vec_sumsq(n, t.data()), 1e-15f);
    real rl1 = 0.0f;
    for (int i = 1; i <= n; ++i) {
      phi[i] += omega * y[i];
      r[i] -= omega * t[i];
      rl1 += std::fabs(r[i]);
    }
    if (rl1 / r0 < 0.001f) return it;
    rho_old = rho;
  }
  return n_lim;
}

}  // namespace qel
