// The one file writer, on the real file system: what it writes through, and what a
// failure leaves behind.
#include "app/savefile.h"
#include "tests/common/filefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace filefaults;

namespace {

// An unopenable path gives a marker text, so it never compares equal to any content a test
// expects.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the file opens and every byte is written.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes a symbolic link at 'at' pointing to 'target'; the cases below use both absolute and
// relative targets.
bool link(const QString& target, const QString& at) {
    return QFile::link(target, at);
}

// lstat reports the path itself, so a link reads as a link rather than as what it points to; 0
// means nothing is there.
mode_t kindOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// The content a failed save must leave behind; tests compare against it byte for byte.
const QByteArray kOld = "old content that must survive\r";
// Far more than the 16 bytes a "full disk" lets through.
const QByteArray kNew = QByteArray(4096, 'n') + "\r";

// Each case prepares the scratch folder and names the path to save to; an empty
// return means go on, anything else is why the case cannot run here.
using Setup = std::function<QString(const QDir& dir, QString& path)>;

// One kind of path a save must succeed on, with the folder-relative file where the bytes must end
// up.
struct WriteCase {
    const char* name;
    Setup setup;
    // Where the bytes must end up, relative to the folder.
    const char* lands;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveFileWrites : public ::testing::TestWithParam<WriteCase> {};

// Prepares the case, records what kind of entry the path was, saves, then checks where the bytes
// went, that the path kept its kind, and that no temporary file is left.
TEST_P(SaveFileWrites, BytesLandAndLinksStayLinks) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QString path;
    // Every write case must be able to run; a non-empty reason fails the test instead of skipping
    // it.
    ASSERT_EQ(GetParam().setup(dir, path), QString());
    // Taken before the save so a link that became a regular file would show up.
    const mode_t kindBefore = kindOf(path);

    const SaveFileResult r = saveFile(path, kNew);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readAll(dir.filePath(QLatin1String(GetParam().lands))), kNew);
    // Skipped when the path did not exist before the save, as in NewFile.
    if (kindBefore != 0) {
        EXPECT_EQ(kindOf(path), kindBefore) << "the path changed its kind";
    }
    // No temporary file is left beside it.
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(QLatin1String("XXXX")) || name.startsWith(QLatin1String("report.txt.")))
            << name.toStdString();
}

// Each case name also becomes the test name.
INSTANTIATE_TEST_SUITE_P(SaveFile, SaveFileWrites,
                         ::testing::Values(WriteCase{"NewFile",
                                                     [](const QDir& dir, QString& path) {
                                                         path = dir.filePath("report.txt");
                                                         return QString();
                                                     },
                                                     "report.txt"},
                                           WriteCase{"ReplacesALongerFile",
                                                     [](const QDir& dir, QString& path) {
                                                         path = dir.filePath("report.txt");
                                                         // 100000 bytes is longer than kNew, so a save that
                                                         // did not cut the old file short would leave
                                                         // trailing 'z's and fail the comparison.
                                                         writeBytes(path, QByteArray(100000, 'z'));
                                                         return QString();
                                                     },
                                                     "report.txt"},
                                           WriteCase{"LinkToAFile",
                                                     [](const QDir& dir, QString& path) {
                                                         writeBytes(dir.filePath("real.txt"), kOld);
                                                         path = dir.filePath("report.txt");
                                                         // report.txt is a link to real.txt; the bytes must
                                                         // go into real.txt and report.txt must stay a link.
                                                         link(dir.filePath("real.txt"), path);
                                                         return QString();
                                                     },
                                                     "real.txt"},
                                           WriteCase{"RelativeLinkChain",
                                                     [](const QDir& dir, QString& path) {
                                                         QDir(dir).mkdir("sub");
                                                         writeBytes(dir.filePath("sub/real.txt"), kOld);
                                                         // Relative targets: report.txt points to middle,
                                                         // which points to sub/real.txt; each is resolved
                                                         // from the folder holding the link.
                                                         link("sub/real.txt", dir.filePath("middle"));
                                                         path = dir.filePath("report.txt");
                                                         link("middle", path);
                                                         return QString();
                                                     },
                                                     "sub/real.txt"},
                                           WriteCase{"DanglingLinkMakesItsTarget",
                                                     [](const QDir& dir, QString& path) {
                                                         path = dir.filePath("report.txt");
                                                         // The link points to a file that does not exist yet;
                                                         // the save is expected to create later.txt and leave
                                                         // the link in place.
                                                         link(dir.filePath("later.txt"), path);
                                                         return QString();
                                                     },
                                                     "later.txt"}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             return std::string(info.param.name);
                         });

