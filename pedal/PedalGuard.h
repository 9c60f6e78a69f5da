#pragma once
// The guard: whether a command may reach the pedal now (the one table, CommandGuard, with the
// link and the pedal's state), and the refusal that names what is missing.

#include "pedal/PedalPart.h"
#include "pedal/Refusal.h"

class PedalGuard : public PedalPart {
public:
    explicit PedalGuard(PedalCore &core) : PedalPart(core) {}

    // Whether another command holds the line now: an exchange, a pause or a question of a
    // command under way. One answer for the guard, the poll, the dial throttle and the return watch.
    bool busy() const;
    // The reason a command would be refused now; none (false) when it is allowed.
    // beforeRequest: the command runs a device information request first, which decides the
    // version checks and whether the values are known, so only the link is checked.
    enum class Busy { Refuses, Waits };
    Refusal refusal(Command command, bool beforeRequest = false, Busy busy = Busy::Refuses) const;
    // A refusal's reason in words, as the log line and the message give it.
    QString refusalText(const Refusal &refusal) const;
    // Logs and tells one refusal: "<what> refused: <reason>", "<What> was refused: <reason>.";
    // a busy line: "<what> ignored: an exchange with the pedal is under way", told without waiting.
    void refuse(const QString &what, const Refusal &refusal);
    // Whether a command may reach the pedal now; when not, the reason is logged and shown.
    bool allowed(Command command, const QString &what, bool beforeRequest = false);
};
