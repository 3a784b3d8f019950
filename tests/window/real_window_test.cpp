// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real viewer on a private X server and uses it with the real
// mouse: what the screen shows must be what fractal-render computes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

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
        ASSERT_TRUE(session_->Launch(
            QStringLiteral(FRACTAL_PATH), {}, scratch_.path(),
            {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("QT_QPA_PLATFORM=xcb"),
             QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")}));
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
    void Xdotool(const QStringList& args) { ASSERT_EQ(session_->Run("xdotool", args), 0); }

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
    const ViewWindow view =
        DeriveSpans(WithBounds(ViewWindow{}, DefaultView(FractalKind::Mandelbrot)));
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
    const ViewWindow view =
        DeriveSpans(WithBounds(ViewWindow{}, DefaultView(FractalKind::Mandelbrot)));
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

}  // namespace
}  // namespace fractal::testing
