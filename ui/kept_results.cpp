// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kept_results.h"

#include <utility>

namespace fractal::ui {

// Keeps the entries in order of last use with a running byte total. Lookups scan the list from the
// front, a hit in Use moves its entry to the back, and Keep evicts from the front until the
// newcomer fits.
std::list<KeptResults::Entry>::iterator KeptResults::Find(const EscapeKey& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (SameEscapes(it->key, key)) {
            return it;
        }
    }
    return entries_.end();
}

void KeptResults::Keep(const EscapeKey& key, EscapeGrid results) {
    const std::size_t bytes = EscapeGridBytes(results);
    if (!Fits(bytes)) {
        return;
    }
    // The old entry goes before the eviction loop, so its bytes don't count against its own
    // replacement and push out other views.
    if (const auto old = Find(key); old != entries_.end()) {
        bytes_ -= EscapeGridBytes(old->results);
        entries_.erase(old);
    }
    // Ends at the latest with an empty list, since Fits has already shown that these bytes alone
    // are within the budget.
    while (!entries_.empty() && bytes_ + bytes > budget_) {
        bytes_ -= EscapeGridBytes(entries_.front().results);
        entries_.pop_front();
    }
    entries_.push_back({key, std::move(results)});
    bytes_ += bytes;
}

const EscapeGrid* KeptResults::Use(const EscapeKey& key) {
    const auto it = Find(key);
    if (it == entries_.end()) {
        return nullptr;
    }
    // Relinks the node without copying the grid.
    entries_.splice(entries_.end(), entries_, it);
    return &entries_.back().results;
}

}  // namespace fractal::ui
