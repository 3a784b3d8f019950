// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/raster/column_preview.h"

#include <new>
#include <utility>

#include "engine/render_sweep.h"
#include "ui/raster/grid_image.h"

namespace fractal::ui {

void ColumnPreview::Add(int32_t column, int32_t firstRow, std::span<const TColor> cells) noexcept {
    const std::lock_guard lock(mutex_);
    if (full_) {
        return;
    }
    try {
        pending_.push_back({column, firstRow, {cells.begin(), cells.end()}});
    } catch (const std::bad_alloc&) {
        full_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
    }
}

void ColumnPreview::DrawInto(QImage& overlay) {
    std::vector<Block> blocks;
    {
        const std::lock_guard lock(mutex_);
        blocks.swap(pending_);
    }
    for (const Block& b : blocks) {
        if (b.column < 0 || b.column >= overlay.width() || b.firstRow < 0) {
            continue;
        }
        const auto size = static_cast<int64_t>(b.cells.size());
        for (int64_t i = 0; i < size && b.firstRow + i < overlay.height(); ++i) {
            auto* line =
                reinterpret_cast<QRgb*>(overlay.scanLine(static_cast<int>(b.firstRow + i)));
            line[b.column] = BitmapColour(b.cells[static_cast<size_t>(i)]);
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
