// Reading a recording of the audio server (16-bit little-endian mono, as parec writes
// it): where the sound is, and where each burst of sound begins. A click, a tone or a
// whole spoken word is one burst.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The samples of raw 16-bit little-endian audio from byte `from` on.
inline std::vector<double> pcm16le(const std::string& bytes, std::size_t from = 0) {
    std::vector<double> s;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                              (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    return s;
}

// The RMS of the `n` samples from `from` (those past the end count as silence).
inline double windowRms(const std::vector<double>& s, std::size_t from, std::size_t n) {
    double e = 0;
    for (std::size_t i = from; i < from + n && i < s.size(); ++i)
        e += s[i] * s[i];
    return std::sqrt(e / static_cast<double>(n));
}

// Where each burst starts: the first sample above `loud` of every stretch of windows
// of `window` samples whose RMS is above `loud`, after at least `quiet` samples without
// one.
inline std::vector<std::size_t> burstStarts(const std::vector<double>& s, std::size_t window, double loud,
                                            std::size_t quiet) {
    std::vector<std::size_t> starts;
    std::size_t lastSound = 0;
    bool any = false;
    for (std::size_t i = 0; i + window <= s.size(); i += window / 2) {
        if (windowRms(s, i, window) <= loud)
            continue;
        if (!any || i > lastSound + quiet) {
            std::size_t at = i;
            while (at < i + window && std::abs(s[at]) <= loud)
                ++at;
            starts.push_back(at);
        }
        any = true;
        lastSound = i + window;
    }
    return starts;
}
