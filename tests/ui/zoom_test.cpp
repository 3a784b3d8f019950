// SPDX-License-Identifier: GPL-3.0-or-later
// Selecting a new view with the rubber band.
#include "engine/bound_text.h"
#include "tests/ui/window_fixture.h"
#include "ui/raster/focus_outline.h"
#include "ui/raster/pixel_copy.h"
#include "ui/raster/stretch_copy.h"

namespace fractal::ui::testing {
namespace {

class ZoomTest : public WindowTest {
  protected:
    // The view a press parses from the fields, with its spans.
    ViewMapping FieldView() const {
        const std::string sep = Separator().toStdString();
        ViewWindow v;
        v.Ymin = ParseBound(form->Edit4->text().toStdString(), sep);
        v.Ymax = ParseBound(form->Edit3->text().toStdString(), sep);
        v.Xmin = ParseBound(form->Edit1->text().toStdString(), sep);
        v.Xmax = ParseBound(form->Edit2->text().toStdString(), sep);
        return DeriveSpans(v);
    }

    QString Text(Extended v) const {
        return QString::fromStdString(FormatBound(v, Separator().toStdString()));
    }

    void ExpectBounds(const ViewMapping& pressed, QPoint press, QPoint release, const char* why) {
        const int w = form->Image1->width();
        const int h = form->Image1->height();
        EXPECT_EQ(form->Edit1->text(), Text(ColumnToX(pressed, press.x(), w))) << why;
        EXPECT_EQ(form->Edit4->text(), Text(RowToY(pressed, press.y(), h))) << why;
        EXPECT_EQ(form->Edit2->text(), Text(ColumnToX(pressed, release.x(), w))) << why;
        EXPECT_EQ(form->Edit3->text(), Text(RowToY(pressed, release.y(), h))) << why;
    }

    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(form->Image1, b, Qt::NoModifier, p);
    }
    void MoveTo(QPoint p) { QTest::mouseMove(form->Image1, p); }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(form->Image1, b, Qt::NoModifier, p);
    }

    static QImage Outlined(QImage image, const TRect& band) {
        DrawFocusOutline(image, band);
        return image;
    }
    static QImage Stretched(QImage image, const TRect& band) {
        StretchCopy(image, band, {0, 0, image.width(), image.height()});
        return image;
    }
};

TEST_F(ZoomTest, DragWritesTheSelectedViewAndShowsItStretched) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    const ViewMapping pressed = FieldView();

    Press({40, 50});
    EXPECT_EQ(form->Image1->Picture(), rendered) << "the press outline is empty";
    EXPECT_EQ(form->Edit1->text(), Text(ColumnToX(pressed, 40, 300)));
    EXPECT_EQ(form->Edit2->text(), Local("0,7")) << "the upper bounds wait for the release";
    MoveTo({60, 70});
    MoveTo({100, 120});
    const TRect band{40, 50, 100, 120};
    EXPECT_EQ(form->Image1->Picture(), Outlined(rendered, band)) << "only the last band shows";
    Release({100, 120});

    ExpectBounds(pressed, {40, 50}, {100, 120}, "ordinary drag");
    EXPECT_EQ(form->Image1->Picture(), Stretched(rendered, band))
        << "band removed, then the selection enlarged from the pixels already there";
    EXPECT_TRUE(boxes.empty());

    // The next render shows the selected view.
    Click(form->Button2);
    RenderRequest next = StartRequest(FractalKind::Mandelbrot);
    next.view = FieldView();
    EXPECT_TRUE(ShowsGrid(form->Image1->Picture(), RenderSweep(next)));
}

TEST_F(ZoomTest, ClickWithoutDragSelectsOnePoint) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    const ViewMapping pressed = FieldView();
    Press({30, 40});
    Release({30, 40});
    ExpectBounds(pressed, {30, 40}, {30, 40}, "click");
    EXPECT_EQ(form->Edit1->text(), form->Edit2->text());
    EXPECT_EQ(form->Edit3->text(), form->Edit4->text());
    EXPECT_EQ(form->Image1->Picture(), rendered) << "an empty selection enlarges nothing";
    // Every further press maps to that same point.
    const QString x = form->Edit1->text();
    Press({200, 10});
    Release({250, 290});
    EXPECT_EQ(form->Edit1->text(), x);
    EXPECT_EQ(form->Edit2->text(), x);
}

