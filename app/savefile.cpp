#include "app/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int error) {
    return qt_error_string(error);
}

// The file that writing `path` would change: `path` itself, or the end of its chain of
// symbolic links (which may not exist yet). Empty when the chain does not end.
QString finalTarget(const QString& path) {
    QFileInfo info(path);
    for (int hops = 0; hops < 40; ++hops) {
        if (!info.isSymLink())
            return info.absoluteFilePath();
        info.setFile(info.symLinkTarget());
    }
    return QString();
}

// Writes every byte to `fd`: 0, or the errno of the write that failed.
int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        left -= n;
    }
    return 0;
}

// Writes into something that is not a regular file without replacing it. A pipe is
// opened without waiting for a reader, so that one with none fails at once.
SaveFileResult writeInPlace(const QString& path, const QByteArray& bytes) {
    SaveFileResult r;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        r.error =
            e == ENXIO
                ? QStringLiteral("No program is reading from \"%1\"").arg(QDir::toNativeSeparators(path))
                : reason(e);
        return r;
    }
    // Once open, a pipe's reader may be slow: wait for it rather than fail.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (const int e = writeAll(fd, bytes)) {
        r.error = reason(e);
        ::close(fd);
        return r;
    }
    if (::close(fd) != 0) {
        r.error = reason(errno);
        return r;
    }
    r.ok = true;
    return r;
}

bool sameFile(int fd, const struct stat& st) {
    struct stat opened {};
    return fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
}

} // namespace

SaveFileResult saveFile(const QString& path, const QByteArray& bytes) {
    SaveFileResult r;
    const QString target = finalTarget(path);
    if (target.isEmpty()) {
        r.error = reason(ELOOP);
        return r;
    }
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        r.error = reason(EISDIR);
        return r;
    }
    if (exists && !S_ISREG(st.st_mode))
        return writeInPlace(target, bytes);

    QSaveFile file(target);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = file.errorString();
        return r;
    }
    // Without a temporary file the old content is already gone once writing starts.
    const bool inPlace = exists && sameFile(static_cast<int>(file.handle()), st);
    // The bytes go straight to the file, past Qt's buffer: Qt 6.4's commit() renames
    // the temporary file into place even when its own final flush wrote only part of
    // them, and a failed flush does not always keep the system's reason.
    if (const int e = writeAll(static_cast<int>(file.handle()), bytes)) {
        r.error = reason(e);
        file.cancelWriting();
    } else if (!file.commit()) {
        r.error = file.errorString();
    } else {
        r.ok = true;
        return r;
    }
    if (r.error.isEmpty())
        r.error = QStringLiteral("The file could not be written completely");
    if (inPlace)
        r.error +=
            QStringLiteral(". No temporary copy could be made in its folder, so the file was written in "
                           "place and may now be incomplete");
    return r;
}
