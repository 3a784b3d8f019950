// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view_history.h"

namespace fractal::ui {

// Keeps completed renders in a deque with an index to the current one. Previous and Next peek at a
// neighbour without moving, so a caller can render it first and call StepBack or StepForward once
// that has completed. A capacity of 0 is raised to 1, so the entry just added survives the
// trimming.
ViewHistory::ViewHistory(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void ViewHistory::Add(const ViewEntry& entry) {
    if (entries_.empty()) {
        entries_.push_back(entry);
        current_ = 0;
        return;
    }
    // Rendering the current view again is a reload: the forward entries stay.
    if (entries_[current_] == entry) {
        return;
    }
    // With A, B, C and current_ at 0, B and C go.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, entries_.end());
    entries_.push_back(entry);
    if (entries_.size() > capacity_) {
        entries_.pop_front();
    }
    // Set after pop_front, which shifts the indexes down.
    current_ = entries_.size() - 1;
}

std::optional<ViewEntry> ViewHistory::Previous() const {
    if (entries_.empty() || current_ == 0) {
        return std::nullopt;
    }
    return entries_[current_ - 1];
}

std::optional<ViewEntry> ViewHistory::Next() const {
    if (entries_.empty() || current_ + 1 >= entries_.size()) {
        return std::nullopt;
    }
    return entries_[current_ + 1];
}

void ViewHistory::StepBack() {
    if (Previous()) {
        --current_;
    }
}

void ViewHistory::StepForward() {
    if (Next()) {
        ++current_;
    }
}

std::optional<ViewEntry> ViewHistory::Current() const {
    if (entries_.empty()) {
        return std::nullopt;
    }
    return entries_[current_];
}

}  // namespace fractal::ui
