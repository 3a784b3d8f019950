// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real viewer on a private X server and uses it with the real
// mouse: what the screen shows must be what fractal-render computes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstring>
#include <optional>

#include "engine/bound_text.h"
#include "engine/view_window.h"
#include "tests/imagefile/jpeg_decode.h"
#include "tests/window/x_session.h"

namespace fractal::testing {
namespace {

// Places in the window's client area, from the layout.
constexpr QPoint kMandelbrotButton{36, 16};
constexpr QPoint kSaveButton{181, 684};    // Panel1 (0, 664) + Button1 (144, 8, 75 x 25)
constexpr QPoint kXminField{108, 135};     // Panel3 (0, 33) + Edit1 (48, 92, 121 wide)
constexpr QPoint kPictureOrigin{193, 42};  // Panel3 (0, 33) + Panel4 (192, 8) + (1, 1)
constexpr int kPictureSize = 300;
constexpr int kVisible = kPictureSize - 1;

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        session_ = XSession::Start(1280, 1024);
        if (!session_) {
            GTEST_SKIP() << "no X server could be started (Xvfb missing or refused)";
        }
        LaunchViewer();
    }

    void LaunchViewer(const QStringList& args = {}) {
        QStringList environment{QStringLiteral("LC_ALL=C.UTF-8"),
                                QStringLiteral("QT_QPA_PLATFORM=xcb"),
                                QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")};
#ifdef FRACTAL_LEAK_SUPPRESSIONS
        environment << QStringLiteral("LSAN_OPTIONS=suppressions=" FRACTAL_LEAK_SUPPRESSIONS);
#endif
        ASSERT_TRUE(
            session_->Launch(QStringLiteral(FRACTAL_PATH), args, scratch_.path(), environment));
        ASSERT_TRUE(FindWindow()) << "the window did not appear";
    }

    // Finds the viewer's window by its class and checks its caption, read as
    // UTF-8 from _NET_WM_NAME (a name search would depend on how the title
    // was encoded for the old WM_NAME property).
    bool FindWindow() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            QString ids;
            session_->Run("xdotool", {"search", "--onlyvisible", "--class", "fractal"}, &ids);
            for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
                QString name;
                session_->Run("xdotool", {"getwindowname", id.trimmed()}, &name);
                if (name.trimmed() != QStringLiteral("Фрактал")) {
                    continue;
                }
                QString shell;
                session_->Run("xdotool", {"getwindowgeometry", "--shell", id.trimmed()}, &shell);
                const auto x = QRegularExpression("X=(-?\\d+)").match(shell);
                const auto y = QRegularExpression("Y=(-?\\d+)").match(shell);
                if (x.hasMatch() && y.hasMatch()) {
                    windowId_ = id.trimmed();
                    client_ = {x.captured(1).toInt(), y.captured(1).toInt()};
                    QThread::msleep(500);  // let the first paint land
                    return true;
                }
            }
            QThread::msleep(100);
        }
        return false;
    }

    void ClickAt(QPoint inClient) {
        const QPoint p = client_ + inClient;
        ASSERT_EQ(session_->Run("xdotool", {"mousemove", "--sync", QString::number(p.x()),
                                            QString::number(p.y()), "click", "1"}),
                  0);
    }

    // Keys and button clicks as xdotool names them, e.g. "key alt+Left".
    void Xdotool(const QStringList& args) {
        ASSERT_EQ(session_->Run("xdotool", args), 0);
    }

    void DragOnPicture(QPoint from, QPoint to) {
        const QPoint a = client_ + kPictureOrigin + from;
        const QPoint b = client_ + kPictureOrigin + to;
        const QPoint mid = (a + b) / 2;
        ASSERT_EQ(
            session_->Run("xdotool",
                          {"mousemove", "--sync", QString::number(a.x()), QString::number(a.y()),
                           "mousedown", "1", "mousemove", "--sync", QString::number(mid.x()),
                           QString::number(mid.y()), "mousemove", "--sync", QString::number(b.x()),
                           QString::number(b.y()), "mouseup", "1"}),
            0);
    }

    QImage Expected(const QStringList& args) {
        const QString out = scratch_.filePath(QStringLiteral("expected.ppm"));
        QString printed;
        EXPECT_EQ(session_->Run(QStringLiteral(FRACTAL_RENDER_PATH),
                                args + QStringList{"--out", out}, &printed),
                  0);
        return QImage(out).convertToFormat(QImage::Format_RGB32).copy(0, 0, kVisible, kVisible);
    }

    // Image1 starts one pixel inside its frame and has the frame's size, so
    // its last column and row are clipped: 299 x 299 pixels show.
    QImage PictureOnScreen(const QImage& screen) const {
        return screen.copy(QRect(client_ + kPictureOrigin, QSize(kVisible, kVisible)));
    }

    static int DifferingPixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) {
            return -1;
        }
        int differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                differing += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
            }
        }
        return differing;
    }

    // Waits for the render to reach the screen; returns the pixels that
    // still differ at the end.
    int WaitForPicture(const QImage& expected) {
        int differing = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            differing = DifferingPixels(PictureOnScreen(session_->Screenshot()), expected);
            if (differing == 0) {
                return 0;
            }
            QThread::msleep(200);
        }
        session_->Screenshot().save(QStringLiteral(WINDOW_SCREENSHOT_PATH) + ".failed.png");
        return differing;
    }

    QTemporaryDir scratch_;
    std::unique_ptr<XSession> session_;
    QString windowId_;  // as xdotool names it
    QPoint client_;
};

