// A vector indexed by int, as the editor's tests count taglines, lines, records and rows: the
// conversion to the vector's index is kept here, as IndexedArray keeps it for the editor's
// fixed arrays, so the tests build clean of the sign-conversion warnings.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace quipster::testing {

template <typename T>
struct IndexedVector : std::vector<T> {
  using Base = std::vector<T>;
  using Base::Base;
  using Base::operator[];
  using Base::at;
  IndexedVector() = default;
  IndexedVector(Base items) : Base(std::move(items)) {}
  T& operator[](int i) { return Base::operator[](static_cast<size_t>(i)); }
  const T& operator[](int i) const { return Base::operator[](static_cast<size_t>(i)); }
  T& at(int i) { return Base::at(static_cast<size_t>(i)); }
  const T& at(int i) const { return Base::at(static_cast<size_t>(i)); }
  // The number of items, as an int.
  int Count() const { return static_cast<int>(Base::size()); }
};

}  // namespace quipster::testing
