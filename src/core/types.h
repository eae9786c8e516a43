// Numeric conventions and the array types shared by every subsystem.
//
// Index convention (one for the whole code base): cells, faces, nodes, layers and
// size classes are numbered from 1, as in every file and message of the model;
// 0 means "none". Array1 and Array2 are thin 1-based owners over std::vector, with
// bounds checks in Debug builds only.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace qel {

/// The model's working real: 32-bit, as the fields of the flow and wave models.
using real = float;
/// Where the model computes in double (accumulations, clocks, calendar days).
using dreal = double;

/// 1-based vector: a(1) .. a(n). Element 0 does not exist.
template <class T>
class Array1 {
 public:
  Array1() = default;
  explicit Array1(int n, const T& init = T()) : v_(static_cast<std::size_t>(n > 0 ? n : 0), init) {}
  void assign(int n, const T& init = T()) { v_.assign(static_cast<std::size_t>(n > 0 ? n : 0), init); }
  void fill(const T& x) { v_.assign(v_.size(), x); }
  void clear() { v_.clear(); v_.shrink_to_fit(); }
  int size() const { return static_cast<int>(v_.size()); }
  bool empty() const { return v_.empty(); }
  T& operator[](int i) {
    assert(i >= 1 && i <= size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  T& operator()(int i) { return (*this)[i]; }
  const T& operator()(int i) const { return (*this)[i]; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  std::vector<T>& vec() { return v_; }
  const std::vector<T>& vec() const { return v_; }

 private:
  std::vector<T> v_;
};

/// 1-based two-index array a(i, k), i = 1..n1, k = 1..n2, with k running fastest in
/// memory, so that the faces of one cell (i = cell, k = face) sit side by side.
template <class T>
class Array2 {
 public:
  Array2() = default;
  Array2(int n1, int n2, const T& init = T()) { assign(n1, n2, init); }
  void assign(int n1, int n2, const T& init = T()) {
    n1_ = n1 > 0 ? n1 : 0;
    n2_ = n2 > 0 ? n2 : 0;
    v_.assign(static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_), init);
  }
  void fill(const T& x) { v_.assign(v_.size(), x); }
  void clear() { v_.clear(); v_.shrink_to_fit(); n1_ = n2_ = 0; }
  int size1() const { return n1_; }
  int size2() const { return n2_; }
  bool empty() const { return v_.empty(); }
  T& operator()(int i, int k) {
    assert(i >= 1 && i <= n1_ && k >= 1 && k <= n2_);
    return v_[static_cast<std::size_t>(i - 1) * n2_ + static_cast<std::size_t>(k - 1)];
  }
  const T& operator()(int i, int k) const {
    assert(i >= 1 && i <= n1_ && k >= 1 && k <= n2_);
    return v_[static_cast<std::size_t>(i - 1) * n2_ + static_cast<std::size_t>(k - 1)];
  }
  /// Pointer to the n2 contiguous entries of row i.
  T* row(int i) { return v_.data() + static_cast<std::size_t>(i - 1) * n2_; }
  const T* row(int i) const { return v_.data() + static_cast<std::size_t>(i - 1) * n2_; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  std::vector<T> v_;
  int n1_ = 0;
  int n2_ = 0;
};

/// 1-based three-index array a(i, j, k), k running fastest in memory.
template <class T>
class Array3 {
 public:
  Array3() = default;
  Array3(int n1, int n2, int n3, const T& init = T()) { assign(n1, n2, n3, init); }
  void assign(int n1, int n2, int n3, const T& init = T()) {
    n1_ = n1 > 0 ? n1 : 0;
    n2_ = n2 > 0 ? n2 : 0;
    n3_ = n3 > 0 ? n3 : 0;
    v_.assign(static_cast<std::size_t>(n1_) * n2_ * n3_, init);
  }
  void fill(const T& x) { v_.assign(v_.size(), x); }
  int size1() const { return n1_; }
  int size2() const { return n2_; }
  int size3() const { return n3_; }
  bool empty() const { return v_.empty(); }
  T& operator()(int i, int j, int k) {
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_);
    return v_[(static_cast<std::size_t>(i - 1) * n2_ + static_cast<std::size_t>(j - 1)) * n3_ +
              static_cast<std::size_t>(k - 1)];
  }
  const T& operator()(int i, int j, int k) const {
    assert(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_);
    return v_[(static_cast<std::size_t>(i - 1) * n2_ + static_cast<std::size_t>(j - 1)) * n3_ +
              static_cast<std::size_t>(k - 1)];
  }

 private:
  std::vector<T> v_;
  int n1_ = 0, n2_ = 0, n3_ = 0;
};

/// Cell fields are indexed 1..ncells_total (active cells, then ghost cells).
template <class T>
using CellField = Array1<T>;
/// Face fields are indexed (cell, local face 1..nmaxfaces).
template <class T>
using FaceField = Array2<T>;

}  // namespace qel
