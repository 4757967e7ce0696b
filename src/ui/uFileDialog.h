#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

// Every open, save and folder dialog of the program goes through here (in the manner of KeePassXC's
// FileDialog), so that tests can answer it. Filters are given in the "Description|*.a;*.b|..." form of the
// program's texts. On the offscreen platform a dialog with no answer set ends the program at once.
class FileDialog
{
public:
    enum Kind
    {
        OpenFile,
        OpenFiles,
        SaveFile,
        Directory
    };

    // What the last dialog was asked to show.
    struct Request
    {
        Kind kind = OpenFile;
        QString caption;
        QString directory;
        QString filter; // Qt's form
        QString defaultSuffix;
    };

    // Each answers an empty text (or list) when the user cancels.
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter = QString());
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                        const QString& filter = QString());
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter = QString(), const QString& defaultSuffix = QString());
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory);

    // Test seam: the next file dialog answers this without showing (an empty name: the user cancels).
    static void setNextFileName(const QString& fileName);
    static void setNextFileNames(const QStringList& fileNames);
    // Test seam: the next folder dialog answers this (empty: the user cancels).
    static void setNextDirectory(const QString& directory);
    static Request lastRequest();
    // Answers set but not used yet.
    static bool hasPendingAnswer();

    // "Android app file(*.apk)|*.apk" -> "Android app file(*.apk) (*.apk)".
    static QString qtFilter(const QString& filter);

    // The kinds of picture the build takes, for every dialog that chooses an icon or a background.
    static const QString PictureFilter;
};