TEST_F(RealWindow, RendersZoomsAndMatchesFractalRender) {
    ClickAt(kMandelbrotButton);
    const QImage start = Expected({"--kind", "mandelbrot", "--size", "300"});
    ASSERT_EQ(start.size(), QSize(kVisible, kVisible));
    ASSERT_EQ(WaitForPicture(start), 0) << "pixels differ from fractal-render";

    // The window after a render, for the documentation.
    const QImage shot = session_->Screenshot().copy(QRect(client_, QSize(831, 705)));
    shot.save(QStringLiteral(WINDOW_SCREENSHOT_PATH));

    // A drag from (60, 80) to (150, 170) selects the bounds the engine maps
    // those pixels to in the start view, written with 15 digits.
    const QPoint press{60, 80};
    const QPoint release{150, 170};
    DragOnPicture(press, release);
    const ViewMapping view = MappingOf(DefaultView(FractalKind::Mandelbrot));
    const auto text = [](Extended v) { return QString::fromStdString(FormatBound(v, ".")); };
    const QStringList bounds{text(ColumnToX(view, press.x(), kPictureSize)),
                             text(ColumnToX(view, release.x(), kPictureSize)),
                             text(RowToY(view, press.y(), kPictureSize)),
                             text(RowToY(view, release.y(), kPictureSize))};
    ClickAt(kMandelbrotButton);
    const QImage zoomed = Expected(QStringList{"--size", "300", "--view"} + bounds);
    EXPECT_EQ(WaitForPicture(zoomed), 0) << "zoomed view " << bounds.join(' ').toStdString();

    // "Сохранить" writes fractal.jpg in the program's working directory.
    ClickAt(kSaveButton);
    const QString saved = scratch_.filePath(QStringLiteral("fractal.jpg"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!QFile::exists(saved) && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(100);
    }
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no fractal.jpg was saved";
    const QByteArray bytes = file.readAll();
    const auto decoded =
        jpeg_readback::DecodeJpeg(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_EQ(decoded.width, kPictureSize);
    EXPECT_EQ(decoded.height, kPictureSize);
}

// Alt+Left in a bound field and the mouse's side buttons walk the views
// rendered so far, as the X server delivers them.
TEST_F(RealWindow, BackAndForwardWithTheKeysAndTheSideButtons) {
    ClickAt(kMandelbrotButton);
    const QImage start = Expected({"--kind", "mandelbrot", "--size", "300"});
    ASSERT_EQ(WaitForPicture(start), 0);
    DragOnPicture({100, 100}, {200, 200});
    ClickAt(kMandelbrotButton);
    const ViewMapping view = MappingOf(DefaultView(FractalKind::Mandelbrot));
    const auto text = [](Extended v) { return QString::fromStdString(FormatBound(v, ".")); };
    const QImage zoomed = Expected({"--size", "300", "--view", text(ColumnToX(view, 100, 300)),
                                    text(ColumnToX(view, 200, 300)), text(RowToY(view, 100, 300)),
                                    text(RowToY(view, 200, 300))});
    ASSERT_EQ(WaitForPicture(zoomed), 0);

    ClickAt(kXminField);
    Xdotool({"key", "alt+Left"});
    EXPECT_EQ(WaitForPicture(start), 0) << "Alt+Left in Xmin";
    Xdotool({"key", "alt+Right"});
    EXPECT_EQ(WaitForPicture(zoomed), 0) << "Alt+Right";
    Xdotool({"click", "8"});  // the back button, over the field
    EXPECT_EQ(WaitForPicture(start), 0) << "back button";
    const QPoint overPicture = client_ + kPictureOrigin + QPoint(150, 150);
    Xdotool({"mousemove", "--sync", QString::number(overPicture.x()),
             QString::number(overPicture.y()), "click", "9"});
    EXPECT_EQ(WaitForPicture(zoomed), 0) << "forward button, over the picture";
}

// The wheel zooms and renders at once, as the X server delivers its
// notches; a long render's title tells the share of columns done and is the
// caption again once Esc cancels it.
TEST_F(RealWindow, WheelZoomsAtOnceAndALongRenderShowsItsShareInTheTitle) {
    constexpr QPoint kIterationList{560, 20};  // Panel2 + ComboBox1 (520, 10, 89 wide)
    ClickAt(kMandelbrotButton);
    ASSERT_EQ(WaitForPicture(Expected({"--kind", "mandelbrot", "--size", "300"})), 0);
    // One notch away from the user over pixel (150, 150), which the start
    // view maps to (-0.8, 0): the view halves about it.
    const QPoint middle = client_ + kPictureOrigin + QPoint(150, 150);
    Xdotool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y()),
             "click", "4"});
    const QImage zoomed = Expected({"--size", "300", "--view", "-1.55", "-0.05", "-0.75", "0.75"});
    ASSERT_EQ(WaitForPicture(zoomed), 0) << "one notch in";

    ClickAt(kIterationList);
    Xdotool({"key", "ctrl+a", "type", "2147483647"});
    ClickAt(kMandelbrotButton);
    const QRegularExpression share("^[0-9]{1,3} % — Фрактал$");
    QString title;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!share.match(title).hasMatch() && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(100);
        session_->Run("xdotool", {"getwindowname", windowId_}, &title);
        title = title.trimmed();
    }
    EXPECT_TRUE(share.match(title).hasMatch()) << title.toStdString();
    Xdotool({"key", "Escape"});
    EXPECT_EQ(WaitForPicture(zoomed), 0) << "Esc brings the picture back";
    session_->Run("xdotool", {"getwindowname", windowId_}, &title);
    EXPECT_EQ(title.trimmed(), QStringLiteral("Фрактал"));
}

