// Converting the musics Android does not play, and the cache of conversions, judged by ffprobe.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicConvert.h"
#include "uMusicConverter.h"
#include "uMusicFormats.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
// The result is ffmpeg's audio codec option followed by more, e.g. codec("adpcm_ms", {"-ar",
// "32000"}) gives {"-c:a", "adpcm_ms", "-ar", "32000"}.
QStringList codec(const QString& name, const QStringList& more = {})
{
    return QStringList { QStringLiteral("-c:a"), name } + more;
}

// Only the file name is kept, without its folder, so tests compare reports by name alone.
struct TReported
{
    TMusicConversion::TStep step;
    QString name;
};

// Sets a file's modification time hours ago, as if it had been used then.
bool ageFile(const QString& path, int hours)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * hours), QFileDevice::FileModificationTime);
}
} // namespace

// init gives each test function, and each data row, a new temporary folder, so the cache and work
// folders start out empty. Within one test, the cache persists between prepare calls only through
// its files.
class TestMusicConvert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void convertsIntoAacLcOfTheSameLength_data();
    void convertsIntoAacLcOfTheSameLength();
    void aFileWithoutMusicFailsWithItsName_data();
    void aFileWithoutMusicFailsWithItsName();
    void aCancelledConversionLeavesNothing();

    void preparesEachMusicOnceAndCachesConversions();
    void aDamagedCacheEntryIsMadeAgain();
    void aFailingMusicStopsTheOthersAndLeavesNoPart();
    void withoutACacheFolderConversionsGoToTheWorkFolder();
    void theCacheKeepsToItsSize();
    void aMusicToolThatFailsFailsTheBuild_data();
    void aMusicToolThatFailsFailsTheBuild();
    void aCacheEntryHoldsTheMusicItsNameSays();

private:
    QString file(const QString& name) const { return m_folder->filePath(name); }
    // The cache and work paths end in a separator. Tests compare prefixes against them, and
    // chopped(1) gives the bare folder path.
    QString cache() const { return AddBackslash(m_folder->filePath(QStringLiteral("cache"))); }
    QString work() const { return AddBackslash(m_folder->filePath(QStringLiteral("work"))); }
    // Each call builds a new TMusicConversion, so nothing carries over between calls but the files
    // on disk.
    QList<TMusicAsset> prepare(const QStringList& sources, QList<TReported>* reported = nullptr,
                               qint64 cacheBytes = TMusicConversion::DefaultCacheBytes);

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestMusicConvert::initTestCase()
{
    // Preparing reads the musics through the music tool of the program folder.
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
}

void TestMusicConvert::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

QList<TMusicAsset> TestMusicConvert::prepare(const QStringList& sources, QList<TReported>* reported, qint64 cacheBytes)
{
    // The cache limit is DefaultCacheBytes unless a test passes a smaller one, as
    // theCacheKeepsToItsSize does.
    TMusicConversion conversion(cache(), work(), cacheBytes);
    return conversion.prepare(
        sources, [reported](TMusicConversion::TStep step, const QString& source, int number, int total, int finished) {
            // A failed QVERIFY only returns from the lambda, but the failure is still recorded for
            // the test.
            QVERIFY(number >= 1 && number <= total && finished >= 0 && finished < total);
            if (reported != nullptr) {
                reported->append({ step, QFileInfo(source).fileName() });
            }
        });
}

