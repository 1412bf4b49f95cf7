// PrefsValues in QTest data tables and failure messages.
#pragma once

#include "prefs/prefsfile.h"

#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(PrefsValues)
Q_DECLARE_METATYPE(PrefsFileStatus)

namespace QTest {
template <> inline char* toString(const PrefsValues& v) {
    return qstrdup(
        QStringLiteral("{voice %1 signal %2 click %3 success %4 fail %5 all %6%7 methods %8%9%10%11}")
            .arg(v.voice)
            .arg(v.signal)
            .arg(v.click)
            .arg(v.successkey)
            .arg(v.failkey)
            .arg(int(v.successall))
            .arg(int(v.failall))
            .arg(int(v.method1))
            .arg(int(v.method2))
            .arg(int(v.method3))
            .arg(int(v.method4))
            .toUtf8()
            .constData());
}
} // namespace QTest

// Every value 0 and every flag off: what a file holding only the mark gives.
inline PrefsValues zeroPrefs() {
    PrefsValues v;
    v.voice = v.signal = v.click = v.successkey = v.failkey = 0;
    v.successall = v.failall = false;
    v.method1 = v.method2 = v.method3 = v.method4 = false;
    return v;
}

inline const QByteArray& firstFile() {
    static const QByteArray bytes("PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE");
    return bytes;
}
