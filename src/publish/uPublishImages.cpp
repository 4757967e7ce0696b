// Launcher icon and background: the chosen pictures become the template's PNG files.
#include "uBuildChecks.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>

namespace {
// Blanks and control characters around a setting do not make it a choice.
bool isChosen(const QString& setting)
{
    for (const QChar c : setting) {
        if (c.unicode() > u' ') {
            return true;
        }
    }
    return false;
}

bool writePng(const QImage& image, const QString& destination)
{
    if (image.isNull()) {
        return false;
    }
    // Written aside and renamed, so that a failed write never leaves half a picture under the final name.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Qt's readers only (libpng, libjpeg, giflib behind them): pictures come from other people's packages.
bool convertWithQt(const QString& source, const QString& destination)
{
    QImageReader reader(source);
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        RaiseMessage(msgNotAPicture, { source });
    }
    return writePng(image, destination);
}

} // namespace

void TPublish::ApplyLauncherImages(const QString& workFolder)
{
    const QString folder = AddBackslash(workFolder) + QStringLiteral("res/drawable/");
    const struct
    {
        QString setting;
        QString fileName;
    } pictures[] = {
        { CurrentUser->applicationIcon(), QStringLiteral("icon.png") },
        { CurrentUser->backgroundImage(), QStringLiteral("background.png") },
    };
    for (const auto& picture : pictures) {
        if (!isChosen(picture.setting)) {
            continue;
        }
        const QString destination = folder + picture.fileName;
        errno = 0;
        if (!ConvertImageToPng(picture.setting, destination)) {
            RaiseMessage(msgPictureWriteFailed, { picture.setting, destination, errno });
        }
    }
}

bool TPublish::ConvertImageToPng(const QString& source, const QString& destination)
{
    // The decoding below refuses what does not decode; the header is all that needs a look first.
    CheckPictureHeader(source);
    if (source.compare(destination, Qt::CaseInsensitive) == 0) {
        return true;
    }
    return convertWithQt(source, destination);
}