void TestMusicConvert::convertsIntoAacLcOfTheSameLength_data()
{
    QTest::addColumn<QString>("name");
    // FILE stands for the fixture's path.
    QTest::addColumn<QStringList>("command");
    // The expected output rate: rates up to 48 kHz are kept, 96000 becomes 48000, 88200 becomes
    // 44100, and 8000 stays 8000.
    QTest::addColumn<int>("rate");

    QTest::newRow("WMA") << "a.wma" << ffmpegTone(3, codec(QStringLiteral("wmav2"))) << 44100;
    QTest::newRow("Opus") << "a.opus" << ffmpegTone(3, codec(QStringLiteral("libopus"))) << 48000;
    QTest::newRow("AIFF") << "a.aiff" << soxTone(2.5, { QStringLiteral("-r"), QStringLiteral("22050") }) << 22050;
    QTest::newRow("ADPCM WAV") << "a.wav"
                               << ffmpegTone(2,
                                             codec(QStringLiteral("adpcm_ms"),
                                                   { QStringLiteral("-ar"), QStringLiteral("32000") }))
                               << 32000;
    // AAC-LC plays up to 48 kHz on every Android: higher rates come down.
    QTest::newRow("24-bit WAV at 96 kHz")
        << "hi.wav"
        << soxTone(2, { QStringLiteral("-r"), QStringLiteral("96000"), QStringLiteral("-b"), QStringLiteral("24") })
        << 48000;
    QTest::newRow("AIFF at 88.2 kHz") << "hi.aiff" << soxTone(2, { QStringLiteral("-r"), QStringLiteral("88200") })
                                      << 44100;
    QTest::newRow("mono AIFF at 8 kHz") << "low.aif"
                                        << soxTone(2,
                                                   { QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                                                     QStringLiteral("1") })
                                        << 8000;
    // Six channels come out as two, just as the mono row does, since every row is checked for 2
    // channels.
    QTest::newRow("5.1 Opus")
        << "surround.opus"
        << ffmpegTone(2, codec(QStringLiteral("libopus"), { QStringLiteral("-ac"), QStringLiteral("6") })) << 48000;
    // The source is Opus in an Ogg container under an .mp3 name, so the check must go by the
    // contents and not by the extension.
    QTest::newRow("Opus named MP3")
        << "lies.mp3"
        << ffmpegTone(2, codec(QStringLiteral("libopus"), { QStringLiteral("-f"), QStringLiteral("ogg") })) << 48000;
}

void TestMusicConvert::convertsIntoAacLcOfTheSameLength()
{
    QFETCH(QString, name);
    QFETCH(QStringList, command);
    QFETCH(int, rate);
    const QString source = file(name);
    const QString made = makeTone(source, command);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    // Each source must be one Android does not play as is, so that the conversion really runs.
    QVERIFY(!AndroidPlaysAsIs(source));

    const QString converted = file(QStringLiteral("converted.m4a"));
    QVERIFY(ConvertMusicToM4a(source, converted));
    const QMap<QString, QString> probe = probeMusic(converted);
    QVERIFY2(androidPlays(probe), qPrintable(QStringList(probe.keys()).join(u',')));
    QCOMPARE(probe.value(QStringLiteral("codec_name")), QStringLiteral("aac"));
    QCOMPARE(probe.value(QStringLiteral("channels")), QStringLiteral("2"));
    QCOMPARE(probe.value(QStringLiteral("sample_rate")).toInt(), rate);
    // Requiring more than 1 s shows that the source was probed at all. The length may then move by
    // at most 0.05 s.
    const double before = probedSeconds(source);
    const double after = probedSeconds(converted);
    QVERIFY2(before > 1 && std::abs(after - before) <= 0.05,
             qPrintable(QStringLiteral("%1 s became %2 s").arg(before).arg(after)));
    // The converted file must pass the same test that decided the source needed converting.
    QVERIFY(AndroidPlaysAsIs(converted));
}

void TestMusicConvert::aFileWithoutMusicFailsWithItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    // The rows are plain text, a WMA header followed by filler, and an empty file.
    QTest::newRow("words named WMA") << "notes.wma" << QByteArray("just some words\n");
    // An ASF header and then nothing a decoder can use.
    QTest::newRow("ASF header, no music")
        << "old.wma" << QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c") + QByteArray(600, '\x11');
    QTest::newRow("empty") << "empty.opus" << QByteArray();
}

void TestMusicConvert::aFileWithoutMusicFailsWithItsName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString source = file(name);
    QVERIFY(writeFile(source, bytes));
    const QString converted = file(QStringLiteral("converted.m4a"));
    const QString text = errorText([&] { ConvertMusicToM4a(source, converted); });
    // The message quotes the source's path.
    QVERIFY2(text.contains(QLatin1Char('"') + source + QLatin1Char('"')), qPrintable(text));
    // Only the first line of each message is compared, with an empty detail. Either message is
    // accepted, and no output file may be left.
    QVERIFY2(text.startsWith(Msg(msgMusicUnreadable, { source, QString() }).section(u'\n', 0, 0))
                 || text.startsWith(Msg(msgMusicNotConverted, { source, QString() }).section(u'\n', 0, 0)),
             qPrintable(text));
    QVERIFY(!QFileInfo::exists(converted));
}

void TestMusicConvert::aCancelledConversionLeavesNothing()
{
    const QString source = file(QStringLiteral("a.wma"));
    QCOMPARE(makeTone(source, ffmpegTone(2, codec(QStringLiteral("wmav2")))), QString());
    // The flag is raised before the conversion starts: it must return false and write nothing.
    const std::atomic_bool cancel { true };
    QVERIFY(!ConvertMusicToM4a(source, file(QStringLiteral("converted.m4a")), &cancel));
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("converted.m4a"))));
}

