// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls, their places, texts and tab order. Nothing here is
// connected to a handler: handlers are connected only once the whole tree
// exists, so none runs while it is built.
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "engine/default_request.h"
#include "ui/form1.h"
#include "ui/platform/accessible_name.h"
#include "ui/platform/window_placement.h"
#include "ui/widgets/bevel_panel.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/slider_thumb.h"
#include "ui/widgets/speed_button_glyph.h"

namespace fractal::ui {

namespace {

// Fields take texts of any length; the conversions judge them.
constexpr int kNoLengthLimit = std::numeric_limits<int>::max();

// The client area the layout is drawn for.
constexpr QSize kClientSize(831, 705);
// The window is centred as if its frame were the designed 4 pixels at the
// sides and bottom and a 23-pixel caption bar, 839 x 732 in all: the
// desktop's own frame is known only once the window is shown, after it has
// been placed, and the place must not depend on the desktop.
constexpr int kFrameEdge = 4;
constexpr int kCaptionBar = 23;
constexpr QSize kOuterSize = kClientSize + QSize(2 * kFrameEdge, kCaptionBar + kFrameEdge);

template <typename W>
W* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Labels size themselves to their text, read as plain text whatever it holds.
QLabel* PlaceLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
    auto* label = Place<QLabel>(parent, name, left, top, 0, 0);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->adjustSize();
    return label;
}

QLineEdit* PlaceField(QWidget* parent, const char* name, int left, int top, int width,
                      const QString& text) {
    auto* field = Place<QLineEdit>(parent, name, left, top, width, 21);
    field->setMaxLength(kNoLengthLimit);
    field->setText(text);
    return field;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, int left, int top, int width,
                         int height, const QString& caption) {
    auto* button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

// Editable, at most 8 rows, starting with the text `start` and no item
// selected.
QComboBox* PlaceList(QWidget* parent, const char* name, int left, int top, int width,
                     const QStringList& items, const QString& start) {
    auto* list = Place<QComboBox>(parent, name, left, top, width, 21);
    list->setEditable(true);
    list->lineEdit()->setMaxLength(kNoLengthLimit);
    list->setMaxVisibleItems(8);
    list->setInsertPolicy(QComboBox::NoInsert);
    // Completion would change the text while the user types it.
    list->setCompleter(nullptr);
    list->addItems(items);
    list->setCurrentIndex(-1);
    list->setEditText(start);
    return list;
}

QSlider* PlaceSlider(QWidget* parent, const char* name, int left, int top, int position) {
    auto* slider = Place<QSlider>(parent, name, left, top, 169, 33);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 255);
    slider->setSingleStep(1);
    slider->setPageStep(2);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    SetThumbLength(slider, 20);
    slider->setValue(position);
    return slider;
}

BevelPanel* Strip(QWidget* parent, const char* name) {
    auto* panel = new BevelPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

}  // namespace

QString TForm1::Caption() {
    return QStringLiteral("Фрактал");
}

void TForm1::BuildLayout() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Caption());
    // A narrow sans-serif face with Cyrillic glyphs, so the texts fit the
    // places the layout gives them.
    QFont face;
    face.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    face.setStyleHint(QFont::SansSerif);
    face.setPixelSize(11);
    setFont(face);
    resize(kClientSize);

    Panel1 = Strip(this, "Panel1");
    Panel2 = Strip(this, "Panel2");
    Panel3 = Strip(this, "Panel3");
    Panel1->setFixedHeight(41);
    Panel2->setFixedHeight(33);
    auto* strips = new QVBoxLayout(this);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    strips->addWidget(Panel2);
    strips->addWidget(Panel3, 1);
    strips->addWidget(Panel1);

    BuildBottomStrip();
    BuildTopStrip();
    BuildMainArea();
    SetTabOrder();
    NameForScreenReaders();
}

void TForm1::BuildBottomStrip() {
    Edit5 = PlaceField(Panel1, "Edit5", 8, 12, 97, QStringLiteral("fractal"));
    Label1 = PlaceLabel(Panel1, "Label1", 110, 17, QString());
    QFont larger = font();
    larger.setPixelSize(13);
    Label1->setFont(larger);
    Label1->setText(QStringLiteral(".jpg"));
    Label1->adjustSize();
    Button1 = PlaceButton(Panel1, "Button1", 144, 8, 75, 25, QStringLiteral("Сохранить"));
    Label10 = PlaceLabel(Panel1, "Label10", 637, 4, QStringLiteral("------------"));
    Label11 =
        PlaceLabel(Panel1, "Label11", 637, 20, QStringLiteral("Время выполнения в миллисекундах"));
}

void TForm1::BuildTopStrip() {
    Button2 = PlaceButton(Panel2, "Button2", 0, 0, 73, 33, QStringLiteral("Mandelbrot"));
    Button3 = PlaceButton(Panel2, "Button3", 72, 0, 75, 33, QStringLiteral("Julia"));
    Button4 = PlaceButton(Panel2, "Button4", 146, 0, 73, 33, QStringLiteral("Julia2"));
    // The constant's start values are written with the user's separator, so
    // that "Julia" works on its first click under any locale.
    Edit7 = PlaceField(Panel2, "Edit7", 264, 10, 121, BoundText(kStartConstant.Re));
    Edit7->setToolTip(QStringLiteral("C_real"));
    Edit6 = PlaceField(Panel2, "Edit6", 392, 10, 121, BoundText(kStartConstant.Im));
    Edit6->setToolTip(QStringLiteral("C_imag"));
    ComboBox1 = PlaceList(Panel2, "ComboBox1", 520, 10, 89,
                          {"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"},
                          IntegerText(kStartMaxIterations));
    ComboBox1->setToolTip(QStringLiteral("Число итераций"));
    Label9 = PlaceLabel(Panel2, "Label9", 624, 16, QStringLiteral("Размер изображения"));
    ComboBox2 = PlaceList(Panel2, "ComboBox2", 744, 10, 73,
                          {"50", "100", "200", "300", "400", "500", "600", "700", "800"},
                          IntegerText(kStartSize));
}

