// Whether Android plays a music as it is, told by what the file holds.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicFormats.h"
#include "uMusicHead.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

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
    // One folder serves every row of both tests and is removed with the test object, so each row
    // names its fixture differently ("a.wav", "b.wav", "c.wav", …) to keep rows from overwriting
    // one another.
    QTemporaryDir m_folder;
};

void TestMusicFormats::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // The English table is loaded so that Msg yields the texts that the error checks in unreadable
    // compare against.
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
}

namespace {
// A 0.3-second tone at 22050 Hz with any extra options. Rows that use it differ only in the file
// name they are given, so that name picks the container.
QStringList sox(const QStringList& options = {})
{
    return soxTone(0.3, QStringList { QStringLiteral("-r"), QStringLiteral("22050") } + options);
}

// A 0.3-second tone made by FFmpeg, with the given output options placed before the file.
QStringList ffmpeg(const QStringList& output)
{
    return ffmpegTone(0.3, output);
}

// Gives "-c:a name" followed by the extra options, so a row picks the encoder and can still add a
// profile or a forced format.
QStringList codec(const QString& name, const QStringList& more = {})
{
    return QStringList { QStringLiteral("-c:a"), name } + more;
}
} // namespace

// asIs is what AndroidPlaysAsIs must return. told is whether SniffPlainMusic reaches an answer on
// its own. Only MP3 and 8- or 16-bit PCM WAV rows expect that; every other format is left to the
// probe.
void TestMusicFormats::androidPlaysAsIs_data()
{
    QTest::addColumn<QString>("name");
    // FILE stands for the fixture's path.
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("asIs");
    // Whether the first bytes tell, without the music tool.
    QTest::addColumn<bool>("told");

    QTest::newRow("MP3") << "a.mp3" << sox() << true << true;
    // AAC-LC plays as is but is not told from its first bytes, so it must go through
    // ProbeMusicContent.
    QTest::newRow("AAC-LC in M4A") << "a.m4a" << ffmpeg(codec(QStringLiteral("aac"))) << true << false;
    QTest::newRow("AAC-LC in MP4") << "a.mp4" << ffmpeg(codec(QStringLiteral("aac"))) << true << false;
    QTest::newRow("Vorbis in Ogg") << "a.ogg" << sox() << true << false;
    QTest::newRow("FLAC") << "a.flac" << sox() << true << false;
    QTest::newRow("16-bit PCM WAV") << "a.wav" << sox({ QStringLiteral("-b"), QStringLiteral("16") }) << true << true;
    QTest::newRow("8-bit PCM WAV") << "b.wav" << sox({ QStringLiteral("-b"), QStringLiteral("8") }) << true << true;
    // The content decides, not the extension: MP3 frames under a .wma name still play as is and
    // are still told.
    QTest::newRow("MP3 named WMA") << "lies.wma" << ffmpeg({ QStringLiteral("-f"), QStringLiteral("mp3") }) << true
                                   << true;
    // The ID3 tag comes before the first MPEG frame, so the sniffer must step over the tag to find
    // the frame and still answer.
    QTest::newRow("MP3 after an ID3 tag")
        << "tagged.mp3"
        << ffmpeg({ QStringLiteral("-f"), QStringLiteral("mp3"), QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                    QStringLiteral("-metadata"), QStringLiteral("title=Ein Lied") })
        << true << true;

    // Phones before Android 7 play only 8- and 16-bit PCM.
    QTest::newRow("32-bit PCM WAV") << "e.wav" << sox({ QStringLiteral("-b"), QStringLiteral("32") }) << false << false;
    // Each row from here expects false for both columns: Android does not play it as is, and the
    // sniffer does not claim it.
    QTest::newRow("WMA") << "a.wma" << ffmpeg(codec(QStringLiteral("wmav2"))) << false << false;
    QTest::newRow("Opus") << "a.opus" << ffmpeg(codec(QStringLiteral("libopus"))) << false << false;
    QTest::newRow("AIFF") << "a.aiff" << sox() << false << false;
    // A WAV container with a non-PCM codec inside: the RIFF header alone must not be enough to say
    // "plays as is".
    QTest::newRow("ADPCM WAV") << "c.wav" << ffmpeg(codec(QStringLiteral("adpcm_ms"))) << false << false;
    // MP3 data inside a WAV is refused even though MP3 on its own plays.
    QTest::newRow("MP3 in WAV") << "d.wav" << ffmpeg(codec(QStringLiteral("libmp3lame"))) << false << false;
    // The codec matches the accepted M4A row, but the Main profile rather than LC decides against
    // it.
    QTest::newRow("AAC Main in M4A") << "main.m4a"
                                     << ffmpeg(codec(QStringLiteral("aac"),
                                                     { QStringLiteral("-profile:a"), QStringLiteral("aac_main") }))
                                     << false << false;
    // The same AAC-LC stream as the accepted M4A and MP4 rows, but in a .mov, so the container
    // matters as well as the codec.
    QTest::newRow("AAC-LC in QuickTime") << "a.mov" << ffmpeg(codec(QStringLiteral("aac"))) << false << false;
    // An AAC stream with no MP4 container around it is not taken as is.
    QTest::newRow("bare AAC") << "a.aac" << ffmpeg(codec(QStringLiteral("aac"))) << false << false;
    // MPEG audio of Layer II looks like MP3 at first sight.
    QTest::newRow("MP2 named MP3") << "layer2.mp3"
                                   << ffmpeg(
                                          codec(QStringLiteral("mp2"), { QStringLiteral("-f"), QStringLiteral("mp2") }))
                                   << false << false;
    // Opus in Ogg under an .mp3 name: the sniffer must not trust the extension and must not claim
    // it either.
    QTest::newRow("Opus named MP3") << "lies.mp3"
                                    << ffmpeg(codec(QStringLiteral("libopus"),
                                                    { QStringLiteral("-f"), QStringLiteral("ogg") }))
                                    << false << false;
    // S/PDIF bursts in 16-bit PCM: FFmpeg reads them as AC-3, which phones do not play.
    QTest::newRow("AC-3 over S/PDIF in WAV")
        << "spdif.wav"
        << QStringList { QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("ffmpeg -v error -f lavfi -i sine=duration=0.3 -c:a ac3 -f spdif - | ffmpeg -v "
                                        "error -f s16le -ar 44100 -ac 2 -i - -c:a pcm_s16le FILE") }
        << false << false;
}

