// The backups the editor made, as a list: read from the Backups folder newest first, with what
// each was made for and its name, files that cannot be restored listed with the reason and left
// as they are; a backup made by hand with a name; and Restore Backup's window over that list.
#include "support/Finish.h"
#include "EditorRig.h"
#include "pedal/BackupList.h"
#include "pedal/BackupRestore.h"
#include "pedal/DialMath.h"
#include "pedal/ValueText.h"
#include "windows/BackupListWindow.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Result = CommandOutcome::Kind;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// A snapshot as the editor writes one, saved at when, for occasion (empty: by hand), named name.
BackupSnapshot snapshotAt(const QDateTime &when, const QString &occasion, const QString &name = QString())
{
    BackupSnapshot s;
    s.saved = when;
    s.occasion = occasion;
    s.name = name;
    s.serialNumber = "QMK3SIM01";
    s.firmware = 15;
    s.algorithm = "0015";
    s.effect = "00";
    s.answerValues = QByteArray(DeviceInformation::Values, char(0x01));
    return s;
}

// Writes a snapshot into folder under the name the editor gives it; its path.
QString writeSnapshot(const QString &folder, const BackupSnapshot &s, const QString &stem = QString())
{
    const QString path = folder + "/" + (stem.isEmpty() ? PedalBackup::stem(s.saved, s.serialNumber) : stem) + " snapshot.json";
    writeFile(path, s.toJson());
    return path;
}

const QDateTime Morning(QDate(2026, 12, 10), QTime(9, 0, 0));

struct ListRig : EditorRig {
    explicit ListRig(const QString &documents) : EditorRig(documents) { linkAndSettle(); }
    QString folder() { return service().presets().backupFolder(); }
    BackupListWindow *window() { return main()->backupListWindow(); }
    // Opens the list as File > Restore Backup... does.
    BackupListWindow *open()
    {
        main()->menuRestoreBackup->trigger();
        return window();
    }
    void setDry(int position)
    {
        service().edits().sendControl(Parameter::Dry, DialMath::positionToAngle(position));
        service().edits().flushDialWrites();
        clock.advance(200);
    }
    // A backup made by hand through the menu, named name; its snapshot.
    QString backUpByHand(const QString &name)
    {
        prompts.texts = {name};
        main()->menuBackUpSettings->trigger();
        clock.advance(1000);
        // Named by the rig's clock: the newest is the last by name.
        const QStringList made = QDir(folder()).entryList({"*snapshot.json"}, QDir::Files, QDir::Name | QDir::Reversed);
        return made.isEmpty() ? QString() : folder() + "/" + made.first();
    }
};
} // namespace

class TestBackupList : public QObject {
    Q_OBJECT
    QTemporaryDir m_documents;
    int m_rigs = 0;
    QString documents() { return m_documents.path() + "/" + QString::number(++m_rigs); }

private slots:
    // Newest first whatever order the files were written in, each with when, the pedal, what it
    // was made for, the effect by its name and the name given by hand.
    void newestFirstWithWhatEachWasMadeFor()
    {
        QTemporaryDir folder;
        writeSnapshot(folder.path(), snapshotAt(Morning.addSecs(60), "Erase Settings"));
        writeSnapshot(folder.path(), snapshotAt(Morning.addDays(2), "the firmware upgrade"));
        writeSnapshot(folder.path(), snapshotAt(Morning, "the algorithm upload"));
        writeSnapshot(folder.path(), snapshotAt(Morning.addDays(1), QString(), "Before the gig"));
        const QList<BackupEntry> list = BackupList::read(folder.path(), {"Quarnelo MK3 0015"});
        QStringList made, saved;
        for (const BackupEntry &e : list) {
            QVERIFY2(e.readable(), qPrintable(e.problem));
            QCOMPARE(e.serialNumber, QString("QMK3SIM01"));
            QCOMPARE(e.effect, QString("Quarnelo MK3 0015"));
            made << BackupListWindow::madeFor(e) + (e.name.isEmpty() ? QString() : " | " + e.name);
            saved << e.saved.toString("MM-dd HH:mm");
        }
        QCOMPARE(made, QStringList({"before the firmware upgrade", "by hand | Before the gig", "before Erase Settings",
                                    "before the algorithm upload"}));
        QCOMPARE(saved, QStringList({"12-12 09:00", "12-11 09:00", "12-10 09:01", "12-10 09:00"}));
        // An effect the list does not name keeps its number.
        QCOMPARE(BackupList::read(folder.path()).first().effect, QString("00"));
    }

