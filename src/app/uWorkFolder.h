#pragma once

#include <QString>

#include <functional>

// A folder of the program's own passing work (a build, a keystore being made, a package being unpacked): made
// fresh (mode 0700), locked (flock on the folder itself) for as long as the object lives, and marked inside, so
// that a later run can tell one that a killed run left behind (RemoveStaleWorkFolders) from one in use. Removed
// with the object, unless released first.
class TWorkFolder
{
public:
    // Makes path, which must not exist yet; isValid() tells whether it was made.
    explicit TWorkFolder(const QString& path);
    // Makes a folder named prefix and six random letters in parent.
    TWorkFolder(const QString& parent, const QString& prefix);
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    bool isValid() const { return m_fd >= 0; }
    // With its trailing separator.
    const QString& path() const { return m_path; }
    // The system's error text when the folder could not be made.
    const QString& errorString() const { return m_error; }

    // The folder stays, without its mark, to become something of its own (renamed into place); its lock goes with
    // the object.
    void release();

private:
    bool make(const QString& path);

    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_released = false;
};

// Removes the folders in parent whose names satisfy matches, that this user made as TWorkFolders, and whose lock
// nobody holds any longer. Folders of others, unmarked ones and links stay; nothing is followed out of parent.
void RemoveStaleWorkFolders(const QString& parent, const std::function<bool(const QString& name)>& matches);
