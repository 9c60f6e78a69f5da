#pragma once
// The effect list: the effects this editor carries, the one chosen, its algorithm image (and so
// the parameter addresses of the effect window), and uploading it or an image from a file.

#include "pedal/PedalPart.h"

class EffectChoice : public PedalPart {
public:
    explicit EffectChoice(PedalCore &core);

    const QStringList &effectNames() const { return m_effectNames; }
    int selectedEffect() const { return m_selectedEffect; }
    QString selectedEffectName() const { return m_selectedEffectName; }
    // The lines of the data block loaded last (an algorithm image: line 0 is its hex text).
    const QStringList &resourceLines() const { return m_resourceLines; }
    // Selects an effect of the list and loads its image (nothing when index is not an item).
    bool selectEffect(int index);
    // A click on an effect: select it and open the effect window if the pedal's algorithm allows.
    void chooseEffect(int index);
    // The effect window tells whether it is on screen (opening it loads the image's addresses).
    void setEffectWindowShown(bool shown) { m_effectWindowShown = shown; }
    // Opens the effect window for the selected effect with the addresses of its image.
    void openEffectWindow();

    Task<UploadResult> uploadSelectedAlgorithm();
    Task<UploadResult> uploadAlgorithmFile(QString path = QString());

private:
    bool loadSelectedEffectImage();
};
