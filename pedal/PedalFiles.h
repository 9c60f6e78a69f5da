#pragma once
// Local presets (Save and Load Local Preset) and backups of what the pedal holds, in the
// "Backups" folder beside the presets.

#include "pedal/BackupSnapshot.h"
#include "pedal/PedalBackup.h"
#include "pedal/PedalPart.h"

class PedalFiles : public PedalPart {
public:
    explicit PedalFiles(PedalCore &core) : PedalPart(core) {}

    // Presets: an empty path asks the user for one.
    Task<Result> savePreset(QString path = QString());
    Task<Result> loadPreset(QString path = QString());
    QString presetFolder();

    QString backupFolder();
    struct Backup {
        bool made = false;
        PedalBackup::Files files;
        QString problem; // why none was made
    };
    // Saves the pedal's last complete answer, with the parameter values and settings the editor
    // has sent since, into folder (the Backups folder when empty): a preset file, a report and a
    // snapshot (BackupSnapshot). Logs nothing: see logBackup(). With snapshotLater the snapshot
    // is left for addSnapshot(), once more is known (the settings memory before an erase).
    // name: the name a backup made by hand is given in its snapshot.
    Backup backUp(const QString &occasion, const QString &folder = QString(), bool snapshotLater = false,
                  const QString &name = QString());
    // Back Up Settings: a backup made by hand (no occasion), into the Backups folder. Asks for a
    // name for it first (optional; none when the answer is empty) unless one is given; cancelling
    // the question makes none. Refused as a preset save is while no pedal is linked or its
    // settings are not known. Says where the backup went, or why none was made.
    struct HandBackup {
        Result result = Result::Failed;
        Backup backup;
        QString name; // as stored
    };
    Task<HandBackup> backUpSettings(std::optional<QString> name = std::nullopt);
    // Writes the snapshot of a backup made with snapshotLater, beside its preset; false (and the
    // backup no longer counted as made) when it could not be written.
    bool addSnapshot(Backup *backup, const QString &occasion, const std::optional<BackupSnapshot::Memory> &memory);
    // Writes where a backup went, or why none was made, to the log (backupLogLines), and tells
    // backupLogged.
    void logBackup(const Backup &backup);
    static QStringList backupLogLines(const Backup &backup);
    // Before a command that changes the pedal in a large way: a backup, logged; when none can be
    // made, asks whether to go on. False when the user chose not to.
    Task<bool> backUpBefore(QString occasion);
    // The same for a backup made already: logged; when it was not made, asks whether to go on.
    Task<bool> goOnAfter(Backup backup, QString occasion);
};

// A backup made by hand as a command's outcome (pedal/CommandRun.h).
inline CommandOutcome::Kind kindOf(const PedalFiles::HandBackup &b, CommandOutcome::Failure *) { return b.result; }
inline void stoppedAs(PedalFiles::HandBackup *b) { b->result = CommandOutcome::Kind::Failed; }
