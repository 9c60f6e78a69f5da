// The settings commands: assign, footswitch mode, tuning, note filters, Save Parameters, the defaults
// and the pedal options (instrument range, bypass status, range limit, MIDI channel).
#include "pedal/SettingsCommands.h"
#include "pedal/PedalService.h"

#include "pedal/CommandRun.h"

#include "device/Communication.h"
#include "device/D2XXUnit.h"
#include "device/HexCodec.h"
#include "device/PedalMessages.h"
#include "pedal/DialMath.h"
#include "pedal/EditRecorder.h"
#include "pedal/PedalServiceTexts.h"
#include "support/Clock.h"
#include "support/DiagnosticLog.h"
#include "support/Prompts.h"
#include "support/UserFiles.h"

using HexCodec::hexNumber;
using namespace DialMath;
using namespace PedalServiceTexts;

// ---------------------------------------------------------------------------------------------
// Commands.

QByteArray SettingsCommands::buildAssignMessage()
{
    std::array<int, 4> addresses{};
    for (int c = 0; c < 4; ++c) {
        const int item = m_state.assignItems[size_t(c)];
        addresses[size_t(c)] =
            item > 0 ? m_state.parameters[size_t(ParameterCatalogue::offeredOn(c)[size_t(item - 1)])].address : -1;
    }
    const QByteArray message = PedalMessages::assign(addresses, m_state.assignItems[ParameterCatalogue::RemoteFootswitch]);
    m_log.writeLogLine(QStringLiteral("lenght of assign message in bytes: %1").arg(message.size()));
    m_log.writeLogLine(QStringLiteral("assign message: ") + HexCodec::bytesToHexText(message));
    return message;
}

Task<SettingsCommands::Result> SettingsCommands::sendSetting(Setting setting)
{
    return run<Result>(*m_runner, setting.id, [this, setting]() -> Task<Result> {
        if (!allowed(setting.needs, setting.what))
            co_return Result::Refused;
        const QByteArray message = setting.build();
        if (!setting.question.isEmpty() && !m_applyingHistory) {
            const bool yes = co_await m_prompts.ask(setting.question);
            if (!yes)
                co_return Result::Cancelled;
        }
        if (setting.purgeFirst)
            m_d2xx.PurgeFTDeviceTX();
        m_comm.sendMessage(message);
        // Recorded before the pause: the replay of a step asks nothing and records nothing, and
        // that holds only until the command first waits.
        setting.record();
        co_await m_clock.pause(100);
        co_return Result::Done;
    });
}

Task<SettingsCommands::Result> SettingsCommands::assign()
{
    Setting assign{CommandId::Assign, Command::Assign, QStringLiteral("Assign")};
    assign.build = [this] {
        m_log.writeLogLine(Banner.arg(QStringLiteral("ASSIGN")));
        return buildAssignMessage();
    };
    assign.question = QStringLiteral("Upload Assignments?");
    assign.record = [this] {
        const auto before = std::exchange(m_sentAssignItems, m_state.assignItems), after = m_state.assignItems;
        if (before != after)
            m_core.edits->recordSetting(QStringLiteral("Assign"), before, after, [this](const auto &items) {
                m_state.assignItems = items;
                emit m_service.choicesChanged();
                this->assign().detach();
            });
    };
    return sendSetting(std::move(assign));
}

SettingsCommands::Result SettingsCommands::setFootswitchMode()
{
    return runNow<Result>(*m_runner, CommandId::SetFootswitchMode, [&]() -> Result {
        if (!allowed(Command::Footswitch, QStringLiteral("Set Footswitch Mode")))
            return Result::Refused;
        m_log.writeLogLine(Banner.arg(QStringLiteral("SET FOOTSWITCH MODE")));
        const QByteArray message = PedalMessages::footswitch(m_state.shortPressChangesPreset, m_state.longPressBypasses);
        m_log.writeLogLine(QStringLiteral("footswitch behaviour message: ") + HexCodec::bytesToHexText(message));
        logAndSend(message);
        const auto after = std::make_pair(m_state.shortPressChangesPreset, m_state.longPressBypasses);
        const auto before = std::exchange(m_sentFootswitch, after);
        if (before != after)
            m_core.edits->recordSetting(QStringLiteral("Footswitch Mode"), before, after, [this](std::pair<bool, bool> mode) {
                m_core.edits->chooseFootswitch(mode.first, mode.second);
                emit m_service.choicesChanged();
                setFootswitchMode();
            });
        return Result::Done;
    });
}

