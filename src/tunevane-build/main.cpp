// tunevane-build: builds the app of a project file from scripts and CI, over the same pipeline as the wizard.
#include "uApkWriter.h"
#include "uAppServer.h"
#include "uBuildChecks.h"
#include "uBundle.h"
#include "uFindJre.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uPkcs12.h"
#include "uProjectFile.h"
#include "uPublish.h"
#include "uQrCode.h"
#include "uStop.h"
#include "uUserConfig.h"
#include "uWorkFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int ExitBuildFailed = 1;
constexpr int ExitUsage = 2;

// SIGTERM and SIGINT stop the run as the wizard's Cancel stops a build: the tools it started end, what it made
// goes, and it exits with 128 and the signal's number.
TStopFlag g_stop;
volatile std::sig_atomic_t g_signal = 0;

extern "C" void onStopSignal(int signal)
{
    g_signal = signal;
    g_stop.request();
}

void handleStopSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a password prompt waiting on the terminal wakes up.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

const char* const UsageText
    = "Usage: tunevane-build PROJECT.xml --keystore FILE [--alias NAME] [--create-keystore] [--out APP] [--sdk DIR]\n"
      "                      [--serve [--listen ADDRESS]]\n"
      "\n"
      "Builds the signed Android app of a Tunevane project file.\n"
      "\n"
      "  --keystore FILE      keystore holding the signing key\n"
      "  --alias NAME         alias of the key (default: the keystore's file name without folder and extension,\n"
      "                       in lower case)\n"
      "  --create-keystore    create the keystore with one key first when the file does not exist\n"
      "  --out APP            the app to write: an APK, or an app bundle for Google Play when the name ends in\n"
      "                       \".aab\" (default: the project's apkPath, else the application name + \".apk\"\n"
      "                       in the current folder)\n"
      "  --sdk DIR            Android SDK folder whose zipalign checks the APK's alignment (default: no check)\n"
      "  --serve              then offer the APK to a phone on the local network: print its link and QR code and\n"
      "                       serve it until the first download has finished, Ctrl+C, or 15 minutes\n"
      "  --listen ADDRESS     the address to serve on (default: this computer's local-network addresses); a\n"
      "                       private, link-local or loopback address\n"
      "\n"
      "Passwords come from TUNEVANE_STORE_PASSWORD and TUNEVANE_KEY_PASSWORD (the key password defaults to\n"
      "the store password), or are asked on the terminal.\n";

// A line that cannot be written to standard output (its reader went away: "| head -1") stops the run with the
// system's word for it, on standard error.
void printLine(FILE* stream, const QString& text)
{
    errno = 0;
    const bool written = std::fputs(text.toLocal8Bit().constData(), stream) >= 0 && std::fputc('\n', stream) != EOF
        && std::fflush(stream) == 0;
    if (!written && stream == stdout) {
        const int error = errno != 0 ? errno : EIO;
        throw GeneralError(QStringLiteral("tunevane-build: the output could not be written: ")
                           + QString::fromLocal8Bit(std::strerror(error)));
    }
}

int usage(const QString& problem = QString())
{
    if (!problem.isEmpty()) {
        printLine(stderr, QStringLiteral("tunevane-build: ") + problem);
    }
    std::fputs(UsageText, stderr);
    return ExitUsage;
}

// Reads one line from the terminal with echo turned off; false when no terminal is attached.
bool askPassword(const QString& prompt, QString& password)
{
    if (isatty(STDIN_FILENO) == 0) {
        return false;
    }
    // Echo goes off before the prompt shows, so that nothing typed after it can appear.
    termios saved {};
    const bool canHide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Read here rather than by Qt, which reads on through a signal: Ctrl-C must end the prompt.
    QByteArray line;
    for (char c = 0;;) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR && !g_stop.requested()) {
            continue;
        }
        if (got <= 0 || c == '\n') {
            break;
        }
        line.append(c);
    }
    password = QString::fromLocal8Bit(line);
    if (canHide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    std::fputc('\n', stderr);
    return true;
}

bool passwordFrom(const char* variable, const QString& prompt, QString& password)
{
    if (qEnvironmentVariableIsSet(variable)) {
        password = qEnvironmentVariable(variable);
        return true;
    }
    return askPassword(prompt, password);
}

