// The rules of one answer that need no window: which key is an answer, and where the
// reliability levels of each estimation method begin.
#pragma once

#include <QString>

namespace answerrules {

constexpr int kMaxAnswers = 51; // room in the per-answer arrays

// 1 for a success, 0 for a failure, -1 when the key is no answer. The key text matches
// a key code whatever the letter case of either.
int decodeKey(const QString& keyText, int successkey, int failkey, bool successall, bool failall);

// Answer count above which level 0 (red), 1 (yellow) or 2 (green) of method 1..4 is reached.
int levelThreshold(int method, int level);

// The seed bounds of methods 1 and 2 as the seed fields hold them.
struct SeedRow {
    const char* lower;
    const char* upper;
    const char* spread;
};
SeedRow fixedSeedRow(int method);

} // namespace answerrules
