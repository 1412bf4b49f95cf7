// Arbitrary bytes as a PREFS file. The reader must never crash, hang or read past what
// it was given; it takes a file exactly when its first field is the mark; whatever it
// takes must come back unchanged through a write and a second read; and nothing after
// the twelfth field (the end mark and beyond) may change what it reads.
#include "prefs/prefsfile.h"

#include <cstddef>
#include <cstdint>

namespace {
void check(bool ok) {
    if (!ok)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<PrefsValues> values = decodePrefs(bytes);

    const bool marked = bytes.startsWith("PESTPREFS") && (bytes.size() == 9 || bytes.at(9) == '\t');
    check(values.has_value() == marked);
    if (!values)
        return 0;

    const QByteArray written = encodePrefs(*values);
    check(!written.contains('\r') && !written.contains('\n') && written.endsWith("\tENDOFFILE"));
    const std::optional<PrefsValues> again = decodePrefs(written);
    check(again.has_value() && *again == *values);

    // Cut after the twelfth TAB and put the end mark there: the same values.
    qsizetype tab = -1;
    int tabs = 0;
    while (tabs < 12 && (tab = bytes.indexOf('\t', tab + 1)) >= 0)
        ++tabs;
    if (tabs == 12) {
        const std::optional<PrefsValues> cut = decodePrefs(bytes.left(tab + 1) + "ENDOFFILE");
        check(cut.has_value() && *cut == *values);
    }
    return 0;
}
