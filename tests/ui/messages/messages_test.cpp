// SPDX-License-Identifier: GPL-3.0-or-later
// Failures and notices on their way to a box: its kind, caption and text.
#include <gtest/gtest.h>

#include <QString>
#include <new>
#include <utility>
#include <vector>

#include "engine/failure.h"
#include "ui/messages/handler_guard.h"
#include "ui/messages/message_box.h"

namespace fractal::ui::testing {
namespace {

class MessageRecorder : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageSink([this](const BoxMessage& m) { shown.push_back(m); });
    }
    void TearDown() override { SetMessageSink({}); }
    std::vector<BoxMessage> shown;
};

TEST_F(MessageRecorder, FailureTextGetsAFullStopUnlessItEndsLowerThanOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"Cannot create file fractal.jpg", "Cannot create file fractal.jpg."},
        {"ends in a full stop.", "ends in a full stop."},
        {"ends in a comma,", "ends in a comma,"},    // ',' sorts below '.'
        {"ends in a blank ", "ends in a blank "},    //
        {"ends in a slash/", "ends in a slash/."},   // '/' sorts above '.'
        {"ends in a quote '", "ends in a quote '"},  //
        {"", ""},
    };
    for (const auto& [message, text] : cases) {
        shown.clear();
        ReportFailure(QString::fromUtf8(message));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QString::fromUtf8(text)) << message;
        EXPECT_EQ(shown[0].kind, BoxKind::Error);
        EXPECT_EQ(shown[0].caption, ApplicationTitle());
    }
}

TEST(ProgramTitle, IsTheFileNameUpToItsFirstDotInLowerCaseButTheFirstLetter) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/fractal", "fractal"},                // the first letter keeps its case
        {"/usr/bin/FRACTAL", "Fractal"},                // the others go to lower case
        {"/opt/Fractal.Viewer.bin", "Fractal"},         // cut at the first dot
        {"/home/a.b/fractal", "fractal"},               // a directory's dot does not count
        {"fractal", "fractal"},                         // no directory
        {"/usr/bin/.fractal", ""},                      // a dot first leaves nothing
        {"/usr/bin/ФРАКТАЛ.exe", "Фрактал"},            // any letter, not only ASCII
        {"/usr/bin/x86_64-FRACTAL", "x86_64-fractal"},  // digits and signs stay
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(TitleOfProgram(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
    }
    // This program's own file is ui_tests.
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("ui_tests"));
}

TEST_F(MessageRecorder, HandlerGuardTurnsEveryExceptionIntoTheErrorBox) {
    RunHandler("conversion", [] { throw InvalidIntegerText("x"); });
    RunHandler("memory", [] { throw std::bad_alloc(); });
    RunHandler("other", [] { throw 42; });
    bool ran = false;
    RunHandler("fine", [&] { ran = true; });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, QStringLiteral("'x' is not a valid integer value."));
    EXPECT_EQ(shown[1].text, QStringLiteral("Out of memory."));
    EXPECT_EQ(shown[2].text, QStringLiteral("Unknown failure."));
    EXPECT_TRUE(ran);
}

TEST_F(MessageRecorder, InformationBoxCaption) {
    ShowInformation(QStringLiteral("Укажите имя файла"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, BoxKind::Information);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Укажите имя файла"));
}

}  // namespace
}  // namespace fractal::ui::testing
