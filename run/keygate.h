// Tells a key pressed while the main window was busy (START's estimate, an answer
// cycle or its wait) from one pressed after, by the time of the press that the window
// system stamps on every key. While the window is busy, the yield holds input back,
// and a held key may reach the window at any later event; its stamp still says when
// it was pressed.
//
// Stamps are the window system's milliseconds (on X11 the server's time, 32 bits,
// wrapping); the program's own clock is a steady clock in milliseconds. The gate
// maps one onto the other from the keys it sees: a key is seen some time after it was
// pressed, so stamp minus the program's time at that moment is never more than the
// true offset between the two clocks, and the largest such value is the best known.
// Busy stretches mapped with it therefore never end later than they truly did, so a
// key pressed after a stretch is never taken for one pressed during it.
#pragma once

#include <cstdint>
#include <optional>

class KeyGate {
  public:
    // A key event stamped `stamp` has reached the program at `now`. A stamp of 0 is
    // an event without a time of press (made by a program), which tells nothing.
    void keySeen(std::uint64_t stamp, std::int64_t now);

    // A busy stretch began at `now`, or has ended at `now`. Only the latest stretch
    // counts: every key pressed before it began has reached the window before it.
    // A stretch that a key began, stamped `startedBy`, holds every key pressed from
    // that press on: a bounce that came before the window got to the first key was
    // not meant for the output that key brings.
    void busyFrom(std::int64_t now, std::uint64_t startedBy = 0);
    void busyUntil(std::int64_t now);

    // Whether the key stamped `stamp` was pressed during the latest busy stretch.
    // False while nothing maps the stamps (no stamped key seen yet, no stretch ended),
    // for a stamp of 0, and for a stamp from before the stretch, which can only come
    // from another clock.
    bool pressedWhileBusy(std::uint64_t stamp) const;

  private:
    std::optional<std::uint32_t> offset_; // stamp minus program time, at most the true one
    std::int64_t from_ = 0;
    std::uint64_t startedBy_ = 0;
    std::optional<std::int64_t> stretchFrom_;
    std::uint64_t stretchStartedBy_ = 0;
    std::optional<std::int64_t> stretchUntil_;
};
