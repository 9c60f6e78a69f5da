#pragma once
// The device information request: asking the pedal for its settings, the version checks, and
// putting what it reports on the controls; and the compare view's request, which only reads.

#include "pedal/PedalPart.h"

#include "device/DeviceInformation.h"

class DeviceRequest : public PedalPart {
public:
    explicit DeviceRequest(PedalCore &core) : PedalPart(core) {}

    Task<Result> requestDeviceInformation();
    // The device information request for the compare view: the pedal's report is kept as its
    // last answer, and nothing of it is put on the controls.
    Task<Result> readPedalReport();

    bool requestInProgress() const { return m_requestInProgress; }
    // The values of the last device information answer, as decoded (possibly incomplete).
    const QByteArray &lastAnswerValues() const { return m_lastAnswerValues; }
    QString deviceFirmwareText() const { return m_deviceFirmwareText; }
    QString deviceAlgorithmText() const { return m_deviceAlgorithmText; }
    QString deviceEffectNumberText() const { return m_deviceEffectNumberText; }
    // The newest firmware and algorithm this editor carries.
    int latestFirmware() const { return latestFirmwareNumber; }
    int latestAlgorithm() const { return latestAlgorithmNumber; }

private:
    void endFailedRequest(const QString &logLine, const QString &message, const QString &reason);
    void applyReadBacks(const DeviceInformation &info);
    void readBackAssignments(const DeviceInformation &info);
};
