// The effect window's context menu on each parameter's control.
#include "windows/EffectWindow.h"

#include "pedal/PedalService.h"
#include "pedal/ValueText.h"
#include "windows/Dial.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

namespace {
// Which controls' values may be pasted onto each other: dials of the same scale, switches,
// check boxes; the harmonic pitch list is alone of its kind.
int kindOf(int parameter)
{
    const ParameterInfo &p = ParameterCatalogue::all()[size_t(parameter)];
    return int(p.control) * 0x1000000 + int(p.fullScale);
}
} // namespace

void EffectWindow::putState(int parameter, int state)
{
    QWidget *w = m_parameterControls[size_t(parameter)];
    if (auto *dial = qobject_cast<RotaryDial *>(w))
        dial->setAngle(state);
    else if (auto *sw = qobject_cast<OnOffSwitch *>(w))
        sw->setChecked(state == 1);
    else if (auto *box = qobject_cast<QCheckBox *>(w))
        box->setChecked(state == 1);
    else if (auto *list = qobject_cast<QComboBox *>(w))
        list->setCurrentIndex(state);
}

QMenu *EffectWindow::controlMenu(int parameter)
{
    QWidget *control = m_parameterControls[size_t(parameter)];
    const int shown = m_service.state().shown[size_t(parameter)];
    const bool editable = control->isEnabled();
    auto *menu = new QMenu(control);
    menu->setObjectName(QStringLiteral("controlMenu"));
    const auto item = [menu](const char *name, const QString &text, bool enabled, auto then) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, menu, then);
    };
    // The default the data give (the assignable parameters'); the standard ones have none.
    const std::optional<quint32> defaultWord = ParameterCatalogue::defaultWord(parameter);
    const std::optional<int> defaultState =
        defaultWord ? ParameterCatalogue::shownState(parameter, *defaultWord) : std::nullopt;
    item("resetToDefault",
         defaultState ? QStringLiteral("&Reset to Default (%1)").arg(ValueText::ofWord(parameter, *defaultWord))
                      : QStringLiteral("&Reset to Default (none for this parameter)"),
         editable && defaultState && *defaultState != shown,
         [this, parameter, state = defaultState.value_or(0)] { putState(parameter, state); });
    if (auto *dial = qobject_cast<RotaryDial *>(control))
        item("typeValue", QStringLiteral("&Type a Value..."), editable, [dial] { dial->openValueEditor(); });
    menu->addSeparator();
    item("copyValue", QStringLiteral("&Copy Value (%1)").arg(ValueText::ofState(parameter, shown)), true,
         [this, parameter, shown] { m_copied = {kindOf(parameter), shown, ValueText::ofState(parameter, shown)}; });
    const bool fits = m_copied.kind == kindOf(parameter);
    item("pasteValue", fits ? QStringLiteral("&Paste Value (%1)").arg(m_copied.text) : QStringLiteral("&Paste Value"),
         editable && fits && m_copied.state != shown,
         [this, parameter, state = m_copied.state] { putState(parameter, state); });
    return menu;
}
