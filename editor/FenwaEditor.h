#pragma once

#include "editor/Artwork.h"
#include "editor/FenwaLook.h"
#include "editor/LibraryFilter.h"
#include "search/ToneSearch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class FenwaProcessor;
class TunerPanel;
namespace fenwa::commerce
{
class CommercePanel;
}

// The pages of the editor, in tab order; 0 to 5 are the engine pages.
enum EditorPage
{
    input = 0,
    amp = 1,
    cab = 2,
    fx = 3,
    mod = 4,
    output = 5,
    presets = 6,
    settings = 7,
    tonePrompt = 8
};

// The plug-in's editor: a fixed 1600 x 900 design canvas scaled into a resizable 16:9 window. Each
// page is built from scratch on every page change; all sound state lives in the processor, so the
// editor may be destroyed and made again at any time.
class FenwaEditor : public juce::AudioProcessorEditor, private juce::Timer, private juce::ListBoxModel
{
public:
    explicit FenwaEditor (FenwaProcessor& processor);
    ~FenwaEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Shell (FenwaEditor.cpp)
    void show (int newPage);
    // The toggles' page change: target, or the last engine page when target is already shown.
    void togglePage (int target);
    // The current preset (presetIndex within presets) has its "id" among the favourites.
    bool currentPresetIsFavorite() const;
    void toggleTuner();
    void showCommerce();
    void drawArt (juce::Graphics&, int artNumber, juce::Rectangle<int> source, juce::Rectangle<float> destination);
    void exportScreenshots (const juce::File& folder);
    // Runs fn on the message thread after the current callback has returned, unless the editor is
    // gone by then. Page changes and rebuilds requested from a widget's callback go through it,
    // because they destroy the widget whose callback is running.
    void later (std::function<void (FenwaEditor&)> fn);

    // Pages (EditorPages.cpp)
    void build();

    // Library browser (PresetBrowser.cpp)
    void filterLibrary();
    void loadSelected();
    void createPlaylist();

    // Tone Prompt (TonePrompt.cpp)
    void invalidateSearch();
    void beginSearch();
    void updateSearchRows();

private:
    void timerCallback() override;

    // List model (PresetBrowser.cpp)
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;

    // Page factories (EditorPages.cpp)
    // Only the system's own captions ("Settings", "<", ...) give a button a role of its own (icon,
    // name); a name the user chose, such as a playlist's, is shown as it is, whatever it reads.
    enum class Caption { own, user };
    void addButton (juce::String text, juce::Rectangle<int> bounds, std::function<void()> onClick, bool on,
                    Caption caption = Caption::own);
    void addLabel (juce::String text, juce::Rectangle<int> bounds, float fontSize);
    void addControl (const char* parameterId, juce::Rectangle<int> bounds, bool compact);

    // Shell helpers (FenwaEditor.cpp)
    void showButtonStates();
    // What the processor's start-up passed over, told once: by the first editor that opens.
    void showStartUpNotice();
    // Copies the shared artwork into art once its decode has finished; true when art is loaded.
    bool pickUpArtwork();
    // Takes a finished background search; accepts it while it is still current on the Tone Prompt page.
    void takeSearchResult();
    void acceptSearchResult (fenwa::SearchResult result);
    // The decode that art waits for, until pickUpArtwork has taken its set.
    std::shared_ptr<fenwa::ArtworkRequest> artPending;
    // Standalone only: hands the keyboard focus from the window itself on to the editor.
    void keepShortcutsReachable();

public:
    // Opening never waits for the artwork: artRequest stays empty until its background decode is
    // done and the timer then copies it into art. This waits for the set and copies it at once
    // (screenshots, tests, benchmarks).
    void loadArtworkNow();

private:

    // Page helpers (EditorPages.cpp)
    template <typename Table> void addEntries (const Table& table);
    void addHeaderAndFooter();
    void addInputPage();
    void addAmpPage();
    void addCabPage();
    void addFxPage();
    void addModPage();
    void addOutputPage();
    void addLibrarySidebar();
    void addPresetsPage();
    void addTonePromptPage();
    void addSettingsPage();
    juce::Component* lastWidget() const;