Task<SettingsCommands::Result> SettingsCommands::setTuning()
{
    Setting tuning{CommandId::SetTuning, Command::Tuning, QStringLiteral("Set Tuning")};
    tuning.build = [this] {
        m_log.writeLogLine(Banner.arg(QStringLiteral("SET TUNING")));
        const QByteArray message = PedalMessages::tuning(m_state.tuningItem, m_state.semitoneVariation());
        m_log.writeLogLine(QStringLiteral("Tuning Message: ") + HexCodec::bytesToHexText(message));
        return message;
    };
    tuning.question = QStringLiteral("Set new tuning?");
    tuning.purgeFirst = true;
    tuning.record = [this] {
        const auto after = std::make_pair(m_state.tuningItem, m_state.semitoneItem);
        const auto before = std::exchange(m_sentTuning, after);
        if (before != after)
            m_core.edits->recordSetting(QStringLiteral("Tuning"), before, after, [this](std::pair<int, int> items) {
                m_state.tuningItem = items.first;
                m_state.semitoneItem = items.second;
                emit m_service.choicesChanged();
                setTuning().detach();
            });
    };
    return sendSetting(std::move(tuning));
}

Task<SettingsCommands::Result> SettingsCommands::saveNoteFilters(QList<int> noteCodes)
{
    Setting filters{CommandId::NoteCut, Command::NoteFilters, QStringLiteral("Note Cut")};
    filters.build = [this, noteCodes] {
        int first = 0xFF, second = 0xFF;
        for (int code : noteCodes) {
            if (first == 0xFF)
                first = code;
            else
                second = code;
        }
        m_log.writeLogLine(QStringLiteral("byte 1: ") + hexNumber(quint8(first), 2));
        m_log.writeLogLine(QStringLiteral("byte 2: ") + hexNumber(quint8(second), 2));
        const QByteArray message = PedalMessages::noteFilters(first, second);
        m_log.writeLogLine(QStringLiteral("Set note filters: ") + HexCodec::bytesToHexText(message));
        m_log.writeLogLine(QString::number(message.size()));
        return message;
    };
    filters.purgeFirst = true;
    // The pedal does not report its note filters: only a change from filters the editor sent
    // can be taken back.
    filters.record = [this, noteCodes] {
        const auto before = std::exchange(m_sentNoteFilters, noteCodes);
        if (before && *before != noteCodes)
            m_core.edits->recordSetting(QStringLiteral("Note Cut"), *before, noteCodes, [this](const QList<int> &codes) {
                saveNoteFilters(codes).detach();
                emit m_service.choicesChanged();
            });
    };
    return sendSetting(std::move(filters));
}

Task<bool> SettingsCommands::readValuesToSave(Command command, QString what, QString banner)
{
    if (!allowed(command, what, true))
        co_return false;
    co_await requestDeviceInformation(); // the values saved are those the pedal is running
    m_log.writeLogLine(Banner.arg(banner));
    co_return allowed(command, what);
}

Task<SettingsCommands::Result> SettingsCommands::saveParameters(bool confirmed)
{
    return run<Result>(*m_runner, CommandId::SaveParameters, [this, confirmed]() mutable -> Task<Result> {
        const bool readBack =
            co_await readValuesToSave(Command::SaveParameters, QStringLiteral("Save Parameters"), QStringLiteral("SAVE PARAMETERS"));
        if (!readBack)
            co_return Result::Refused;
        std::array<quint32, 10> values{};
        for (int i = 0; i < 10; ++i)
            values[size_t(i)] = m_state.parameters[size_t(Parameter::InputLevel + i)].value;
        const QByteArray message = PedalMessages::storeSettings(values);
        m_log.writeLogLine(QStringLiteral("Store settings message (HEX): ") + HexCodec::bytesToHexText(message));
        m_log.writeLogLine(QStringLiteral("num of bytes to send: %1").arg(message.size()));
        bool save = true;
        if (!confirmed)
            save = co_await m_prompts.ask(QStringLiteral("Save Parameters to pedal?"));
        if (!save)
            co_return Result::Cancelled;
        m_d2xx.PurgeFTDeviceTX();
        quint32 written = 0;
        m_comm.sendMessage(message, &written);
        m_log.writeLogLine(QStringLiteral("num of bytes sent: %1").arg(written));
        if (written != quint32(message.size())) {
            m_log.writeLogLine(
                QStringLiteral("Save Parameters failed: %1 of %2 bytes reached the pedal").arg(written).arg(message.size()));
            co_await m_prompts.tell(QStringLiteral("Save Parameters failed: only %1 of the %2 bytes reached the pedal, so it "
                                             "may not have stored the assignable parameters. Check the USB connection, "
                                             "then %3.")
                                  .arg(written)
                                  .arg(message.size())
                                  .arg(m_prompts.words(Prompts::NextStep::SaveAgain)));
            co_return Result::Failed;
        }
        m_holds.saved(values);
        noteValues();
        co_await m_clock.pause(100);
        co_return Result::Done;
    });
}

