#include "pedal/PedalPart.h"

#include "pedal/DeviceRequest.h"
#include "pedal/LiveEdits.h"
#include "pedal/PedalGuard.h"
#include "pedal/PedalService.h"

#include "device/Communication.h"

bool PedalPart::allowed(Command command, const QString &what, bool beforeRequest)
{
    return m_core.guard->allowed(command, what, beforeRequest);
}

void PedalPart::refuse(const QString &what, const Refusal &refusal) { m_core.guard->refuse(what, refusal); }

Refusal PedalPart::refusal(Command command, bool beforeRequest) const
{
    return m_core.guard->refusal(command, beforeRequest);
}

GateState PedalPart::gate() const { return m_comm.linkState().gate(); }

void PedalPart::setGate(GateState state) { m_comm.requestDecided(state); }

void PedalPart::forgetValues(const QString &reason)
{
    m_core.state.valuesKnown = false;
    m_core.state.unknownReason = reason;
}

void PedalPart::noteValues() { m_core.edits->noteValues(); }

void PedalPart::logAndSend(const QByteArray &message) { m_core.edits->logAndSend(message); }

void PedalPart::flushDialWrites() { m_core.edits->flushDialWrites(); }

Task<PedalPart::Result> PedalPart::requestDeviceInformation() { return m_core.request->requestDeviceInformation(); }
