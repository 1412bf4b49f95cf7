// Tells a new press of a key from the presses the window system makes up while the key
// is held down. X repeats a held key as a release and a press that carry the same time
// stamp; Qt flags most such pairs as repeats, but when the pair reaches it in two reads
// it passes on a plain release and a plain press. So a key counts as down from its
// press until a release that no press of the same stamp follows, and a press of a key
// that is down, or stamped as the key's last release, is a repeat.
//
// Qt's own repeat flag is not trusted for events that carry a time: Qt keeps its own
// idea of which key is held, and a key let go while the keyboard was in another
// program leaves that idea stale, so that the next real press here comes flagged. What
// this window saw of the key (down or up, and the stamps of its releases, flagged ones
// included) decides instead; the flag decides only for events without a time.
//
// Keys are told apart by the physical key, not by their text, which Caps Lock or Shift
// may change while the key is held. Stamps are the window system's milliseconds (on
// X11 32 bits, wrapping); a stamp of 0 is an event without a time (made by a program).
#pragma once

#include <cstdint>
#include <unordered_map>

class KeysDown {
  public:
    // The identity of a physical key: its native scan code where the window system
    // gives one, otherwise the toolkit's key number.
    static std::uint64_t keyOf(std::uint32_t nativeScanCode, int toolkitKey);

    // A press of `key` has arrived; `flaggedRepeat` is what the toolkit says of it,
    // heeded only when `stamp` is 0. True when it is a new press of the key, false when
    // it is a repeat of a held key.
    bool pressed(std::uint64_t key, std::uint64_t stamp, bool flaggedRepeat);

    // A release of `key` has arrived. It may be the first half of a repeat, which the
    // next press tells by its stamp. Without a stamp, one the toolkit flags as a repeat
    // leaves the key down.
    void released(std::uint64_t key, std::uint64_t stamp, bool flaggedRepeat);

    // The keyboard has gone to another window: releases of the keys down now go there.
    void forgetAll();

  private:
    struct KeyState {
        bool down = false;
        std::uint64_t lastReleaseStamp = 0; // 0 until a release with a time is seen
    };
    std::unordered_map<std::uint64_t, KeyState> keys_;
};
