#pragma once

#include <QDateTime>
#include <QString>

// The package the build gives the app: the prefix without blanks, a dot, the name.
QString AppPackageName(const QString& prefix, const QString& name);

// Checks the app's package (AppPackageName of prefix and name) the way Android's package manager and the
// stores do: parts between dots, none empty, each starting with an ASCII letter and going on with ASCII
// letters, digits and underscores, none a Java keyword, at most MaxPackageBytes long. Answers 0 when Android accepts
// it, else the index of the message naming the first problem; problem, when given, receives that message's text.
int CheckAppPackage(const QString& prefix, const QString& name, QString* problem = nullptr);

// The package name of a new project, to follow the prefix: the app's name in lower-case letters and digits (accents
// dropped, at most 24 of them, "app" where none is left or it would start with a digit), and the moment the project
// was made, which keeps it apart from the user's other projects of that name: "New music" made on 13 December 2026
// at 14:33:17 gives "newmusic_20261213_143317". Always a name CheckAppPackage accepts after a valid prefix.
QString NewPackageName(const QString& appName, const QDateTime& made = QDateTime::currentDateTime());

// The longest package Android installs: it is the name of the app's folder on the phone.
constexpr int MaxPackageBytes = 255;

// Highest version code the stores accept.
constexpr int MaxVersionCode = 2100000000;
