// Keeps each distinct value once, so that every character can name its format by a small number.
#pragma once

#include <cstdint>
#include <vector>

namespace wordhost {

template <class T>
class InternTable {
 public:
  using Id = uint32_t;

  // The id of an equal value already kept, or of this one, added. Formats are few: a linear look-up
  // is enough.
  Id Intern(const T& value) {
    for (size_t i = 0; i < values_.size(); ++i) {
      if (values_[i] == value) return static_cast<Id>(i);
    }
    values_.push_back(value);
    return static_cast<Id>(values_.size() - 1);
  }

  // Valid until the next Intern adds a value.
  const T& operator[](Id id) const { return values_[id]; }

 private:
  std::vector<T> values_;
};

}  // namespace wordhost
