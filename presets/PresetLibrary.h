#pragma once
// The preset library: every preset file in the Preset folder and its subfolders (a subfolder is a
// bank), and one index file beside them, "Library.json", with what a preset file cannot hold (the
// effect it was saved for, tags, a note, a rating) and the setlists. The preset files stay as they
// are; the index is never the only copy of anything: without it, or with a damaged one, the
// library is the files alone, and a damaged index is kept aside, never overwritten.
//
// Two editors may share one library: each change to the index is made to the index as it is on
// disk at that moment (read again just before it is written), so neither loses the other's.

#include "presets/PresetFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace PresetLibrary {
inline const QString IndexName = QStringLiteral("Library.json");
inline const QString FormatName = QStringLiteral("Quarnelo MK3 preset library");
constexpr int FormatVersion = 1;
constexpr qint64 MaxIndexBytes = 64 * 1024 * 1024;

// What the index knows of one preset file.
struct Notes {
    QString effect; // the effect it was saved for, as the pedal names it ("00"); empty: unknown
    QStringList tags;
    QString note;
    int rating = 0; // 0 (none) to 5
    bool operator==(const Notes &) const = default;
};

struct Index {
    QMap<QString, Notes> presets;        // by the file's path in the library ("Bank/Name.txt")
    QMap<QString, QStringList> setlists; // by name: the files' paths in playing order
    bool operator==(const Index &) const = default;
};

QByteArray toJson(const Index &index);
// Reads an index; false with the reason for anything that is not one, whole and valid.
bool parse(const QByteArray &json, Index *index, QString *error);

// How reading the index went.
enum class IndexState { Read, Missing, Damaged };
struct IndexRead {
    Index index;
    IndexState state = IndexState::Missing;
    QString problem;  // why a damaged one could not be read
    QString keptAs;   // where a damaged one was put aside ("Library.json.damaged", " 2" ...)
};
// Reads the index of the library in folder. A damaged one is renamed aside (never replaced) and
// the library goes on from its files alone; a reader that only looks (the tool's list) leaves it
// where it is.
enum class WhenDamaged { PutAside, Leave };
IndexRead readIndex(const QString &folder, WhenDamaged whenDamaged = WhenDamaged::PutAside);

// Changes the index as it is on disk now (read again first: a change made meanwhile by another
// editor stays) and writes it whole, or not at all. False with the reason; also when another
// editor holds the index longer than lockWaitMs.
constexpr int LockWaitMs = 1500;
bool updateIndex(const QString &folder, const std::function<void(Index &)> &change, QString *error,
                 int lockWaitMs = LockWaitMs);

// One preset file of the library.
struct Entry {
    QString path;   // in the library, '/' between folders: "Live/Fat Sub.txt"
    QString name;   // the file's name without ".txt": "Fat Sub"
    QString fileName; // "Fat Sub.txt"
    QString bank;   // its folder in the library: "Live" ("" for the top)
    QDateTime saved;
    bool readable = false;
    QString problem; // why it is no preset ("not a preset: it has 2 lines, ..."), when it is not readable
    PresetFile::PresetValues values{};
    Notes notes;
};

// Every file ending ".txt" in folder and its subfolders (the index and anything else aside), each
// read as a preset, with what index knows of it; sorted by bank, then name.
QList<Entry> scan(const QString &folder, const Index &index);

// A setlist's presets in playing order (one may stand twice), each read from its file; a preset
// whose file is gone is there too, not readable, with the reason. Empty when index has no setlist
// of that name.
QList<Entry> setlist(const QString &folder, const Index &index, const QString &name);

// Whether an entry is found by a search: every word of it in the name, the bank, a tag, the note
// or the effect, upper or lower case alike. An empty search finds every entry.
bool matches(const Entry &entry, const QString &search);
// Whether an entry is in a bank or in one of its banks ("Live" holds "Live/Encore"), upper or
// lower case alike.
bool inBank(const Entry &entry, const QString &bank);
} // namespace PresetLibrary
