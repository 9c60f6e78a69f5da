#include "windows/CompareWindow.h"

#include "device/HexCodec.h"
#include "pedal/EditHistory.h"
#include "pedal/ParameterCatalogue.h"
#include "pedal/PedalService.h"
#include "pedal/ValueText.h"
#include "support/Prompts.h"
#include "windows/CommandOrigin.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A cell: the value as its control shows it ("300", "12 / 24"), the data word in its hint.
void showValue(QTableWidgetItem *item, int parameter, std::optional<quint32> word)
{
    item->setText(word ? ValueText::ofWord(parameter, *word) : QString());
    item->setToolTip(word ? QStringLiteral("Data word %1").arg(HexCodec::hexNumber(*word, 8)) : QString());
}
} // namespace

CompareWindow::CompareWindow(PedalService &service, Prompts &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window), m_service(service), m_prompts(prompts)
{
    setObjectName(QStringLiteral("formCompare"));
    setWindowTitle(QStringLiteral("Compare"));
    table = new QTableWidget(ParameterCatalogue::Count, Columns, this);
    table->setObjectName(QStringLiteral("tblCompare"));
    table->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Editor"), QStringLiteral("Pedal"),
                                      QStringLiteral("Use Pedal"), QStringLiteral("File"), QStringLiteral("Use File")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false); // Tab goes on to the next control, the arrows move in the table
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int row = 0; row < ParameterCatalogue::Count; ++row) {
        table->setItem(row, Name, new QTableWidgetItem(QString::fromLatin1(ParameterCatalogue::all()[size_t(row)].name)));
        for (int c : {Editor, Pedal, File})
            table->setItem(row, c, new QTableWidgetItem);
        for (int c : {UsePedal, UseFile}) {
            auto *use = new QPushButton(QStringLiteral("Use"), table);
            use->setObjectName(QStringLiteral("btnUse%1_%2").arg(c == UsePedal ? QStringLiteral("Pedal") : QStringLiteral("File")).arg(row));
            use->setToolTip(c == UsePedal ? QStringLiteral("Put the pedal's value on the control")
                                          : QStringLiteral("Put the file's value on the control and send it"));
            connect(use, &QPushButton::clicked, this, [this, row, c] {
                CommandOrigin from(this);
                const auto &pedal = m_service.holds().running();
                if (c == UsePedal && pedal)
                    m_service.edits().useValue(row, (*pedal)[size_t(row)]);
                else if (c == UseFile && m_file)
                    m_service.edits().useValue(row, (*m_file)[size_t(row)]);
                showRows();
            });
            table->setCellWidget(row, c, use);
        }
    }
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setToolTip(QStringLiteral("Ask the pedal for its values (the controls stay as they are)"));
    btnChooseFile = new QPushButton(QStringLiteral("Choose File..."), this);
    btnChooseFile->setObjectName(QStringLiteral("btnChooseFile"));
    fileLabel = new QLabel(QStringLiteral("No file chosen"), this);
    fileLabel->setObjectName(QStringLiteral("lblFile"));
    pedalReadLabel = new QLabel(QStringLiteral("Pedal not read"), this);
    pedalReadLabel->setObjectName(QStringLiteral("lblPedalRead"));
    pedalReadLabel->setMinimumWidth(pedalReadLabel->fontMetrics().horizontalAdvance(QStringLiteral("Pedal read at 00:00:00")));
    pedalReadLabel->setToolTip(QStringLiteral("The Pedal column: what the pedal reported then, with every value the "
                                              "editor sent it since"));
    btnSwitchAB = new QPushButton(QStringLiteral("Switch to B (X)"), this);
    btnSwitchAB->setObjectName(QStringLiteral("btnSwitchAB"));
    btnSwitchAB->setToolTip(QStringLiteral("Sends the file's values (B), or back the values the pedal had before (A); "
                                           "each switch can be undone"));
    hearingLabel = new QLabel(this);
    hearingLabel->setObjectName(QStringLiteral("lblHearing"));
    auto *switchKey = new QShortcut(QKeySequence(Qt::Key_X), this);
    connect(switchKey, &QShortcut::activated, btnSwitchAB, &QPushButton::click);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRefresh);
    buttons->addWidget(pedalReadLabel);
    buttons->addWidget(btnChooseFile);
    buttons->addWidget(fileLabel, 1);
    auto *ab = new QHBoxLayout;
    ab->addWidget(btnSwitchAB);
    ab->addWidget(hearingLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(ab);
    layout->addWidget(table);
    // As wide as its columns at their widest and tall enough for all its rows; it may be made as
    // small as a third of them, all its columns still in view, where the screen has less room.
    const QFontMetrics fm(table->font());
    table->horizontalHeader()->setMinimumSectionSize(fm.horizontalAdvance(QStringLiteral("49.9 %")) + 12);
    table->resizeColumnsToContents();
    const int columns = table->horizontalHeader()->length() + table->verticalScrollBar()->sizeHint().width() +
                        2 * table->frameWidth() + 4;
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    const QMargins m = layout->contentsMargins();
    const int chrome = m.top() + m.bottom() + 2 * layout->spacing() + btnRefresh->sizeHint().height() +
                       btnSwitchAB->sizeHint().height() + table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    const int wide = qMax(columns, layout->minimumSize().width()) + m.left() + m.right();
    setMinimumSize(wide, chrome + 7 * rowHeight);
    resize(qMax(wide, m.left() + m.right() + btnSwitchAB->sizeHint().width() +
                          hearingLabel->fontMetrics().horizontalAdvance(QStringLiteral("Choose a preset or backup to compare with: it is B")) + 12),
           chrome + ParameterCatalogue::Count * rowHeight + 4);
    connect(btnSwitchAB, &QPushButton::clicked, this, [this] {
        CommandOrigin from(this);
        switchAB();
    });

    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        CommandOrigin from(this);
        m_service.request().readPedalReport().then([this, from](PedalService::Result) { showRows(); });
    });
    connect(btnChooseFile, &QPushButton::clicked, this, [this] {
        CommandOrigin from(this);
        askForFile().then(from.untilEnd());
    });
    // Every edit, undo, redo, preset, read and the link change what the columns show.
    connect(&m_service, &PedalService::valuesChanged, this, [this] {
        if (isVisible())
            showRows();
    });
}

