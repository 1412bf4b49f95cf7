#include "keygate.h"

namespace {

// Window-system times wrap at 32 bits (about 49.7 days): compare them by the signed
// difference, which is right for any two times less than 24.8 days apart.
std::int32_t difference(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b);
}

std::uint32_t low32(std::int64_t v) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v));
}

} // namespace

void KeyGate::keySeen(std::uint64_t stamp, std::int64_t now) {
    if (stamp == 0)
        return;
    const std::uint32_t offset = static_cast<std::uint32_t>(stamp) - low32(now);
    if (!offset_ || difference(offset, *offset_) > 0)
        offset_ = offset;
}

void KeyGate::busyFrom(std::int64_t now, std::uint64_t startedBy) {
    from_ = now;
    startedBy_ = startedBy;
}

void KeyGate::busyUntil(std::int64_t now) {
    stretchFrom_ = from_;
    stretchStartedBy_ = startedBy_;
    stretchUntil_ = now;
}

bool KeyGate::pressedWhileBusy(std::uint64_t stamp) const {
    if (stamp == 0 || !offset_ || !stretchUntil_)
        return false;
    // Both clocks count whole milliseconds: one less keeps the mapped times at or
    // before the true ones whatever the two clocks dropped in rounding down.
    std::uint32_t from = low32(*stretchFrom_) + *offset_ - 1;
    const std::uint32_t until = low32(*stretchUntil_) + *offset_ - 1;
    const std::uint32_t pressed = static_cast<std::uint32_t>(stamp);
    if (stretchStartedBy_ != 0) {
        const std::uint32_t startPress = static_cast<std::uint32_t>(stretchStartedBy_);
        if (difference(startPress, from) < 0)
            from = startPress;
    }
    return difference(pressed, from) >= 0 && difference(pressed, until) < 0;
}
