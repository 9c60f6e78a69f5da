// Backups and local presets.
#include "pedal/PedalFiles.h"
#include "pedal/PedalService.h"

#include "pedal/CommandRun.h"

#include "device/Communication.h"
#include "device/HexCodec.h"
#include "pedal/BackupRestore.h"
#include "pedal/DialMath.h"
#include "pedal/EditRecorder.h"
#include "pedal/PedalServiceTexts.h"
#include "support/Clock.h"
#include "support/DiagnosticLog.h"
#include "support/Prompts.h"
#include "support/UserFiles.h"

#include <QDir>

using HexCodec::hexNumber;
using namespace DialMath;
using namespace PedalServiceTexts;

QString PedalFiles::backupFolder() { return m_files.userFile(PedalBackup::FolderName); }

PedalFiles::Backup PedalFiles::backUp(const QString &occasion, const QString &folder, bool snapshotLater,
                                      const QString &name)
{
    Backup b;
    if (!m_state.reported || m_lastAnswerValues.size() < DeviceInformation::Values) {
        b.problem = QStringLiteral("the pedal's state is not known (%1)")
                        .arg(m_state.unknownReason.isEmpty() ? QStringLiteral("it has not answered a device information request")
                                                             : m_state.unknownReason);
        return b;
    }
    // The values the pedal runs: those it reported, with the editor's changes since.
    PresetFile::PresetValues values{};
    for (int i = 0; i < PresetFile::Values; ++i)
        values[size_t(i)] = m_state.valuesKnown ? ownScaleWord(m_state.parameters[size_t(i)].value,
                                                               ParameterCatalogue::all()[size_t(i)].fullScale)
                                                : m_state.reported->parameterWords[size_t(i)];
    std::optional<BackupSnapshot> snapshot = m_backups->snapshot(occasion);
    if (snapshot)
        snapshot->name = name;
    b.made = PedalBackup::write(folder.isEmpty() ? backupFolder() : folder, m_clock.localNow(), m_comm.deviceSerialNumber(),
                                occasion, *m_state.reported, m_lastAnswerValues, values, &b.files, &b.problem,
                                snapshotLater || !snapshot ? QByteArray() : snapshot->toJson());
    if (!b.made)
        b.problem = QStringLiteral("the backup could not be written: ") + b.problem;
    return b;
}

bool PedalFiles::addSnapshot(Backup *backup, const QString &occasion,
                               const std::optional<BackupSnapshot::Memory> &memory)
{
    if (!backup->made)
        return false;
    const std::optional<BackupSnapshot> snapshot = m_backups->snapshot(occasion, memory);
    QString error = QStringLiteral("the pedal's state is no longer known");
    if (snapshot && PedalBackup::writeSnapshotBeside(backup->files.preset, snapshot->toJson(), &backup->files.snapshot, &error))
        return true;
    backup->made = false;
    backup->problem = QStringLiteral("the backup's snapshot could not be written: ") + error;
    PedalBackup::discard(&backup->files); // a backup without its snapshot is no backup
    return false;
}

QStringList PedalFiles::backupLogLines(const Backup &backup)
{
    if (!backup.made)
        return {QStringLiteral("no backup: ") + backup.problem};
    QStringList lines{QStringLiteral("backup saved: %1 and %2")
                          .arg(QDir::toNativeSeparators(backup.files.preset), QDir::toNativeSeparators(backup.files.report))};
    if (!backup.files.snapshot.isEmpty())
        lines << QStringLiteral("backup snapshot saved: ") + QDir::toNativeSeparators(backup.files.snapshot);
    return lines;
}

void PedalFiles::logBackup(const Backup &backup)
{
    for (const QString &line : backupLogLines(backup))
        m_log.writeLogLine(line);
    emit m_service.backupLogged(backup);
}

Task<bool> PedalFiles::backUpBefore(QString occasion)
{
    const Backup backup = backUp(occasion);
    const bool goOn = co_await goOnAfter(backup, occasion);
    co_return goOn;
}

Task<bool> PedalFiles::goOnAfter(Backup backup, QString occasion)
{
    logBackup(backup);
    if (backup.made)
        co_return true;
    const QString fact =
        QStringLiteral("No backup of the pedal's settings could be made before %1: %2.").arg(occasion, backup.problem);
    const bool goOn = co_await m_prompts.askGoOnWithoutBackup(fact);
    if (goOn) {
        m_log.writeLogLine(QStringLiteral("going on without a backup: ") + occasion);
        co_return true;
    }
    m_log.writeLogLine(QStringLiteral("refused without a backup: ") + occasion);
    co_return false;
}

