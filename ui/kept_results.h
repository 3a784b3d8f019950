// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <list>

#include "engine/escape_grid.h"

namespace fractal::ui {

// The escape results of the views rendered last, so that another colouring
// of one of them, or a step back to it, needs no iteration. They share a
// memory budget; once they exceed it the results used longest ago go first.
class KeptResults {
  public:
    // Some fifty views of 800 x 800 pixels.
    static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;

    explicit KeptResults(std::size_t budget = kDefaultBudget) : budget_(budget) {}

    // Whether results of this many bytes can be kept at all.
    bool Fits(std::size_t bytes) const { return bytes <= budget_; }

    // Keeps `results` as those of `key`, the newest, in place of any kept
    // for the same key, and drops the oldest until all fit the budget.
    // Results beyond the whole budget are not kept; the others stay.
    void Keep(const EscapeKey& key, EscapeGrid results);

    // The results kept for `key`, now the newest, or null. Valid until the
    // next Keep.
    const EscapeGrid* Use(const EscapeKey& key);

    std::size_t Bytes() const { return bytes_; }
    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        EscapeKey key;
        EscapeGrid results;
    };

    std::list<Entry>::iterator Find(const EscapeKey& key);

    std::size_t budget_;
    std::list<Entry> entries_;  // oldest first
    std::size_t bytes_ = 0;
};

}  // namespace fractal::ui
