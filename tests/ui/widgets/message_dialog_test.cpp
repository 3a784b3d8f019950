// SPDX-License-Identifier: GPL-3.0-or-later
// The real message box: what it shows, where it stands, how big it gets.
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "tests/ui/window_fixture.h"
#include "ui/widgets/message_dialog.h"

namespace fractal::ui::testing {
namespace {

// What a shown box looked like, taken while it was up.
struct BoxSeen {
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QRect frame;     // the box with its frame, in screen pixels
    QRect okButton;  // in screen pixels
    QSize textSize;  // the text as laid out
    QRect screen;    // the screen's available area
    QFont font;      // of the text
    bool okIsDefault = false;
};

// Any modal box: its message is the label with the longest text, its
// button the one push button.
BoxSeen Look(QDialog& box) {
    BoxSeen seen;
    seen.caption = box.windowTitle();
    const QLabel* text = nullptr;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (text == nullptr || label->text().size() > text->text().size()) {
            text = label;
        }
    }
    if (text != nullptr) {
        seen.text = text->text();
        seen.format = text->textFormat();
        seen.textSize = text->size();
        seen.font = text->font();
    }
    seen.frame = box.frameGeometry();
    if (const auto* ok = box.findChild<QPushButton*>()) {
        seen.okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        seen.okIsDefault = ok->isDefault() && ok->isVisible();
    }
    seen.screen = box.screen()->availableGeometry();
    return seen;
}

// Runs `trigger` with the real boxes in place and looks at each box it
// shows, then presses Enter in it as a user would.
std::vector<BoxSeen> ShownBy(const std::function<void()>& trigger) {
    SetMessageSink({});
    std::vector<BoxSeen> seen;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            seen.push_back(Look(*box));
            QTest::keyClick(box, Qt::Key_Return);  // the default button: OK
        }
    });
    watch.start();
    trigger();
    watch.stop();
    return seen;
}

