// The preferences file "PREFS": its bytes, its place on disk, reading and writing.
// Nothing here knows a widget; the windows turn these values into controls and back.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The eleven stored values. The member defaults are those of the file that a fresh
// preferences window writes when it finds none.
struct PrefsValues {
    std::int32_t voice = 0;
    std::int32_t signal = 100;
    std::int32_t click = 100;
    std::int32_t successkey = 121; // 'y'
    std::int32_t failkey = 110;    // 'n'
    bool successall = false;
    bool failall = false;
    bool method1 = true;
    bool method2 = false;
    bool method3 = false;
    bool method4 = false;

    bool operator==(const PrefsValues& o) const;
    bool operator!=(const PrefsValues& o) const { return !(*this == o); }
};

// The file's bytes: "PESTPREFS", the eleven values and "ENDOFFILE", each token but the
// last followed by one TAB, no line end, ASCII. The defaults give exactly 49 bytes.
QByteArray encodePrefs(const PrefsValues& values);

// Reads the bytes of a preferences file. Fields are cut at every TAB; a field past the
// last one is empty. nullopt when the first field is not exactly "PESTPREFS" (case
// counts): then nothing may be applied. Otherwise every value comes from its field:
// a number field goes through numtext::textToNumber (no number gives 0) and is then
// truncated toward zero and clamped to the 32-bit range, so "12.9" is 12 and a
// missing field is 0; a flag is on only when its field is exactly "1". Ranges are
// not checked, and the end mark and whatever follows it are never looked at.
std::optional<PrefsValues> decodePrefs(const QByteArray& bytes);

// At most this many bytes of the file are read: a genuine file is under 200 bytes,
// and a huge or endless file must not fill memory.
constexpr qint64 kPrefsReadLimit = 64 * 1024;

// Full path of "PREFS": the per-user application configuration folder
// (QStandardPaths::AppConfigLocation), or the folder set for tests. "" when the
// platform names no such folder.
QString prefsFilePath();

// Tests point the file at a folder of their own; "" restores the platform folder.
// The tool itself never calls this.
void setPrefsFolderForTesting(const QString& folder);

enum class PrefsFileStatus {
    Missing,    // no file, or no folder to look in
    Unreadable, // something is there but cannot be read as a file (error says why)
    NotPrefs,   // read, but its first field is not "PESTPREFS"
    Ok,         // read and decoded into values
};

struct PrefsReadResult {
    PrefsFileStatus status = PrefsFileStatus::Missing;
    PrefsValues values; // the file's values when status is Ok
    QString error;      // why, when status is Unreadable
};

// Reads the first kPrefsReadLimit bytes of the file and decodes them.
PrefsReadResult readPrefsFile();

struct PrefsWriteResult {
    bool ok = false;
    QString error; // for the operator, when !ok
};

// Writes the file, creating its folder when missing, through saveFile(): a failed
// write (folder not writable, disk full) leaves any earlier file as it was, a
// symbolic link stays a link, and a device or pipe of that name is written into,
// never replaced.
PrefsWriteResult writePrefsFile(const PrefsValues& values);
