#pragma once
// A family of the pedal service's commands (the link, the request, the controls, the settings
// commands, presets and backups, the effect list, the guard): one class and file each, working
// on the state they share (PedalCore) by the names the commands use.

#include "pedal/CommandGuard.h"
#include "pedal/CommandOutcome.h"
#include "pedal/PedalCore.h"
#include "pedal/Uploads.h"

class PedalPart {
public:
    using Result = CommandOutcome::Kind;
    using UploadResult = Uploads::Result;
    using Command = PedalCommand;

protected:
    explicit PedalPart(PedalCore &core) : m_core(core) {}
    ~PedalPart() = default;
    PedalPart(const PedalPart &) = delete;
    PedalPart &operator=(const PedalPart &) = delete;

    PedalCore &m_core;
    PedalService &m_service = m_core.service;
    DiagnosticLog &m_log = m_core.log;
    UserFiles &m_files = m_core.files;
    Prompts &m_prompts = m_core.prompts;
    Clock &m_clock = m_core.clock;
    D2XXUnit &m_d2xx = m_core.d2xx;
    Communication &m_comm = m_core.comm;
    CommandRunner *&m_runner = m_core.runner;
    Uploads *&m_uploads = m_core.uploads;
    FirmwareUpgrade *&m_firmware = m_core.firmware;
    SettingsMemory *&m_memory = m_core.memory;
    BackupRestore *&m_backups = m_core.backups;

    PedalState &m_state = m_core.state;
    PedalHolds &m_holds = m_core.holds;
    bool &m_requestInProgress = m_core.requestInProgress;
    bool &m_bootloaderAnswered = m_core.bootloaderAnswered;
    QByteArray &m_lastAnswerValues = m_core.lastAnswerValues;
    QString &m_deviceFirmwareText = m_core.deviceFirmwareText;
    QString &m_deviceAlgorithmText = m_core.deviceAlgorithmText;
    QString &m_deviceEffectNumberText = m_core.deviceEffectNumberText;
    QString &m_firmwareLabel = m_core.firmwareLabel;
    QString &m_algorithmLabel = m_core.algorithmLabel;
    int &latestFirmwareNumber = m_core.latestFirmwareNumber;
    int &latestAlgorithmNumber = m_core.latestAlgorithmNumber;
    bool &m_applyingHistory = m_core.applyingHistory;
    bool &m_showingValues = m_core.showingValues;
    std::unique_ptr<EditRecorder> &m_recorder = m_core.recorder;
    std::array<int, ParameterCatalogue::AssignableControls> &m_sentAssignItems = m_core.sentAssignItems;
    std::pair<bool, bool> &m_sentFootswitch = m_core.sentFootswitch;
    std::pair<int, int> &m_sentTuning = m_core.sentTuning;
    std::optional<QList<int>> &m_sentNoteFilters = m_core.sentNoteFilters;
    int &m_sentMidiChannel = m_core.sentMidiChannel;
    std::optional<quint8> &m_sentInstrumentRange = m_core.sentInstrumentRange;
    QStringList &m_effectNames = m_core.effectNames;
    int &m_selectedEffect = m_core.selectedEffect;
    QString &m_selectedEffectName = m_core.selectedEffectName;
    QStringList &m_resourceLines = m_core.resourceLines;
    bool &m_effectWindowShown = m_core.effectWindowShown;

    // What every family does often, through the family that does it.
    bool allowed(Command command, const QString &what, bool beforeRequest = false);
    void refuse(const QString &what, const Refusal &refusal);
    Refusal refusal(Command command, bool beforeRequest = false) const;
    // Where the link stands (LinkState's gate), and the request's decision of it.
    GateState gate() const;
    void setGate(GateState state);
    void forgetValues(const QString &reason);
    void noteValues();
    void logAndSend(const QByteArray &message);
    void flushDialWrites();
    Task<Result> requestDeviceInformation();
};
