#pragma once
// The one way to the pedal. Every command of the editor and of the command-line tool comes
// through here: the service keeps the pedal's state (PedalCore), runs one command at a time
// (CommandRunner: each ends with one outcome, told by commandEnded), and hands the views its
// families, each a file of its own: the link, the request, the controls, the settings commands,
// presets and backups, the effect list, the guard, the uploads, the firmware upgrade, the
// settings memory, Restore Backup and the raw line. The windows show the state and start
// commands; they never build a message or touch the line.

#include "device/LinkState.h"
#include "pedal/CommandGuard.h"
#include "pedal/CommandOutcome.h"
#include "pedal/DeviceRequest.h"
#include "pedal/EffectChoice.h"
#include "device/GateState.h"
#include "pedal/LiveEdits.h"
#include "pedal/PedalCore.h"
#include "pedal/PedalFiles.h"
#include "pedal/PedalGuard.h"
#include "pedal/PedalHolds.h"
#include "pedal/PedalLink.h"
#include "pedal/PedalState.h"
#include "pedal/Refusal.h"
#include "pedal/SettingsCommands.h"
#include "pedal/Uploads.h"

#include <QObject>
#include <QStringList>
#include <memory>

class BackupRestore;
class Clock;
class CommandRunner;
class Communication;
class D2XXUnit;
class DiagnosticLog;
class FirmwareUpgrade;
class Prompts;
class RawLine;
class SettingsMemory;
class UserFiles;

class PedalService : public QObject {
    Q_OBJECT
public:
    // How a command ended (its whole outcome: commandEnded).
    using Result = CommandOutcome::Kind;
    using UploadResult = Uploads::Result;
    // What a command needs, and where the window offers it: pedal/CommandGuard.
    using Command = PedalCommand;
    using Busy = PedalGuard::Busy;
    using Backup = PedalFiles::Backup;

    PedalService(DiagnosticLog &log, UserFiles &files, Prompts &prompts, Clock &clock, D2XXUnit &d2xx,
                 Communication &comm, QObject *parent = nullptr);
    ~PedalService() override;

    // The pedal's state as the editor knows it, where the link stands, and what the pedal holds
    // (the words its effect runs, when they were read, the values it keeps through power-off).
    const PedalState &state() const { return m_core.state; }
    GateState gate() const;
    bool linked() const;
    const PedalHolds &holds() const { return m_core.holds; }
    // Whether a command holds the line now (see PedalGuard::busy).
    bool busy() const;

    // What the main window's labels tell: the link's state, the pedal's name as its USB bridge
    // reports it (without the link's mark), the chosen serial number, the firmware and algorithm
    // of the pedal that is linked (or awaited after an unplug; bare captions when none is), and
    // the last upload's status.
    struct Labels {
        QString device;
        QString serialMenu;
        QString firmware;
        QString algorithm;
        LinkState::State link = LinkState::State::NotLinked;
        QString pedalName;
        QString serialNumber;
        QString uploadStatus;
    };
    Labels labels() const;

    // The families, each a set of commands and what they show.
    PedalLink &connection() { return m_link; }
    EffectChoice &effects() { return m_effects; }
    const EffectChoice &effects() const { return m_effects; }
    LiveEdits &edits() { return m_edits; }
    SettingsCommands &settings() { return m_settings; }
    PedalFiles &presets() { return m_files; }
    DeviceRequest &request() { return m_request; }
    const DeviceRequest &request() const { return m_request; }
    PedalGuard &guard() { return m_guard; }
    const PedalGuard &guard() const { return m_guard; }
    Uploads &uploads() { return *m_core.uploads; }
    FirmwareUpgrade &firmware() { return *m_core.firmware; }
    SettingsMemory &memory() { return *m_core.memory; }
    // Snapshots of the pedal's settings and Restore Backup.
    BackupRestore &backups() { return *m_core.backups; }
    // The FTDI devices and one raw message as it is, for the command-line tool.
    RawLine &rawLine() { return *m_core.rawLine; }

signals:
    void labelsChanged();
    void gateChanged(GateState state);
    void effectSelected(int index);
    void effectWindowRequested();          // show the effect window for the selected effect
    void effectWindowCloseRequested();
    void controlShown(int parameter);      // a parameter's control shows a new state
    void choicesChanged();                 // lists, radio buttons, bypass, menu marks
    void readBacksApplied();               // a request put the pedal's values on the controls
    void uploadStatusChanged(const QString &status);
    void bootloaderReady();
    void backupLogged(const PedalService::Backup &backup);
    void settingsDumpReceived(const QByteArray &bytes);
    // A command started from a view began, got further (steps done of steps known), or ended:
    // once per command, with its whole outcome.
    void commandStarted(CommandId command);
    void commandProgress(CommandId command, int done, int known);
    void commandEnded(const CommandOutcome &outcome);
    // The editor's values or what the pedal holds may have changed (an edit, undo, redo, a
    // preset, the defaults, a read, a save, the link).
    void valuesChanged();
    // Assignable values the pedal does not keep came to be (true), or are no more (false).
    void unsavedChanged(bool unsaved);

private:
    // After a command was stopped or threw: lets go of the exchange and the flags it held.
    void releaseHeld();

    PedalCore m_core;
    PedalGuard m_guard;
    DeviceRequest m_request;
    LiveEdits m_edits;
    SettingsCommands m_settings;
    PedalFiles m_files;
    PedalLink m_link;
    EffectChoice m_effects;
    std::unique_ptr<BackupRestore> m_backups;
    std::unique_ptr<RawLine> m_rawLine;
};
