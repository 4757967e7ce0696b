// The command-line builder, run as the real program from the program folder.
#include "ApkChecks.h"
#include "QrSupport.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uProjectFile.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QDomDocument>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

// Runs the tunevane-build program as a separate process and checks what it leaves behind. Each
// case uses projects, keystores and music files made in one temporary folder, then checks the exit
// code, the closing message and the APK with the Android tools apksigner, zipalign and aapt.
// initTestCase must run first: it sets the program folder the helpers use, loads the English
// message table that Msg reads, and makes the music and picture fixtures the cases share. Each
// case writes its own project through writeProject and starts the program through build or a
// QProcess. Some cases put a shell script in place of the Java launcher or the music tool; the
// script deletes a file, logs its runs, or waits under a marker name so that a kill or signal
// lands at a known moment.
class TestTunevaneBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void buildsTheProjectsApp();
    void aFailedBuildExitsWithItsMessage();
    void passwordsReachOnlyTheHelpersThatNeedThem();
    void missingMusicsAreNamedAndLeftOut();
    void wrongUsageExitsWithTheUsage_data();
    void wrongUsageExitsWithTheUsage();
    void withoutPasswordOrTerminalItStops();
    void asksForThePasswordOnTheTerminalWithoutEcho();
    void signsWithEveryKindOfKeyAndroidChecks_data();
    void signsWithEveryKindOfKeyAndroidChecks();
    void aNewKeystoreTakesTheAliasGiven();
    void aKeyBeingMadeNeverOutlivesAKilledBuild();
    void aReaderThatGoesAwayIsToldOfAsAnError();
    void anApkMayHaveANameOfAnyLengthTheFolderTakes();
    void aStopSignalEndsTheBuildAndWhatItStarted_data();
    void aStopSignalEndsTheBuildAndWhatItStarted();
    void servesTheAppUntilTheFirstDownload();
    void ctrlCEndsServingWithZero();
    void serveRefusals_data();
    void serveRefusals();

private:
    // Every fixture, project, keystore and APK path is resolved inside m_dir, so nothing a case
    // writes lands outside the temporary folder.
    QString fixture(const QString& name) const { return m_dir.filePath(name); }
    // Writes a project file named name into the temporary folder, listing musicFiles in order, and
    // returns its full path for the program's arguments. An empty apkPath leaves the project
    // without a destination of its own.
    QString writeProject(const QString& name, const QStringList& musicFiles, const QString& apkPath = QString());
    // Runs the real program with arguments and environment, from the temporary folder as working
    // directory, and returns its exit code and output.
    ToolRun build(const QStringList& arguments, const QProcessEnvironment& environment) const;
    // The environment most runs use: the caller's own, with a known store password and no key
    // password.
    QProcessEnvironment passwords() const;
    // Starts a build with --serve on the loopback address and waits until it serves; the link lands in link.
    bool startServing(QProcess& process, QByteArray& output, const QString& apk, QString& link);

    // One folder for the whole run, made when the object is built and removed with it. The
    // fixtures from initTestCase and some keystores, such as "Cli Keys.key", are shared by several
    // cases, so names must stay apart where a case expects a fresh file.
    QTemporaryDir m_dir;
};

void TestTunevaneBuild::initTestCase()
{
    // programDir() is read by nearly every step below, so this call has to come before them.
    useProgramFolderOfBuild();
    // Msg(...) in the checks then yields the same texts the program prints, so output can be
    // compared with the message table rather than with copied strings.
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    // Without an executable program every case would fail with an unclear process error; this
    // check makes that cause plain at the start.
    QVERIFY(QFileInfo(programDir() + QStringLiteral("tunevane-build")).isExecutable());
    // Accented and non-ASCII file names check that such paths reach the program and its helpers
    // intact.
    QVERIFY(makeMusic(fixture(QStringLiteral("première.mp3")), 330));
    QVERIFY(makeMusic(fixture(QStringLiteral("zweite.wav")), 550));
    // A 50×44 picture, not square, as the app icon; buildsTheProjectsApp expects it as a 96×96 PNG
    // in the APK, so the build must scale it. The 20×10 crop becomes the one music cover.
    QImage picture(50, 44, QImage::Format_RGB32);
    picture.fill(QColor(240, 180, 20));
    QVERIFY(picture.save(fixture(QStringLiteral("app icon.jpg"))));
    QVERIFY(picture.copy(0, 0, 20, 10).save(fixture(QStringLiteral("cover.jpg"))));
}

QString TestTunevaneBuild::writeProject(const QString& name, const QStringList& musicFiles, const QString& apkPath)
{
    // The settings object only carries values into the project file; its own path points into the
    // temporary folder.
    TUser settings(fixture(QStringLiteral("unused")));
    // Quotes and an ampersand in the name test escaping in the project XML and in the app label.
    // The space in the package prefix is dropped in the package name: buildsTheProjectsApp expects
    // org.mymusic.cli.
    settings.setApplicationName(QStringLiteral("Ça & \"Ça\""));
    settings.setPackagePrefix(QStringLiteral("org.my music"));
    settings.setPackageName(QStringLiteral("cli"));
    settings.setVersionCode(12);
    settings.setVersionName(QStringLiteral("1.2"));
    settings.setApplicationIcon(fixture(QStringLiteral("app icon.jpg")));
    settings.setApkPath(apkPath);
    TMusicInfoPool musics;
    // The default icon stands for "no icon of its own", as the main window writes it.
    const QStringList icons { fixture(QStringLiteral("cover.jpg")), DefaultMusicIcon() };
    // Music i is named from i+1, and icons alternate by index: even indexes get cover.jpg, odd
    // indexes the default icon. With two files, the first has a cover and the second has none,
    // which is what buildsTheProjectsApp expects as musicicon1.jpg and no musicIcon.
    for (int i = 0; i < musicFiles.size(); ++i) {
        musics.put(musicFiles[i], QStringLiteral("Müsik %1 & \"%1\"").arg(i + 1), icons[i % 2]);
    }
    const QString path = fixture(name);
    // The project is written in the form the main window writes, so the program reads the same
    // file a user would save.
    TProjectFile::Write(path, musics.list(), settings);
    return path;
}

ToolRun TestTunevaneBuild::build(const QStringList& arguments, const QProcessEnvironment& environment) const
{
    // The working directory is the temporary folder, so relative paths in the arguments, like
    // p.xml in the usage rows, resolve there.
    return runTool(programDir() + QStringLiteral("tunevane-build"), arguments, environment, m_dir.path());
}

