// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // Discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // ctest names the locale and the separator it gives; run by hand, the
    // suite takes the C locale, whose separator is a full stop. Either way
    // the tests know the separator without asking the code they test.
    if (qEnvironmentVariableIsEmpty("FRACTAL_TEST_SEPARATOR")) {
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("FRACTAL_TEST_SEPARATOR", ".");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
