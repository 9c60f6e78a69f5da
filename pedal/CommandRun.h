#pragma once
// Running commands, one at a time. Every command a view starts goes through run() (or runNow()
// for one that ends inside its call): the runner notes that it runs, hands its steps the line,
// and ends it with one outcome (CommandOutcome) whatever happens on the way: its own result, a
// refusal it gave, the pedal leaving (its next pause or question stops it), a step that threw,
// or its owner going (it is abandoned and only what it held is released).
//
// A command started from another's steps (a request inside an upload) is part of that command:
// it returns its result to it and ends nothing. One started by an event handled while another
// waits (a click during a pause) is refused as busy by the guard, and ends on its own.
//
//     Task<Result> PedalService::assign()
//     {
//         return run<Result>(m_runner, CommandId::Assign, [this] { return assignSteps(); });
//     }

#include "pedal/CommandOutcome.h"
#include "support/Task.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class Clock;

class CommandRunner : public QObject {
    Q_OBJECT
public:
    explicit CommandRunner(Clock &clock, QObject *parent = nullptr);
    ~CommandRunner() override;

    // Whether a command runs now (also while it waits for the pedal, a pause or a person).
    bool running() const { return !m_turns.isEmpty(); }

    // What the steps of the running command report on the way: a refusal (the guard's), why it
    // failed, how far it got.
    void refused(const Refusal &refusal);
    void failedBecause(CommandOutcome::Failure failure);
    void progressed(int done, int known);

    // The pedal left while a command ran: its pauses and questions stop it at once, its
    // exchanges end as the line tells them, and it fails for that reason whatever it returns.
    void pedalLeft();
    // Called when a command was stopped or threw, after its steps: releases what the service
    // held for it (exchanges, flags); set by the service.
    std::function<void()> releaseHeld;
    // Commands that tell what the pedal holds when it leaves (the firmware upgrade) are not stopped.
    bool stopsWhenThePedalLeaves(CommandId id) const;

    // One command's turn, held by run() for as long as its steps last.
    class Turn {
    public:
        Turn(CommandRunner &runner, CommandId id, const TaskDetail::Frame *frame);
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();
        // Part of the command that runs (started from its steps): it ends nothing of its own.
        bool partOfAnother() const { return !m_own; }
        // A command without a result of its own failed when its steps said why.
        CommandOutcome::Kind kindWithoutResult() const
        {
            return m_outcome.failure == CommandOutcome::Failure::None ? CommandOutcome::Kind::Done
                                                                       : CommandOutcome::Kind::Failed;
        }
        // The steps ended with kind (and why, for a failure that says); the outcome is told.
        void end(CommandOutcome::Kind kind, CommandOutcome::Failure why = CommandOutcome::Failure::None);
        // The same for a family's result; a result that says done where the outcome cannot (the
        // pedal left meanwhile) is made the family's failure, so the caller reads what is told.
        template <typename T>
        void endWith(T *result)
        {
            CommandOutcome::Failure why = CommandOutcome::Failure::None;
            const CommandOutcome::Kind kind = kindOf(*result, &why);
            end(kind, why);
            if (m_outcome.kind != kind)
                stoppedAs(result);
        }
        // The steps were stopped (the pedal left) or threw: what they held is released.
        void stopped();
        void threw();

    private:
        friend class CommandRunner;
        void finish();
        CommandRunner *runner() const;
        std::weak_ptr<CommandRunner *> m_runner;
        const TaskDetail::Frame *m_frame;
        bool m_own = false;
        bool m_ended = false;
        bool m_pedalLeft = false;
        CommandOutcome m_outcome;
    };

signals:
    void started(CommandId command);
    void progress(CommandId command, int done, int known);
    void ended(const CommandOutcome &outcome);

private:
    Clock &m_clock;
    QList<Turn *> m_turns; // the commands of their own that run, the newest last
    std::shared_ptr<CommandRunner *> m_alive = std::make_shared<CommandRunner *>(this);
};

// How a family's result reads as an outcome: its kind, and (through why) the reason of a failure
// that the result itself tells. The families' own overloads sit beside their types.
inline CommandOutcome::Kind kindOf(CommandOutcome::Kind kind, CommandOutcome::Failure *) { return kind; }
inline CommandOutcome::Kind kindOf(bool done, CommandOutcome::Failure *)
{
    return done ? CommandOutcome::Kind::Done : CommandOutcome::Kind::Failed;
}
// The result a command gives when it was stopped or threw.
inline void stoppedAs(CommandOutcome::Kind *result) { *result = CommandOutcome::Kind::Failed; }
inline void stoppedAs(bool *result) { *result = false; }

#ifndef Q_MOC_RUN
// Runs steps as command id (see CommandRunner).
template <typename T>
Task<T> run(CommandRunner &runner, CommandId id, std::function<Task<T>()> steps)
{
    const TaskDetail::Frame *self = co_await TaskDetail::ThisFrame{};
    CommandRunner::Turn turn(runner, id, self);
    if (turn.partOfAnother()) {
        // Its stop or error is the other command's: it goes on up to it.
        if constexpr (std::is_void_v<T>) {
            co_await steps();
            turn.end(CommandOutcome::Kind::Done);
            co_return;
        } else {
            T result = co_await steps();
            turn.endWith(&result);
            co_return result;
        }
    }
    bool stopped = false, threw = false;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await steps();
        } catch (const CommandStopped &) {
            stopped = true;
        } catch (...) {
            threw = true;
        }
        if (stopped)
            turn.stopped();
        else if (threw)
            turn.threw();
        else
            turn.end(turn.kindWithoutResult());
    } else {
        T result{};
        try {
            result = co_await steps();
        } catch (const CommandStopped &) {
            stopped = true;
        } catch (...) {
            threw = true;
        }
        if (stopped || threw) {
            stoppedAs(&result);
            if (stopped)
                turn.stopped();
            else
                turn.threw();
        } else {
            turn.endWith(&result);
        }
        co_return result;
    }
}

// The same for a command that ends inside its call.
template <typename T>
T runNow(CommandRunner &runner, CommandId id, const std::function<T()> &steps)
{
    CommandRunner::Turn turn(runner, id, nullptr);
    T result{};
    if (turn.partOfAnother()) {
        result = steps();
        turn.endWith(&result);
        return result;
    }
    try {
        result = steps();
    } catch (...) {
        stoppedAs(&result);
        turn.threw();
        return result;
    }
    turn.endWith(&result);
    return result;
}
#endif
