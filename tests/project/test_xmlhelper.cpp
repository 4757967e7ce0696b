/*
 * Exercises TXmlHelper by round trip: each case builds a document in write mode inside one
 * temporary folder, calls Close to reach the file, then reopens it in read mode and checks both
 * the raw text and the values read back. Values written by AddNodeWithValue lose any CDATA markers
 * and sit in one CDATA section per element, while AddValue and ChangeValue keep text as given.
 * Attributes keep the order they were added in, and characters XML cannot hold are dropped. Read
 * mode and unfinished or failed writes leave the file's bytes as they were, and read failures
 * raise GeneralError naming the file.
 */
#include "TestSupport.h"
#include "uLanguage.h"
#include "uXmlHelper.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestXmlHelper : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, removed with the test object; cases that reuse a file name
    // replace the file left by the previous case or row.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes one document whose root "values" holds a value element "v" made by AddNodeWithValue.
    void writeValue(const QString& file, const QString& value)
    {
        // Nothing reaches the file before Close, so each call replaces the file only once the
        // document is complete.
        TXmlHelper xml(file, xhm_write_file);
        xml.CreateRoot(QStringLiteral("values"));
        xml.AddNodeWithValueToRoot(QStringLiteral("v"), value);
        xml.Close();
    }

    // The superuser writes any file, and ./test runs as root: the case runs again in this program as nobody,
    // in a folder of its own that nobody can reach.
    void runAsUnprivilegedUser(const char* testFunction)
    {
        // The rerun gets a subfolder of its own as HOME and TMPDIR, so its own QTemporaryDir is
        // made where it may write.
        const QString home = path(QStringLiteral("nobody"));
        QVERIFY(QDir().mkpath(home));
        // The folder changes owner so that the rerun can create its files there; a chown result
        // other than 0 fails the case.
        QVERIFY(::chown(QFile::encodeName(home).constData(), 65534, 65534) == 0);
        // Reaching home needs search permission on every folder above it, so each parent up to "/"
        // gets execute for others if it lacks it. For example, /tmp/abc/nobody checks nobody, then
        // /tmp/abc, then /tmp, and the loop stops at "/" without changing it.
        for (QString folder = home; folder != QStringLiteral("/"); folder = QFileInfo(folder).absolutePath()) {
            const QFile::Permissions permissions = QFile::permissions(folder);
            if (!(permissions & QFileDevice::ExeOther)) {
                QVERIFY(QFile::setPermissions(folder, permissions | QFileDevice::ExeOther));
            }
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("TMPDIR"), home);
        // The same test binary runs with one test function name as its argument, so only that case
        // runs again.
        const ToolRun run = runTool(QStringLiteral("runuser"),
                                    { QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                      QCoreApplication::applicationFilePath(), QString::fromLatin1(testFunction) },
                                    environment);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // Exit code 0 alone is not taken as success: the PASS line shows that the named case
        // really ran and passed.
        QVERIFY2(run.output.contains(QStringLiteral("PASS   : TestXmlHelper::%1()").arg(QLatin1String(testFunction))),
                 qPrintable(run.output));
    }