QProcessEnvironment TestTunevaneBuild::passwords() const
{
    // The rest of the caller's environment (PATH, JAVA_HOME) is kept so the helpers and the SDK
    // tools can be found.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"), QStringLiteral("cli-secret"));
    // The key password is removed so a value set where the tests run cannot leak in; the program
    // then has only the store password to use.
    environment.remove(QStringLiteral("TUNEVANE_KEY_PASSWORD"));
    return environment;
}

void TestTunevaneBuild::buildsTheProjectsApp()
{
    const QString project
        = writeProject(QStringLiteral("project.xml"),
                       { fixture(QStringLiteral("première.mp3")), fixture(QStringLiteral("zweite.wav")) });
    const QString keystore = fixture(QStringLiteral("Cli Keys.key"));
    const QString apk = fixture(QStringLiteral("out/cli.apk"));
    // A fresh keystore is made with --create-keystore, and the SDK is named explicitly with --sdk.
    const ToolRun result = build({ project, QStringLiteral("--keystore"), keystore, QStringLiteral("--create-keystore"),
                                   QStringLiteral("--out"), apk, QStringLiteral("--sdk"), androidSdk() },
                                 passwords());
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    // The last line of output is the written APK's path, so scripts can take it from the end.
    QCOMPARE(result.output.trimmed().split(u'\n').constLast(), apk);
    QVERIFY(QFileInfo::exists(keystore));

    // Verifying for minimum SDK 19 checks that the signature suits the oldest Android the app
    // targets. --print-certs exposes the subject of the key the program made.
    const ToolRun signature = runTool(QStringLiteral("apksigner"),
                                      { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"),
                                        QStringLiteral("19"), QStringLiteral("--print-certs"), apk });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
    QVERIFY2(signature.output.contains(QLatin1String("CN=Tunevane")), qPrintable(signature.output));
    // Checks that uncompressed entries sit on 4-byte boundaries, as zipalign -c 4 requires.
    const ToolRun aligned = runTool(QStringLiteral("zipalign"), { QStringLiteral("-c"), QStringLiteral("4"), apk });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));
    const ToolRun badging = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk });
    QVERIFY2(
        badging.output.contains(QStringLiteral("package: name='org.mymusic.cli' versionCode='12' versionName='1.2'")),
        qPrintable(badging.output));
    // aaptQuoted renders the label as aapt prints it, with its quotes escaped.
    QVERIFY2(badging.output.contains(QStringLiteral("application-label:") + aaptQuoted(QStringLiteral("Ça & \"Ça\""))),
             qPrintable(badging.output));
    // The 50×44 icon from initTestCase arrives as a 96×96 PNG in the xhdpi mipmap folder.
    QCOMPARE(QImage::fromData(zipEntry(apk, QStringLiteral("res/mipmap-xhdpi-v4/icon.png")), "PNG").size(),
             QSize(96, 96));

    QDomDocument list;
    // The app's music list is read back from the APK. Entries are renamed by position (music1.mp3,
    // music2.wav), while the display names keep their quotes and ampersand.
    QVERIFY(list.setContent(zipEntry(apk, QStringLiteral("assets/musics.xml"))));
    const QDomNodeList entries = list.documentElement().elementsByTagName(QStringLiteral("music"));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toElement().text(), QStringLiteral("music1.mp3"));
    QCOMPARE(entries.at(0).toElement().attribute(QStringLiteral("musicName")), QStringLiteral("Müsik 1 & \"1\""));
    QCOMPARE(entries.at(0).toElement().attribute(QStringLiteral("musicIcon")), QStringLiteral("musicicon1.jpg"));
    QCOMPARE(entries.at(1).toElement().text(), QStringLiteral("music2.wav"));
    // The second music used the default icon, so its entry has no musicIcon and no icon file is
    // packed for it.
    QCOMPARE(entries.at(1).toElement().attribute(QStringLiteral("musicIcon")), QString());
    QVERIFY(zipEntry(apk, QStringLiteral("assets/musicicon2.png")).isEmpty());

    // The user's own settings are none of its business.
    QVERIFY(!QFileInfo::exists(TUser::DefaultBasePath() + QStringLiteral(".xml")));
    // The build leaves no work folder in the publish scratch folder after success.
    QVERIFY(workFolders(PublishScratchFolder()).isEmpty());

    // Without --out the project's apkPath is the destination, and an existing keystore is used as it is.
    const QString projectApk = fixture(QStringLiteral("from project.apk"));
    // A second project that carries its own apkPath and no --out.
    const QString second
        = writeProject(QStringLiteral("second.xml"), { fixture(QStringLiteral("zweite.wav")) }, projectApk);
    // The keystore the first run made is reused without --create-keystore; the key must be found
    // under the alias "cli keys".
    const ToolRun again = build(
        { second, QStringLiteral("--keystore"), keystore, QStringLiteral("--alias"), QStringLiteral("cli keys") },
        passwords());
    QVERIFY2(again.exitCode == 0, qPrintable(again.output));
    QVERIFY(QFileInfo::exists(projectApk));
}