// "fractal PICTURE.png" renders the view a fractal-render picture records.
TEST_F(RealWindow, APictureOnTheCommandLineRendersItsRequest) {
    const QStringList request{"--kind",       "julia", "--view",    "-1", "0.5", "-0.75", "0.75",
                              "--iterations", "500",   "--factors", "3",  "200", "17"};
    const QString picture = scratch_.filePath(QStringLiteral("view.png"));
    ASSERT_EQ(
        session_->Run(QStringLiteral(FRACTAL_RENDER_PATH), request + QStringList{"--out", picture}),
        0);
    Xdotool({"windowclose", windowId_});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (session_->LaunchedRunning() && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(100);
    }
    ASSERT_FALSE(session_->LaunchedRunning());
    LaunchViewer({picture});
    EXPECT_EQ(WaitForPicture(Expected(request)), 0);
}

// The message boxes and the other buttons, as the X server shows and
// delivers them.
class RealWindowBoxes : public RealWindow {
  protected:
    static constexpr QPoint kScreenCentre{640, 512};
    static constexpr QPoint kNameField{56, 686};       // Panel1 (0, 664) + Edit5 (8, 12, 97 wide)
    static constexpr QPoint kBesidePicture{100, 633};  // Panel3 (0, 33) + (100, 600), empty

