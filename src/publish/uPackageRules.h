#pragma once

#include <QString>

// The package the build gives the app: the prefix without blanks, a dot, the name.
QString AppPackageName(const QString& prefix, const QString& name);

// Checks the app's package (AppPackageName of prefix and name) the way Android's package manager and the
// stores do: parts between dots, none empty, each starting with an ASCII letter and going on with ASCII
// letters, digits and underscores, none a Java keyword, at most MaxPackageBytes long. Answers 0 when Android accepts
// it, else the index of the message naming the first problem; problem, when given, receives that message's text.
int CheckAppPackage(const QString& prefix, const QString& name, QString* problem = nullptr);

// The longest package Android installs: it is the name of the app's folder on the phone.
constexpr int MaxPackageBytes = 255;

// Highest version code the stores accept.
constexpr int MaxVersionCode = 2100000000;
