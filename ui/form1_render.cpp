// SPDX-License-Identifier: GPL-3.0-or-later
// The three render commands: gather the settings from the fields, sweep,
// and show the picture with the elapsed milliseconds.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "engine/render_sweep.h"
#include "ui/form1.h"
#include "ui/platform/busy_cursor.h"
#include "ui/platform/grid_image.h"
#include "ui/platform/picture_box.h"
#include "ui/scoped_value.h"

namespace fractal::ui {

namespace {

// The off-screen bitmap of the current render; each render replaces it.
std::optional<QImage> RenderBitmap;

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
    const ScopedValue running(rendering_, true);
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
    View = DeriveSpans(View);

    BusyCursor hourglass;
    RenderRequest request;
    request.kind = kind;
    request.view = View;
    request.MaxIterations = MaxIterations;
    request.EscapeLimit = EscapeLimit;
    request.factors = {RedFactor, GreenFactor, BlueFactor};
    request.C_real = constant.Re;
    request.C_imag = constant.Im;
    request.width = Image1->width();
    request.height = Image1->height();
    const PixelGrid grid = RenderSweep(request);
    WriteGridInto(grid, *RenderBitmap);
    hourglass.Restore();

    Image1->SetPicture(*RenderBitmap);
    Label10->setText(QString::number(ElapsedTicks(StartTicks, ticks_())));
    Label10->adjustSize();
    RecordRender(converted);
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
