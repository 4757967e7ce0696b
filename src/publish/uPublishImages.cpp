// Launcher icon and background: the chosen pictures become the template's PNG files.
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

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_DEPRECATION_WARNINGS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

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

bool convertWithQt(const QString& source, const QString& destination)
{
    QImageReader reader(source);
    reader.setAutoTransform(false);
    return writePng(reader.read(), destination);
}

bool convertWithStb(const QString& source, const QString& destination)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    const QByteArray path = QFile::encodeName(source);
    stbi_uc* pixels = stbi_load(path.constData(), &width, &height, &channels, STBI_rgb_alpha);
    if (pixels == nullptr) {
        return false;
    }
    const QImage view(pixels, width, height, width * 4, QImage::Format_RGBA8888);
    // Fully opaque pictures are written without an alpha channel.
    const QImage image = channels == 1 || channels == 3 ? view.convertToFormat(QImage::Format_RGB888) : view.copy();
    stbi_image_free(pixels);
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
    if (!QFileInfo::exists(source)) {
        RaiseMessage(msgFileMissing, { source });
    }
    if (source.compare(destination, Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (convertWithQt(source, destination) || convertWithStb(source, destination)) {
        return true;
    }
    const int error = CopyFileReplacing(source, destination);
    errno = error;
    return error == 0;
}
