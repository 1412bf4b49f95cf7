// The one small interface through which the tool plays sounds, so that tests can
// listen with a fake and the real tool plays through Qt Multimedia.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class Sound {
  public:
    virtual ~Sound() = default;
    virtual void play() = 0;
    // True while the clip sounds, false soon after it has ended.
    virtual bool isPlaying() const = 0;
    // 0 to 100.
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;
};

// Opens a sound file; returns nullptr when the file is missing or not a sound.
using SoundLoader = std::function<std::unique_ptr<Sound>(const QString& path)>;

// Length of a WAV clip in seconds from its header (its data bytes over the format's
// byte rate; a data chunk cut short counts what the file holds), or a negative value
// when the file is not a WAV that can be played: not RIFF/WAVE, no usable format
// chunk before the data, a compressed format, or a chunk that runs past the end.
double wavDurationSeconds(const QString& path);

// Plays a WAV file through QSoundEffect. Qt's own playing flag lags a second or more
// behind a real audio server and never clears without one, so whether the clip is
// playing is decided from its duration since play() started it, on the tick clock.
std::unique_ptr<Sound> loadQtSound(const QString& path);
