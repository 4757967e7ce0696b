#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QMediaPlayer;
class QTimer;

// How long music files play, found one at a time in the background by a media player of its own, so that a long
// list never holds up the window. Each file is asked about once; what it answered is kept.
class TMusicLengths : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 Unknown = -1;
    static constexpr qint64 Unreadable = -2;

    explicit TMusicLengths(QObject* parent = nullptr);

    // The length in milliseconds; Unknown while it is being found (found() tells it then), Unreadable when the
    // player could not tell.
    qint64 length(const QString& path);
    // Whether lengths are still being found.
    bool busy() const { return !m_current.isEmpty() || !m_queue.isEmpty(); }

signals:
    void found(const QString& path, qint64 milliseconds);

private:
    void next();
    void finish(qint64 milliseconds);

    QMediaPlayer* m_player;
    QTimer* m_timeout;
    QStringList m_queue;
    QString m_current;
    QHash<QString, qint64> m_known;
};

// "3:07", or "1:02:05" from an hour on.
QString PlayTimeText(qint64 milliseconds);
