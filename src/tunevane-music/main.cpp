// tunevane-music: reads musics with FFmpeg for the build, in a process of its own (see uMusicTool.h).
//
//   tunevane-music check                      paths on standard input, each ended by a NUL byte
//   tunevane-music convert SOURCE DESTINATION [FD]
//
// check writes one line per path, in their order: "plays", the seconds and the extensions that name the content,
// or "converts" and the seconds, or "error", the message's index and its arguments. convert writes nothing, or
// the error line. Fields are separated by tabs, texts percent-encoded UTF-8. With FD, convert reads the music from
// that descriptor, which the build opened and handed down, and SOURCE only names it in messages.
#include "uGlobal.h"
#include "uMusicConverter.h"
#include "uMusicFormats.h"
#include "uMusicTool.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
QByteArray checkLine(const QString& path)
{
    try {
        return MusicToolContentLine(ProbeMusicContent(path));
    } catch (const GeneralError& error) {
        return MusicToolErrorLine(error);
    }
}

int check()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return 1;
    }
    QList<QByteArray> paths = input.readAll().split('\0');
    paths.removeLast(); // after the last path's NUL
    std::vector<QByteArray> lines(size_t(paths.size()));
    std::atomic_int next { 0 };
    const auto work = [&] {
        for (int i = next++; i < int(paths.size()); i = next++) {
            lines[size_t(i)] = checkLine(QFile::decodeName(paths[i]));
        }
    };
    std::vector<std::thread> threads;
    const int cores = std::max(1, QThread::idealThreadCount());
    for (int i = 1; i < std::min(cores, int(paths.size())); ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    QByteArray output;
    for (const QByteArray& line : lines) {
        output += line + '\n';
    }
    return std::fwrite(output.constData(), 1, size_t(output.size()), stdout) == size_t(output.size())
            && std::fflush(stdout) == 0
        ? 0
        : 1;
}

int convert(const QString& source, const QString& destination, int sourceFd)
{
    try {
        return ConvertMusicToM4a(source, destination, nullptr, sourceFd) ? 0 : 1;
    } catch (const GeneralError& error) {
        const QByteArray line = MusicToolErrorLine(error) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return 1;
    }
}
} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments[1] == QLatin1String("check")) {
        return check();
    }
    if ((arguments.size() == 4 || arguments.size() == 5) && arguments[1] == QLatin1String("convert")) {
        bool number = true;
        const int sourceFd = arguments.size() == 5 ? arguments[4].toInt(&number) : -1;
        if (number && (arguments.size() == 4 || sourceFd >= 0)) {
            return convert(arguments[2], arguments[3], sourceFd);
        }
    }
    std::fputs("Usage: tunevane-music check < PATHS (each ended by NUL)\n"
               "       tunevane-music convert SOURCE DESTINATION [FD]\n"
               "Reads musics for tunevane and tunevane-build.\n",
               stderr);
    return 2;
}
