// The PREFS bytes, their decoding, and the file on disk.
#include "prefs/prefsfile.h"
#include "prefstestvalues.h"
#include "tests/common/filefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <functional>
#include <sys/stat.h>

namespace {

using Edit = std::function<void(PrefsValues&)>;

// Starts from zeroPrefs() rather than the defaults, because a decoded file with absent or
// unreadable fields comes back with those fields at their zeroPrefs() values, so expected rows are
// written as changes to that baseline.
PrefsValues zerosWith(const Edit& edit) {
    PrefsValues v = zeroPrefs();
    edit(v);
    return v;
}

// Starts from a default-constructed PrefsValues, which encodes to firstFile(), for rows that
// differ from a freshly written file.
PrefsValues defaultsWith(const Edit& edit) {
    PrefsValues v;
    edit(v);
    return v;
}

// True only when the file opens and every byte is written; WriteOnly truncates any earlier
// content, so the file holds exactly these bytes.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // The marker text cannot equal any encoded PREFS, so a file that cannot be opened makes the
    // byte comparisons fail instead of matching an empty expectation.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A literal's bytes, embedded NULs included.
template <std::size_t N> QByteArray rawBytes(const char (&s)[N]) {
    // N counts the literal's closing NUL, so N - 1 keeps every byte before it: "PESTPREFS\0\t5\t"
    // gives 13 bytes, whereas the plain const char* constructor would stop at the first NUL and
    // leave "PESTPREFS", which reads as a valid mark.
    return QByteArray(s, N - 1);
}

// Stored in the data table as an int and cast back in readsOddFilesWithoutHarm to choose what is
// put at the PREFS path before reading.
enum class Setup { Nothing, Folder, Fifo, Bytes };

} // namespace

class PrefsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Built from the temporary folder directly, not from prefsFilePath(), so tests can place
    // folders, pipes or bytes where the reader will look.
    QString prefsPath() const { return dir.filePath("PREFS"); }

  private slots:
    // Runs before every test function: removeRecursively deletes the folder itself, hence the
    // mkpath, and the folder override set by an earlier test is reset, so each test starts with no
    // PREFS file.
    void init() {
        QVERIFY(dir.isValid());
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
        setPrefsFolderForTesting(dir.path());
    }
    // An empty folder selects the default location, as defaultFolderIsTheUsersConfigFolder relies
    // on.
    void cleanupTestCase() { setPrefsFolderForTesting(QString()); }

    void firstFileIsExactly49Bytes() {
        const QByteArray bytes = encodePrefs(PrefsValues{});
        QCOMPARE(bytes, firstFile());
        // The 49 bytes are the 9-byte mark, 12 TABs and the 9-byte end mark (30 bytes), leaving 19
        // bytes for the eleven value fields.
        QCOMPARE(bytes.size(), 49);
    }

    void encodeRoundTrip_data() {
        QTest::addColumn<PrefsValues>("values");
        QTest::newRow("defaults") << PrefsValues{};
        QTest::newRow("everything on") << defaultsWith([](PrefsValues& v) {
            v.voice = 37, v.signal = 55, v.click = 1, v.successkey = 9, v.failkey = 13;
            v.successall = v.failall = true;
            v.method2 = v.method3 = v.method4 = true;
        });
        QTest::newRow("no method, keys 8 and 127")
            << zerosWith([](PrefsValues& v) { v.successkey = 8, v.failkey = 127; });
        QTest::newRow("method 4, upper-case and non-ASCII keys") << zerosWith(
            [](PrefsValues& v) { v.voice = 100, v.successkey = 89, v.failkey = 0x20AC, v.method4 = true; });
        // INT_MIN must come out as "-2147483648" and read back exactly, with no overflow in either
        // direction.
        QTest::newRow("32-bit extremes") << zerosWith([](PrefsValues& v) {
            v.voice = INT_MIN, v.signal = INT_MAX, v.click = -1, v.successkey = INT_MIN, v.failkey = INT_MAX;
        });
    }
    void encodeRoundTrip() {
        QFETCH(PrefsValues, values);
        const QByteArray bytes = encodePrefs(values);

        // value_or avoids dereferencing an empty optional if decoding fails.
        QCOMPARE(decodePrefs(bytes).value_or(zeroPrefs()), values);
        QVERIFY(!bytes.contains('\r') && !bytes.contains('\n'));
        for (char c : bytes)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
        // An encoding with no TAB inside a field splits into 13 tokens: the mark, five numbers
        // (tokens 1 to 5), six flags (tokens 6 to 11) and the end mark.
        const QList<QByteArray> tokens = bytes.split('\t');
        QCOMPARE(tokens.size(), 13);
        QCOMPARE(tokens.front(), QByteArray("PESTPREFS"));
        QCOMPARE(tokens.back(), QByteArray("ENDOFFILE"));
        const std::int32_t numbers[] = {values.voice, values.signal, values.click, values.successkey,
                                        values.failkey};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(tokens[1 + i], QByteArray::number(numbers[i])); // plain decimal, no padding
        // Flag order in the file is fixed: successall, failall, then method1 to method4.
        const bool flags[] = {values.successall, values.failall, values.method1,
                              values.method2,    values.method3, values.method4};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(tokens[6 + i], QByteArray(flags[i] ? "1" : "0"));
    }

    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isPrefs");
        QTest::addColumn<PrefsValues>("expected");

        QTest::newRow("first file") << firstFile() << true << PrefsValues{};
        // A marked file with fewer fields than twelve is still PREFS; every missing field takes
        // its zeroPrefs() value.
        QTest::newRow("mark and one TAB") << QByteArray("PESTPREFS\t") << true << zeroPrefs();
        QTest::newRow("mark alone") << QByteArray("PESTPREFS") << true << zeroPrefs();
        QTest::newRow("empty") << QByteArray() << false << zeroPrefs();
        // The mark is compared byte for byte and must be the very first bytes, so case changes, a
        // leading blank or a byte-order mark all make the file not PREFS.
        QTest::newRow("lower-case mark") << firstFile().toLower() << false << zeroPrefs();
        QTest::newRow("blank before mark") << " " + firstFile() << false << zeroPrefs();
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + firstFile() << false << zeroPrefs();
        QTest::newRow("line end after mark")
            << QByteArray("PESTPREFS\r\n0\t100\t100\t121\t110\t0\t0\t1\t0\t0\t0\t") << false << zeroPrefs();
        QTest::newRow("NUL inside mark") << rawBytes("PESTPREFS\0\t5\t") << false << zeroPrefs();
        // Only the first twelve fields count, so a second copy after the end mark changes nothing.
        QTest::newRow("text after end mark") << firstFile() + "\r\nPESTPREFS\t7\t7" << true << PrefsValues{};
        // chopped(9) removes only "ENDOFFILE", keeping the last TAB; chopped(10) also removes that
        // TAB, so the last flag ends at the end of the bytes.
        QTest::newRow("end mark replaced") << firstFile().chopped(9) + "\x01garbage" << true << PrefsValues{};
        QTest::newRow("end mark missing, no last TAB") << firstFile().chopped(10) << true << PrefsValues{};
        QTest::newRow("tokens missing at the end")
            << QByteArray("PESTPREFS\t40\t50\t60\t97") << true << zerosWith([](PrefsValues& v) {
                   v.voice = 40, v.signal = 50, v.click = 60, v.successkey = 97;
               });
        // Only the exact token "1" sets a flag: "true", "01", " 1", "1 " and "TRUE" all leave it
        // off.
        QTest::newRow("flags on only for exact 1")
            << QByteArray("PESTPREFS\t1\t2\t3\t4\t5\ttrue\t01\t 1\t1 \tTRUE\t1\tENDOFFILE") << true
            << zerosWith([](PrefsValues& v) {
                   v.voice = 1, v.signal = 2, v.click = 3, v.successkey = 4, v.failkey = 5, v.method4 = true;
               });
        // A number is its leading decimal part after blanks, cut toward zero: "12abc" gives 12,
        // "12.9" gives 12, "-12.9" gives -12, and "abc" gives 0.
        QTest::newRow("number prefixes, blanks, fractions truncated")
            << QByteArray("PESTPREFS\t12abc\t  7\t12.9\t-12.9\tabc\t1\t1\t0\t0\t0\t0\tENDOFFILE") << true
            << zerosWith([](PrefsValues& v) {
                   v.voice = 12, v.signal = 7, v.click = 12, v.successkey = -12, v.failkey = 0;
                   v.successall = v.failall = true;
               });
        // Numbers are clamped to the 32-bit range and exponents are read, so "1e400" gives
        // INT_MAX; in range but unusual values such as 150 or -5 are kept, and "1e2" as a flag is
        // not "1".
        QTest::newRow("out of range, beyond 32 bits, exponent")
            << QByteArray(
                   "PESTPREFS\t150\t-5\t99999999999\t-99999999999\t1e400\t0\t0\t1e2\t0\t0\t0\tENDOFFILE")
            << true << zerosWith([](PrefsValues& v) {
                   v.voice = 150, v.signal = -5, v.click = INT_MAX, v.successkey = INT_MIN,
                   v.failkey = INT_MAX;
               });
        QTest::newRow("several methods")
            << QByteArray("PESTPREFS\t0\t0\t0\t0\t0\t0\t0\t1\t1\t0\t1\tENDOFFILE") << true
            << zerosWith([](PrefsValues& v) { v.method1 = v.method2 = v.method4 = true; });
        // Fields of NUL, high bytes, a lone "-" or "." hold no number and read as 0.
        QTest::newRow("binary fields")
            << rawBytes("PESTPREFS\t\0\x01\xff\t\xfe\xfe\t-\t.\t\x80") << true << zeroPrefs();
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isPrefs);
        QFETCH(PrefsValues, expected);
        const std::optional<PrefsValues> got = decodePrefs(bytes);
        QCOMPARE(got.has_value(), isPrefs);
        if (isPrefs)
            QCOMPARE(*got, expected);
    }

    // Missing both when the folder exists without PREFS and when the folder itself does not exist.
    void missingFileReadsAsMissing() {
        QCOMPARE(readPrefsFile().status, PrefsFileStatus::Missing);
        setPrefsFolderForTesting(dir.filePath("not/there"));
        QCOMPARE(readPrefsFile().status, PrefsFileStatus::Missing);
    }

    void writeThenRead_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("new file") << QString() << QByteArray();
        QTest::newRow("folder created when missing") << QString("a/b/c") << QByteArray();
        QTest::newRow("longer earlier file replaced whole") << QString() << QByteArray(5000, 'x');
    }
    // Each row checks that writing creates missing folders, that a longer earlier file leaves no
    // tail, and that exactly one entry, hidden ones included, remains in the folder afterwards.
    void writeThenRead() {
        QFETCH(QString, folder);
        QFETCH(QByteArray, earlier);
        const QString target = folder.isEmpty() ? dir.path() : dir.filePath(folder);
        setPrefsFolderForTesting(target);
        if (!earlier.isEmpty())
            QVERIFY(writeBytes(prefsFilePath(), earlier));

        PrefsValues v;
        v.voice = 42, v.successkey = 27, v.failall = true, v.method1 = false, v.method3 = true;
        const PrefsWriteResult w = writePrefsFile(v);
        QVERIFY2(w.ok, qPrintable(w.error));
        QCOMPARE(prefsFilePath(), QDir(target).filePath("PREFS"));
        QCOMPARE(readBytes(prefsFilePath()), encodePrefs(v));
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"PREFS"});

        const PrefsReadResult r = readPrefsFile();
        QCOMPARE(r.status, PrefsFileStatus::Ok);
        QCOMPARE(r.values, v);
    }

    void readsOddFilesWithoutHarm_data() {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PrefsFileStatus>("status");
        QTest::addColumn<PrefsValues>("values");
        // Packs a Setup and its bytes into one pair so each row below stays on a single call.
        const auto bytes = [](Setup s, QByteArray b = {}) { return std::make_pair(int(s), b); };
        auto row = [](const char* name, std::pair<int, QByteArray> setup, PrefsFileStatus st, PrefsValues v) {
            QTest::newRow(name) << setup.first << setup.second << st << v;
        };
        row("folder named PREFS", bytes(Setup::Folder), PrefsFileStatus::Unreadable, PrefsValues{});
        row("pipe named PREFS", bytes(Setup::Fifo), PrefsFileStatus::Unreadable, PrefsValues{});
        row("empty file", bytes(Setup::Bytes, ""), PrefsFileStatus::NotPrefs, PrefsValues{});
        QByteArray binary(4096, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char(i * 7 + 3);
        row("binary file", bytes(Setup::Bytes, binary), PrefsFileStatus::NotPrefs, PrefsValues{});
        // 8 << 20 is 8 MiB of TABs after a complete file; all twelve fields lie before the read
        // limit, so the result is Ok with the first file's values.
        row("huge file after a good one", bytes(Setup::Bytes, firstFile() + QByteArray(8 << 20, '\t')),
            PrefsFileStatus::Ok, PrefsValues{});
        // The byte after "PESTPREFS" is '7', not a TAB, so the mark does not match.
        row("huge file without TABs", bytes(Setup::Bytes, "PESTPREFS" + QByteArray(8 << 20, '7')),
            PrefsFileStatus::NotPrefs, PrefsValues{});
        // Only the first 64 KiB are looked at: the 42 lies beyond them.
        row("value beyond the read limit",
            bytes(Setup::Bytes, "PESTPREFS\t" + QByteArray(kPrefsReadLimit, ' ') + "42\t1\t1"),
            PrefsFileStatus::Ok, zeroPrefs());
    }
    void readsOddFilesWithoutHarm() {
        QFETCH(int, setup);
        QFETCH(QByteArray, bytes);
        QFETCH(PrefsFileStatus, status);
        QFETCH(PrefsValues, values);
        switch (Setup(setup)) {
        case Setup::Folder:
            QVERIFY(QDir(dir.path()).mkdir("PREFS"));
            break;
        case Setup::Fifo:
            // The row expects Unreadable, so the reader must report a pipe rather than wait on it
            // for a writer.
            QCOMPARE(mkfifo(QFile::encodeName(prefsPath()).constData(), 0600), 0);
            break;
        case Setup::Bytes:
            QVERIFY(writeBytes(prefsPath(), bytes));
            break;
        case Setup::Nothing:
            break;
        }
        const PrefsReadResult r = readPrefsFile();
        QCOMPARE(r.status, status);
        if (status == PrefsFileStatus::Ok)
            QCOMPARE(r.values, values);
        // An Unreadable result must always carry a message.
        if (status == PrefsFileStatus::Unreadable)
            QVERIFY(!r.error.isEmpty());
    }

    void failedWriteKeepsEarlierFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("disk full") << "disk full";
        QTest::newRow("folder cannot be made") << "folder cannot be made";
        QTest::newRow("PREFS is a folder") << "PREFS is a folder";
    }
    // Writes a known earlier file first, then makes the second write fail three ways and checks
    // that the earlier content survives and no stray file is left.
    void failedWriteKeepsEarlierFile() {
        QFETCH(QString, failure);
        PrefsValues earlier;
        earlier.voice = 88, earlier.successkey = 65;
        QVERIFY(writePrefsFile(earlier).ok);

        PrefsValues next;
        next.voice = 11;
        PrefsWriteResult w;
        if (failure == "disk full") {
            // A file size limit makes the write fail part-way, as a full disk would.
            filefaults::DiskFull full;
            QVERIFY(full.on());
            w = writePrefsFile(next);
        } else if (failure == "folder cannot be made") {
            QVERIFY(writeBytes(dir.filePath("plainfile"), "x"));
            // plainfile is a regular file, so no folder can be created beneath it; the override is
            // restored right after so the checks below look at the test folder.
            setPrefsFolderForTesting(dir.filePath("plainfile/sub"));
            w = writePrefsFile(next);
            setPrefsFolderForTesting(dir.path());
        } else {
            QVERIFY(QFile::remove(prefsPath()));
            QVERIFY(QDir(dir.path()).mkdir("PREFS"));
            QVERIFY(writeBytes(dir.filePath("PREFS/inside"), "keep"));
            w = writePrefsFile(next);
            // A PREFS folder must be neither replaced nor emptied.
            QCOMPARE(readBytes(dir.filePath("PREFS/inside")), QByteArray("keep"));
        }
        QVERIFY(!w.ok);
        QVERIFY(!w.error.isEmpty());
        if (failure != "PREFS is a folder")
            QCOMPARE(readBytes(prefsPath()), encodePrefs(earlier));
        // No half-written temporary file is left beside it.
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).size(),
            failure == "folder cannot be made" ? 2 : 1);
    }

    // PREFS may be a link the operator made: it stays a link, and a device or pipe at
    // its end is written into, never replaced by a file.
    void linkedPrefsStaysALink_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason"); // empty when the write must succeed
        QTest::newRow("link to a file") << "file" << "";
        QTest::newRow("link to a pipe nobody reads") << "pipe" << "No program is reading";
        QTest::newRow("link to a full device") << "full device" << "No space left on device";
    }
    // PREFS is made a symbolic link to real; the link must survive every write, and on a failed
    // write the error must contain the row's reason and the folder's snapshot must be unchanged.
    void linkedPrefsStaysALink() {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        const QString real = dir.filePath("real");
        if (target == "file") {
            QVERIFY(writeBytes(real, "earlier"));
        } else if (target == "pipe") {
            QVERIFY(filefaults::makeFifo(real));
        } else if (const QString cannot = filefaults::makeCharDevice(real, 1, 7); !cannot.isEmpty()) {
            QSKIP(qPrintable(cannot));
        }
        QVERIFY(QFile::link(real, prefsPath()));
        const auto before = filefaults::snapshot(dir.path());

        PrefsValues v;
        v.voice = 42;
        const PrefsWriteResult w = writePrefsFile(v);
        QCOMPARE(QFileInfo(prefsPath()).symLinkTarget(), real);
        if (reason.isEmpty()) {
            QVERIFY2(w.ok, qPrintable(w.error));
            QCOMPARE(readBytes(real), encodePrefs(v));
        } else {
            QVERIFY(!w.ok);
            QVERIFY2(w.error.contains(reason), qPrintable(w.error));
            QVERIFY(filefaults::snapshot(dir.path()) == before);
        }
    }

    // HOME points to a fresh temporary folder so the default location, in Qt's test mode, lies
    // inside it; HOME is restored before any check, because a failing QVERIFY or QCOMPARE returns
    // at once and would leave it changed.
    void defaultFolderIsTheUsersConfigFolder() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        setPrefsFolderForTesting(QString());

        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        const QString path = prefsFilePath();
        const bool written = writePrefsFile(PrefsValues{}).ok;
        const QByteArray bytes = readBytes(path);

        qputenv("HOME", oldHome);
        QVERIFY(config.startsWith(home.path()));
        QCOMPARE(path, config + "/PREFS");
        QVERIFY(written);
        QCOMPARE(bytes, firstFile());
    }
};

// QCoreApplication supplies the application name used by AppConfigLocation, and test mode keeps
// the default folder away from the user's real configuration; qExec runs the private slots,
// calling init before each.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    PrefsFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "prefsfile_test.moc"
