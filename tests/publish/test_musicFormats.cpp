// Whether Android plays a music as it is, told by what the file holds.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicFormats.h"

#include <QTemporaryDir>
#include <QTest>

class TestMusicFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void androidPlaysAsIs_data();
    void androidPlaysAsIs();
    void unreadable_data();
    void unreadable();

private:
    QTemporaryDir m_folder;
};

void TestMusicFormats::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
}

namespace {
QStringList sox(const QStringList& options = {})
{
    return soxTone(0.3, QStringList { QStringLiteral("-r"), QStringLiteral("22050") } + options);
}

QStringList ffmpeg(const QStringList& output)
{
    return ffmpegTone(0.3, output);
}

QStringList codec(const QString& name, const QStringList& more = {})
{
    return QStringList { QStringLiteral("-c:a"), name } + more;
}
} // namespace

void TestMusicFormats::androidPlaysAsIs_data()
{
    QTest::addColumn<QString>("name");
    // FILE stands for the fixture's path.
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("asIs");

    QTest::newRow("MP3") << "a.mp3" << sox() << true;
    QTest::newRow("AAC-LC in M4A") << "a.m4a" << ffmpeg(codec(QStringLiteral("aac"))) << true;
    QTest::newRow("AAC-LC in MP4") << "a.mp4" << ffmpeg(codec(QStringLiteral("aac"))) << true;
    QTest::newRow("Vorbis in Ogg") << "a.ogg" << sox() << true;
    QTest::newRow("FLAC") << "a.flac" << sox() << true;
    QTest::newRow("16-bit PCM WAV") << "a.wav" << sox({ QStringLiteral("-b"), QStringLiteral("16") }) << true;
    QTest::newRow("8-bit PCM WAV") << "b.wav" << sox({ QStringLiteral("-b"), QStringLiteral("8") }) << true;
    QTest::newRow("MP3 named WMA") << "lies.wma" << ffmpeg({ QStringLiteral("-f"), QStringLiteral("mp3") }) << true;
    QTest::newRow("MP3 after an ID3 tag")
        << "tagged.mp3"
        << ffmpeg({ QStringLiteral("-f"), QStringLiteral("mp3"), QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                    QStringLiteral("-metadata"), QStringLiteral("title=Ein Lied") })
        << true;

    // Phones before Android 7 play only 8- and 16-bit PCM.
    QTest::newRow("32-bit PCM WAV") << "e.wav" << sox({ QStringLiteral("-b"), QStringLiteral("32") }) << false;
    QTest::newRow("WMA") << "a.wma" << ffmpeg(codec(QStringLiteral("wmav2"))) << false;
    QTest::newRow("Opus") << "a.opus" << ffmpeg(codec(QStringLiteral("libopus"))) << false;
    QTest::newRow("AIFF") << "a.aiff" << sox() << false;
    QTest::newRow("ADPCM WAV") << "c.wav" << ffmpeg(codec(QStringLiteral("adpcm_ms"))) << false;
    QTest::newRow("MP3 in WAV") << "d.wav" << ffmpeg(codec(QStringLiteral("libmp3lame"))) << false;
    QTest::newRow("AAC Main in M4A") << "main.m4a"
                                     << ffmpeg(codec(QStringLiteral("aac"),
                                                     { QStringLiteral("-profile:a"), QStringLiteral("aac_main") }))
                                     << false;
    QTest::newRow("AAC-LC in QuickTime") << "a.mov" << ffmpeg(codec(QStringLiteral("aac"))) << false;
    QTest::newRow("bare AAC") << "a.aac" << ffmpeg(codec(QStringLiteral("aac"))) << false;
    // MPEG audio of Layer II looks like MP3 at first sight.
    QTest::newRow("MP2 named MP3") << "layer2.mp3"
                                   << ffmpeg(
                                          codec(QStringLiteral("mp2"), { QStringLiteral("-f"), QStringLiteral("mp2") }))
                                   << false;
    QTest::newRow("Opus named MP3") << "lies.mp3"
                                    << ffmpeg(codec(QStringLiteral("libopus"),
                                                    { QStringLiteral("-f"), QStringLiteral("ogg") }))
                                    << false;
}

void TestMusicFormats::androidPlaysAsIs()
{
    QFETCH(QString, name);
    QFETCH(QStringList, command);
    QFETCH(bool, asIs);
    const QString file = m_folder.filePath(name);
    command.replaceInStrings(QStringLiteral("FILE"), file);
    const ToolRun made = runTool(command.constFirst(), command.mid(1));
    QVERIFY2(made.exitCode == 0 && QFileInfo::exists(file), qPrintable(made.output));
    QCOMPARE(AndroidPlaysAsIs(file), asIs);
}

void TestMusicFormats::unreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("message");

    QTest::newRow("text named MP3") << "notes.mp3" << QByteArray("just some words\n") << int(msgMusicUnreadable);
    QTest::newRow("empty") << "empty.ogg" << QByteArray() << int(msgMusicUnreadable);
    QTest::newRow("missing") << "missing.flac" << QByteArray() << int(msgMusicUnreadable);
    QTest::newRow("folder") << "folder.wav" << QByteArray() << int(msgNotARegularFile);
    // A playlist holds no music of its own; the probe follows no address in it.
    QTest::newRow("playlist") << "list.m3u8" << QByteArray("#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/a.mp3\n")
                              << int(msgMusicUnreadable);
}

void TestMusicFormats::unreadable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, message);
    const QString file = m_folder.filePath(name);
    if (name.startsWith(QStringLiteral("folder"))) {
        QVERIFY(QDir().mkpath(file));
    } else if (!name.startsWith(QStringLiteral("missing"))) {
        QVERIFY(writeFile(file, bytes));
    }
    try {
        AndroidPlaysAsIs(file);
        QFAIL("no error raised");
    } catch (const GeneralError& error) {
        const QString text = error.message();
        QVERIFY2(text.startsWith(Msg(message, { file, QString() }).section(QLatin1Char('\n'), 0, 0)), qPrintable(text));
        QVERIFY(text.contains(file));
    }
}

QTEST_GUILESS_MAIN(TestMusicFormats)
#include "test_musicFormats.moc"
