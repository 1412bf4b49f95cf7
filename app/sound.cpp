#include "sound.h"

#include "ticks.h"

#include <QFile>
#include <QtEndian>

#include <SDL.h>
#include <SDL_mixer.h>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <system_error>
#include <thread>

double wavDurationSeconds(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return -1;
    quint32 byteRate = 0;
    bool haveFormat = false;
    // Walk the chunks; a bounded number of them, so that a damaged file cannot loop.
    for (int chunks = 0; chunks < 64; ++chunks) {
        const QByteArray ch = f.read(8);
        if (ch.size() < 8)
            return -1;
        const quint32 size = qFromLittleEndian<quint32>(ch.constData() + 4);
        // In 64 bits: a size near 4 GiB plus its pad byte must not wrap to 0.
        const qint64 padded = qint64(size) + (size & 1);
        const qint64 next = f.pos() + padded;
        if (next > f.size())
            return ch.startsWith("data") && haveFormat ? double(f.size() - f.pos()) / byteRate : -1;
        if (ch.startsWith("fmt ")) {
            const QByteArray fmt = f.read(qMin<quint32>(size, 64));
            if (fmt.size() < 16)
                return -1;
            // Integer PCM or IEEE float, also in the extensible layout, whose real
            // format is the first two bytes of its sub-format at offset 24. SDL would
            // decode some compressed formats too, but the tool's clips are plain.
            quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            if (tag == 0xFFFE) {
                if (fmt.size() < 40)
                    return -1;
                tag = qFromLittleEndian<quint16>(fmt.constData() + 24);
            }
            if (tag != 1 && tag != 3)
                return -1;
            byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
            haveFormat = byteRate > 0;
        } else if (ch.startsWith("data")) {
            if (!haveFormat)
                return -1;
            return static_cast<double>(size) / byteRate;
        }
        if (!f.seek(next))
            return -1;
    }
    return -1;
}

OpenAttempt openWithin(std::function<bool(std::string* why)> open, std::chrono::milliseconds bound) {
    // Shared with the thread, which may outlive this call and even the caller.
    struct Shared {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool opened = false;
        std::string why;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, open = std::move(open)] {
            std::string why;
            const bool opened = open(&why);
            const std::lock_guard<std::mutex> hold(shared->lock);
            shared->finished = true;
            shared->opened = opened;
            shared->why = std::move(why);
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        return {OpenAttempt::Result::Failed, std::string("no thread to open it on: ") + e.what()};
    }
    std::unique_lock<std::mutex> hold(shared->lock);
    if (!shared->done.wait_for(hold, bound, [&] { return shared->finished; }))
        return {OpenAttempt::Result::TimedOut, {}};
    return {shared->opened ? OpenAttempt::Result::Opened : OpenAttempt::Result::Failed, shared->why};
}

namespace {

// Each sound plays on a mixer channel of its own, so that a channel's end is that
// sound's end. The mixer calls channelFinished (on its audio thread while it mixes,
// or on the GUI thread when a channel is halted) once for every play that ends,
// however it ends: run out, halted, or replaced by the next play.
constexpr int kMaxChannels = 64;
std::array<std::atomic<unsigned>, kMaxChannels> gFinished{};

void SDLCALL channelFinished(int channel) {
    if (channel >= 0 && channel < kMaxChannels)
        gFinished[static_cast<std::size_t>(channel)].fetch_add(1, std::memory_order_release);
}

// alsa-lib prints every failed step of opening a device that is not there, a dozen
// lines on a machine without sound card; SDL tries ALSA when no audio server answers.
extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    // The library stays loaded: SDL opens this same one, and the handler must stay set.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(ignoreAlsaError);
}

struct Output {
    // GaveUp: the output did not open within the bound, and its opening may still be
    // under way on another thread; nothing of SDL's is touched from then on.
    enum class State { Untried, Open, None, GaveUp };
    State state = State::Untried;
    std::array<bool, kMaxChannels> taken{};
};

Output& output() {
    static Output o;
    return o;
}

// Runs on a thread of its own, which a hanging audio server may keep here for a
// minute; SDL's error text is the thread's own, so it is read here.
bool openMixer(std::string* why) {
    // 512 frames at 22050 Hz, 23 ms: the clips' own format, and a buffer short enough
    // that a click sounds with the key.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudioDevice(22050, AUDIO_S16SYS, 1, 512, nullptr, 0) != 0) {
        *why = SDL_GetError();
        return false;
    }
    return true;
}