Task<SettingsCommands::Result> SettingsCommands::settleUnsavedParameters(QString occasion)
{
    const QStringList names = m_core.edits->unsavedParameters();
    if (names.isEmpty())
        co_return Result::Done;
    const QString listed = names.size() == 1 ? names.first()
                                             : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                                   QStringLiteral(" and ") + names.last();
    const QString question =
        QStringLiteral("%1 %2 changed, and the pedal keeps %3 only after Save Parameters: switched off, it goes back "
                       "to the values it stored. Save Parameters before %4?")
            .arg(listed, names.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                 names.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"), occasion);
    const Prompts::Choice choice = co_await m_prompts.askSaveOrDiscard(question, QStringLiteral("Save Parameters"));
    if (choice == Prompts::Choice::Cancel)
        co_return Result::Cancelled;
    if (choice == Prompts::Choice::Discard) {
        m_log.writeLogLine(QStringLiteral("%1 without Save Parameters: the pedal does not keep %2")
                               .arg(occasion, names.join(QStringLiteral(", "))));
        co_return Result::Done;
    }
    const Result saved = co_await saveParameters(true);
    co_return saved;
}

Task<> SettingsCommands::sendStoreSettings()
{
    std::array<quint32, 10> values{};
    for (int i = 0; i < 10; ++i)
        values[size_t(i)] = m_state.parameters[size_t(Parameter::InputLevel + i)].value;
    const QByteArray message = PedalMessages::storeSettings(values);
    m_log.writeLogLine(QStringLiteral("Store settings message (HEX): ") + HexCodec::bytesToHexText(message));
    // No purge of the transmit queue here: it would throw away the values just written before it.
    quint32 written = 0;
    m_comm.sendMessage(message, &written);
    m_log.writeLogLine(QStringLiteral("num of bytes sent: %1").arg(written));
    co_await m_clock.pause(100);
}

void SettingsCommands::showSaveParametersInfo() { m_prompts.tellFixed(Prompts::Fixed::SaveParametersInfo).detach(); }

Task<SettingsCommands::Result> SettingsCommands::resetAssignableParameters(bool tellUser)
{
    return run<Result>(*m_runner, CommandId::ResetDefaults, [this, tellUser]() mutable -> Task<Result> {
        if (!allowed(Command::ResetDefaults, QStringLiteral("Set Assignable Parameters to Default")))
            co_return Result::Refused;
        using namespace Parameter;
        const auto record = [this](int i) -> ParameterRecord & { return m_state.parameters[size_t(i)]; };
        const PresetFile::PresetValues before = m_core.edits->parameterValues();
        for (int i = 0; i < ParameterCatalogue::Count; ++i)
            if (const std::optional<quint32> word = ParameterCatalogue::defaultWord(i))
                record(i).value = *word;

        const auto plain = [&](int i) {
            m_comm.sendMessage(PedalMessages::parameterWrite(record(i).address, record(i).value));
            m_holds.sent(i, record(i).value);
        };
        const auto assignable = [&](int i) {
            const QByteArray message = PedalMessages::parameterWrite(record(i).address, record(i).value);
            m_log.writeLogLine(QStringLiteral("Send ") + record(i).name + QStringLiteral(" string (assignable par): ") +
                               HexCodec::bytesToHexText(message));
            m_comm.sendMessage(message);
            m_holds.sent(i, record(i).value);
        };
        plain(InputLevel);
        co_await m_clock.pause(10);
        plain(FirstHarmonicPitch);
        co_await m_clock.pause(10);
        plain(WaveClip);
        co_await m_clock.pause(10);
        for (int i : {DominantNotesCut, HighNotesCut}) {
            m_comm.writeDspMessage(record(i).address, record(i).value);
            m_holds.sent(i, record(i).value);
        }
        co_await m_clock.pause(10);
        plain(DryHPF);
        co_await m_clock.pause(10);
        assignable(LimitRangeUp);
        co_await m_clock.pause(10);
        // The noise gate: both parameters, each to its own address.
        assignable(NoiseGateStatus);
        assignable(NoiseGateThreshold);
        co_await m_clock.pause(10);
        assignable(Attack);
        co_await m_clock.pause(10);
        m_core.edits->showParameterValues(false);
        // One step of the history, as a loaded preset is: undo sends back every value it changed.
        const PresetFile::PresetValues after = m_core.edits->parameterValues();
        if (!m_applyingHistory && before != after && m_recorder)
            m_recorder->valuesEdit(before, after, QStringLiteral("Set Assignable Parameters to Default"));
        if (tellUser)
            co_await m_prompts.tellFixed(Prompts::Fixed::DefaultsNotSaved);
        co_return Result::Done;
    });
}

Task<SettingsCommands::Result> SettingsCommands::chooseInstrumentRange(quint8 range)
{
    return run<Result>(*m_runner, CommandId::InstrumentRange, [this, range]() mutable -> Task<Result> {
        if (!allowed(Command::PedalOption, QStringLiteral("Instrument Range")))
            co_return Result::Refused;
        const quint8 rangeBefore = m_state.instrumentRange;
        m_state.instrumentRange = range;
        m_state.instrumentRangeMark = range;
        emit m_service.choicesChanged();
        QString error;
        if (!UserFiles::writeTextFile(m_files.userFile(QStringLiteral("Instrument.txt")),
                                      range == 0xFF ? QStringLiteral("STANDARD") : QStringLiteral("LOW"), &error))
            m_log.writeLogLine(QStringLiteral("Instrument.txt could not be written: ") + error);
        quint8 checksum = 0;
        const QByteArray message = PedalMessages::instrumentRange(range, &checksum);
        m_log.writeLogLine(QStringLiteral("checksum byte: ") + hexNumber(checksum, 2));
        bool change = true;
        if (!m_applyingHistory)
            change = co_await m_prompts.ask(QStringLiteral("Change current Instrument?"));
        if (!change)
            co_return Result::Cancelled;
        logAndSend(message);
        if (range == 0xFF || range == 0xBA)
            m_sentInstrumentRange = range;
        if (rangeBefore != range && (rangeBefore == 0xFF || rangeBefore == 0xBA))
            m_core.edits->recordSetting(QStringLiteral("Instrument Range"), rangeBefore, range,
                          [this](quint8 r) { chooseInstrumentRange(r).detach(); });
        co_return Result::Done;
    });
}

SettingsCommands::Result SettingsCommands::chooseBypassStatus(bool store)
{
    return runNow<Result>(*m_runner, CommandId::BypassStatus, [&]() -> Result {
        if (!allowed(Command::PedalOption, QStringLiteral("Bypass Status")))
            return Result::Refused;
        const std::optional<bool> before = std::exchange(m_state.storeBypassStatus, store);
        emit m_service.choicesChanged();
        logAndSend(PedalMessages::storeBypassStatus(store));
        if (before && *before != store)
            m_core.edits->recordSetting(QStringLiteral("Bypass Status"), *before, store, [this](bool b) { chooseBypassStatus(b); });
        return Result::Done;
    });
}

SettingsCommands::Result SettingsCommands::chooseRangeLimit(bool on)
{
    return runNow<Result>(*m_runner, CommandId::RangeLimit, [&]() -> Result {
        if (!allowed(Command::PedalOption, QStringLiteral("Limit Range")))
            return Result::Refused;
        m_log.writeLogLine(Banner.arg(on ? QStringLiteral("RANGE LIMIT ON") : QStringLiteral("RANGE LIMIT OFF")));
        logAndSend(PedalMessages::rangeLimit(on));
        const std::optional<bool> before = std::exchange(m_state.rangeLimitOn, on);
        emit m_service.choicesChanged();
        if (before && *before != on)
            m_core.edits->recordSetting(QStringLiteral("Limit Range"), *before, on, [this](bool b) { chooseRangeLimit(b); });
        return Result::Done;
    });
}

SettingsCommands::Result SettingsCommands::chooseMidiChannel(int item)
{
    return runNow<Result>(*m_runner, CommandId::MidiChannel, [&]() -> Result {
        if (item < 0 || item > 16)
            return Result::Refused;
        if (!allowed(Command::PedalOption, QStringLiteral("MIDI channel")))
            return Result::Refused;
        m_log.addConsoleLine(QStringLiteral("Midi channel: ") + (item == 0 ? QStringLiteral("OMNI") : QString::number(item)));
        logAndSend(PedalMessages::midiChannel(item));
        // The menu's mark keeps showing the channel the pedal reported; the history knows what was sent.
        const int before = std::exchange(m_sentMidiChannel, item);
        if (before >= 0 && before != item)
            m_core.edits->recordSetting(QStringLiteral("MIDI Channel"), before, item, [this](int i) { chooseMidiChannel(i); });
        return Result::Done;
    });
}

Task<SettingsCommands::UploadResult> SettingsCommands::uploadTuningData()
{
    return run<UploadResult>(*m_runner, CommandId::UploadTuningData, [this]() -> Task<UploadResult> {
        if (!allowed(Command::TuningUpload, QStringLiteral("tuning upload")))
            co_return UploadResult::Refused;
        co_return co_await m_uploads->uploadTuningData();
    });
}
