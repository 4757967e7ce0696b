#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/stat.h>
#include <sys/types.h>

// Which file a build saw at a path and how it stood: a file replaced, or written to, since then differs.
struct TFileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    // Nanoseconds since the epoch.
    qint64 modified = 0;

    bool operator==(const TFileIdentity& other) const = default;
};

TFileIdentity FileIdentityOf(const struct stat& status);

// Whether the regular file status (links followed) describes lies on one of the kernel's file systems (under
// /proc, /sys or /dev), whose files tell no true size and may carry secrets, such as /proc/self/environ.
bool IsKernelFile(const QString& path, const struct stat& status);

// An input of the build opened once, without blocking, and judged by what was opened: a regular file on none of
// the kernel's file systems, and, when expected is given, still the file the build's checks saw. Every read of
// it then goes to this descriptor, so that a file swapped afterwards for a link, a pipe or another file never
// reaches the app. Raises msgFileMissing, msgFileUnreadable, msgNotARegularFile or msgInputChanged.
class TInputFile
{
public:
    explicit TInputFile(const QString& path, const TFileIdentity* expected = nullptr);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }
    // As the file stood when it was opened.
    const TFileIdentity& identity() const { return m_identity; }
    qint64 size() const { return m_identity.size; }

    // Raises msgInputChanged when the file was written to since it was opened.
    void checkUnchanged() const;

    // Up to size bytes from offset into buffer; fewer at the end, -1 on an error (errno tells).
    qint64 readAt(char* buffer, qint64 size, qint64 offset) const;

private:
    QString m_path;
    int m_fd = -1;
    TFileIdentity m_identity;
};