// A picture large enough that a box which loaded it would show it.
class PictureFile {
  public:
    PictureFile() {
        QImage picture(400, 400, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(Path());
    }
    QString Path() const { return dir_.filePath(QStringLiteral("big.png")); }

  private:
    QTemporaryDir dir_;
};

::testing::AssertionResult InsideScreen(const BoxSeen& box) {
    if (!box.screen.contains(box.frame)) {
        return ::testing::AssertionFailure()
               << "box " << box.frame.x() << "," << box.frame.y() << " " << box.frame.width() << "x"
               << box.frame.height() << " leaves the screen";
    }
    if (!box.frame.contains(box.okButton)) {
        return ::testing::AssertionFailure() << "OK lies outside the box";
    }
    return ::testing::AssertionSuccess();
}

class MessageBoxTest : public WindowTest {
  protected:
    void TearDown() override {
        WindowTest::TearDown();
        SetMessageSink({});
    }
};

// Messages quote what the user typed; whatever it looks like, the box
// shows those characters and nothing else.
TEST(MessageDialog, ShowsTheMessageAsPlainText) {
    const PictureFile picture;
    const QString cases[] = {
        "'<b>1</b>' is not a valid floating point value.",  // would show a bold 1
        "<img src=" + picture.Path() + ">",                 // would load the picture
        "Cannot create file <a href=x>name</a>.jpg.",
        "'&lt;&amp;' is not a valid integer value.",  // entities stay as typed
        "<html><body><h1>title</h1></body></html>",
    };
    for (const QString& text : cases) {
        const std::vector<BoxSeen> seen = ShownBy([&] {
            ShowMessageBox({BoxKind::Error, ApplicationTitle(), text});
        });
        ASSERT_EQ(seen.size(), 1u) << text.toStdString();
        EXPECT_EQ(seen[0].format, Qt::PlainText);
        EXPECT_EQ(seen[0].text, text);
        EXPECT_EQ(seen[0].caption, ApplicationTitle());
        // Laid out as the literal characters: one line as wide as all of
        // them, with no room made for a picture.
        const QFontMetrics metrics(seen[0].font);
        EXPECT_GE(seen[0].textSize.width(), metrics.horizontalAdvance(text)) << text.toStdString();
        EXPECT_LT(seen[0].textSize.height(), 3 * metrics.height()) << text.toStdString();
    }
}

// Through the window: a field's text and a save name that look like
// markup come back literally in the error box.
TEST_F(MessageBoxTest, TypedMarkupComesBackLiterally) {
    const PictureFile picture;
    Retype(form->Edit1, "<b>1</b>");
    std::vector<BoxSeen> seen = ShownBy([&] { Click(form->Button2); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("'<b>1</b>' is not a valid floating point value."));
    EXPECT_EQ(seen[0].format, Qt::PlainText);

    Retype(form->Edit1, Local("-2,3"));
    ASSERT_TRUE(ShownBy([&] { Click(form->Button2); }).empty()) << "the render failed";
    const QString name = "<img src=" + picture.Path() + ">";
    Retype(form->Edit5, name);
    seen = ShownBy([&] { Click(form->Button1); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Cannot create file " + name + ".jpg.");
    EXPECT_EQ(seen[0].format, Qt::PlainText);
    EXPECT_LT(seen[0].textSize.height(), 200) << "the picture was loaded";
}

// The information boxes stand in the middle of the screen, placed by the
// size they finally have.
TEST(MessageDialog, InformationBoxesAreCentredOnTheScreen) {
    for (const QString& text :
         {QStringLiteral("Укажите имя файла"), QStringLiteral("Нет рисунка для сохранения")}) {
        const std::vector<BoxSeen> seen = ShownBy([&] { ShowInformation(text); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, QStringLiteral("Information"));
        const QPoint offset = seen[0].frame.center() - seen[0].screen.center();
        EXPECT_LE(std::abs(offset.x()), 1) << text.toStdString();
        EXPECT_LE(std::abs(offset.y()), 1) << text.toStdString();
        EXPECT_TRUE(seen[0].okIsDefault);
    }
}

// A message far longer than the screen: the box keeps within the screen
// with OK in view, and its text is the whole message, to be scrolled.
TEST(MessageDialog, LongMessageKeepsTheBoxWithinTheScreen) {
    QString words;
    while (words.size() < 40000) {
        words += QStringLiteral("bad text ");
    }
    const QString cases[] = {
        "'" + words + "' is not a valid floating point value.",           // wraps into many lines
        "'" + QString(100000, u'9') + "' is not a valid integer value.",  // one long word
    };
    for (const QString& text : cases) {
        const std::vector<BoxSeen> seen = ShownBy([&] { ReportFailure(text); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(InsideScreen(seen[0])) << text.size();
        EXPECT_EQ(seen[0].text, text);
    }
    // The text can be scrolled to its end.
    MessageDialog box(MessageDialog::Icon::Critical, {}, cases[0]);
    box.show();
    const auto* area = box.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(area->verticalScrollBar()->maximum() + area->viewport()->height(),
              box.Text()->height());
}

// Short messages need no scrolling: the box is as tall as the text.
TEST(MessageDialog, ShortMessageShowsWhole) {
    MessageDialog box(MessageDialog::Icon::Information, QStringLiteral("Information"),
                      QStringLiteral("Укажите имя файла"));
    box.show();
    const auto* area = box.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

// OK is the default button and the way out: Enter and Esc each close the
// box, from wherever the focus is in it.
TEST(MessageDialog, EnterAndEscCloseTheBox) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        MessageDialog box(MessageDialog::Icon::Critical, QStringLiteral("Fractal"),
                          QStringLiteral("Floating point overflow."));
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, key);
        EXPECT_FALSE(box.isVisible()) << key;
    }
}

// No label of the window reads markup either.
TEST_F(MessageBoxTest, WindowLabelsArePlainText) {
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

}  // namespace
}  // namespace fractal::ui::testing
