/*
 * Finds the resource folder next to the binary and loads twelve named sounds and one picture from
 * it lazily, each at most once until the cache is reset. All state lives in one function-local
 * State: a folder override and a loader hook set through setFolder and setSoundLoader, the
 * per-sound cache, and the picture. Each named accessor maps to a fixed index in the sound table.
 * The first sound request registers a post routine, so the sounds are released when the
 * application object goes.
 */
#include "resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <memory>

namespace resources {
namespace {

struct CachedSound {
    bool loaded = false;
    std::unique_ptr<Sound> permaSound;
};

struct State {
    QString folderOverride;
    SoundLoader loader;
    std::array<CachedSound, 12> sounds; // s0..s9, Click, ding2
    std::unique_ptr<QImage> pic;
};

State& state() {
    static State s;
    return s;
}

// The order matches the accessors (index 10 is Click, 11 is ding2), and each entry is a file name
// in the folder, without an extension.
const char* const kSoundNames[12] = {"s0", "s1", "s2", "s3", "s4",    "s5",
                                     "s6", "s7", "s8", "s9", "Click", "ding2"};

// The sounds go when the application object goes, if nothing released them before:
// the exit clean-up, done while the program's other globals still stand.
void releaseWithTheApplication() {
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        // qAddPostRoutine runs releaseSounds when the application object is destroyed; the flag
        // keeps it from being added twice.
        qAddPostRoutine(releaseSounds);
    }
}

Sound* sound(int index) {
    // There is no range check here, so index must be 0 to 11; only digit() filters its argument
    // first.
    CachedSound& c = state().sounds[static_cast<std::size_t>(index)];
    if (!c.loaded) {
        // The sound is marked as loaded before the attempt, so a missing file or a failed load is
        // not retried on every call, and the result stays null.
        c.loaded = true;
        releaseWithTheApplication();
        const QString dir = folder();
        if (!dir.isEmpty()) {
            const QString path = QDir(dir).filePath(QString::fromLatin1(kSoundNames[index]));
            if (QFileInfo(path).isFile())
                c.permaSound = state().loader ? state().loader(path) : loadSound(path);
        }
    }
    return c.permaSound.get();
}

} // namespace

QString folder() {
    if (!state().folderOverride.isEmpty())
        return state().folderOverride;
    // Without an application object there is no binary to look beside; an empty
    // path would make the candidates below absolute paths from the root.
    if (!QCoreApplication::instance())
        return QString();
    const QString appDir = QCoreApplication::applicationDirPath();
    if (appDir.isEmpty())
        return QString();
    const QStringList candidates = {
        appDir + QStringLiteral("/pest-resources"),
        appDir + QStringLiteral("/../share/pest/resources"),
    };
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir())
            return QDir(c).canonicalPath();
    return QString();
}

void setFolder(const QString& path) {
    state().folderOverride = path;
}
void setSoundLoader(SoundLoader loader) {
    state().loader = std::move(loader);
}

void releaseSounds() {
    for (auto& c : state().sounds) {
        // Loaded stays true, so a sound asked for after release gives null instead of loading
        // again; only resetCache clears the flags.
        c.loaded = true;
        c.permaSound.reset();
    }
}

void resetCache() {
    for (auto& c : state().sounds) {
        c.loaded = false;
        c.permaSound.reset();
    }
    // Unlike releaseSounds, this also drops the picture, so the next request loads it afresh.
    state().pic.reset();
}

Sound* s0() {
    return sound(0);
}
Sound* s1() {
    return sound(1);
}
Sound* s2() {
    return sound(2);
}
Sound* s3() {
    return sound(3);
}
Sound* s4() {
    return sound(4);
}
Sound* s5() {
    return sound(5);
}
Sound* s6() {
    return sound(6);
}
Sound* s7() {
    return sound(7);
}
Sound* s8() {
    return sound(8);
}
Sound* s9() {
    return sound(9);
}
Sound* digit(int d) {
    return d >= 0 && d <= 9 ? sound(d) : nullptr;
}
Sound* Click() {
    return sound(10);
}
Sound* ding2() {
    return sound(11);
}

const QImage* newPESTGraphic() {
    if (!state().pic) {
        const QString dir = folder();
        if (!dir.isEmpty()) {
            QImage img(QDir(dir).filePath(QStringLiteral("newPESTGraphic.jpg")));
            // A missing or unreadable picture leaves nothing cached, so every later call tries
            // again, unlike the sounds.
            if (!img.isNull())
                state().pic = std::make_unique<QImage>(std::move(img));
        }
    }
    return state().pic.get();
}

} // namespace resources
