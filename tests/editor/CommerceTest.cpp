#include "tests/editor/EditorFixture.h"
#include "tests/editor/OnDisplay.h"
#include "tests/editor/PanelPictures.h"

#include "editor/CommercePanel.h"
#include "updates/Commerce.h"

#include <functional>

using fenwa::commerce::CommercePanel;
using fenwa::test::EditorFixture;
using fenwa::test::pumpMessages;
using fenwa::test::pumpUntil;

namespace
{
const char* const notConnected = "Online services are not connected yet.";

bool defaultBuild() { return juce::String (fenwa::commerce::serviceBaseUrl).isEmpty(); }

class OnDisplay : public ::testing::Test
{
protected:
    // Without a display the test runs again under xvfb-run; only that copy's verdict counts.
    void SetUp() override { relaunched = ! fenwa::test::runOnDisplay(); }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        pumpMessages (0);
    }

    // The editor in a window of its own, with the focus on the Tone Prompt description.
    void openWindowTyping()
    {
        editor = std::make_unique<FenwaEditor> (processor);
        editor->setVisible (true);
        editor->addToDesktop (0);
        ASSERT_TRUE (fenwa::test::focusWindow (*editor, [this] { return editor->hasKeyboardFocus (false); }));
        pumpMessages (200);
        editor->show (EditorPage::tonePrompt);
        editor->descriptionEditor.grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([this] { return editor->descriptionEditor.hasKeyboardFocus (false); }));
        editor->descriptionEditor.insertTextAtCaret ("warm clean");
    }

    bool relaunched = false;
    fenwa::test::TempFolder library;
    FenwaProcessor processor { library.folder };
    std::unique_ptr<FenwaEditor> editor;
};
} // namespace

TEST_F (EditorFixture, TheUpdatesPanelOfADefaultBuildSaysTheServiceIsNotConnected)
{
    if (! defaultBuild())
        GTEST_SKIP() << "built with a release service address";

    editor->show (EditorPage::settings);
    editor->showCommerce();
    auto& panel = *editor->commercePanel;
    EXPECT_EQ (panel.getParentComponent(), &editor->content);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (480, 145, 640, 600));
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.updateLabel.getText(), notConnected);

    panel.checkButton.triggerClick();
    pumpMessages (600); // two of the panel's ticks
    EXPECT_FALSE (processor.commerce.busy);
    EXPECT_EQ (panel.updateLabel.getText(), notConnected);
    EXPECT_FALSE (panel.downloadButton.isEnabled());
    EXPECT_FALSE (panel.installButton.isEnabled());

    // Drawn by the editor's look: the card, its captions, the status line and the buttons.
    const auto image = fenwa::test::paintToImage (panel);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
        int atLeast;
    } inked[] {
        { "title", { 28, 22, 584, 40 }, 150 },  { "version", { 28, 70, 510, 24 }, 40 },
        { "rule", { 28, 363, 584, 1 }, 500 },   { "UPDATES", { 28, 375, 510, 26 }, 40 },
        { "status", { 28, 409, 584, 50 }, 150 }, { "Check updates", { 28, 470, 182, 38 }, 100 },
        { "Close", { 468, 535, 144, 38 }, 40 },
    };
    for (const auto& entry : inked)
        EXPECT_GE (fenwa::test::markedPixels (image, entry.area), entry.atLeast) << entry.what;

    fenwa::test::savePanelPicture (image, "updates-not-connected.png");

    // Closed, it stays with the editor for the next time.
    panel.closeButton.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (panel.isVisible());
    editor->showCommerce();
    EXPECT_EQ (editor->commercePanel.get(), &panel);
    EXPECT_TRUE (panel.isVisible());
}

TEST (UpdatesPanelFocus, NeitherThePanelNorItsButtonsTakeTheKeyboardFocus)
{
    fenwa::test::TempFolder library;
    FenwaProcessor processor (library.folder);
    CommercePanel panel (processor.commerce);

    std::function<void (juce::Component&)> visit = [&visit] (juce::Component& c) {
        EXPECT_FALSE (c.getWantsKeyboardFocus()) << c.getName() << " " << typeid (c).name();
        if (dynamic_cast<juce::Button*> (&c) != nullptr)
            EXPECT_FALSE (c.getMouseClickGrabsKeyboardFocus()) << c.getName();
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (panel);
}

// The panel shows itself when an update turns up, perhaps while the user types a description.
TEST_F (OnDisplay, TheUpdatesPanelAppearingLeavesTheFocusWhereItIs)
{
    if (relaunched)
        return;

    openWindowTyping();
    editor->showCommerce();
    ASSERT_NE (editor->commercePanel, nullptr);
    EXPECT_TRUE (editor->commercePanel->isVisible());
    EXPECT_TRUE (editor->descriptionEditor.hasKeyboardFocus (false));

    // Typing goes on into the description.
    editor->descriptionEditor.insertTextAtCaret (" amp");
    EXPECT_EQ (editor->descriptionEditor.getText(), "warm clean amp");

    // Opening it again leaves the focus alone wherever it is, the editor itself (its shortcuts) included.
    for (const bool typing : { true, false })
    {
        auto& focused = typing ? static_cast<juce::Component&> (editor->descriptionEditor) : *editor;
        editor->show (typing ? EditorPage::tonePrompt : EditorPage::amp);
        focused.grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&focused] { return focused.hasKeyboardFocus (false); }));
        editor->commercePanel->setVisible (false);
        editor->showCommerce();
        pumpMessages (50);
        EXPECT_TRUE (editor->commercePanel->isVisible());
        EXPECT_TRUE (focused.hasKeyboardFocus (false)) << (typing ? "typing" : "editor");
    }
}

// Closing the editor takes the panel with it; the processor's service lives on untouched.
TEST_F (EditorFixture, ClosingTheEditorWithTheUpdatesPanelOpenLeavesTheServiceAsItWas)
{
    editor->showCommerce();
    const auto text = processor.commerce.updateText();
    editor.reset();
    pumpMessages (600);
    EXPECT_EQ (processor.commerce.updateText(), text);
    EXPECT_FALSE (processor.commerce.busy);

    editor = std::make_unique<FenwaEditor> (processor);
    editor->showCommerce();
    EXPECT_EQ (editor->commercePanel->updateLabel.getText(), text);
}
