#pragma once
// Live edits: the effect window's controls (a control changed sends what it stands for), the
// dial throttle, bypass, the lists, a compare row's Use, and the undo history's replays.

#include "pedal/PedalPart.h"
#include "presets/PresetFile.h"

#include <QList>
#include <QPair>
#include <functional>

class ClockTimer;

class LiveEdits : public PedalPart {
public:
    explicit LiveEdits(PedalCore &core);

    // A control changed to state (a dial's angle, 0/1, an item): the service keeps what it shows
    // and sends what the control sends.
    Result setControl(int parameter, int state);
    // As setControl, but sent even when the control already shows that state, and at once.
    Result sendControl(int parameter, int state);
    // A compare row's "Use": the control shows what word stands for and sends it, as a user's
    // change of that control would (a step of the history).
    Result useValue(int parameter, quint32 word);
    // The compare window's A/B switch: puts all twenty values on the controls and sends each one
    // that differs, exactly (as an undo of a preset does), as one step of the history named text.
    Result switchToValues(const PresetFile::PresetValues &values, const QString &text);
    // Writes the dial messages the throttle holds now, without waiting for its tick.
    void flushDialWrites();
    Result setBypass(bool on);
    void chooseTuning(int item);
    void chooseSemitoneVariation(int item);
    Result chooseAssignment(int control, int item);
    void chooseFootswitch(bool shortPressChangesPreset, bool longPressBypasses);
    // Puts the records' values on the controls; a control whose shown state changes sends.
    void showParameterValues(bool sendImmediately);
    void setParameterValue(int parameter, quint32 value) { m_state.parameters[size_t(parameter)].value = value; }
    // The assignable parameters whose values the pedal does not keep (lost at power-off unless
    // Save Parameters stores them), by name; none while no pedal is linked or nothing is known.
    QStringList unsavedParameters() const;

    // The undo history of live edits (controls, a loaded preset), kept by the recorder the
    // service is given (none: nothing is recorded). undo() and redo() check the link first, as
    // any edit does; the steps send through setControl.
    void setEditRecorder(std::unique_ptr<EditRecorder> recorder);
    EditRecorder *editRecorder() const { return m_recorder.get(); }
    bool undo();
    bool redo();
    // Called by the history's steps: a control moved back or forth, or all twenty values put back.
    void applyFromHistory(int parameter, int state);
    void applyValuesFromHistory(const PresetFile::PresetValues &values);

    // For the service's other families.
    // A command's setting as one step: undo sends before, redo after, each by send(value) as a
    // replay (no question is asked again). Nothing is recorded while a step is replayed.
    template <typename T, typename Send>
    void recordSetting(const QString &text, const T &before, const T &after, Send send)
    {
        if (m_applyingHistory)
            return;
        pushSetting(text, [this, send, before] { replay([&] { send(before); }); },
                    [this, send, after] { replay([&] { send(after); }); });
    }
    void pushSetting(const QString &text, std::function<void()> sendBefore, std::function<void()> sendAfter);
    void replay(const std::function<void()> &send);
    // The same for steps that wait: nothing is asked or recorded until the last of them ends.
    Task<> replaySteps(std::function<Task<>()> send);
    // The twenty parameter values the records hold, and putting values into them (nothing sent).
    PresetFile::PresetValues parameterValues() const;
    void putParameterValues(const PresetFile::PresetValues &values);
    // After the records or what the pedal holds changed: tells the views, and whether any
    // assignable value is unsaved now.
    void noteValues();
    // Logs a message's text as its own line, then sends it whole.
    void logAndSend(const QByteArray &message);
    // Whether parameter's words go to the pedal as they are: a dial whose words are its levels
    // shifted by 13 (not one on the pedal's own scale).
    static bool sendsWordAsItIs(int parameter);
    // Shows word on parameter's dial and sends it at once, exactly; the record keeps it.
    void sendDialWord(int parameter, quint32 word);
    void setSendImmediately(bool on) { m_sendImmediately = on; }

private:
    Result controlChanged(int parameter, int previous);
    void recordControlEdit(int parameter, int from);
    void queueDialWrite(quint16 address, const QByteArray &message);
    void onDialTick();
    bool stepHistory(bool back);

    bool m_sendImmediately = false;
    bool m_unsaved = false;
    // The dial throttle: the newest message of each dial changed since the last tick, in the
    // order they changed, so turning a second dial never swallows the first one's value.
    ClockTimer *m_dialTimer;
    QList<QPair<quint16, QByteArray>> m_pendingDials;
};
