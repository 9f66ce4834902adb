// The advanced panel holds every host parameter of the page's sections, in registry order.
#include "tests/editor/PageRig.h"

#include <gtest/gtest.h>

using fenwa::test::PageRig;

namespace
{
// Walks the tree depth first and records each FenwaControl's name in child order. It does not look
// inside a FenwaControl, so a control nested in another is not counted. Any other component is
// searched for controls below it.
void collectControls (juce::Component& parent, juce::StringArray& names)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<FenwaControl*> (child) != nullptr)
            names.add (child->getName());
        else
            collectControls (*child, names);
    }
}

// Maps each parameter id to its registry label and keeps the given order, so an expected list
// reads the way the panel names its controls. The result of indexOf is used as an index without a
// check, so every id must be registered.
juce::StringArray labelsOf (std::initializer_list<const char*> ids)
{
    juce::StringArray labels;
    for (const char* id : ids)
        labels.add (fenwa::registry()[(size_t) fenwa::indexOf (id)].label);
    return labels;
}
} // namespace

// For each case the test picks a page and a section, opens Advanced, and compares the panel's
// control names, in order, with the labels of the listed parameters.
TEST (AdvancedPanel, HoldsTheHostParametersOfThePageSections)
{
    // page and fxSection set what the editor shows before Advanced is clicked. expected is the
    // ordered list of control names the panel must hold.
    struct Case
    {
        int page, fxSection;
        juce::StringArray expected;
    };
    // Only the fx cases vary fxSection, from 0 to 3; every other page uses 1. The mod page's list
    // starts with the chorus parameters and then adds its own.
    const Case cases[] = {
        { EditorPage::input, 1,
          labelsOf ({ "input.trim", "gate.enabled", "gate.threshold", "gate.attack", "gate.hold", "gate.release", "gate.range",
                      "input.impedance", "input.mode", "input.lowcut", "input.phase", "input.mono" }) },
        { EditorPage::amp, 1,
          labelsOf ({ "amp.enabled", "amp.gain", "amp.bass", "amp.middle", "amp.treble", "amp.presence", "amp.master",
                      "amp.channel", "amp.blend", "amp.level" }) },
        { EditorPage::cab, 1,
          labelsOf ({ "cab.enabled", "cab.position1", "cab.position2", "cab.micBalance", "cab.room", "cab.roomSize",
                      "cab.lowcut", "cab.highcut", "cab.level", "cab.mix" }) },
        { EditorPage::fx, 0,
          labelsOf ({ "gate.enabled", "gate.threshold", "gate.attack", "gate.hold", "gate.release", "gate.range" }) },
        { EditorPage::fx, 1,
          labelsOf ({ "chorus.enabled", "chorus.rate", "chorus.depth", "chorus.mix", "chorus.lowcut", "chorus.highcut" }) },
        { EditorPage::fx, 2,
          labelsOf ({ "delay.enabled", "delay.time", "delay.sync", "delay.division", "delay.feedback", "delay.mix",
                      "delay.lowcut", "delay.highcut", "delay.pingpong", "delay.duck" }) },
        { EditorPage::fx, 3,
          labelsOf ({ "reverb.enabled", "reverb.type", "reverb.decay", "reverb.predelay", "reverb.size", "reverb.mix",
                      "reverb.lowcut", "reverb.highcut", "reverb.duck" }) },
        { EditorPage::mod, 1,
          labelsOf ({ "chorus.enabled", "chorus.rate", "chorus.depth", "chorus.mix", "chorus.lowcut", "chorus.highcut",
                      "mod.enabled", "mod.tremRate", "mod.tremDepth", "mod.tremSync", "mod.tremDivision", "mod.width",
                      "mod.motion", "mod.shimmer", "mod.blend" }) },
        { EditorPage::output, 1,
          labelsOf ({ "output.level", "output.width", "output.mix", "output.mono", "output.phase", "output.limiter",
                      "output.ceiling", "output.routing", "output.dither" }) },
    };

    // One rig serves every case. Each case therefore also depends on the panel being rebuilt for
    // the new page and section.
    PageRig rig;
    for (const auto& c : cases)
    {
        // The section is set before show, so the page is laid out for that section.
        rig.editor->fxSection = c.fxSection;
        rig.show (c.page);
        ASSERT_TRUE (rig.click ("Advanced"));
        ASSERT_NE (rig.editor->advanced, nullptr);
        juce::StringArray names;
        collectControls (*rig.editor->advanced, names);
        // Both lists are joined into one string. A missing, extra or reordered control then fails
        // with both full lists in the message.
        EXPECT_EQ (names.joinIntoString (", "), c.expected.joinIntoString (", "))
            << "page " << c.page << ", section " << c.fxSection;
    }
}

TEST (AdvancedPanel, LaysOutThreeColumnsThatScroll)
{
    PageRig rig;
    rig.show (EditorPage::mod);
    ASSERT_TRUE (rig.click ("Advanced"));
    auto& panel = *rig.editor->advanced;
    juce::Viewport* viewport = nullptr;
    // The viewport is looked for among the panel's direct children only; if there are several, the
    // last one wins.
    for (auto* child : panel.getChildren())
        if (auto* v = dynamic_cast<juce::Viewport*> (child))
            viewport = v;
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (16, 76, 618, 590));
    auto* grid = viewport->getViewedComponent();
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->getWidth(), 600);
    // The grid's pitch is 200 across (192 plus 8) and 180 down (174 plus 6). Three columns give a
    // width of 600, and 15 controls make 5 rows, so the height is 5 × 180 = 900.
    EXPECT_EQ (grid->getHeight(), 900) << "fifteen controls fill five rows";
    // 900 is greater than the viewport's 590, so the grid has to scroll.
    EXPECT_GT (grid->getHeight(), viewport->getHeight()) << "so the grid scrolls";
    ASSERT_EQ (grid->getNumChildComponents(), 15);
    // Controls fill row by row. Index 4 is row 4 / 3 = 1, column 4 % 3 = 1, so it sits at (200,
    // 180). Index 14 is row 4, column 2, so it sits at (400, 720).
    EXPECT_EQ (grid->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 192, 174));
    EXPECT_EQ (grid->getChildComponent (4)->getBounds(), juce::Rectangle<int> (200, 180, 192, 174));
    EXPECT_EQ (grid->getChildComponent (14)->getBounds(), juce::Rectangle<int> (400, 720, 192, 174));
}
