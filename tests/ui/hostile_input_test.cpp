// SPDX-License-Identifier: GPL-3.0-or-later
// Every field and both lists given texts no user should type. Each must end
// with the field's own conversion message or a sound value, and the window
// must go on working with nothing else changed.
#include "tests/ui/window_fixture.h"

namespace fractal::ui::testing {
namespace {

enum class Reads { Bound, Colour, Cap, Size };

struct Field {
    const char* name;
    Reads reads;
    QPushButton* TForm1::*button;  // the command that reads it
};

struct Hostile {
    QString text;
    bool boundAccepts;
    bool integerAccepts;
    const char* why;
};

std::vector<Hostile> HostileTexts(const QString& separator) {
    const QString otherSeparator = separator == "," ? "." : ",";
    return {
        {"", false, false, "empty"},
        {"   ", false, false, "blanks"},
        {"-", false, false, "lone sign"},
        {"+", false, false, "lone plus"},
        {separator, false, false, "lone separator"},
        {"1" + otherSeparator + "5", false, false, "the other separator"},
        {"abc", false, false, "letters"},
        {"Привет", false, false, "Cyrillic"},
        {"1E5000", false, false, "beyond the extended range"},
        {"1e-5000", true, false, "underflows to zero"},
        {"inf", false, false, "no special values"},
        {"nan", false, false, "no special values"},
        {QString(100000, u'9'), false, false, "100 000 digits"},
        {"$FF", false, true, "hexadecimal"},
        {"0x1f", false, true, "hexadecimal with 0x"},
        {"2147483648", true, false, "one beyond 32 bits"},
        {"-2147483648", true, true, "the smallest integer"},
    };
}

class HostileInput : public WindowTest {
  protected:
    void Enter(const Field& f, const QString& text) {
        QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(f.name));
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            // As a user's paste: one edit of the whole text.
            list->lineEdit()->selectAll();
            list->lineEdit()->insert(text);
            if (text.isEmpty()) {
                list->lineEdit()->del();
            }
        } else {
            qobject_cast<QLineEdit*>(w)->setText(text);
        }
    }

    QStringList AllTexts() const {
        QStringList texts;
        for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
            texts << e->objectName() + "=" + e->text();
        }
        for (QComboBox* c : form->findChildren<QComboBox*>()) {
            texts << c->objectName() + "=" + c->currentText();
        }
        return texts;
    }
};

TEST_F(HostileInput, EveryFieldAnswersWithItsMessageOrASoundValue) {
    const Field fields[] = {
        {"Edit1", Reads::Bound, &TForm1::Button2},    {"Edit2", Reads::Bound, &TForm1::Button2},
        {"Edit3", Reads::Bound, &TForm1::Button2},    {"Edit4", Reads::Bound, &TForm1::Button2},
        {"Edit6", Reads::Bound, &TForm1::Button3},    {"Edit7", Reads::Bound, &TForm1::Button3},
        {"Edit8", Reads::Colour, &TForm1::Button2},   {"Edit9", Reads::Colour, &TForm1::Button2},
        {"Edit10", Reads::Colour, &TForm1::Button2},  {"ComboBox1", Reads::Cap, &TForm1::Button2},
        {"ComboBox2", Reads::Size, &TForm1::Button2},
    };
    Click(form->Button2);
    const QImage startPicture = form->Image1->Picture();
    for (const Field& f : fields) {
        for (const Hostile& h : HostileTexts(Separator())) {
            const std::string why = std::string(f.name) + ", " + h.why;
            const QStringList before = AllTexts();
            QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(f.name));
            const QString original = qobject_cast<QComboBox*>(w)
                                         ? qobject_cast<QComboBox*>(w)->currentText()
                                         : qobject_cast<QLineEdit*>(w)->text();
            boxes.clear();
            Enter(f, h.text);
            if (f.reads == Reads::Bound || f.reads == Reads::Cap) {
                // Read only when a render starts.
                Click(form.get()->*f.button);
            }
            const bool accepted = f.reads == Reads::Bound ? h.boundAccepts : h.integerAccepts;
            const QString message = "'" + h.text + "' is not a valid " +
                                    (f.reads == Reads::Bound ? "floating point" : "integer") +
                                    " value.";
            if (accepted) {
                for (const ShownBox& b : boxes) {
                    // A sound value may still fail later, but only arithmetically.
                    EXPECT_EQ(b.message.text, QStringLiteral("Floating point overflow.")) << why;
                }
            } else {
                ASSERT_EQ(boxes.size(), 1u) << why;
                EXPECT_EQ(boxes[0].message.text, message) << why;
            }
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << why;

            // Put the field back; the window works as at the start. One write
            // is enough for a colour field too: its slider follows the field
            // and writes back the same text, which raises nothing more.
            Enter(f, original);
            boxes.clear();
            Click(form->Button2);
            EXPECT_TRUE(boxes.empty()) << why;
            EXPECT_EQ(form->Image1->Picture(), startPicture) << why;
            QStringList after = AllTexts();
            EXPECT_EQ(after, before) << why;
        }
    }
}

}  // namespace
}  // namespace fractal::ui::testing