// FILE is replaced in every argument, including inside the shell script of the S/PDIF row, and the
// first element is run as the program. Tool output is printed if making the fixture fails, so a
// missing encoder shows up as a failed fixture and not as a wrong verdict.
void TestMusicFormats::androidPlaysAsIs()
{
    QFETCH(QString, name);
    QFETCH(QStringList, command);
    QFETCH(bool, asIs);
    QFETCH(bool, told);
    const QString file = m_folder.filePath(name);
    command.replaceInStrings(QStringLiteral("FILE"), file);
    const ToolRun made = runTool(command.constFirst(), command.mid(1));
    QVERIFY2(made.exitCode == 0 && QFileInfo::exists(file), qPrintable(made.output));
    QCOMPARE(AndroidPlaysAsIs(file), asIs);
    // What the first bytes tell must be what FFmpeg finds.
    const std::optional<TMusicContent> sniffed = SniffPlainMusic(file);
    QCOMPARE(sniffed.has_value(), told);
    // Whenever the sniffer answers, its verdict and extensions must equal the full probe's, so the
    // quick path can never disagree with FFmpeg.
    if (sniffed) {
        const TMusicContent probed = ProbeMusicContent(file);
        QCOMPARE(sniffed->playsAsIs, probed.playsAsIs);
        QCOMPARE(sniffed->extensions, probed.extensions);
    }
}

// message is the id of the error whose first line the thrown text must begin with.
void TestMusicFormats::unreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("message");

    QTest::newRow("text named MP3") << "notes.mp3" << QByteArray("just some words\n") << int(msgMusicUnreadable);
    QTest::newRow("empty") << "empty.ogg" << QByteArray() << int(msgMusicUnreadable);
    // Nothing is created for this row, so the file does not exist at all.
    QTest::newRow("missing") << "missing.flac" << QByteArray() << int(msgMusicUnreadable);
    QTest::newRow("folder") << "folder.wav" << QByteArray() << int(msgNotARegularFile);
    // The folder and pipe rows expect msgNotARegularFile, not msgMusicUnreadable, so anything that
    // is not a regular file is turned away first.
    QTest::newRow("pipe") << "pipe.mp3" << QByteArray() << int(msgNotARegularFile);
    // A whole header, 16-bit mono at 22050 Hz, without one sample: a silent music, were it let in.
    QTest::newRow("WAV without samples")
        << "silent.wav"
        << QByteArray::fromHex("524946462400000057415645666d742010000000010001002256000044ac000002001000"
                               "6461746100000000")
        << int(msgMusicSilent);
    // A playlist holds no music of its own; the probe follows no address in it.
    QTest::newRow("playlist") << "list.m3u8" << QByteArray("#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/a.mp3\n")
                              << int(msgMusicUnreadable);
}

// The fixture is chosen by the name's prefix: a directory, a FIFO, nothing at all, or otherwise a
// file holding the row's bytes. The "empty" row therefore writes a file of zero bytes.
void TestMusicFormats::unreadable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, message);
    const QString file = m_folder.filePath(name);
    if (name.startsWith(QStringLiteral("folder"))) {
        QVERIFY(QDir().mkpath(file));
    } else if (name.startsWith(QStringLiteral("pipe"))) {
        // Mode 0600 is owner read/write. mkfifo returns 0 on success, and the pipe is never opened
        // here for writing.
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    } else if (!name.startsWith(QStringLiteral("missing"))) {
        QVERIFY(writeFile(file, bytes));
    }
    // Nobody writes into the pipe: reading its first bytes would never end.
    QVERIFY(!SniffPlainMusic(file));
    try {
        AndroidPlaysAsIs(file);
        // Reached only if AndroidPlaysAsIs returns normally. An exception of another type leaves
        // the function and fails the row on its own.
        QFAIL("no error raised");
    } catch (const GeneralError& error) {
        const QString text = error.message();
        // The message is formatted with the file and an empty second argument, and only its first
        // line is compared, because the thrown text may carry a different detail after it. The
        // file name must still appear somewhere in the text.
        QVERIFY2(text.startsWith(Msg(message, { file, QString() }).section(QLatin1Char('\n'), 0, 0)), qPrintable(text));
        QVERIFY(text.contains(file));
    }
}

// A GUI-less main: the test only runs tools and reads files, so a core application is enough.
QTEST_GUILESS_MAIN(TestMusicFormats)
#include "test_musicFormats.moc"
