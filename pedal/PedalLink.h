#pragma once
// The link to the pedal: the device list, Scan And Link, Link, the simulated pedal, Unlink, and
// waiting for an unplugged pedal to come back.

#include "pedal/PedalPart.h"
#include "presets/PresetFile.h"

class ClockTimer;
class FtdiBackend;

class PedalLink : public PedalPart {
public:
    explicit PedalLink(PedalCore &core);

    void refreshDeviceList();
    Task<> scanAndLink();
    Task<> linkSimulated();
    // Links the chosen device; unless told not to (or in legacy upgrade mode) asks it for its
    // settings.
    Task<> link(bool askForSettings = true);
    bool unlink();
    // When the pedal is unplugged, look for it (the device list every second) and link it again
    // when it is back, keeping the editor's values; set by the editor's windows.
    void setRelinkWhenBack(bool on) { m_relinkWhenBack = on; }
    bool watchingForReturn() const;

    // For the service: the line reported the pedal gone, or unlinked.
    void onDeviceLost();
    void onUnlinked();

private:
    void lookForLostPedal();
    Task<> offerKeptValues();

    bool m_relinkWhenBack = false;
    ClockTimer *m_returnWatch;
    FtdiBackend *m_lostBackend = nullptr;
    QString m_lostSerial;
    std::optional<PresetFile::PresetValues> m_keptValues; // the editor's values when the pedal went away
    std::array<int, 20> m_keptShown{};                   // and what its controls showed
};