// A FIFO with a reader waiting: the save must write into it rather than replace it with a regular
// file.
TEST(SaveFile, WritesIntoAPipeThatIsReadAndLeavesItAPipe) {
    QTemporaryDir tmp;
    const QString fifo = QDir(tmp.path()).filePath("pipe");
    ASSERT_TRUE(makeFifo(fifo));
    // On a FIFO, a non-blocking read-only open succeeds without a writer, so the reader is in
    // place before saveFile opens the pipe for writing.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const QByteArray small = "through the pipe\r"; // fits the pipe's buffer
    const SaveFileResult r = saveFile(fifo, small);
    char buffer[64] = {};
    // The read comes only after the save returns, so the bytes must already sit in the pipe's
    // buffer.
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(QByteArray(buffer, int(n)), small);
    EXPECT_EQ(kindOf(fifo), mode_t(S_IFIFO));
}

// One path a save must fail on; reason is a piece of text the error must contain, and diskFull
// puts a DiskFull in force during the save.
struct FailCase {
    const char* name;
    Setup setup;
    const char* reason; // part of the error the operator sees
    bool diskFull = false;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveFileFails : public ::testing::TestWithParam<FailCase> {};

// Skips when the case cannot be prepared here, saves, and requires a failure with the expected
// reason and a folder exactly as snapshot showed it before, old contents included.
TEST_P(SaveFileFails, LeavesTheFolderAsItWasAndSaysWhy) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QString path;
    const QString cannot = GetParam().setup(dir, path);
    if (!cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    const auto before = snapshot(dir.path());

    SaveFileResult r;
    {
        // Made only for the disk-full cases; the enclosing block destroys it right after the save,
        // before the second snapshot.
        std::unique_ptr<DiskFull> full;
        if (GetParam().diskFull)
            full = std::make_unique<DiskFull>();
        r = saveFile(path, kNew);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String(GetParam().reason))) << r.error.toStdString();
    // Equal snapshots mean no temporary file was left and no existing file was changed.
    EXPECT_EQ(snapshot(dir.path()), before);
}

// An ordinary file holding kOld at report.txt.
QString fileWithOldContent(const QDir& dir, QString& path) {
    path = dir.filePath("report.txt");
    writeBytes(path, kOld);
    return QString();
}

// A device like /dev/full, made in the scratch folder; the real one is never touched.
QString fullDevice(const QDir& dir, QString& path) {
    path = dir.filePath("full");
    return makeCharDevice(path, 1, 7);
}