void TestMusicConvert::preparesEachMusicOnceAndCachesConversions()
{
    // The extension follows the contents, not the name: the MP3 named .wma is kept as .mp3. The
    // Vorbis file keeps ".OGG" with its case, while the WMA and the Opus file are converted.
    const QStringList names { QStringLiteral("a.mp3"), QStringLiteral("b.wma"), QStringLiteral("c.opus"),
                              QStringLiteral("mp3 named.wma"), QStringLiteral("d.OGG") };
    QCOMPARE(makeTone(file(names[0]), soxTone(1)), QString());
    QCOMPARE(makeTone(file(names[1]), ffmpegTone(1, codec(QStringLiteral("wmav2")))), QString());
    QCOMPARE(makeTone(file(names[2]), ffmpegTone(1, codec(QStringLiteral("libopus")))), QString());
    QCOMPARE(makeTone(file(names[3]), ffmpegTone(1, { QStringLiteral("-f"), QStringLiteral("mp3") })), QString());
    QCOMPARE(makeTone(file(names[4]),
                      ffmpegTone(1,
                                 { QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-f"),
                                   QStringLiteral("ogg") })),
             QString());
    QStringList sources;
    for (const QString& name : names) {
        sources.append(file(name));
    }
    // The same WMA twice, under its own name and through a second list entry.
    sources.append(file(names[1]));

    QList<TReported> first;
    const QList<TMusicAsset> assets = prepare(sources, &first);
    QCOMPARE(assets.size(), sources.size());
    const QStringList extensions { QStringLiteral(".mp3"), QStringLiteral(".m4a"), QStringLiteral(".m4a"),
                                   QStringLiteral(".mp3"), QStringLiteral(".OGG"), QStringLiteral(".m4a") };
    const QList<bool> converted { false, true, true, false, false, true };
    for (int i = 0; i < assets.size(); ++i) {
        QCOMPARE(assets[i].extension, extensions[i]);
        QCOMPARE(assets[i].converted, converted[i]);
        QVERIFY(androidPlays(probeMusic(assets[i].file)));
        if (!converted[i]) {
            QCOMPARE(assets[i].file, sources[i]);
        } else {
            QVERIFY2(assets[i].file.startsWith(cache()), qPrintable(assets[i].file));
            // A cache entry is named by the SHA-256 of its source as FileSha256 returns it,
            // followed by "-aac192.m4a".
            QCOMPARE(QFileInfo(assets[i].file).fileName(),
                     QString::fromLatin1(FileSha256(sources[i])) + QStringLiteral("-aac192.m4a"));
        }
    }
    // The repeated WMA shares the second music's entry.
    QCOMPARE(assets[5].file, assets[1].file);
    // There are only two reports for six sources: musics played as is and the repeated WMA report
    // nothing.
    QCOMPARE(first.size(), 2);
    QStringList convertedNames;
    for (const TReported& report : first) {
        QVERIFY(report.step == TMusicConversion::TStep::Converting);
        convertedNames.append(report.name);
    }
    convertedNames.sort();
    QCOMPARE(convertedNames, (QStringList { QStringLiteral("b.wma"), QStringLiteral("c.opus") }));
    // Hidden files are counted too, so no temporary file may be left beside the two entries.
    QCOMPARE(QDir(cache()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A second build converts nothing: both come out of the cache as they were.
    const QByteArray cachedWma = readFile(assets[1].file);
    QList<TReported> second;
    const QList<TMusicAsset> again = prepare(sources, &second);
    QCOMPARE(second.size(), 2);
    for (const TReported& report : second) {
        QVERIFY(report.step == TMusicConversion::TStep::TakenFromCache);
    }
    for (int i = 0; i < again.size(); ++i) {
        QCOMPARE(again[i].file, assets[i].file);
    }
    // The second run returns the same paths, and the cached WMA's bytes are unchanged.
    QCOMPARE(readFile(again[1].file), cachedWma);
    // When every conversion lands in the cache, the work folder is never created.
    QVERIFY(!QFileInfo::exists(work()));
}

void TestMusicConvert::aDamagedCacheEntryIsMadeAgain()
{
    const QString source = file(QStringLiteral("a.wma"));
    QCOMPARE(makeTone(source, ffmpegTone(1, codec(QStringLiteral("wmav2")))), QString());
    const TMusicAsset made = prepare({ source }).constFirst();
    // The entry is cut to 100 bytes. The next prepare must notice this from the file itself, since
    // the name still matches.
    QVERIFY(writeFile(made.file, readFile(made.file).left(100)));

    QList<TReported> reported;
    // The same path is converted again, and the result plays.
    const TMusicAsset remade = prepare({ source }, &reported).constFirst();
    QCOMPARE(reported.size(), 1);
    QVERIFY(reported.constFirst().step == TMusicConversion::TStep::Converting);
    QCOMPARE(remade.file, made.file);
    QVERIFY(androidPlays(probeMusic(remade.file)));
}

void TestMusicConvert::aFailingMusicStopsTheOthersAndLeavesNoPart()
{
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        sources.append(file(QStringLiteral("good %1.wma").arg(i)));
        // Three good WMAs of 2, 3 and 4 s are made.
        QCOMPARE(makeTone(sources.last(), ffmpegTone(2 + i, codec(QStringLiteral("wmav2")))), QString());
    }
    // A WMA cut after its header: it opens as a WMA, but not one packet of music follows.
    const QString broken = file(QStringLiteral("broken.wma"));
    const QByteArray whole = readFile(sources.first());
    const qsizetype data = whole.indexOf(QByteArray::fromHex("3626b2758e66cf11a6d900aa0062ce6c"));
    QVERIFY(data > 0);
    // The broken file keeps the first good file up to 50 bytes past that marker.
    QVERIFY(writeFile(broken, whole.left(data + 50)));
    // The broken file is second in the list, so good musics come both before and after it.
    sources.insert(1, broken);
    const QString text = errorText([&] { prepare(sources); });
    QCOMPARE(text.section(u'\n', 0, 0), Msg(msgMusicNotConverted, { broken, QString() }).section(u'\n', 0, 0));
    // No .part file may stay in the cache after the failure.
    QCOMPARE(QDir(cache()).entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden), QStringList());
}

