#include "windows/BackupListWindow.h"

#include "device/HexCodec.h"
#include "pedal/BackupRestore.h"
#include "pedal/EffectChoice.h"
#include "pedal/PedalService.h"
#include "pedal/ValueText.h"
#include "windows/CommandOrigin.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
QTableWidgetItem *cell(const QString &text, const QString &hint = QString())
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(hint);
    return item;
}

QTableWidget *newTable(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}
} // namespace

BackupListWindow::BackupListWindow(PedalService &service, QWidget *parent)
    : QWidget(parent, Qt::Window), m_service(service)
{
    setObjectName(QStringLiteral("formBackups"));
    setWindowTitle(QStringLiteral("Restore Backup"));
    // In the window's letters: room for the list and the differences beside it; where the screen
    // has less free room beside the other windows it opens smaller, down to its minimum.
    const int ch = fontMetrics().averageCharWidth(), line = fontMetrics().lineSpacing();
    resize(110 * ch, 26 * line);
    setMinimumSize(64 * ch, 16 * line);
    table = newTable(this, "tblBackups",
                     {QStringLiteral("Saved"), QStringLiteral("Pedal"), QStringLiteral("Made"), QStringLiteral("Effect"),
                      QStringLiteral("Name")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    emptyLabel = new QLabel(QStringLiteral("No backups yet. The editor makes one before Erase Settings, before a firmware "
                                           "upgrade and before an algorithm upload; File > Back Up Settings... makes "
                                           "one now. Other File... restores a backup kept elsewhere."),
                            this);
    emptyLabel->setObjectName(QStringLiteral("lblNoBackups"));
    emptyLabel->setWordWrap(true);
    emptyLabel->setAlignment(Qt::AlignCenter);
    auto *panel = new QWidget(this); // beside the list: the chosen backup against the pedal
    panel->setObjectName(QStringLiteral("differencesPanel"));
    m_panel = panel;
    differencesLabel = new QLabel(panel);
    differencesLabel->setObjectName(QStringLiteral("lblDifferences"));
    differencesLabel->setWordWrap(true);
    differences = newTable(panel, "tblDifferences", {QStringLiteral("Setting"), QStringLiteral("Pedal"), QStringLiteral("Backup")});
    differences->setSelectionMode(QAbstractItemView::NoSelection);
    btnRestore = new QPushButton(QStringLiteral("Restore"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setToolTip(QStringLiteral("Shows what differs, asks, then sends the chosen backup's settings to the "
                                          "pedal and checks them"));
    btnOtherFile = new QPushButton(QStringLiteral("Other File..."), this);
    btnOtherFile->setObjectName(QStringLiteral("btnOtherFile"));
    btnOtherFile->setToolTip(QStringLiteral("Restore a backup snapshot from another folder"));

    auto *list = new QVBoxLayout;
    list->addWidget(table, 1);
    list->addWidget(emptyLabel, 1);
    auto *beside = new QVBoxLayout(panel);
    beside->setContentsMargins(0, 0, 0, 0);
    beside->addWidget(differencesLabel);
    beside->addWidget(differences, 1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(list, 5);
    columns->addWidget(panel, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnOtherFile);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    connect(table, &QTableWidget::itemSelectionChanged, this, &BackupListWindow::showDifferences);
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        const BackupEntry *entry = chosen();
        if (!entry || !entry->readable())
            return;
        CommandOrigin from(this);
        m_service.backups().restore(entry->path).then([this, from](const BackupRestore::Outcome &) { showDifferences(); });
    });
    connect(btnOtherFile, &QPushButton::clicked, this, [this] {
        CommandOrigin from(this);
        m_service.backups().restore().then([this, from](const BackupRestore::Outcome &) { showDifferences(); });
    });
    // A backup made meanwhile joins the list; every edit, read and link changes the differences.
    connect(&m_service, &PedalService::backupLogged, this, [this] {
        if (isVisible())
            showList();
    });
    for (auto signal : {&PedalService::valuesChanged, &PedalService::choicesChanged}) {
        connect(&m_service, signal, this, [this] {
            if (isVisible())
                showDifferences();
        });
    }
    // The folder is read when the window is shown (showEvent), and again when a backup is made.
}

QString BackupListWindow::madeFor(const BackupEntry &entry)
{
    if (!entry.readable())
        return QStringLiteral("cannot be read");
    return entry.byHand() ? QStringLiteral("by hand") : QStringLiteral("before ") + entry.occasion;
}

const BackupEntry *BackupListWindow::chosen() const
{
    const QList<QTableWidgetItem *> items = table->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = items.first()->row();
    return row >= 0 && row < m_entries.size() ? &m_entries[row] : nullptr;
}

void BackupListWindow::showList()
{
    const QString was = chosen() ? chosen()->path : QString();
    const QString folder = m_service.presets().backupFolder();
    m_entries = BackupList::read(folder, m_service.effects().effectNames());
    const QSignalBlocker quiet(table);
    table->clearSelection();
    table->setRowCount(int(m_entries.size()));
    table->setToolTip(QDir::toNativeSeparators(folder));
    int again = m_entries.isEmpty() ? -1 : 0; // the newest, unless the one chosen is still there
    for (int row = 0; row < m_entries.size(); ++row) {
        const BackupEntry &e = m_entries[row];
        const QString file = QFileInfo(e.path).fileName();
        const QString hint = e.readable() ? file : e.problem;
        table->setItem(row, Saved, cell(e.saved.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), hint));
        table->setItem(row, Pedal, cell(e.serialNumber, hint));
        table->setItem(row, Made, cell(madeFor(e), hint));
        table->setItem(row, Effect, cell(e.effect, hint));
        table->setItem(row, Name, cell(e.readable() ? e.name : file, hint));
        if (e.path == was)
            again = row;
    }
    table->setVisible(!m_entries.isEmpty());
    m_panel->setVisible(!m_entries.isEmpty());
    emptyLabel->setVisible(m_entries.isEmpty());
    if (again >= 0)
        table->selectRow(again);
    showDifferences();
}

void BackupListWindow::showDifferences()
{
    const BackupEntry *entry = chosen();
    differences->setRowCount(0);
    btnRestore->setEnabled(entry && entry->readable());
    if (!entry) {
        differencesLabel->setText(QStringLiteral("Choose a backup to see how it differs from the pedal."));
        return;
    }
    if (!entry->readable()) {
        differencesLabel->setText(entry->problem + QLatin1Char('.'));
        return;
    }
    const std::optional<PedalSettings> pedal = m_service.backups().knownSettings();
    if (!pedal) {
        differencesLabel->setText(QStringLiteral("The pedal's settings are not known yet: Restore asks the pedal for them "
                                                 "first and shows what differs."));
        return;
    }
    const PedalSettings &backup = entry->snapshot.settings;
    const QList<PedalSettings::Difference> found = PedalSettings::differences(*pedal, backup);
    if (found.isEmpty()) {
        differencesLabel->setText(QStringLiteral("The pedal holds every setting of this backup, as far as the editor knows."));
        return;
    }
    differencesLabel->setText(QStringLiteral("Differs from the pedal in %1 %2:")
                                  .arg(found.size())
                                  .arg(found.size() == 1 ? QStringLiteral("setting") : QStringLiteral("settings")));
    differences->setRowCount(int(found.size()));
    for (int row = 0; row < found.size(); ++row) {
        const PedalSettings::Difference &d = found[row];
        differences->setItem(row, Setting, cell(d.name, d.reportedBack ? QString() : QStringLiteral("The pedal does not report it")));
        if (d.parameter >= 0) {
            // As the dials show them, the data word in the hint.
            const quint32 from = pedal->words[size_t(d.parameter)], to = backup.words[size_t(d.parameter)];
            differences->setItem(row, PedalValue, cell(ValueText::ofWord(d.parameter, from), ValueText::dataWordLine(from)));
            differences->setItem(row, BackupValue, cell(ValueText::ofWord(d.parameter, to), ValueText::dataWordLine(to)));
        } else {
            differences->setItem(row, PedalValue, cell(d.from));
            differences->setItem(row, BackupValue, cell(d.to));
        }
    }
}

void BackupListWindow::showEvent(QShowEvent *event)
{
    showList();
    QWidget::showEvent(event);
}
