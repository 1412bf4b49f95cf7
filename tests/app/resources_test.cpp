// The resource accessors: where they look, what they cache and what they retry.
#include "app/resources.h"
#include "printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Folder of the resources in the source tree, taken from the build; used here only to copy the
// real picture into the scratch folder.
const QString kResources = QStringLiteral(PEST_SOURCE_RESOURCES);

// A Sound that makes no noise and keeps the path it was loaded from, so a test can tell which file
// an accessor opened.
class FakeSound : public Sound {
  public:
    explicit FakeSound(QString path) : path(std::move(path)) {}
    void play() override {}
    bool isPlaying() const override { return false; }
    void setVolume(int v) override { volume_ = v; }
    int volume() const override { return volume_; }
    // Public so tests can read it back after a static_cast from the Sound* an accessor returns.
    const QString path;

  private:
    // Starts at 100, the same starting volume the mixer sound reports.
    int volume_ = 100;
};

// Accessors over a folder of the test's own, with a loader that counts its calls and
// opens only files that hold the text "sound".
class Resources : public ::testing::Test {
  protected:
    // The cache is reset before the folder and loader are set, so no sound cached by an earlier
    // test is handed back here.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        resources::resetCache();
        resources::setFolder(dir_.path());
        resources::setSoundLoader([this](const QString& path) -> std::unique_ptr<Sound> {
            // Counted before the file is opened, so loads_ records every attempt, including ones
            // that fail.
            ++loads_[QFileInfo(path).fileName()];
            QFile f(path);
            // Only a file whose whole content is "sound" loads; other bytes, or a path that cannot
            // be opened as a file, give nullptr.
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != "sound")
                return nullptr;
            return std::make_unique<FakeSound>(path);
        });
    }
    // Puts back the empty folder and empty loader, which mean the defaults that DefaultResources
    // checks.
    void TearDown() override {
        resources::resetCache();
        resources::setFolder(QString());
        resources::setSoundLoader({});
    }
    // Overwrites any file of that name; a failing ASSERT here only returns from this helper.
    void put(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // QFile::copy does not overwrite an existing target, so any earlier file of that name is
    // removed first.
    void putPicture() {
        QFile::remove(dir_.filePath(QStringLiteral("newPESTGraphic.jpg")));
        ASSERT_TRUE(QFile::copy(QDir(kResources).filePath(QStringLiteral("newPESTGraphic.jpg")),
                                dir_.filePath(QStringLiteral("newPESTGraphic.jpg"))));
    }
    QTemporaryDir dir_;
    // Attempts per file name; operator[] inserts a zero entry when it reads a missing name.
    std::map<QString, int> loads_;
};

struct Accessor {
    const char* file;
    Sound* (*get)();
};
void PrintTo(const Accessor& a, std::ostream* os) {
    *os << a.file;
}

class SoundAccessor : public Resources, public ::testing::WithParamInterface<Accessor> {};

// All twelve files are present, so an accessor that opened the wrong one fails the path check and
// also the count of names loaded.
TEST_P(SoundAccessor, OpensItsOwnFileOnce) {
    const Accessor& a = GetParam();
    for (const char* name : {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "Click", "ding2"})
        put(QString::fromLatin1(name), "sound");
    Sound* first = a.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QFileInfo(static_cast<FakeSound*>(first)->path).fileName(), QString::fromLatin1(a.file));
    // Later calls return the cached pointer without calling the loader again.
    EXPECT_EQ(a.get(), first);
    EXPECT_EQ(a.get(), first);
    // Checked before the read on the next line, because that operator[] would itself add an entry
    // if the name were missing.
    EXPECT_EQ(loads_.size(), 1u);
    EXPECT_EQ(loads_[QString::fromLatin1(a.file)], 1);
}

INSTANTIATE_TEST_SUITE_P(All, SoundAccessor,
                         ::testing::Values(Accessor{"s0", resources::s0}, Accessor{"s1", resources::s1},
                                           Accessor{"s2", resources::s2}, Accessor{"s3", resources::s3},
                                           Accessor{"s4", resources::s4}, Accessor{"s5", resources::s5},
                                           Accessor{"s6", resources::s6}, Accessor{"s7", resources::s7},
                                           Accessor{"s8", resources::s8}, Accessor{"s9", resources::s9},
                                           Accessor{"Click", resources::Click},
                                           Accessor{"ding2", resources::ding2}),
                         [](const ::testing::TestParamInfo<Accessor>& info) {
                             return std::string(info.param.file);
                         });

// digit(d) is expected to return the same cached object as the named accessor sN for d in 0..9,
// and nullptr outside that range.
TEST_F(Resources, DigitByNumberIsTheDigitsAccessor) {
    for (int d = 0; d <= 9; ++d)
        put(QStringLiteral("s%1").arg(d), "sound");
    Sound* (*const byName[10])() = {resources::s0, resources::s1, resources::s2, resources::s3,
                                    resources::s4, resources::s5, resources::s6, resources::s7,
                                    resources::s8, resources::s9};
    for (int d = 0; d <= 9; ++d) {
        ASSERT_NE(resources::digit(d), nullptr);
        EXPECT_EQ(resources::digit(d), byName[d]());
    }
    EXPECT_EQ(resources::digit(-1), nullptr);
    EXPECT_EQ(resources::digit(10), nullptr);
}