TEST_F(ZoomTest, DragUpAndLeftMirrors) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    const ViewMapping pressed = FieldView();
    Press({200, 180});
    MoveTo({150, 150});  // up and left: ignored
    MoveTo({250, 100});  // right but up: ignored too
    EXPECT_EQ(form->Image1->Picture(), rendered);
    Release({150, 120});
    ExpectBounds(pressed, {200, 180}, {150, 120}, "mirrored drag");
    const TRect band{200, 180, 150, 120};
    // The release draws the band (it was never drawn) and copies it mirrored.
    EXPECT_EQ(form->Image1->Picture(), Stretched(Outlined(rendered, band), band));
    const std::string sep = Separator().toStdString();
    EXPECT_LT(ParseBound(form->Edit2->text().toStdString(), sep),
              ParseBound(form->Edit1->text().toStdString(), sep));
}

TEST_F(ZoomTest, LeftButtonHoldsThePointerBeyondThePicture) {
    Click(form->Button2);
    const ViewMapping pressed = FieldView();
    Press({250, 260});
    MoveTo({400, 420});  // outside, still delivered
    Release({420, 450});
    ExpectBounds(pressed, {250, 260}, {420, 450}, "release outside");
    const std::string sep = Separator().toStdString();
    EXPECT_GT(ParseBound(form->Edit2->text().toStdString(), sep), 0.7L);
}

TEST_F(ZoomTest, RightButtonSeesOnlyEventsOverThePicture) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    const ViewMapping pressed = FieldView();
    Press({100, 100}, Qt::RightButton);
    MoveTo({400, 400});
    Release({400, 400}, Qt::RightButton);  // elsewhere: the selection goes on
    EXPECT_EQ(form->Edit2->text(), Local("0,7"));
    EXPECT_EQ(form->Image1->Picture(), rendered);
    MoveTo({150, 160});  // no button held, over the picture: the band grows
    EXPECT_EQ(form->Image1->Picture(), Outlined(rendered, {100, 100, 150, 160}));
    Release({150, 160}, Qt::RightButton);  // over the picture: completes the selection
    ExpectBounds(pressed, {100, 100}, {150, 160}, "right button");
}