void TestMusicConvert::withoutACacheFolderConversionsGoToTheWorkFolder()
{
    const QString source = file(QStringLiteral("a.opus"));
    QCOMPARE(makeTone(source, ffmpegTone(1, codec(QStringLiteral("libopus")))), QString());
    // A file where the cache folder would be: nothing can be kept, the build still goes on.
    QVERIFY(writeFile(cache().chopped(1), "in the way"));
    QList<TReported> reported;
    const TMusicAsset asset = prepare({ source }, &reported).constFirst();
    QVERIFY2(asset.file.startsWith(work()), qPrintable(asset.file));
    QVERIFY(androidPlays(probeMusic(asset.file)));
    QCOMPARE(reported.size(), 1);
}

void TestMusicConvert::theCacheKeepsToItsSize()
{
    QStringList sources;
    // The four WMAs last 1 to 4 s, so their entries grow with their number.
    for (int i = 0; i < 4; ++i) {
        sources.append(file(QStringLiteral("%1.wma").arg(i)));
        QCOMPARE(makeTone(sources.last(), ffmpegTone(1 + i, codec(QStringLiteral("wmav2")))), QString());
    }
    QList<TMusicAsset> assets;
    // The first three are prepared one call at a time, each entry getting its own time.
    for (const QString& source : sources.mid(0, 3)) {
        assets.append(prepare({ source }).constFirst());
    }
    // The first two were used hours ago, the first longest ago; the third just now; a killed build left a part.
    QVERIFY(ageFile(assets[0].file, 3));
    QVERIFY(ageFile(assets[1].file, 2));
    // The part file is two hours old like the second entry. It must go as well.
    const QString part = cache() + QStringLiteral("0123-abcdef.part");
    QVERIFY(writeFile(part, "half a music"));
    QVERIFY(ageFile(part, 2));

    // Room for about two entries: the one used longest ago goes, what was used lately stays.
    const qint64 room = QFileInfo(assets[1].file).size() + QFileInfo(assets[2].file).size() + 1000;
    const TMusicAsset fourth = prepare({ sources[3] }, nullptr, room).constFirst();
    QVERIFY(!QFileInfo::exists(assets[0].file));
    QVERIFY(QFileInfo::exists(assets[2].file));
    QVERIFY(QFileInfo::exists(fourth.file));
    QVERIFY(!QFileInfo::exists(part));
    // The second is older than an hour, and the cache is still too full: it goes too.
    QVERIFY(!QFileInfo::exists(assets[1].file));
}

