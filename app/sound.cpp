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
        if (ch.startsWith("fmt ")) {
            const QByteArray fmt = f.read(qMin<quint32>(size, 64));
            if (fmt.size() < 16)
                return -1;
            byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
            haveFormat = byteRate > 0;
            if (size > 64 && !f.seek(f.pos() + (size - 64)))
                return -1;
        } else if (ch.startsWith("data")) {
            if (!haveFormat)
                return -1;
            const qint64 available = f.size() - f.pos();
            const qint64 bytes = qMin<qint64>(size, available);
            return static_cast<double>(bytes) / byteRate;
        } else if (!f.seek(f.pos() + size + (size & 1))) {
            return -1;
        }
        if (size & 1 && ch.startsWith("fmt "))
            f.seek(f.pos() + 1);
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
    bool isPlaying() const override {
        return started_ && ticks::now() - startedAt_ < durationTicks_;
    }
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
