#pragma once
// The settings commands: assign, footswitch mode, tuning, note filters, Save Parameters, the
// defaults, the pedal options (instrument range, bypass status, range limit, MIDI channel) and
// the tuning table upload.

#include "pedal/PedalPart.h"

#include <functional>

class SettingsCommands : public PedalPart {
public:
    explicit SettingsCommands(PedalCore &core) : PedalPart(core) {}

    Task<Result> assign();
    Result setFootswitchMode();
    Task<Result> setTuning();
    Task<Result> saveNoteFilters(QList<int> noteCodes);
    std::optional<QList<int>> sentNoteFilters() const { return m_sentNoteFilters; }
    // confirmed: the user chose to save already (see settleUnsavedParameters); not asked again.
    // Failed when the store message did not reach the pedal whole.
    Task<Result> saveParameters(bool confirmed = false);
    void showSaveParametersInfo();
    // The assignable parameters back to their defaults on the running effect; tellUser adds
    // the reminder that they are not stored until Save Parameters.
    Task<Result> resetAssignableParameters(bool tellUser);
    Task<Result> chooseInstrumentRange(quint8 range);
    Result chooseBypassStatus(bool store);
    Result chooseRangeLimit(bool on);
    Result chooseMidiChannel(int item);
    Task<UploadResult> uploadTuningData();
    // Before the editor lets the pedal go (occasion: "closing the editor", "unlinking"): with
    // unsaved assignable parameters, asks once whether to save them first. Done when the caller
    // may go on: nothing unsaved, Discard, or Save Parameters done (without asking again);
    // Cancelled for Cancel; otherwise the save's own result, its reason already shown.
    Task<Result> settleUnsavedParameters(QString occasion);

    // For Restore Backup: the store message of Save Parameters with the ten assignable values
    // the records hold.
    Task<> sendStoreSettings();

    // For Save Local Preset: asks the pedal for its values first, logs the command's banner,
    // and tells whether they are known now.
    Task<bool> readValuesToSave(Command command, QString what, QString banner);

private:
    // A setting sent to the pedal, in the order every settings command keeps, written once in
    // sendSetting: the guard (needs, what), the state (build: the message, its log lines), the
    // question (none in a replay of the history), the message (after purging the line's transmit
    // queue, for some), the step of the history (record), then the pedal's time to take it.
    struct Setting {
        Setting(CommandId id_, Command needs_, QString what_) : id(id_), needs(needs_), what(std::move(what_)) {}
        CommandId id;
        Command needs;
        QString what;
        std::function<QByteArray()> build;
        QString question; // none when empty
        bool purgeFirst = false;
        std::function<void()> record;
    };
    Task<Result> sendSetting(Setting setting);
    QByteArray buildAssignMessage();
};
