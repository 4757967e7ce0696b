#include "TestSupport.h"
#include "uAppResource.h"

#include <QDirIterator>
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

private:
    QString runBuild(const QString& output, bool* ok);
    static QStringList filesBelow(const QString& folder);

    QTemporaryDir m_dir;
    QString m_firstOutput;
    QString m_printout;
};

QString TestTemplate::runBuild(const QString& output, bool* ok)
{
    QProcess process;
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
        files.append(it.next().mid(folder.size()));
    }
    files.sort();
    return files;
}

void TestTemplate::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(m_dir.isValid());
    m_firstOutput = m_dir.path() + QStringLiteral("/first/");
    bool ok = false;
    m_printout = runBuild(m_firstOutput, &ok);
    QVERIFY2(ok, "template/build needs aapt, smali and android-framework-res");
}

void TestTemplate::rebuildIsReproducibleAndCommitted()
{
    const QString second = m_dir.path() + QStringLiteral("/second/");
    bool ok = false;
    QCOMPARE(runBuild(second, &ok), m_printout);
    QVERIFY(ok);

    const QString committed = sourceDir() + QStringLiteral("data/Resources/MusicPlayer/");
    const QStringList expected = {
        QStringLiteral("AndroidManifest.xml"),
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
    QCOMPARE(filesBelow(m_firstOutput), expected);
    QCOMPARE(filesBelow(second), expected);
    QCOMPARE(filesBelow(committed), expected);
    for (const QString& name : expected) {
        const QByteArray built = readFile(m_firstOutput + name);
        QVERIFY2(!built.isEmpty(), qPrintable(name));
        QVERIFY2(readFile(second + name) == built, qPrintable(name + QStringLiteral(" differs between two builds")));
        QVERIFY2(readFile(committed + name) == built,
                 qPrintable(name + QStringLiteral(" differs from the committed template: run template/build")));
    }
}

void TestTemplate::printedValuesAreTheCodesConstants()
{
    const auto value = [this](const QString& label) {
        const QRegularExpression line(QStringLiteral("^%1: (\\S+)").arg(label), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(m_printout);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    const TMusicListResource resource;
    QCOMPARE(value(QStringLiteral("classes_reg.dex MD5")),
             FileMD5Hex(m_firstOutput + QStringLiteral("classes_reg.dex")));
    QVERIFY(resource.ValidateClasses(1));
    QCOMPARE(value(QStringLiteral("PackageIndex")), QString::number(resource.PackageIndex()));
    QCOMPARE(value(QStringLiteral("AppIndex")), QString::number(resource.AppIndex()));
    QCOMPARE(value(QStringLiteral("ShowIndex")), QString::number(resource.ShowIndex()));
    QCOMPARE(value(QStringLiteral("VersionNameIndex")), QString::number(resource.VersionNameIndex()));
    QCOMPARE(value(QStringLiteral("VersionCodePosition")), QString::number(resource.VersionCodePosition()));
}

QTEST_GUILESS_MAIN(TestTemplate)
#include "test_template.moc"
