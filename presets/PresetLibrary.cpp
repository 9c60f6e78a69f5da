#include "presets/PresetLibrary.h"

#include "support/BoundedFile.h"
#include "support/FileWriting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <algorithm>

namespace PresetLibrary {
namespace {
QString indexPath(const QString &folder) { return QDir(folder).filePath(IndexName); }

QJsonArray strings(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

bool stringList(const QJsonValue &v, QStringList *out)
{
    if (!v.isArray())
        return false;
    for (const QJsonValue &s : v.toArray()) {
        if (!s.isString())
            return false;
        out->append(s.toString());
    }
    return true;
}

// A damaged index goes aside under a name nothing has yet; the library goes on without it.
QString putAside(const QString &folder)
{
    const QString base = indexPath(folder) + QStringLiteral(".damaged");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + QStringLiteral(" %1").arg(n);
    return QFile::rename(indexPath(folder), aside) ? aside : QString();
}
// A file of the folder read as a preset; why it is none, worded for a list of files.
bool readPreset(const QString &path, PresetFile::PresetValues *values, QString *problem)
{
    const BoundedFile file = BoundedFile::read(path, PresetFile::MaxFileBytes);
    switch (file.status) {
    case BoundedFile::NotRegular:
        *problem = QStringLiteral("%1, not a preset file").arg(file.kind);
        return false;
    case BoundedFile::CannotOpen:
        *problem = QStringLiteral("cannot be read: ") + file.error;
        return false;
    case BoundedFile::TooLarge:
        *problem = QStringLiteral("larger than %1 bytes; a preset is %2 bytes").arg(PresetFile::MaxFileBytes).arg(PresetFile::FileBytes);
        return false;
    case BoundedFile::Read:
        break;
    }
    QString why;
    if (!PresetFile::parse(file.data, values, &why)) {
        *problem = QStringLiteral("not a preset: ") + why;
        return false;
    }
    return true;
}
} // namespace

QByteArray toJson(const Index &index)
{
    QJsonObject presets;
    for (auto it = index.presets.cbegin(); it != index.presets.cend(); ++it) {
        QJsonObject o;
        if (!it->effect.isEmpty())
            o.insert(QStringLiteral("effect"), it->effect);
        if (!it->tags.isEmpty())
            o.insert(QStringLiteral("tags"), strings(it->tags));
        if (!it->note.isEmpty())
            o.insert(QStringLiteral("note"), it->note);
        if (it->rating)
            o.insert(QStringLiteral("rating"), it->rating);
        presets.insert(it.key(), o);
    }
    QJsonObject setlists;
    for (auto it = index.setlists.cbegin(); it != index.setlists.cend(); ++it)
        setlists.insert(it.key(), strings(it.value()));
    QJsonObject root{{QStringLiteral("format"), FormatName},
                     {QStringLiteral("version"), FormatVersion},
                     {QStringLiteral("presets"), presets},
                     {QStringLiteral("setlists"), setlists}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool parse(const QByteArray &json, Index *index, QString *error)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &e);
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (e.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON (%1 at byte %2)").arg(e.errorString()).arg(e.offset));
    const QJsonObject root = doc.object();
    if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != FormatName)
        return fail(QStringLiteral("not a preset library index"));
    if (root.value(QStringLiteral("version")).toInt(-1) < 1 || root.value(QStringLiteral("version")).toInt() > FormatVersion)
        return fail(QStringLiteral("a library index of a version this editor does not know"));
    Index read;
    const QJsonObject presets = root.value(QStringLiteral("presets")).toObject();
    for (auto it = presets.constBegin(); it != presets.constEnd(); ++it) {
        if (!it->isObject())
            return fail(QStringLiteral("the entry of %1 is not an object").arg(it.key()));
        const QJsonObject o = it->toObject();
        Notes n;
        n.effect = o.value(QStringLiteral("effect")).toString();
        if (o.contains(QStringLiteral("tags")) && !stringList(o.value(QStringLiteral("tags")), &n.tags))
            return fail(QStringLiteral("the tags of %1 are not a list of texts").arg(it.key()));
        n.note = o.value(QStringLiteral("note")).toString();
        n.rating = o.value(QStringLiteral("rating")).toInt(0);
        if (n.rating < 0 || n.rating > 5)
            return fail(QStringLiteral("the rating of %1 is not 0 to 5").arg(it.key()));
        read.presets.insert(it.key(), n);
    }
    const QJsonObject setlists = root.value(QStringLiteral("setlists")).toObject();
    for (auto it = setlists.constBegin(); it != setlists.constEnd(); ++it) {
        QStringList paths;
        if (!stringList(*it, &paths))
            return fail(QStringLiteral("the setlist %1 is not a list of presets").arg(it.key()));
        read.setlists.insert(it.key(), paths);
    }
    *index = read;
    return true;
}

IndexRead readIndex(const QString &folder, WhenDamaged whenDamaged)
{
    IndexRead r;
    QFile file(indexPath(folder));
    if (!file.exists())
        return r;
    QString problem;
    if (file.size() > MaxIndexBytes)
        problem = QStringLiteral("larger than a library index can be");
    else if (!file.open(QIODevice::ReadOnly))
        problem = file.errorString();
    else if (!parse(file.readAll(), &r.index, &problem))
        r.index = Index();
    else {
        r.state = IndexState::Read;
        return r;
    }
    file.close();
    r.state = IndexState::Damaged;
    r.problem = problem;
    if (whenDamaged == WhenDamaged::PutAside)
        r.keptAs = putAside(folder);
    return r;
}

bool updateIndex(const QString &folder, const std::function<void(Index &)> &change, QString *error, int lockWaitMs)
{
    // One writer at a time; another editor holding the lock for long is a failure with its reason,
    // never a wait without end.
    QLockFile lock(indexPath(folder) + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(lockWaitMs)) {
        if (error)
            *error = QStringLiteral("another editor is writing the library index");
        return false;
    }
    IndexRead now = readIndex(folder);
    change(now.index);
    return FileWriting::writeWhole(indexPath(folder), toJson(now.index), error);
}

namespace {
Entry entryAt(const QDir &root, const QString &path, const Index &index)
{
    Entry e;
    e.path = path;
    const QFileInfo info(root.filePath(path));
    e.name = info.completeBaseName();
    e.fileName = info.fileName();
    e.bank = QFileInfo(path).path();
    if (e.bank == QLatin1String("."))
        e.bank.clear();
    e.saved = info.lastModified();
    const QString clean = QDir::cleanPath(path);
    if (QDir::isAbsolutePath(clean) || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        e.problem = QStringLiteral("not in the library's folder"); // an index names no file elsewhere
    else if (info.exists() || info.isSymLink())
        e.readable = readPreset(info.filePath(), &e.values, &e.problem);
    else
        e.problem = QStringLiteral("its file is gone");
    e.notes = index.presets.value(path);
    return e;
}
} // namespace

QList<Entry> setlist(const QString &folder, const Index &index, const QString &name)
{
    QList<Entry> entries;
    const QDir root(folder);
    for (const QString &path : index.setlists.value(name))
        entries << entryAt(root, path, index);
    return entries;
}

QList<Entry> scan(const QString &folder, const Index &index)
{
    QList<Entry> entries;
    const QDir root(folder);
    QDirIterator it(folder, {QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << entryAt(root, root.relativeFilePath(it.next()), index);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int bank = a.bank.compare(b.bank, Qt::CaseInsensitive);
        return bank ? bank < 0 : a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

bool inBank(const Entry &entry, const QString &bank)
{
    return entry.bank.compare(bank, Qt::CaseInsensitive) == 0 ||
           entry.bank.startsWith(bank + QLatin1Char('/'), Qt::CaseInsensitive);
}

bool matches(const Entry &entry, const QString &search)
{
    const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const auto has = [&word](const QString &text) { return text.contains(word, Qt::CaseInsensitive); };
        if (!has(entry.name) && !has(entry.bank) && !has(entry.notes.note) && !has(entry.notes.effect) &&
            std::none_of(entry.notes.tags.cbegin(), entry.notes.tags.cend(), has))
            return false;
    }
    return true;
}
} // namespace PresetLibrary
