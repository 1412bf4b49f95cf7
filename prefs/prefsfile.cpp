/*
 * Turns the eleven preference values into the tab-separated bytes of PREFS and back, and moves
 * those bytes between memory and the per-user file. encodePrefs and decodePrefs touch no disk.
 * readPrefsFile and writePrefsFile both find the file through prefsFilePath, which honours a
 * folder set by setPrefsFolderForTesting through one static string. Reading sorts each outcome
 * into a status the caller acts on. Writing creates the folder and hands the bytes to saveFile.
 */
#include "prefs/prefsfile.h"

#include "app/numtext.h"
#include "app/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <array>

namespace {

constexpr char kMark[] = "PESTPREFS";
constexpr char kEnd[] = "ENDOFFILE";
// Fields 0 to 11 are the mark and the eleven values; the terminator would be field 12.
constexpr int kTokensRead = 12; // the end mark, token 13, is never read

// A function-local static, so it is empty until a test sets it and needs no start-up order.
QString& folderOverride() {
    static QString folder;
    return folder;
}

QByteArray numberToken(std::int32_t v) {
    return QByteArray::fromStdString(numtext::formatMask(static_cast<double>(v), "0"));
}

std::int32_t numberOf(const QByteArray& field) {
    return numtext::truncToInt32(numtext::textToNumber(field.toStdString()));
}

} // namespace

bool PrefsValues::operator==(const PrefsValues& o) const {
    return voice == o.voice && signal == o.signal && click == o.click && successkey == o.successkey &&
           failkey == o.failkey && successall == o.successall && failall == o.failall &&
           method1 == o.method1 && method2 == o.method2 && method3 == o.method3 && method4 == o.method4;
}

QByteArray encodePrefs(const PrefsValues& v) {
    const auto flag = [](bool on) { return QByteArray(on ? "1" : "0"); };
    const QByteArray tokens[] = {
        kMark,
        numberToken(v.voice),
        numberToken(v.signal),
        numberToken(v.click),
        numberToken(v.successkey),
        numberToken(v.failkey),
        flag(v.successall),
        flag(v.failall),
        flag(v.method1),
        flag(v.method2),
        flag(v.method3),
        flag(v.method4),
    };
    QByteArray out;
    for (const QByteArray& t : tokens) {
        out += t;
        out += '\t';
    }
    out += kEnd;
    return out;
}

std::optional<PrefsValues> decodePrefs(const QByteArray& bytes) {
    std::array<QByteArray, kTokensRead> field;
    qsizetype start = 0;
    // The start <= size test lets a text that ends in a TAB yield one more, empty, field. Past the
    // end the loop stops and the remaining fields stay empty, as they do for empty input.
    for (int k = 0; k < kTokensRead && start <= bytes.size(); ++k) {
        qsizetype tab = bytes.indexOf('\t', start);
        // With no further TAB, the field runs to the end of the bytes.
        if (tab < 0)
            tab = bytes.size();
        field[k] = bytes.mid(start, tab - start);
        start = tab + 1;
    }
    // Byte-for-byte comparison, so "pestprefs" or the mark with a leading space is refused.
    if (field[0] != kMark)
        return std::nullopt;

    const auto flag = [](const QByteArray& f) { return f == "1"; };
    PrefsValues v;
    v.voice = numberOf(field[1]);
    v.signal = numberOf(field[2]);
    v.click = numberOf(field[3]);
    v.successkey = numberOf(field[4]);
    v.failkey = numberOf(field[5]);
    v.successall = flag(field[6]);
    v.failall = flag(field[7]);
    v.method1 = flag(field[8]);
    v.method2 = flag(field[9]);
    v.method3 = flag(field[10]);
    v.method4 = flag(field[11]);
    return v;
}

QString prefsFilePath() {
    QString folder = folderOverride();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("PREFS"));
}

void setPrefsFolderForTesting(const QString& folder) {
    folderOverride() = folder;
}

PrefsReadResult readPrefsFile() {
    PrefsReadResult r;
    const QString path = prefsFilePath();
    if (path.isEmpty())
        return r;
    const QFileInfo info(path);
    if (!info.exists())
        return r;
    // From here on a file of that name exists, so every early return reports Unreadable; the
    // returns above keep the default Missing.
    r.status = PrefsFileStatus::Unreadable;
    // A folder, device or pipe of that name is not read: opening a pipe would block.
    if (!info.isFile()) {
        r.error = QStringLiteral("\"%1\" is not a file").arg(QDir::toNativeSeparators(path));
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    // A longer file is cut at the limit and decoded from its first bytes; a short read is not an
    // error.
    const QByteArray bytes = file.read(kPrefsReadLimit);
    // read() alone does not tell an empty file from a failed read, so the device error is checked.
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        return r;
    }
    const std::optional<PrefsValues> values = decodePrefs(bytes);
    if (!values) {
        r.status = PrefsFileStatus::NotPrefs;
        return r;
    }
    r.status = PrefsFileStatus::Ok;
    r.values = *values;
    return r;
}

PrefsWriteResult writePrefsFile(const PrefsValues& values) {
    PrefsWriteResult r;
    const QString path = prefsFilePath();
    if (path.isEmpty()) {
        r.error = QStringLiteral("there is no configuration folder for this user");
        return r;
    }
    // mkpath also succeeds when the folder already exists, so only a real failure to create it
    // stops the write.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        r.error =
            QStringLiteral("the folder \"%1\" could not be created").arg(QDir::toNativeSeparators(folder));
        return r;
    }
    const SaveFileResult saved = saveFile(path, encodePrefs(values));
    r.ok = saved.ok;
    r.error = saved.error;
    return r;
}
