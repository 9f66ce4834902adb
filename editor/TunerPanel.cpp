#include "editor/TunerPanel.h"

#include "core/PluginProcessor.h"

TunerPanel::TunerPanel (FenwaProcessor& p) : processor (p) { setName ("Chromatic tuner"); }

TunerPanel::~TunerPanel()
{
    stopTimer();
    processor.pitchTracker.active.store (false);
    processor.tunerMute.store (false);
}

void TunerPanel::setOpen (bool open)
{
    setVisible (open);
    processor.pitchTracker.active.store (open);
    processor.tunerMute.store (false);
}

void TunerPanel::timerCallback() {}
