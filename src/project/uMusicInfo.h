#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One music of a project: the audio file, the name the built app shows, and an optional icon picture
// (empty: the default music icon is used). Values are stored as given, without any check.
class TMusicInfo
{
public:
    TMusicInfo() = default;
    TMusicInfo(const QString& musicFile, const QString& musicName, const QString& musicIcon);

    // Takes over the three texts of origInfo; the two entries stay independent.
    void Copy(const TMusicInfo& origInfo);

    const QString& MusicFile() const { return m_musicFile; }
    void setMusicFile(const QString& value) { m_musicFile = value; }
    const QString& MusicIcon() const { return m_musicIcon; }
    void setMusicIcon(const QString& value) { m_musicIcon = value; }
    const QString& MusicName() const { return m_musicName; }
    void setMusicName(const QString& value) { m_musicName = value; }

private:
    QString m_musicFile;
    QString m_musicIcon;
    QString m_musicName;
};

// References to entries that someone else owns, in list order.
using TMusicInfoList = QList<TMusicInfo*>;

// The ordered music list. The pool owns its entries and releases them on Clear and on destruction.
class TMusicInfoPool
{
public:
    TMusicInfoPool() = default;
    ~TMusicInfoPool();
    TMusicInfoPool(const TMusicInfoPool&) = delete;
    TMusicInfoPool& operator=(const TMusicInfoPool&) = delete;

    // Appends musicInfo; the pool takes ownership (it must not be in the pool already).
    void put(TMusicInfo* musicInfo);
    void put(std::unique_ptr<TMusicInfo> musicInfo);
    // Appends a new entry with these values.
    void put(const QString& musicFile, const QString& musicName, const QString& musicIcon);

    // Releases every entry; references handed out by list() become invalid.
    void Clear();

    // A snapshot of the entries in order: entries put later do not appear in it. The references stay owned by
    // the pool and are valid until the next Clear or the pool's destruction.
    TMusicInfoList list() const;

private:
    std::vector<std::unique_ptr<TMusicInfo>> m_musicInfos;
};
