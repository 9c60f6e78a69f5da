// The link: the device list, Scan And Link, Link, the simulated pedal, Unlink, and the return
// of an unplugged pedal.
#include "pedal/PedalLink.h"

#include "pedal/CommandRun.h"
#include "pedal/PedalService.h"

#include "algorithms/EffectList.h"
#include "device/Communication.h"
#include "device/D2XXUnit.h"
#include "device/FtdiBackend.h"
#include "device/HexCodec.h"
#include "pedal/FirmwareUpgrade.h"
#include "support/Clock.h"
#include "support/DiagnosticLog.h"
#include "support/Prompts.h"

PedalLink::PedalLink(PedalCore &core) : PedalPart(core)
{
    m_returnWatch = m_clock.createTimer(&m_service);
    m_returnWatch->setInterval(1000);
    QObject::connect(m_returnWatch, &ClockTimer::timeout, &m_service, [this] { lookForLostPedal(); });
}

void PedalLink::onUnlinked()
{
    m_state.reported.reset();
    forgetValues(QStringLiteral("no pedal is linked"));
    m_holds.forget();
    noteValues();
}

void PedalLink::refreshDeviceList() { m_comm.refreshDeviceList(); }

Task<> PedalLink::scanAndLink()
{
    return run<void>(*m_runner, CommandId::ScanAndLink, [this]() -> Task<> {
        const int count = m_comm.scanDevices();
        if (count == 0)
            m_runner->failedBecause(CommandOutcome::Failure::NothingFound);
        for (int i = 0; i < count; ++i) {
            m_comm.chooseScannedDevice(i);
            co_await link();
        }
    });
}

Task<> PedalLink::linkSimulated()
{
    return run<void>(*m_runner, CommandId::LinkSimulated, [this]() -> Task<> {
        if (m_comm.chooseSimulatedPedal())
            co_await link();
        else
            m_runner->failedBecause(CommandOutcome::Failure::NothingFound);
    });
}

Task<> PedalLink::link(bool askForSettings)
{
    return run<void>(*m_runner, CommandId::Link, [this, askForSettings]() mutable -> Task<> {
        forgetValues(QStringLiteral("the device information request has not run"));
        const bool opened = co_await m_comm.link();
        if (!opened) {
            const QString denied = m_d2xx.backend() ? m_d2xx.backend()->permissionDeniedPort() : QString();
            m_log.writeLogLine(QStringLiteral("link: the USB device %1 could not be opened%2")
                                   .arg(m_comm.deviceSerialNumber(),
                                        denied.isEmpty() ? QString() : QStringLiteral(": permission denied on ") + denied));
            m_runner->failedBecause(CommandOutcome::Failure::PedalFailed);
            co_await m_prompts.tell(m_comm.openFailureText());
            co_return;
        }
        m_bootloaderAnswered = false;
        if (m_comm.bootloaderLinked())
            m_log.writeLogLine(QStringLiteral("device information request skipped: the line talks to the bootloader"));
        else if (askForSettings && !m_comm.legacyUpgradeMode())
            co_await requestDeviceInformation();
    });
}

bool PedalLink::watchingForReturn() const { return m_comm.linkState().watchingForReturnNow(); }

void PedalLink::onDeviceLost()
{
    // Only a pedal that ran its firmware is waited for: a bootloader has its own way back.
    const GateState before = m_comm.linkState().gateBeforeUnlink();
    const bool normal = before == GateState::Linked || before == GateState::RequestPassed ||
                        before == GateState::AlgorithmTooOld ||
                        before == GateState::FirmwareTooOld;
    if (!m_relinkWhenBack || !normal || m_firmware->running() || m_comm.firmwareUpgradeMode())
        return;
    m_lostBackend = m_d2xx.backend();
    m_lostSerial = m_comm.deviceSerialNumber();
    if (m_lostBackend && !m_lostBackend->comesBack(m_lostSerial.toLatin1())) {
        // What appears at its path later is not this pedal: it is linked again only on request.
        m_log.writeLogLine(QStringLiteral("the pedal %1 was a pseudo-terminal, which does not come back: not waited for")
                               .arg(m_lostSerial));
        return;
    }
    m_keptValues = m_core.edits->parameterValues();
    m_keptShown = m_state.shown;
    m_log.writeLogLine(QStringLiteral("waiting for the pedal %1 to come back; the editor keeps its values").arg(m_lostSerial));
    m_returnWatch->start();
    m_comm.watchingForReturn();
}

void PedalLink::lookForLostPedal()
{
    if (m_core.guard->busy())
        return; // a command (or its question) is under way: looked for again at the next tick
    // Linked by hand meanwhile (to this pedal or another), or Upgrade Mode chosen (the pedal will
    // come back in its bootloader): nothing to offer.
    if (m_comm.linked() || m_comm.firmwareUpgradeMode()) {
        m_returnWatch->stop();
        m_comm.cameBack(); // no longer awaited
        m_keptValues.reset();
        return;
    }
    QString description;
    if (!Communication::listed(m_lostBackend, m_lostSerial, &description))
        return;
    m_returnWatch->stop();
    m_comm.cameBack();
    m_log.writeLogLine(QStringLiteral("the pedal %1 is back: linking").arg(m_lostSerial));
    m_comm.chooseDevice(m_lostBackend, m_lostSerial, description);
    link().then([this] { offerKeptValues().detach(); });
}

Task<> PedalLink::offerKeptValues()
{
    const auto kept = std::exchange(m_keptValues, std::nullopt);
    if (!kept || !m_state.valuesKnown)
        co_return;
    const PresetFile::PresetValues now = m_core.edits->parameterValues();
    int differing = 0;
    for (int i = 0; i < PresetFile::Values; ++i)
        differing += (*kept)[size_t(i)] != now[size_t(i)];
    if (differing == 0)
        co_return;
    const bool sendEditorValues = co_await m_prompts.ask(QStringLiteral("The pedal came back with %1 settings different from the editor. Send the "
                                               "editor's settings?")
                                    .arg(differing));
    if (!sendEditorValues)
        co_return; // the pedal's values stay on the controls
    // Each control that differs goes back to what the editor showed and sends it at once, as
    // the user's change of that control would (not a step of the history).
    const bool wasShowing = std::exchange(m_showingValues, true);
    for (int i : ParameterCatalogue::showOrder()) {
        if ((*kept)[size_t(i)] != now[size_t(i)])
            m_core.edits->sendControl(i, m_keptShown[size_t(i)]);
    }
    m_showingValues = wasShowing;
}

bool PedalLink::unlink()
{
    const Result r = runNow<Result>(*m_runner, CommandId::Unlink, [&] {
        if (m_firmware->running()) {
            refuse(QStringLiteral("unlink"), {Refusal::Reason::UpgradeUnderWay});
            return Result::Refused;
        }
        return m_comm.unlink() ? Result::Done : Result::Failed;
    });
    return r == Result::Done;
}
