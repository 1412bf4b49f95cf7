// WAV lengths from the header, on the tool's own clips and on damaged files, and the
// SDL_mixer sound, played through SDL's dummy output (see main.cpp): a real mixer that
// takes its samples at the real pace, with no audio server.
#include "app/sound.h"
#include "app/ticks.h"
#include "printers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>

namespace {

const QString kResources = QStringLiteral(PEST_SOURCE_RESOURCES);

// --- building WAV files ---------------------------------------------------------

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}
QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}
QByteArray chunk(const char* id, quint32 size, const QByteArray& body) {
    return QByteArray(id, 4) + le32(size) + body;
}
QByteArray chunk(const char* id, const QByteArray& body) {
    return chunk(id, static_cast<quint32>(body.size()), body);
}
// A "fmt " body: the format tag, then mono 8000 Hz, 16 bits.
QByteArray fmtBody(quint16 tag = 1, quint32 byteRate = 16000) {
    return le16(tag) + le16(1) + le32(8000) + le32(byteRate) + le16(2) + le16(16);
}
// The extensible layout: the common fields, 22 more bytes, and the real format in the
// first two bytes of the sub-format GUID.
QByteArray extensible(quint16 inside) {
    return fmtBody(0xFFFE) + le16(22) + le16(16) + le32(4) + le16(inside) +
           QByteArray::fromHex("000000001000800000aa00389b71");
}
QByteArray riff(const QByteArray& chunks) {
    return "RIFF" + le32(static_cast<quint32>(4 + chunks.size())) + "WAVE" + chunks;
}

