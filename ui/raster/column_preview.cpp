// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/raster/column_preview.h"

#include <new>
#include <utility>

#include "engine/render_sweep.h"
#include "ui/raster/grid_image.h"

namespace fractal::ui {

namespace {

// Builds a growing preview from blocks of cells. Add queues blocks under the mutex; DrawInto takes
// the whole queue, TakeBlock gathers blocks by column and draws a column once its row count
// reaches the height, and CopyColumns then fills unfinished columns from finished ones. The
// bookkeeping after the queue has no lock, so DrawInto must not run on two threads at once.
void DrawBlock(const std::vector<TColor>& cells, int32_t column, int32_t firstRow,
               QImage& overlay) {
    const auto size = static_cast<int64_t>(cells.size());
    for (int64_t i = 0; i < size && firstRow + i < overlay.height(); ++i) {
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(static_cast<int>(firstRow + i)));
        line[column] = BitmapColour(cells[static_cast<size_t>(i)]);
    }
}

void CopyColumn(int32_t from, int32_t to, QImage& overlay) {
    for (int row = 0; row < overlay.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(row));
        line[to] = line[from];
    }
}

}  // namespace

void ColumnPreview::Add(int32_t column, int32_t firstRow, std::span<const TColor> cells) noexcept {
    const std::lock_guard lock(mutex_);
    if (full_) {
        return;
    }
    try {
        pending_.push_back({column, firstRow, {cells.begin(), cells.end()}});
    } catch (const std::bad_alloc&) {
        // Permanent: later calls return at once, while blocks DrawInto has already taken are kept.
        full_ = true;
        pending_.clear();
        // clear() alone would keep the vector's capacity allocated.
        pending_.shrink_to_fit();
    }
}

void ColumnPreview::DrawInto(QImage& overlay) {
    std::vector<Block> blocks;
    {
        const std::lock_guard lock(mutex_);
        // Swapping keeps the lock short, so threads calling Add do not wait for the drawing.
        blocks.swap(pending_);
    }
    const auto width = static_cast<size_t>(overlay.width());
    // Only a change of width resets this record, so between calls of equal width the overlay must
    // keep its pixels.
    if (finished_.size() != width) {
        finished_.assign(width, false);
        shown_.assign(width, -1);
    }
    for (Block& b : blocks) {
        if (b.column >= 0 && b.column < overlay.width() && b.firstRow >= 0) {
            TakeBlock(std::move(b), overlay);
        }
    }
    CopyColumns(overlay);
}

// A column's blocks wait until the last of its rows is in, and are then
// drawn all at once.
void ColumnPreview::TakeBlock(Block block, QImage& overlay) {
    const int32_t column = block.column;
    Unfinished& waiting = unfinished_[column];
    // Rows are counted, not checked by position, so each must arrive once. With height 4, blocks
    // of 3 and 1 rows finish the column.
    waiting.rows += static_cast<int64_t>(block.cells.size());
    waiting.blocks.push_back(std::move(block));
    if (waiting.rows < height_) {
        return;
    }
    for (const Block& b : waiting.blocks) {
        DrawBlock(b.cells, b.column, b.firstRow, overlay);
    }
    // Ends the life of `waiting`, so it comes after the drawing.
    unfinished_.erase(column);
    finished_[static_cast<size_t>(column)] = true;
    shown_[static_cast<size_t>(column)] = column;
}

// Only columns whose nearest finished column changed are copied again:
// each column's is only ever replaced by a nearer one.
void ColumnPreview::CopyColumns(QImage& overlay) {
    // With columns 0 and 4 of 8 finished, 1 to 3 show 0 and 5 to 7 show 4. When 2 finishes, only
    // column 3 is copied again.
    int32_t nearest = -1;
    for (int32_t c = 0; c < overlay.width(); ++c) {
        const auto i = static_cast<size_t>(c);
        if (finished_[i]) {
            nearest = c;
            continue;
        }
        if (nearest >= 0 && shown_[i] != nearest) {
            CopyColumn(nearest, c, overlay);
            shown_[i] = nearest;
        }
    }
}

QImage TransparentOverlay(int width, int height) {
    if (!PictureFits(width, height)) {
        return {};
    }
    QImage overlay(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!overlay.isNull()) {
        overlay.fill(Qt::transparent);
    }
    return overlay;
}

}  // namespace fractal::ui