void TestTunevaneBuild::aFailedBuildExitsWithItsMessage()
{
    // A third music that exists when the build checks its inputs, then is deleted by the script
    // below.
    const QString doomed = fixture(QStringLiteral("doomed.wav"));
    QVERIFY(makeMusic(doomed, 220));
    const QString project
        = writeProject(QStringLiteral("doomed.xml"), { fixture(QStringLiteral("zweite.wav")), doomed });
    // A Java launcher that removes the music once the keystore is made, after the build's checks: the file vanishes
    // mid-build. (Manifest.jar runs while the musics are packed, too late to be the moment.)
    const QString javaHome = AddBackslash(fixture(QStringLiteral("java home")));
    // A fake JAVA_HOME whose bin/java is a link to the test script, so the program starts that
    // script instead of the real Java.
    QVERIFY(QDir().mkpath(javaHome + QStringLiteral("bin")));
    QVERIFY(QFile::link(sourceDir() + QStringLiteral("tests/publish/java-deleting-a-file.sh"),
                        javaHome + QStringLiteral("bin/java")));
    QProcessEnvironment environment = passwords();
    environment.insert(QStringLiteral("JAVA_HOME"), javaHome);
    // The script runs the real Java found on PATH, then acts.
    environment.insert(QStringLiteral("TUNEVANE_TEST_REAL_JAVA"),
                       QStandardPaths::findExecutable(QStringLiteral("java")));
    // The deletion happens after the KeyTool.jar run, which is after the input checks but before
    // the musics are packed.
    environment.insert(QStringLiteral("TUNEVANE_TEST_DELETE_AFTER"), QStringLiteral("KeyTool.jar"));
    environment.insert(QStringLiteral("TUNEVANE_TEST_DELETE_FILE"), doomed);

    const QString keystore = fixture(QStringLiteral("doomed.key"));
    const ToolRun result = build({ project, QStringLiteral("--keystore"), keystore, QStringLiteral("--create-keystore"),
                                   QStringLiteral("--out"), fixture(QStringLiteral("doomed.apk")) },
                                 environment);
    // Exit 1 for a failed build, apart from the 2 that wrong usage gets.
    QCOMPARE(result.exitCode, 1);
    // The last line is message 70 naming the vanished file, the same message that names a missing
    // keystore in withoutPasswordOrTerminalItStops.
    QVERIFY2(result.output.trimmed().endsWith(Msg(70, { doomed })), qPrintable(result.output));
    QVERIFY(!QFileInfo::exists(fixture(QStringLiteral("doomed.apk"))));
    // The keystore it made for the app goes with the failed build: no app was signed with its key.
    QVERIFY(!QFileInfo::exists(keystore));
    // A failed build takes its work folder with it.
    QVERIFY(workFolders(PublishScratchFolder()).isEmpty());
}

void TestTunevaneBuild::passwordsReachOnlyTheHelpersThatNeedThem()
{
    const QString project = writeProject(QStringLiteral("secrets.xml"), { fixture(QStringLiteral("zweite.wav")) });
    // This script logs each Java run to the file in TUNEVANE_TEST_JAVA_LOG, then runs the real
    // Java.
    const QString javaHome = AddBackslash(fixture(QStringLiteral("recording java")));
    QVERIFY(QDir().mkpath(javaHome + QStringLiteral("bin")));
    QVERIFY(QFile::link(sourceDir() + QStringLiteral("tests/publish/java-recording-secrets.sh"),
                        javaHome + QStringLiteral("bin/java")));
    const QString log = fixture(QStringLiteral("java.log"));
    QProcessEnvironment environment = passwords();
    environment.insert(QStringLiteral("JAVA_HOME"), javaHome);
    environment.insert(QStringLiteral("TUNEVANE_TEST_REAL_JAVA"),
                       QStandardPaths::findExecutable(QStringLiteral("java")));
    environment.insert(QStringLiteral("TUNEVANE_TEST_JAVA_LOG"), log);

    // A new keystore in a folder that is not there yet: the folder is made.
    const QString keystore = fixture(QStringLiteral("new/keys/secrets.key"));
    const ToolRun result = build({ project, QStringLiteral("--keystore"), keystore, QStringLiteral("--create-keystore"),
                                   QStringLiteral("--out"), fixture(QStringLiteral("secrets.apk")) },
                                 environment);
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    QVERIFY(QFileInfo(keystore).isFile());
    // The new folder holds only the keystore, hidden entries included, so no temporary files are
    // left beside it.
    QCOMPARE(
        QDir(fixture(QStringLiteral("new/keys"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("secrets.key") });

    // One log line per Java run; empty lines are skipped.
    const QStringList runs = QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts);
    // Exactly one Manifest.jar run proves the log covers the packing step, not only the signing.
    QVERIFY2(runs.filter(QStringLiteral("Manifest.jar")).size() == 1, qPrintable(runs.join(u'\n')));
    for (const QString& run : runs) {
        // Only the KeyTool.jar and JarSigner.jar runs may see passwords. Every other run must end
        // with empty store and key fields in the log.
        const bool signs
            = run.startsWith(QLatin1String("KeyTool.jar")) || run.startsWith(QLatin1String("JarSigner.jar"));
        QVERIFY2(signs || run.endsWith(QLatin1String(" store= key=")), qPrintable(run));
    }
}

void TestTunevaneBuild::missingMusicsAreNamedAndLeftOut()
{
    // Never created, so the project names a music that is missing from the start.
    const QString gone = fixture(QStringLiteral("gone away.wav"));
    const QString project
        = writeProject(QStringLiteral("missing.xml"), { gone, fixture(QStringLiteral("zweite.wav")) });
    const QString apk = fixture(QStringLiteral("missing.apk"));
    const ToolRun result = build({ project, QStringLiteral("--keystore"), fixture(QStringLiteral("missing.key")),
                                   QStringLiteral("--create-keystore"), QStringLiteral("--out"), apk },
                                 passwords());
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    // A missing music does not fail the build: it is named in the output and left out, and the
    // exit code is still 0.
    QVERIFY2(result.output.contains(Msg(msgMusicSkipped, { gone })), qPrintable(result.output));
    QDomDocument list;
    QVERIFY(list.setContent(zipEntry(apk, QStringLiteral("assets/musics.xml"))));
    // Only zweite.wav is in the app's list.
    QCOMPARE(list.documentElement().elementsByTagName(QStringLiteral("music")).size(), 1);
}

void TestTunevaneBuild::wrongUsageExitsWithTheUsage_data()
{
    // None of the files named in these rows exist; every row still expects the usage error, exit
    // 2.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no keystore") << QStringList { QStringLiteral("p.xml") };
    QTest::newRow("two projects") << QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml"),
                                                   QStringLiteral("--keystore"), QStringLiteral("k.key") };
    QTest::newRow("unknown option") << QStringList { QStringLiteral("p.xml"), QStringLiteral("--keystore"),
                                                     QStringLiteral("k.key"), QStringLiteral("--colour") };
    // --keystore as the last argument has no value to take.
    QTest::newRow("option without value") << QStringList { QStringLiteral("p.xml"), QStringLiteral("--keystore") };
    // An empty --out value counts as wrong usage, not as "no destination given".
    QTest::newRow("empty out") << QStringList { QStringLiteral("p.xml"), QStringLiteral("--keystore"),
                                                QStringLiteral("k.key"), QStringLiteral("--out"), QString() };
}

void TestTunevaneBuild::wrongUsageExitsWithTheUsage()
{
    QFETCH(QStringList, arguments);
    const ToolRun result = build(arguments, passwords());
    // 2 is kept for wrong usage; other failures in this file exit 1.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.output.contains(QLatin1String("Usage: tunevane-build PROJECT.xml --keystore FILE")),
             qPrintable(result.output));
}

