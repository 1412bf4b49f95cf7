/*
 * Keeps one down flag and one last-release stamp per physical key. Presses test and set the flag,
 * releases clear it and note their stamp, and a focus loss clears every flag.
 */
#include "keysdown.h"

std::uint64_t KeysDown::keyOf(std::uint32_t nativeScanCode, int toolkitKey) {
    if (nativeScanCode != 0)
        return nativeScanCode;
    // Above every 32-bit scan code, so that the two kinds of identity never meet.
    return (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(toolkitKey);
}

bool KeysDown::pressed(std::uint64_t key, std::uint64_t stamp, bool flaggedRepeat) {
    KeyState& k = keys_[key];
    // For example, a release stamped 5000 followed by a press stamped 5000 is X's repeat pair.
    const bool repeat = k.down || (stamp != 0 ? stamp == k.lastReleaseStamp : flaggedRepeat);
    k.down = true;
    return !repeat;
}

void KeysDown::released(std::uint64_t key, std::uint64_t stamp, bool flaggedRepeat) {
    if (stamp == 0 && flaggedRepeat)
        return;
    KeyState& k = keys_[key];
    k.down = false;
    k.lastReleaseStamp = stamp;
}

void KeysDown::forgetAll() {
    for (auto& [key, state] : keys_)
        state.down = false;
}
