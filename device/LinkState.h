#pragma once
// The link's state: whether a pedal is linked, what the line talks to, what may be done with it
// (its gate), whether Upgrade Mode is chosen and the link is the legacy way into the bootloader,
// and whether an unplugged pedal is watched for. Each change is an event named for what
// happened; an event the current state cannot take is refused (false) and changes nothing.
// Only the line (Communication) and the pedal service's families send events (the layer check
// holds every other file to the queries).

#include "device/GateState.h"

#include <QObject>

class LinkState : public QObject {
    Q_OBJECT
public:
    enum class State {
        NotLinked,
        Linking,          // the chosen device is being opened (and, in Upgrade Mode, its bootloader sought)
        RunningFirmware,  // linked to a pedal that runs its firmware
        Bootloader,       // linked to the pedal's bootloader
        Upgrading,        // linked; the line talks to the bootloader to reach it for an upgrade
        WaitingForReturn, // an unplugged pedal is watched for, to be linked again when it is back
    };
    Q_ENUM(State)

    explicit LinkState(QObject *parent = nullptr) : QObject(parent) {}

    State state() const { return m_state; }
    // Linked: the device is open and its link completed. A new link started from a linked
    // state keeps the old link counted until it completes or fails.
    bool linked() const;
    bool bootloaderLinked() const;
    // The firmware and algorithm the pedal last reported (0 and -1 until one answers; kept across
    // links, as the firmware and algorithm labels are).
    int firmware() const { return m_firmware; }
    int algorithm() const { return m_algorithm; }
    // What may be done with the link (the main window's enabled commands and the guard follow
    // it), and what it was when the link last ended.
    GateState gate() const { return m_gate; }
    GateState gateBeforeUnlink() const { return m_gateBeforeUnlink; }
    // Upgrade Mode: the next link shakes hands with the bootloader; on while the line talks to it.
    bool upgradeModeOn() const { return m_upgradeModeChosen; }
    // The legacy way: link without the device information request (the bootloader cannot answer it).
    bool legacyWay() const { return m_legacyWay; }
    bool watchingForReturnNow() const { return m_state == State::WaitingForReturn; }

    // Events.
    bool linking();                   // a device is being opened
    bool bootloaderReached();         // the handshake with the bootloader succeeded
    bool linkedUp();                  // the device is open and set up: the link completed
    bool linkFailed();                // the device could not be opened
    bool answered(int firmware, int algorithm); // the firmware answered the device information request
    bool upgradeStarted();            // the line turns to the bootloader for an upgrade
    bool upgradeEnded();              // the bootloader was left (or never reached): the firmware runs
    bool lost();                      // the device disappeared
    bool unlinked();                  // the device was closed on request
    bool watchingForReturn();         // the lost pedal is watched for
    bool cameBack();                  // the watch ended (the pedal is back, or it is no longer awaited)
    // The device information request (or the effect chosen) decided the gate: the firmware or
    // the algorithm is too old, or both checks passed. Only while the firmware runs.
    bool requestDecided(GateState gate);
    bool upgradeModeChosen(bool on);  // Upgrade Mode chosen, or turned off
    bool legacyWayTaken(bool on);     // the link is (or is no longer) the legacy way into the bootloader

signals:
    void stateChanged(LinkState::State state);
    void gateChanged(GateState gate);

private:
    bool go(State to);
    void setGate(GateState gate);
    bool isLinkedState() const;

    State m_state = State::NotLinked;
    bool m_wasLinked = false;        // while Linking: the state before was a linked one
    bool m_watchedBefore = false;     // while Linking: the state before was WaitingForReturn
    bool m_reachedBootloader = false; // while Linking: the handshake reached the bootloader
    int m_firmware = 0;
    int m_algorithm = -1;
    GateState m_gate = GateState::Startup;
    GateState m_gateBeforeUnlink = GateState::Startup;
    bool m_upgradeModeChosen = false;
    bool m_legacyWay = false;
};