class WavFiles : public ::testing::Test {
  protected:
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("f%1").arg(++count_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
    int count_ = 0;
};

// --- the tool's clips ---------------------------------------------------------------

class ResourceClip : public ::testing::TestWithParam<const char*> {};

// The clips are canonical: a 44-byte header, then 16-bit mono samples at 22050 Hz.
TEST_P(ResourceClip, LastsAsLongAsItsSamples) {
    const QString path = QDir(kResources).filePath(QString::fromLatin1(GetParam()));
    const double seconds = wavDurationSeconds(path);
    EXPECT_DOUBLE_EQ(seconds, (QFileInfo(path).size() - 44) / 44100.0);
    EXPECT_GT(seconds, 0.005);
    EXPECT_LT(seconds, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Resources, ResourceClip,
                         ::testing::Values("s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9",
                                           "Click", "ding2"));

// --- well-formed variants -------------------------------------------------------------

TEST_F(WavFiles, SkipsOtherChunksWithTheirPadByte) {
    const QByteArray data(16000, '\x01'); // one second
    // An odd-sized chunk is followed by one pad byte that its size does not count.
    EXPECT_DOUBLE_EQ(wavDurationSeconds(write(riff(chunk("LIST", QByteArray(5, 'x')) + QByteArray(1, '\0') +
                                                   chunk("fmt ", fmtBody()) + chunk("data", data)))),
                     1.0);
    // A longer format block (WAVE_FORMAT_EXTENSIBLE, PCM or float inside), odd-sized,
    // with its pad byte.
    for (quint16 inside : {1, 3})
        EXPECT_DOUBLE_EQ(
            wavDurationSeconds(write(riff(chunk("fmt ", extensible(inside) + QByteArray(1, 'x')) +
                                          QByteArray(1, '\0') + chunk("data", data)))),
            1.0)
            << inside;
    EXPECT_DOUBLE_EQ(wavDurationSeconds(write(riff(chunk("fmt ", fmtBody(1) + QByteArray(80, '\0')) +
                                                   chunk("data", data.left(4000))))),
                     0.25);
    // IEEE float samples play as well as integer ones.
    EXPECT_DOUBLE_EQ(wavDurationSeconds(write(riff(chunk("fmt ", fmtBody(3)) + chunk("data", data)))), 1.0);
    EXPECT_DOUBLE_EQ(wavDurationSeconds(write(riff(chunk("fmt ", fmtBody()) + chunk("data", {})))), 0.0);
}

// A data chunk that claims more than the file holds lasts as long as what is there.
TEST_F(WavFiles, CountsOnlyTheDataThatIsThere) {
    const QByteArray data(8000, '\x01');
    EXPECT_DOUBLE_EQ(wavDurationSeconds(write(riff(chunk("fmt ", fmtBody()) + chunk("data", 16000, data)))),
                     0.5);
    EXPECT_DOUBLE_EQ(
        wavDurationSeconds(write(riff(chunk("fmt ", fmtBody()) + chunk("data", 0xFFFFFFFFu, data)))), 0.5);
}

// --- damaged files and files that are no WAV ------------------------------------------

struct DamagedCase {
    const char* name;
    QByteArray bytes;
};
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedWav : public WavFiles, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedWav, IsNoPlayableClip) {
    EXPECT_LT(wavDurationSeconds(write(GetParam().bytes)), 0) << GetParam().name;
}

const QByteArray kData(1600, '\x02');

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedWav,
    ::testing::Values(
        DamagedCase{"empty", {}}, DamagedCase{"riffOnly", "RIFF"},
        DamagedCase{"noWave", "RIFF\x10\0\0\0WAVX"},
        DamagedCase{"text", "This is not a sound at all, just some text."},
        DamagedCase{"truncatedHeader", riff(chunk("fmt ", fmtBody())).left(20)},
        DamagedCase{"truncatedFormat", riff(chunk("fmt ", fmtBody())).left(30)},
        DamagedCase{"noDataChunk", riff(chunk("fmt ", fmtBody()))},
        DamagedCase{"noFormatChunk", riff(chunk("data", kData))},
        DamagedCase{"dataBeforeFormat", riff(chunk("data", kData) + chunk("fmt ", fmtBody()))},
        DamagedCase{"shortFormat", riff(chunk("fmt ", fmtBody().left(8)) + chunk("data", kData))},
        DamagedCase{"zeroByteRate", riff(chunk("fmt ", fmtBody(1, 0)) + chunk("data", kData))},
        DamagedCase{"compressed", riff(chunk("fmt ", fmtBody(0x55)) + chunk("data", kData))},
        DamagedCase{"compressedInsideExtensible", riff(chunk("fmt ", extensible(2)) + chunk("data", kData))},
        DamagedCase{"extensibleCutShort", riff(chunk("fmt ", extensible(1).left(30)) + chunk("data", kData))},
        DamagedCase{"hugeChunk",
                    riff(chunk("junk", 0xFFFFFFFFu, {}) + chunk("fmt ", fmtBody()) + chunk("data", kData))},
        DamagedCase{"hugeOddChunkBeforeFormat", riff(chunk("junk", 0xFFFFFFFFu, QByteArray(8, '\0')) +
                                                     chunk("fmt ", fmtBody()) + chunk("data", kData))},
        DamagedCase{"hugeFormat", riff(chunk("fmt ", 0xFFFFFFF1u, fmtBody()) + chunk("data", kData))}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(WavFiles, NonFilesAreNoClip) {
    EXPECT_LT(wavDurationSeconds(dir_.filePath(QStringLiteral("missing"))), 0);
    EXPECT_LT(wavDurationSeconds(dir_.path()), 0);
    EXPECT_LT(wavDurationSeconds(QDir(kResources).filePath(QStringLiteral("newPESTGraphic.jpg"))), 0);
    EXPECT_LT(wavDurationSeconds(QString()), 0);
}

// The walk over the chunks is bounded: a file made of thousands of tiny chunks before
// its format is no clip a sound would be made of, and is not walked to its end.
TEST_F(WavFiles, ManySmallChunksAreNoClip) {
    QByteArray chunks;
    for (int i = 0; i < 5000; ++i)
        chunks += chunk("junk", QByteArray(2, '\0'));
    EXPECT_LT(wavDurationSeconds(write(riff(chunks + chunk("fmt ", fmtBody()) + chunk("data", kData)))), 0);
}

// One change to one field of a canonical 44-byte header (16000 bytes a second, 1600 data
// bytes: 0.1 s), and the one answer each must give. Fields the length does not depend on
// leave it as it is; a damaged mark or format makes the file no clip.
struct HeaderCase {
    const char* name;
    int at;           // offset of the first byte changed
    QByteArray bytes; // what is written there
    int cut;          // the file is cut to this many bytes; -1 keeps it whole
    double expected;  // seconds, or -1 for "no playable clip"
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedHeader : public WavFiles, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ChangedHeader, GivesTheOneRightAnswer) {
    const HeaderCase& c = GetParam();
    QByteArray bytes = riff(chunk("fmt ", fmtBody()) + chunk("data", kData));
    ASSERT_EQ(bytes.size(), 44 + 1600);
    if (!c.bytes.isEmpty())
        bytes.replace(c.at, c.bytes.size(), c.bytes);
    if (c.cut >= 0)
        bytes.truncate(c.cut);
    const double seconds = wavDurationSeconds(write(bytes));
    if (c.expected < 0)
        EXPECT_LT(seconds, 0);
    else
        EXPECT_DOUBLE_EQ(seconds, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ChangedHeader,
    ::testing::Values(
        HeaderCase{"unchanged", 0, {}, -1, 0.1}, HeaderCase{"riffMark", 0, "RIFX", -1, -1},
        HeaderCase{"riffSizeIsNotRead", 4, le32(7), -1, 0.1}, HeaderCase{"waveMark", 8, "WAVf", -1, -1},
        // An unknown chunk is skipped: the data then comes without a format.
        HeaderCase{"formatMark", 12, "fmu ", -1, -1},
        HeaderCase{"formatSizePastTheEnd", 16, le32(0x7FFFFFF0u), -1, -1},
        HeaderCase{"formatTooShort", 16, le32(14), -1, -1}, HeaderCase{"floatSamples", 20, le16(3), -1, 0.1},
        HeaderCase{"compressedFormat", 20, le16(2), -1, -1},
        HeaderCase{"channelsAreNotRead", 22, le16(2), -1, 0.1},
        HeaderCase{"sampleRateIsNotRead", 24, le32(44100), -1, 0.1},
        HeaderCase{"byteRateHalved", 28, le32(8000), -1, 0.2},
        HeaderCase{"byteRateDoubled", 28, le32(32000), -1, 0.05},
        HeaderCase{"zeroByteRate", 28, le32(0), -1, -1},
        HeaderCase{"blockAlignIsNotRead", 32, le16(7), -1, 0.1},
        // An unknown chunk in the data's place is skipped: no data follows.
        HeaderCase{"dataMark", 36, "dat4", -1, -1}, HeaderCase{"dataSizeSmaller", 40, le32(800), -1, 0.05},
        HeaderCase{"dataSizePastTheEnd", 40, le32(0xFFFFFFF0u), -1, 0.1},
        HeaderCase{"cutInTheMarks", 0, {}, 10, -1}, HeaderCase{"cutInTheFormat", 0, {}, 30, -1},
        HeaderCase{"cutBeforeTheData", 0, {}, 40, -1}, HeaderCase{"cutInTheData", 0, {}, 44 + 400, 0.025}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// --- the SDL_mixer sound ---------------------------------------------------------------

class MixerSound : public WavFiles {
  protected:
    void SetUp() override {
        ticks::setClock([this] { return now_; });
    }
    void TearDown() override { ticks::setClock({}); }
    // A silent clip of 16-bit mono samples at 22050 Hz.
    QString clip(double seconds) {
        const auto bytes = static_cast<quint32>(seconds * 22050) * 2;
        return write(riff(chunk("fmt ", le16(1) + le16(1) + le32(22050) + le32(44100) + le16(2) + le16(16)) +
                          chunk("data", QByteArray(static_cast<int>(bytes), '\0'))));
    }
    double now_ = 1000.0;
};

TEST_F(MixerSound, OpensOnlyPlayableFiles) {
    EXPECT_EQ(loadSound(QDir(kResources).filePath(QStringLiteral("missing"))), nullptr);
    EXPECT_EQ(loadSound(QDir(kResources).filePath(QStringLiteral("newPESTGraphic.jpg"))), nullptr);
    EXPECT_NE(loadSound(QDir(kResources).filePath(QStringLiteral("s7"))), nullptr);
    // A header that passes the length test, with a format that SDL refuses: no channels.
    const QString noChannels =
        write(riff(chunk("fmt ", le16(1) + le16(0) + le32(22050) + le32(44100) + le16(2) + le16(16)) +
                   chunk("data", QByteArray(4410, '\0'))));
    ASSERT_GE(wavDurationSeconds(noChannels), 0);
    EXPECT_EQ(loadSound(noChannels), nullptr);
}

// Playing ends when the mixer has mixed the clip, while the clock stands still.
TEST_F(MixerSound, PlayingFollowsTheMixerNotTheClock) {
    std::unique_ptr<Sound> sound = loadSound(QDir(kResources).filePath(QStringLiteral("Click")));
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->isPlaying());
    for (int round = 0; round < 2; ++round) {
        sound->play();
        EXPECT_TRUE(sound->isPlaying()) << round;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sound->isPlaying(); }, 30000)) << round;
    }
}

// Played again while it plays, the clip starts over and plays on: the end of the
// earlier play, which the mixer reports too, does not end the new one.
TEST_F(MixerSound, PlayedAgainItPlaysOn) {
    std::unique_ptr<Sound> sound = loadSound(clip(30));
    ASSERT_NE(sound, nullptr);
    sound->play();
    sound->play();
    EXPECT_TRUE(sound->isPlaying());
}

// An output that takes no more samples must not hold a clip for ever: a second past
// its length on the clock, it has ended, whatever the mixer says.
TEST_F(MixerSound, EndsASecondPastItsLengthAtTheLatest) {
    std::unique_ptr<Sound> sound = loadSound(clip(30));
    ASSERT_NE(sound, nullptr);
    sound->play();
    now_ += 31 * 60 - 0.5;
    EXPECT_TRUE(sound->isPlaying());
    now_ += 1;
    EXPECT_FALSE(sound->isPlaying());
}

// A sound that takes over the channel of one that was freed while it played starts
// out not playing.
TEST_F(MixerSound, ANewSoundStartsIdleOnAFreedChannel) {
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<Sound> sound = loadSound(clip(30));
        ASSERT_NE(sound, nullptr);
        EXPECT_FALSE(sound->isPlaying()) << i;
        sound->play();
        sound->play();
        EXPECT_TRUE(sound->isPlaying()) << i;
    }
}

