// Presses and releases as the window system stamps them, and which presses are new
// presses of their key. X repeats a held key after about 660 ms, then every 40 ms, as a
// release and a press with the same stamp; Qt flags most pairs, not all.
#include "run/keysdown.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kY = 29; // scan codes of two keys
constexpr std::uint64_t kN = 57;

struct KeyEvent {
    bool press;
    std::uint64_t key;
    std::uint64_t stamp;
    bool flagged = false; // what Qt says: a repeat
};

KeyEvent P(std::uint64_t key, std::uint64_t stamp, bool flagged = false) {
    return {true, key, stamp, flagged};
}
KeyEvent R(std::uint64_t key, std::uint64_t stamp, bool flagged = false) {
    return {false, key, stamp, flagged};
}
// Marks the keyboard going to another window.
const KeyEvent kFocusOut{false, 0, 0, false};

struct HeldCase {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<std::uint64_t> newPresses; // stamps of the presses that are new, in order
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class KeysDownEvents : public ::testing::TestWithParam<HeldCase> {};

TEST_P(KeysDownEvents, OnlyNewPressesOfAKeyCount) {
    const HeldCase& c = GetParam();
    KeysDown keys;
    std::vector<std::uint64_t> fresh;
    for (const KeyEvent& e : c.events) {
        if (!e.press && e.key == 0)
            keys.forgetAll();
        else if (!e.press)
            keys.released(e.key, e.stamp, e.flagged);
        else if (keys.pressed(e.key, e.stamp, e.flagged))
            fresh.push_back(e.stamp);
    }
    EXPECT_EQ(fresh, c.newPresses);
}

INSTANTIATE_TEST_SUITE_P(
    Events, KeysDownEvents,
    ::testing::Values(
        HeldCase{"twoTaps", {P(kY, 1000), R(kY, 1100), P(kY, 2000), R(kY, 2090)}, {1000, 2000}},
        // Every repeat flagged: the first press only, until a later tap.
        HeldCase{"heldFlagged",
                 {P(kY, 1000), R(kY, 1660, true), P(kY, 1660, true), R(kY, 1700, true), P(kY, 1700, true),
                  R(kY, 2500), P(kY, 3000)},
                 {1000, 3000}},
        // The pair that came in two reads: a plain release and a plain press, one stamp.
        HeldCase{"heldPairUnflagged",
                 {P(kY, 1000), R(kY, 1660), P(kY, 1660), R(kY, 1700, true), P(kY, 1700, true), R(kY, 1740),
                  P(kY, 1740), R(kY, 2500), P(kY, 3100)},
                 {1000, 3100}},
        HeldCase{"everyPairUnflagged",
                 {P(kY, 1000), R(kY, 1660), P(kY, 1660), R(kY, 1700), P(kY, 1700), R(kY, 1740), P(kY, 1740),
                  R(kY, 1780)},
                 {1000}},
        // A press whose release was not seen (or a server that sends presses alone).
        HeldCase{"pressesWithoutRelease",
                 {P(kY, 1000), P(kY, 1660), P(kY, 1700), R(kY, 2000), P(kY, 2500)},
                 {1000, 2500}},
        // The last repeat's release is the real one: a press 1 ms later is new.
        HeldCase{"realReleaseAfterRepeats",
                 {P(kY, 1000), R(kY, 1660), P(kY, 1660), R(kY, 1690), P(kY, 1691)},
                 {1000, 1691}},
        // Another key's press with the stamp of a release is no repeat of it.
        HeldCase{"otherKeySameStamp", {P(kY, 1000), R(kY, 1100), P(kN, 1100), R(kN, 1180)}, {1000, 1100}},
        // A key held while another is tapped: the tap counts, the held key stays down.
        HeldCase{"tapWhileHeld",
                 {P(kY, 1000), P(kN, 1200), R(kN, 1280), R(kY, 1660), P(kY, 1660), R(kY, 1900), P(kN, 2000)},
                 {1000, 1200, 2000}},
        // Events without a time (made by a program) are judged by down and up alone.
        HeldCase{"noStamps", {P(kY, 0), R(kY, 0), P(kY, 0), P(kY, 0), R(kY, 0), P(kY, 0)}, {0, 0, 0}},
        HeldCase{"stampedReleaseThenUnstampedPress", {P(kY, 1000), R(kY, 1100), P(kY, 0)}, {1000, 0}},
        // The window lost the keyboard while the key was down: its release went to the
        // other window, and the next press here is new.
        HeldCase{"focusLostWhileDown", {P(kY, 1000), kFocusOut, P(kY, 5000)}, {1000, 5000}},
        // Back in the window with the key still held: its repeats stay repeats.
        HeldCase{"focusBackWhileHeld",
                 {P(kY, 1000), kFocusOut, R(kY, 1700, true), P(kY, 1700, true), R(kY, 1740), P(kY, 1740),
                  R(kY, 2000), P(kY, 2600)},
                 {1000, 2600}},
        // Held past the repeat delay, then let go in another program: Qt never saw the
        // release and flags the next real press here as a repeat. The window knows the
        // key is up, and the press is new.
        HeldCase{"flagLeftOverFromBeforeAFocusChange",
                 {P(kY, 1000), R(kY, 1660, true), P(kY, 1660, true), R(kY, 1700, true), P(kY, 1700, true),
                  kFocusOut, P(kY, 5000, true), R(kY, 5090), P(kY, 6000)},
                 {1000, 5000, 6000}},
        // Pressed in another program and still held as the keyboard comes here: the
        // window sees only its repeats, release and press with one stamp, flagged or not.
        HeldCase{"keyHeldIntoTheWindow",
                 {R(kY, 1700, true), P(kY, 1700, true), R(kY, 1740), P(kY, 1740), R(kY, 1780, true),
                  P(kY, 1780), R(kY, 2000), P(kY, 2600)},
                 {2600}},
        // Events without a time still take Qt's word for a repeat.
        HeldCase{
            "flaggedWithoutStamps", {P(kY, 0), R(kY, 0, true), P(kY, 0, true), R(kY, 0), P(kY, 0)}, {0, 0}},
        // A release the window saw without its press (pressed in another window).
        HeldCase{"releaseWithoutPress", {R(kY, 900), P(kY, 1000)}, {1000}},
        // Stamps on X are 32-bit server times; a wrap changes nothing.
        HeldCase{"nearTheWrap",
                 {P(kY, 0xFFFFFF00u), R(kY, 0xFFFFFFF0u), P(kY, 0xFFFFFFF0u), R(kY, 0x10u), P(kY, 0x200u)},
                 {0xFFFFFF00u, 0x200u}}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// A key is the physical key: Caps Lock and Shift change its text and its Qt key, not
// its scan code. Without a scan code (a key made by a program) the Qt key names it.
TEST(KeysDown, KeysAreToldApartByScanCodeElseByQtKey) {
    EXPECT_EQ(KeysDown::keyOf(57, 0x4e), KeysDown::keyOf(57, 0x4e));
    EXPECT_EQ(KeysDown::keyOf(10, 0x31), KeysDown::keyOf(10, 0x21)) << "1 and ! share a key";
    EXPECT_NE(KeysDown::keyOf(57, 0x4e), KeysDown::keyOf(58, 0x4e));
    EXPECT_NE(KeysDown::keyOf(0, 0x59), KeysDown::keyOf(0, 0x4e));
    EXPECT_NE(KeysDown::keyOf(0x4e, 0), KeysDown::keyOf(0, 0x4e)) << "a scan code is no Qt key";

    // Held n, with Caps Lock pressed meanwhile: the repeats (now "N") are still n's.
    KeysDown keys;
    EXPECT_TRUE(keys.pressed(KeysDown::keyOf(57, 0x4e), 1000, false));
    keys.released(KeysDown::keyOf(57, 0x4e), 1700, false);
    EXPECT_FALSE(keys.pressed(KeysDown::keyOf(57, 0x4e), 1700, false));
}

} // namespace