// Through the window, as the window system delivers them: Qt would give
// every move and the release to the widget pressed. With the right or
// middle button they belong to what lies under the pointer.
TEST_F(ZoomTest, OtherButtonsCompleteTheSelectionByAReleaseOverThePicture) {
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        Click(form->SpeedButton1);
        Click(form->Button2);
        const QImage rendered = form->Image1->Picture();
        const ViewMapping pressed = FieldView();
        QWindow* window = form->windowHandle();
        const QPoint origin = form->Image1->mapTo(form.get(), QPoint(0, 0));
        const QPoint beside = form->Panel3->mapTo(form.get(), QPoint(100, 600));
        ASSERT_EQ(form->childAt(beside), form->Panel3);

        QTest::mousePress(window, button, {}, origin + QPoint(60, 80));
        QTest::mouseMove(window, beside);
        QTest::mouseRelease(window, button, {}, beside);
        EXPECT_EQ(form->Edit2->text(), Local("0,7")) << "released elsewhere: still selecting";
        // A left press beside the picture holds the pointer for its panel:
        // its release over the picture is not the picture's.
        QTest::mousePress(window, Qt::LeftButton, {}, beside);
        QTest::mouseRelease(window, Qt::LeftButton, {}, origin + QPoint(150, 170));
        EXPECT_EQ(form->Edit2->text(), Local("0,7"))
            << "the left button's release went to the panel";
        // Pressed beside the picture, released over it: that completes it.
        QTest::mousePress(window, button, {}, beside);
        QTest::mouseMove(window, origin + QPoint(150, 170));
        EXPECT_EQ(form->Image1->Picture(), Outlined(rendered, {60, 80, 150, 170}))
            << "the move over the picture grew the band";
        QTest::mouseRelease(window, button, {}, origin + QPoint(150, 170));
        ExpectBounds(pressed, {60, 80}, {150, 170}, "released over the picture");
        EXPECT_EQ(form->Image1->Picture(), Stretched(rendered, {60, 80, 150, 170}));
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(ZoomTest, SecondSelectionIsTakenInsideTheFirst) {
    Click(form->Button2);
    Press({50, 50});
    Release({150, 150});
    const ViewMapping first = FieldView();
    Press({100, 100});
    Release({200, 250});
    ExpectBounds(first, {100, 100}, {200, 250}, "nested");
}

TEST_F(ZoomTest, SelectionBeforeAnyRenderDrawsOnABlankPicture) {
    ASSERT_FALSE(form->Image1->HasPicture());
    const ViewMapping pressed = FieldView();
    Press({20, 30});
    ASSERT_TRUE(form->Image1->HasPicture());
    EXPECT_EQ(form->Image1->Picture().size(), QSize(300, 300));
    MoveTo({120, 130});
    Release({120, 130});
    ExpectBounds(pressed, {20, 30}, {120, 130}, "blank picture");
    QImage white(300, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(form->Image1->Picture(), white);
}

TEST_F(ZoomTest, BadFieldAtThePressKeepsTheSelectionGoing) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    Retype(form->Edit3, "oops");
    Press({40, 40});
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"'oops' is not a valid floating point value."});
    EXPECT_EQ(form->Edit1->text(), Local("-2,3")) << "no field is written";
    MoveTo({80, 90});  // the selection is still in progress
    EXPECT_EQ(form->Image1->Picture(), Outlined(rendered, {40, 40, 80, 90}));
}

TEST_F(ZoomTest, BadFieldAtTheReleaseStillShowsThePreview) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    Press({40, 40});
    MoveTo({100, 100});
    Retype(form->Edit2, "bad");
    Release({100, 100});
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"'bad' is not a valid floating point value."});
    EXPECT_EQ(form->Image1->Picture(), Stretched(rendered, {40, 40, 100, 100}));
    EXPECT_EQ(form->Edit2->text(), "bad");
    EXPECT_EQ(form->Edit3->text(), Local("1,5"));
}

TEST_F(ZoomTest, PressOnAPictureTooLargeToHoldFailsCleanly) {
    form->ComboBox2->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBox2->lineEdit(), "100000");
    Press({10, 10});
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().message.text, QStringLiteral("Out of system resources."));
    EXPECT_FALSE(form->Image1->HasPicture());
    // The failed press started no selection: moves and the release over the
    // picture find none, and no further box comes up.
    boxes.clear();
    MoveTo({15, 15});
    MoveTo({20, 20});
    Release({20, 20});
    EXPECT_TRUE(boxes.empty()) << boxes.size() << " more boxes";
    EXPECT_EQ(form->Edit1->text(), Local("-2,3"));
    form->ComboBox2->lineEdit()->selectAll();
    QTest::keyClicks(form->ComboBox2->lineEdit(), "300");
    boxes.clear();
    Click(form->Button2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Image1->Picture().size(), QSize(300, 300));
}

// The picture on screen shares its pixels with the render's bitmap, so the
// first press on it makes the copy it draws on. When that copy cannot be had
// the press fails, nothing is lost and no selection is left behind.
TEST_F(ZoomTest, PressWhenThePictureCannotBeCopiedLosesNothing) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    SetPixelCopyLimit(0);
    Press({40, 50});
    SetPixelCopyLimit(-1);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Out of system resources."});
    EXPECT_EQ(form->Image1->Picture(), rendered);
    EXPECT_EQ(form->Edit1->text(), Local("-2,3"));
    boxes.clear();
    MoveTo({100, 120});
    Release({100, 120});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Image1->Picture(), rendered) << "no band, no preview";
    EXPECT_EQ(form->Edit2->text(), Local("0,7"));

    // With memory to spare again the same drag works.
    const ViewMapping pressed = FieldView();
    Press({40, 50});
    MoveTo({100, 120});
    Release({100, 120});
    EXPECT_TRUE(boxes.empty());
    ExpectBounds(pressed, {40, 50}, {100, 120}, "after the failure");
    EXPECT_EQ(form->Image1->Picture(), Stretched(rendered, {40, 50, 100, 120}));
}