QString absolute(const QString& path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString defaultDestination()
{
    if (!CurrentUser->apkPath().trimmed().isEmpty()) {
        return absolute(CurrentUser->apkPath());
    }
    QString name = RemoveInvalidFileNameChars(CurrentUser->ApplicationName()).trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("app");
    }
    return QDir::current().absoluteFilePath(name + QStringLiteral(".apk"));
}

bool isDefaultIcon(const QString& icon)
{
    const QString defaultIcon = DefaultMusicIcon();
    if (icon == defaultIcon) {
        return true;
    }
    const QString canonical = QFileInfo(icon).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(defaultIcon).canonicalFilePath();
}

// Where a key is made before it is linked into place: beside the keystore, so that the link stays on one file
// system.
const QString KeystoreStagingPrefix = QStringLiteral(".tunevane-keystore-");

// What a killed run left beside the keystore goes before anything else: a folder there may hold a whole private
// key. Earlier versions made such folders without a mark; theirs go once they are an hour old, long after any key
// was made in them.
void removeStaleKeystoreStaging(const QString& keystore)
{
    const QString folder = QFileInfo(keystore).absolutePath();
    const auto staging = [](const QString& name) { return name.startsWith(KeystoreStagingPrefix); };
    RemoveStaleWorkFolders(folder, staging);
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (staging(entry.fileName()) && entry.ownerId() == ::geteuid() && entry.lastModified() < hourAgo) {
            DeleteFolderTree(entry.absoluteFilePath());
        }
    }
}

// The key is made under its final file name in a folder of its own and then linked into place, which fails when
// the file is there by then: two builds that create the same keystore at once never replace each other's key.
// Answers what this run linked into place, nothing when another run made the keystore first.
std::optional<struct stat> createNewKeystore(const QString& keystore, const QString& password, const QString& alias)
{
    const QString folder = QFileInfo(keystore).absolutePath();
    if (!ForceDirectories(folder)) {
        RaiseMessage(msgFileUnwritable, { keystore, QString::fromLocal8Bit(std::strerror(errno)) });
    }
    const TWorkFolder staging(folder, KeystoreStagingPrefix);
    if (!staging.isValid()) {
        RaiseMessage(msgFileUnwritable, { keystore, staging.errorString() });
    }
    const QString made = staging.path() + QFileInfo(keystore).fileName();
    TKeyTool keyTool;
    keyTool.setKeyPath(made);
    keyTool.setKeyPassword(password);
    keyTool.setValidity(25);
    keyTool.setCreatorName(QStringLiteral("Tunevane"));
    keyTool.setStopFlag(&g_stop);
    keyTool.CreateKey(alias);
    if (::link(QFile::encodeName(made).constData(), QFile::encodeName(keystore).constData()) != 0) {
        if (errno == EEXIST) {
            return std::nullopt;
        }
        RaiseMessage(msgFileUnwritable, { keystore, QString::fromLocal8Bit(std::strerror(errno)) });
    }
    struct stat linked
    {
    };
    if (::stat(QFile::encodeName(made).constData(), &linked) != 0) {
        return std::nullopt;
    }
    return linked;
}

// A keystore this run made goes again when the run fails: no app was signed with its key, and a key left lying
// about is one more to guard. Only the same file goes, never one that took its place.
void removeMadeKeystore(const QString& keystore, const std::optional<struct stat>& made)
{
    struct stat status
    {
    };
    if (made && ::lstat(QFile::encodeName(keystore).constData(), &status) == 0 && status.st_dev == made->st_dev
        && status.st_ino == made->st_ino) {
        ::unlink(QFile::encodeName(keystore).constData());
    }
}

// A key without a password of its own has the store's.
QString keyPasswordFor(const QString& storePassword)
{
    return qEnvironmentVariableIsSet("TUNEVANE_KEY_PASSWORD") ? qEnvironmentVariable("TUNEVANE_KEY_PASSWORD")
                                                              : storePassword;
}

