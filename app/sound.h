// The one small interface through which the tool plays sounds, so that tests can
// listen with a fake and the real tool plays through SDL_mixer. Every call is made on
// the GUI thread; the mixer's own audio thread never calls into a Sound.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class Sound {
  public:
    virtual ~Sound() = default;
    virtual void play() = 0;
    // True from play() on while the clip sounds, false once it has ended.
    virtual bool isPlaying() const = 0;
    // 0 to 100, applied from the next play() on.
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;
};

// Opens a sound file; returns nullptr when the file is missing or not a sound.
using SoundLoader = std::function<std::unique_ptr<Sound>(const QString& path)>;

// Length of a WAV clip in seconds from its header (its data bytes over the format's
// byte rate; a data chunk cut short counts what the file holds), or a negative value
// when the file is not a WAV that can be played: not RIFF/WAVE, no usable format
// chunk before the data, a compressed format (integer PCM and IEEE float only, also
// in the extensible layout), or a chunk that runs past the end.
double wavDurationSeconds(const QString& path);

// How a bounded attempt to open something ended.
struct OpenAttempt {
    enum class Result { Opened, Failed, TimedOut };
    Result result = Result::Failed;
    std::string why; // the reason of a failure, as `open` gave it
};

// Runs `open` on a thread of its own and waits for it `bound` at most. `open` returns
// whether it opened, and sets its reason when it did not. Past the bound the thread
// is left to finish or hang on its own, and whatever it does then is never reported:
// the caller has given up and must not use what it opens.
OpenAttempt openWithin(std::function<bool(std::string* why)> open, std::chrono::milliseconds bound);

// Longest wait for the audio output to open. A server that answers at all opens it
// in tens of milliseconds; one that hangs would otherwise hold the window back for a
// minute, until its client library gives up.
constexpr std::chrono::milliseconds kAudioOpenBound{1500};

// Opens a WAV file for playing through SDL_mixer; nullptr when the file is missing or
// is no WAV that wavDurationSeconds() and SDL both accept.
//
// The first load opens the audio output (the platform's audio server: PulseAudio, or
// PipeWire through its PulseAudio interface) once for the process, waiting
// kAudioOpenBound at most. When there is no output, or it did not open within the
// bound, one line on standard error says so and every sound is silent: it plays
// nothing and is never playing. After a wait that ran out the mixer is never called
// again, as the thread that opens it may still be inside SDL; a clip then counts as
// playable by its header alone.
//
// A clip is playing from play() until the mixer has mixed its last sample, which the
// mixer reports itself. Every later sound is mixed into the same stream behind that
// sample, so no sound started after that moment can be heard over this one, whatever
// the output's latency. An output that stops taking samples (its server hangs) would
// keep the clip unfinished for ever; a clip is therefore taken as ended once a second
// more than its length has passed since play(), on the tick clock.
//
// The output is never closed: closing it waits for SDL's audio thread, which may be
// blocked on a server that does not answer, and the program's end must not wait.
std::unique_ptr<Sound> loadSound(const QString& path);
