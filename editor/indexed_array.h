// A fixed-size array indexed by int: the editor counts its slots, rows and stack places from
// small signed numbers, and this keeps the conversion to the array's index in one place.
#pragma once

#include <array>
#include <cstddef>

namespace quipster {

template <typename T, int N>
struct IndexedArray : std::array<T, static_cast<size_t>(N)> {
  using Base = std::array<T, static_cast<size_t>(N)>;
  using Base::operator[];
  T& operator[](int i) { return Base::operator[](static_cast<size_t>(i)); }
  const T& operator[](int i) const { return Base::operator[](static_cast<size_t>(i)); }
};

}  // namespace quipster
