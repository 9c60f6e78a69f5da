#pragma once
// How a command of the pedal service ended, as a value: which command, and done, refused (the
// refusal with its data), cancelled, or failed (why, and how far it got). The service tells it
// once per command (PedalService::commandEnded); the editor's status line and the tool word it.

#include "pedal/Refusal.h"

// Every command a view can start, by what it does for the musician.
enum class CommandId {
    Request,            // the device information request
    ReadPedalReport,    // the request of the compare view
    Assign,
    SetFootswitchMode,
    SetTuning,
    NoteCut,
    SaveParameters,
    ResetDefaults,
    InstrumentRange,
    BypassStatus,
    RangeLimit,
    MidiChannel,
    SavePreset,
    LoadPreset,
    RestoreBackup,
    BackUpSettings,      // a backup made by hand
    UploadAlgorithm,     // the selected effect's carried image
    UploadAlgorithmFile,
    UploadTuningData,
    EraseSettings,
    ReadMemory,
    EraseMemory,
    UpgradeMode,
    FirmwareUpgrade,
    LeaveBootloader,
    ScanAndLink,
    Link,
    LinkSimulated,
    Unlink,
    Undo,
    Redo,
    UseValue,            // a compare row's Use
    SwitchCompared,      // the compare window's A/B switch
};

struct CommandOutcome {
    enum class Kind { Done, Refused, Cancelled, Failed };
    // Why a command failed.
    enum class Failure {
        None,
        Unspecified,  // the command said why in its own message
        NoAnswer,     // the pedal did not answer, or not completely
        PedalFailed,  // the pedal or its USB line reported an error
        NotConfirmed, // sent, but the pedal did not confirm what it runs now
        NotVerified,  // written, but it could not be read back
        NotWritten,   // a file or a message was not written whole
        PedalLeft,    // the pedal was unplugged or unlinked while the command ran
        NothingFound, // no pedal was found to link
        Error,        // a step went wrong inside the editor (an exception)
    };

    CommandId command = CommandId::Request;
    Kind kind = Kind::Done;
    Refusal refusal;                 // Refused: why
    Failure failure = Failure::None; // Failed: why
    // How far it got: steps done of steps known (both 0 for a command of one step).
    int stepsDone = 0;
    int stepsKnown = 0;

    bool done() const { return kind == Kind::Done; }
};