    // A file in the folder that cannot be restored is listed with the reason, in its place by the
    // time its name gives, and left as it was; the settings memory's dumps are no backups.
    void unreadableFilesAreListedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("serial"); // as the name of a backup's file gives it
        const QString stem = "2026-12-11 08-00-00 QMK3SIM01";
        QByteArray newer = snapshotAt(Morning, "Erase Settings").toJson();
        newer.replace("\"formatVersion\": 1", "\"formatVersion\": 7");
        QTest::newRow("not JSON") << stem + " snapshot.json" << QByteArray("{ cut short") << "it is not JSON" << "QMK3SIM01";
        QTest::newRow("empty") << stem + " snapshot.json" << QByteArray() << "it is not JSON" << "QMK3SIM01";
        QTest::newRow("another program's JSON") << stem + " snapshot.json" << QByteArray("{\"format\": \"x\"}")
                                                 << "it is not a Quarnelo MK3 settings backup" << "QMK3SIM01";
        QTest::newRow("a newer editor's") << stem + " snapshot.json" << newer << "written by a newer editor (format 7" << "QMK3SIM01";
        QTest::newRow("a preset without its snapshot") << stem + " preset.txt" << QByteArray("Dry=00000000\n")
                                                        << "has no snapshot beside it, only its preset file" << "QMK3SIM01";
        QTest::newRow("something else") << stem + " notes.txt" << QByteArray("mine") << "is not a backup of the editor" << "";
    }
    void unreadableFilesAreListedAndLeftAlone()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QFETCH(QString, serial);
        QTemporaryDir folder;
        writeSnapshot(folder.path(), snapshotAt(Morning.addDays(2), "the firmware upgrade"));
        writeSnapshot(folder.path(), snapshotAt(Morning, "Erase Settings"));
        writeFile(folder.filePath("2026-12-10 09-00-00 QMK3SIM01 memory 50.bin"), QByteArray(16384, '\xFF'));
        writeFile(folder.filePath(file), bytes);
        const QList<BackupEntry> list = BackupList::read(folder.path());
        QCOMPARE(list.size(), 3);
        const BackupEntry &odd = list[1]; // between the two by the time in its name
        QCOMPARE(odd.path, folder.filePath(file));
        QVERIFY2(!odd.readable() && odd.problem.contains(problem), qPrintable(odd.problem));
        QCOMPARE(odd.saved, QDateTime(QDate(2026, 12, 11), QTime(8, 0)));
        QCOMPARE(odd.serialNumber, serial);
        QVERIFY(list[0].readable() && list[2].readable());
        QCOMPARE(fileBytes(folder.filePath(file)), bytes);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 4); // nothing added or removed
    }

    // No folder yet, or an empty one: nothing listed; the window says when backups are made and
    // how to make one, and offers only a file from elsewhere.
    void noBackupsYet()
    {
        QTemporaryDir folder;
        QVERIFY(BackupList::read(folder.filePath("missing")).isEmpty());
        QVERIFY(BackupList::read(folder.path()).isEmpty());
        ListRig rig(documents());
        rig.main()->show();
        BackupListWindow *w = rig.open();
        QVERIFY(w->isVisible());
        QVERIFY(w->emptyLabel->isVisible());
        QVERIFY(!w->table->isVisible());
        QVERIFY(!w->differences->isVisible());
        QVERIFY(w->emptyLabel->text().startsWith("No backups yet."));
        for (const char *when : {"Erase Settings", "firmware upgrade", "algorithm upload", "File > Back Up Settings..."})
            QVERIFY2(w->emptyLabel->text().contains(QLatin1String(when)), when);
        QVERIFY(!w->btnRestore->isEnabled());
        QVERIFY(w->btnOtherFile->isEnabled());
    }

    // Back Up Settings asks for a name, reads the pedal afresh, and keeps the name in the
    // snapshot, where the list reads it; cancelling the question makes no backup.
    void backUpByHandWithAName_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a name") << std::optional<QString>("Before the gig") << "Before the gig";
        QTest::newRow("no name") << std::optional<QString>("") << "";
        QTest::newRow("lines and spaces made one line") << std::optional<QString>("  Gig\nset\t two ") << "Gig set two";
        QTest::newRow("too long: cut") << std::optional<QString>(QString(150, 'x')) << QString(100, 'x');
        QTest::newRow("cancelled") << std::optional<QString>() << "";
    }
    void backUpByHandWithAName()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, kept);
        ListRig rig(documents());
        QVERIFY(rig.main()->menuBackUpSettings->isEnabled());
        rig.prompts.texts = {typed};
        rig.main()->menuBackUpSettings->trigger();
        QCOMPARE(rig.prompts.questions.size(), 1);
        QVERIFY(rig.prompts.questions[0].contains("name"));
        const QStringList files = QDir(rig.folder()).entryList(QDir::Files);
        if (!typed) {
            QVERIFY2(files.isEmpty(), qPrintable(files.join(", ")));
            QVERIFY(rig.received().isEmpty());
            QCOMPARE(rig.main()->lblStatus->text(), QString("Back Up Settings: cancelled"));
            return;
        }
        QCOMPARE(rig.main()->lblStatus->text(), QString("Back Up Settings: done"));
        QCOMPARE(rig.received().value(0), hex("0200")); // the pedal was asked first
        QCOMPARE(files.size(), 3);
        const QString snapshot = rig.folder() + "/" + files.filter("snapshot.json").value(0);
        QCOMPARE(rig.prompts.messages.value(0), "Backup saved: " + QDir::toNativeSeparators(snapshot));
        BackupSnapshot back;
        QString error;
        QVERIFY2(BackupSnapshot::load(snapshot, &back, &error), qPrintable(error));
        QCOMPARE(back.name, kept);
        QVERIFY(back.occasion.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(fileBytes(snapshot)).object().contains("name"), !kept.isEmpty());
        const QList<BackupEntry> list = BackupList::read(rig.folder());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].name, kept);
        QVERIFY(list[0].byHand());
    }

    // An older editor's snapshot has no name: it is read as before, and written back without one.
    void aSnapshotWithoutANameIsReadAsBefore()
    {
        QJsonObject o = QJsonDocument::fromJson(snapshotAt(Morning, "Erase Settings").toJson()).object();
        QVERIFY(!o.contains("name"));
        BackupSnapshot back;
        QString error;
        QVERIFY2(BackupSnapshot::parse(QJsonDocument(o).toJson(), &back, &error), qPrintable(error));
        QVERIFY(back.name.isEmpty());
        QCOMPARE(back.occasion, QString("Erase Settings"));
        o.insert("name", 42);
        QVERIFY(!BackupSnapshot::parse(QJsonDocument(o).toJson(), &back, &error));
        QCOMPARE(error, QString("\"name\" is not a text"));
    }

    // Without a linked pedal there is nothing to back up: refused before any question, no file.
    void backUpRefusedWithoutAPedal()
    {
        ListRig rig(documents());
        QVERIFY(rig.service().connection().unlink());
        QVERIFY(!rig.main()->menuBackUpSettings->isEnabled());
        rig.prompts.messages.clear();
        const PedalFiles::HandBackup b = finished(rig.service().presets().backUpSettings());
        QCOMPARE(b.result, Result::Refused);
        QVERIFY(rig.prompts.questions.isEmpty());
        QCOMPARE(rig.prompts.messages, QStringList{"Back Up Settings was refused: no pedal is linked."});
        QVERIFY(QDir(rig.folder()).entryList(QDir::Files).isEmpty());
    }

    // Every command of the File menu has its own letter, Back Up Settings too.
    void fileMenuLettersAreDistinct()
    {
        ListRig rig(documents());
        QMenu *file = rig.main()->menuBar()->findChild<QMenu *>("menuFile");
        QVERIFY(file);
        QSet<QChar> letters;
        for (QAction *a : file->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const qsizetype at = a->text().indexOf('&');
            QVERIFY2(at >= 0, qPrintable(a->text()));
            const QChar letter = a->text().at(at + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(a->text()));
            letters << letter;
        }
        QCOMPARE(rig.main()->menuBackUpSettings->text(), QString("&Back Up Settings..."));
    }

    // The list window: the chosen backup beside how it differs from the pedal, in the dials'
    // terms; Restore restores that one, Other File... asks for a file.
    void theChosenBackupAndItsDifferences()
    {
        ListRig rig(documents());
        rig.main()->show();
        rig.setDry(30);
        const quint32 dryA = rig.param(Parameter::Dry).value;
        const QString a = rig.backUpByHand("A");
        rig.clock.advance(2000); // a later second: a name of its own
        rig.setDry(220);
        const quint32 dryB = rig.param(Parameter::Dry).value;
        QVERIFY(dryA != dryB);
        const QString b = rig.backUpByHand("B");
        QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
        BackupListWindow *w = rig.open();
        QCOMPARE(w->table->rowCount(), 2);
        QCOMPARE(w->table->item(0, BackupListWindow::Name)->text(), QString("B"));
        QCOMPARE(w->table->item(1, BackupListWindow::Name)->text(), QString("A"));
        QCOMPARE(w->table->item(1, BackupListWindow::Made)->text(), QString("by hand"));
        // The newest is chosen, and the pedal holds it.
        QCOMPARE(w->chosen()->path, b);
        QCOMPARE(w->differences->rowCount(), 0);
        QVERIFY2(w->differencesLabel->text().startsWith("The pedal holds every setting"), qPrintable(w->differencesLabel->text()));

        w->table->selectRow(1);
        QCOMPARE(w->chosen()->path, a);
        QCOMPARE(w->differencesLabel->text(), QString("Differs from the pedal in 1 setting:"));
        QCOMPARE(w->differences->rowCount(), 1);
        QCOMPARE(w->differences->item(0, BackupListWindow::Setting)->text(), QString("Dry"));
        QCOMPARE(w->differences->item(0, BackupListWindow::PedalValue)->text(), ValueText::ofWord(Parameter::Dry, dryB));
        QCOMPARE(w->differences->item(0, BackupListWindow::BackupValue)->text(), ValueText::ofWord(Parameter::Dry, dryA));
        QVERIFY(w->differences->item(0, BackupListWindow::BackupValue)->text().endsWith(" %"));
        // An edit changes what differs.
        rig.setDry(30);
        QCOMPARE(w->differences->rowCount(), 0);
        rig.setDry(220);
        QCOMPARE(w->differences->rowCount(), 1);

        // Restore: the chosen backup, through Restore Backup's one question.
        rig.prompts.questions.clear();
        QVERIFY(w->btnRestore->isEnabled());
        QTest::mouseClick(w->btnRestore, Qt::LeftButton);
        rig.clock.advance(2000);
        QCOMPARE(rig.service().backups().lastOutcome().backup, a);
        QCOMPARE(rig.service().backups().lastOutcome().result, Result::Done);
        QCOMPARE(rig.prompts.questions.size(), 1);
        QVERIFY2(rig.prompts.questions[0].startsWith(QFileInfo(a).fileName() + " (saved "), qPrintable(rig.prompts.questions[0]));
        QCOMPARE(rig.param(Parameter::Dry).value, dryA);
        QCOMPARE(w->differences->rowCount(), 0);

        // Other File...: the file dialog, and the restore of what it gives.
        rig.prompts.files = {b};
        QTest::mouseClick(w->btnOtherFile, Qt::LeftButton);
        rig.clock.advance(2000);
        QVERIFY(rig.prompts.files.empty());
        QCOMPARE(rig.service().backups().lastOutcome().backup, b);
        QCOMPARE(rig.service().backups().lastOutcome().result, Result::Done);
        QCOMPARE(rig.param(Parameter::Dry).value, dryB);
    }

    // An unreadable file chosen in the list says why, and Restore is not offered for it; a backup
    // made while the list is open joins it.
    void theListFollowsTheFolder()
    {
        ListRig rig(documents());
        rig.main()->show();
        QDir().mkpath(rig.folder());
        writeFile(rig.folder() + "/2026-12-11 08-00-00 QMK3SIM01 snapshot.json", "{ cut short");
        BackupListWindow *w = rig.open();
        QCOMPARE(w->table->rowCount(), 1);
        QCOMPARE(w->table->item(0, BackupListWindow::Made)->text(), QString("cannot be read"));
        QVERIFY2(w->differencesLabel->text().contains("is not a backup the editor can restore: it is not JSON"),
                 qPrintable(w->differencesLabel->text()));
        QVERIFY(!w->btnRestore->isEnabled());
        rig.backUpByHand("Fresh");
        QCOMPARE(w->table->rowCount(), 2);
        // The rig's clock says 2025: the new one is the older.
        QCOMPARE(w->table->item(0, BackupListWindow::Name)->text(), QString("2026-12-11 08-00-00 QMK3SIM01 snapshot.json"));
        QCOMPARE(w->table->item(1, BackupListWindow::Name)->text(), QString("Fresh"));
        QVERIFY(w->table->item(1, BackupListWindow::Saved)->text().startsWith("2025-03-03 09:")); // as its snapshot says
    }
};

QTEST_MAIN(TestBackupList)
#include "tst_backuplist.moc"
