/*
 * Encodes the text with qrencode at level M and keeps one dark-or-light flag per module in a
 * square grid stored row by row. It then draws that grid as a grayscale picture or as terminal
 * text. dark() answers false outside the grid, so both drawings get their light quiet zone without
 * storing it.
 */
#include "uQrCode.h"

#include "uLanguage.h"
#include "uMessages.h"

#include <qrencode.h>

#include <memory>

TQrCode::TQrCode(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Level M still reads when a screen's glare or a moiré hides part of the code.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    // The code is null when qrencode cannot encode the text, for example when it is too long for
    // any QR version.
    if (!code) {
        RaiseMessage(msgQrTooLong, { text });
    }
    m_size = code->width;
    m_modules.resize(static_cast<std::size_t>(m_size) * static_cast<std::size_t>(m_size));
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        // Bit 0 of each qrencode byte is the module's colour; the other bits hold qrencode's own
        // flags.
        m_modules[i] = (code->data[i] & 1) != 0;
    }
}

bool TQrCode::dark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_size || y >= m_size) {
        return false;
    }
    return m_modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size) + static_cast<std::size_t>(x)];
}

QImage TQrCode::toImage(int module) const
{
    // A 21-module code at 4 pixels a module gives (21 + 2 * 4) * 4 = 116 pixels a side.
    const int side = (m_size + 2 * QuietZone) * module;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (!dark(x, y)) {
                continue;
            }
            for (int row = 0; row < module; ++row) {
                uchar* line = image.scanLine((y + QuietZone) * module + row);
                std::fill_n(line + (x + QuietZone) * module, module, uchar(0));
            }
        }
    }
    return image;
}

QString TQrCode::toText(bool colours) const
{
    const int first = -QuietZone;
    const int end = m_size + QuietZone;
    QString text;
    for (int y = first; y < end; y += 2) {
        if (colours) {
            text += QStringLiteral("\x1b[30;47m");
        }
        for (int x = first; x < end; ++x) {
            const bool top = dark(x, y);
            // The code spans an odd number of rows, so the last line has no lower row. For 21
            // modules that is y from -4 to 24: at y = 24, y + 1 equals end and the lower half
            // stays light.
            const bool bottom = y + 1 < end && dark(x, y + 1);
            text += top && bottom ? QChar(0x2588) : top ? QChar(0x2580) : bottom ? QChar(0x2584) : QChar(u' ');
        }
        if (colours) {
            text += QStringLiteral("\x1b[0m");
        }
        text += u'\n';
    }
    return text;
}
