#pragma once
// What the pedal service's families share: the seams and the line, the pedal's state as the
// editor knows it, and each other. The service owns it; each family (PedalPart) works on it.
// Nothing outside the service and its families sees it.

#include "device/GateState.h"
#include "pedal/ParameterCatalogue.h"
#include "pedal/PedalHolds.h"
#include "pedal/PedalState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <utility>

class BackupRestore;
class Clock;
class CommandRunner;
class Communication;
class D2XXUnit;
class DeviceRequest;
class DiagnosticLog;
class EditRecorder;
class EffectChoice;
class FirmwareUpgrade;
class LiveEdits;
class PedalFiles;
class PedalGuard;
class PedalLink;
class PedalService;
class Prompts;
class RawLine;
class SettingsCommands;
class SettingsMemory;
class Uploads;
class UserFiles;

struct PedalCore {
    PedalCore(PedalService &service_, DiagnosticLog &log_, UserFiles &files_, Prompts &prompts_, Clock &clock_,
              D2XXUnit &d2xx_, Communication &comm_);
    ~PedalCore();
    PedalService &service; // whose signals tell the views
    DiagnosticLog &log;
    UserFiles &files;
    Prompts &prompts;
    Clock &clock;
    D2XXUnit &d2xx;
    Communication &comm;

    // The families, owned by the service.
    CommandRunner *runner = nullptr;
    PedalGuard *guard = nullptr;
    DeviceRequest *request = nullptr;
    LiveEdits *edits = nullptr;
    SettingsCommands *settings = nullptr;
    PedalFiles *presets = nullptr;
    PedalLink *link = nullptr;
    EffectChoice *effects = nullptr;
    Uploads *uploads = nullptr;
    FirmwareUpgrade *firmware = nullptr;
    SettingsMemory *memory = nullptr;
    BackupRestore *backups = nullptr;
    RawLine *rawLine = nullptr;

    // The pedal as the editor knows it.
    PedalState state;
    PedalHolds holds;
    bool requestInProgress = false;
    bool bootloaderAnswered = false; // the last request was answered by the pedal's bootloader
    QByteArray lastAnswerValues;
    QString deviceFirmwareText = QStringLiteral("0");
    QString deviceAlgorithmText;
    QString deviceEffectNumberText;
    QString firmwareLabel = QStringLiteral("Device Firmware:");
    QString algorithmLabel = QStringLiteral("Device Algorithm:");
    int latestFirmwareNumber = 15;
    int latestAlgorithmNumber = 15;

    // Edits and their history.
    bool applyingHistory = false; // an undo or redo is moving the controls
    bool showingValues = false;   // values are being put on the controls (read-back, preset)
    std::unique_ptr<EditRecorder> recorder;

    // The settings as last sent or read back: what an undo of the next command goes back to.
    std::array<int, ParameterCatalogue::AssignableControls> sentAssignItems{};
    std::pair<bool, bool> sentFootswitch{false, false};
    std::pair<int, int> sentTuning{0, 5};
    std::optional<QList<int>> sentNoteFilters;
    int sentMidiChannel = -1;
    std::optional<quint8> sentInstrumentRange; // Standard or Low, as last sent or read back

    // The effect list and the selected effect's image.
    QStringList effectNames;
    int selectedEffect = -1;
    QString selectedEffectName;
    QStringList resourceLines; // the lines of the data block loaded last
    bool effectWindowShown = false;
};
