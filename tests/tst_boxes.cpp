// Where the editor's message boxes open: on the window whose control started their command.
#include "pedal/BackupSnapshot.h"
#include "pedal/EditorCore.h"
#include "pedal/PedalService.h"
#include "simulator/SimBackend.h"
#include "support/ManualClock.h"
#include "windows/DebugConsoleWindow.h"
#include "windows/Editor.h"
#include "windows/MainWindow.h"
#include "windows/Placement.h"
#include "windows/WidgetPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

namespace {
// The editor with its own message boxes (WidgetPrompts), on the simulated pedal.
struct BoxRig {
    explicit BoxRig(const QString &documents)
        : scan(&clock, 0), simulated(&clock, 1), core(documents, &prompts, &clock, &scan, &simulated)
    {
        core.update.server = QUrl(); // no update server: the start-up check asks nothing
        editor = std::make_unique<Editor>(core);
        prompts.setParent(editor->main());
    }
    ManualClock clock;
    WidgetPrompts prompts;
    SimBackend scan;
    SimBackend simulated;
    EditorCore core;
    std::unique_ptr<Editor> editor;
};

// Every message box that opens while it lives: its text and where it stood once it had settled.
// Each is answered Yes (or OK) a moment after it opened.
class BoxCatcher : public QObject {
public:
    struct Seen {
        QString text;
        QRect frame;
    };
    BoxCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box != m_open) {
                m_open = box; // seen once: looked at on the next tick, once it has settled
                return;
            }
            seen.append({box->text(), box->frameGeometry()});
            m_open = nullptr;
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        });
        m_timer.start(10);
    }
    QList<Seen> seen;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_open;
};
} // namespace

class TestBoxes : public QObject {
    Q_OBJECT
private slots:
    // A box opens centred on the window whose control started its command, whichever editor
    // window is active meanwhile, and stays there for the command's later boxes, after its waits;
    // a box that no command started (an unplug) opens on the main window.
    void boxesOpenOnTheWindowTheCommandCameFrom_data()
    {
        QTest::addColumn<QString>("from");   // where the command starts; "" for none
        QTest::addColumn<QString>("active"); // the window active meanwhile
        QTest::addColumn<int>("boxes");      // at least this many, the last one after waits
        QTest::newRow("Upgrade Mode in the main window, the console active") << "main" << "console" << 2;
        QTest::newRow("Read E2P of a silent memory in the console, the main window active") << "console" << "main" << 1;
        QTest::newRow("an unplug, the console active") << "" << "console" << 1;
    }
    void boxesOpenOnTheWindowTheCommandCameFrom()
    {
        QFETCH(QString, from);
        QFETCH(QString, active);
        QFETCH(int, boxes);
        QTemporaryDir docs;
        BoxRig rig(docs.path());
        MainWindow *main = rig.editor->main();
        DebugConsoleWindow *console = rig.editor->console();
        main->menuLinkSimulated->trigger();
        rig.clock.advance(2000);
        QVERIFY(rig.core.comm.linked());
        // The two windows apart on the screen, neither at its edge.
        const QRect screen = main->screen()->availableGeometry();
        main->move(screen.topLeft() + QPoint(20, 20));
        main->show();
        console->show();
        console->move(screen.bottomRight() -
                      QPoint(console->frameGeometry().width() + 20, console->frameGeometry().height() + 20));
        QWidget *activeWindow = active == "main" ? static_cast<QWidget *>(main) : console;
        activeWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(activeWindow));

