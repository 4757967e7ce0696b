#pragma once

#include <QString>
#include <QStringList>

// What the command line of "tunevane" asks for.
struct TCmdOptions
{
    // A project file or package to open at start, as an absolute path; empty when none was given.
    QString projectFile;
};

// arguments without the program's own name. A file manager's "Open with" gives a path or a file URL.
TCmdOptions ParseCmdOptions(const QStringList& arguments);