    // The geometry of the mapped window named exactly `name`, once it shows.
    std::optional<QRect> WaitForWindow(const QString& name, int seconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            QString ids;
            session_->Run("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"}, &ids);
            const QStringList found = ids.split('\n', Qt::SkipEmptyParts);
            if (!found.isEmpty()) {
                QString shell;
                session_->Run("xdotool", {"getwindowgeometry", "--shell", found[0].trimmed()},
                              &shell);
                const auto number = [&](const char* key) {
                    return QRegularExpression(QString::fromLatin1(key) + "=(-?\\d+)")
                        .match(shell)
                        .captured(1)
                        .toInt();
                };
                return QRect(number("X"), number("Y"), number("WIDTH"), number("HEIGHT"));
            }
            QThread::msleep(100);
        }
        return std::nullopt;
    }

    bool WaitUntilGone(const QString& name) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            QString ids;
            session_->Run("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"}, &ids);
            if (ids.trimmed().isEmpty()) {
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    // Replaces a field's text by typing, as a user does.
    void TypeInto(QPoint field, const QString& text) {
        ClickAt(field);
        Xdotool({"key", "ctrl+a", "BackSpace"});
        if (!text.isEmpty()) {
            Xdotool({"type", "--delay", "0", "--", text});
        }
    }

    void Button(const char* action, int button, QPoint inClient) {
        const QPoint p = client_ + inClient;
        Xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()),
                 QString::fromLatin1(action), QString::number(button)});
    }

    static QString Bound(Extended v) { return QString::fromStdString(FormatBound(v, ".")); }

    // A figure in kB from /proc/PID/status, e.g. "VmSize:"; 0 if none.
    static qint64 ProcStatus(pid_t pid, const char* key) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(key)) {
                return line.mid(static_cast<qsizetype>(std::strlen(key)))
                    .trimmed()
                    .split(' ')[0]
                    .toLongLong();
            }
        }
        return 0;
    }

    // CPU time used so far, in clock ticks.
    static qint64 CpuTicks(pid_t pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return -1;
        }
        const QByteArray all = stat.readAll();
        // Fields after the command name, which ends at the last ')'.
        const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
    }

    // Waits until the program has used no processor time for a second.
    static bool WaitUntilIdle(pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        QThread::msleep(500);
        while (std::chrono::steady_clock::now() < deadline) {
            const qint64 before = CpuTicks(pid);
            QThread::msleep(1000);
            if (before >= 0 && CpuTicks(pid) == before) {
                return true;
            }
        }
        return false;
    }
};

// The two notices stand in the middle of the screen, by the size they end
// up with, and Enter closes each.
TEST_F(RealWindowBoxes, InformationBoxesStandInTheMiddleOfTheScreen) {
    ClickAt(kSaveButton);  // nothing rendered yet: "Нет рисунка для сохранения"
    std::optional<QRect> box = WaitForWindow(QStringLiteral("Information"));
    ASSERT_TRUE(box.has_value()) << "no box for the empty picture";
    QPoint offset = box->center() - kScreenCentre;
    EXPECT_LE(std::abs(offset.x()), 1) << "empty picture, " << offset.x() << " off";
    EXPECT_LE(std::abs(offset.y()), 1) << "empty picture, " << offset.y() << " off";
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("Information")));

    TypeInto(kNameField, QString());
    ClickAt(kSaveButton);  // "Укажите имя файла"
    box = WaitForWindow(QStringLiteral("Information"));
    ASSERT_TRUE(box.has_value()) << "no box for the empty name";
    offset = box->center() - kScreenCentre;
    EXPECT_LE(std::abs(offset.x()), 1) << "empty name, " << offset.x() << " off";
    EXPECT_LE(std::abs(offset.y()), 1) << "empty name, " << offset.y() << " off";
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitUntilGone(QStringLiteral("Information")));
}

// A field's text that reads like markup naming a pipe: the error box must
// come up with it as plain text, not hang the window opening the pipe.
TEST_F(RealWindowBoxes, MarkupInAFieldIsShownNotLoaded) {
    const QString pipe = scratch_.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TypeInto(kXminField, "<img src=" + pipe + ">");
    ClickAt(kMandelbrotButton);
    const std::optional<QRect> box = WaitForWindow(QStringLiteral("Fractal"));
    ASSERT_TRUE(box.has_value()) << "no error box: the window hangs";
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("Fractal")));
    // The window goes on working.
    TypeInto(kXminField, QStringLiteral("-2.3"));
    ClickAt(kMandelbrotButton);
    EXPECT_EQ(WaitForPicture(Expected({"--kind", "mandelbrot", "--size", "300"})), 0);
}

