// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

namespace fractal::ui {

// Gives a variable a value for the life of a scope and puts the old value
// back however the scope ends, a failure included.
template <typename T>
class ScopedValue {
  public:
    ScopedValue(T& target, T value)
        : target_(target), old_(std::exchange(target, std::move(value))) {}
    ~ScopedValue() { target_ = std::move(old_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

  private:
    T& target_;
    T old_;
};

}  // namespace fractal::ui