void TestMusicConvert::aMusicToolThatFailsFailsTheBuild_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("says");

    // With an empty script no tool file is written at all. "says" is the text the error must
    // contain.
    QTest::newRow("missing") << QByteArray() << "No such file";
    QTest::newRow("crashing") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << "crashed";
    // This tool reads its input and answers one line with code 0, which the build must still take
    // as a failure.
    QTest::newRow("answering too little")
        << QByteArray("#!/bin/sh\ncat >/dev/null\necho 'plays\t1\t.mp3'\n") << "code 0";
    QTest::newRow("failing with words") << QByteArray("#!/bin/sh\necho 'no FFmpeg here' >&2\nexit 3\n")
                                        << "code 3: no FFmpeg here";
}

void TestMusicConvert::aMusicToolThatFailsFailsTheBuild()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, says);
    const QString program = file(QStringLiteral("program/"));
    QVERIFY(QDir().mkpath(program));
    if (!script.isEmpty()) {
        // The tool is made executable for its owner only.
        QVERIFY(writeFile(program + QStringLiteral("tunevane-music"), script));
        QVERIFY(QFile::setPermissions(program + QStringLiteral("tunevane-music"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QStringList sources;
    for (const QString& name : { QStringLiteral("a.aiff"), QStringLiteral("b.aiff") }) {
        sources.append(file(name));
        QCOMPARE(makeTone(sources.last(), soxTone(0.3)), QString());
    }
    // Tool lookup goes to this folder only during prepare. The build's folder is restored before
    // any check, so a failing check cannot leave the test tool in place.
    SetProgramFolder(program);
    const QString text = errorText([&] { prepare(sources); });
    useProgramFolderOfBuild();
    // The build names the tool, the music it was at and what went wrong.
    QVERIFY2(text.startsWith(Msg(msgMusicToolFailed, { program + QStringLiteral("tunevane-music"), QString() })),
             qPrintable(text));
    // The error names the tool, at least one of the two musics and what went wrong.
    QVERIFY2(text.contains(sources.first()) || text.contains(sources.last()), qPrintable(text));
    QVERIFY2(text.contains(says), qPrintable(text));
}

void TestMusicConvert::aCacheEntryHoldsTheMusicItsNameSays()
{
    // A music tool that has the music replaced by another just as it starts to convert: what it converts must
    // still be the music whose digest names the cache entry.
    const QString program = file(QStringLiteral("program/"));
    QVERIFY(QDir().mkpath(program));
    // On "convert", the script moves the other music over its second argument, then runs the real
    // tool with every argument unchanged.
    QVERIFY(writeFile(program + QStringLiteral("tunevane-music"),
                      "#!/bin/sh\n"
                      "if [ \"$1\" = convert ]; then mv -f \"$TUNEVANE_TEST_OTHER\" \"$2\"; fi\n"
                      "exec \"$TUNEVANE_TEST_REAL_TOOL\" \"$@\"\n"));
    QVERIFY(QFile::setPermissions(program + QStringLiteral("tunevane-music"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString music = file(QStringLiteral("short.aiff"));
    const QString other = file(QStringLiteral("long.aiff"));
    QCOMPARE(makeTone(music, soxTone(1)), QString());
    QCOMPARE(makeTone(other, soxTone(4)), QString());
    // The digest is taken before the swap, while the file still holds the 1 s tone.
    const QByteArray digest = FileSha256(music);
    // Both variables exist only while prepare runs and are cleared right after it.
    qputenv("TUNEVANE_TEST_OTHER", QFile::encodeName(other));
    qputenv("TUNEVANE_TEST_REAL_TOOL", QFile::encodeName(programDir() + QStringLiteral("tunevane-music")));
    SetProgramFolder(program);
    const QString text = errorText([&] { prepare({ music }); });
    useProgramFolderOfBuild();
    qunsetenv("TUNEVANE_TEST_OTHER");
    qunsetenv("TUNEVANE_TEST_REAL_TOOL");
    QVERIFY2(text.isEmpty(), qPrintable(text));
    // The swap happened, and the entry of the first music's digest holds the first music.
    QVERIFY(!QFileInfo::exists(other));
    const QString entry = cache() + QString::fromLatin1(digest) + QStringLiteral("-aac192.m4a");
    QVERIFY(QFileInfo::exists(entry));
    // The entry lasts 1 s within 0.05 s, not the 4 s of the music swapped in.
    QVERIFY2(std::abs(probedSeconds(entry) - 1.0) <= 0.05, qPrintable(QString::number(probedSeconds(entry))));
}

QTEST_GUILESS_MAIN(TestMusicConvert)
#include "test_musicConvert.moc"
