#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

// What zbarimg (Debian's zbar-tools) reads in the picture: the text of its codes, one a line.
inline QString zbarRead(const QImage& image, const QString& png)
{
    if (!image.save(png)) {
        return QStringLiteral("(the picture could not be saved)");
    }
    // Standard output alone: zbarimg may complain of a missing D-Bus on standard error.
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), png });
    zbar.waitForFinished();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// A code drawn in a terminal's block characters ("▀", "▄", "█", blank) back into a picture, 8 pixels a module.
inline QImage imageOfTerminalCode(const QStringList& lines)
{
    int width = 0;
    for (const QString& line : lines) {
        width = std::max(width, int(line.size()));
    }
    QImage image(width * 8, int(lines.size()) * 16, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int row = 0; row < lines.size(); ++row) {
        for (int column = 0; column < lines.at(row).size(); ++column) {
            const QChar c = lines.at(row).at(column);
            const bool top = c == QChar(0x2588) || c == QChar(0x2580);
            const bool bottom = c == QChar(0x2588) || c == QChar(0x2584);
            for (int half = 0; half < 2; ++half) {
                if (!(half == 0 ? top : bottom)) {
                    continue;
                }
                for (int y = 0; y < 8; ++y) {
                    std::fill_n(image.scanLine(row * 16 + half * 8 + y) + column * 8, 8, uchar(0));
                }
            }
        }
    }
    return image;
}