// Opening the output leaves SIGINT and SIGTERM to the program: they still end it.
TEST_F(MixerSound, LeavesTheStopSignalsAlone) {
    ASSERT_NE(loadSound(QDir(kResources).filePath(QStringLiteral("s1"))), nullptr);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

TEST_F(MixerSound, VolumeStaysWithinZeroToHundred) {
    std::unique_ptr<Sound> sound = loadSound(QDir(kResources).filePath(QStringLiteral("Click")));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->volume(), 100);
    const int cases[][2] = {{55, 55}, {0, 0}, {100, 100}, {150, 100}, {-5, 0}, {1, 1}};
    for (const auto& c : cases) {
        sound->setVolume(c[0]);
        EXPECT_EQ(sound->volume(), c[1]) << c[0];
    }
}

// --- opening the output within a bound -------------------------------------------------

TEST(OpenWithin, TellsWhatTheOpeningSaid) {
    const OpenAttempt opened = openWithin([](std::string*) { return true; }, std::chrono::minutes(10));
    EXPECT_EQ(opened.result, OpenAttempt::Result::Opened);
    const OpenAttempt failed = openWithin(
        [](std::string* why) {
            *why = "Connection refused";
            return false;
        },
        std::chrono::minutes(10));
    EXPECT_EQ(failed.result, OpenAttempt::Result::Failed);
    EXPECT_EQ(failed.why, "Connection refused");
}

// An opening that hangs (an audio server that takes the connection and never answers)
// is given up on; when it ends later, after the caller and everything it had are gone,
// nothing of that end reaches anyone.
TEST(OpenWithin, GivesUpOnAnOpeningThatHangs) {
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        bool finished = false;
    };
    auto gate = std::make_shared<Gate>();
    {
        const OpenAttempt attempt = openWithin(
            [gate](std::string* why) {
                std::unique_lock<std::mutex> hold(gate->lock);
                gate->changed.wait(hold, [&] { return gate->open; });
                *why = "answered at last";
                gate->finished = true;
                gate->changed.notify_all();
                return true;
            },
            std::chrono::milliseconds(50));
        EXPECT_EQ(attempt.result, OpenAttempt::Result::TimedOut);
        EXPECT_EQ(attempt.why, "");
    }
    std::unique_lock<std::mutex> hold(gate->lock);
    gate->open = true;
    gate->changed.notify_all();
    EXPECT_TRUE(gate->changed.wait_for(hold, std::chrono::minutes(1), [&] { return gate->finished; }));
}

} // namespace
