/*
 * Checks TMusicInfoPool and TMusicInfo with Qt Test. Each slot builds its own pool, so no state
 * passes between tests. Pools are filled through both put overloads and read back only through
 * list(), whose entries are compared by pointer and by their three text fields.
 */
#include "uMusicInfo.h"

#include <QTest>

class TestMusicInfo : public QObject
{
    Q_OBJECT

private slots:
    void newPoolIsEmpty()
    {
        TMusicInfoPool pool;
        QVERIFY(pool.list().isEmpty());
        // Clear on a pool that is already empty must leave it empty rather than fail.
        pool.Clear();
        QVERIFY(pool.list().isEmpty());
    }

    void putKeepsOrderAndDuplicates()
    {
        TMusicInfoPool pool;
        pool.put(QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("/i/a.png"));
        pool.put(QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("/i/a.png"));
        pool.put(QString(), QString(), QString());
        auto* own = new TMusicInfo;
        own->setMusicFile(QStringLiteral(" /m/b.wav "));
        pool.put(own);

        const TMusicInfoList list = pool.list();
        QCOMPARE(list.size(), 4);
        // A pointer comparison: two puts with equal values give two distinct entries, not one
        // shared object.
        QVERIFY(list[0] != list[1]);
        for (int i : { 0, 1 }) {
            QCOMPARE(list[i]->MusicFile(), QStringLiteral("/m/a.mp3"));
            QCOMPARE(list[i]->MusicName(), QStringLiteral("A"));
            QCOMPARE(list[i]->MusicIcon(), QStringLiteral("/i/a.png"));
        }
        QVERIFY(list[2]->MusicFile().isEmpty() && list[2]->MusicName().isEmpty() && list[2]->MusicIcon().isEmpty());
        // The pointer-taking put stores that very object, and its padded file name keeps its
        // spaces.
        QCOMPARE(list[3], own);
        QCOMPARE(list[3]->MusicFile(), QStringLiteral(" /m/b.wav "));
    }

    void listIsSnapshotAndClearRestarts()
    {
        TMusicInfoPool pool;
        pool.put(QStringLiteral("1"), QStringLiteral("one"), QString());
        // list() returns a copy, so the later put grows the pool but not this earlier list.
        const TMusicInfoList before = pool.list();
        pool.put(QStringLiteral("2"), QStringLiteral("two"), QString());
        QCOMPARE(before.size(), 1);
        QCOMPARE(pool.list().size(), 2);

        pool.Clear();
        QVERIFY(pool.list().isEmpty());
        pool.put(QStringLiteral("3"), QStringLiteral("three"), QString());
        QCOMPARE(pool.list().size(), 1);
        QCOMPARE(pool.list().at(0)->MusicFile(), QStringLiteral("3"));
    }

    void copyIsIndependent()
    {
        TMusicInfo original(QStringLiteral("/m/a.mp3"), QStringLiteral("A"), QStringLiteral("/i/a.png"));
        TMusicInfo copy;
        copy.Copy(original);
        // Changed after Copy, so the checks below prove that Copy took the values rather than
        // sharing the object.
        original.setMusicName(QStringLiteral("changed"));
        QCOMPARE(copy.MusicFile(), QStringLiteral("/m/a.mp3"));
        QCOMPARE(copy.MusicName(), QStringLiteral("A"));
        QCOMPARE(copy.MusicIcon(), QStringLiteral("/i/a.png"));
    }
};

QTEST_GUILESS_MAIN(TestMusicInfo)
#include "test_musicinfo.moc"
