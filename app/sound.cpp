#include "sound.h"

#include "ticks.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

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
            // Integer PCM, IEEE float, or either of them in the extensible layout:
            // what QSoundEffect plays. A compressed clip would never sound.
            const quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            if (tag != 1 && tag != 3 && tag != 0xFFFE)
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

namespace {
class QtSound final : public Sound {
  public:
    QtSound(const QString& path, double seconds) : durationTicks_(seconds * 60.0) {
        effect_.setSource(QUrl::fromLocalFile(path));
    }
    void play() override {
        effect_.play();
        startedAt_ = ticks::now();
        started_ = true;
    }
    bool isPlaying() const override { return started_ && ticks::now() - startedAt_ < durationTicks_; }
    void setVolume(int volume) override {
        volume_ = qBound(0, volume, 100);
        effect_.setVolume(volume_ / 100.0);
    }
    int volume() const override { return volume_; }

  private:
    QSoundEffect effect_;
    double durationTicks_;
    double startedAt_ = 0;
    bool started_ = false;
    int volume_ = 100;
};
} // namespace

std::unique_ptr<Sound> loadQtSound(const QString& path) {
    const double seconds = wavDurationSeconds(path);
    if (seconds < 0)
        return nullptr;
    return std::make_unique<QtSound>(path, seconds);
}
