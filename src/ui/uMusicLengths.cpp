#include "uMusicLengths.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {
// A file the player says nothing about in this time is taken as unreadable.
constexpr int AnswerMilliseconds = 10000;
} // namespace

TMusicLengths::TMusicLengths(QObject* parent)
    : QObject(parent)
    , m_player(new QMediaPlayer(this))
    , m_timeout(new QTimer(this))
{
    m_player->setObjectName(QStringLiteral("mpLengths"));
    // Without an output the player's pipeline fails before it tells the length; a silent one is never heard, as
    // nothing is played.
    auto* output = new QAudioOutput(m_player);
    output->setMuted(true);
    m_player->setAudioOutput(output);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(AnswerMilliseconds);
    connect(m_timeout, &QTimer::timeout, this, [this] { finish(Unreadable); });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (!m_current.isEmpty() && duration > 0) {
            finish(duration);
        }
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (m_current.isEmpty()) {
            return;
        }
        if (status == QMediaPlayer::InvalidMedia) {
            finish(Unreadable);
        } else if (status == QMediaPlayer::LoadedMedia) {
            finish(m_player->duration() > 0 ? m_player->duration() : Unreadable);
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] {
        if (!m_current.isEmpty()) {
            finish(Unreadable);
        }
    });
}

qint64 TMusicLengths::length(const QString& path)
{
    const auto known = m_known.constFind(path);
    if (known != m_known.constEnd()) {
        return *known;
    }
    if (path != m_current && !m_queue.contains(path)) {
        m_queue.append(path);
        if (m_current.isEmpty()) {
            // After the caller's work, so that a list filled at once is asked about in one go.
            QTimer::singleShot(0, this, [this] { next(); });
        }
    }
    return Unknown;
}

void TMusicLengths::next()
{
    if (!m_current.isEmpty()) {
        return;
    }
    if (m_queue.isEmpty()) {
        // The player lets go of the last file.
        m_player->setSource(QUrl());
        return;
    }
    m_current = m_queue.takeFirst();
    m_timeout->start();
    m_player->setSource(QUrl::fromLocalFile(m_current));
}

void TMusicLengths::finish(qint64 milliseconds)
{
    const QString path = std::exchange(m_current, QString());
    m_timeout->stop();
    m_known.insert(path, milliseconds);
    emit found(path, milliseconds);
    // Not from within the player's own signal: the next file is set once it has returned.
    QTimer::singleShot(0, this, [this] { next(); });
}

QString PlayTimeText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    const QString secondsPart = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600) {
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(secondsPart);
    }
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secondsPart);
}
