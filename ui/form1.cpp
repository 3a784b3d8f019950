// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form1.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "engine/bound_text.h"
#include "engine/default_request.h"
#include "engine/integer_text.h"
#include "ui/messages/handler_guard.h"
#include "ui/platform/native_window_loss.h"
#include "ui/widgets/bevel_panel.h"
#include "ui/widgets/picture_box.h"

namespace fractal::ui {

namespace {

// A negative picture size is an empty area.
int AreaSize(int32_t n) {
    return std::max(n, 0);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    BuildLayout();
    ConnectHandlers();
    RunHandler("FormCreate", [this] { FormCreate(); });
    PlaceOnScreen();
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        decimalSeparator_ = separators_();
    }
    QWidget::changeEvent(event);
}

// Connects a signal to a handler without arguments, run through the guard
// under the handler's name; the signal's own arguments are not used.
template <typename Sender, typename Signal>
void TForm1::Bind(Sender* sender, Signal signal, const char* name, void (TForm1::*handler)()) {
    connect(sender, signal, this,
            [this, name, handler] { RunHandler(name, [this, handler] { (this->*handler)(); }); });
}

void TForm1::ConnectHandlers() {
    Bind(Button1, &QPushButton::clicked, "Button1Click", &TForm1::Button1Click);
    Bind(Button2, &QPushButton::clicked, "Button2Click", &TForm1::Button2Click);
    Bind(Button3, &QPushButton::clicked, "Button3Click", &TForm1::Button3Click);
    Bind(Button4, &QPushButton::clicked, "Button4Click", &TForm1::Button4Click);
    // A typed change, and a pick once the text has become the item.
    Bind(ComboBox2->lineEdit(), &QLineEdit::textEdited, "ComboBox2Change",
         &TForm1::ComboBox2Change);
    Bind(ComboBox2, &QComboBox::activated, "ComboBox2Change", &TForm1::ComboBox2Change);
    ConnectColourPairs();
    ConnectViewControls();
    ConnectHistory();
    // A window that another program destroys is closed as the user would
    // close it, which cancels a render under way and ends the program.
    new NativeWindowLoss(this, [this] { close(); });
    ConnectSharing();
}

// QLineEdit::textChanged fires for typed and program writes but not for an
// identical text; QSlider::valueChanged fires only for a new position. That
// ends every slider/field exchange after at most one nested repetition.
void TForm1::ConnectColourPairs() {
    Bind(TrackBar1, &QSlider::valueChanged, "TrackBar1Change", &TForm1::TrackBar1Change);
    Bind(TrackBar2, &QSlider::valueChanged, "TrackBar2Change", &TForm1::TrackBar2Change);
    Bind(TrackBar3, &QSlider::valueChanged, "TrackBar3Change", &TForm1::TrackBar3Change);
    Bind(Edit8, &QLineEdit::textChanged, "Edit8Change", &TForm1::Edit8Change);
    Bind(Edit9, &QLineEdit::textChanged, "Edit9Change", &TForm1::Edit9Change);
    Bind(Edit10, &QLineEdit::textChanged, "Edit10Change", &TForm1::Edit10Change);
}

void TForm1::ConnectViewControls() {
    const auto radio = [this](QRadioButton* button, const char* name, void (TForm1::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, button, name, handler](bool checked) {
            // Only the checked radio button is a tab stop.
            button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            if (checked) {
                RunHandler(name, [this, handler] { (this->*handler)(); });
            }
        });
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    radio(RadioButton1, "RadioButton1Click", &TForm1::RadioButton1Click);
    radio(RadioButton2, "RadioButton2Click", &TForm1::RadioButton2Click);
    radio(RadioButton3, "RadioButton3Click", &TForm1::RadioButton3Click);
    Bind(SpeedButton1, &QToolButton::clicked, "SpeedButton1Click", &TForm1::SpeedButton1Click);
    connect(Image1, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                RunHandler("Image1MouseDown", [&] { Image1MouseDown(button, shift, x, y); });
            });
    connect(Image1, &PictureBox::MouseMove, this,
            [this](Qt::KeyboardModifiers shift, int x, int y) {
                RunHandler("Image1MouseMove", [&] { Image1MouseMove(shift, x, y); });
            });
    connect(Image1, &PictureBox::MouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                RunHandler("Image1MouseUp", [&] { Image1MouseUp(button, shift, x, y); });
            });
    connect(Image1, &PictureBox::MouseWheel, this, [this](int notches, int x, int y) {
        RunHandler("WheelZoom", [&] { WheelZoom(notches, x, y); });
    });
}

