// The effect list, the effect window's image, and the algorithm uploads.
#include "pedal/EffectChoice.h"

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

EffectChoice::EffectChoice(PedalCore &core) : PedalPart(core)
{
    // The effect list the editor offers, and the newest algorithm it carries.
    QString error;
    if (EffectList::loadResourceToList(QStringLiteral("octave"), &m_resourceLines, &error))
        m_effectNames = m_resourceLines;
    else
        m_prompts.show(QStringLiteral("Error loading resource: ") + error);
    if (!m_effectNames.isEmpty())
        latestAlgorithmNumber = EffectList::latestAlgorithmNumber(m_effectNames.first());
}

bool EffectChoice::loadSelectedEffectImage()
{
    const QString resource = HexCodec::effectNameToResourceName(m_selectedEffectName);
    m_log.writeLogLine(QStringLiteral("resource name: ") + resource);
    QString error;
    if (!EffectList::loadResourceToList(resource, &m_resourceLines, &error)) {
        m_prompts.show(QStringLiteral("Error loading resource: ") + error);
        return false;
    }
    m_log.writeLogLine(QStringLiteral("filecontent (first 128 bytes): ") + m_resourceLines.value(0).left(256));
    return true;
}

bool EffectChoice::selectEffect(int index)
{
    m_log.writeLogLine(QStringLiteral("efx index :%1").arg(index));
    if (index < 0 || index >= m_effectNames.size()) {
        m_log.writeLogLine(QStringLiteral("no effect selected: nothing loaded"));
        return false;
    }
    m_selectedEffect = index;
    m_selectedEffectName = m_effectNames[index];
    m_log.writeLogLine(QStringLiteral("selected effect name: ") + m_selectedEffectName);
    emit m_service.effectSelected(index);
    return loadSelectedEffectImage();
}

void EffectChoice::openEffectWindow()
{
    if (m_effectWindowShown)
        emit m_service.effectWindowCloseRequested();
    // The window shows the selected effect with the addresses of its image. When the image
    // cannot be loaded, the lines loaded before are not this effect's: its addresses are unknown.
    if (loadSelectedEffectImage()) {
        if (!m_state.loadParameterAddresses(m_resourceLines.value(0)))
            m_log.writeLogLine(QStringLiteral("algorithm header too short: some parameter addresses were not loaded"));
        m_state.addressesLoaded = true;
    } else {
        m_state.addressesLoaded = false;
        m_state.addressesReason = QStringLiteral("the algorithm image of %1 could not be loaded").arg(m_selectedEffectName);
    }
    emit m_service.effectWindowRequested();
}

void EffectChoice::chooseEffect(int index)
{
    selectEffect(index);
    if (!m_comm.linked()) {
        openEffectWindow();
        return;
    }
    bool ok = false;
    const int n = m_deviceAlgorithmText.toInt(&ok, 10);
    if (!ok) {
        m_prompts.show(HexCodec::conversionError(m_deviceAlgorithmText));
        return;
    }
    if (n >= latestAlgorithmNumber) {
        openEffectWindow();
        return;
    }
    emit m_service.effectWindowCloseRequested();
    m_prompts.show(QStringLiteral("Upload the latest version of Quarnelo MK3 algorithm:\r\nUpload Quarnelo MK3 00%1")
                          .arg(latestAlgorithmNumber));
    setGate(GateState::AlgorithmTooOld);
}

Task<EffectChoice::UploadResult> EffectChoice::uploadSelectedAlgorithm()
{
    return run<UploadResult>(*m_runner, CommandId::UploadAlgorithm, [this]() -> Task<UploadResult> {
        if (!allowed(Command::AlgorithmUpload, QStringLiteral("upload")))
            co_return UploadResult::Refused;
        co_return co_await m_uploads->uploadCarriedImage(m_selectedEffectName, &m_resourceLines,
                                             [this]() -> Task<bool> { co_return co_await requestDeviceInformation() == Result::Done; });
    });
}

Task<EffectChoice::UploadResult> EffectChoice::uploadAlgorithmFile(QString path)
{
    return run<UploadResult>(*m_runner, CommandId::UploadAlgorithmFile, [this, path]() mutable -> Task<UploadResult> {
        if (!allowed(Command::AlgorithmUpload, QStringLiteral("upload")))
            co_return UploadResult::Refused;
        UploadResult r;
        if (path.isEmpty())
            r = co_await m_uploads->chooseAndUploadFile();
        else
            r = co_await m_uploads->uploadFile(path);
        // As for a carried image, the pedal is asked again and must answer with an effect the editor
        // knows; a file may hold an older algorithm than the editor's, which the answer then tells.
        const bool answered = r != UploadResult::Done || co_await requestDeviceInformation() == Result::Done;
        if (!answered && gate() != GateState::AlgorithmTooOld)
            co_return UploadResult::Unconfirmed;
        co_return r;
    });
}
