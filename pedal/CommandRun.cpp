#include "pedal/CommandRun.h"

#include "support/Clock.h"

CommandRunner::CommandRunner(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

CommandRunner::~CommandRunner()
{
    // Turns still held (frames not yet freed) no longer reach this runner.
    m_alive.reset();
}

bool CommandRunner::stopsWhenThePedalLeaves(CommandId id) const
{
    // The upgrade tells what the flash holds and the way back when the pedal goes.
    return id != CommandId::FirmwareUpgrade && id != CommandId::LeaveBootloader && id != CommandId::UpgradeMode;
}

void CommandRunner::refused(const Refusal &refusal)
{
    if (!m_turns.isEmpty())
        m_turns.last()->m_outcome.refusal = refusal;
}

void CommandRunner::failedBecause(CommandOutcome::Failure failure)
{
    if (!m_turns.isEmpty())
        m_turns.last()->m_outcome.failure = failure;
}

void CommandRunner::progressed(int done, int known)
{
    if (m_turns.isEmpty())
        return;
    CommandOutcome &o = m_turns.last()->m_outcome;
    o.stepsDone = done;
    o.stepsKnown = known;
    emit progress(o.command, done, known);
}

void CommandRunner::pedalLeft()
{
    for (Turn *turn : std::as_const(m_turns)) {
        turn->m_pedalLeft = true;
        if (turn->m_frame && stopsWhenThePedalLeaves(turn->m_outcome.command))
            m_clock.stopWaitsWithin(turn->m_frame);
    }
}

CommandRunner::Turn::Turn(CommandRunner &runner, CommandId id, const TaskDetail::Frame *frame)
    : m_runner(runner.m_alive), m_frame(frame)
{
    m_outcome.command = id;
    // Started from the steps of the command that runs (not from an event handled while it waits).
    if (!runner.m_turns.isEmpty() && !runner.m_clock.waiting())
        return;
    m_own = true;
    runner.m_turns.append(this);
    emit runner.started(id);
}

CommandRunner::Turn::~Turn()
{
    if (m_ended || !m_own)
        return;
    // Abandoned with its owner's end: only what it held is released; nobody is told.
    if (CommandRunner *r = runner()) {
        r->m_turns.removeOne(this);
        if (r->releaseHeld)
            r->releaseHeld();
    }
}

CommandRunner *CommandRunner::Turn::runner() const
{
    const auto alive = m_runner.lock();
    return alive ? *alive : nullptr;
}

void CommandRunner::Turn::end(CommandOutcome::Kind kind, CommandOutcome::Failure why)
{
    m_outcome.kind = kind;
    if (why != CommandOutcome::Failure::None)
        m_outcome.failure = why;
    if (kind != CommandOutcome::Kind::Refused)
        m_outcome.refusal = {};
    if (kind == CommandOutcome::Kind::Failed && m_outcome.failure == CommandOutcome::Failure::None)
        m_outcome.failure = CommandOutcome::Failure::Unspecified;
    // What the pedal was sent while it left was not checked: the command did not succeed.
    if (kind == CommandOutcome::Kind::Done && m_pedalLeft) {
        m_outcome.kind = CommandOutcome::Kind::Failed;
        m_outcome.failure = CommandOutcome::Failure::PedalLeft;
    }
    if (kind != CommandOutcome::Kind::Failed && m_outcome.kind != CommandOutcome::Kind::Failed)
        m_outcome.failure = CommandOutcome::Failure::None;
    finish();
}

void CommandRunner::Turn::stopped()
{
    m_outcome.kind = CommandOutcome::Kind::Failed;
    m_outcome.failure = CommandOutcome::Failure::PedalLeft;
    if (CommandRunner *r = runner(); r && r->releaseHeld)
        r->releaseHeld();
    finish();
}

void CommandRunner::Turn::threw()
{
    m_outcome.kind = CommandOutcome::Kind::Failed;
    m_outcome.failure = CommandOutcome::Failure::Error;
    if (CommandRunner *r = runner(); r && r->releaseHeld)
        r->releaseHeld();
    finish();
}

void CommandRunner::Turn::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    if (!m_own)
        return;
    if (CommandRunner *r = runner()) {
        r->m_turns.removeOne(this);
        emit r->ended(m_outcome);
    }
}
