#pragma once
// The backups in a folder (the editor's Backups folder), as values to list: each backup once,
// newest first, with when it was saved, the pedal's serial number, the occasion it was made
// for, the effect and its name. A file there that is no readable backup is listed too, with the
// reason, so nothing in the folder goes unseen; nothing is ever written or removed here.
//
// A backup is the three files of one name ("<stem> preset.txt", "<stem> report.txt",
// "<stem> snapshot.json", PedalBackup); its entry is its snapshot. A backup without a snapshot
// (its preset and report only) is listed as one that cannot be restored. The settings memory's
// dumps ("<stem> memory 50.bin") are records kept beside the backups, not backups: not listed.

#include "pedal/BackupSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct BackupEntry {
    QString path;     // the snapshot; for an unreadable backup, the file that is there
    QDateTime saved;  // as the snapshot says; else as its file name says; else the file's time
    QString serialNumber;
    QString occasion; // what it was made before ("Erase Settings", "the firmware upgrade" ...); empty: by hand
    QString effect;   // the effect's name where the list names it, else its number ("00")
    QString name;     // the name given to a backup made by hand; may be empty
    QString problem;  // why it cannot be read or restored; empty for a readable backup
    BackupSnapshot snapshot; // what it holds (readable backups only)

    bool readable() const { return problem.isEmpty(); }
    bool byHand() const { return occasion.isEmpty(); }
};

namespace BackupList {
// The entries of folder, newest first (equal times: by file name, last first). effectNames:
// the editor's effect list, to name an effect by its number; empty leaves the number.
QList<BackupEntry> read(const QString &folder, const QStringList &effectNames = {});
// When the file name names it ("2026-12-10 14-03-27 ..."): the time a backup's stem gives.
QDateTime timeOfName(const QString &fileName);
} // namespace BackupList
