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
#include "engine/integer_text.h"
#include "ui/platform/bevel_panel.h"
#include "ui/platform/decimal_separator.h"
#include "ui/platform/handler_guard.h"
#include "ui/platform/picture_box.h"

namespace fractal::ui {

namespace {

std::string TextOf(const QLineEdit* field) {
    return field->text().toStdString();
}
std::string TextOf(const QComboBox* list) {
    return list->currentText().toStdString();
}

int32_t ParseIntegerField(const QComboBox* list) {
    return ParseInteger(TextOf(list));
}

// A negative picture size is an empty area.
int AreaSize(int32_t n) {
    return std::max(n, 0);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), decimalSeparator_(LocaleDecimalSeparator()) {
    BuildLayout();
    ConnectHandlers();
    RunHandler("FormCreate", [this] { FormCreate(); });
    PlaceOnScreen();
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        decimalSeparator_ = LocaleDecimalSeparator();
    }
    QWidget::changeEvent(event);
}

void TForm1::ConnectHandlers() {
    connect(Button1, &QPushButton::clicked, this,
            [this] { RunHandler("Button1Click", [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunHandler("Button2Click", [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { RunHandler("Button3Click", [this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this,
            [this] { RunHandler("Button4Click", [this] { Button4Click(); }); });
    // A typed change, and a pick once the text has become the item.
    const auto sizeChanged = [this] {
        RunHandler("ComboBox2Change", [this] { ComboBox2Change(); });
    };
    connect(ComboBox2->lineEdit(), &QLineEdit::textEdited, this, sizeChanged);
    connect(ComboBox2, &QComboBox::activated, this, sizeChanged);
    ConnectColourPairs();
    ConnectViewControls();
}

// QLineEdit::textChanged fires for typed and program writes but not for an
// identical text; QSlider::valueChanged fires only for a new position. That
// ends every slider/field exchange after at most one nested repetition.
void TForm1::ConnectColourPairs() {
    connect(TrackBar1, &QSlider::valueChanged, this,
            [this] { RunHandler("TrackBar1Change", [this] { TrackBar1Change(); }); });
    connect(TrackBar2, &QSlider::valueChanged, this,
            [this] { RunHandler("TrackBar2Change", [this] { TrackBar2Change(); }); });
    connect(TrackBar3, &QSlider::valueChanged, this,
            [this] { RunHandler("TrackBar3Change", [this] { TrackBar3Change(); }); });
    connect(Edit8, &QLineEdit::textChanged, this,
            [this] { RunHandler("Edit8Change", [this] { Edit8Change(); }); });
    connect(Edit9, &QLineEdit::textChanged, this,
            [this] { RunHandler("Edit9Change", [this] { Edit9Change(); }); });
    connect(Edit10, &QLineEdit::textChanged, this,
            [this] { RunHandler("Edit10Change", [this] { Edit10Change(); }); });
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
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { RunHandler("SpeedButton1Click", [this] { SpeedButton1Click(); }); });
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
}

Extended TForm1::ParseField(const QLineEdit* field) const {
    return ParseBound(TextOf(field), decimalSeparator_);
}

QString TForm1::BoundText(Extended value) const {
    return QString::fromStdString(FormatBound(value, decimalSeparator_));
}

void TForm1::FormCreate() {
    LoadView(FractalKind::Mandelbrot);
    Image1->resize(AreaSize(ParseIntegerField(ComboBox2)), Image1->height());
    Image1->resize(Image1->width(), AreaSize(ParseIntegerField(ComboBox2)));
    Panel4->resize(AreaSize(ParseIntegerField(ComboBox2)), Panel4->height());
    Panel4->resize(Panel4->width(), AreaSize(ParseIntegerField(ComboBox2)));
    Edit10->setText(QString::fromStdString(FormatInteger(TrackBar3->value())));
    Edit9->setText(QString::fromStdString(FormatInteger(TrackBar2->value())));
    Edit8->setText(QString::fromStdString(FormatInteger(TrackBar1->value())));
}

// ---- picture size and colour pairs ---------------------------------------

void TForm1::ComboBox2Change() {
    Image1->ClearPicture();
    Image1->resize(AreaSize(ParseIntegerField(ComboBox2)), Image1->height());
    Image1->resize(Image1->width(), AreaSize(ParseIntegerField(ComboBox2)));
    Panel4->resize(AreaSize(ParseIntegerField(ComboBox2)), Panel4->height());
    Panel4->resize(Panel4->width(), AreaSize(ParseIntegerField(ComboBox2)));
}

void TForm1::TrackBar1Change() {
    Edit8->setText(QString::fromStdString(FormatInteger(TrackBar1->value())));
}

void TForm1::TrackBar2Change() {
    Edit9->setText(QString::fromStdString(FormatInteger(TrackBar2->value())));
}

void TForm1::TrackBar3Change() {
    Edit10->setText(QString::fromStdString(FormatInteger(TrackBar3->value())));
}

void TForm1::Edit8Change() {
    TrackBar1->setValue(ParseInteger(TextOf(Edit8)));
}

void TForm1::Edit9Change() {
    TrackBar2->setValue(ParseInteger(TextOf(Edit9)));
}

void TForm1::Edit10Change() {
    TrackBar3->setValue(ParseInteger(TextOf(Edit10)));
}

// ---- default views --------------------------------------------------------

void TForm1::LoadView(FractalKind kind) {
    View = WithBounds(View, DefaultView(kind));
    Edit1->setText(BoundText(View.Xmin));
    Edit2->setText(BoundText(View.Xmax));
    Edit3->setText(BoundText(View.Ymax));
    Edit4->setText(BoundText(View.Ymin));
}

void TForm1::RadioButton1Click() {
    LoadView(FractalKind::Mandelbrot);
}

void TForm1::RadioButton2Click() {
    LoadView(FractalKind::Julia);
}

void TForm1::RadioButton3Click() {
    LoadView(FractalKind::Julia2);
    Edit8->setText(QStringLiteral("28"));
    Edit9->setText(QStringLiteral("203"));
    Edit10->setText(QStringLiteral("10"));
}

void TForm1::SpeedButton1Click() {
    LoadView(FractalKind::Mandelbrot);
}

}  // namespace fractal::ui