void TForm1::BuildMainArea() {
    RadioButton1 = Place<QRadioButton>(Panel3, "RadioButton1", 32, 24, 113, 17);
    RadioButton1->setText(QStringLiteral("Mandelbrot"));
    RadioButton1->setChecked(true);
    RadioButton3 = Place<QRadioButton>(Panel3, "RadioButton3", 120, 24, 57, 17);
    RadioButton3->setText(QStringLiteral("Julia2"));
    RadioButton2 = Place<QRadioButton>(Panel3, "RadioButton2", 32, 56, 113, 17);
    RadioButton2->setText(QStringLiteral("Julia"));
    // The bound fields hold placeholders until FormCreate writes the view.
    Label2 = PlaceLabel(Panel3, "Label2", 16, 96, QStringLiteral("Xmin"));
    Edit1 = PlaceField(Panel3, "Edit1", 48, 92, 121, QStringLiteral("Edit1"));
    Label3 = PlaceLabel(Panel3, "Label3", 16, 128, QStringLiteral("Xmax"));
    Edit2 = PlaceField(Panel3, "Edit2", 48, 124, 121, QStringLiteral("Edit2"));
    Label4 = PlaceLabel(Panel3, "Label4", 16, 160, QStringLiteral("Ymax"));
    Edit3 = PlaceField(Panel3, "Edit3", 48, 156, 121, QStringLiteral("Edit3"));
    Label5 = PlaceLabel(Panel3, "Label5", 16, 200, QStringLiteral("Ymin"));
    Edit4 = PlaceField(Panel3, "Edit4", 48, 192, 121, QStringLiteral("Edit4"));
    SpeedButton1 = Place<QToolButton>(Panel3, "SpeedButton1", 48, 224, 121, 33);
    SpeedButton1->setIcon(QIcon(QPixmap::fromImage(DefaultSettingsGlyph())));
    SpeedButton1->setIconSize(QSize(24, 24));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setToolTip(QStringLiteral("Установки по умолчанию"));
    BuildColourPairs();
    Panel4 = Place<BevelPanel>(Panel3, "Panel4", 192, 8, 600, 600);
    Panel4->SetCaption(QStringLiteral("Место рисунка"));
    Image1 = Place<PictureBox>(Panel4, "Image1", 1, 1, 598, 598);
}

void TForm1::BuildColourPairs() {
    Label6 = PlaceLabel(Panel3, "Label6", 8, 352, QStringLiteral("R"));
    TrackBar1 = PlaceSlider(Panel3, "TrackBar1", 16, 344, kStartFactors.RedFactor);
    Edit8 = PlaceField(Panel3, "Edit8", 96, 376, 81, QStringLiteral("Edit8"));
    Label7 = PlaceLabel(Panel3, "Label7", 8, 416, QStringLiteral("G"));
    TrackBar2 = PlaceSlider(Panel3, "TrackBar2", 16, 408, kStartFactors.GreenFactor);
    Edit9 = PlaceField(Panel3, "Edit9", 96, 440, 81, QStringLiteral("Edit9"));
    Label8 = PlaceLabel(Panel3, "Label8", 8, 488, QStringLiteral("B"));
    TrackBar3 = PlaceSlider(Panel3, "TrackBar3", 16, 480, kStartFactors.BlueFactor);
    Edit10 = PlaceField(Panel3, "Edit10", 96, 512, 81, QStringLiteral("Edit10"));
}

// Tab visits Panel1, Panel2, Panel3 and inside each its controls by their
// tab order numbers; of the radio buttons only the checked one is a stop.
void TForm1::SetTabOrder() {
    const QList<QWidget*> chain = {
        Edit5,        Button1,      Button2, Button3, ComboBox1, Edit6,       Edit7,     ComboBox2,
        Button4,      Edit4,        Edit2,   Edit3,   Edit1,     TrackBar1,   TrackBar2, TrackBar3,
        RadioButton1, RadioButton2, Edit8,   Edit9,   Edit10,    RadioButton3};
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        setTabOrder(chain[i], chain[i + 1]);
    }
    Edit5->setFocus(Qt::OtherFocusReason);
}

// Every control that takes input says what it is: by the label beside it,
// by its hint, or, for a colour field, by the letter of its slider.
void TForm1::NameForScreenReaders() {
    NameByLabel(Label2, Edit1);
    NameByLabel(Label3, Edit2);
    NameByLabel(Label4, Edit3);
    NameByLabel(Label5, Edit4);
    NameByLabel(Label6, TrackBar1);
    NameByLabel(Label7, TrackBar2);
    NameByLabel(Label8, TrackBar3);
    SetAccessibleName(Edit8, Label6->text());
    SetAccessibleName(Edit9, Label7->text());
    SetAccessibleName(Edit10, Label8->text());
    NameByLabel(Label9, ComboBox2);
    for (QWidget* hinted : std::initializer_list<QWidget*>{Edit7, Edit6, ComboBox1, SpeedButton1}) {
        SetAccessibleName(hinted, hinted->toolTip());
    }
    // Only ".jpg" stands beside the name field, and it names the type.
    SetAccessibleName(Edit5, QStringLiteral("Имя файла"));
}

void TForm1::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    move(CentredOnScreen(screen->geometry().size(), kOuterSize));
}

}  // namespace fractal::ui
