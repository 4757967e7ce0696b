/*
 * Tests Manifest.jar, a Java tool that replaces four texts in the string pool of a binary
 * AndroidManifest.xml compiled by aapt, and checks its work with aapt itself. Each test copies a
 * fixture manifest into a temporary folder and asks aapt for the pool index of each text. It then
 * runs the tool with a source folder, a destination folder and text/index pairs. The tool reads
 * from the first folder and writes to the second. Tests check the result through aapt's dumps, and
 * check that a failure leaves the destination's earlier copy alone and adds no file.
 */
#include "TestSupport.h"
#include "uFindJre.h"
#include "uGlobal.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// Manifest.jar on manifests compiled by aapt, judged by aapt itself.
class TestManifestJar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rewritesStrings_data();
    void rewritesStrings();
    void sameTextsGiveTheSameBytes_data();
    void sameTextsGiveTheSameBytes();
    void failuresPrintATrace_data();
    void failuresPrintATrace();

private:
    QString runManifestJar(const QStringList& arguments);
    QString aapt(const QStringList& arguments, const QString& manifestFolder);
    QHash<QString, int> stringIndices(const QString& manifestFolder);
};

namespace {
// The four texts a build replaces, as aapt compiled them from tests/data/manifest/source/.
const QString PackageText = QStringLiteral("org.example.fixture");
const QString AppLabelText = QStringLiteral("Fixture App");
const QString ShowLabelText = QStringLiteral("Fixture Show");
const QString VersionNameText = QStringLiteral("0.9");

// How aapt's dump shows a text value.
QString dumped(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

// Fails the whole case at once if the jar is missing, instead of letting every row fail with
// unclear output.
void TestManifestJar::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(QFileInfo::exists(programDir() + QStringLiteral("Tools/Manifest.jar")));
}

QString TestManifestJar::runManifestJar(const QStringList& arguments)
{
    // The exit code is thrown away: the tests judge success only by whether the printed text holds
    // "Exception".
    int exitCode = 0;
    QString output;
    RunConsoleTool(JavaToolCommand(QStringLiteral("Manifest.jar"), arguments), exitCode,
                   programDir() + QStringLiteral("Tools/"), output, JavaToolEnvironment());
    return output;
}

// Runs aapt on an archive holding only the manifest of the folder.
QString TestManifestJar::aapt(const QStringList& arguments, const QString& manifestFolder)
{
    // Removed first because zip adds to an archive that already exists, and an old entry must not
    // be checked by mistake.
    const QString apk = manifestFolder + QStringLiteral("check.apk");
    QFile::remove(apk);
    int exitCode = 0;
    QString output;
    RunConsoleTool({ QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-X"), apk,
                     QStringLiteral("AndroidManifest.xml") },
                   exitCode, manifestFolder, output);
    RunConsoleTool(QStringList { QStringLiteral("aapt") } + arguments
                       + QStringList { apk, QStringLiteral("AndroidManifest.xml") },
                   exitCode, manifestFolder, output);
    return output;
}

QHash<QString, int> TestManifestJar::stringIndices(const QString& manifestFolder)
{
    QHash<QString, int> indices;
    // aapt's xmlstrings dump has lines like "String #3: Fixture App", and each one maps the text
    // to its index, here 3. If a text appears twice, the later index replaces the earlier one.
    static const QRegularExpression line(QStringLiteral("^String #(\\d+): (.*)$"), QRegularExpression::MultilineOption);
    const QString dump = aapt({ QStringLiteral("dump"), QStringLiteral("xmlstrings") }, manifestFolder);
    for (const QRegularExpressionMatch& match : line.globalMatch(dump)) {
        indices.insert(match.captured(2), match.captured(1).toInt());
    }
    return indices;
}

void TestManifestJar::rewritesStrings_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("versionName");
    // Thirteen characters repeated twelve times gives 156 characters, or 168 UTF-8 bytes because
    // of the Ä. This passes 127, where a pool's length prefix needs a second byte.
    const QString longLabel = QStringLiteral("Ä long label ").repeated(12);
    // Every row runs against both fixtures, so the tool is tried on UTF-16 and on UTF-8 pools.
    for (const QString& fixture : { QStringLiteral("manifest/"), QStringLiteral("manifest/utf8/") }) {
        const QByteArray pool = fixture.contains(QStringLiteral("utf8")) ? "UTF-8 pool: " : "UTF-16 pool: ";
        QTest::newRow(pool + "plain") << fixture << QStringLiteral("com.mycompany.music.abc") << QStringLiteral("Music")
                                      << QStringLiteral("1.0");
        QTest::newRow(pool + "quotes, blanks, letters beyond ASCII")
            << fixture << QStringLiteral("com.übung.app") << QStringLiteral("My \"Big\" Äpp 音楽 𝄞")
            << QStringLiteral("2.0 béta \"rc\"");
        // An empty versionName checks that a zero-length string is written and read back as empty.
        QTest::newRow(pool + "long and empty texts") << fixture << QStringLiteral("a.b") << longLabel << QString();
    }
}

