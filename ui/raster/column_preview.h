// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "engine/pixel_color.h"

namespace fractal::ui {

// The cells a running sweep has finished, gathered from its threads and
// drawn on the GUI thread into a picture of the render in progress. A
// column shows once all its cells are in; until then it shows a copy of the
// nearest finished column to its left, so that the sweep's coarse columns
// make a whole picture early. Columns with no finished column to their
// left show nothing yet.
class ColumnPreview {
  public:
    // For a picture `height` rows high.
    explicit ColumnPreview(int32_t height) : height_(height) {}

    // Keeps a copy of rows firstRow to firstRow + cells.size() - 1 of
    // `column`. Safe from any thread at once. When memory runs short the
    // preview stops taking cells rather than failing the render.
    void Add(int32_t column, int32_t firstRow, std::span<const TColor> cells) noexcept;

    // Brings `overlay` up to date with every block added so far: each
    // finished column as its own opaque pixels, each other column as a copy
    // of the nearest finished column to its left. Cells outside it are left
    // out.
    void DrawInto(QImage& overlay);

  private:
    struct Block {
        int32_t column;
        int32_t firstRow;
        std::vector<TColor> cells;
    };
    // The blocks of a column that is not finished yet.
    struct Unfinished {
        int64_t rows = 0;
        std::vector<Block> blocks;
    };

    void TakeBlock(Block block, QImage& overlay);
    void CopyColumns(QImage& overlay);

    int32_t height_;
    std::mutex mutex_;
    std::vector<Block> pending_;
    bool full_ = false;
    // From here on, the GUI thread's alone.
    std::map<int32_t, Unfinished> unfinished_;
    std::vector<bool> finished_;
    std::vector<int32_t> shown_;  // the column each column shows, -1 for none
};

// A picture of width x height in which nothing is drawn yet: every pixel
// transparent. Null when it cannot be had; the render then goes on
// without its preview.
QImage TransparentOverlay(int width, int height);

}  // namespace fractal::ui
