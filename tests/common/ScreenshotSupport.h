#pragma once

// For the screenshot programs (tests/*/shot_*.cpp), which tools/screenshots/take_screenshots.sh runs under Xvfb.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>

// Saves what the window shows, once it is on the screen and painted, as <folder>/<name>.png.
inline bool saveScreenshot(QWidget* window, const QString& folder, const QString& name)
{
    if (!window->isVisible()) {
        window->show();
    }
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "The window for %s did not show\n", qPrintable(name));
        return false;
    }
    QApplication::processEvents();
    QTest::qWait(100);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The whole screen, for what lies outside one window (menus, tips).
inline bool saveScreen(const QString& folder, const QString& name)
{
    QApplication::processEvents();
    QTest::qWait(100);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

// A part of a window as it is painted now, without waiting: a moment that passes quickly.
inline bool savePart(QWidget* part, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!part->grab().save(path)) {
        std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
