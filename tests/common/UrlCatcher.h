#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Receives what a window asks the desktop to open (a browser, a file manager) once it is set as the handler of
// a scheme with QDesktopServices::setUrlHandler(scheme, &catcher, "open"): tests see the address, nothing opens.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};
