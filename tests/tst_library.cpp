// The preset library's files and index: what a scan finds, the index's round trip, a damaged
// index kept aside, two writers, and the search.
#include "presets/PresetLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace PresetLibrary;

namespace {
PresetFile::PresetValues valuesOf(quint32 first)
{
    PresetFile::PresetValues v{};
    for (int i = 0; i < PresetFile::Values; ++i)
        v[size_t(i)] = first + quint32(i);
    return v;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Entry entry(const QString &name, const QString &bank, const Notes &notes)
{
    Entry e;
    e.name = name;
    e.bank = bank;
    e.notes = notes;
    return e;
}
} // namespace

class TestLibrary : public QObject {
    Q_OBJECT
private slots:
    // The banks are the subfolders; a file that is no preset is listed as such, with its reason,
    // and left as it was; the index and other files are no presets of the library.
    void scanFindsEveryPresetAndSaysWhichAreNot()
    {
        QTemporaryDir dir;
        QVERIFY(PresetFile::write(dir.filePath("Clean.txt"), valuesOf(1), nullptr));
        QDir().mkpath(dir.filePath("Live/Encore"));
        QVERIFY(PresetFile::write(dir.filePath("Live/fat sub.txt"), valuesOf(2), nullptr));
        QVERIFY(PresetFile::write(dir.filePath("Live/Encore/Boom.txt"), valuesOf(3), nullptr));
        const QByteArray foreign = "shopping list\r\nmilk\r\n";
        writeBytes(dir.filePath("Live/notes.txt"), foreign);
        writeBytes(dir.filePath("cover.jpg"), "\xff\xd8");
        Index index;
        index.presets.insert("Live/fat sub.txt", Notes{"00", {"bass", "live"}, "Verse", 4});
        QString error;
        QVERIFY(updateIndex(dir.path(), [&](Index &i) { i = index; }, &error));

        const QList<Entry> found = scan(dir.path(), index);
        QStringList paths;
        for (const Entry &e : found)
            paths << e.path;
        QCOMPARE(paths, (QStringList{"Clean.txt", "Live/fat sub.txt", "Live/notes.txt", "Live/Encore/Boom.txt"}));
        QCOMPARE(found[0].bank, QString());
        QCOMPARE(found[1].bank, QString("Live"));
        QCOMPARE(found[1].name, QString("fat sub"));
        QCOMPARE(found[1].values, valuesOf(2));
        QCOMPARE(found[1].notes, index.presets.value("Live/fat sub.txt"));
        QCOMPARE(found[3].bank, QString("Live/Encore"));
        QVERIFY(found[1].readable && found[3].readable);
        QVERIFY(!found[2].readable);
        QVERIFY2(found[2].problem.startsWith("not a preset: it has 2 lines"), qPrintable(found[2].problem));
        QCOMPARE(bytesOf(dir.filePath("Live/notes.txt")), foreign);
    }

    // What is written reads back as it was, and the preset files are not touched by it.
    void indexRoundTrip()
    {
        QTemporaryDir dir;
        QVERIFY(PresetFile::write(dir.filePath("A.txt"), valuesOf(7), nullptr));
        const QByteArray preset = bytesOf(dir.filePath("A.txt"));
        Index index;
        index.presets.insert("A.txt", Notes{"01", {"lead", "solo"}, "Bridge \"big\" part, ünïcode", 5});
        index.presets.insert("Bank/B.txt", Notes{});
        index.setlists.insert("Friday", {"A.txt", "Bank/B.txt", "A.txt"});
        QString error;
        QVERIFY2(updateIndex(dir.path(), [&](Index &i) { i = index; }, &error), qPrintable(error));
        const IndexRead read = readIndex(dir.path());
        QCOMPARE(int(read.state), int(IndexState::Read));
        QCOMPARE(read.index, index);
        QCOMPARE(bytesOf(dir.filePath("A.txt")), preset);
    }

