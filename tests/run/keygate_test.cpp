// Keys judged by the time of their press against the latest busy stretch, on a
// program clock and a window-system clock that the tests set by hand.
#include "run/keygate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The program's clock reads 5000 when the operator presses the key that starts the
// stretch; the window system's clock then reads 5000 + offset. The key reaches the
// program 2 ms after its press; the stretch runs from 5003 to 5600.
constexpr std::int64_t kPress = 5000;
constexpr std::int64_t kFrom = 5003;
constexpr std::int64_t kUntil = 5600;

struct GateCase {
    const char* name;
    std::int64_t pressed; // program time of a later key's press
    bool dropped;
};

void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}

// Offsets between the clocks: an ordinary one, and one where the window system's
// 32-bit time wraps in the middle of the stretch.
const std::uint64_t kOffsets[] = {1'000'000, 0x100000000ull - 5300};

std::uint64_t stampAt(std::uint64_t offset, std::int64_t programTime) {
    return (static_cast<std::uint64_t>(programTime) + offset) & 0xFFFFFFFFull;
}

class KeyGateTimes : public ::testing::TestWithParam<std::tuple<GateCase, std::uint64_t>> {};

TEST_P(KeyGateTimes, DropsExactlyTheKeysPressedDuringTheStretch) {
    const auto& [c, offset] = GetParam();
    KeyGate gate;
    gate.keySeen(stampAt(offset, kPress), kPress + 2);
    gate.busyFrom(kFrom);
    gate.busyUntil(kUntil);
    // Its release, held back during the stretch, arrives long after.
    gate.keySeen(stampAt(offset, kPress + 80), kUntil + 3000);
    EXPECT_EQ(gate.pressedWhileBusy(stampAt(offset, c.pressed)), c.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, KeyGateTimes,
    ::testing::Combine(::testing::Values(GateCase{"atTheStart", kFrom, true},
                                         GateCase{"bounce100msLater", kPress + 100, true},
                                         GateCase{"inTheWait", 5400, true},
                                         // The key came 2 ms after its press: the stretch
                                         // ends, as mapped, at most 3 ms early.
                                         GateCase{"4msBeforeTheEnd", kUntil - 4, true},
                                         GateCase{"atTheEnd", kUntil, false},
                                         GateCase{"justAfter", kUntil + 1, false},
                                         GateCase{"muchLater", kUntil + 60'000, false},
                                         // Only another clock gives a stamp from before
                                         // the stretch: such a key is not judged by it.
                                         GateCase{"beforeTheStretch", kPress - 5000, false}),
                       ::testing::ValuesIn(kOffsets)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) > 0x80000000ull ? "Wrap" : "");
    });

// The window got to the key that began the stretch only 40 ms after its press (a
// loaded machine): a bounce in those 40 ms belongs to the stretch all the same, a
// press before that key does not.
TEST(KeyGate, AStretchAKeyBeganHoldsEveryPressFromThatKeysOn) {
    for (const std::uint64_t offset : kOffsets) {
        KeyGate gate;
        gate.keySeen(stampAt(offset, kPress), kPress + 2);
        gate.busyFrom(kPress + 40, stampAt(offset, kPress));
        gate.busyUntil(kUntil);
        EXPECT_TRUE(gate.pressedWhileBusy(stampAt(offset, kPress + 1))) << offset;
        EXPECT_TRUE(gate.pressedWhileBusy(stampAt(offset, kPress + 30))) << offset;
        EXPECT_FALSE(gate.pressedWhileBusy(stampAt(offset, kPress - 10))) << offset;
        EXPECT_FALSE(gate.pressedWhileBusy(stampAt(offset, kUntil + 1))) << offset;
    }
}

TEST(KeyGate, KnowsNothingBeforeAStampedKeyAndAnEndedStretch) {
    KeyGate gate;
    gate.busyFrom(100);
    gate.busyUntil(700);
    EXPECT_FALSE(gate.pressedWhileBusy(300)) << "no key has mapped the clocks";

    KeyGate seenOnly;
    seenOnly.keySeen(300, 300);
    seenOnly.busyFrom(400);
    EXPECT_FALSE(seenOnly.pressedWhileBusy(500)) << "the stretch has not ended";
    seenOnly.busyUntil(700);
    EXPECT_TRUE(seenOnly.pressedWhileBusy(500));
}

TEST(KeyGate, KeysWithoutATimeOfPressTellNothingAndAreNotDropped) {
    KeyGate gate;
    gate.keySeen(0, 100);
    gate.busyFrom(100);
    gate.busyUntil(700);
    EXPECT_FALSE(gate.pressedWhileBusy(400));
    gate.keySeen(1100, 100);
    EXPECT_TRUE(gate.pressedWhileBusy(1400));
    EXPECT_FALSE(gate.pressedWhileBusy(0));
}

TEST(KeyGate, TheMappingTakesTheKeyThatArrivedSoonestAfterItsPress) {
    KeyGate gate;
    // Held keys arrive late; a prompt one, seen before or after them, sets the mapping.
    gate.keySeen(10'100, 2'000);
    gate.keySeen(10'000, 1'000);
    gate.keySeen(10'200, 5'000);
    gate.busyFrom(1'100);
    gate.busyUntil(1'700);
    EXPECT_TRUE(gate.pressedWhileBusy(10'650));
    EXPECT_FALSE(gate.pressedWhileBusy(10'700));
}

TEST(KeyGate, OnlyTheLatestStretchCounts) {
    KeyGate gate;
    gate.keySeen(1'000, 1'000);
    gate.busyFrom(1'000);
    gate.busyUntil(1'500);
    gate.busyFrom(3'000);
    EXPECT_TRUE(gate.pressedWhileBusy(1'200)) << "until the next stretch has ended";
    gate.busyUntil(3'500);
    EXPECT_TRUE(gate.pressedWhileBusy(3'200));
    EXPECT_FALSE(gate.pressedWhileBusy(2'000));
    EXPECT_FALSE(gate.pressedWhileBusy(3'600));
}

} // namespace