// The preview sets aside only the selected pixels: a small selection gets
// its preview where a copy of the whole picture would fail; a selection of
// the whole picture then fails at the release, with the band removed and
// the picture kept.
TEST_F(ZoomTest, PreviewThatCannotBeMadeKeepsThePicture) {
    Click(form->Button2);
    const QImage rendered = form->Image1->Picture();
    const ViewMapping pressed = FieldView();
    const QImage preview = Stretched(rendered, {40, 50, 100, 120});
    Press({40, 50});  // the picture now owns its pixels
    SetPixelCopyLimit(qsizetype{60} * 70 * 4);
    MoveTo({100, 120});
    Release({100, 120});
    EXPECT_TRUE(boxes.empty());
    ExpectBounds(pressed, {40, 50}, {100, 120}, "small selection");
    EXPECT_EQ(form->Image1->Picture(), preview);

    const QString lowerX = form->Edit2->text();
    Press({0, 0});
    MoveTo({300, 300});
    Release({300, 300});
    SetPixelCopyLimit(-1);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Out of system resources."});
    EXPECT_EQ(form->Image1->Picture(), preview) << "band removed, picture kept";
    EXPECT_EQ(form->Edit2->text(), lowerX) << "the upper bounds are not written";
    boxes.clear();
    MoveTo({200, 200});
    EXPECT_TRUE(boxes.empty()) << "the selection ended at the release";
}

// The bound texts a press and a release on the start view (Mandelbrot,
// -2.3 to 0.7 by -1.5 to 1.5, 300 x 300 pixels, so 0.01 a pixel) must give,
// written out rather than computed: Edit1 and Edit4 take the press, Edit2
// and Edit3 the release, both mapped through the view the press read.
TEST_F(ZoomTest, PressAndReleaseOnTheStartViewGiveTheseBounds) {
    struct Case {
        QPoint press;
        QPoint release;
        QString Xmin, Ymin, Xmax, Ymax;  // with a comma for the separator
        const char* why;
    };
    const Case cases[] = {
        {{40, 50}, {100, 120}, "-1,9", "-1", "-1,3", "-0,3", "ordinary drag"},
        {{30, 40}, {30, 40}, "-2", "-1,1", "-2", "-1,1", "a click selects one point"},
        {{200, 180}, {150, 120}, "-0,3", "0,3", "-0,8", "-0,3", "up and left: mirrored"},
        {{250, 260}, {420, 450}, "0,2", "1,1", "1,9", "3", "released beyond the picture"},
        {{1, 1}, {300, 300}, "-2,29", "-1,49", "0,7", "1,5", "the far corner is the view's"},
        {{230, 150}, {299, 1}, "0", "0", "0,69", "-1,49", "row 0 is Ymin, zero is plain 0"},
    };
    // (0, 0) cannot be pressed: the test library takes it for the middle.
    for (const Case& c : cases) {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        Press(c.press);
        Release(c.release);
        EXPECT_TRUE(boxes.empty()) << c.why;
        EXPECT_EQ(form->Edit1->text(), Local(c.Xmin)) << c.why;
        EXPECT_EQ(form->Edit4->text(), Local(c.Ymin)) << c.why;
        EXPECT_EQ(form->Edit2->text(), Local(c.Xmax)) << c.why;
        EXPECT_EQ(form->Edit3->text(), Local(c.Ymax)) << c.why;
    }
}

}  // namespace
}  // namespace fractal::ui::testing
