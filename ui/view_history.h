// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "engine/fractal_kind.h"

namespace fractal::ui {

// One completed render: its kind and the bound texts it converted, kept as
// texts so that going back shows the very same fields and view.
struct ViewEntry {
    FractalKind kind = FractalKind::Mandelbrot;
    std::string Xmin;  // Edit1
    std::string Xmax;  // Edit2
    std::string Ymax;  // Edit3
    std::string Ymin;  // Edit4

    friend bool operator==(const ViewEntry&, const ViewEntry&) = default;
};

// The views rendered so far, walked back and forward as a web browser walks
// its pages. It only records: the window runs the renders and tells it which
// of them completed.
class ViewHistory {
  public:
    static constexpr std::size_t kDefaultCapacity = 1000;

    explicit ViewHistory(std::size_t capacity = kDefaultCapacity);

    // A completed render of a view the user chose. The current view again
    // changes nothing; any other drops the entries after the current one and
    // becomes the newest, the oldest going once there are more than the
    // capacity.
    void Add(const ViewEntry& entry);

    // The entry one step back or forward, if there is one.
    std::optional<ViewEntry> Previous() const;
    std::optional<ViewEntry> Next() const;

    // A completed render of Previous() or Next() makes it the current entry;
    // nothing happens at that end.
    void StepBack();
    void StepForward();

    std::size_t size() const { return entries_.size(); }
    // The current entry, if any render has completed.
    std::optional<ViewEntry> Current() const;

  private:
    std::size_t capacity_;
    std::deque<ViewEntry> entries_;
    std::size_t current_ = 0;  // meaningful only while entries_ is not empty
};

}  // namespace fractal::ui
