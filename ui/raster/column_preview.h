// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "engine/pixel_color.h"

namespace fractal::ui {

// The cells a running sweep has finished, gathered from its threads and
// drawn on the GUI thread into a picture of the render in progress.
class ColumnPreview {
  public:
    // Keeps a copy of rows firstRow to firstRow + cells.size() - 1 of
    // `column`. Safe from any thread at once. When memory runs short the
    // preview stops taking cells rather than failing the render.
    void Add(int32_t column, int32_t firstRow, std::span<const TColor> cells) noexcept;

    // Draws every block added since the last call into `overlay` as opaque
    // pixels; cells outside it are left out.
    void DrawInto(QImage& overlay);

  private:
    struct Block {
        int32_t column;
        int32_t firstRow;
        std::vector<TColor> cells;
    };

    std::mutex mutex_;
    std::vector<Block> pending_;
    bool full_ = false;
};

// A picture of width x height in which nothing is drawn yet: every pixel
// transparent. Null when it cannot be had; the render then goes on
// without its preview.
QImage TransparentOverlay(int width, int height);

}  // namespace fractal::ui