void TestTunevaneBuild::withoutPasswordOrTerminalItStops()
{
    const QString project = writeProject(QStringLiteral("nopass.xml"), { fixture(QStringLiteral("zweite.wav")) });
    const QString keystore = fixture(QStringLiteral("none.key"));
    QProcessEnvironment environment = passwords();
    // runTool gives the program no terminal, so with the variable removed the program has no way
    // to ask for the password.
    environment.remove(QStringLiteral("TUNEVANE_STORE_PASSWORD"));
    const ToolRun result
        = build({ project, QStringLiteral("--keystore"), keystore, QStringLiteral("--create-keystore") }, environment);
    // It stops with exit 1 and names the variable to set, and no keystore is made.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.output.contains(QLatin1String("TUNEVANE_STORE_PASSWORD")), qPrintable(result.output));
    QVERIFY(!QFileInfo::exists(keystore));

    // A keystore that is not there, and is not to be made, is named before anything else happens.
    const ToolRun missing = build({ project, QStringLiteral("--keystore"), keystore }, passwords());
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.output.trimmed().endsWith(Msg(70, { keystore })), qPrintable(missing.output));
}

void TestTunevaneBuild::asksForThePasswordOnTheTerminalWithoutEcho()
{
    const QString project = writeProject(QStringLiteral("tty.xml"), { fixture(QStringLiteral("zweite.wav")) });
    const QString apk = fixture(QStringLiteral("tty.apk"));
    // Wraps each path in single quotes so the shell below keeps paths with spaces as one argument.
    const auto quoted = [](const QString& text) -> QString { return QLatin1Char('\'') + text + QLatin1Char('\''); };
    const QString command = QStringList { quoted(programDir() + QStringLiteral("tunevane-build")),
                                          quoted(project),
                                          QStringLiteral("--keystore"),
                                          quoted(fixture(QStringLiteral("tty.key"))),
                                          QStringLiteral("--create-keystore"),
                                          QStringLiteral("--out"),
                                          quoted(apk) }
                                .join(u' ');
    QProcessEnvironment environment = passwords();
    // With no store password in the environment, the program must ask for it on its terminal.
    environment.remove(QStringLiteral("TUNEVANE_STORE_PASSWORD"));
    // script(1) gives the program a terminal of its own.
    QProcess terminal;
    terminal.setProcessEnvironment(environment);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    // -q suppresses script's own messages, -e returns the command's exit code, and -c runs the
    // command. /dev/null discards the typescript.
    terminal.start(QStringLiteral("script"), { QStringLiteral("-qec"), command, QStringLiteral("/dev/null") });
    QByteArray output;
    // Reads until the prompt appears, giving up after 60 s with no new output.
    while (!output.contains("Keystore password:") && terminal.waitForReadyRead(60000)) {
        output += terminal.readAll();
    }
    QVERIFY2(output.contains("Keystore password:"), output.constData());
    // The typed line goes through script's terminal as if from a keyboard.
    terminal.write("typed-secret\n");
    QVERIFY(terminal.waitForFinished(120000));
    output += terminal.readAll();
    QVERIFY2(terminal.exitCode() == 0, output.constData());
    // Had the terminal echoed, the password would show in the captured output; its absence shows
    // echo was off.
    QVERIFY2(!output.contains("typed-secret"), output.constData());
    // The APK is signed with the typed password, so the password reached the key tool.
    const ToolRun signature
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), apk });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
}

void TestTunevaneBuild::signsWithEveryKindOfKeyAndroidChecks_data()
{
    // keyOptions go straight to keytool -genkeypair. storeType picks PKCS12 or JKS. A non-empty
    // kind means the program must refuse the key and name this kind.
    QTest::addColumn<QStringList>("keyOptions");
    QTest::addColumn<QString>("storeType");
    QTest::addColumn<QString>("kind");
    QTest::newRow("RSA 2048") << QStringList { QStringLiteral("-keyalg"), QStringLiteral("RSA"),
                                               QStringLiteral("-keysize"), QStringLiteral("2048") }
                              << "PKCS12" << QString();
    QTest::newRow("RSA 4096") << QStringList { QStringLiteral("-keyalg"), QStringLiteral("RSA"),
                                               QStringLiteral("-keysize"), QStringLiteral("4096") }
                              << "PKCS12" << QString();
    QTest::newRow("EC P-256") << QStringList { QStringLiteral("-keyalg"), QStringLiteral("EC"),
                                               QStringLiteral("-groupname"), QStringLiteral("secp256r1") }
                              << "PKCS12" << QString();
    QTest::newRow("EC P-384") << QStringList { QStringLiteral("-keyalg"), QStringLiteral("EC"),
                                               QStringLiteral("-groupname"), QStringLiteral("secp384r1") }
                              << "PKCS12" << QString();
    QTest::newRow("DSA 2048") << QStringList { QStringLiteral("-keyalg"), QStringLiteral("DSA"),
                                               QStringLiteral("-keysize"), QStringLiteral("2048") }
                              << "PKCS12" << QString();
    QTest::newRow("EC P-256 in JKS") << QStringList { QStringLiteral("-keyalg"), QStringLiteral("EC"),
                                                      QStringLiteral("-groupname"), QStringLiteral("secp256r1") }
                                     << "JKS" << QString();
    // The row tag holds "comma", which makes the test use an alias with a comma in it.
    QTest::newRow("DSA in JKS, alias with a comma")
        << QStringList { QStringLiteral("-keyalg"), QStringLiteral("DSA"), QStringLiteral("-keysize"),
                         QStringLiteral("2048") }
        << "JKS" << QString();
    // The only refused row: Ed25519 in PKCS12, which the program must report as ED25519.
    QTest::newRow("Ed25519") << QStringList { QStringLiteral("-keyalg"), QStringLiteral("Ed25519") } << "PKCS12"
                             << "ED25519";
}

