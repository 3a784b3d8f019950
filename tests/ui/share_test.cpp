// SPDX-License-Identifier: GPL-3.0-or-later
// Views shared with fractal-render: the copied command, the pasted one, and
// picture files opened or dropped.
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "imagefile/picture_stream.h"
#include "imagefile/request_texts.h"
#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

// Gives the tests the ways a view enters and leaves the window: the two key commands with the
// clipboard, and picture files opened by path or dropped. The files live in dir, which is removed
// with the fixture.
class ShareTest : public WindowTest {
  protected:
    // The keys go to whichever control has the focus.
    void Keys(Qt::Key key) {
        form->Edit1->setFocus();
        QTest::keyClick(form->Edit1, key, Qt::ControlModifier | Qt::ShiftModifier);
    }

    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
    static void SetClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    // What a user sees of the window's settings.
    QStringList Settings() const {
        // The order is that of the fields and not of --view: Ymax (Edit3) comes before Ymin
        // (Edit4), and C_real (Edit7) before C_imag (Edit6). A pasted "--view -1 0.5 -0.25 0.75"
        // therefore reads here as -1, 0.5, 0.75, -0.25.
        return {form->Edit1->text(),
                form->Edit2->text(),
                form->Edit3->text(),
                form->Edit4->text(),
                form->Edit7->text(),
                form->Edit6->text(),
                form->ComboBox1->currentText(),
                form->ComboBox2->currentText(),
                form->Edit8->text(),
                form->Edit9->text(),
                form->Edit10->text()};
    }

    // A PNG picture of `size` pixels a side recording `recorded`, or no
    // request at all.
    QString Picture(const char* name, const std::optional<RecordedRequest>& recorded, int size) {
        QString path = dir.filePath(name);
        PictureFile file(path.toStdString(), PictureFormat::Png, size, size,
                         recorded ? RequestTexts(*recorded) : std::vector<PictureText>{});
        // All samples are zero, so whatever the window later draws from this file must come from
        // the recorded texts and not from its pixels.
        file.WriteRows({size, size, std::vector<uint8_t>(static_cast<size_t>(size * size) * 3)});
        file.Commit();
        return path;
    }

    void Drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Qt delivers a drop only to a widget that accepted the drag on entry, so both events are
        // sent in that order. sendEvent returns after the event is handled, which is why data may
        // live on the stack.
        QApplication::sendEvent(form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
    }

    QTemporaryDir dir;
};

// The copy must describe the picture and not the fields. The text is checked whole, so it also
// fixes the order of the options, the decimal points in place of the locale's separator, and Ymin
// before Ymax although the fields stand the other way round. The real part -0.5 was never typed:
// it is the window's start value.
TEST_F(ShareTest, CopyGivesTheCommandOfTheLastRender) {
    SetClipboard("before");
    Keys(Qt::Key_C);
    EXPECT_EQ(Clipboard(), "before") << "nothing rendered yet";

    Retype(form->Edit1, Local("-0,75"));
    Retype(form->Edit2, Local("-0,74"));
    Retype(form->Edit3, Local("0,11"));
    Retype(form->Edit4, Local("0,1"));
    Retype(form->Edit6, Local("0,25"));
    Retype(form->Edit9, "200");
    form->ComboBox1->setEditText("1000");
    Click(form->Button3);
    Retype(form->Edit1, Local("5"));  // typed after the render: not what the picture shows
    Keys(Qt::Key_C);
    EXPECT_EQ(Clipboard(),
              "fractal-render --kind julia --view -0.75 -0.74 0.1 0.11 --size 300 "
              "--iterations 1000 --factors 10 200 1 --c -0.5 0.25");
    EXPECT_TRUE(boxes.empty());
}

