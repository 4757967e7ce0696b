/*
 * Keeps the entries of a project's music list. Each TMusicInfo holds three texts, and
 * TMusicInfoPool owns the entries through unique pointers, handing out plain pointers in list
 * order. Every put overload appends.
 */
#include "uMusicInfo.h"

TMusicInfo::TMusicInfo(const QString& musicFile, const QString& musicName, const QString& musicIcon)
    : m_musicFile(musicFile)
    , m_musicIcon(musicIcon)
    , m_musicName(musicName)
{
}

void TMusicInfo::Copy(const TMusicInfo& origInfo)
{
    m_musicFile = origInfo.m_musicFile;
    m_musicName = origInfo.m_musicName;
    m_musicIcon = origInfo.m_musicIcon;
}

TMusicInfoPool::~TMusicInfoPool()
{
    Clear();
}

void TMusicInfoPool::put(TMusicInfo* musicInfo)
{
    // The raw pointer is wrapped in a unique_ptr here, so the pool deletes it on Clear or
    // destruction.
    m_musicInfos.emplace_back(musicInfo);
}

void TMusicInfoPool::put(std::unique_ptr<TMusicInfo> musicInfo)
{
    m_musicInfos.push_back(std::move(musicInfo));
}

void TMusicInfoPool::put(const QString& musicFile, const QString& musicName, const QString& musicIcon)
{
    m_musicInfos.push_back(std::make_unique<TMusicInfo>(musicFile, musicName, musicIcon));
}

void TMusicInfoPool::Clear()
{
    m_musicInfos.clear();
}

TMusicInfoList TMusicInfoPool::list() const
{
    TMusicInfoList result;
    result.reserve(qsizetype(m_musicInfos.size()));
    for (const auto& musicInfo : m_musicInfos) {
        result.append(musicInfo.get());
    }
    return result;
}
