// Launcher icon and background: the chosen pictures become the template's PNG files, the icon one per density.
#include "uBuildChecks.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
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

// The launcher icon's side in pixels in a density folder of the template (mipmap-xhdpi-v4: 96): 48
// density-independent pixels; 0 for a folder of no known density.
int launcherSide(const QString& folder)
{
    static const QRegularExpression density(QStringLiteral("^mipmap-([a-z]+dpi)(-v\\d+)?$"));
    static const QMap<QString, int> sides {
        { QStringLiteral("ldpi"), 36 },     { QStringLiteral("mdpi"), 48 },  { QStringLiteral("tvdpi"), 64 },
        { QStringLiteral("hdpi"), 72 },     { QStringLiteral("xhdpi"), 96 }, { QStringLiteral("xxhdpi"), 144 },
        { QStringLiteral("xxxhdpi"), 192 },
    };
    const QRegularExpressionMatch match = density.match(folder);
    return match.hasMatch() ? sides.value(match.captured(1)) : 0;
}

// The picture scaled to fit a square of side pixels, keeping its proportions, centred on transparency:
// launchers show a square icon, and a stretched or small one looks wrong there.
QImage squareIcon(const QImage& picture, int side)
{
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const QImage scaled = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    painter.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

// Writes the launcher icon into every density folder the template declares it in, res/mipmap-*/icon.png.
void applyLauncherIcon(const QString& source, const QString& res)
{
    const QImage picture = ReadPictureFile(source);
    for (const QString& folder :
         QDir(res).entryList({ QStringLiteral("mipmap-*") }, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString destination = res + folder + QStringLiteral("/icon.png");
        if (!QFileInfo(destination).isFile()) {
            continue;
        }
        const int side = launcherSide(folder);
        errno = 0;
        if (side <= 0 || !writePng(squareIcon(picture, side), destination)) {
            RaiseMessage(msgPictureWriteFailed, { source, destination, errno });
        }
    }
}

} // namespace

void TPublish::ApplyLauncherImages(const QString& workFolder)
{
    const QString res = AddBackslash(workFolder) + QStringLiteral("res/");
    const QString icon = CurrentUser->applicationIcon();
    if (isChosen(icon)) {
        applyLauncherIcon(icon, res);
    }
    const QString background = CurrentUser->backgroundImage();
    if (isChosen(background)) {
        const QString destination = res + QStringLiteral("drawable/background.png");
        errno = 0;
        if (!ConvertImageToPng(background, destination)) {
            RaiseMessage(msgPictureWriteFailed, { background, destination, errno });
        }
    }
}

bool TPublish::ConvertImageToPng(const QString& source, const QString& destination)
{
    // Qt's readers only (libpng, libjpeg, giflib behind them): pictures come from other people's packages.
    const QImage picture = ReadPictureFile(source);
    if (source.compare(destination, Qt::CaseInsensitive) == 0) {
        return true;
    }
    return writePng(picture, destination);
}