Task<> CompareWindow::askForFile()
{
    const QString path = co_await m_prompts.askFileToOpen(QStringLiteral("Choose a Preset or Backup"),
                                                          QStringLiteral("Preset files (*.txt)"), m_service.presets().presetFolder());
    if (!path.isEmpty())
        chooseFile(path);
}

bool CompareWindow::chooseFile(const QString &path)
{
    PresetFile::PresetValues values{};
    QString message;
    if (!PresetFile::load(path, &values, &message)) {
        m_prompts.show(message);
        return false;
    }
    m_file = values;
    m_fileName = QFileInfo(path).completeBaseName();
    fileLabel->setText(QFileInfo(path).fileName());
    showRows();
    return true;
}

bool CompareWindow::rowDiffers(int row) const
{
    QList<quint32> words{m_service.state().parameters[size_t(row)].value};
    if (const auto &pedal = m_service.holds().running())
        words << (*pedal)[size_t(row)];
    if (m_file)
        words << (*m_file)[size_t(row)];
    for (quint32 w : words) {
        if (w != words.first())
            return true;
    }
    return false;
}

bool CompareWindow::hearingB() const { return m_file && m_service.edits().parameterValues() == *m_file; }

void CompareWindow::switchAB()
{
    if (!m_file)
        return;
    if (hearingB()) {
        if (m_a)
            m_service.edits().switchToValues(*m_a, QStringLiteral("A/B: A"));
    } else {
        const PresetFile::PresetValues a = m_service.edits().parameterValues();
        if (m_service.edits().switchToValues(*m_file, QStringLiteral("A/B: B (%1)").arg(m_fileName)) ==
            PedalService::Result::Done)
            m_a = a;
    }
    showRows();
}

void CompareWindow::showRows()
{
    const auto &pedal = m_service.holds().running();
    const auto &readAt = m_service.holds().readAt();
    pedalReadLabel->setText(readAt ? QStringLiteral("Pedal read at ") + readAt->toString(QStringLiteral("HH:mm:ss"))
                                   : QStringLiteral("Pedal not read"));
    const QColor differs(255, 226, 160);
    for (int row = 0; row < ParameterCatalogue::Count; ++row) {
        showValue(table->item(row, Editor), row, m_service.state().parameters[size_t(row)].value);
        showValue(table->item(row, Pedal), row, pedal ? std::optional<quint32>((*pedal)[size_t(row)]) : std::nullopt);
        showValue(table->item(row, File), row, m_file ? std::optional<quint32>((*m_file)[size_t(row)]) : std::nullopt);
        table->cellWidget(row, UsePedal)->setEnabled(bool(pedal));
        table->cellWidget(row, UseFile)->setEnabled(bool(m_file));
        const bool different = rowDiffers(row);
        for (int c : {Name, Editor, Pedal, File}) {
            table->item(row, c)->setBackground(different ? QBrush(differs) : QBrush());
            // Dark text on the light mark, whatever the look's text colour (a dark look's is light).
            table->item(row, c)->setForeground(different ? QBrush(QColor(30, 30, 30)) : QBrush());
            QFont f = table->item(row, c)->font();
            f.setBold(different);
            table->item(row, c)->setFont(f);
        }
    }
    showAB();
}

void CompareWindow::showAB()
{
    const bool b = hearingB();
    btnSwitchAB->setText(b ? QStringLiteral("Switch to A (X)") : QStringLiteral("Switch to B (X)"));
    btnSwitchAB->setEnabled(m_service.linked() && m_file && (!b || m_a));
    if (!m_file)
        hearingLabel->setText(QStringLiteral("Choose a preset or backup to compare with: it is B"));
    else if (b)
        hearingLabel->setText(QStringLiteral("Hearing B: %1").arg(m_fileName));
    else
        hearingLabel->setText(m_a ? QStringLiteral("Hearing A: the sound before B") : QStringLiteral("Hearing A: the sound the editor has"));
}

void CompareWindow::showEvent(QShowEvent *event)
{
    showRows();
    QWidget::showEvent(event);
}
