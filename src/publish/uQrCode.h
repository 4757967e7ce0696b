#pragma once

#include <QImage>
#include <QString>

#include <vector>

// The QR code of a short text, a link for a phone's camera: its modules, drawn as a picture or as text for a
// terminal. Dark modules are the ink; every drawing keeps the quiet zone of four light modules around them.
class TQrCode
{
public:
    static constexpr int QuietZone = 4;

    // Raises GeneralError when the text does not fit into a QR code.
    explicit TQrCode(const QString& text);

    // Modules a side, without the quiet zone.
    int size() const { return m_size; }
    bool dark(int x, int y) const;

    // Black modules on white, each module pixels a side.
    QImage toImage(int module) const;
    // Two rows of modules a line in the block characters of UTF-8 ("▀", "▄", "█" and a space), each character
    // a dark module where its block is drawn. With colours, each line is set black on white in the terminal's
    // escapes, so that the code is not inverted on a dark terminal.
    QString toText(bool colours = false) const;

private:
    int m_size = 0;
    std::vector<bool> m_modules;
};