void TestTunevaneBuild::signsWithEveryKindOfKeyAndroidChecks()
{
    QFETCH(QStringList, keyOptions);
    QFETCH(QString, storeType);
    QFETCH(QString, kind);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Each row gets its own folder, from the hash of its tag, so rows never share a keystore,
    // project or APK.
    const QString folder = AddBackslash(fixture(QStringLiteral("keys/") + QString::number(qHash(tag))));
    QVERIFY(QDir().mkpath(folder));
    const QString keystore = folder + QStringLiteral("release.keystore");
    const QString alias
        = tag.contains(QLatin1String("comma")) ? QStringLiteral("release, 2026") : QStringLiteral("release");
    // The JDK's own key tool makes the keystore, as a user would.
    const ToolRun made
        = runTool(QStringLiteral("keytool"),
                  QStringList { QStringLiteral("-genkeypair"), QStringLiteral("-keystore"), keystore,
                                QStringLiteral("-storetype"), storeType, QStringLiteral("-storepass"),
                                QStringLiteral("cli-secret"), QStringLiteral("-keypass"), QStringLiteral("cli-secret"),
                                QStringLiteral("-alias"), alias, QStringLiteral("-dname"),
                                QStringLiteral("CN=Key Test"), QStringLiteral("-validity"), QStringLiteral("10000") }
                      + keyOptions);
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    // The project file is named like the row's folder, under keys/, beside its keystore.
    const QString project = writeProject(QStringLiteral("keys/") + QString::number(qHash(tag)) + QStringLiteral(".xml"),
                                         { fixture(QStringLiteral("zweite.wav")) });
    const QString apk = folder + QStringLiteral("app.apk");
    // An existing keystore, chosen by --alias, with no --create-keystore.
    const ToolRun result = build({ project, QStringLiteral("--keystore"), keystore, QStringLiteral("--alias"), alias,
                                   QStringLiteral("--out"), apk },
                                 passwords());
    if (!kind.isEmpty()) {
        // A kind of key Android 4.4 cannot check is refused before anything is built, and said why.
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.output.trimmed().endsWith(Msg(msgKeyKindUnsupported, { kind })), qPrintable(result.output));
        // A refused key means no APK is written.
        QVERIFY(!QFileInfo::exists(apk));
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    const ToolRun verified = runTool(QStringLiteral("apksigner"),
                                     { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"),
                                       QStringLiteral("19"), QStringLiteral("-v"), apk });
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.output));
    // Each accepted key must carry all three signature schemes, so devices that check any one of
    // them accept the app.
    for (const char* scheme : { "v1 scheme (JAR signing): true", "v2 scheme (APK Signature Scheme v2): true",
                                "v3 scheme (APK Signature Scheme v3): true" }) {
        QVERIFY2(verified.output.contains(QLatin1String(scheme)), qPrintable(verified.output));
    }
}

void TestTunevaneBuild::aNewKeystoreTakesTheAliasGiven()
{
    const QString project = writeProject(QStringLiteral("alias.xml"), { fixture(QStringLiteral("zweite.wav")) });
    // The folder alias/ does not exist yet; the name has a space and a .p12 extension.
    const QString keystore = fixture(QStringLiteral("alias/Release Keys.p12"));
    const QString apk = fixture(QStringLiteral("alias/app.apk"));
    const ToolRun result
        = build({ project, QStringLiteral("--keystore"), keystore, QStringLiteral("--create-keystore"),
                  QStringLiteral("--alias"), QStringLiteral("Store Key"), QStringLiteral("--out"), apk },
                passwords());
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    QStringList aliases;
    // The key tool lists the keystore's aliases: "Store Key" is stored as "store key".
    TKeyTool().GetKeyList(keystore, QStringLiteral("cli-secret"), &aliases);
    QCOMPARE(aliases, QStringList { QStringLiteral("store key") });
    const ToolRun signature
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), apk });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));

    // A new keystore of the given name, made with the given password.
    const auto withPassword = [&](const QString& password, const QString& name) {
        // Everything as passwords() except the store password, which the caller gives.
        QProcessEnvironment environment = passwords();
        environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"), password);
        return build({ project, QStringLiteral("--keystore"),
                       fixture(QStringLiteral("alias/") + name + QStringLiteral(".p12")),
                       QStringLiteral("--create-keystore"), QStringLiteral("--out"),
                       fixture(QStringLiteral("alias/") + name + QStringLiteral(".apk")) },
                     environment);
    };
    // A password may hold any character, a control character too: the key tool then makes a keystore kind that
    // takes it.
    const ToolRun oddRun = withPassword(QStringLiteral("tab\there\x01"), QStringLiteral("odd"));
    QVERIFY2(oddRun.exitCode == 0, qPrintable(oddRun.output));
    QVERIFY2(!oddRun.output.contains(QLatin1String("Exception")), qPrintable(oddRun.output));
    const ToolRun oddSignature = runTool(QStringLiteral("apksigner"),
                                         { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"),
                                           QStringLiteral("19"), fixture(QStringLiteral("alias/odd.apk")) });
    QVERIFY2(oddSignature.exitCode == 0, qPrintable(oddSignature.output));

    // A keystore needs a password of six characters at least, as the wizard asks.
    const ToolRun refused = withPassword(QStringLiteral("12345"), QStringLiteral("weak"));
    const QString weak = fixture(QStringLiteral("alias/weak.p12"));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.output.trimmed().endsWith(Msg(msgStorePasswordTooShort)), qPrintable(refused.output));
    // No keystore is made with a refused password.
    QVERIFY(!QFileInfo::exists(weak));
}