Task<PedalFiles::HandBackup> PedalFiles::backUpSettings(std::optional<QString> givenName)
{
    return run<HandBackup>(*m_runner, CommandId::BackUpSettings, [this, givenName]() mutable -> Task<HandBackup> {
        HandBackup h;
        const QString what = QStringLiteral("Back Up Settings");
        if (!allowed(Command::BackUp, what, true)) {
            h.result = Result::Refused;
            co_return h;
        }
        std::optional<QString> name = givenName;
        if (!name)
            name = co_await m_prompts.askText(
                QStringLiteral("A name for this backup, to find it by later (optional, at most %1 characters):")
                    .arg(BackupSnapshot::MaxNameLength));
        if (!name) {
            h.result = Result::Cancelled;
            co_return h;
        }
        // What the pedal holds now is read first: the backup keeps its answer.
        co_await m_core.request->requestDeviceInformation();
        if (!allowed(Command::BackUp, what)) {
            h.result = Result::Refused;
            co_return h;
        }
        // One line of text: a name typed with line breaks or tabs keeps its words.
        h.name = name->simplified().left(BackupSnapshot::MaxNameLength);
        m_log.writeLogLine(Banner.arg(QStringLiteral("BACK UP SETTINGS")));
        if (!h.name.isEmpty())
            m_log.writeLogLine(QStringLiteral("backup name: ") + h.name);
        h.backup = backUp(QString(), QString(), false, h.name);
        logBackup(h.backup);
        if (!h.backup.made) {
            m_runner->failedBecause(CommandOutcome::Failure::NotWritten);
            co_await m_prompts.tell(QStringLiteral("No backup was made: %1.").arg(h.backup.problem));
            h.result = Result::Failed;
            co_return h;
        }
        co_await m_prompts.tell(QStringLiteral("Backup saved: %1").arg(QDir::toNativeSeparators(h.backup.files.snapshot)));
        h.result = Result::Done;
        co_return h;
    });
}

QString PedalFiles::presetFolder()
{
    const QString folder = m_files.userFile(PresetFile::FolderName);
    QDir().mkpath(folder);
    return folder;
}

Task<PedalFiles::Result> PedalFiles::savePreset(QString givenPath)
{
    return run<Result>(*m_runner, CommandId::SavePreset, [this, givenPath]() mutable -> Task<Result> {
        const bool readBack =
            co_await m_core.settings->readValuesToSave(Command::PresetSave, QStringLiteral("Save Local Preset"), QStringLiteral("SAVE LOCAL PRESET"));
        if (!readBack)
            co_return Result::Refused;
        const PresetFile::PresetValues values = m_core.edits->parameterValues();
        for (int i = 0; i < PresetFile::Values; ++i)
            m_log.writeLogLine(PresetFile::logKeys()[i] + hexNumber(values[size_t(i)], 8));
        QString path = givenPath;
        if (path.isEmpty())
            path = co_await m_prompts.askFileToSave(QStringLiteral("Save Preset File"), QStringLiteral("Preset files (*.txt)"),
                                                    presetFolder(), QStringLiteral("txt"));
        if (path.isEmpty())
            co_return Result::Cancelled;
        path = PresetFile::withExtension(path);
        QString error;
        if (!PresetFile::write(path, values, &error)) {
            co_await m_prompts.tell(QStringLiteral("Error saving file: ") + error);
            co_return Result::Failed;
        }
        co_await m_prompts.tell(QStringLiteral("File saved successfully: ") + path);
        co_return Result::Done;
    });
}

Task<PedalFiles::Result> PedalFiles::loadPreset(QString givenPath)
{
    return run<Result>(*m_runner, CommandId::LoadPreset, [this, givenPath]() mutable -> Task<Result> {
        if (!allowed(Command::PresetLoad, QStringLiteral("Load Local Preset")))
            co_return Result::Refused;
        QString path = givenPath;
        if (path.isEmpty())
            path = co_await m_prompts.askFileToOpen(QStringLiteral("Open Preset File"), QStringLiteral("Preset files (*.txt)"),
                                                    presetFolder());
        PresetFile::PresetValues values{};
        QString message;
        const bool valid = !path.isEmpty() && PresetFile::load(path, &values, &message);
        if (valid)
            co_await m_prompts.tell(QStringLiteral("File loaded successfully: ") + path);
        else if (!path.isEmpty())
            co_await m_prompts.tell(message);
        m_log.writeLogLine(Banner.arg(QStringLiteral("LOAD LOCAL PRESET")));
        for (int i = 0; i < PresetFile::Values; ++i)
            m_log.writeLogLine(PresetFile::logKeys()[i] + (valid ? hexNumber(values[size_t(i)], 8) : QString()));
        if (!valid)
            co_return path.isEmpty() ? Result::Cancelled : Result::Failed; // nothing changes, nothing is sent
        const PresetFile::PresetValues before = m_core.edits->parameterValues();
        m_core.edits->putParameterValues(values);
        m_core.edits->showParameterValues(true);
        // One step for the whole preset: undo puts every value back as the load had found it.
        const PresetFile::PresetValues after = m_core.edits->parameterValues();
        if (!m_applyingHistory && before != after && m_recorder)
            m_recorder->presetEdit(before, after, QFileInfo(path).completeBaseName());
        co_return Result::Done;
    });
}
