#include "tests/editor/EditorFixture.h"
#include "tests/editor/OnDisplay.h"

#include "core/Parameters.h"
#include "editor/FenwaControl.h"

using namespace fenwa::param;
using fenwa::test::pumpMessages;
using fenwa::test::pumpUntil;

namespace
{
// The editor in a window of its own with the keyboard focus, and the mouse and keys of a user who
// works it: events go through the window's peer, so hit testing, the canvas transform, focus and
// key bubbling are the real ones. Without a display each test runs again under xvfb-run.
class WindowInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        relaunched = ! fenwa::test::runOnDisplay();
        if (relaunched)
            return;
        editor = std::make_unique<FenwaEditor> (processor);
        editor->setVisible (true);
        editor->addToDesktop (0);
        // Late focus events of the display may still arrive; the focus is asked for again after them.
        ASSERT_TRUE (fenwa::test::focusWindow (*editor, [this] { return editor->hasKeyboardFocus (false); }));
        pumpMessages (300);
        ASSERT_TRUE (fenwa::test::focusWindow (*editor, [this] { return editor->hasKeyboardFocus (false); }));
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (0);
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        pumpMessages (0);
    }

    // A press and release of the left button at a point of the window. Clicks are a second apart,
    // so that two of them never make a double click.
    void click (juce::Point<float> at, juce::Point<float> releaseAt)
    {
        auto* peer = editor->getPeer();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        eventTime += 1000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, eventTime);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, left, 0.0f, 0.0f, eventTime + 1);
        for (int step = 1; step <= 4; ++step)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at + (releaseAt - at) * ((float) step / 4.0f),
                                    left, 0.0f, 0.0f, eventTime + 10 * step);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, releaseAt, {}, 0.0f, 0.0f, eventTime + 60);
        pumpMessages (0);
    }

    void click (juce::Point<float> at) { click (at, at); }

    // A key pressed while `into` has the keyboard focus, as it gets it and passes it up to its
    // parents while unused; then what it posted (a text box answers Return and Escape with a message
    // to itself). A focus change that the display delivers late is undone first, as the user's
    // focus is where they typed.
    bool press (const juce::KeyPress& key, juce::Component& into)
    {
        if (! into.hasKeyboardFocus (false))
        {
            into.grabKeyboardFocus();
            if (! pumpUntil ([&into] { return into.hasKeyboardFocus (false); }))
                ADD_FAILURE() << "no keyboard focus for " << into.getName();
        }
        const bool used = into.getPeer()->handleKeyPress (key);
        pumpMessages (20);
        return used;
    }

    void type (const juce::String& text, juce::Component& into)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c), into);
    }

    template <typename Kind>
    Kind* widget (const juce::String& name) const
    {
        for (auto& w : editor->widgets)
            if (auto* k = dynamic_cast<Kind*> (w.get()); k != nullptr && k->getName() == name)
                return k;
        return nullptr;
    }

    bool relaunched = false;
    fenwa::test::TempFolder library;
    FenwaProcessor processor { library.folder };
    std::unique_ptr<FenwaEditor> editor;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

const juce::KeyPress escape { juce::KeyPress::escapeKey };
const juce::KeyPress returnKey { juce::KeyPress::returnKey };
} // namespace

// The tempo field has no track: a click on it, beside its number or on it, picks no value. Only a
// drag or a typed number sets the tempo, and with it the internal tempo source.
TEST_F (WindowInput, ClicksOnTheTempoFieldChangeNeitherTempoNorSource)
{
    if (relaunched)
        return;

    const float tempo = 97.3f;
    for (const float scale : { 0.8f, 1.0f, 1.25f })
    {
        editor->setSize (juce::roundToInt (1600.0f * scale), juce::roundToInt (900.0f * scale));
        auto* field = widget<FenwaControl> (fenwa::registry()[(size_t) tempoBpm].label);
        ASSERT_NE (field, nullptr);
        processor.setValue (tempoBpm, tempo);
        processor.setValue (tempoSource, 0.0f);
        pumpMessages (50);
        ASSERT_EQ (processor.value (tempoBpm), tempo);

        // Just inside every edge of the control, in window pixels, and its middle.
        const auto box = editor->getLocalArea (field, field->getLocalBounds().toFloat()).reduced (0.5f);
        std::vector<juce::Point<float>> points { box.getCentre() };
        for (const float f : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
        {
            const float x = box.getX() + f * box.getWidth(), y = box.getY() + f * box.getHeight();
            points.insert (points.end(), { { x, box.getY() }, { x, box.getBottom() }, { box.getX(), y }, { box.getRight(), y } });
        }
        for (const auto point : points)
        {
            SCOPED_TRACE ("scale " + juce::String (scale) + " at " + point.toString());
            click (point);
            EXPECT_EQ (processor.value (tempoBpm), tempo);
            EXPECT_EQ (processor.value (tempoSource), 0.0f);
        }
        editor->grabKeyboardFocus(); // closes the number's text box, if a click opened it
        pumpMessages (20);
        EXPECT_EQ (processor.value (tempoBpm), tempo);
        EXPECT_EQ (processor.value (tempoSource), 0.0f);

        // A drag from the edge moves the tempo from where it was and takes the internal source.
        click ({ box.getX(), box.getY() }, { box.getX() + 20.0f * scale, box.getY() });
        EXPECT_GT (processor.value (tempoBpm), tempo);
        EXPECT_LT (processor.value (tempoBpm), 300.0f);
        EXPECT_EQ (processor.value (tempoSource), 1.0f);
    }
}

// The new-playlist dialog gives the keyboard to its name field, so typing and Return create it.
TEST_F (WindowInput, TheNewPlaylistNameFieldTakesTheTyping)
{
    if (relaunched)
        return;

    juce::StringArray alerts;
    editor->showAlert = [&alerts] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) {
        alerts.add (title + ": " + message);
    };
    editor->show (EditorPage::presets);
    editor->createPlaylist();
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (window, nullptr);
    auto* field = window->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (fenwa::test::focusWindow (*window, [window] { return window->hasKeyboardFocus (true); }));
    ASSERT_TRUE (pumpUntil ([field] { return field->hasKeyboardFocus (false); }, 1000));

    const int before = processor.playlists.size();
    type ("Riffs", *field);
    press (returnKey, *field);
    EXPECT_TRUE (pumpUntil ([this, before] { return processor.playlists.size() == before + 1; }));
    EXPECT_EQ (processor.playlists[before]["name"].toString(), "Riffs");
    EXPECT_TRUE (pumpUntil ([this, before] { return editor->libraryView == "playlist:" + juce::String (before); }));
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
}