// A text of 10000 characters with blanks in a field (a box of the whole
// message would be twice the screen's height): the error box keeps within
// the screen, and Enter (its OK button) closes it. (The field lays out its
// whole text again for each key typed, so much longer texts take minutes to
// type; the widget tests try 40000 characters.)
TEST_F(RealWindowBoxes, VeryLongMessageKeepsTheBoxOnTheScreen) {
    QString words;
    while (words.size() < 10000) {
        words += QStringLiteral("bad text ");
    }
    TypeInto(kXminField, words);
    ClickAt(kMandelbrotButton);
    const std::optional<QRect> box = WaitForWindow(QStringLiteral("Fractal"), 60);
    ASSERT_TRUE(box.has_value()) << "no error box";
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(*box))
        << box->x() << "," << box->y() << " " << box->width() << "x" << box->height();
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitUntilGone(QStringLiteral("Fractal")));
}

// A right-button selection: a release beside the picture leaves it under
// way; a press beside the picture and the release over it completes it.
TEST_F(RealWindowBoxes, RightButtonSelectionCompletesByAReleaseOverThePicture) {
    ClickAt(kMandelbrotButton);
    ASSERT_EQ(WaitForPicture(Expected({"--kind", "mandelbrot", "--size", "300"})), 0);
    const QPoint press{60, 80};
    const QPoint release{150, 170};
    Button("mousedown", 3, kPictureOrigin + press);
    Button("mouseup", 3, kBesidePicture);
    Button("mousedown", 3, kBesidePicture);
    Button("mouseup", 3, kPictureOrigin + release);
    ClickAt(kMandelbrotButton);
    const ViewMapping view = MappingOf(DefaultView(FractalKind::Mandelbrot));
    const QStringList bounds{Bound(ColumnToX(view, press.x(), kPictureSize)),
                             Bound(ColumnToX(view, release.x(), kPictureSize)),
                             Bound(RowToY(view, press.y(), kPictureSize)),
                             Bound(RowToY(view, release.y(), kPictureSize))};
    EXPECT_EQ(WaitForPicture(Expected(QStringList{"--size", "300", "--view"} + bounds)), 0)
        << "selected view " << bounds.join(' ').toStdString();
}

// A long render shows the whole view early: the slow pixel is row 0 of
// column 5 (just outside the set's cusp, some 10^8 passes), which the sweep
// takes in its last pass; every other column is done within moments. While
// the title says 99 %, the screen shows the final picture with column 5 a
// copy of column 4.
TEST_F(RealWindowBoxes, ALongRenderShowsTheWholeViewEarly) {
    constexpr QPoint kXmaxField{108, 167};     // Panel3 (0, 33) + Edit2 (48, 124)
    constexpr QPoint kYmaxField{108, 199};     // Panel3 (0, 33) + Edit3 (48, 156)
    constexpr QPoint kYminField{108, 235};     // Panel3 (0, 33) + Edit4 (48, 192)
    constexpr QPoint kIterationList{560, 20};  // Panel2 + ComboBox1 (520, 10, 89 wide)
    const QStringList view{"0.200000000000001", "3.200000000000001", "0", "0.0003"};
    const QImage final =
        Expected(QStringList{"--view"} + view + QStringList{"--iterations", "2147483647"});
    QImage coarse = final;
    for (int row = 0; row < kVisible; ++row) {
        coarse.setPixel(5, row, final.pixel(4, row));
    }
    TypeInto(kXminField, view[0]);
    TypeInto(kXmaxField, view[1]);
    TypeInto(kYminField, view[2]);
    TypeInto(kYmaxField, view[3]);
    ClickAt(kIterationList);
    Xdotool({"key", "ctrl+a", "type", "2147483647"});
    ClickAt(kMandelbrotButton);
    bool sawCoarse = false;
    bool started = false;  // the caption changes once progress shows
    QString title;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!sawCoarse && std::chrono::steady_clock::now() < deadline) {
        session_->Run("xdotool", {"getwindowname", windowId_}, &title);
        title = title.trimmed();
        if (title == QStringLiteral("Фрактал")) {
            if (started) {
                break;  // the render has ended
            }
            QThread::msleep(20);
            continue;
        }
        started = true;
        if (title == QStringLiteral("99 % — Фрактал")) {
            sawCoarse = DifferingPixels(PictureOnScreen(session_->Screenshot()), coarse) == 0;
        }
    }
    EXPECT_TRUE(sawCoarse) << "last title " << title.toStdString();
    EXPECT_EQ(WaitForPicture(final), 0);
}

