#include "engine/render_sweep.h"

#include <new>

#include "engine/failure.h"

namespace fractal {

bool PictureFits(int32_t width, int32_t height) {
    return width > 0 && height > 0 && int64_t{width} * int64_t{height} <= kMaxPictureCells;
}

PixelGrid RenderSweep(const RenderRequest& request) {
    PixelGrid grid;
    grid.width = request.width;
    grid.height = request.height;
    if (request.width <= 0 || request.height <= 0) {
        return grid;
    }
    if (!PictureFits(request.width, request.height)) {
        throw OutOfSystemResources();
    }
    try {
        grid.cells.resize(static_cast<size_t>(request.width) * static_cast<size_t>(request.height));
    } catch (const std::bad_alloc&) {
        throw OutOfSystemResources();
    }
    const PlanePoint constant{request.C_real, request.C_imag};
    const auto stride = static_cast<size_t>(request.width);
    for (int32_t c = 0; c < request.width; ++c) {
        const Extended x = ColumnToX(request.view, c, request.width);
        for (int32_t r = 0; r < request.height; ++r) {
            const Extended y = RowToY(request.view, r, request.height);
            const EscapeResult result = IteratePoint(request.kind, PlanePoint{x, y}, constant,
                                                     request.MaxIterations, request.EscapeLimit);
            grid.cells[static_cast<size_t>(r) * stride + static_cast<size_t>(c)] =
                PixelColor(result, request.factors);
        }
    }
    return grid;
}

}  // namespace fractal
