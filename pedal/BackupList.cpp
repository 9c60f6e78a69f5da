#include "pedal/BackupList.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace {
const QString SnapshotEnd = QStringLiteral(" snapshot.json");
const QString PresetEnd = QStringLiteral(" preset.txt");
const QString ReportEnd = QStringLiteral(" report.txt");

// A backup's files by the name they share.
struct Files {
    QString snapshot, preset, report;
};

QString effectName(const QString &effect, const QStringList &names)
{
    bool ok = false;
    const int n = effect.toInt(&ok, 10);
    return ok && n >= 0 && n < names.size() ? names[n] : effect;
}

// What the name of a backup's file says of it: when, and the pedal's serial number after the time
// (only in a backup's own name).
void fromName(BackupEntry *e, const QString &stem, const QDateTime &modified, bool backupName = true)
{
    e->saved = BackupList::timeOfName(stem);
    if (!e->saved.isValid()) {
        e->saved = modified;
        return;
    }
    if (!backupName)
        return;
    QString serial = stem.mid(20);
    static const QRegularExpression taken(QStringLiteral(" \\(\\d+\\)$")); // " (2)": a name that was taken
    serial.remove(taken);
    e->serialNumber = serial;
}
} // namespace

QDateTime BackupList::timeOfName(const QString &fileName)
{
    if (fileName.size() < 19)
        return {};
    return QDateTime::fromString(fileName.left(19), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

QList<BackupEntry> BackupList::read(const QString &folder, const QStringList &effectNames)
{
    static const QRegularExpression memoryDump(QStringLiteral(" memory [0-9A-Fa-f]{2}( \\(\\d+\\))?\\.bin$"));
    QMap<QString, Files> backups; // by the name the files share
    QList<BackupEntry> out;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : files) {
        const QString name = f.fileName();
        if (name.endsWith(SnapshotEnd))
            backups[name.chopped(SnapshotEnd.size())].snapshot = f.filePath();
        else if (name.endsWith(PresetEnd))
            backups[name.chopped(PresetEnd.size())].preset = f.filePath();
        else if (name.endsWith(ReportEnd))
            backups[name.chopped(ReportEnd.size())].report = f.filePath();
        else if (!memoryDump.match(name).hasMatch()) {
            BackupEntry e;
            e.path = f.filePath();
            e.problem = QStringLiteral("%1 is not a backup of the editor").arg(name);
            fromName(&e, name, f.lastModified(), false);
            out << e;
        }
    }
    for (auto it = backups.cbegin(); it != backups.cend(); ++it) {
        BackupEntry e;
        const Files &b = it.value();
        if (b.snapshot.isEmpty()) {
            e.path = b.preset.isEmpty() ? b.report : b.preset;
            e.problem = QStringLiteral("%1 has no snapshot beside it, only %2, so it cannot be restored")
                            .arg(QFileInfo(e.path).fileName(),
                                 b.preset.isEmpty() ? QStringLiteral("its report")
                                 : b.report.isEmpty() ? QStringLiteral("its preset file")
                                                      : QStringLiteral("its preset file and report"));
            fromName(&e, it.key(), QFileInfo(e.path).lastModified());
            out << e;
            continue;
        }
        e.path = b.snapshot;
        if (!BackupSnapshot::load(b.snapshot, &e.snapshot, &e.problem)) {
            fromName(&e, it.key(), QFileInfo(b.snapshot).lastModified());
            e.snapshot = BackupSnapshot();
            out << e;
            continue;
        }
        e.saved = e.snapshot.saved.isValid() ? e.snapshot.saved : timeOfName(it.key());
        e.serialNumber = e.snapshot.serialNumber;
        e.occasion = e.snapshot.occasion;
        e.effect = effectName(e.snapshot.effect, effectNames);
        e.name = e.snapshot.name;
        out << e;
    }
    std::stable_sort(out.begin(), out.end(), [](const BackupEntry &a, const BackupEntry &b) {
        if (a.saved != b.saved)
            return a.saved > b.saved;
        return a.path > b.path;
    });
    return out;
}