void TestTunevaneBuild::aKeyBeingMadeNeverOutlivesAKilledBuild()
{
    // A Java launcher that, once the key tool has made the keystore, waits under a name of its own: the moment a
    // build is killed while a new key lies beside the keystore.
    const QString javaHome = AddBackslash(fixture(QStringLiteral("waiting java")));
    // The application's PID in the marker keeps sleepers from other test runs from being counted.
    const QByteArray marker = "tunevane-java-waiting-" + QByteArray::number(QCoreApplication::applicationPid());
    // Runs the real Java with all its arguments. If one argument is KeyTool.jar, the script then
    // replaces itself with a 120 s sleep named by the marker, so it waits after the key tool has
    // already written the keystore.
    QVERIFY(writeFile(javaHome + QStringLiteral("bin/java"),
                      "#!/bin/bash\n"
                      "\"$TUNEVANE_TEST_REAL_JAVA\" \"$@\"\n"
                      "for argument in \"$@\"; do\n"
                      "    if [ \"$argument\" = KeyTool.jar ]; then exec -a "
                          + marker
                          + " sleep 120; fi\n"
                            "done\n"));
    // Owner read, write and execute only; the file must be executable to act as bin/java.
    QVERIFY(QFile::setPermissions(javaHome + QStringLiteral("bin/java"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = passwords();
    environment.insert(QStringLiteral("JAVA_HOME"), javaHome);
    environment.insert(QStringLiteral("TUNEVANE_TEST_REAL_JAVA"),
                       QStandardPaths::findExecutable(QStringLiteral("java")));
    const QString project = writeProject(QStringLiteral("killed key.xml"), { fixture(QStringLiteral("zweite.wav")) });
    const QString folder = AddBackslash(fixture(QStringLiteral("killed key")));
    QVERIFY(QDir().mkpath(folder));
    const QString keystore = folder + QStringLiteral("new.p12");
    const QStringList arguments { project,
                                  QStringLiteral("--keystore"),
                                  keystore,
                                  QStringLiteral("--create-keystore"),
                                  QStringLiteral("--out"),
                                  folder + QStringLiteral("app.apk") };

    QProcess doomed;
    doomed.setProcessEnvironment(environment);
    doomed.setWorkingDirectory(m_dir.path());
    doomed.start(programDir() + QStringLiteral("tunevane-build"), arguments);
    QDeadlineTimer started(120000);
    // Polls every 20 ms, up to 120 s, for the sleeper to appear.
    while (processesNamed(marker) == 0 && !started.hasExpired()) {
        QThread::msleep(20);
    }
    // Exactly one sleeper, so the build is paused at that moment.
    QCOMPARE(processesNamed(marker), 1);
    // The whole key lies in its folder beside the keystore now.
    QCOMPARE(QDir(folder).entryList({ QStringLiteral(".tunevane-keystore-*") }, QDir::Dirs | QDir::Hidden).size(), 1);
    ::kill(static_cast<pid_t>(doomed.processId()), SIGKILL);
    doomed.waitForFinished();
    // Its helper ends with it.
    QDeadlineTimer ended(60000);
    // Waits up to 60 s for the sleeper to vanish: the helper must not outlive the killed build.
    while (processesNamed(marker) > 0 && !ended.hasExpired()) {
        QThread::msleep(20);
    }
    QCOMPARE(processesNamed(marker), 0);
    // The next run removes the key the killed one left, first of all: even one that goes no further.
    const ToolRun next = build({ project, QStringLiteral("--keystore"), keystore }, passwords());
    QCOMPARE(next.exitCode, 1);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestTunevaneBuild::aReaderThatGoesAwayIsToldOfAsAnError()
{
    const QString project = writeProject(QStringLiteral("piped.xml"), { fixture(QStringLiteral("zweite.wav")) });
    const auto quoted = [](const QString& text) -> QString { return QLatin1Char('\'') + text + QLatin1Char('\''); };
    // The reader takes the first line and goes; the build's exit status is the pipe's first.
    const QString command = QStringList { quoted(programDir() + QStringLiteral("tunevane-build")),
                                          quoted(project),
                                          QStringLiteral("--keystore"),
                                          quoted(fixture(QStringLiteral("Cli Keys.key"))),
                                          QStringLiteral("--create-keystore"),
                                          QStringLiteral("--out"),
                                          quoted(fixture(QStringLiteral("piped.apk"))),
                                          QStringLiteral("| head -1 >/dev/null;"),
                                          QStringLiteral("echo \"status ${PIPESTATUS[0]}\"") }
                                .join(u' ');
    // bash, not sh, because the command reads PIPESTATUS.
    const ToolRun result
        = runTool(QStringLiteral("bash"), { QStringLiteral("-c"), command }, passwords(), m_dir.path());
    // head leaves after one line, so the build's later writes fail. Status 1 rather than 141 (128
    // + SIGPIPE) shows the program lived to report it.
    QVERIFY2(result.output.contains(QLatin1String("status 1")), qPrintable(result.output));
    // The message names the failed output and ends with the system's text for EPIPE.
    QVERIFY2(result.output.contains(QStringLiteral("tunevane-build: the output could not be written: ")
                                    + QString::fromLocal8Bit(std::strerror(EPIPE))),
             qPrintable(result.output));
}

void TestTunevaneBuild::anApkMayHaveANameOfAnyLengthTheFolderTakes()
{
    const QString project = writeProject(QStringLiteral("long name.xml"), { fixture(QStringLiteral("zweite.wav")) });
    // 255 bytes, the most a name may have: 251 of them, three of which are two-byte letters, and ".apk".
    const QString name = QString(3, QChar(u'é')) + QString(245, u'a') + QStringLiteral(".apk");
    // encodeName gives the UTF-8 bytes: 3×2 + 245 + 4 = 255.
    QCOMPARE(QFile::encodeName(name).size(), 255);
    const QString apk = fixture(QStringLiteral("long/") + name);
    QVERIFY(QDir().mkpath(fixture(QStringLiteral("long"))));
    const ToolRun result = build({ project, QStringLiteral("--keystore"), fixture(QStringLiteral("Cli Keys.key")),
                                   QStringLiteral("--create-keystore"), QStringLiteral("--out"), apk },
                                 passwords());
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    const ToolRun signature
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), apk });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
    // Only the APK is left in the folder, hidden entries included.
    QCOMPARE(QDir(fixture(QStringLiteral("long"))).entryList(QDir::Files | QDir::Hidden), QStringList { name });
}

void TestTunevaneBuild::aStopSignalEndsTheBuildAndWhatItStarted_data()
{
    // Both signals at both moments: while the key is being made, and while a music converts.
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("moment");
    QTest::newRow("SIGTERM while the key is made") << int(SIGTERM) << "key";
    QTest::newRow("SIGINT while the key is made") << int(SIGINT) << "key";
    QTest::newRow("SIGTERM while a music converts") << int(SIGTERM) << "music";
    QTest::newRow("SIGINT while a music converts") << int(SIGINT) << "music";
}

void TestTunevaneBuild::aStopSignalEndsTheBuildAndWhatItStarted()
{
    QFETCH(int, signal);
    QFETCH(QString, moment);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString folder = AddBackslash(fixture(QStringLiteral("stopped/") + QString::number(qHash(tag))));
    QVERIFY(QDir().mkpath(folder));
    // Helpers that wait under a name of their own where the signal is to come: the Java launcher once the key tool
    // has made the key, or a music tool that converts.
    const QByteArray marker = "tunevane-waiting-" + QByteArray::number(QCoreApplication::applicationPid()) + '-'
        + QByteArray::number(qHash(tag));
    QProcessEnvironment environment = passwords();
    QString program = programDir();
    QStringList musics { fixture(QStringLiteral("zweite.wav")) };
    // The "key" moment uses a JAVA_HOME in the row's folder whose java waits under the marker
    // after a KeyTool.jar run, as in aKeyBeingMadeNeverOutlivesAKilledBuild.
    if (moment == QLatin1String("key")) {
        QVERIFY(writeFile(folder + QStringLiteral("java/bin/java"),
                          "#!/bin/bash\n\"$TUNEVANE_TEST_REAL_JAVA\" \"$@\"\n"
                          "for argument in \"$@\"; do\n"
                          "    if [ \"$argument\" = KeyTool.jar ]; then exec -a "
                              + marker + " sleep 120; fi\ndone\n"));
        QVERIFY(QFile::setPermissions(folder + QStringLiteral("java/bin/java"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        environment.insert(QStringLiteral("JAVA_HOME"), folder + QStringLiteral("java"));
        environment.insert(QStringLiteral("TUNEVANE_TEST_REAL_JAVA"),
                           QStandardPaths::findExecutable(QStringLiteral("java")));
    } else {
        // The "music" moment runs a copy of the program folder, so its tunevane-music can be
        // replaced without touching the real one.
        program = folder + QStringLiteral("program/");
        for (const QString& part : { QStringLiteral("Language"), QStringLiteral("Resources"), QStringLiteral("Tools"),
                                     QStringLiteral("Icons") }) {
            QVERIFY(CopyFolderTree(programDir() + part, program + part));
        }
        QVERIFY(
            QFile::copy(programDir() + QStringLiteral("tunevane-build"), program + QStringLiteral("tunevane-build")));
        // The fake tool answers "check" by reading its input and printing "converts" with 60, exit
        // 0. Any other call becomes the marker's sleeper, so the conversion hangs.
        QVERIFY(writeFile(program + QStringLiteral("tunevane-music"),
                          "#!/bin/bash\n"
                          "if [ \"$1\" = check ]; then cat >/dev/null; printf 'converts\\t60\\n'; exit 0; fi\n"
                          "exec -a "
                              + marker + " sleep 120\n"));
        for (const QString& file : { QStringLiteral("tunevane-music"), QStringLiteral("tunevane-build") }) {
            QVERIFY(QFile::setPermissions(program + file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QString aiff = folder + QStringLiteral("song.aiff");
        // makeTone returns an empty string on success; the AIFF is the one music of this row.
        QCOMPARE(makeTone(aiff, soxTone(0.3)), QString());
        musics = { aiff };
    }
    const QString project
        = writeProject(QStringLiteral("stopped/") + QString::number(qHash(tag)) + QStringLiteral(".xml"), musics);
    // An app built earlier at the destination, which the stopped build leaves as it was.
    const QString apk = folder + QStringLiteral("app.apk");
    // A small zip holding one AndroidManifest.xml, made from its own folder so the entry has no
    // path, stands as the earlier app.
    QVERIFY(writeFile(folder + QStringLiteral("earlier/AndroidManifest.xml"), "the earlier app"));
    QCOMPARE(runTool(QStringLiteral("zip"), { QStringLiteral("-q"), apk, QStringLiteral("AndroidManifest.xml") },
                     QProcessEnvironment::systemEnvironment(), folder + QStringLiteral("earlier"))
                 .exitCode,
             0);
    const QByteArray earlier = readFile(apk);
    const QString keystore = folder + QStringLiteral("keys/new.p12");
    const QStringList arguments { project, QStringLiteral("--keystore"),       keystore, QStringLiteral("--out"),
                                  apk,     QStringLiteral("--create-keystore") };

    QProcess stopped;
    stopped.setProcessEnvironment(environment);
    stopped.setWorkingDirectory(m_dir.path());
    stopped.setProcessChannelMode(QProcess::MergedChannels);
    stopped.start(program + QStringLiteral("tunevane-build"), arguments);
    QDeadlineTimer started(120000);
    // Waiting on the build itself, so that a build that ends early is seen at once.
    while (processesNamed(marker) == 0 && stopped.state() != QProcess::NotRunning && !stopped.waitForFinished(20)
           && !started.hasExpired()) { }
    // The build's output is shown if the sleeper never appeared.
    QVERIFY2(processesNamed(marker) == 1, stopped.readAll().constData());
    ::kill(static_cast<pid_t>(stopped.processId()), signal);
    QVERIFY(stopped.waitForFinished(120000));
    const QString output = QString::fromUtf8(stopped.readAll());
    // The program catches the signal and exits itself with 128 + signal, e.g. 143 for SIGTERM (15)
    // and 130 for SIGINT (2), and its last line is the stopped message.
    QVERIFY2(stopped.exitStatus() == QProcess::NormalExit && stopped.exitCode() == 128 + signal, qPrintable(output));
    QVERIFY2(output.trimmed().endsWith(Msg(msgBuildStopped)), qPrintable(output));
    // What it started ended with it, and what it made went.
    QCOMPARE(processesNamed(marker), 0);
    // The earlier app is unchanged byte for byte.
    QCOMPARE(readFile(apk), earlier);
    // No hidden files beginning with ".app.apk" are left beside the destination.
    QCOMPARE(QDir(folder).entryList({ QStringLiteral(".app.apk*") }, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(workFolders(PublishScratchFolder()).isEmpty());
    // No app was signed with the key it made: the keystore went too.
    QCOMPARE(QDir(folder + QStringLiteral("keys")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

bool TestTunevaneBuild::startServing(QProcess& process, QByteArray& output, const QString& apk, QString& link)
{
    // Every serving run writes the same served.xml and reuses the keystore Served.key.
    const QString project = writeProject(QStringLiteral("served.xml"), { fixture(QStringLiteral("zweite.wav")) });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(passwords());
    process.setWorkingDirectory(m_dir.path());
    // Output is gathered as it arrives; this relies on the event loop, which QTest::qWaitFor runs
    // while it waits.
    QObject::connect(&process, &QProcess::readyRead, &process, [&process, &output] { output += process.readAll(); });
    process.start(programDir() + QStringLiteral("tunevane-build"),
                  { project, QStringLiteral("--keystore"), fixture(QStringLiteral("Served.key")),
                    QStringLiteral("--create-keystore"), QStringLiteral("--out"), apk, QStringLiteral("--serve"),
                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1") });
    // Waits up to 300 s for the "Ctrl+C stops." line or for the process to end. Either failure
    // prints what was gathered as a warning and returns false.
    if (!QTest::qWaitFor([&] { return output.contains("Ctrl+C stops.") || process.state() == QProcess::NotRunning; },
                         300000)
        || !output.contains("Ctrl+C stops.")) {
        qWarning("%s", output.constData());
        return false;
    }
    // A line holding only the link: http, the loopback address, a port, and a path with no spaces.
    static const QRegularExpression linkLine(QStringLiteral(R"(^http://127\.0\.0\.1:\d+/\S+$)"),
                                             QRegularExpression::MultilineOption);
    link = linkLine.match(QString::fromUtf8(output)).captured(0);
    // False if no such line was printed, even though serving began.
    return !link.isEmpty();
}

// The link and its QR code on the terminal lead to the APK; the first complete download ends the run with 0.
void TestTunevaneBuild::servesTheAppUntilTheFirstDownload()
{
    const QString apk = fixture(QStringLiteral("served/Served Songs.apk"));
    QProcess served;
    QByteArray output;
    QString link;
    QVERIFY(startServing(served, output, apk, link));
    // The space in "Served Songs.apk" is written as %20 in the link.
    QVERIFY2(link.endsWith(QStringLiteral("/Served%20Songs.apk")), qPrintable(link));
    QVERIFY(QString::fromUtf8(output).contains(Msg(msgServeScan)));

    // The code follows the link: the lines of blocks, read back by zbarimg.
    const QStringList lines = QString::fromUtf8(output).split(u'\n');
    QStringList code;
    // The QR code is the run of lines right after the link, up to the first line with a letter.
    for (qsizetype i = lines.indexOf(link) + 1;
         i < lines.size() && !lines.at(i).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))); ++i) {
        code.append(lines.at(i));
    }
    // More than ten lines, so a whole code was printed, not a stray line.
    QVERIFY(code.size() > 10);
    // The block lines are drawn as an image, which zbarimg decodes; the result must equal the
    // link.
    QCOMPARE(zbarRead(imageOfTerminalCode(code), fixture(QStringLiteral("code.png"))), link);

    QProcess curl;
    const QString fetched = fixture(QStringLiteral("served/fetched.apk"));
    // -sS is quiet but still prints errors; -o writes the download to fetched.
    curl.start(QStringLiteral("curl"), { QStringLiteral("-sS"), QStringLiteral("-o"), fetched, link });
    QVERIFY(QTest::qWaitFor([&curl] { return curl.state() == QProcess::NotRunning; }, 300000));
    QCOMPARE(curl.exitCode(), 0);
    // The first complete download ends the program on its own, with exit 0.
    QVERIFY(QTest::qWaitFor([&served] { return served.state() == QProcess::NotRunning; }, 300000));
    QVERIFY2(served.exitStatus() == QProcess::NormalExit && served.exitCode() == 0, output.constData());
    QVERIFY(readFile(fetched) == readFile(apk));
    QVERIFY2(output.contains("The app was downloaded"), output.constData());
    // The port is closed behind it.
    QProcess again;
    again.start(QStringLiteral("curl"), { QStringLiteral("-sS"), QStringLiteral("-o"), fetched, link });
    QVERIFY(again.waitForFinished());
    // curl exit code 7 means it could not connect: nothing is listening on the port any more.
    QCOMPARE(again.exitCode(), 7);
}

// Ctrl+C while the app is served ends the serving, not a build: the run ends cleanly with 0.
void TestTunevaneBuild::ctrlCEndsServingWithZero()
{
    const QString apk = fixture(QStringLiteral("served/Stopped.apk"));
    QProcess served;
    QByteArray output;
    QString link;
    QVERIFY(startServing(served, output, apk, link));
    // SIGINT, as Ctrl+C sends it, goes to the serving program.
    QCOMPARE(::kill(pid_t(served.processId()), SIGINT), 0);
    QVERIFY(QTest::qWaitFor([&served] { return served.state() == QProcess::NotRunning; }, 300000));
    QVERIFY2(served.exitStatus() == QProcess::NormalExit && served.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("Serving stopped."), output.constData());
    // Stopping the serving keeps the built APK.
    QVERIFY(QFileInfo::exists(apk));
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               { QStringLiteral("-sS"), QStringLiteral("-o"), fixture(QStringLiteral("x")), link });
    QVERIFY(curl.waitForFinished());
    // Exit 7 again: the port is closed after Ctrl+C too.
    QCOMPARE(curl.exitCode(), 7);
}

void TestTunevaneBuild::serveRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");
    // --listen is refused unless --serve is also given.
    QTest::newRow("--listen without --serve")
        << QStringList { QStringLiteral("--listen"), QStringLiteral("127.0.0.1") } << "--listen goes with --serve.";
    QTest::newRow("a public address") << QStringList { QStringLiteral("--serve"), QStringLiteral("--listen"),
                                                       QStringLiteral("93.184.216.34") }
                                      << Msg(msgNotALocalAddress, { QStringLiteral("93.184.216.34") });
    QTest::newRow("every address") << QStringList { QStringLiteral("--serve"), QStringLiteral("--listen"),
                                                    QStringLiteral("0.0.0.0") }
                                   << Msg(msgNotALocalAddress, { QStringLiteral("0.0.0.0") });
    QTest::newRow("no address") << QStringList { QStringLiteral("--serve"), QStringLiteral("--listen"),
                                                 QStringLiteral("my-phone") }
                                << Msg(msgNotALocalAddress, { QStringLiteral("my-phone") });
    // --serve with an .aab destination is refused; the output names an app bundle.
    QTest::newRow("a bundle") << QStringList { QStringLiteral("--serve"), QStringLiteral("--out"),
                                               fixture(QStringLiteral("refused.aab")) }
                              << "an app bundle";
}

void TestTunevaneBuild::serveRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    const QString project = writeProject(QStringLiteral("refused.xml"), { fixture(QStringLiteral("zweite.wav")) });
    // Every row uses a keystore that is to be made, so Refused.key existing afterwards would show
    // that work began.
    const ToolRun result
        = build(QStringList { project, QStringLiteral("--keystore"), fixture(QStringLiteral("Refused.key")),
                              QStringLiteral("--create-keystore") }
                    + options,
                passwords());
    // Refusals count as wrong usage, exit 2, like the usage errors.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.output.contains(said), qPrintable(result.output));
    // Nothing was built, nor a keystore made.
    QVERIFY(!QFileInfo::exists(fixture(QStringLiteral("refused.aab"))));
    QVERIFY(!QFileInfo::exists(fixture(QStringLiteral("Refused.key"))));
}

// Runs the tests under a non-GUI application; QImage, QProcess and qWaitFor need only the core
// event loop.
QTEST_GUILESS_MAIN(TestTunevaneBuild)
#include "test_tunevaneBuild.moc"
