// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

// The locales the suite runs under and the decimal separator each writes,
// known here so that the tests never ask the code they test.
struct TestLocale {
    const char* name;
    const char* separator;
};

constexpr TestLocale kTestLocales[] = {
    {"ru_RU.UTF-8", ","},
    {"en_US.UTF-8", "."},
    {"C.UTF-8", "."},
};

const TestLocale* TestLocaleNamed(const QByteArray& name) {
    for (const TestLocale& locale : kTestLocales) {
        if (name == locale.name) {
            return &locale;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // ctest names the locale in FRACTAL_TEST_LOCALE, once with a comma and
    // once with a full stop (tests/ui/CMakeLists.txt); run by hand, the
    // suite takes C.UTF-8, whose separator is a full stop. The window reads
    // the locale from LC_ALL like any program, and the tests are told the
    // separator in FRACTAL_TEST_SEPARATOR.
    const QByteArray name = qEnvironmentVariableIsEmpty("FRACTAL_TEST_LOCALE")
                                ? QByteArray("C.UTF-8")
                                : qgetenv("FRACTAL_TEST_LOCALE");
    const TestLocale* locale = TestLocaleNamed(name);
    if (locale == nullptr) {
        std::fprintf(stderr, "ui_tests: FRACTAL_TEST_LOCALE=%s is none of the suite's locales\n",
                     name.constData());
        return 2;
    }
    qputenv("LC_ALL", locale->name);
    qputenv("FRACTAL_TEST_SEPARATOR", locale->separator);
    // A locale that is not installed would leave the C library in C while
    // the tests expect its separator.
    if (std::setlocale(LC_ALL, "") == nullptr) {
        std::fprintf(stderr,
                     "ui_tests: the locale %s is not installed (scripts/setup.sh generates it)\n",
                     locale->name);
        return 1;
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