void TestManifestJar::rewritesStrings()
{
    QFETCH(QString, fixture);
    QFETCH(QString, package);
    QFETCH(QString, label);
    QFETCH(QString, versionName);
    QTemporaryDir dir;
    const QString staging = dir.path() + QStringLiteral("/staging/");
    // The blank in this folder's name checks that a path with a space reaches the tool as one
    // argument.
    const QString work = dir.path() + QStringLiteral("/work folder/");
    ForceDirectories(staging);
    ForceDirectories(work);
    QVERIFY(QFile::copy(testData(fixture + QStringLiteral("AndroidManifest.xml")),
                        staging + QStringLiteral("AndroidManifest.xml")));
    // Placeholder content, so the test can tell whether the tool replaced the destination file.
    QVERIFY(writeFile(work + QStringLiteral("AndroidManifest.xml"), "the template's copy"));

    const QHash<QString, int> indices = stringIndices(staging);
    // Without these checks, a missing text would silently give index 0, because QHash's operator[]
    // inserts a default value.
    for (const QString& text : { PackageText, AppLabelText, ShowLabelText, VersionNameText }) {
        QVERIFY2(indices.contains(text), qPrintable(text));
    }
    // The order is source folder, destination folder, then text/index pairs. The same new label
    // goes to both the application label and the show label.
    const QString output = runManifestJar(
        { staging, work, package, QString::number(indices[PackageText]), label, QString::number(indices[AppLabelText]),
          label, QString::number(indices[ShowLabelText]), versionName, QString::number(indices[VersionNameText]) });
    QVERIFY2(!output.contains(QStringLiteral("Exception")), qPrintable(output));

    const QString tree = aapt({ QStringLiteral("dump"), QStringLiteral("xmltree") }, work);
    QVERIFY2(tree.contains(QStringLiteral("A: package=") + dumped(package)), qPrintable(tree));
    // Exactly two label attributes must carry the new text: one pointed at the application label's
    // index, one at the show label's.
    QCOMPARE(tree.count(QStringLiteral("A: android:label(0x01010001)=") + dumped(label)), 2);
    QVERIFY(tree.contains(QStringLiteral("A: android:versionName(0x0101021c)=") + dumped(versionName)));
    // versionCode 7, the activity name with its old package prefix and minSdkVersion 0x13 (19)
    // must come out unchanged. This shows that only the four chosen pool entries were rewritten.
    QVERIFY(tree.contains(QStringLiteral("A: android:versionCode(0x0101021b)=(type 0x10)0x7\n")));
    QVERIFY(tree.contains(QStringLiteral("A: android:name(0x01010003)=\"org.example.fixture.Player\"")));
    QVERIFY(tree.contains(QStringLiteral("A: android:minSdkVersion(0x0101020c)=(type 0x10)0x13\n")));
    // Neither old label may survive anywhere in the tree.
    QVERIFY(!tree.contains(AppLabelText) && !tree.contains(ShowLabelText));
    // The source in the staging folder is left as it was.
    QCOMPARE(readFile(staging + QStringLiteral("AndroidManifest.xml")),
             readFile(testData(fixture + QStringLiteral("AndroidManifest.xml"))));
}

void TestManifestJar::sameTextsGiveTheSameBytes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("UTF-16 pool") << QStringLiteral("manifest/");
    QTest::newRow("UTF-8 pool") << QStringLiteral("manifest/utf8/");
}

