// The tool's library list: the presets of the editor's Preset folder and its banks, filtered by
// bank, tag and search words, as lines or as JSON; no pedal is asked.
#include "CliRun.h"
#include "cli/CliCommands.h"
#include "presets/PresetLibrary.h"
#include "support/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
using Run = CliRun;
Run run(const QStringList &args) { return runCli(args); }

PresetFile::PresetValues valuesOf(quint32 first)
{
    PresetFile::PresetValues v{};
    for (int i = 0; i < PresetFile::Values; ++i)
        v[size_t(i)] = first + quint32(i);
    return v;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestCliLibrary : public QObject {
    Q_OBJECT
    // The test's own documents folder (ctest gives each test a private HOME).
    QString m_folder = UserFiles(UserFiles::defaultDocumentsFolder(), nullptr).userFile(PresetFile::FolderName);

    void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(QDir(m_folder).filePath(path)).path());
        QFile f(QDir(m_folder).filePath(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void init()
    {
        QVERIFY(m_folder.startsWith(QDir::homePath()));
        QVERIFY(QDir::homePath() != QStringLiteral("/root") && QDir::homePath() != QStringLiteral("/"));
        QDir(m_folder).removeRecursively();
    }

    void emptyLibrary()
    {
        const Run r = run({"library", "list"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("No presets in %1\n").arg(m_folder));
    }

    // What a list shows of each file and which are kept, by the options and the search.
    void listing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("all") << QStringList{"library", "list"}
                             << QStringList{"Clean", "Live/Fat Sub", "Live/notes.txt", "Live/Encore/Boom"};
        QTest::addRow("a bank and its banks") << QStringList{"library", "list", "--bank", "live"}
                                              << QStringList{"Live/Fat Sub", "Live/notes.txt", "Live/Encore/Boom"};
        QTest::addRow("an inner bank") << QStringList{"--bank=Live/Encore", "library", "list"} << QStringList{"Live/Encore/Boom"};
        QTest::addRow("a tag") << QStringList{"library", "list", "--tag", "BASS"} << QStringList{"Live/Fat Sub"};
        QTest::addRow("search in the note") << QStringList{"library", "list", "verse"} << QStringList{"Live/Fat Sub"};
        QTest::addRow("search, two words") << QStringList{"library", "list", "live boom"} << QStringList{"Live/Encore/Boom"};
        QTest::addRow("search and tag, none") << QStringList{"library", "list", "--tag", "bass", "boom"} << QStringList{};
    }
    void listing()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, names);
        write("Clean.txt", PresetFile::fileBytes(valuesOf(1)));
        write("Live/Fat Sub.txt", PresetFile::fileBytes(valuesOf(2)));
        write("Live/Encore/Boom.txt", PresetFile::fileBytes(valuesOf(3)));
        write("Live/notes.txt", "shopping list\r\n");
        QString error;
        QVERIFY(PresetLibrary::updateIndex(
            m_folder, [](PresetLibrary::Index &i) { i.presets["Live/Fat Sub.txt"] = {"00", {"bass", "doom"}, "Verse", 3}; },
            &error));

        const Run r = run(args);
        QCOMPARE(r.code, 0);
        QStringList shown;
        for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
            shown << line.section('\t', 0, 0);
        QCOMPARE(shown, names);
        if (names.contains("Live/Fat Sub")) {
            const QString line = r.out.split('\n').filter("Live/Fat Sub").first();
            QVERIFY2(line.startsWith("Live/Fat Sub\t00\tbass, doom\t"), qPrintable(line));
        }
        if (names.contains("Live/notes.txt"))
            QVERIFY(r.out.contains("Live/notes.txt\tnot a preset: it has 1 lines"));
        if (names.isEmpty())
            QCOMPARE(r.err, QStringLiteral("No preset in %1 matches\n").arg(m_folder));
        QCOMPARE(bytesOf(QDir(m_folder).filePath("Live/notes.txt")), QByteArray("shopping list\r\n"));
    }

    // For scripts: one JSON array, every field there, a file that is no preset marked as such.
    void listingAsJson()
    {
        write("Live/Fat Sub.txt", PresetFile::fileBytes(valuesOf(2)));
        write("broken.txt", "00000000\r\n");
        QString error;
        QVERIFY(PresetLibrary::updateIndex(
            m_folder, [](PresetLibrary::Index &i) { i.presets["Live/Fat Sub.txt"] = {"01", {"lead"}, "Solo", 5}; }, &error));
        const Run r = run({"library", "list", "--json"});
        QCOMPARE(r.code, 0);
        QJsonParseError e;
        const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8(), &e).array();
        QCOMPARE(e.error, QJsonParseError::NoError);
        QCOMPARE(list.size(), 2);
        const QJsonObject broken = list[0].toObject(), fat = list[1].toObject();
        QCOMPARE(broken.value("preset").toBool(true), false);
        QVERIFY(broken.value("problem").toString().startsWith("not a preset: "));
        QCOMPARE(fat.value("name").toString(), QString("Fat Sub"));
        QCOMPARE(fat.value("bank").toString(), QString("Live"));
        QCOMPARE(fat.value("file").toString(), QString("Live/Fat Sub.txt"));
        QCOMPARE(fat.value("effect").toString(), QString("01"));
        QCOMPARE(fat.value("tags").toArray(), QJsonArray{"lead"});
        QCOMPARE(fat.value("note").toString(), QString("Solo"));
        QCOMPARE(fat.value("rating").toInt(), 5);
        QVERIFY(QDateTime::fromString(fat.value("saved").toString(), Qt::ISODate).isValid());
    }

    // A damaged index is said, and left where it is: listing writes nothing.
    void damagedIndexIsSaidAndLeft()
    {
        write("A.txt", PresetFile::fileBytes(valuesOf(1)));
        write(PresetLibrary::IndexName, "{not json");
        const Run r = run({"library", "list"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("A\t-\t-\t"));
        QVERIFY2(r.err.startsWith("The library index cannot be read (not JSON"), qPrintable(r.err));
        QCOMPARE(bytesOf(QDir(m_folder).filePath(PresetLibrary::IndexName)), QByteArray("{not json"));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 2);
    }

    // A setlist in playing order, a preset twice, a file gone or no preset said on its line; a
    // path in the index that leaves the library's folder is never read.
    void setlistShow()
    {
        write("Live/Fat Sub.txt", PresetFile::fileBytes(valuesOf(2)));
        write("Clean.txt", PresetFile::fileBytes(valuesOf(1)));
        write("notes.txt", "shopping list\r\n");
        QString error;
        QVERIFY(PresetLibrary::updateIndex(
            m_folder,
            [](PresetLibrary::Index &i) {
                i.setlists["Friday"] = {"Clean.txt", "Live/Fat Sub.txt", "Gone.txt", "notes.txt", "../../outside.txt",
                                        "Clean.txt"};
                i.setlists["Sunday"] = {};
            },
            &error));
        Run r = run({"setlist", "show", "Friday"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("1\tClean\n"
                                "2\tLive/Fat Sub\n"
                                "3\tGone.txt\tits file is gone\n"
                                "4\tnotes.txt\tnot a preset: it has 1 lines, a preset has 20\n"
                                "5\t../../outside.txt\tnot in the library's folder\n"
                                "6\tClean\n"));
        r = run({"setlist", "show", "Saturday"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("No setlist \"Saturday\" in the library; it has: Friday, Sunday\n"));
        r = run({"setlist", "show", "Sunday"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("first");
        QTest::addRow("a pedal named") << QStringList{"--simulate", "library", "list"}
                                       << "quarnelo-cli: library reads the editor's files, not a pedal";
        QTest::addRow("two searches") << QStringList{"library", "list", "a", "b"}
                                      << "quarnelo-cli: usage: library list [--bank B] [--tag T] [SEARCH] [--json]";
        QTest::addRow("no such word") << QStringList{"library", "drop"}
                                      << "quarnelo-cli: usage: library list [--bank B] [--tag T] [SEARCH] [--json]";
        QTest::addRow("--bank elsewhere") << QStringList{"--simulate", "get", "--bank", "Live"}
                                          << "quarnelo-cli: --bank, --tag and --json go with library list";
        QTest::addRow("--tag without a value") << QStringList{"library", "list", "--tag"} << "quarnelo-cli: --tag needs a value";
        QTest::addRow("--json with a setlist") << QStringList{"setlist", "show", "Friday", "--json"}
                                               << "quarnelo-cli: --bank, --tag and --json go with library list";
        QTest::addRow("setlist without a name") << QStringList{"setlist", "show"} << "quarnelo-cli: usage: setlist show NAME";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, first);
        const Run r = run(args);
        QCOMPARE(r.code, 64);
        QCOMPARE(r.err.section('\n', 0, 0), first);
        QCOMPARE(r.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCliLibrary)
#include "tst_cli_library.moc"