std::string TForm1::TextOf(const QLineEdit* field) {
    return field->text().toStdString();
}

int32_t TForm1::IntegerOf(const QLineEdit* field) {
    return ParseInteger(TextOf(field));
}

int32_t TForm1::IntegerOf(const QComboBox* list) {
    return ParseInteger(list->currentText().toStdString());
}

// The size list's number becomes both sides of the picture and of its
// frame. It is converted before any size changes, so a text that fails
// leaves every size as it was; resizing runs no handler that could change
// the text, so one conversion serves all four sizes.
void TForm1::ApplyPictureSize() {
    const int n = AreaSize(IntegerOf(ComboBox2));
    Image1->resize(n, n);
    Panel4->resize(n, n);
}

QString TForm1::IntegerText(int32_t value) {
    return QString::fromStdString(FormatInteger(value));
}

Extended TForm1::ParseField(const QLineEdit* field) const {
    return ParseBound(TextOf(field), decimalSeparator_);
}

QString TForm1::BoundText(Extended value) const {
    return QString::fromStdString(FormatBound(value, decimalSeparator_));
}

void TForm1::FormCreate() {
    LoadView(FractalKind::Mandelbrot);
    ApplyPictureSize();
    Edit10->setText(IntegerText(TrackBar3->value()));
    Edit9->setText(IntegerText(TrackBar2->value()));
    Edit8->setText(IntegerText(TrackBar1->value()));
}

// ---- picture size and colour pairs ---------------------------------------

void TForm1::ComboBox2Change() {
    Image1->ClearPicture();
    ApplyPictureSize();
}

void TForm1::TrackBar1Change() {
    Edit8->setText(IntegerText(TrackBar1->value()));
}

void TForm1::TrackBar2Change() {
    Edit9->setText(IntegerText(TrackBar2->value()));
}

void TForm1::TrackBar3Change() {
    Edit10->setText(IntegerText(TrackBar3->value()));
}

void TForm1::Edit8Change() {
    TrackBar1->setValue(IntegerOf(Edit8));
}

void TForm1::Edit9Change() {
    TrackBar2->setValue(IntegerOf(Edit9));
}

void TForm1::Edit10Change() {
    TrackBar3->setValue(IntegerOf(Edit10));
}

// ---- default views --------------------------------------------------------

void TForm1::LoadView(FractalKind kind) {
    View = WithBounds(View, DefaultView(kind));
    WriteBoundFields(BoundsOf(View));
}

// Every program write of a view, in the fields' order.
void TForm1::WriteBoundFields(const ViewBounds& bounds) {
    EachBoundField(bounds,
                   [this](QLineEdit* field, Extended value) { field->setText(BoundText(value)); });
}

void TForm1::RadioButton1Click() {
    LoadView(FractalKind::Mandelbrot);
}

void TForm1::RadioButton2Click() {
    LoadView(FractalKind::Julia);
}

void TForm1::RadioButton3Click() {
    LoadView(FractalKind::Julia2);
    Edit8->setText(IntegerText(kJulia2Factors.RedFactor));
    Edit9->setText(IntegerText(kJulia2Factors.GreenFactor));
    Edit10->setText(IntegerText(kJulia2Factors.BlueFactor));
}

void TForm1::SpeedButton1Click() {
    LoadView(FractalKind::Mandelbrot);
}

}  // namespace fractal::ui