// Replacing the strings by themselves must reproduce the file byte for byte: nothing else is touched.
void TestManifestJar::sameTextsGiveTheSameBytes()
{
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(QFile::copy(testData(fixture + QStringLiteral("AndroidManifest.xml")),
                        folder + QStringLiteral("AndroidManifest.xml")));
    const QHash<QString, int> indices = stringIndices(folder);
    // Source and destination are the same folder here, so this also covers rewriting a file in
    // place.
    const QString output = runManifestJar({ folder, folder, PackageText, QString::number(indices[PackageText]),
                                            AppLabelText, QString::number(indices[AppLabelText]), ShowLabelText,
                                            QString::number(indices[ShowLabelText]), VersionNameText,
                                            QString::number(indices[VersionNameText]) });
    QVERIFY2(!output.contains(QStringLiteral("Exception")), qPrintable(output));
    QCOMPARE(readFile(folder + QStringLiteral("AndroidManifest.xml")),
             readFile(testData(fixture + QStringLiteral("AndroidManifest.xml"))));
}

void TestManifestJar::failuresPrintATrace_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("index");
    QTest::newRow("index beyond the pool") << QStringLiteral("manifest/AndroidManifest.xml") << QStringLiteral("30");
    QTest::newRow("index not a number") << QStringLiteral("manifest/AndroidManifest.xml") << QStringLiteral("x");
    QTest::newRow("not a compiled manifest")
        << QStringLiteral("manifest/source/AndroidManifest.xml") << QStringLiteral("1");
    // With an empty source nothing is copied, so the staging folder holds no manifest at all.
    QTest::newRow("no manifest") << QString() << QStringLiteral("1");
    // Each string starting one byte after the one before: copied once per reference, 43 KB grew to 65 MB.
    QTest::newRow("overlapping strings") << QStringLiteral("overlapping") << QStringLiteral("1");
}

void TestManifestJar::failuresPrintATrace()
{
    QFETCH(QString, source);
    QFETCH(QString, index);
    QTemporaryDir dir;
    const QString staging = dir.path() + QStringLiteral("/staging/");
    const QString work = dir.path() + QStringLiteral("/work/");
    ForceDirectories(staging);
    ForceDirectories(work);
    if (source == QLatin1String("overlapping")) {
        // Builds a corrupt pool from the UTF-8 fixture. The file's chunk header size, read at byte
        // 2, is where the string pool chunk starts. The pool's header size is at pool+2 and its
        // string count at pool+8, and the offset table follows that header.
        QByteArray manifest = readFile(testData(QStringLiteral("manifest/utf8/AndroidManifest.xml")));
        const int pool = qFromLittleEndian<quint16>(manifest.constData() + 2);
        const int headerSize = qFromLittleEndian<quint16>(manifest.constData() + pool + 2);
        const int count = qFromLittleEndian<qint32>(manifest.constData() + pool + 8);
        // Sets each offset from index 2 onward to the previous one plus one, so if offset 1 is 40,
        // offsets 2 and 3 become 41 and 42. Offsets 0 and 1 are kept. With two strings or fewer
        // the file is left unchanged.
        for (int i = 2; i < count; ++i) {
            const char* previous = manifest.constData() + pool + headerSize + 4 * (i - 1);
            qToLittleEndian<qint32>(qFromLittleEndian<qint32>(previous) + 1,
                                    manifest.data() + pool + headerSize + 4 * i);
        }
        QVERIFY(writeFile(staging + QStringLiteral("AndroidManifest.xml"), manifest));
    } else if (!source.isEmpty()) {
        QVERIFY(QFile::copy(testData(source), staging + QStringLiteral("AndroidManifest.xml")));
    }
    QVERIFY(writeFile(work + QStringLiteral("AndroidManifest.xml"), "the template's copy"));
    // Only one text/index pair is given, which is enough to reach each failure.
    const QString output = runManifestJar({ staging, work, QStringLiteral("a.b"), index });
    QVERIFY2(output.contains(QStringLiteral("Exception")), qPrintable(output));
    // Only the overlapping row must also name the overlap in its message.
    QVERIFY2(source != QLatin1String("overlapping") || output.contains(QLatin1String("overlap")), qPrintable(output));
    QCOMPARE(readFile(work + QStringLiteral("AndroidManifest.xml")), QByteArray("the template's copy"));
    // Hidden files are listed too, so a leftover temporary file from an aborted write is caught.
    QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("AndroidManifest.xml") });
}

QTEST_GUILESS_MAIN(TestManifestJar)
#include "test_ManifestJar.moc"