// A missing sound is none, and stays none after the file has been put in place.
TEST_F(Resources, MissingSoundIsNeverLookedForAgain) {
    EXPECT_EQ(resources::s3(), nullptr);
    put(QStringLiteral("s3"), "sound");
    EXPECT_EQ(resources::s3(), nullptr);
    EXPECT_EQ(resources::s3(), nullptr);
    // Zero means a file missing at the first call never reaches the loader, even after it appears.
    EXPECT_EQ(loads_[QStringLiteral("s3")], 0);
}

// A file that is no sound is tried once, then none for good.
TEST_F(Resources, SoundThatFailsToLoadIsTriedOnce) {
    put(QStringLiteral("Click"), "noise");
    EXPECT_EQ(resources::Click(), nullptr);
    put(QStringLiteral("Click"), "sound");
    EXPECT_EQ(resources::Click(), nullptr);
    // One call: the failed load is remembered, and the good content put later is never read.
    EXPECT_EQ(loads_[QStringLiteral("Click")], 1);
}

// A loaded sound is kept, even when its file goes away.
TEST_F(Resources, LoadedSoundIsKept) {
    put(QStringLiteral("ding2"), "sound");
    Sound* s = resources::ding2();
    ASSERT_NE(s, nullptr);
    QFile::remove(dir_.filePath(QStringLiteral("ding2")));
    EXPECT_EQ(resources::ding2(), s);
}

// A folder named like a sound is no sound.
TEST_F(Resources, FolderInPlaceOfASoundIsNone) {
    // The loader cannot open a folder as a file, so either way the result is nullptr.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("s5")));
    EXPECT_EQ(resources::s5(), nullptr);
}

TEST_F(Resources, NoFolderMeansNone) {
    // A folder that does not exist yields nullptr for sounds and the picture alike.
    resources::setFolder(dir_.filePath(QStringLiteral("nowhere")));
    EXPECT_EQ(resources::s0(), nullptr);
    EXPECT_EQ(resources::newPESTGraphic(), nullptr);
}

// The picture is looked for until it has loaded once, then kept.
TEST_F(Resources, PictureIsRetriedUntilLoadedThenKept) {
    // Twice nullptr (missing, then bytes that are no image) before the real picture loads; 378 by
    // 198 is the size of the copied file.
    EXPECT_EQ(resources::newPESTGraphic(), nullptr);
    put(QStringLiteral("newPESTGraphic.jpg"), "not a picture");
    EXPECT_EQ(resources::newPESTGraphic(), nullptr);
    putPicture();
    const QImage* pic = resources::newPESTGraphic();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->size(), QSize(378, 198));
    QFile::remove(dir_.filePath(QStringLiteral("newPESTGraphic.jpg")));
    // Once loaded, the picture is kept even after its file is removed.
    EXPECT_EQ(resources::newPESTGraphic(), pic);
}

// Releasing the sounds (at exit) leaves none behind and opens nothing again.
TEST_F(Resources, ReleasedSoundsAreNone) {
    put(QStringLiteral("s1"), "sound");
    ASSERT_NE(resources::s1(), nullptr);
    putPicture();
    const QImage* pic = resources::newPESTGraphic();
    // After releasing, the sounds give nullptr without another load (the count stays 1), while the
    // picture keeps its pointer.
    resources::releaseSounds();
    EXPECT_EQ(resources::s1(), nullptr);
    EXPECT_EQ(resources::s2(), nullptr);
    EXPECT_EQ(loads_[QStringLiteral("s1")], 1);
    EXPECT_EQ(resources::newPESTGraphic(), pic);
}

// Without a folder set, the resources are found beside the binary, and the real
// files open through SDL_mixer.
TEST(DefaultResources, AreBesideTheBinary) {
    // This test has no fixture, so it resets the cache, folder and loader itself, and resets the
    // cache again at the end so the real sounds are not left cached.
    resources::resetCache();
    resources::setFolder(QString());
    resources::setSoundLoader({});
    // With no folder set, folder() is expected to be the canonical path of pest-resources in the
    // application's directory.
    EXPECT_EQ(
        resources::folder(),
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/pest-resources")).canonicalPath());
    for (int d = 0; d <= 9; ++d)
        EXPECT_NE(resources::digit(d), nullptr) << d;
    EXPECT_NE(resources::Click(), nullptr);
    EXPECT_NE(resources::ding2(), nullptr);
    ASSERT_NE(resources::newPESTGraphic(), nullptr);
    EXPECT_FALSE(resources::newPESTGraphic()->isNull());
    resources::resetCache();
}

} // namespace
