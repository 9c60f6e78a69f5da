// The pedal service: its families on the state they share, the runner of their commands, and the
// labels of the main window. Each family has a file of its own: PedalGuard.cpp (what each command
// needs), DeviceRequest.cpp (the device information request and its read-backs), LiveEdits.cpp
// (controls, the dial throttle, history replays), SettingsCommands.cpp (assign, tuning, Save
// Parameters, the pedal options), PedalFiles.cpp (backups and presets), PedalLink.cpp (the link)
// and EffectChoice.cpp (the effect list and the algorithm uploads).
#include "pedal/PedalService.h"

#include "pedal/CommandRun.h"

#include "device/Communication.h"
#include "device/D2XXUnit.h"
#include "pedal/BackupRestore.h"
#include "pedal/EditRecorder.h"
#include "pedal/FirmwareUpgrade.h"
#include "pedal/RawLine.h"
#include "pedal/SettingsMemory.h"
#include "support/Clock.h"
#include "support/DiagnosticLog.h"
#include "support/Prompts.h"

PedalCore::PedalCore(PedalService &service_, DiagnosticLog &log_, UserFiles &files_, Prompts &prompts_, Clock &clock_,
                     D2XXUnit &d2xx_, Communication &comm_)
    : service(service_), log(log_), files(files_), prompts(prompts_), clock(clock_), d2xx(d2xx_), comm(comm_)
{
}

PedalCore::~PedalCore() = default;

PedalService::PedalService(DiagnosticLog &log, UserFiles &files, Prompts &prompts, Clock &clock, D2XXUnit &d2xx,
                           Communication &comm, QObject *parent)
    : QObject(parent), m_core(*this, log, files, prompts, clock, d2xx, comm), m_guard(m_core), m_request(m_core),
      m_edits(m_core), m_settings(m_core), m_files(m_core), m_link(m_core), m_effects(m_core)
{
    m_core.guard = &m_guard;
    m_core.request = &m_request;
    m_core.edits = &m_edits;
    m_core.settings = &m_settings;
    m_core.presets = &m_files;
    m_core.link = &m_link;
    m_core.effects = &m_effects;

    m_core.runner = new CommandRunner(clock, this);
    connect(m_core.runner, &CommandRunner::started, this, &PedalService::commandStarted);
    connect(m_core.runner, &CommandRunner::progress, this, &PedalService::commandProgress);
    connect(m_core.runner, &CommandRunner::ended, this, &PedalService::commandEnded);
    m_core.runner->releaseHeld = [this] { releaseHeld(); };
    m_core.uploads = new Uploads(log, prompts, clock, d2xx, comm, this);
    connect(m_core.uploads, &Uploads::statusChanged, this, &PedalService::uploadStatusChanged);

    connect(&comm, &Communication::labelsChanged, this, &PedalService::labelsChanged);
    connect(&comm.linkState(), &LinkState::stateChanged, this, &PedalService::labelsChanged);
    connect(&comm.linkState(), &LinkState::gateChanged, this, &PedalService::gateChanged);
    connect(&comm, &Communication::settingsDumpReceived, this, &PedalService::settingsDumpReceived);
    connect(&comm, &Communication::unlinked, this, [this] { m_link.onUnlinked(); });
    m_core.firmware = new FirmwareUpgrade(*this, *m_core.runner, log, prompts, clock, d2xx, comm, this);
    connect(m_core.firmware, &FirmwareUpgrade::bootloaderReady, this, &PedalService::bootloaderReady);
    // How far an upgrade got: blocks written, then blocks read back, of the image's blocks.
    connect(m_core.firmware, &FirmwareUpgrade::progress, m_core.runner,
            [this](int block, int blocks) { m_core.runner->progressed(block, blocks); });
    connect(m_core.firmware, &FirmwareUpgrade::readBackProgress, m_core.runner,
            [this](int block, int blocks) { m_core.runner->progressed(block, blocks); });
    m_core.memory = new SettingsMemory(*this, *m_core.runner, log, prompts, clock, d2xx, comm, this);
    m_backups = std::make_unique<BackupRestore>(m_core);
    m_core.backups = m_backups.get();
    m_rawLine = std::make_unique<RawLine>(*this, log, prompts, d2xx, comm, clock);
    m_core.rawLine = m_rawLine.get();
    connect(&comm, &Communication::deviceDisconnected, m_core.runner, &CommandRunner::pedalLeft);
    connect(&comm, &Communication::deviceDisconnected, this, [this] { m_link.onDeviceLost(); });
    m_core.uploads->beforeWriting = [this] { return m_files.backUpBefore(QStringLiteral("the algorithm upload")); };
}

PedalService::~PedalService() = default;

bool PedalService::linked() const { return m_core.comm.linked(); }

GateState PedalService::gate() const { return m_core.comm.linkState().gate(); }

bool PedalService::busy() const { return m_guard.busy(); }

namespace {
bool pedalAtHand(LinkState::State state) { return state != LinkState::State::NotLinked && state != LinkState::State::Linking; }

// The pedal's name as its USB bridge reports it, without the link's mark.
QString deviceName(const Communication &comm)
{
    QString name = comm.deviceLabel();
    if (name.endsWith(QLatin1String(" linked")))
        name.chop(7);
    return name.trimmed();
}
} // namespace

PedalService::Labels PedalService::labels() const
{
    const Communication &comm = m_core.comm;
    Labels l;
    l.device = comm.deviceLabel();
    l.serialMenu = comm.serialMenuText();
    l.link = comm.linkState().state();
    const bool atHand = pedalAtHand(l.link);
    l.firmware = atHand ? m_core.firmwareLabel : QStringLiteral("Device Firmware:");
    l.algorithm = atHand ? m_core.algorithmLabel : QStringLiteral("Device Algorithm:");
    l.pedalName = deviceName(comm);
    l.serialNumber = comm.deviceSerialNumber();
    l.uploadStatus = m_core.uploads->status;
    return l;
}

void PedalService::releaseHeld()
{
    m_core.requestInProgress = false;
    m_core.comm.endExchange();
    m_core.applyingHistory = false;
    m_core.showingValues = false;
}
