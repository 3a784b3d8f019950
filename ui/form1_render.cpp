// SPDX-License-Identifier: GPL-3.0-or-later
// The three render commands: gather the settings from the fields, sweep,
// and show the picture with the elapsed milliseconds.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <new>
#include <optional>
#include <span>

#include "engine/failure.h"
#include "engine/render_sweep.h"
#include "engine/sweep_watcher.h"
#include "ui/form1.h"
#include "ui/platform/background_wait.h"
#include "ui/platform/busy_cursor.h"
#include "ui/raster/column_preview.h"
#include "ui/raster/grid_image.h"
#include "ui/widgets/picture_box.h"

namespace fractal::ui {

namespace {

// The off-screen bitmap of the current render; each render replaces it.
std::optional<QImage> RenderBitmap;

// Puts back what the window showed before a render once it ends, however it
// ends: a finished render then shows its own picture and time on top.
class ShownBefore {
  public:
    ShownBefore(QWidget* window, PictureBox* image, QLabel* label)
        : window_(window),
          image_(image),
          label_(label),
          title_(window->windowTitle()),
          text_(label->text()) {}
    ~ShownBefore() {
        image_->ClearOverlay();
        if (label_->text() != text_) {
            label_->setText(text_);
            label_->adjustSize();
        }
        if (window_->windowTitle() != title_) {
            window_->setWindowTitle(title_);
        }
    }
    ShownBefore(const ShownBefore&) = delete;
    ShownBefore& operator=(const ShownBefore&) = delete;