INSTANTIATE_TEST_SUITE_P(
    SaveFile, SaveFileFails,
    ::testing::Values(FailCase{"DiskFull", fileWithOldContent, "File too large", true},
                      FailCase{"DiskFullThroughALink",
                               [](const QDir& dir, QString& path) {
                                   writeBytes(dir.filePath("real.txt"), kOld);
                                   path = dir.filePath("report.txt");
                                   link(dir.filePath("real.txt"), path);
                                   return QString();
                               },
                               "File too large", true},
                      FailCase{"Folder",
                               [](const QDir& dir, QString& path) {
                                   // A folder sits where the file should be written.
                                   QDir(dir).mkdir("report.txt");
                                   path = dir.filePath("report.txt");
                                   return QString();
                               },
                               "directory"},
                      FailCase{"MissingFolder",
                               [](const QDir& dir, QString& path) {
                                   // The parent folder does not exist.
                                   path = dir.filePath("missing/report.txt");
                                   return QString();
                               },
                               "No such file"},
                      FailCase{"LinkLoop",
                               [](const QDir& dir, QString& path) {
                                   // a points to b and b points to a, so resolving a never reaches
                                   // a file.
                                   link(dir.filePath("b"), dir.filePath("a"));
                                   link(dir.filePath("a"), dir.filePath("b"));
                                   path = dir.filePath("a");
                                   return QString();
                               },
                               "symbolic links"},
                      FailCase{"PipeWithoutReader",
                               [](const QDir& dir, QString& path) {
                                   path = dir.filePath("pipe");
                                   // A FIFO that nobody has open for reading.
                                   return makeFifo(path) ? QString() : QStringLiteral("mkfifo failed");
                               },
                               "No program is reading"},
                      FailCase{"LinkToAPipeWithoutReader",
                               [](const QDir& dir, QString& path) {
                                   path = dir.filePath("PREFS");
                                   // The link is made while the pipe does not exist yet; the FIFO
                                   // is created after it, at the link's target.
                                   link(dir.filePath("pipe"), path);
                                   return makeFifo(dir.filePath("pipe")) ? QString()
                                                                         : QStringLiteral("mkfifo failed");
                               },
                               "No program is reading"},
                      FailCase{"FullDevice", fullDevice, "No space left on device"},
                      FailCase{"LinkToAFullDevice",
                               [](const QDir& dir, QString& path) {
                                   QString device;
                                   // Even when the device cannot be made, the link is still
                                   // created; the returned reason then makes the test skip.
                                   const QString cannot = fullDevice(dir, device);
                                   path = dir.filePath("report.txt");
                                   link(device, path);
                                   return cannot;
                               },
                               "No space left on device"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// Writing to a character device must succeed and leave it a device, not a regular file in its
// place.
TEST(SaveFile, NullDeviceTakesTheBytesAndStaysADevice) {
    QTemporaryDir tmp;
    const QString device = QDir(tmp.path()).filePath("null");
    if (const QString cannot = makeCharDevice(device, 1, 3); !cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    const SaveFileResult r = saveFile(device, kNew);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(kindOf(device), mode_t(S_IFCHR));
}

// The last step of a save refused by the file system: every byte went into the
// temporary copy, but the rename over the old file fails. In a shared folder with the
// sticky bit (like /tmp) a file of another user that everyone may write can be written
// but not replaced.
TEST(SaveFile, FailedReplaceKeepsTheOldFileAndSaysWhy) {
    // Only root can give the folder and file to another user.
    if (!isRoot())
        GTEST_SKIP() << "a file of another user can only be made by root";
    // An arbitrary user id that is not this process's.
    const uid_t other = 4242;
    QTemporaryDir tmp;
    const QString folder = QDir(tmp.path()).filePath("shared");
    ASSERT_TRUE(QDir(tmp.path()).mkdir("shared"));
    const QByteArray f = QFile::encodeName(folder);
    ASSERT_EQ(::chown(f.constData(), other, other), 0);
    // Sticky and writable by everyone: anyone may create files, but only the owner of an entry or
    // of the folder may rename or remove it, and both belong to 'other'.
    ASSERT_EQ(::chmod(f.constData(), 01777), 0);
    const QString path = QDir(folder).filePath("report.txt");
    ASSERT_TRUE(writeBytes(path, kOld));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), other, other), 0);
    // Writable by everyone, so this process may write the file's bytes but not replace it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);

    SaveFileResult fresh;
    SaveFileResult r;
    std::map<std::string, std::string> before;
    {
        // Inside this block root's permission override is dropped, so the folder's rules apply to
        // this process.
        PermissionsObeyed obeyed;
        ASSERT_TRUE(obeyed.ok()) << "root's permission override could not be dropped";
        // This process may make a file in the folder and write it whole...
        fresh = saveFile(QDir(folder).filePath("fresh.txt"), kNew);
        // Taken after fresh.txt exists, so the comparison after the failed save covers only what
        // that save left behind.
        before = snapshot(folder);
        // ...and write the other user's file, but not put a new one in its place.
        r = saveFile(path, kNew);
    }
    ASSERT_TRUE(fresh.ok) << fresh.error.toStdString();
    EXPECT_FALSE(r.ok) << "a save whose rename failed was reported as saved";
    // The error must carry the system's text for EPERM, the refusal of the rename.
    EXPECT_TRUE(r.error.contains(QString::fromLocal8Bit(strerror(EPERM)))) << r.error.toStdString();
    EXPECT_EQ(snapshot(folder), before);
    // The old content survives the failed replace.
    EXPECT_EQ(readAll(path), kOld);
}

// A writable file in a folder where no file can be made: there is no room for a
// temporary copy, so the file is written in place.
class ReadOnlyFolder : public ::testing::Test {
  protected:
    // The file is written before the folder becomes read-only; obeyed, a member, is already
    // constructed when SetUp runs.
    void SetUp() override {
        path = QDir(tmp.path()).filePath("report.txt");
        ASSERT_TRUE(writeBytes(path, kOld));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0555), 0);
        if (!obeyed.ok())
            GTEST_SKIP() << "root's permission override could not be dropped";
        // Proof that the folder really refuses new files to this process.
        QFile probe(QDir(tmp.path()).filePath("probe"));
        // If the probe can still be created, the folder does not refuse new files and these tests
        // would prove nothing.
        if (probe.open(QIODevice::WriteOnly))
            GTEST_SKIP() << "the scratch folder still takes new files";
    }
    // Gives write permission back to the folder so QTemporaryDir can remove its contents.
    void TearDown() override { ::chmod(QFile::encodeName(tmp.path()).constData(), 0755); }
    // 0 when the file cannot be stat'ed.
    ino_t inode() const {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    QTemporaryDir tmp;
    QString path;
    PermissionsObeyed obeyed;
};

// An unchanged inode and no other entry in the folder show the file was overwritten in place, not
// replaced by a renamed copy.
TEST_F(ReadOnlyFolder, WritableFileIsWrittenInPlace) {
    const ino_t before = inode();
    const SaveFileResult r = saveFile(path, kNew);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readAll(path), kNew);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"report.txt"});
}

// A failure while writing in place must report the write error and also say the file may be
// incomplete.
TEST_F(ReadOnlyFolder, FailureInPlaceSaysTheFileMayBeIncomplete) {
    SaveFileResult r;
    {
        DiskFull full;
        r = saveFile(path, kNew);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String("File too large"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String("in place"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String("incomplete"))) << r.error.toStdString();
}

// With no writable file to fall back on, a new name cannot be created, and the existing file keeps
// kOld.
TEST_F(ReadOnlyFolder, NewFileIsRefused) {
    const SaveFileResult r = saveFile(QDir(tmp.path()).filePath("new.txt"), kNew);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String("Permission denied"))) << r.error.toStdString();
    EXPECT_EQ(readAll(path), kOld);
}

} // namespace
