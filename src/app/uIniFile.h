#pragma once

#include <QHash>
#include <QString>

// Reads an INI file as the classic profile reader does: section and key regardless of case, the first of
// repeated names wins, blanks around a value dropped, a pair of matching quotes dropped, at most 2047
// characters of a value. UTF-8 (with or without a byte-order mark) or UTF-16 with a mark.
class TIniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    explicit TIniFile(const QString& fileName);

    bool exists() const { return m_exists; }
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    bool ValueExists(const QString& section, const QString& key) const;

private:
    bool m_exists = false;
    QHash<QString, QHash<QString, QString>> m_sections;
};
