/*
 * Checks the player template that template/build assembles from the sources. initTestCase runs the
 * build once into a temporary folder and keeps the output path and the printed text. Later tests
 * compare a second build and the committed copy under data/Resources/MusicPlayer with that output.
 * They also match the printed values with those TMusicListResource returns, and check the
 * committed launcher icons. The last two tests run template/check-api on the real sources, then on
 * copies with one smali line changed, expecting success on the first and a named complaint on each
 * copy.
 */
#include "TestSupport.h"
#include "uAppResource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The committed player template is exactly what template/build makes of the sources, and the values it prints
// are the ones the build code carries.
class TestTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rebuildIsReproducibleAndCommitted();
    void printedValuesAreTheCodesConstants();
    void launcherIconInEveryDensity();
    void frameworkUseIsListedAndGuarded();
    void frameworkCheckCatches_data();
    void frameworkCheckCatches();

private:
    // Runs template/build under bash with a five-minute limit. ok is true only if the process
    // started, finished in time, exited normally and returned 0. Standard error is logged only on
    // failure, and standard output is returned as the printout.
    QString runBuild(const QString& output, bool* ok);
    // Paths are relative to folder and sorted, and hidden files are included, so listings of
    // different folders compare equal.
    static QStringList filesBelow(const QString& folder);

    // Holds the first, second and check folders, and is removed with the test object.
    QTemporaryDir m_dir;
    QString m_firstOutput;
    // Standard output of the first build, parsed by printedValuesAreTheCodesConstants and compared
    // with the second build's.
    QString m_printout;
};

QString TestTemplate::runBuild(const QString& output, bool* ok)
{
    QProcess process;
    // Separate channels keep warnings out of the printout, since the printout is compared
    // verbatim.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("bash"), { sourceDir() + QStringLiteral("template/build"), output });
    *ok = process.waitForStarted() && process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (!*ok) {
        qWarning("%s", qPrintable(errors));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList TestTemplate::filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // mid(folder.size()) needs folder to end with a slash: ".../first/res/layout/main.xml"
        // becomes "res/layout/main.xml".
        files.append(it.next().mid(folder.size()));
    }
    files.sort();
    return files;
}

void TestTemplate::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(m_dir.isValid());
    // The trailing slash is required by filesBelow and by the name concatenation in the tests.
    m_firstOutput = m_dir.path() + QStringLiteral("/first/");
    bool ok = false;
    m_printout = runBuild(m_firstOutput, &ok);
    QVERIFY2(ok, "template/build needs aapt, smali and android-framework-res");
}

void TestTemplate::rebuildIsReproducibleAndCommitted()
{
    const QString second = m_dir.path() + QStringLiteral("/second/");
    bool ok = false;
    // Building into a different folder must print the same text, so nothing in the printout may
    // depend on the output path.
    QCOMPARE(runBuild(second, &ok), m_printout);
    QVERIFY(ok);

    const QString committed = sourceDir() + QStringLiteral("data/Resources/MusicPlayer/");
    const QStringList expected = {
        QStringLiteral("AndroidManifest.xml"),
        QStringLiteral("bundle/AndroidManifest.xml"),
        QStringLiteral("bundle/asset-pack/AndroidManifest.xml"),
        QStringLiteral("bundle/res/layout/main.xml"),
        QStringLiteral("bundle/res/layout/row.xml"),
        QStringLiteral("bundle/resources.pb"),
        QStringLiteral("classes_reg.dex"),
        QStringLiteral("res/drawable/background.png"),
        QStringLiteral("res/layout/main.xml"),
        QStringLiteral("res/layout/row.xml"),
        QStringLiteral("res/mipmap-hdpi-v4/icon.png"),
        QStringLiteral("res/mipmap-mdpi-v4/icon.png"),
        QStringLiteral("res/mipmap-xhdpi-v4/icon.png"),
        QStringLiteral("res/mipmap-xxhdpi-v4/icon.png"),
        QStringLiteral("res/mipmap-xxxhdpi-v4/icon.png"),
        QStringLiteral("resources.arsc"),
    };
    // Listings are compared before contents, so an extra or missing file shows up as a listing
    // difference.
    QCOMPARE(filesBelow(m_firstOutput), expected);
    QCOMPARE(filesBelow(second), expected);
    QCOMPARE(filesBelow(committed), expected);
    for (const QString& name : expected) {
        const QByteArray built = readFile(m_firstOutput + name);
        // An empty result fails here, so two empty files can't pass the equality checks below.
        QVERIFY2(!built.isEmpty(), qPrintable(name));
        QVERIFY2(readFile(second + name) == built, qPrintable(name + QStringLiteral(" differs between two builds")));
        QVERIFY2(readFile(committed + name) == built,
                 qPrintable(name + QStringLiteral(" differs from the committed template: run template/build")));
    }
}

