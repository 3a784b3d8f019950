// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "engine/escape_grid.h"
#include "engine/escape_time.h"
#include "engine/view_window.h"
#include "ui/kept_results.h"
#include "ui/platform/back_forward_input.h"
#include "ui/platform/decimal_separator.h"
#include "ui/platform/tick_counter.h"
#include "ui/raster/trect.h"
#include "ui/shared_view.h"
#include "ui/view_history.h"

class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace fractal::ui {

class BevelPanel;
class ColumnPreview;
class PictureBox;

// The main window. Controls are public, as the layout declares them; the
// handlers gather text from them, call the engine and put results back.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The window's caption, "Фрактал".
    static QString Caption();

    // Replaces the millisecond counter that times a render.
    void SetTickSource(TickSource ticks) { ticks_ = std::move(ticks); }
    // Replaces the locale as the source of the decimal separator, read again
    // at the next locale change.
    void SetSeparatorSource(SeparatorSource source) { separators_ = std::move(source); }

    // Renders the request the picture file at `path` records, as a dropped
    // file is rendered; a failure is shown in the error box.
    void OpenPictureFile(const QString& path);

    BevelPanel* Panel1 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    BevelPanel* Panel2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    BevelPanel* Panel3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    BevelPanel* Panel4 = nullptr;
    PictureBox* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QSlider* TrackBar3 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLabel* Label9 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* Button4 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label10 = nullptr;
    QRadioButton* RadioButton3 = nullptr;

  protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildLayout();
    void BuildTopStrip();
    void BuildBottomStrip();
    void BuildMainArea();
    void BuildColourPairs();
    void SetTabOrder();
    void NameForScreenReaders();
    template <typename Sender, typename Signal>
    void Bind(Sender* sender, Signal signal, const char* name, void (TForm1::*handler)());
    void ConnectHandlers();
    void ConnectColourPairs();
    void ConnectViewControls();
    void ConnectHistory();
    void ConnectSharing();
    void PlaceOnScreen();

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ComboBox2Change();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void Edit8Change();
    void Edit9Change();
    void Edit10Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void SpeedButton1Click();
    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
    void Image1MouseMove(Qt::KeyboardModifiers shift, int X, int Y);
    void Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
    void GoBack();
    void GoForward();
    void WheelZoom(int notches, int X, int Y);
    void CopyRenderCommand();
    void PasteRenderCommand();

    void RenderCommand(FractalKind kind);
    void Revisit(const std::optional<ViewEntry>& entry, Navigation step);
    ViewEntry ViewEntryOf(FractalKind kind) const;
    void RecordRender(const ViewEntry& entry);
    PixelGrid GridFor(const RenderRequest& request);
    PixelGrid SweepShowingProgress(const RenderRequest& request, EscapeGrid* results);
    void ShowProgress(ColumnPreview& preview, int32_t columnsDone, int32_t width);
    void ShowElapsed();
    void LoadView(FractalKind kind);
    void WriteBoundFields(const ViewBounds& bounds);
    // Which field holds which bound, for any record of the four bounds
    // (ViewBounds, ViewEntry): calls visit(field, bound) for Edit1 and
    // Xmin, Edit2 and Xmax, Edit3 and Ymax, Edit4 and Ymin, in that order.
    template <typename Bounds, typename Visit>
    void EachBoundField(Bounds& bounds, Visit visit) const {
        visit(Edit1, bounds.Xmin);
        visit(Edit2, bounds.Xmax);
        visit(Edit3, bounds.Ymax);
        visit(Edit4, bounds.Ymin);
    }
    void ShowSharedView(const SharedView& view);
    static void WriteFactorField(QLineEdit* field, int32_t factor);
    std::optional<PlanePoint> TypedConstant() const;
    SharedView ViewShownBy(const RenderRequest& request) const;
    void ParseBoundsIntoView();
    void DrawSelectionOutline();
    void EndSelection();
    void ApplyPictureSize();
    static std::string TextOf(const QLineEdit* field);
    static int32_t IntegerOf(const QLineEdit* field);
    static int32_t IntegerOf(const QComboBox* list);
    static QString IntegerText(int32_t value);
    Extended ParseField(const QLineEdit* field) const;
    QString BoundText(Extended value) const;

    ViewWindow View;
    int32_t RedFactor = 0;
    int32_t GreenFactor = 0;
    int32_t BlueFactor = 0;
    int32_t EscapeLimit = 0;
    int32_t MaxIterations = 0;
    bool Selecting = false;
    TRect SelectionRect;
    uint32_t StartTicks = 0;

    ViewHistory history_;
    KeptResults kept_;
    std::optional<SharedView> shown_;           // what the last completed render showed
    Navigation revisiting_ = Navigation::None;  // the step the running render makes
    SeparatorSource separators_ = LocaleDecimalSeparator;
    std::string decimalSeparator_ = separators_();
    TickSource ticks_ = SteadyTickCount;
};

}  // namespace fractal::ui
