#include "windows/EditorWords.h"

#include <QStringList>

namespace EditorWords {
QString step(Prompts::NextStep step)
{
    using Step = Prompts::NextStep;
    switch (step) {
    case Step::Relink: return QStringLiteral("choose Scan And Link");
    case Step::RelinkAgain: return QStringLiteral("choose Scan And Link again");
    case Step::AskAgain: return QStringLiteral("press Request");
    case Step::UseUpgradeMenu: return QStringLiteral("Use the Firmware Upgrade menu");
    case Step::UpgradeAgain: return QStringLiteral("Choose Upgrade Firmware to try again.");
    case Step::UpgradeFromBootloader:
        return QStringLiteral("turn Upgrade Mode on in the Firmware Upgrade menu, choose Link, then Upgrade Firmware.");
    case Step::GoAgain: return QStringLiteral("choose Upgrade Firmware to try again");
    case Step::SaveAgain: return QStringLiteral("choose Save Parameters again");
    case Step::ReadReportAgain: return QStringLiteral("press Refresh");
    case Step::EnterBootloader: return QStringLiteral("turn Upgrade Mode on in the Firmware Upgrade menu first");
    case Step::StayInBootloader: return QStringLiteral("Choose No to stay in the bootloader and try the upgrade again.");
    }
    return QString();
}

QString fixed(Prompts::Fixed what, int number)
{
    using Fixed = Prompts::Fixed;
    switch (what) {
    case Fixed::HoldShift: return QStringLiteral("Keep SHIFT button on the pedal pressed and click YES.");
    case Fixed::ReleaseShift: return QStringLiteral("Release SHIFT button and click OK.");
    case Fixed::FirmwareUpgradeRequired:
        return QStringLiteral("A firmware upgrade is required. Upgrade to Firmware %1").arg(number);
    case Fixed::LegacyUpgradeInstructions:
        return QStringLiteral(
            "If current firmware is below 9 follow legacy firmware upgrade mode:\r\n"
            "1) close editor application and disconnect pedal from USB\r\n"
            "2) hold shift button while connecting pedal to USB\r\n"
            "3) start application, check Firmware Upgrade Mode in Firmware Upgrade menu\r\n"
            "4) clink Link under Connection menu\r\n"
            "5) go to Firmware Upgrade menu again and select Firmware Upgrade\r\n"
            "\r\n"
            "If current firmware is 9 or above go to Firmware Upgrade menu and follow instructions.");
    case Fixed::BootloaderConnectionFailed: return QStringLiteral("Connection to bootloader failed");
    case Fixed::UpgradeComplete:
    case Fixed::UpgradeCompleteUnread: return QStringLiteral("Firmware Upgrade Complete, device will now restart");
    case Fixed::PedalDisconnected:
        return QStringLiteral("The pedal was disconnected. Connect it again and ") + step(Prompts::NextStep::Relink) +
               QLatin1Char('.');
    case Fixed::SaveParametersInfo:
        return QStringList{
            QStringLiteral("Permanently saves the current state of all assignable parameters to the pedal, regardless "
                           "of whether they are currently assigned."),
            QStringLiteral("Assignable parameters are those not available as physical controls on the pedal (e.g., "
                           "Input Level, Dominant Notes Cut, etc.)."),
            QStringLiteral("Their saved state is preserved even after firmware or algorithm updates."),
            QString::fromUtf8("Example: you want to set a new Input Level, adjust the Input Level knob in the editor "
                              "and then click \u201CSave Parameters.\u201D"),
            QStringLiteral("Save Parameters is not related to presets, in this way saving preset from the pedal will "
                           "not erase Save Parameters settings."),
            QStringLiteral("Think of Save Parameters as a global preset.")}
            .join(QStringLiteral("\r\n"));
    case Fixed::DefaultsNotSaved: return QStringLiteral("Click Save Parameters button to save the current status on pedal");
    case Fixed::EraseSettingsWarning:
        return QStringList{
            QStringLiteral("Are you sure you want to delete all settings?"),
            QStringLiteral("This action will delete the Quarnelo MK3 algorithm and any other settings like presets "
                           "and assignments"),
            QStringLiteral("Erase settings is suggested in the following cases:"),
            QStringLiteral("- the pedal is unresponsive/freezed after updates"),
            QStringLiteral("- you want to switch to the Kelmo X MultiEfx"),
            QStringLiteral("If you proceed with erasing you can always restore algorithm by:"),
            QStringLiteral("- uploading the Quarnelo MK3 algorithm once again from \"Upload Selected\" button"),
            QStringLiteral("- click Request"),
            QStringLiteral("- set tuning and assignments as desired"),
            QStringLiteral("- click Save Parameters, Set Tuning, Assign"),
        }
            .join(QStringLiteral("\r\n"));
    case Fixed::ClosingUpgrade: return QStringLiteral("closing the firmware upgrade window");
    case Fixed::LeftBypassed:
        return QStringLiteral("The pedal is bypassed: the firmware upgrade switched bypass on, and it could not be "
                              "switched off again. Switch Bypass off in the effect window once the pedal is linked.");
    }
    return QString();
}

QString goOnWithoutBackup(const QString &fact) { return fact + QStringLiteral(" Go on without a backup?"); }

QString commandName(CommandId command)
{
    switch (command) {
    case CommandId::Request: return QStringLiteral("Request");
    case CommandId::ReadPedalReport: return QStringLiteral("Refresh");
    case CommandId::Assign: return QStringLiteral("Assign");
    case CommandId::SetFootswitchMode: return QStringLiteral("Set Footswitch Mode");
    case CommandId::SetTuning: return QStringLiteral("Set Tuning");
    case CommandId::NoteCut: return QStringLiteral("Note Cut");
    case CommandId::SaveParameters: return QStringLiteral("Save Parameters");
    case CommandId::ResetDefaults: return QStringLiteral("Set Assignable Parameters to Default");
    case CommandId::InstrumentRange: return QStringLiteral("Instrument Range");
    case CommandId::BypassStatus: return QStringLiteral("Bypass Status");
    case CommandId::RangeLimit: return QStringLiteral("Range Limit");
    case CommandId::MidiChannel: return QStringLiteral("MIDI Channel");
    case CommandId::SavePreset: return QStringLiteral("Save Local Preset");
    case CommandId::LoadPreset: return QStringLiteral("Load Local Preset");
    case CommandId::RestoreBackup: return QStringLiteral("Restore Backup");
    case CommandId::BackUpSettings: return QStringLiteral("Back Up Settings");
    case CommandId::UploadAlgorithm: return QStringLiteral("Upload");
    case CommandId::UploadAlgorithmFile: return QStringLiteral("Load Effect From File");
    case CommandId::UploadTuningData: return QStringLiteral("Upload Tunings Data");
    case CommandId::EraseSettings: return QStringLiteral("Erase Settings");
    case CommandId::ReadMemory: return QStringLiteral("Read E2P");
    case CommandId::EraseMemory: return QStringLiteral("Erase E2P");
    case CommandId::UpgradeMode: return QStringLiteral("Upgrade Mode");
    case CommandId::FirmwareUpgrade: return QStringLiteral("Upgrade Firmware");
    case CommandId::LeaveBootloader: return QStringLiteral("Restart");
    case CommandId::ScanAndLink: return QStringLiteral("Scan And Link");
    case CommandId::Link: return QStringLiteral("Link");
    case CommandId::LinkSimulated: return QStringLiteral("Link Simulated Pedal");
    case CommandId::Unlink: return QStringLiteral("Unlink");
    case CommandId::Undo: return QStringLiteral("Undo");
    case CommandId::Redo: return QStringLiteral("Redo");
    case CommandId::UseValue: return QStringLiteral("Use");
    case CommandId::SwitchCompared: return QStringLiteral("A/B");
    }
    return QString();
}

namespace {
QString failureWords(CommandOutcome::Failure failure)
{
    using F = CommandOutcome::Failure;
    switch (failure) {
    case F::None:
    case F::Unspecified: return QString();
    case F::NoAnswer: return QStringLiteral("the pedal did not answer");
    case F::PedalFailed: return QStringLiteral("the USB line reported an error");
    case F::NotConfirmed: return QStringLiteral("the pedal did not confirm it");
    case F::NotVerified: return QStringLiteral("written, not read back");
    case F::NotWritten: return QStringLiteral("not written whole");
    case F::PedalLeft: return QStringLiteral("the pedal was disconnected");
    case F::NothingFound: return QStringLiteral("no pedal found");
    case F::Error: return QStringLiteral("an error inside the editor");
    }
    return QString();
}
} // namespace

QString outcome(const CommandOutcome &o, const QString &refusal)
{
    const QString name = commandName(o.command);
    using K = CommandOutcome::Kind;
    switch (o.kind) {
    case K::Done: return name + QStringLiteral(": done");
    case K::Cancelled: return name + QStringLiteral(": cancelled");
    case K::Refused:
        if (o.refusal.reason == Refusal::Reason::Busy)
            return name + QStringLiteral(": not started, another command is under way");
        return refusal.isEmpty() ? name + QStringLiteral(": refused") : name + QStringLiteral(": refused, ") + refusal;
    case K::Failed: {
        QString why = failureWords(o.failure);
        if (o.stepsKnown > 0)
            why += QStringLiteral("%1after %2 of %3 steps").arg(why.isEmpty() ? QString() : QStringLiteral(", ")).arg(o.stepsDone).arg(o.stepsKnown);
        return why.isEmpty() ? name + QStringLiteral(": failed") : name + QStringLiteral(": failed, ") + why;
    }
    }
    return name;
}
} // namespace EditorWords
