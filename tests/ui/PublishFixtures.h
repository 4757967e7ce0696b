/*
 * Builds a program folder for a test. makeProgramFolder copies the build's Language, Resources,
 * Tools and Icons folders into it and links the music tool. It then overwrites the icon folder's
 * background presets and launcher icon with pictures from drawBackground and drawAppIcon. Each
 * step stops at its first failure and returns false, leaving whatever was already made in place.
 */
#pragma once

// A program folder of a test's own: the build's language, template and tools, with pictures drawn here in
// place of the shipped launcher icon and background presets.
#include "TestSupport.h"
#include "uGlobal.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

// Every shape scales with size. For 64 the corner radius is 12.8, and the white shapes span x 16
// to 47.36 and y 12.8 to 51.2. The transparent fill keeps the corners outside the rounded square
// see-through in the PNG.
inline QImage drawAppIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 120, 200));
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 5.0, size / 5.0);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(size * 0.25, size * 0.6, size * 0.25, size * 0.2));
    painter.drawRect(QRectF(size * 0.44, size * 0.2, size * 0.06, size * 0.5));
    painter.drawRect(QRectF(size * 0.44, size * 0.2, size * 0.3, size * 0.08));
    return icon;
}

inline QImage drawBackground(const QColor& top, const QColor& bottom)
{
    // RGB32 has no alpha, and the gradient below fills every pixel. The top colour sits at y 0 and
    // the bottom colour at y 480, across the whole width.
    QImage background(320, 480, QImage::Format_RGB32);
    QPainter painter(&background);
    QLinearGradient gradient(0, 0, 0, 480);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(background.rect(), gradient);
    return background;
}

inline bool makeProgramFolder(const QString& folder)
{
    for (const QString& part : { QStringLiteral("Language"), QStringLiteral("Resources"), QStringLiteral("Tools"),
                                 QStringLiteral("Icons") }) {
        if (!CopyFolderTree(programDir() + part, AddBackslash(folder) + part)) {
            return false;
        }
    }
    const QString tool = QStringLiteral("tunevane-music");
    // QFile::link makes a link rather than a copy, and it fails when the name already exists, so
    // the folder must not already hold one.
    if (!QFile::link(programDir() + tool, AddBackslash(folder) + tool)) {
        return false;
    }
    const QString icons = AddBackslash(folder) + QStringLiteral("Icons/");
    const QList<std::pair<QString, std::pair<QColor, QColor>>> presets {
        { QStringLiteral("road"), { QColor(90, 90, 100), QColor(200, 170, 120) } },
        { QStringLiteral("trunk"), { QColor(120, 80, 40), QColor(60, 40, 20) } },
        { QStringLiteral("bubble"), { QColor(160, 220, 255), QColor(40, 120, 200) } },
        { QStringLiteral("gem"), { QColor(200, 40, 120), QColor(60, 0, 80) } },
    };
    for (const auto& [name, colours] : presets) {
        if (!drawBackground(colours.first, colours.second).save(icons + name + QStringLiteral(".jpg"))) {
            return false;
        }
    }
    return drawAppIcon(64).save(icons + QStringLiteral("app_icon.png"));
}