    // A damaged index is put aside, never overwritten, and the library goes on from its files;
    // a second damaged one does not replace the first one put aside.
    void damagedIndexKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("not JSON") << QByteArray("{\"format\": \"Quarnelo MK3 preset libr");
        QTest::addRow("another file's JSON") << QByteArray("{\"presets\": {}}");
        QTest::addRow("a later version") << QByteArray("{\"format\":\"Quarnelo MK3 preset library\",\"version\":2}");
        QTest::addRow("tags not texts")
            << QByteArray("{\"format\":\"Quarnelo MK3 preset library\",\"version\":1,\"presets\":{\"A.txt\":{\"tags\":[1]}}}");
        QTest::addRow("rating 9")
            << QByteArray("{\"format\":\"Quarnelo MK3 preset library\",\"version\":1,\"presets\":{\"A.txt\":{\"rating\":9}}}");
    }
    void damagedIndexKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(IndexName);
        writeBytes(path, bytes);
        IndexRead read = readIndex(dir.path());
        QCOMPARE(int(read.state), int(IndexState::Damaged));
        QVERIFY(!read.problem.isEmpty());
        QCOMPARE(read.keptAs, path + ".damaged");
        QCOMPARE(bytesOf(read.keptAs), bytes);
        QVERIFY(read.index.presets.isEmpty());
        QVERIFY(!QFile::exists(path));

        writeBytes(path, bytes);
        read = readIndex(dir.path());
        QCOMPARE(read.keptAs, path + ".damaged 2");
        QCOMPARE(bytesOf(path + ".damaged"), bytes);

        // Written again, from nothing, beside the ones kept.
        QString error;
        QVERIFY(updateIndex(dir.path(), [](Index &i) { i.presets.insert("A.txt", Notes{{}, {"x"}, {}, 0}); }, &error));
        QCOMPARE(readIndex(dir.path()).index.presets.value("A.txt").tags, QStringList{"x"});
    }

    // Two editors on one library: each change is made to the index as it is on disk, so what
    // the other wrote meanwhile stays.
    void twoWritersKeepEachOthersChanges()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(updateIndex(dir.path(), [](Index &i) { i.presets.insert("A.txt", Notes{"00", {"a"}, {}, 1}); }, &error));
        // The second editor read the library before the first one's next change...
        const Index seenBySecond = readIndex(dir.path()).index;
        QVERIFY(updateIndex(dir.path(), [](Index &i) { i.presets["A.txt"].note = "first"; }, &error));
        // ... and changes another preset and a setlist from what it saw: the first one's note stays.
        QVERIFY(updateIndex(
            dir.path(),
            [&](Index &i) {
                QVERIFY(!seenBySecond.presets.value("A.txt").note.size());
                i.presets["B.txt"].tags = {"b"};
                i.setlists["Gig"] = {"A.txt", "B.txt"};
            },
            &error));
        const Index now = readIndex(dir.path()).index;
        QCOMPARE(now.presets.value("A.txt").note, QString("first"));
        QCOMPARE(now.presets.value("A.txt").tags, QStringList{"a"});
        QCOMPARE(now.presets.value("B.txt").tags, QStringList{"b"});
        QCOMPARE(now.setlists.value("Gig"), (QStringList{"A.txt", "B.txt"}));
    }

    // A writer holding the index for long makes a change fail with its reason, never wait on.
    void aHeldIndexIsAFailureNotAWait()
    {
        QTemporaryDir dir;
        QLockFile other(dir.filePath(IndexName) + ".lock");
        QVERIFY(other.tryLock(0));
        QString error;
        bool changed = false;
        QVERIFY(!updateIndex(dir.path(), [&](Index &) { changed = true; }, &error, 0));
        QVERIFY(!changed);
        QCOMPARE(error, QString("another editor is writing the library index"));
        QVERIFY(!QFile::exists(dir.filePath(IndexName)));
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        QTest::addRow("empty") << "" << true;
        QTest::addRow("name, other case") << "FAT" << true;
        QTest::addRow("bank") << "live" << true;
        QTest::addRow("tag") << "doom" << true;
        QTest::addRow("note") << "chorus" << true;
        QTest::addRow("effect") << "03" << true;
        QTest::addRow("two words, both there") << "fat doom" << true;
        QTest::addRow("two words, one missing") << "fat jazz" << false;
        QTest::addRow("nowhere") << "jazz" << false;
    }
    void search()
    {
        QFETCH(QString, search);
        QFETCH(bool, found);
        const Entry e = entry("Fat Sub", "Live", Notes{"03", {"doom", "bass"}, "Chorus, second half", 0});
        QCOMPARE(matches(e, search), found);
    }
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
