// Key presses turned into the key texts and codes that the windows work with.
#include "app/keys.h"
#include "printers.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// One key press as Qt would deliver it, with the code that codeOfKeyText should give for the text
// that keyText derives from it.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text; // as Qt delivers it
    int code;     // code of the key text; -1 for no key
};

// Lets gtest show a failing case by its name instead of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyTextTest : public ::testing::TestWithParam<KeyCase> {};

// When the code is -1 the derived text must be empty; otherwise it must equal textOfCode of that
// code exactly, so keyText and textOfCode agree on every key.
TEST_P(KeyTextTest, GivesTheCodeTheHandlersExpect) {
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    const QString text = keys::keyText(&event);
    EXPECT_EQ(keys::codeOfKeyText(text), c.code);
    if (c.code < 0)
        EXPECT_TRUE(text.isEmpty());
    else
        EXPECT_EQ(text, keys::textOfCode(c.code));
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;

// The name generator uses each case's name as the test suffix, so names must be unique and made of
// letters and digits. Keys without text still get codes: arrows give 28 to 31, Return and Enter
// give 13 with or without text, Delete gives 127 from empty text or "\x7f", Insert and Help share
// 5, and F1 to F24 all give 16 while F25 is no key.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTextTest,
    ::testing::Values(
        KeyCase{"y", Qt::Key_Y, kNone, "y", 121}, KeyCase{"ShiftY", Qt::Key_Y, Qt::ShiftModifier, "Y", 89},
        KeyCase{"n", Qt::Key_N, kNone, "n", 110}, KeyCase{"one", Qt::Key_1, kNone, "1", 49},
        KeyCase{"keypadZero", Qt::Key_0, Qt::KeypadModifier, "0", 48},
        KeyCase{"space", Qt::Key_Space, kNone, " ", 32},
        KeyCase{"eAcute", Qt::Key_Eacute, kNone, QString::fromUtf8("\xc3\xa9"), 233},
        // Keys that Qt leaves without text, or whose text differs between platforms.
        KeyCase{"left", Qt::Key_Left, kNone, "", 28}, KeyCase{"right", Qt::Key_Right, kNone, "", 29},
        KeyCase{"up", Qt::Key_Up, kNone, "", 30}, KeyCase{"down", Qt::Key_Down, kNone, "", 31},
        KeyCase{"keypadLeft", Qt::Key_Left, Qt::KeypadModifier, "", 28},
        KeyCase{"return", Qt::Key_Return, kNone, "\r", 13},
        KeyCase{"keypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
        KeyCase{"enterWithoutText", Qt::Key_Enter, kNone, "", 13},
        KeyCase{"backspace", Qt::Key_Backspace, kNone, "\b", 8},
        KeyCase{"deleteWithoutText", Qt::Key_Delete, kNone, "", 127},
        KeyCase{"deleteX11", Qt::Key_Delete, kNone, "\x7f", 127}, KeyCase{"tab", Qt::Key_Tab, kNone, "\t", 9},
        KeyCase{"tabWithoutText", Qt::Key_Tab, kNone, "", 9},
        KeyCase{"backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", 9},
        KeyCase{"escape", Qt::Key_Escape, kNone, "\x1b", 27},
        // Keys without text that foot switches and clickers send.
        KeyCase{"home", Qt::Key_Home, kNone, "", 1},
        KeyCase{"keypadHome", Qt::Key_Home, Qt::KeypadModifier, "", 1},
        KeyCase{"end", Qt::Key_End, kNone, "", 4}, KeyCase{"insert", Qt::Key_Insert, kNone, "", 5},
        KeyCase{"help", Qt::Key_Help, kNone, "", 5}, KeyCase{"pageUp", Qt::Key_PageUp, kNone, "", 11},
        KeyCase{"pageDown", Qt::Key_PageDown, kNone, "", 12}, KeyCase{"f1", Qt::Key_F1, kNone, "", 16},
        KeyCase{"f5", Qt::Key_F5, kNone, "", 16}, KeyCase{"f12", Qt::Key_F12, kNone, "", 16},
        KeyCase{"shiftF12", Qt::Key_F12, Qt::ShiftModifier, "", 16},
        KeyCase{"f24", Qt::Key_F24, kNone, "", 16},
        // Modifiers on their own, and keys with no text, are no key.
        KeyCase{"shift", Qt::Key_Shift, Qt::ShiftModifier, "", -1},
        KeyCase{"control", Qt::Key_Control, Qt::ControlModifier, "", -1},
        KeyCase{"alt", Qt::Key_Alt, Qt::AltModifier, "", -1},
        KeyCase{"meta", Qt::Key_Meta, Qt::MetaModifier, "", -1},
        KeyCase{"altGr", Qt::Key_AltGr, kNone, "", -1}, KeyCase{"capsLock", Qt::Key_CapsLock, kNone, "", -1},
        KeyCase{"numLock", Qt::Key_NumLock, kNone, "", -1}, KeyCase{"superL", Qt::Key_Super_L, kNone, "", -1},
        KeyCase{"f25", Qt::Key_F25, kNone, "", -1}, KeyCase{"print", Qt::Key_Print, kNone, "", -1},
        KeyCase{"pause", Qt::Key_Pause, kNone, "", -1}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Only the first character counts: "yes" gives 121, a surrogate pair reads as the one code 0x1F600
// with the trailing "x" ignored, and empty text gives -1.
TEST(KeyCodes, CodeOfKeyTextTakesTheFirstCharacter) {
    EXPECT_EQ(keys::codeOfKeyText(QString()), -1);
    EXPECT_EQ(keys::codeOfKeyText(QStringLiteral("yes")), 121);
    // A character outside the basic plane is one code, not two halves.
    EXPECT_EQ(keys::codeOfKeyText(QString::fromUtf8("\xf0\x9f\x98\x80x")), 0x1F600);
}

// The round trip covers control characters, the replacement character and the highest code point
// 0x10FFFF; negatives, the surrogate range 0xD800 to 0xDFFF and anything above 0x10FFFF give empty
// text.
TEST(KeyCodes, TextOfCodeRoundTripsAndRejectsNonCharacters) {
    for (int code : {0, 8, 9, 13, 27, 28, 31, 32, 48, 65, 121, 127, 233, 0x20AC, 0xFFFD, 0x1F600, 0x10FFFF})
        EXPECT_EQ(keys::codeOfKeyText(keys::textOfCode(code)), code) << code;
    for (int code : {-1, -121, 0xD800, 0xDFFF, 0x110000, 0x7FFFFFFF})
        EXPECT_TRUE(keys::textOfCode(code).isEmpty()) << code;
}

// A code with the name that keyname should give it.
struct NameCase {
    int code;
    const char* name;
};

class KeynameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeynameTest, Names) {
    EXPECT_EQ(keys::keyname(GetParam().code), QString::fromUtf8(GetParam().name)) << GetParam().code;
}

// Both 8 and 127 are named DELETE and 16 is F-KEY; codes 2 and 15, which have no name, come back
// as their own character, as does 233, and -1 gives empty text.
INSTANTIATE_TEST_SUITE_P(Codes, KeynameTest,
                         ::testing::Values(NameCase{13, "ENTER"}, NameCase{9, "TAB"}, NameCase{32, "SPACE"},
                                           NameCase{8, "DELETE"}, NameCase{127, "DELETE"},
                                           NameCase{29, "RIGHT"}, NameCase{28, "LEFT"}, NameCase{30, "UP"},
                                           NameCase{31, "DOWN"}, NameCase{121, "y"}, NameCase{89, "Y"},
                                           NameCase{49, "1"}, NameCase{48, "0"}, NameCase{27, "ESC"},
                                           NameCase{1, "HOME"}, NameCase{4, "END"}, NameCase{5, "INSERT"},
                                           NameCase{11, "PAGE UP"}, NameCase{12, "PAGE DOWN"},
                                           NameCase{16, "F-KEY"}, NameCase{2, "\x02"}, NameCase{15, "\x0f"},
                                           NameCase{233, "\xc3\xa9"}, NameCase{-1, ""}));

} // namespace