private slots:
    void initTestCase()
    {
        useProgramFolderOfBuild();
        // readFailuresRaise looks for English words in error messages, so the English table is
        // loaded before any case.
        LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                         QStringLiteral("Strings"));
        QVERIFY(m_dir.isValid());
    }

    // Each row pairs a value with what the file must hold: CDATA openers in any letter case and
    // closers are removed, while markup, blanks and non-ASCII pass unchanged. For example,
    // "x<![cdata[y]]>z" loses both markers and becomes "xyz".
    void valueLosesCdataMarkers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower-case opening") << QStringLiteral("x<![cdata[y]]>z") << QStringLiteral("xyz");
        QTest::newRow("mixed-case opening") << QStringLiteral("<![CdAtA[a") << QStringLiteral("a");
        // Both closers are removed, leaving nothing; the element still gets its one empty CDATA
        // section.
        QTest::newRow("closing twice") << QStringLiteral("]]>]]>") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("markup characters") << QStringLiteral("a & <b> \"c\"") << QStringLiteral("a & <b> \"c\"");
        QTest::newRow("blanks kept") << QStringLiteral("  two  ") << QStringLiteral("  two  ");
        QTest::newRow("non-ASCII") << QStringLiteral("Sommerlied \u00e4\u00f6 \u266b")
                                   << QStringLiteral("Sommerlied \u00e4\u00f6 \u266b");
    }

    void valueLosesCdataMarkers()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        const QString file = path(QStringLiteral("value.xml"));
        writeValue(file, value);

        const QString text = QString::fromUtf8(readFile(file));
        QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")));
        // One CDATA section per value element, also for an empty value.
        QVERIFY(text.contains(QStringLiteral("<v><![CDATA[") + stored + QStringLiteral("]]></v>")));
        // A count of exactly one opener shows that no marker from the value survived anywhere in
        // the text.
        QCOMPARE(text.count(QStringLiteral("<![CDATA[")), 1);

        const TXmlHelper xml(file, xhm_read_file);
        const QDomElement v = xml.getChildOfRoot(QStringLiteral("v"), 0);
        QVERIFY(!v.isNull());
        // The element holds a single CDATA child, so there is no split text for the reader to
        // join.
        QCOMPARE(v.childNodes().count(), 1);
        QVERIFY(v.firstChild().isCDATASection());
        QCOMPARE(xml.getValue(v), stored);
        // getValue on the element and getValueOfChild on the root must give the same text.
        QCOMPARE(xml.getValueOfChild(xml.RootNode(), QStringLiteral("v")), stored);
    }

    // Unlike AddNodeWithValue, AddValue and ChangeValue must keep CDATA markers and brackets, so
    // each row reads back exactly as given.
    void addValueKeepsTextUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("markers") << QStringLiteral("/music/a<![CDATA[b]]>c.mp3");
        QTest::newRow("closing marker at end") << QStringLiteral("/music/x]]>");
        QTest::newRow("brackets") << QStringLiteral("/music/[[x]]/y].mp3");
    }

    void addValueKeepsTextUnchanged()
    {
        QFETCH(QString, value);
        const QString file = path(QStringLiteral("addvalue.xml"));
        {
            TXmlHelper xml(file, xhm_write_file);
            const QDomElement root = xml.CreateRoot(QStringLiteral("musics"));
            xml.AddValue(xml.AddEmptyNode(root, QStringLiteral("music")), value);
            QDomElement changed = xml.AddEmptyNode(root, QStringLiteral("changed"));
            // The element first gets "old", so ChangeValue replaces an existing value rather than
            // filling an empty element.
            xml.AddValue(changed, QStringLiteral("old"));
            xml.ChangeValue(changed, value);
            xml.Close();
        }
        const TXmlHelper xml(file, xhm_read_file);
        QCOMPARE(xml.getValueOfChild(xml.RootNode(), QStringLiteral("music")), value);
        QCOMPARE(xml.getValueOfChild(xml.RootNode(), QStringLiteral("changed")), value);
    }

    void getChildCountsByName()
    {
        const TXmlHelper xml(testData(QStringLiteral("project/children.xml")), xhm_read_file);
        const QDomElement root = xml.RootNode();
        const QString music = QStringLiteral("music");
        QCOMPARE(xml.ChildCount(root, music), 3);
        QCOMPARE(xml.ChildCountOfRoot(music), 3);
        // getChild counts only elements of that exact name: the third music equals the root's
        // fourth child node, so one other node comes before it.
        QCOMPARE(xml.getAttribute(xml.getChild(root, music, 0), QStringLiteral("id")), QStringLiteral("first"));
        QCOMPARE(xml.getValue(xml.getChild(root, music, 1)), QStringLiteral("two"));
        const QDomElement third = xml.getChildOfRoot(music, 2);
        QCOMPARE(third, root.childNodes().at(3).toElement());
        QCOMPARE(xml.getValue(third), QStringLiteral("three"));
        QCOMPARE(xml.getValueOfChild(root, music, 2), QStringLiteral("three"));
        // An index past the last match, or a name differing only in letter case, gives a null
        // element and a count of 0.
        QVERIFY(xml.getChild(root, music, 3).isNull());
        QVERIFY(xml.getChild(root, music, 7).isNull());
        QVERIFY(xml.getChild(root, QStringLiteral("Music"), 0).isNull());
        QCOMPARE(xml.ChildCount(root, QStringLiteral("Music")), 0);
        QCOMPARE(xml.getValueOfChild(root, QStringLiteral("other")), QStringLiteral("other"));
        // A missing child, an index past the end, a missing attribute and a child with no value
        // each give an empty QString, with no error.
        QCOMPARE(xml.getValueOfChild(root, QStringLiteral("absent")), QString());
        QCOMPARE(xml.getValueOfChild(root, music, 3), QString());
        QCOMPARE(xml.getAttribute(third, QStringLiteral("id")), QString());
        QCOMPARE(xml.getValueOfChild(root, QStringLiteral("empty")), QString());
    }

    void attributesKeepTheirOrder()
    {
        const QString file = path(QStringLiteral("attributes.xml"));
        {
            TXmlHelper xml(file, xhm_write_file);
            const QDomElement root = xml.CreateRoot(QStringLiteral("musics"));
            // zeta is added before alpha, so the text check below fails if attributes are written
            // in sorted order.
            xml.AddAttributeToRoot(QStringLiteral("zeta"), QStringLiteral("1"));
            xml.AddAttributeToRoot(QStringLiteral("alpha"), QStringLiteral("2"));
            for (int i = 0; i < 20; ++i) {
                QDomElement music = xml.AddEmptyNode(root, QStringLiteral("music"));
                xml.AddValue(music, QStringLiteral("/m/%1.mp3").arg(i));
                xml.AddAttribute(music, QStringLiteral("musicName"), QStringLiteral("Song \"%1\" <&>\n").arg(i));
                // musicIcon is added empty and then changed, and must keep its place after
                // musicName.
                xml.AddAttribute(music, QStringLiteral("musicIcon"), QString());
                xml.ChangeAttribute(music, QStringLiteral("musicIcon"), QStringLiteral("/i/%1.png").arg(i));
                // ChangeAttribute on a name the element lacks adds nothing, as the last check
                // shows.
                xml.ChangeAttribute(music, QStringLiteral("absent"), QStringLiteral("x"));
            }
            xml.Close();
        }
        const QString text = QString::fromUtf8(readFile(file));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("<musics zeta=\"1\" alpha=\"2\">"))));
        // [^"]* only works because double quotes inside musicName are written escaped, leaving no
        // raw quote inside any attribute value.
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("<music musicName=\"[^\"]*\" musicIcon=\"[^\"]*\">"))),
                 20);
        const TXmlHelper xml(file, xhm_read_file);
        const QDomElement music = xml.getChildOfRoot(QStringLiteral("music"), 7);
        QCOMPARE(xml.getAttribute(music, QStringLiteral("musicName")), QStringLiteral("Song \"7\" <&>\n"));
        QCOMPARE(xml.getAttribute(music, QStringLiteral("musicIcon")), QStringLiteral("/i/7.png"));
        QVERIFY(!music.hasAttribute(QStringLiteral("absent")));
    }

    void charactersXmlCannotHoldAreDropped()
    {
        const QString file = path(QStringLiteral("control.xml"));
        {
            TXmlHelper xml(file, xhm_write_file);
            xml.CreateRoot(QStringLiteral("values"));
            // The literal is split so that b is not read as part of the \x01 hex escape. \x01 must
            // be dropped while the tab stays, since XML allows the tab.
            xml.AddNodeWithValueToRoot(QStringLiteral("v"),
                                       QStringLiteral("a\x01"
                                                      "b\tc"));
            // Attributes lose such characters too: "x\x1fy" reads back as "xy".
            xml.AddAttributeToRoot(QStringLiteral("name"), QStringLiteral("x\x1fy"));
            xml.Close();
        }
        const TXmlHelper xml(file, xhm_read_file);
        QCOMPARE(xml.getValueOfChild(xml.RootNode(), QStringLiteral("v")), QStringLiteral("ab\tc"));
        QCOMPARE(xml.getAttribute(xml.RootNode(), QStringLiteral("name")), QStringLiteral("xy"));
    }

    void readModeNeverWrites()
    {
        const QString file = path(QStringLiteral("read.xml"));
        QVERIFY(QFile::copy(testData(QStringLiteral("project/children.xml")), file));
        const QByteArray before = readFile(file);
        {
            TXmlHelper xml(file, xhm_read_file);
            // Edits and Close on a read-mode helper must leave the copied file byte for byte as
            // before.
            xml.AddNodeWithValueToRoot(QStringLiteral("added"), QStringLiteral("x"));
            xml.ChangeValue(xml.getChildOfRoot(QStringLiteral("music"), 0), QStringLiteral("changed"));
            xml.Close();
        }
        QCOMPARE(readFile(file), before);
    }

    // A document whose building stopped before Close never reaches the file.
    void unfinishedDocumentLeavesEarlierFile()
    {
        const QString file = path(QStringLiteral("earlier.xml"));
        writeValue(file, QStringLiteral("earlier"));
        const QByteArray before = readFile(file);
        // The throw leaves the scope without Close, so the helper is destroyed with a half-built
        // document; the earlier bytes must stay.
        try {
            TXmlHelper xml(file, xhm_write_file);
            xml.CreateRoot(QStringLiteral("values"));
            xml.AddNodeWithValueToRoot(QStringLiteral("v"), QStringLiteral("half"));
            throw GeneralError(QStringLiteral("building failed"));
        } catch (const GeneralError&) {
        }
        QCOMPARE(readFile(file), before);
    }

    void writeIntoMissingFolderRaises()
    {
        const QString file = path(QStringLiteral("missing/folder/out.xml"));
        // Neither the constructor nor CreateRoot touches the missing folder; the error comes only
        // from Close, and its message must name the file.
        TXmlHelper xml(file, xhm_write_file);
        xml.CreateRoot(QStringLiteral("values"));
        try {
            xml.Close();
            QFAIL("no error raised");
        } catch (const GeneralError& error) {
            QVERIFY2(error.message().contains(file), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(file));
    }

    void readOnlyFileIsNotReplaced()
    {
        // Root can write read-only files, so as root the case reruns unprivileged and this run
        // only checks that rerun.
        if (geteuid() == 0) {
            runAsUnprivilegedUser(QTest::currentTestFunction());
            return;
        }
        const QString file = path(QStringLiteral("readonly.xml"));
        writeValue(file, QStringLiteral("earlier"));
        const QByteArray before = readFile(file);
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
        // The second write to the file that is now owner-read-only must raise and keep the earlier
        // bytes.
        QVERIFY_THROWS_EXCEPTION(GeneralError, writeValue(file, QStringLiteral("later")));
        QCOMPARE(readFile(file), before);
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void readFailuresRaise_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // Empty content means no file is written, which gives the missing-file row.
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("could not be read");
        QTest::newRow("unclosed element")
            << QByteArray("<?xml version=\"1.0\"?>\n<a><b></a>") << QStringLiteral("line 2");
        // A lone newline holds no root element.
        QTest::newRow("empty file") << QByteArray("\n") << QStringLiteral("not well-formed");
        // A hundred thousand levels stalled the DOM parser for minutes; they are refused before it runs.
        QTest::newRow("nested too deep")
            << QByteArray("<?xml version=\"1.0\"?>\n").append(QByteArray("<a>").repeated(100000))
            << QStringLiteral("nested deeper");
        // MaxXmlBytes spaces plus "<a>" and "</a>" make the file seven bytes larger than
        // MaxXmlBytes.
        QTest::newRow("too large") << QByteArray("<a>").append(QByteArray(MaxXmlBytes, ' ')).append("</a>")
                                   << QStringLiteral("larger than 64 MB");
    }

    void readFailuresRaise()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // The data tag names the file, so each row has its own file and the missing-file row's
        // file never exists.
        const QString file = path(QStringLiteral("in-%1.xml").arg(QTest::currentDataTag()));
        if (!content.isEmpty()) {
            QVERIFY(writeFile(file, content));
        }
        try {
            TXmlHelper xml(file, xhm_read_file);
            // Reading happens in the constructor, so it must throw before QFAIL is reached.
            QFAIL("no error raised");
        } catch (const GeneralError& error) {
            QVERIFY2(error.message().contains(file) && error.message().contains(expected), qPrintable(error.message()));
        }
    }
};

// The binary takes test function names as arguments, and runAsUnprivilegedUser relies on this to
// rerun a single case.
QTEST_GUILESS_MAIN(TestXmlHelper)
#include "test_xmlhelper.moc"
