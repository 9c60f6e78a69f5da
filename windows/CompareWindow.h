#pragma once
// Compare: the twenty parameters side by side as the editor shows them, as the pedal holds them
// as far as the editor knows (its last device information answer, with every value the editor
// sent since; the label says when it was read), and as a preset or backup file holds them. Rows
// that differ stand out; "Use" puts a column's value on the control and sends it (undoable).
// The columns follow every change of the editor's values and of what the pedal holds. Values read
// as the dials show them, the data word in each cell's hint. A/B (its button or the X key) switches
// the pedal between the file's sound (B) and the sound it had before (A), each switch one step of
// the history.

#include "presets/PresetFile.h"
#include "support/Task.h"

#include <QWidget>
#include <optional>

class PedalService;
class Prompts;
class QLabel;
class QPushButton;
class QTableWidget;

class CompareWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { Name, Editor, Pedal, UsePedal, File, UseFile, Columns };

    CompareWindow(PedalService &service, Prompts &prompts, QWidget *parent = nullptr);

    QTableWidget *table = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnChooseFile = nullptr;
    QLabel *fileLabel = nullptr;
    QLabel *pedalReadLabel = nullptr; // "Pedal read at 14:03:22"
    QPushButton *btnSwitchAB = nullptr;
    QLabel *hearingLabel = nullptr;

    // Reads a preset or backup file into the File column; false (with the message shown) when
    // it is no preset.
    // Compares with the preset file at path; false (and said) when it cannot be read.
    bool chooseFile(const QString &path);
    // Asks for the file first.
    Task<> askForFile();
    // Fills the rows from the service's state and the chosen file.
    void showRows();
    // Whether row (a parameter) differs between the columns that have a value.
    bool rowDiffers(int row) const;
    // Whether the editor's values are the file's (B) now.
    bool hearingB() const;
    // The A/B switch: to B, keeping what the editor had as A; from B back to A.
    void switchAB();

protected:
    void showAB();
    void showEvent(QShowEvent *event) override;

private:
    PedalService &m_service;
    Prompts &m_prompts;
    std::optional<PresetFile::PresetValues> m_file;
    QString m_fileName;
    std::optional<PresetFile::PresetValues> m_a; // the sound before the last switch to B
};