// The render before the paste matters twice: it fills the window with values the paste must
// replace, and it leaves an entry in the history for Alt+Left to return to at the end.
TEST_F(ShareTest, PasteFillsTheControlsAndRendersTheCommand) {
    Click(form->Button2);
    SetClipboard(
        "fractal-render --kind julia --view -1 0.5 -0.25 0.75 --size 200 --iterations 150 "
        "--factors 300 7 -2 --c 0.285 0.01 --out poster.png");
    Keys(Qt::Key_V);
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(Settings(),
              (QStringList{Local("-1"), Local("0,5"), Local("0,75"), Local("-0,25"), Local("0,285"),
                           Local("0,01"), "150", "200", "300", "7", "-2"}))
        << "factors beyond the sliders stay as given";
    // Built from numbers rather than read from the fields, so a mistake in filling a control
    // cannot cancel out against the same mistake in the reference.
    RenderRequest expected = DefaultRequest(FractalKind::Julia, 200, 200, 150);
    expected.view = MappingOf({-1, 0.5L, -0.25L, 0.75L});
    expected.factors = {300, 7, -2};
    expected.C_real = 0.285L;
    expected.C_imag = 0.01L;
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));

    // The copy of what the paste rendered is the command again.
    Keys(Qt::Key_C);
    EXPECT_EQ(Clipboard(),
              "fractal-render --kind julia --view -1 0.5 -0.25 0.75 --size 200 --iterations 150 "
              "--factors 300 7 -2 --c 0.285 0.01");
    // A step of the history like any render.
    QTest::keyClick(form->Edit1, Qt::Key_Left, Qt::AltModifier);
    // -2.3 is the left bound of the start view, so one step back reaches the render made before
    // the paste.
    EXPECT_EQ(form->Edit1->text(), Local("-2,3"));
}

// The system's reason, in the language of the locale the suite runs under.
QString NoSuchFile() {
    return QString::fromLocal8Bit(std::strerror(ENOENT));
}

// Three sources fail in turn: a command with three bounds instead of four, a PNG without a request
// and a file that does not exist. Each must put up one box, and none may change a control or the
// picture, not even in part.
TEST_F(ShareTest, ABadTextOrPictureChangesNothing) {
    Click(form->Button2);
    const QStringList settings = Settings();
    const QImage shown = form->Image1->Picture();
    SetClipboard("fractal-render --view -1 1 0");
    Keys(Qt::Key_V);
    const QString plain = Picture("plain.png", std::nullopt, 4);
    form->OpenPictureFile(plain);
    // Drop requires the drag to be accepted, so a missing file is refused only once it is dropped
    // and read.
    Drop(dir.filePath("none.ppm"));
    EXPECT_EQ(BoxTexts(),
              (std::vector<QString>{
                  "--view: нужно значений: 4.",
                  "Рисунок " + plain +
                      " не хранит запроса, по которому он сделан (fractal-kind: the text is "
                      "missing)",
                  "Не удаётся прочитать рисунок " + dir.filePath("none.ppm") +
                      ": cannot be opened: " + NoSuchFile() + "."}));
    EXPECT_EQ(Settings(), settings);
    EXPECT_EQ(form->Image1->Picture(), shown);
}

TEST_F(ShareTest, APictureOpenedOrDroppedRendersTheRequestItRecords) {
    RecordedRequest recorded;
    recorded.request = DefaultRequest(FractalKind::Julia2, 100, 100, 400);
    recorded.request.factors = {28, 203, 10};
    recorded.bounds = {-1.5L, 1.5L, -1, 2};
    recorded.software = "fractal-render 0.1.0";
    const QString path = Picture("view.png", recorded, 100);
    RenderRequest expected = recorded.request;
    // The recorded bounds are kept apart from the request, so the reference needs its mapping
    // computed from them; DefaultRequest was given only the kind, the size and the cap.
    expected.view = MappingOf(recorded.bounds);

    form->OpenPictureFile(path);
    ASSERT_TRUE(boxes.empty());
    // The window opened at 300, so the recorded size has to reach the picture control as well.
    EXPECT_EQ(form->Image1->width(), 100);
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));

    // Puts a different render on screen first. Otherwise the checks after the drop would pass on
    // what OpenPictureFile left there.
    Click(form->SpeedButton1);
    Click(form->Button2);
    Drop(path);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Edit1->text(), Local("-1,5"));
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(expected)));
}

}  // namespace
}  // namespace fractal::ui::testing
