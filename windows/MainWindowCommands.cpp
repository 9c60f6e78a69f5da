// What each control and menu item of the main window does: the service's command it starts.
#include "windows/MainWindow.h"

#include "pedal/BackupRestore.h"
#include "pedal/EditHistory.h"
#include "pedal/EditorCore.h"
#include "pedal/FirmwareUpgrade.h"
#include "pedal/PedalService.h"
#include "pedal/SettingsMemory.h"
#include "support/Prompts.h"
#include "windows/BackupListWindow.h"
#include "windows/CommandOrigin.h"
#include "windows/CompareWindow.h"
#include "windows/EditorWords.h"
#include "windows/EffectWindow.h"
#include "windows/Gating.h"
#include "windows/NewVersionWindow.h"
#include "windows/NoteCutWindow.h"
#include "windows/Placement.h"
#include "windows/WrapButton.h"

#include <utility>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>

void MainWindow::showOutcome(const CommandOutcome &outcome)
{
    // An upload that ran shows the pedal's answer (or "Upload Failed") there already.
    if (std::exchange(m_uploadStatusShown, false) &&
        (outcome.kind == CommandOutcome::Kind::Done || outcome.kind == CommandOutcome::Kind::Failed))
        return;
    const QString text = EditorWords::outcome(outcome, m_service.guard().refusalText(outcome.refusal));
    lblStatus->setText(text);
    lblStatus->setToolTip(text);
}

