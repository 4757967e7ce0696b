/*
 * Parses the whole file once, at construction, into a hash of lowered section names holding hashes
 * of lowered keys, so ReadString and ValueExists only look names up. A file that cannot be opened
 * leaves the hash empty and exists() false, and every read then answers its default.
 */
#include "uIniFile.h"

#include "uGlobal.h"

#include <QFile>

TIniFile::TIniFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    m_exists = true;
    const QString text = DecodeTextWithBom(file.readAll());
    QHash<QString, QString>* section = nullptr;
    QString sectionName;
    // Trimming each line also drops the carriage return of a CRLF file.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // For "[Main]" close is 5 and mid(1, 4) gives "main"; without a closing bracket the
            // rest of the line is the name. A repeated section reuses its hash, so the first value
            // of a key still wins.
            sectionName = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString().toLower();
            section = &m_sections[sectionName];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Pairs before the first section, and lines without '=', are skipped.
        if (section == nullptr || equals < 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed().toString().toLower();
        if (section->contains(key)) {
            continue;
        }
        QStringView value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        }
        section->insert(key, value.left(MaxValueLength).toString());
    }
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const auto found = m_sections.constFind(section.toLower());
    if (found == m_sections.constEnd()) {
        return defaultValue;
    }
    return found->value(key.trimmed().toLower(), defaultValue);
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const auto found = m_sections.constFind(section.toLower());
    return found != m_sections.constEnd() && found->contains(key.trimmed().toLower());
}
