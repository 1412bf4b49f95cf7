#include "answerrules.h"

#include "app/keys.h"

namespace answerrules {

int decodeKey(const QString& keyText, int successkey, int failkey, bool successall, bool failall) {
    if (keyText.isEmpty())
        return -1;
    // Letter case does not count: Caps Lock or Shift must neither silence the answer
    // keys nor, with every other key a success, turn the failure key into one.
    const bool isSuccessKey = keyText.compare(keys::textOfCode(successkey), Qt::CaseInsensitive) == 0;
    const bool isFailKey = keyText.compare(keys::textOfCode(failkey), Qt::CaseInsensitive) == 0;
    if (successall && failall)
        return -1;
    if (successall)
        return isFailKey ? 0 : 1;
    if (failall)
        return isSuccessKey ? 1 : 0;
    // The failure test comes second, so equal codes make the key a failure.
    int r = -1;
    if (isSuccessKey)
        r = 1;
    if (isFailKey)
        r = 0;
    return r;
}

int levelThreshold(int method, int level) {
    static const int table[4][3] = {{4, 16, 30}, {4, 15, 29}, {4, 14, 28}, {8, 13, 27}};
    if (method < 1 || method > 4 || level < 0 || level > 2)
        return 0;
    return table[method - 1][level];
}

SeedRow fixedSeedRow(int method) {
    return method == 1 ? SeedRow{"0", "100", "7"} : SeedRow{"20", "80", "7"};
}

} // namespace answerrules
