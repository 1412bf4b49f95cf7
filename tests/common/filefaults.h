// Faults of a real file system that a test can bring about in its own scratch folder:
// a full disk, permissions that hold even for root, device nodes and pipes.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace filefaults {

// While alive, no file of this process grows past `bytes`: writes beyond fail with
// EFBIG ("File too large") as they would on a full disk, instead of killing the process.
class DiskFull {
  public:
    explicit DiskFull(rlim_t bytes = 16) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        on_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~DiskFull() { stop(); }
    bool on() const { return on_; }
    void stop() {
        if (!on_)
            return;
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
        on_ = false;
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool on_ = false;
};

inline bool isRoot() {
    return ::geteuid() == 0;
}

// While alive, this thread obeys file permissions even when run as root: the
// capabilities that override them are dropped from its effective set and given back
// at the end. For anyone else there is nothing to drop.
class PermissionsObeyed {
  public:
    PermissionsObeyed() {
        if (!isRoot()) {
            ok_ = true;
            return;
        }
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[0].effective &=
            ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH) | CAP_TO_MASK(CAP_FOWNER));
        ok_ = changed_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~PermissionsObeyed() {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    bool ok() const { return ok_; }
    PermissionsObeyed(const PermissionsObeyed&) = delete;
    PermissionsObeyed& operator=(const PermissionsObeyed&) = delete;

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
    bool changed_ = false;
};

// Makes a character device node like /dev/full (1, 7) or /dev/null (1, 3) at `path`,
// which must lie in the test's own scratch folder. Needs root. Empty on success, else
// why a test cannot use one here.
inline QString makeCharDevice(const QString& path, unsigned major, unsigned minor) {
    if (!isRoot())
        return QStringLiteral("making a device node needs root");
    const QByteArray p = QFile::encodeName(path);
    if (::mknod(p.constData(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return QStringLiteral("mknod failed: ") + QString::fromLocal8Bit(strerror(errno));
    const int fd = ::open(p.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("this file system does not allow device nodes: ") +
               QString::fromLocal8Bit(strerror(errno));
    ::close(fd);
    return QString();
}

inline bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// What a folder holds, entry by entry: the kind (file, link, device, pipe...), a
// device's number, a link's target and a file's bytes. Two equal snapshots mean
// nothing in the folder was replaced, changed, added or removed.
inline std::map<std::string, std::string> snapshot(const QString& folder) {
    std::map<std::string, std::string> out;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray d =
            QByteArray::number(st.st_mode & S_IFMT, 8) + ' ' + QByteArray::number(quint64(st.st_rdev)) + ' ';
        if (S_ISLNK(st.st_mode)) {
            d += QFile::encodeName(QFileInfo(path).symLinkTarget());
        } else if (S_ISREG(st.st_mode)) {
            QFile f(path);
            d += f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
        out[name.toStdString()] = d.toStdString();
    }
    return out;
}

} // namespace filefaults