        BoxCatcher catcher;
        rig.clock.setDriven(true); // each wait suspends its command, as on the real clock
        if (from == "main") {
            main->menuFirmwareUpgradeMode->trigger();
        } else if (from == "console") {
            console->cmbI2Caddr->setCurrentText("51"); // no memory there: no dump comes
            console->btnReadEEPROM->click();
        } else {
            rig.simulated.pedal()->unplug();
        }
        const bool ended =
            rig.clock.runUntil([&] { return catcher.seen.size() >= boxes && !rig.core.clock->waiting(); }, 60000);
        QStringList texts;
        for (const BoxCatcher::Seen &box : catcher.seen)
            texts << box.text;
        QVERIFY2(ended, qPrintable(texts.join(" | ")));
        QWidget *owner = from == "console" ? static_cast<QWidget *>(console) : main;
        for (const BoxCatcher::Seen &box : catcher.seen) {
            QRect centred(QPoint(), box.frame.size());
            centred.moveCenter(owner->frameGeometry().center());
            QCOMPARE(box.frame.topLeft(), Placement::onto(centred.size(), centred.topLeft(), screen));
        }
        rig.clock.setDriven(false);
    }

    // What Enter answers: Yes for an everyday question, No where Yes loses something for good
    // (erasing the settings, a downgrade) and where a command would go on without a backup.
    void enterAnswersNoWhereYesLosesSomething_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("preferred");
        QTest::newRow("an everyday question") << 0 << int(QMessageBox::Yes);
        QTest::newRow("a question whose Yes loses something") << 1 << int(QMessageBox::No);
        QTest::newRow("going on without a backup") << 2 << int(QMessageBox::No);
    }
    void enterAnswersNoWhereYesLosesSomething()
    {
        QFETCH(int, kind);
        QFETCH(int, preferred);
        QTemporaryDir docs;
        BoxRig rig(docs.path());
        rig.editor->main()->show();
        rig.clock.setDriven(true);
        std::optional<bool> answer;
        const auto answered = [&](Task<bool> asked) -> Task<> { answer = co_await asked; };
        Task<> asking = answered(kind == 0   ? rig.prompts.ask("Upload?")
                                 : kind == 1 ? rig.prompts.ask("Erase?", Prompts::Preferred::No)
                                             : rig.prompts.askGoOnWithoutBackup("No backup could be made."));
        QMessageBox *box = nullptr;
        QVERIFY(rig.clock.runUntil([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); },
                                   1000));
        QCOMPARE(int(box->standardButton(box->defaultButton())), preferred);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(rig.clock.runUntil([&] { return answer.has_value(); }, 1000));
        QCOMPARE(*answer, preferred == int(QMessageBox::Yes));
        rig.clock.setDriven(false);
    }

    // Back Up Settings asks for the backup's name in the editor's own text box, opened without
    // holding the event loop: the command waits for it (any other is refused as busy meanwhile);
    // Enter keeps what was typed in the backup, Escape makes none.
    void theNameIsTypedInATextBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("typed, then Enter") << true;
        QTest::newRow("typed, then Escape") << false;
    }
    void theNameIsTypedInATextBox()
    {
        QFETCH(bool, accept);
        QTemporaryDir docs;
        BoxRig rig(docs.path());
        MainWindow *main = rig.editor->main();
        main->menuLinkSimulated->trigger();
        rig.clock.advance(2000);
        QVERIFY(rig.core.comm.linked());
        main->show();
        rig.clock.setDriven(true);
        main->menuBackUpSettings->trigger();
        QInputDialog *box = nullptr;
        QVERIFY(rig.clock.runUntil([&] { return (box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())); },
                                   1000));
        QVERIFY2(box->labelText().contains("name for this backup"), qPrintable(box->labelText()));
        QVERIFY(rig.core.clock->waiting());
        QCOMPARE(rig.core.service.guard().refusal(PedalCommand::Request).reason, Refusal::Reason::Busy);
        QTest::keyClicks(box->findChild<QLineEdit *>(), "Gig");
        QTest::keyClick(box, accept ? Qt::Key_Return : Qt::Key_Escape);
        const QString folder = rig.core.service.presets().backupFolder();
        if (accept) {
            QMessageBox *saved = nullptr;
            QVERIFY(rig.clock.runUntil(
                [&] { return (saved = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); }, 5000));
            QVERIFY2(saved->text().startsWith("Backup saved: "), qPrintable(saved->text()));
            saved->accept();
        }
        QVERIFY(rig.clock.runUntil([&] { return !rig.core.clock->waiting(); }, 5000));
        rig.clock.setDriven(false);
        const QStringList snapshots = QDir(folder).entryList({"*snapshot.json"}, QDir::Files);
        QCOMPARE(snapshots.size(), accept ? 1 : 0);
        if (!accept)
            return;
        BackupSnapshot back;
        QString error;
        QVERIFY2(BackupSnapshot::load(folder + "/" + snapshots[0], &back, &error), qPrintable(error));
        QCOMPARE(back.name, QString("Gig"));
    }

    // Offline, the version check's error keeps its words, and its box's title says where it
    // comes from: the pedal is not its subject.
    void theVersionChecksErrorSaysWhereItComesFrom()
    {
        QTemporaryDir docs;
        BoxRig rig(docs.path());
        rig.editor->main()->show();
        rig.core.update.server = QUrl("http://127.0.0.1:9"); // nothing listens: refused at once
        QVERIFY(rig.core.update.checkScheduled());
        rig.clock.advance(1000);
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())), 10000);
        QVERIFY2(box->text().startsWith("Error: "), qPrintable(box->text()));
        QCOMPARE(box->windowTitle(), QString("Quarnelo Editor: Version Check"));
        box->accept();
    }
};

QTEST_MAIN(TestBoxes)
#include "tst_boxes.moc"