Output::State openOutput() {
    // SDL would otherwise turn SIGINT and SIGTERM into events that nobody reads, and
    // the tool could no longer be stopped by them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "pest");
    quietAlsa();
    const OpenAttempt attempt = openWithin(openMixer, kAudioOpenBound);
    switch (attempt.result) {
    case OpenAttempt::Result::Opened:
        Mix_ChannelFinished(channelFinished);
        return Output::State::Open;
    case OpenAttempt::Result::Failed:
        std::fprintf(stderr, "pest: no sound output, the tool runs silently (%s)\n", attempt.why.c_str());
        return Output::State::None;
    case OpenAttempt::Result::TimedOut:
        break;
    }
    std::fprintf(
        stderr,
        "pest: no sound output, the tool runs silently (the audio server did not answer within %g s)\n",
        std::chrono::duration<double>(kAudioOpenBound).count());
    return Output::State::GaveUp;
}

Output::State outputState() {
    Output& o = output();
    if (o.state == Output::State::Untried)
        o.state = openOutput();
    return o.state;
}

int takeChannel() {
    Output& o = output();
    for (int c = 0; c < kMaxChannels; ++c) {
        if (o.taken[static_cast<std::size_t>(c)])
            continue;
        if (c >= Mix_AllocateChannels(-1) && Mix_AllocateChannels(c + 1) <= c)
            return -1;
        o.taken[static_cast<std::size_t>(c)] = true;
        return c;
    }
    return -1;
}

class MixerSound final : public Sound {
  public:
    MixerSound(Mix_Chunk* chunk, int channel, double seconds)
        : chunk_(chunk), channel_(channel), limitTicks_((seconds + 1.0) * 60.0),
          ended_(gFinished[static_cast<std::size_t>(channel)].load(std::memory_order_acquire)) {}
    ~MixerSound() override {
        Mix_HaltChannel(channel_);
        Mix_FreeChunk(chunk_);
        output().taken[static_cast<std::size_t>(channel_)] = false;
    }
    MixerSound(const MixerSound&) = delete;
    MixerSound& operator=(const MixerSound&) = delete;

    void play() override {
        // An earlier play of this clip ends here, so that the channel is idle while its
        // volume changes: the mixer reads a playing channel's volume on its own thread.
        Mix_HaltChannel(channel_);
        Mix_Volume(channel_, (volume_ * MIX_MAX_VOLUME + 50) / 100);
        if (Mix_PlayChannel(channel_, chunk_, 0) == channel_) {
            ++plays_;
            startedAt_ = ticks::now();
        }
    }
    bool isPlaying() const override {
        // Unsigned: the counts may wrap, their difference does not.
        const unsigned ended =
            gFinished[static_cast<std::size_t>(channel_)].load(std::memory_order_acquire) - ended_;
        return ended < plays_ && ticks::now() - startedAt_ < limitTicks_;
    }
    void setVolume(int volume) override { volume_ = qBound(0, volume, 100); }
    int volume() const override { return volume_; }

  private:
    Mix_Chunk* chunk_;
    int channel_;
    double limitTicks_;
    unsigned ended_; // the channel's count of ended plays before this sound had it
    unsigned plays_ = 0;
    double startedAt_ = 0;
    int volume_ = 100;
};

// A playable clip with no output to play it on.
class SilentSound final : public Sound {
  public:
    void play() override {}
    bool isPlaying() const override { return false; }
    void setVolume(int volume) override { volume_ = qBound(0, volume, 100); }
    int volume() const override { return volume_; }

  private:
    int volume_ = 100;
};

} // namespace

std::unique_ptr<Sound> loadSound(const QString& path) {
    const double seconds = wavDurationSeconds(path);
    if (seconds < 0)
        return nullptr;
    const QByteArray file = QFile::encodeName(path);
    switch (outputState()) {
    case Output::State::Open:
        break;
    case Output::State::GaveUp:
        return std::make_unique<SilentSound>();
    default: {
        // The same test as with an output: whether SDL can decode the clip.
        SDL_AudioSpec spec;
        Uint8* samples = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(file.constData(), &spec, &samples, &length))
            return nullptr;
        SDL_FreeWAV(samples);
        return std::make_unique<SilentSound>();
    }
    }
    // The header test above keeps anything but a WAV away from the mixer, which would
    // otherwise take other formats too.
    Mix_Chunk* chunk = Mix_LoadWAV(file.constData());
    if (!chunk)
        return nullptr;
    const int channel = takeChannel();
    if (channel < 0) {
        Mix_FreeChunk(chunk);
        return nullptr;
    }
    return std::make_unique<MixerSound>(chunk, channel, seconds);
}
