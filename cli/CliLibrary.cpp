// library list and setlist show: the presets of the editor's library, read from its files; no pedal is asked.
#include "cli/CliCommandTable.h"
#include "presets/PresetLibrary.h"
#include "support/UserFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {
namespace {
// The editor's Preset folder; the tool only reads it (a damaged index stays where it is).
QString libraryFolder() { return UserFiles(UserFiles::defaultDocumentsFolder(), nullptr).userFile(PresetFile::FolderName); }

QString shownName(const PresetLibrary::Entry &e)
{
    // A preset by its bank and name; a file that is no preset by its file name.
    const QString name = e.readable ? e.name : e.fileName;
    return e.bank.isEmpty() ? name : e.bank + QLatin1Char('/') + name;
}

QJsonObject jsonOf(const PresetLibrary::Entry &e)
{
    QJsonObject o{{QStringLiteral("name"), e.name},
                  {QStringLiteral("bank"), e.bank},
                  {QStringLiteral("file"), e.path},
                  {QStringLiteral("saved"), e.saved.toString(Qt::ISODate)},
                  {QStringLiteral("preset"), e.readable}};
    if (!e.readable)
        o.insert(QStringLiteral("problem"), e.problem);
    o.insert(QStringLiteral("effect"), e.notes.effect);
    o.insert(QStringLiteral("tags"), QJsonArray::fromStringList(e.notes.tags));
    o.insert(QStringLiteral("note"), e.notes.note);
    o.insert(QStringLiteral("rating"), e.notes.rating);
    return o;
}
} // namespace

int runLibraryList(Invocation &i)
{
    const QString folder = libraryFolder();
    const PresetLibrary::IndexRead index = PresetLibrary::readIndex(folder, PresetLibrary::WhenDamaged::Leave);
    if (index.state == PresetLibrary::IndexState::Damaged)
        i.err << "The library index cannot be read (" << index.problem << "); the presets are listed from their files alone.\n";
    const QString search = i.rest.value(1);
    QJsonArray json;
    int listed = 0;
    for (const PresetLibrary::Entry &e : PresetLibrary::scan(folder, index.index)) {
        if (!i.options.bank.isEmpty() && !PresetLibrary::inBank(e, i.options.bank))
            continue;
        if (!i.options.tag.isEmpty() && !e.notes.tags.contains(i.options.tag, Qt::CaseInsensitive))
            continue;
        if (!PresetLibrary::matches(e, search))
            continue;
        ++listed;
        if (i.options.json) {
            json.append(jsonOf(e));
            continue;
        }
        if (!e.readable) {
            i.out << shownName(e) << "\t" << e.problem << "\n";
            continue;
        }
        const auto orDash = [](const QString &s) { return s.isEmpty() ? QStringLiteral("-") : s; };
        i.out << shownName(e) << "\t" << orDash(e.notes.effect) << "\t"
              << orDash(e.notes.tags.join(QStringLiteral(", "))) << "\t"
              << e.saved.toString(QStringLiteral("yyyy-MM-dd HH:mm")) << "\n";
    }
    if (i.options.json)
        i.out << QJsonDocument(json).toJson(QJsonDocument::Indented);
    if (!listed)
        i.err << (search.isEmpty() && i.options.bank.isEmpty() && i.options.tag.isEmpty()
                      ? QStringLiteral("No presets in %1\n").arg(folder)
                      : QStringLiteral("No preset in %1 matches\n").arg(folder));
    return Ok;
}

int runSetlistShow(Invocation &i)
{
    const QString folder = libraryFolder();
    const PresetLibrary::IndexRead index = PresetLibrary::readIndex(folder, PresetLibrary::WhenDamaged::Leave);
    const QString name = i.rest.value(1);
    if (!index.index.setlists.contains(name)) {
        i.err << (index.state == PresetLibrary::IndexState::Damaged
                      ? QStringLiteral("The library index cannot be read (%1), so no setlist is known.\n").arg(index.problem)
                      : QStringLiteral("No setlist \"%1\" in the library%2\n")
                            .arg(name, index.index.setlists.isEmpty()
                                           ? QStringLiteral(": it has none")
                                           : QStringLiteral("; it has: ") + index.index.setlists.keys().join(QStringLiteral(", "))));
        return Failed;
    }
    int number = 0;
    for (const PresetLibrary::Entry &e : PresetLibrary::setlist(folder, index.index, name)) {
        i.out << ++number << "\t" << shownName(e);
        if (!e.readable)
            i.out << "\t" << e.problem;
        i.out << "\n";
    }
    return Ok;
}
} // namespace Cli