  private:
    QWidget* window_;
    PictureBox* image_;
    QLabel* label_;
    QString title_;
    QString text_;
};

// "37 % — Фрактал": the share of the columns done, rounded down, before the
// window's caption.
QString ShareCaption(int32_t columnsDone, int32_t width, const QString& caption) {
    const int64_t percent = width > 0 ? int64_t{columnsDone} * 100 / width : 0;
    return QString::number(percent) + QStringLiteral(" % — ") + caption;
}

}  // namespace

void TForm1::Button2Click() {
    RenderCommand(FractalKind::Mandelbrot);
}

void TForm1::Button3Click() {
    RenderCommand(FractalKind::Julia);
}

void TForm1::Button4Click() {
    RenderCommand(FractalKind::Julia2);
}

void TForm1::RenderCommand(FractalKind kind) {
    EndSelection();
    // At most one bitmap exists: the one being replaced goes before the new
    // one is made, so two never hold memory at once, and a new one that
    // cannot be had leaves none behind.
    RenderBitmap.reset();
    RenderBitmap = CreateBitmap(Image1->width(), Image1->height());

    RedFactor = IntegerOf(Edit8);
    GreenFactor = IntegerOf(Edit9);
    BlueFactor = IntegerOf(Edit10);

    StartTicks = ticks_();  // the timed part begins here
    MaxIterations = IntegerOf(ComboBox1);
    EscapeLimit = EscapeLimitFor(kind);

    // Julia2 converts the constant too, so a bad text fails it alike, but
    // its map does not use the values.
    PlanePoint constant;
    if (kind != FractalKind::Mandelbrot) {
        const Extended C_imag = ParseField(Edit6);
        const Extended C_real = ParseField(Edit7);
        if (kind == FractalKind::Julia) {
            constant = {C_real, C_imag};
        }
    }
    // The texts converted here; they join the history once the picture shows.
    const ViewEntry converted = ViewEntryOf(kind);
    ParseBoundsIntoView();
    const ViewMapping mapping = DeriveSpans(View);
    View = mapping.window();

    BusyCursor hourglass;
    RenderRequest request;
    request.kind = kind;
    request.view = mapping;
    request.MaxIterations = MaxIterations;
    request.EscapeLimit = EscapeLimit;
    request.factors = {RedFactor, GreenFactor, BlueFactor};
    request.C_real = constant.Re;
    request.C_imag = constant.Im;
    request.width = Image1->width();
    request.height = Image1->height();
    const PixelGrid grid = GridFor(request);
    WriteGridInto(grid, *RenderBitmap);
    hourglass.Restore();

    Image1->SetPicture(*RenderBitmap);
    ShowElapsed();
    RecordRender(converted);
    shown_ = ViewShownBy(request);
}

// What the picture of `request` shows, to be handed on as a command.
SharedView TForm1::ViewShownBy(const RenderRequest& request) const {
    SharedView view;
    view.kind = request.kind;
    view.bounds = BoundsOf(request.view.window());
    view.size = request.width;
    view.MaxIterations = request.MaxIterations;
    view.factors = request.factors;
    view.constant = TypedConstant();
    return view;
}

// The constant the fields hold, also for a render that does not read them;
// nothing when they hold no number.
std::optional<PlanePoint> TForm1::TypedConstant() const {
    try {
        const Extended C_imag = ParseField(Edit6);
        const Extended C_real = ParseField(Edit7);
        return PlanePoint{C_real, C_imag};
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// Results kept from a render of the same view with any colours are
// coloured again; otherwise the sweep's results are kept for next time,
// unless they are too large for the budget or the memory.
PixelGrid TForm1::GridFor(const RenderRequest& request) {
    const EscapeKey key = EscapeKeyOf(request);
    if (const EscapeGrid* kept = kept_.Use(key)) {
        return ColourEscapes(*kept, request.factors);
    }
    std::optional<EscapeGrid> results;
    if (PictureFits(request.width, request.height) &&
        kept_.Fits(static_cast<size_t>(request.width) * static_cast<size_t>(request.height) *
                   sizeof(EscapeResult))) {
        try {
            results = EscapeGridFor(request.width, request.height);
        } catch (const std::bad_alloc&) {
            // Only the next colouring is slower without them.
        }
    }
    PixelGrid grid = SweepShowingProgress(request, results ? &*results : nullptr);
    if (results) {
        kept_.Keep(key, std::move(*results));
    }
    return grid;
}

// The sweep runs on worker threads while the window waits, painted but
// deaf to all but Esc and a close, either of which cancels the render.
// A render that lasts shows its finished columns over the picture and its
// running time in Label10 until it ends. `results`, when given, takes
// every escape result.
PixelGrid TForm1::SweepShowingProgress(const RenderRequest& request, EscapeGrid* results) {
    SweepWatcher watcher;
    if (results != nullptr) {
        watcher.onResults = [results](int32_t column, int32_t firstRow,
                                      std::span<const EscapeResult> block) {
            StoreEscapes(*results, column, firstRow, block);
        };
    }
    ColumnPreview preview(request.height);
    watcher.onCells = [&preview](int32_t column, int32_t firstRow, std::span<const TColor> cells) {
        preview.Add(column, firstRow, cells);
    };
    const ShownBefore restore(this, Image1, Label10);
    std::optional<PixelGrid> grid;
    BackgroundWait wait(this);
    try {
        wait.Run([&] { grid = RenderSweep(request, HardwareThreads(), &watcher); },
                 [&watcher] { watcher.stopRequested = true; },
                 [&] { ShowProgress(preview, watcher.columnsDone, request.width); });
    } catch (...) {
        // A window being closed tells nothing more, whatever the sweep did.
        if (!wait.Closing()) {
            throw;
        }
    }
    if (wait.Closing()) {
        throw SweepCancelled();
    }
    return std::move(*grid);
}

// The columns done so far are counted before the picture is drawn, so the
// share never runs ahead of what the picture shows.
void TForm1::ShowProgress(ColumnPreview& preview, int32_t columnsDone, int32_t width) {
    if (Image1->Overlay() == nullptr) {
        Image1->SetOverlay(TransparentOverlay(Image1->width(), Image1->height()));
    }
    preview.DrawInto(*Image1->Overlay());
    Image1->update();
    setWindowTitle(ShareCaption(columnsDone, width, Caption()));
    ShowElapsed();
}

// The milliseconds since StartTicks, in Label10.
void TForm1::ShowElapsed() {
    Label10->setText(QString::number(ElapsedTicks(StartTicks, ticks_())));
    Label10->adjustSize();
}

// Each bound is stored as soon as its field converts, so a failing field
// leaves the ones before it with their new values.
void TForm1::ParseBoundsIntoView() {
    View.Ymin = ParseField(Edit4);
    View.Ymax = ParseField(Edit3);
    View.Xmin = ParseField(Edit1);
    View.Xmax = ParseField(Edit2);
}

}  // namespace fractal::ui