void TestTemplate::printedValuesAreTheCodesConstants()
{
    // MultilineOption lets ^ match at the start of every printed line. The first run of non-space
    // text after "label: " is returned, so "AppIndex: 7" gives "7". A missing label gives an empty
    // string, which fails the comparison.
    const auto value = [this](const QString& label) {
        const QRegularExpression line(QStringLiteral("^%1: (\\S+)").arg(label), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(m_printout);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    const TMusicListResource resource;
    // The printed MD5 must be that of the dex actually built into the first output.
    QCOMPARE(value(QStringLiteral("classes_reg.dex MD5")),
             FileMD5Hex(m_firstOutput + QStringLiteral("classes_reg.dex")));
    QVERIFY(resource.ValidateClasses(1));
    QCOMPARE(value(QStringLiteral("PackageIndex")), QString::number(resource.PackageIndex()));
    QCOMPARE(value(QStringLiteral("AppIndex")), QString::number(resource.AppIndex()));
    QCOMPARE(value(QStringLiteral("ShowIndex")), QString::number(resource.ShowIndex()));
    QCOMPARE(value(QStringLiteral("VersionNameIndex")), QString::number(resource.VersionNameIndex()));
    QCOMPARE(value(QStringLiteral("VersionCodePosition")), QString::number(resource.VersionCodePosition()));
}

// The launcher icon comes at 48 dp in every density a launcher looks for.
void TestTemplate::launcherIconInEveryDensity()
{
    const QString committed = sourceDir() + QStringLiteral("data/Resources/MusicPlayer/res/");
    // Each side is 48 times the density factor: mdpi 1 gives 48, hdpi 1.5 gives 72, xhdpi 2 gives
    // 96, xxhdpi 3 gives 144, and xxxhdpi 4 gives 192.
    for (const auto& [density, side] : { std::pair { "mdpi", 48 }, std::pair { "hdpi", 72 }, std::pair { "xhdpi", 96 },
                                         std::pair { "xxhdpi", 144 }, std::pair { "xxxhdpi", 192 } }) {
        const QString path = committed + QStringLiteral("mipmap-%1-v4/icon.png").arg(QLatin1String(density));
        // format() reads the file's bytes, so a file that only carries the .png name still fails.
        QCOMPARE(QImageReader(path).format(), QByteArray("png"));
        QCOMPARE(QImageReader(path).size(), QSize(side, side));
    }
}

namespace {
// template/check-api run on the sources of a template folder; its exit code through ok.
QString checkApi(const QString& templateFolder, bool* ok)
{
    QProcess process;
    // Merged channels let a complaint be found whichever stream the script writes it to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The script is run by the interpreter at /usr/bin/python3 with a one-minute limit, and ok
    // follows the same rules as in runBuild.
    process.start(QStringLiteral("/usr/bin/python3"), { templateFolder + QStringLiteral("check-api") });
    *ok = process.waitForStarted() && process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    return QString::fromUtf8(process.readAll());
}
} // namespace

// Every framework interface the code names is listed in template/README.md with its API level, and what is
// above the app's minimum is reached only behind a check of the device's level.
void TestTemplate::frameworkUseIsListedAndGuarded()
{
    bool ok = false;
    const QString output = checkApi(sourceDir() + QStringLiteral("template/"), &ok);
    QVERIFY2(ok, qPrintable(output));
    // Exit code 0 alone is not enough: the report must also state " 0 problems".
    QVERIFY2(output.contains(QLatin1String(" 0 problems")), qPrintable(output));
}

void TestTemplate::frameworkCheckCatches_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("complaint");
    // Each row gives a smali file, a text that must occur in it, its replacement, and a phrase the
    // check must print.
    QTest::newRow("a call of API 26 without the check")
        << QStringLiteral("Playback.smali") << QStringLiteral("const/16 v3, 0x1a")
        << QStringLiteral("const/16 v3, 0x13") << QStringLiteral("calls Api26 without checking SDK_INT against 26");
    QTest::newRow("an interface of API 21 outside Api21")
        << QStringLiteral("Playback.smali")
        << QStringLiteral("    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V\n    return-void")
        << QStringLiteral("    check-cast v0, Landroid/media/session/MediaSession;\n"
                          "    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V\n    return-void")
        << QStringLiteral("needs API 21 but is used by com.tunevane.player.Playback");
    QTest::newRow("an unlisted interface")
        << QStringLiteral("PlaybackService.smali") << QStringLiteral("const/4 v0, 0x2    # Service.START_NOT_STICKY")
        << QStringLiteral("invoke-virtual {p0}, Landroid/app/Service;->stopSelfResult(I)Z\n    const/4 v0, 0x2")
        << QStringLiteral("android.app.Service.stopSelfResult(int) (used by com.tunevane.player.PlaybackService) is "
                          "not listed");
}

// The check itself, on a copy of the sources with one fault put in.
void TestTemplate::frameworkCheckCatches()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, complaint);
    const QString copy = m_dir.path() + QStringLiteral("/check/");
    // Deleting the previous row's copy leaves exactly one changed line in each run.
    QDir(copy).removeRecursively();
    const QString source = sourceDir() + QStringLiteral("template/");
    QVERIFY(QDir().mkpath(copy + QStringLiteral("smali/com/tunevane/player")));
    // Only the script, the README listing and the smali folder are copied, which is all check-api
    // is given here.
    for (const QString& name : { QStringLiteral("check-api"), QStringLiteral("README.md") }) {
        QVERIFY(QFile::copy(source + name, copy + name));
    }
    const QString smali = QStringLiteral("smali/com/tunevane/player/");
    for (const QString& name : QDir(source + smali).entryList(QDir::Files)) {
        QByteArray text = readFile(source + smali + name);
        if (name == file) {
            // Without this check a missing text would make replace do nothing, and the row would
            // test unchanged sources.
            QVERIFY2(text.contains(from.toUtf8()), qPrintable(from));
            text.replace(from.toUtf8(), to.toUtf8());
        }
        QVERIFY(writeFile(copy + smali + name, text));
    }
    bool ok = true;
    const QString output = checkApi(copy, &ok);
    // The check must both fail and name the expected complaint, so failing for an unrelated reason
    // does not pass.
    QVERIFY2(!ok && output.contains(complaint), qPrintable(output));
}

// QtTest runs initTestCase first and then the test slots in declaration order, each data-driven
// slot once per row.
QTEST_GUILESS_MAIN(TestTemplate)
#include "test_template.moc"