// Another X client destroying the window, or cutting the viewer's
// connection, ends the program as a close does; a render under way stops
// rather than going on with nothing left on screen to cancel it.
TEST_F(RealWindowBoxes, WindowDestroyedByAnotherClientEndsTheProgram) {
    constexpr QPoint kIterationList{560, 20};  // Panel2 + ComboBox1 (520, 10, 89 wide)
    struct Case {
        const char* why;
        const char* xdotool;
        bool rendering;
        int status;  // -1: whatever the toolkit ends with
    };
    const Case cases[] = {
        {"window destroyed during a render", "windowclose", true, 0},
        {"window destroyed while idle", "windowclose", false, 0},
        // Qt itself ends a program whose connection breaks, with status 1.
        {"connection killed during a render", "windowkill", true, -1},
    };
    bool first = true;
    for (const Case& c : cases) {
        if (!first) {
            LaunchViewer();
        }
        first = false;
        const pid_t viewer = session_->Launched();
        if (c.rendering) {
            ClickAt(kIterationList);
            Xdotool({"key", "ctrl+a", "type", "2147483647"});
            ClickAt(kMandelbrotButton);
            QThread::msleep(1000);
            const qint64 before = CpuTicks(viewer);
            QThread::msleep(500);
            ASSERT_GT(CpuTicks(viewer), before) << c.why << ": no render under way";
        }
        Xdotool({c.xdotool, windowId_});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (session_->LaunchedRunning() && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(100);
        }
        ASSERT_FALSE(session_->LaunchedRunning()) << c.why << ": the viewer goes on";
        if (c.status >= 0) {
            EXPECT_EQ(session_->LaunchedExitStatus(), c.status) << c.why;
        }
    }
}

// The picture of a large render shares its pixels with the render's
// bitmap, so the first press on it needs a copy of the whole picture. With
// the address space cut to what the viewer holds plus 100 MB, that copy
// cannot be had: the press must end in the error box, not a crash, and the
// viewer must work on once memory is back.
TEST_F(RealWindowBoxes, PressWithoutMemoryForACopyEndsInTheErrorBox) {
#ifdef FRACTAL_SANITIZED
    GTEST_SKIP() << "the sanitizers need the address space this test takes away";
#endif
    const pid_t viewer = session_->Launched();
    constexpr QPoint kSizeList{770, 20};       // Panel2 + ComboBox2 (744, 10, 73 wide)
    constexpr QPoint kIterationList{560, 20};  // Panel2 + ComboBox1 (520, 10, 89 wide)
    // Typed over the selection, so that no keystroke leaves the list empty.
    ClickAt(kSizeList);
    Xdotool({"key", "ctrl+a", "type", "8192"});
    ClickAt(kIterationList);
    Xdotool({"key", "ctrl+a", "type", "--", "-1"});
    ClickAt(kMandelbrotButton);
    ASSERT_TRUE(WaitUntilIdle(viewer)) << "the render did not end";
    ASSERT_GT(ProcStatus(viewer, "VmRSS:"), qint64{256} * 1024) << "no 8192 x 8192 picture";

    // The render's buffers may still be on their way back to the system.
    qint64 size = ProcStatus(viewer, "VmSize:");
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(500);
        const qint64 now = ProcStatus(viewer, "VmSize:");
        if (now == size) {
            break;
        }
        size = now;
    }
    rlimit before{};
    ASSERT_EQ(prlimit(viewer, RLIMIT_AS, nullptr, &before), 0);
    constexpr qint64 kHeadroomKb = qint64{100} * 1024;
    const rlim_t tight = static_cast<rlim_t>(size + kHeadroomKb) * 1024;
    const rlimit limited{tight, before.rlim_max};
    ASSERT_EQ(prlimit(viewer, RLIMIT_AS, &limited, nullptr), 0);
    DragOnPicture({50, 50}, {100, 100});
    const std::optional<QRect> box = WaitForWindow(QStringLiteral("Fractal"));
    ASSERT_TRUE(session_->LaunchedRunning()) << "the viewer ended";
    ASSERT_TRUE(box.has_value()) << "no error box";

    ASSERT_EQ(prlimit(viewer, RLIMIT_AS, &before, nullptr), 0);
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("Fractal")));
    DragOnPicture({50, 50}, {100, 100});
    EXPECT_FALSE(WaitForWindow(QStringLiteral("Fractal"), 3).has_value())
        << "with memory back the drag works";
    EXPECT_TRUE(session_->LaunchedRunning());
}

}  // namespace
}  // namespace fractal::testing