// With the passwords in the environment, a PKCS12 keystore is read while the project is checked: its password
// hashing takes about as long as checking a project of 2,000 musics. The answer counts only where the key is
// checked, so what the project check refuses is still told first, and every failure is told by that check.
std::future<std::optional<QByteArray>> readKeyEarly(const QString& keystore, const QString& alias)
{
    struct stat status
    {
    };
    // Only a regular file: opening a pipe or a device could block or act on it.
    if (!qEnvironmentVariableIsSet("TUNEVANE_STORE_PASSWORD")
        || ::stat(QFile::encodeName(keystore).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    const QString storePassword = qEnvironmentVariable("TUNEVANE_STORE_PASSWORD");
    const QString keyPassword = keyPasswordFor(storePassword);
    const auto read = [keystore, alias, storePassword, keyPassword]() -> std::optional<QByteArray> {
        QByteArray pem;
        if (IsPkcs12Keystore(keystore)
            && ReadPkcs12Key(keystore, storePassword, alias, keyPassword, &pem) == TPkcs12Reading::Read) {
            return pem;
        }
        return std::nullopt;
    };
    try {
        return std::async(std::launch::async, read);
    } catch (const std::system_error&) {
        return {};
    }
}

// The passwords are read once; children other than the Java helpers, which get them explicitly, never see them.
void forgetPasswordVariables()
{
    qunsetenv("TUNEVANE_STORE_PASSWORD");
    qunsetenv("TUNEVANE_KEY_PASSWORD");
}
// The network an address belongs to, as the wizard names it; a loopback address is its own.
QString networkOf(const QHostAddress& address)
{
    const QList<TLocalAddress> locals = LocalNetworkAddresses();
    for (const TLocalAddress& local : locals) {
        if (local.address.isEqual(address, QHostAddress::TolerantConversion)) {
            return local.network();
        }
    }
    return address.toString();
}

// Offers the APK just built on the network until the first download has finished, a stop signal, or the time
// limit; each of them ends it with 0.
int serveApp(const QString& apk, const QList<QHostAddress>& addresses)
{
    TAppServer server;
    if (!server.start(apk, addresses, ServeTimeLimit())) {
        printLine(stderr, Msg(msgServeFailed, { server.errorString() }));
        return ExitBuildFailed;
    }
    const QStringList links = server.links();
    const QHostAddress first = server.addresses().constFirst();
    printLine(stdout, QString());
    printLine(stdout, Msg(msgServeScan));
    printLine(stdout, Msg(msgServeNetwork, { networkOf(first) }));
    printLine(stdout, links.constFirst());
    // Black on white in a terminal, whatever its colours; plain blocks into a file or a pipe.
    const QByteArray code = TQrCode(links.constFirst()).toText(isatty(STDOUT_FILENO) != 0).toUtf8();
    std::fwrite(code.constData(), 1, static_cast<std::size_t>(code.size()), stdout);
    for (qsizetype i = 1; i < links.size(); ++i) {
        printLine(stdout, Msg(msgServeNetwork, { networkOf(server.addresses().at(i)) }) + u' ' + links.at(i));
    }
    printLine(stdout, Msg(msgServeFirewall, { server.port(first), server.port(first) }));
    printLine(stdout,
              QStringLiteral("Serving the app until the first download has finished, for %1 minutes at most; "
                             "Ctrl+C stops.")
                  .arg(ServeTimeLimit() / 60));

    QEventLoop loop;
    QObject::connect(&server, &TAppServer::downloadFinished, &loop, &QEventLoop::quit);
    QObject::connect(&server, &TAppServer::stopped, &loop, &QEventLoop::quit);
    // A signal handler cannot wake the loop: the stop flag is looked at.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop] {
        if (g_stop.requested()) {
            loop.quit();
        }
    });
    look.start(50);
    loop.exec();
    const bool downloaded = server.finishedDownloads() > 0;
    server.stop();
    if (downloaded) {
        printLine(stdout, QStringLiteral("The app was downloaded; serving stopped."));
    } else if (g_stop.requested()) {
        printLine(stdout, QStringLiteral("Serving stopped."));
    } else {
        printLine(stdout, QStringLiteral("Nobody downloaded the app in time; serving stopped."));
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    // A reader that goes away is told as an error of writing, not by a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    handleStopSignals();
    QCoreApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tunevane-build"));
    LoadMessageTable(MessageTable, 255, GetProgramFolder() + QStringLiteral("Language/English.lng"),
                     QStringLiteral("Strings"));

    QCommandLineParser parser;
    const QCommandLineOption keystoreOption(QStringLiteral("keystore"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption aliasOption(QStringLiteral("alias"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption createOption(QStringLiteral("create-keystore"));
    const QCommandLineOption outOption(QStringLiteral("out"), QString(), QStringLiteral("APK"));
    const QCommandLineOption sdkOption(QStringLiteral("sdk"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption serveOption(QStringLiteral("serve"));
    const QCommandLineOption listenOption(QStringLiteral("listen"), QString(), QStringLiteral("ADDRESS"));
    const QCommandLineOption helpOption(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    parser.addOptions(
        { keystoreOption, aliasOption, createOption, outOption, sdkOption, serveOption, listenOption, helpOption });
    parser.addPositionalArgument(QStringLiteral("project"), QString());
    if (!parser.parse(application.arguments())) {
        return usage(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (parser.positionalArguments().size() != 1) {
        return usage(QStringLiteral("name one project file."));
    }
    if (!parser.isSet(keystoreOption) || parser.value(keystoreOption).isEmpty()) {
        return usage(QStringLiteral("--keystore is required."));
    }
    if (parser.isSet(outOption) && parser.value(outOption).isEmpty()) {
        return usage(QStringLiteral("--out needs the name of the APK to write."));
    }
    const bool serve = parser.isSet(serveOption);
    QList<QHostAddress> serveAddresses;
    if (parser.isSet(listenOption)) {
        const QHostAddress address(parser.value(listenOption));
        if (!serve) {
            return usage(QStringLiteral("--listen goes with --serve."));
        }
        if (address.isNull() || !IsServableAddress(address)) {
            return usage(Msg(msgNotALocalAddress, { parser.value(listenOption) }));
        }
        serveAddresses.append(address);
    }

    const QString projectFile = absolute(parser.positionalArguments().constFirst());
    const QString keystore = absolute(parser.value(keystoreOption));
    const QString alias
        = parser.isSet(aliasOption) ? parser.value(aliasOption) : FileNameWithoutExt(keystore).toLower();

    removeStaleKeystoreStaging(keystore);
    std::future<std::optional<QByteArray>> earlyKey = readKeyEarly(keystore, alias);

    // The settings of this run only: the user's UserConfig.xml is neither read nor written.
    TUser settings(QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("tunevane-build-unused")));
    CurrentUser = &settings;

    std::optional<struct stat> madeKeystore;
    QString built;
    try {
        printLine(stdout, QStringLiteral("Reading the project ") + projectFile);
        CheckProjectFile(projectFile);
        TMusicInfoPool project;
        TProjectFile::Read(projectFile, project, settings, mmKeep);
        // An entry showing the default icon has no icon of its own, as when the main window starts a build;
        // a music that is gone is left out, as the main window does, but named.
        TMusicInfoPool musics;
        for (const TMusicInfo* entry : project.list()) {
            if (MusicFileMissing(entry->MusicFile())) {
                printLine(stderr, Msg(msgMusicSkipped, { entry->MusicFile() }));
                continue;
            }
            musics.put(entry->MusicFile(), entry->MusicName(),
                       isDefaultIcon(entry->MusicIcon()) ? QString() : entry->MusicIcon());
        }
        if (musics.list().empty()) {
            RaiseMessage(msgNoMusics);
        }
        CheckStop(&g_stop);
        const QString destination = parser.isSet(outOption) ? absolute(parser.value(outOption)) : defaultDestination();
        if (serve && IsBundlePath(destination)) {
            CurrentUser = nullptr;
            return usage(QStringLiteral("--serve offers an APK to a phone; an app bundle (%1) goes to Google Play, "
                                        "which makes each phone's APK from it.")
                             .arg(destination));
        }
        if (serve && serveAddresses.isEmpty()) {
            for (const TLocalAddress& local : LocalNetworkAddresses()) {
                serveAddresses.append(local.address);
            }
            if (serveAddresses.isEmpty()) {
                RaiseMessage(msgServeNoNetwork);
            }
        }
        // Whether what is there is an app is asked with the build's checks, once every input is known: the message
        // that it is one of them says more.
        CheckDestination(destination, { projectFile, keystore }, true);
        // Everything the build itself refuses is refused before the key is looked at, which starts Java.
        TPublish publish(&musics);
        publish.setStopFlag(&g_stop);
        publish.CheckBuildInputs(keystore, destination);

        const bool createKeystore = parser.isSet(createOption) && !QFileInfo::exists(keystore);
        if (!createKeystore && !QFileInfo::exists(keystore)) {
            RaiseMessage(msgFileMissing, { keystore });
        }

        QString storePassword;
        if (!passwordFrom("TUNEVANE_STORE_PASSWORD", QStringLiteral("Keystore password: "), storePassword)) {
            printLine(stderr,
                      QStringLiteral("tunevane-build: no keystore password: set TUNEVANE_STORE_PASSWORD "
                                     "(and TUNEVANE_KEY_PASSWORD when the key has its own) or run it "
                                     "on a terminal."));
            return ExitBuildFailed;
        }
        QString keyPassword = keyPasswordFor(storePassword);
        forgetPasswordVariables();
        CheckStop(&g_stop);

        const QString found = FindJavaLauncher();
        if (found == JavaNotExists || found == NeedJre6Up) {
            throw GeneralError(Msg(msgNeedJava));
        }

        if (createKeystore) {
            // A new keystore's key has the store's password, of the length the wizard asks for.
            if (storePassword.size() < 6) {
                RaiseMessage(msgStorePasswordTooShort);
            }
            printLine(stdout, QStringLiteral("Creating the keystore ") + keystore);
            madeKeystore = createNewKeystore(keystore, storePassword, alias);
            keyPassword = storePassword;
        }
        printLine(stdout, QStringLiteral("Checking the keystore ") + keystore);
        QByteArray signingKey;
        if (std::optional<QByteArray> read = earlyKey.valid() ? earlyKey.get() : std::nullopt;
            read && !createKeystore) {
            signingKey = std::move(*read);
        } else {
            CheckSigningKey(keystore, storePassword, alias, keyPassword, &signingKey, &g_stop);
        }
        // A key read already is looked at now: one that no app can be signed with stops the build before it starts.
        if (!signingKey.isEmpty()) {
            TApkSigningKey::fromPem(signingKey);
        }
        publish.setSigningKey(std::move(signingKey));

        CurrentUser->setApkPath(destination);
        CurrentUser->setAndroidSdk(parser.isSet(sdkOption) ? absolute(parser.value(sdkOption)) : QString());

        const int bookType = CurrentUser->applicationType();
        const QString publishId = bookType == 1 ? CurrentUser->admobPublishId() : QString();
        publish.setProgress([](const QString& step, double) { printLine(stdout, step); });
        publish.PublishBook(keystore, storePassword, alias, keyPassword, destination, CurrentUser->PackagePrefix(),
                            bookType, publishId);
        // The app is signed with the new key from here on: the keystore stays, whatever follows.
        madeKeystore.reset();
        for (const QString& note : publish.notes()) {
            printLine(stdout, note);
        }
        printLine(stdout, destination);
        built = destination;
    } catch (const TStopped&) {
        removeMadeKeystore(keystore, madeKeystore);
        printLine(stderr, Msg(msgBuildStopped));
        CurrentUser = nullptr;
        return 128 + int(g_signal);
    } catch (const GeneralError& error) {
        removeMadeKeystore(keystore, madeKeystore);
        printLine(stderr, error.message());
        CurrentUser = nullptr;
        return ExitBuildFailed;
    } catch (const std::exception& error) {
        removeMadeKeystore(keystore, madeKeystore);
        printLine(stderr, QString::fromLocal8Bit(error.what()));
        CurrentUser = nullptr;
        return ExitBuildFailed;
    }
    CurrentUser = nullptr;
    if (serve) {
        try {
            return serveApp(built, serveAddresses);
        } catch (const GeneralError& error) {
            printLine(stderr, error.message());
            return ExitBuildFailed;
        }
    }
    return 0;
}