// Escape in a text box leaves the box for the editor and stays on the page; the next Escape is the
// editor's. Return still starts a search at once.
TEST_F (WindowInput, EscapeInATextBoxLeavesTheBoxAndStaysOnThePage)
{
    if (relaunched)
        return;

    const struct
    {
        int page;
        int pageAfterSecondEscape;
    } boxes[] { { EditorPage::presets, EditorPage::mod }, { EditorPage::tonePrompt, EditorPage::presets } };

    for (const auto& box : boxes)
    {
        SCOPED_TRACE (box.page);
        editor->show (EditorPage::mod);
        editor->show (box.page);
        type ("clean", editor->descriptionEditor);
        EXPECT_EQ (editor->descriptionEditor.getText(), "clean");

        EXPECT_TRUE (press (escape, editor->descriptionEditor));
        EXPECT_EQ (editor->page, box.page);
        EXPECT_TRUE (pumpUntil ([this] { return editor->hasKeyboardFocus (false); }));
        EXPECT_EQ (editor->descriptionEditor.getText(), "clean");

        EXPECT_TRUE (press (escape, *editor));
        EXPECT_EQ (editor->page, box.pageAfterSecondEscape);
    }

    editor->show (EditorPage::tonePrompt);
    type (" warm", editor->descriptionEditor);
    const auto before = editor->generation;
    press (returnKey, editor->descriptionEditor);
    EXPECT_GT (editor->generation, before);
    EXPECT_EQ (editor->runningGeneration, editor->generation); // the search is running
    EXPECT_EQ (editor->page, EditorPage::tonePrompt);
    EXPECT_TRUE (pumpUntil ([this] { return editor->descriptionEditor.hasKeyboardFocus (false); }));
}

// Buttons keep the keyboard focus after a click; the underline that means "on" must not follow it.
TEST_F (WindowInput, AFocusedButtonDoesNotLookSwitchedOn)
{
    if (relaunched)
        return;

    const struct
    {
        int page;
        const char* name;
    } buttons[] { { EditorPage::amp, "Click" },           { EditorPage::amp, "Tap" },
                  { EditorPage::amp, "Favorite preset" }, { EditorPage::amp, "Next preset" },
                  { EditorPage::cab, "Previous Cabinet" }, { EditorPage::cab, "Next Mic 2" } };

    editor->setSize (1600, 900);
    processor.metronomeOn = false;
    for (const auto& entry : buttons)
    {
        SCOPED_TRACE (entry.name);
        editor->show (entry.page);
        auto* button = widget<juce::TextButton> (entry.name);
        ASSERT_NE (button, nullptr);
        ASSERT_FALSE (button->getToggleState());

        // The pixels of the underline's middle, where "on" draws its bar.
        const auto underline = [button] {
            const auto image = button->createComponentSnapshot (button->getLocalBounds(), true, 1.0f);
            int inked = 0;
            for (int x = 12; x < image.getWidth() - 12; ++x)
                if (image.getPixelAt (x, image.getHeight() - 3).getAlpha() > 128)
                    ++inked;
            return inked;
        };

        button->setToggleState (true, juce::dontSendNotification);
        EXPECT_GE (underline(), 2) << "on";
        button->setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (underline(), 0) << "off";

        button->grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([button] { return button->hasKeyboardFocus (false); }));
        EXPECT_EQ (underline(), 0) << "off with the keyboard focus";
        editor->grabKeyboardFocus();
    }
}