    // Header and footer actions (EditorActions.cpp)
public:
    void previousPreset();
    void nextPreset();
    void toggleFavourite();
    void toggleMetronome();
    void tapTempo (double nowMs);
    void stepParameter (int index, int step);
    void chooseFxSection (int section);
    void setWindowScale (float scale);
    void toggleAdvanced();

private:
    // Painting helpers (EditorPainting.cpp)
    void paintPageArt (juce::Graphics&);
    void paintModDecoration (juce::Graphics&);
    void paintLibraryBackdrop (juce::Graphics&);
    void paintCabCards (juce::Graphics&);
    void paintPedalLeds (juce::Graphics&);
    void paintSettingsCards (juce::Graphics&);
    void paintLowerPanel (juce::Graphics&);
    void paintHeaderAndFooter (juce::Graphics&);
    void paintMeters (juce::Graphics&);
    void paintLibraryDetail (juce::Graphics&);

public:
    // The parts of the canvas that change on their own at the timer's pace (level meters, pedal
    // LEDs), in canvas units; empty on pages without them. The timer repaints just these, so the
    // scaled artwork around them is not drawn again 30 times a second.
    juce::RectangleList<int> liveAreas() const;
    void repaintMeters();    // input and output pages: the two level meters
    void repaintPedalLeds(); // FX page: the four LEDs

private:
    // Library browser helpers (PresetBrowser.cpp)
public:
    // "Save" and "Import Preset": open the file chooser, whose result goes to exportPresetTo or
    // importPresetFrom (which tests call directly, without a dialog).
    void saveCurrentSound();
    void importArtistPreset();
    bool exportPresetTo (const juce::File& file);
    bool importPresetFrom (const juce::File& file);
    // The new-playlist dialog's "Create".
    bool createPlaylistNamed (const juce::String& name);
    // The row menu: "Add to playlist" with the playlists holding the preset ticked, and its choice.
    juce::PopupMenu playlistMenu (const juce::String& presetId);
    void playlistMenuChosen (int result, const juce::String& presetId);
    // Shows a message box; replaceable so tests read what a user would be told.
    static void openMessageBox (juce::MessageBoxIconType, const juce::String& title, const juce::String& message);
    std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)> showAlert {
        &FenwaEditor::openMessageBox
    };
    // Asks to go on with "Replace" or "Cancel" and calls onReplace only for the first; replaceable
    // as showAlert is.
    static void openReplaceQuestion (const juce::String& title, const juce::String& message, std::function<void()> onReplace);
    std::function<void (const juce::String& title, const juce::String& message, std::function<void()> onReplace)> askToReplace {
        &FenwaEditor::openReplaceQuestion
    };
    // The Save dialog's choice: exported at once, or after a question when the preset extension
    // the name gets leads to a file that is already there.
    void saveToChosenFile (const juce::File& chosen);

private:
    void alertWithLastError (const juce::String& title);
    void showLibraryOutcome (bool changed, const juce::String& title);
    // The list after rows changed: its first row selected, "Load Preset" and the detail panel following.
    void showNewRows();
    fenwa::LibraryIndex libraryIndex;

    // Tone Prompt helpers (TonePrompt.cpp)
public:
    // "Clear", an example description and a changed collection, each leaving chips, rows and status
    // in step with what will be searched.
    void clearPrompt();
    void useExample (const juce::String& description);
    void collectionChanged();
    // The work of the search thread, by default ToneSearch::search. It gets only copies, never the
    // editor. Tests replace it to hold a search back or make it fail.
    using SearchTask = std::function<fenwa::SearchResult (const fenwa::ToneSearch&, const juce::String& text,
                                                          const juce::String& collection,
                                                          const juce::StringArray& favorites,
                                                          const juce::StringArray& chips)>;
    SearchTask searchTask;
    // Waits for the searches of closed editors; they end by themselves, so this is for tests and exit.
    static void finishRetiredSearches();

private:
    // The chip buttons show selectedChips.
    void showChipStates();
    // Hands a running search to a process-wide keeper, so closing the editor waits for nothing.
    void retireSearch();
    juce::String searchedCollection { "Installed" };

public:
    FenwaProcessor& processorRef;
    FenwaLook look;
    juce::Component content;
    juce::TooltipWindow tooltipWindow { this, 600 };
    std::vector<std::unique_ptr<juce::Component>> widgets;
    fenwa::ArtworkSet art;
    std::shared_ptr<const fenwa::ArtworkSet> artRequest;
    bool artLoaded = false;
    std::shared_ptr<fenwa::ToneSearch> toneSearch;
    std::future<fenwa::SearchResult> searchFuture;
    std::thread searchThread;
    fenwa::SearchResult searchResult;
    juce::TextEditor descriptionEditor { "Tone description" };
    juce::ListBox presetList { "Presets", this };
    juce::Label statusLabel;
    juce::TextButton presetButton;
    juce::TextButton findButton { "Find Presets" };
    juce::TextButton loadButton { "Load Preset" };
    juce::Label countLabel { "Description character count" };
    juce::ComboBox collectionBox { "Search collection" };
    juce::StringArray selectedChips;
    juce::String libraryQuery;
    bool resultsShown = false;
    bool searchPending = false;
    double searchDeadlineMs = 0.0;
    std::vector<int> rows;
    int selectedRow = -1;
    int page = EditorPage::amp;
    int fxSection = 1;
    int lastEnginePage = EditorPage::amp;
    int visibleResults = 5;
    juce::String categoryFilter { "All" };
    juce::String libraryView { "Presets" };
    std::uint64_t generation = 0;
    std::uint64_t runningGeneration = 0;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<TunerPanel> tuner;
    std::unique_ptr<juce::Component> advanced;
    std::unique_ptr<fenwa::commerce::CommercePanel> commercePanel;
    bool updateNotified = false;
    double tapIntervals[4] {};
    double lastTapMs = -1.0;
    int tapWriteIndex = 0;
    int tapCount = 0;
    juce::String shownPresetName;
    int shownAmpVariant = -1;
    // The heart's and the Tuner button's toggle states as showButtonStates last gave them; empty
    // after a build, whose new buttons have not had them yet.
    std::optional<std::pair<bool, bool>> shownButtonStates;
    float fxStates[4] { -1.0f, -1.0f, -1.0f, -1.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FenwaEditor)
};
