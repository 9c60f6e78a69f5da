#pragma once
// Restore Backup: the backups the editor made, in its Backups folder, newest first (when, the
// pedal's serial number, what it was made before or that it was made by hand, the effect, its
// name), files there that cannot be restored among them with the reason; beside the one chosen,
// how it differs from what the pedal holds as far as the editor knows, in the dials' terms.
// Restore puts the chosen one back through the service's Restore Backup, which reads the pedal,
// asks and checks; Other File... lets the person pick any snapshot. A view of BackupList.

#include "pedal/BackupList.h"

#include <QWidget>

class PedalService;
class QLabel;
class QPushButton;
class QTableWidget;

class BackupListWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { Saved, Pedal, Made, Effect, Name, Columns };
    enum DifferenceColumn { Setting, PedalValue, BackupValue, DifferenceColumns };

    explicit BackupListWindow(PedalService &service, QWidget *parent = nullptr);

    QTableWidget *table = nullptr;       // the backups
    QLabel *emptyLabel = nullptr;        // when there are none: when they are made, how to make one
    QLabel *differencesLabel = nullptr;  // what the differences are, or why there are none to show
    QTableWidget *differences = nullptr; // the chosen backup against the pedal
    QPushButton *btnRestore = nullptr;
    QPushButton *btnOtherFile = nullptr;

    // Reads the folder again and shows it, keeping the chosen backup where it is still there.
    void showList();
    const QList<BackupEntry> &entries() const { return m_entries; }
    // The entry chosen; nullptr when none is.
    const BackupEntry *chosen() const;
    // The list's words for what a backup was made for: "by hand", "before Erase Settings".
    static QString madeFor(const BackupEntry &entry);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDifferences();

    PedalService &m_service;
    QList<BackupEntry> m_entries;
    QWidget *m_panel = nullptr; // the differences, beside the list
};