void MainWindow::connectCommands()
{
    PedalService &pedal = m_service;
    // Device commands: each is one call of the service, which decides what reaches the pedal.
    // Each names this window as where it starts (CommandOrigin): what it shows opens here.
    const auto starts = [this](auto *control, auto signal, auto command) {
        connect(control, signal, this, [this, command] { CommandOrigin::start(this, command); });
    };
    starts(btnRequest, &QPushButton::clicked, [this] { return m_service.request().requestDeviceInformation(); });
    connect(btnAssign, &QPushButton::clicked, this, [this] {
        btnAssign->setEnabled(false); // until the pedal has had time to take it
        CommandOrigin from(this);
        m_service.settings().assign().then([this, from](PedalService::Result) {
            btnAssign->setEnabled(Gating::enabledFor(m_service.gate()).value(QStringLiteral("btnAssign"), true));
        });
    });
    starts(btnSetFootswitchMode, &QPushButton::clicked, [this] { return m_service.settings().setFootswitchMode(); });
    starts(btnSetTuning, &QPushButton::clicked, [this] { return m_service.settings().setTuning(); });
    starts(btnSaveParameters, &QPushButton::clicked, [this] { return m_service.settings().saveParameters(); });
    starts(btnSaveParametersInfo, &QPushButton::clicked, [this] { return m_service.settings().showSaveParametersInfo(); });
    starts(btnUpload, &QPushButton::clicked, [this] { return m_service.effects().uploadSelectedAlgorithm(); });
    starts(menuLoadAlgorithmFromFile, &QAction::triggered, [this] { return m_service.effects().uploadAlgorithmFile(); });
    starts(menuUploadTuningsData, &QAction::triggered, [this] { return m_service.settings().uploadTuningData(); });
    starts(menuSavePreset, &QAction::triggered, [this] { return m_service.presets().savePreset(); });
    starts(menuLoadPreset, &QAction::triggered, [this] { return m_service.presets().loadPreset(); });
    connect(menuRestoreBackup, &QAction::triggered, this, [this] {
        // The list of the editor's backups; its Restore and Other File... start the restore.
        if (!backupListWindow()->isVisible())
            Placement::beside(backupListWindow(), this, Placement::Side::Right);
        backupListWindow()->show();
        backupListWindow()->raise();
        backupListWindow()->activateWindow();
    });
    starts(menuBackUpSettings, &QAction::triggered, [this] { return m_service.presets().backUpSettings(); });
    connect(menuQuit, &QAction::triggered, this, &QWidget::close);
    starts(menuSetAssignableParamsToDefault, &QAction::triggered, [this] { return m_service.settings().resetAssignableParameters(true); });
    starts(menuStandard, &QAction::triggered, [this] { return m_service.settings().chooseInstrumentRange(0xFF); });
    starts(menuLow, &QAction::triggered, [this] { return m_service.settings().chooseInstrumentRange(0xBA); });
    starts(menuStoreBypassStatus, &QAction::triggered, [this] { return m_service.settings().chooseBypassStatus(true); });
    starts(menuDoNotStoreBypassStatus, &QAction::triggered, [this] { return m_service.settings().chooseBypassStatus(false); });
    starts(menuRangeLimitOFF, &QAction::triggered, [this] { return m_service.settings().chooseRangeLimit(false); });
    starts(menuRangeLimitON, &QAction::triggered, [this] { return m_service.settings().chooseRangeLimit(true); });
    starts(menuFirmwareUpgradeMode, &QAction::triggered, [this] { return m_service.firmware().chooseUpgradeMode(); });
    connect(menuStartFirmwareUpgrade, &QAction::triggered, this, &MainWindow::showFirmwareUpgradeWindow);
    starts(menuEraseSettings, &QAction::triggered, [this] { return m_service.memory().eraseSettings(); });
    connect(&pedal.firmware(), &FirmwareUpgrade::upgradeModeChanged, this, [this](bool on) {
        menuFirmwareUpgradeMode->setChecked(on);
        chkFirmwareUpgradeMode->setChecked(on);
    });
    connect(lstEffects, &QListWidget::itemClicked, this, &MainWindow::chooseClickedEffect);

    // The link.
    starts(menuScan, &QAction::triggered, [this] { return m_service.connection().scanAndLink(); });
    starts(menuConnect, &QAction::triggered, [this] { return m_service.connection().link(); });
    connect(menuDisconnect, &QAction::triggered, this, [this] {
        // Unsaved assignable values are asked about first; Unlink waits for Save Parameters.
        CommandOrigin from(this);
        m_service.settings().settleUnsavedParameters(QStringLiteral("unlinking")).then([this, from](PedalService::Result r) {
            if (r == PedalService::Result::Done)
                m_service.connection().unlink();
        });
    });
    starts(menuLinkSimulated, &QAction::triggered, [this] { return m_service.connection().linkSimulated(); });

    // Editor-only items.
    connect(menuInfo, &QMenu::aboutToShow, this, &MainWindow::logEditorVersion);
    connect(menuReportUSBErrors, &QAction::triggered, this, [this] {
        const bool on = menuReportUSBErrors->isChecked();
        CommandOrigin from(this);
        if (m_core.files.rewriteFlagFile(QStringLiteral("ReportUSBErrors.txt"), on))
            m_core.files.reportUsbErrors = on;
    });
    // The edit history: the menu says what the next undo and redo will do.
    QUndoStack &history = EditHistory::of(m_service);
    const auto showHistory = [this, &history] {
        menuUndo->setText(history.canUndo() ? QStringLiteral("Undo ") + history.undoText() : QStringLiteral("Undo"));
        menuRedo->setText(history.canRedo() ? QStringLiteral("Redo ") + history.redoText() : QStringLiteral("Redo"));
        menuUndo->setEnabled(history.canUndo());
        menuRedo->setEnabled(history.canRedo());
    };
    connect(&history, &QUndoStack::indexChanged, this, showHistory);
    connect(&history, &QUndoStack::cleanChanged, this, showHistory);
    starts(menuUndo, &QAction::triggered, [this] { return m_service.edits().undo(); });
    connect(menuCompare, &QAction::triggered, this, [this] {
        // Beside the effect window when it is open (never over it), else beside the main window.
        if (!compareWindow()->isVisible()) {
            const QWidget *anchor = m_effect && m_effect->isVisible() ? static_cast<QWidget *>(m_effect) : this;
            Placement::beside(compareWindow(), anchor, Placement::Side::Right);
        }
        compareWindow()->show();
        compareWindow()->raise();
    });
    starts(menuRedo, &QAction::triggered, [this] { return m_service.edits().redo(); });
    connect(menuShowEffectWindow, &QAction::triggered, this, [this] {
        if (!m_effect)
            return;
        if (!m_effect->isVisible())
            showEffectWindow();
        m_effect->raise();
        m_effect->activateWindow();
    });

    // The update service.
    UpdateService &update = m_core.update;
    connect(&update, &UpdateService::newVersionFound, this, [this](const QString &version) {
        menuNewAppVersion->setText(menuNewAppVersion->text() + QLatin1Char(' ') + version);
        if (m_core.files.showUpdateMessage && m_newVersion) {
            if (!m_newVersion->isVisible())
                Placement::beside(m_newVersion, this, Placement::Side::Below);
            m_newVersion->show();
        }
        menuUpdateNow->setEnabled(true);
    });
    connect(&update, &UpdateService::noNewerVersion, this, [this] {
        menuNewAppVersion->setText(QStringLiteral("No update available"));
        menuUpdateNow->setEnabled(false);
    });
    connect(menuUpdateNow, &QAction::triggered, this, [this] {
        CommandOrigin from(this);
        m_core.update.launchUpdate();
    });
    connect(&update, &UpdateService::quitRequested, this, &MainWindow::close);
    connect(menuShowUpdateMsg, &QAction::triggered, this, [this] {
        const bool on = menuShowUpdateMsg->isChecked();
        m_core.files.showUpdateMessage = on;
        CommandOrigin from(this);
        m_core.files.rewriteFlagFile(QStringLiteral("ShowMessageVersionAtStartup.txt"), on);
    });
    connect(menuCheckVersionAtStart, &QAction::triggered, this, [this] {
        CommandOrigin from(this);
        m_core.files.setCheckVersionAtStart(menuCheckVersionAtStart->isChecked());
        menuCheckVersionAtStart->setChecked(m_core.files.checkVersionAtStart); // as the file says
    });
    connect(menuAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(menuSupport, &QAction::triggered, this, [this] { m_core.prompts->openExternal(QUrl(SupportPage)); });
    connect(menuOpenFilesFolder, &QAction::triggered, this, [this] {
        m_core.prompts->openExternal(QUrl::fromLocalFile(QDir(m_core.files.userFolder()).absolutePath()));
    });
    menuEnableAllParameters->setCheckable(true);
    connect(menuEnableAllParameters, &QAction::triggered, this, [this] {
        if (m_effect) {
            m_effect->toggleAllParametersEnabled();
            menuEnableAllParameters->setChecked(m_effect->allParametersEnabled());
        }
    });
    connect(menuNoteCut, &QAction::triggered, this, [this] {
        if (m_noteCut) {
            Placement::besideMain(m_noteCut, this, Placement::Side::Below, QPoint(20, 10));
            m_noteCut->show();
            m_noteCut->raise();
        }
    });
    for (QAction *a : {menuStandard, menuLow, menuRangeLimitOFF, menuRangeLimitON}) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, &MainWindow::showMarks); // the marks show the service's state
    }
    connect(menuStoreBypassStatus, &QAction::triggered, this, &MainWindow::showMarks);
    connect(menuDoNotStoreBypassStatus, &QAction::triggered, this, &MainWindow::showMarks);

    // What the service reports.
    connect(&pedal, &PedalService::labelsChanged, this, &MainWindow::showLabels);
    connect(&pedal, &PedalService::gateChanged, this, &MainWindow::applyGating);
    connect(&pedal, &PedalService::choicesChanged, this, &MainWindow::showMarks);
    connect(&pedal, &PedalService::uploadStatusChanged, lblStatus, [this](const QString &status) {
        lblStatus->setText(status);
        lblStatus->setToolTip(QString());
        m_uploadStatusShown = true;
    });
    connect(&pedal, &PedalService::commandStarted, this, [this] { m_uploadStatusShown = false; });
    connect(&pedal, &PedalService::commandEnded, this, &MainWindow::showOutcome);
    connect(&pedal, &PedalService::effectSelected, this, [this](int index) { lstEffects->setCurrentRow(index); });
    connect(&pedal, &PedalService::effectWindowRequested, this, &MainWindow::showEffectWindow);
    connect(&pedal, &PedalService::effectWindowCloseRequested, this, [this] {
        if (m_effect)
            m_effect->close();
    });
    connect(&pedal, &PedalService::bootloaderReady, this, &MainWindow::showFirmwareUpgradeWindow);
}

void MainWindow::showAbout()
{
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    const QString text =
        QStringLiteral("<p><b>Quarnelo MK3 Editor %1</b><br>Built with Qt %2, running on Qt %3.</p>"
                       "<p>Its log and flag files: %4<br>Its backups: %5</p>"
                       "<p>&copy; 2026 Karvo Audio. All rights reserved. Distributed for use with the Quarnelo MK3 "
                       "pedal. The algorithm and firmware images shipped with it for tests and the simulated pedal are "
                       "stand-ins, not the maker's images.</p>")
            .arg(editorVersionText.toHtmlEscaped(), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()),
                 QDir::toNativeSeparators(m_core.files.userFolder()).toHtmlEscaped(),
                 QDir::toNativeSeparators(m_service.presets().backupFolder()).toHtmlEscaped());
    m_about = new QMessageBox(QMessageBox::Information, QStringLiteral("About Quarnelo Editor"), text, QMessageBox::Ok, this);
    m_about->setObjectName(QStringLiteral("aboutBox"));
    m_about->setTextFormat(Qt::RichText);
    m_about->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->setWindowModality(Qt::NonModal);
    m_about->show();
}
