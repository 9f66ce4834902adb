// The list model of the presets and Tone Prompt pages, the library filter, playlists, favourites,
// loading, and the "Save" / "Import Preset" file choosers.
#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
#include "core/PresetRecord.h"
#include "editor/LibraryText.h"

namespace
{
// The hearts are drawn in the row's heart column: the outline for a preset outside the favourites,
// the filled one for a favourite.
const juce::String heartOutline = juce::String::charToString ((juce::juce_wchar) 0x2661);
const juce::String heartFilled = juce::String::charToString ((juce::juce_wchar) 0x2665);

// Fill of the selected row, inset 4 units at the sides and 2 at the top and bottom.
const juce::Colour selectedRowColour { 0xFFE7D5BF };
// A click at x up to 47 within a row toggles the favourite. The heart itself is drawn from x 17 to
// 42.
constexpr int heartColumn = 47;
// A click within 48 units of the row's right edge opens the playlist menu. This area covers the
// "..." that is drawn 10 to 40 units in from that edge.
constexpr int menuColumn = 48;

// The library row's tag chips, from x 432 up to the designer column.
void paintTagChips (juce::Graphics& g, const juce::var& tags)
{
    const auto chipFont = fenwa::font (12.0f);
    g.setFont (chipFont);
    // Each chip is its text width plus 18 wide, and the next chip starts 5 units after it: a tag
    // 40 wide takes 432 to 490, and the next starts at 495. The first chip that would reach x 739
    // ends the row, so later tags stay hidden even when they are shorter.
    int x = 432;
    if (const auto* list = tags.getArray())
        for (const auto& tag : *list)
        {
            const auto text = tag.toString();
            const int tw = (int) chipFont.getStringWidthFloat (text);
            if (x + tw + 18 >= 739)
                break;
            const juce::Rectangle<int> chip (x, 6, tw + 18, 23);
            g.setColour (fenwa::border.withAlpha (0.25f));
            g.fillRoundedRectangle (chip.toFloat(), 11.0f);
            g.setColour (fenwa::muted);
            g.drawText (text, chip, juce::Justification::centred, true);
            x += tw + 23;
        }
}

// The result row's chips: the category, then tags not yet shown (ignoring case) without a "/".
void paintResultChips (juce::Graphics& g, const juce::var& p, int width)
{
    // The category always comes first. A tag equal, in any case, to the category or to an earlier
    // tag is not repeated.
    juce::StringArray chips { p["category"].toString() };
    if (const auto* tags = p["tags"].getArray())
        for (const auto& tag : *tags)
        {
            const auto text = tag.toString();
            if (! chips.contains (text, true) && ! text.contains ("/"))
                chips.add (text);
        }

    const auto chipFont = fenwa::font (13.0f);
    g.setFont (chipFont);
    float x = 102.0f;
    // At most three chips are drawn. Each is its text width plus 32 but never under 72, so a word
    // 30 wide still gets a 72-wide chip. The first chip that would end closer than 14 units to the
    // right edge stops the rest.
    for (int k = 0; k < juce::jmin (3, chips.size()); ++k)
    {
        const float w = juce::jmax (chipFont.getStringWidthFloat (chips[k]) + 32.0f, 72.0f);
        if (x + w > (float) width - 14.0f)
            break;
        g.setColour (fenwa::border.withAlpha (0.24f));
        g.fillRoundedRectangle (x, 37.0f, w, 21.0f, 10.0f);
        g.setColour (fenwa::muted);
        g.drawText (chips[k], juce::Rectangle<int> ((int) x + 6, 37, (int) w - 12, 21), juce::Justification::centred, true);
        x += w + 6.0f;
    }
}
} // namespace

int FenwaEditor::getNumRows() { return (int) rows.size(); }

void FenwaEditor::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Both the row number and the record index it maps to are bounds-checked; nothing is drawn if
    // either is out of range.
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
        return;
    const auto* records = processorRef.presets.getArray();
    const int index = rows[(size_t) rowNumber];
    if (records == nullptr || index < 0 || index >= records->size())
        return;
    const auto& p = records->getReference (index);
    // The Tone Prompt page draws search results; every other page uses the library row layout.
    const bool results = page == EditorPage::tonePrompt;

    if (rowIsSelected)
    {
        g.setColour (selectedRowColour);
        g.fillRoundedRectangle (4.0f, 2.0f, (float) width - 8.0f, (float) height - 4.0f, 8.0f);
    }

    g.setColour (fenwa::ink);
    g.setFont (fenwa::font (results ? 20.0f : 15.0f));
    g.drawText (p["name"].toString(), results ? juce::Rectangle<int> (102, 2, width - 122, 32) : juce::Rectangle<int> (58, 2, 258, 32),
                juce::Justification::left, true);
    g.setColour (fenwa::muted);
    g.setFont (fenwa::font (15.0f));

    // Library rows show the name, category, designer ("You" when the record has none), heart, the
    // "..." menu mark and tag chips, each in a fixed column.
    if (! results)
    {
        g.setFont (fenwa::font (14.0f));
        g.drawText (p["category"].toString(), juce::Rectangle<int> (328, 2, 100, 32), juce::Justification::left, true);
        const auto designer = p["designer"].toString();
        g.drawText (designer.isEmpty() ? juce::String ("You") : designer, juce::Rectangle<int> (754, 2, 96, 32),
                    juce::Justification::left, true);

        // Favourite state is read from the processor's list on every paint, so a toggle shows
        // after the next repaint.
        const bool favourite = processorRef.favorites.contains (p["id"].toString());
        g.setColour (favourite ? fenwa::copper : fenwa::muted);
        g.setFont (fenwa::font (21.0f));
        g.drawText (favourite ? heartFilled : heartOutline, juce::Rectangle<int> (17, 1, 25, 32), juce::Justification::centred, true);
        g.drawText ("...", juce::Rectangle<int> (width - 40, 1, 30, 30), juce::Justification::centred, true);
        paintTagChips (g, p["tags"]);
    }
    else
    {
        {
            // The saved state restores the clip once the thumbnail is drawn, so the chips and
            // reasons are not cut to its rounded shape.
            const juce::Graphics::ScopedSaveState saved (g);
            juce::Path thumbnail;
            thumbnail.addRoundedRectangle (14.0f, 9.0f, 72.0f, 68.0f, 7.0f);
            g.reduceClipRegion (thumbnail);
            // visualVariant is clamped to 0..2, so the art variant passed is 1, 2 or 3 whatever
            // the record holds.
            drawArt (g, 1 + juce::jlimit (0, 2, (int) p["visualVariant"]), { 955, 250, 330, 320 }, { 14.0f, 9.0f, 72.0f, 68.0f });
        }
        paintResultChips (g, p, width);

        // Result rows line up with searchResult.items by row number. A row without a matching item
        // shows no reasons.
        if (rowNumber < (int) searchResult.items.size())
        {
            juce::StringArray reasons;
            const auto& itemReasons = searchResult.items[(size_t) rowNumber].reasons;
            // Up to three reasons are shown, with " profile" removed: "Bright profile" shows as
            // "Bright".
            for (int k = 0; k < juce::jmin (3, itemReasons.size()); ++k)
                reasons.add (itemReasons[k].replace (" profile", ""));
            g.setColour (fenwa::muted);
            g.setFont (fenwa::font (13.0f));
            g.drawText (reasons.joinIntoString ("  /  "), juce::Rectangle<int> (102, 62, width - 122, 18), juce::Justification::left, true);
        }
    }

    g.setColour (fenwa::border.withAlpha (0.25f));
    g.drawHorizontalLine (height - 1, 15.0f, (float) width - 15.0f);
}

void FenwaEditor::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // Heart and menu clicks exist only on the library page.
    if (page != EditorPage::presets || row < 0 || row >= (int) rows.size())
        return;
    const auto id = processorRef.presets[rows[(size_t) row]]["id"].toString();
    const int x = event.x; // within the row

    if (x <= heartColumn)
    {
        // The outcome is shown whether or not the toggle went through; showLibraryOutcome decides
        // which alert, if any, appears.
        showLibraryOutcome (processorRef.toggleFavorite (id), "Favorites");
        // A shorter Favorites list would delete row components while this click is still on one.
        if (libraryView == "Favorites")
            later ([] (FenwaEditor& editor) { editor.filterLibrary(); });
        presetList.repaint();
        return;
    }

    // The menu also opens on a popup-menu click or a Ctrl-click anywhere in the row.
    if (x > presetList.getWidth() - menuColumn || event.mods.isPopupMenu() || event.mods.isCtrlDown())
    {
        const auto screen = event.getScreenPosition();
        // The menu is anchored on a 16-unit square centred on the click. The callback holds a
        // SafePointer because the editor may be gone when the menu closes, and it keeps the id by
        // value.
        playlistMenu (id).showMenuAsync (juce::PopupMenu::Options()
                                             .withTargetComponent (&presetList)
                                             .withTargetScreenArea ({ screen.x - 8, screen.y - 8, 16, 16 })
                                             .withParentComponent (this)
                                             .withMinimumWidth (180),
                                         [safe = juce::Component::SafePointer<FenwaEditor> (this), id] (int result) {
                                             if (auto* editor = safe.getComponent())
                                                 editor->playlistMenuChosen (result, id);
                                         });
    }
}

juce::PopupMenu FenwaEditor::playlistMenu (const juce::String& presetId)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addSectionHeader ("Add to playlist");
    if (const auto* playlists = processorRef.playlists.getArray())
        for (int j = 0; j < playlists->size(); ++j)
        {
            const auto& playlist = playlists->getReference (j);
            const auto* ids = playlist["ids"].getArray();
            // Item ids are the playlist index plus 1, because a result of 0 means the menu closed
            // without a choice. A playlist that already holds the preset is ticked.
            menu.addItem (j + 1, playlist["name"].toString(), true, ids != nullptr && ids->contains (presetId));
        }
    return menu;
}

void FenwaEditor::playlistMenuChosen (int result, const juce::String& presetId)
{
    // A result of 0 or below means nothing was chosen.
    if (result <= 0)
        return;
    // Subtracting 1 turns the item id back into the playlist index.
    showLibraryOutcome (processorRef.togglePlaylistPreset (result - 1, presetId), "Playlist");
    // A playlist view is refiltered because that playlist's contents may have changed.
    if (libraryView.startsWith ("playlist:"))
        filterLibrary();
}

void FenwaEditor::selectedRowsChanged (int lastRowSelected)
{
    selectedRow = lastRowSelected;
    const bool valid = selectedRow >= 0 && selectedRow < (int) rows.size();
    // On the Tone Prompt page, Load stays disabled until results are shown, even when a row is
    // selected.
    loadButton.setEnabled (valid && (page != EditorPage::tonePrompt || resultsShown));
    repaint();
}

void FenwaEditor::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The row is recorded at once; only the load itself is deferred.
    selectedRow = row;
    // Loading lands on the amp page, which must not happen under the row that is being clicked.
    later ([] (FenwaEditor& editor) { editor.loadSelected(); });
}

void FenwaEditor::returnKeyPressed (int lastRowSelected)
{
    selectedRow = lastRowSelected;
    // Return loads at once, unlike a double click.
    loadSelected();
}

void FenwaEditor::filterLibrary()
{
    fenwa::LibraryFilter filter;
    filter.view = libraryView;
    filter.category = categoryFilter;
    filter.query = descriptionEditor.getText();
    filter.favorites = processorRef.favorites;
    filter.playlists = processorRef.playlists;
    // filterPresets uses this only for the Recently Used view, which lists just the current
    // preset.
    filter.currentIndex = processorRef.presetIndex.load();
    rows = fenwa::filterPresets (processorRef.presets, filter, libraryIndex);

    // A library that is not an array counts as 0. With 12 of 240 records passing, the label reads
    // "12 / 240 presets" followed by the hint.
    const int total = processorRef.presets.isArray() ? processorRef.presets.size() : 0;
    statusLabel.setText (juce::String ((int) rows.size()) + " / " + juce::String (total)
                             + " presets " + juce::String::charToString ((juce::juce_wchar) 0x2014)
                             + " select to inspect, Load to hear",
                         juce::dontSendNotification);

    showNewRows();
}

void FenwaEditor::showNewRows()
{
    presetList.updateContent();
    // After each refilter the first row is selected, or no row when nothing passes.
    selectedRow = rows.empty() ? -1 : 0;
    if (selectedRow < 0)
        presetList.deselectAllRows();
    else
        presetList.selectRow (selectedRow, false, true);
    selectedRowsChanged (selectedRow); // selectRow stays quiet when the row was selected already
}

void FenwaEditor::loadSelected()
{
    if (page == EditorPage::tonePrompt)
    {
        if (! resultsShown)
            return;
        // A result whose record at that index now has a different id or revision is not loaded;
        // the search is dropped instead.
        if (selectedRow >= 0 && selectedRow < (int) searchResult.items.size()
            && ! fenwa::stillMatches (processorRef.presets, searchResult.items[(size_t) selectedRow]))
        {
            invalidateSearch();
            statusLabel.setText ("This preset changed. Search again before loading.", juce::dontSendNotification);
            return;
        }
    }

    // A selection outside rows, including no selection, loads nothing.
    if (selectedRow < 0 || selectedRow >= (int) rows.size())
        return;
    // The amp page opens only when the processor reports that the load succeeded.
    if (processorRef.loadPreset (rows[(size_t) selectedRow]))
        show (EditorPage::amp);
}

void FenwaEditor::createPlaylist()
{
    // The editor caps playlists at eight before it asks for a name.
    if (processorRef.playlists.size() >= 8)
    {
        showAlert (juce::MessageBoxIconType::InfoIcon, "Playlists", "You can keep up to 8 playlists.");
        return;
    }

    // The window is created with new. The final true passed to enterModalState makes it delete
    // itself when it is dismissed.
    auto* window = new juce::AlertWindow ("New playlist", "Give this collection a name.", juce::MessageBoxIconType::NoIcon);
    window->setLookAndFeel (&fenwa::alertLook()); // before its field and buttons are sized
    window->addTextEditor ("name", {}, {}, false);
    if (auto* field = window->getTextEditor ("name"))
    {
        field->setTextToShowWhenEmpty ("Playlist name", fenwa::muted);
        // The alert puts its buttons first in the focus order, so the window would hand the keyboard
        // to "Create" and the typing would be lost: the field goes first whenever the window takes it.
        field->setExplicitFocusOrder (1);
    }
    // Create returns 1 and Cancel returns 0; only 1 goes on to createPlaylistNamed.
    window->addButton ("Create", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Both pointers are checked in the callback, because either the editor or the window may be
    // gone by then.
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = juce::Component::SafePointer<FenwaEditor> (this), safeWindow] (int result) {
                                     auto* editor = safe.getComponent();
                                     if (editor == nullptr || safeWindow == nullptr || result != 1)
                                         return;
                                     editor->createPlaylistNamed (safeWindow->getTextEditorContents ("name"));
                                 }),
                             true);
}

bool FenwaEditor::createPlaylistNamed (const juce::String& name)
{
    // Success or failure is reported first; only then does a created playlist become the view.
    const bool created = processorRef.createPlaylist (name);
    showLibraryOutcome (created, "Playlist");
    if (! created)
        return false;
    // The view is set to the last playlist index (for example "playlist:2" when there are three
    // playlists), and the presets page is shown.
    libraryView = "playlist:" + juce::String (processorRef.playlists.size() - 1);
    show (EditorPage::presets);
    return true;
}

void FenwaEditor::alertWithLastError (const juce::String& title)
{
    showAlert (juce::MessageBoxIconType::WarningIcon, title, fenwa::lastErrorOf (processorRef));
}

// lastError holds a favourite or playlist change's own message: why it failed, or, when it went
// through over a library file that could not be read, where that file was kept.
void FenwaEditor::showLibraryOutcome (bool changed, const juce::String& title)
{
    const auto message = fenwa::lastErrorOf (processorRef);
    // A failure always shows a warning, even with an empty message. A success shows an alert only
    // when there is a message to give.
    if (! changed)
        showAlert (juce::MessageBoxIconType::WarningIcon, title, message);
    else if (message.isNotEmpty())
        showAlert (juce::MessageBoxIconType::InfoIcon, title, message);
}

void FenwaEditor::saveCurrentSound()
{
    // The suggested file is built from the current preset name, with both the Documents and home
    // folders passed to proposedPresetFile.
    const auto name = fenwa::presetNameOf (processorRef);
    const auto proposed = fenwa::proposedPresetFile (name, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                     juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // The chooser is kept in a member so that it outlives this call while the async dialog is
    // open.
    fileChooser = std::make_unique<juce::FileChooser> ("Save Fenwa preset", proposed, "*.json", true, false, nullptr);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe = juce::Component::SafePointer<FenwaEditor> (this)] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // An empty File means the dialog was cancelled. The save itself
                                  // is deferred with later.
                                  if (auto* editor = safe.getComponent(); editor != nullptr && file != juce::File())
                                      editor->later ([file] (FenwaEditor& e) { e.saveToChosenFile (file); });
                              });
}

// The chooser warns only about the name as typed: the file that the preset extension leads to is
// asked about here, so no preset file is replaced unasked.
void FenwaEditor::saveToChosenFile (const juce::File& chosen)
{
    const auto target = fenwa::presetFileForChoice (chosen);
    // The chooser has already asked about the chosen name, so the file is written at once when
    // that name is the file written, or when the file it leads to does not exist yet. Typing
    // "Clean" writes "Clean.fenwa.json", and only an existing "Clean.fenwa.json" brings up the
    // question.
    if (target == chosen || ! target.exists())
    {
        exportPresetTo (chosen);
        return;
    }

    // The replace callback checks the editor again, since the question may outlive it.
    askToReplace ("Fenwa preset",
                  "\"" + target.getFileName() + "\" already exists in " + target.getParentDirectory().getFullPathName()
                      + ". Replace it?",
                  [safe = juce::Component::SafePointer<FenwaEditor> (this), target] {
                      if (auto* editor = safe.getComponent())
                          editor->exportPresetTo (target);
                  });
}

void FenwaEditor::openReplaceQuestion (const juce::String& title, const juce::String& message, std::function<void()> onReplace)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, "Replace", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([onReplace = std::move (onReplace)] (int result) {
                                            // A result of 1 is the Replace button; Cancel or
                                            // closing the box does nothing.
                                            if (result == 1)
                                                onReplace();
                                        }));
}

void FenwaEditor::importArtistPreset()
{
    // No start folder is given, so the chooser opens at its default location.
    fileChooser = std::make_unique<juce::FileChooser> ("Import Fenwa preset", juce::File(), "*.json", true, false, nullptr);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::Component::SafePointer<FenwaEditor> (this)] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // As with saving, a cancelled dialog gives an empty File, and
                                  // the import runs later, outside the chooser's callback.
                                  if (auto* editor = safe.getComponent(); editor != nullptr && file != juce::File())
                                      editor->later ([file] (FenwaEditor& e) { e.importPresetFrom (file); });
                              });
}

// A name typed without ".json" is written with ".fenwa.json", or the import dialog would not list it.
bool FenwaEditor::exportPresetTo (const juce::File& chosen)
{
    // Both the direct path and the confirmed path of saveToChosenFile come through here, so the
    // extension rule is applied once, to whichever file was picked.
    if (! processorRef.savePreset (fenwa::presetFileForChoice (chosen)))
    {
        alertWithLastError ("Fenwa preset");
        return false;
    }
    ++generation; // a running search was over the old library
    // toneSearch is rebuilt over the processor's updated presets, so later searches include the
    // saved preset.
    toneSearch = std::make_shared<fenwa::ToneSearch> (processorRef.presets);
    show (EditorPage::presets);
    return true;
}

bool FenwaEditor::importPresetFrom (const juce::File& file)
{
    if (! processorRef.importPreset (file, true))
    {
        alertWithLastError ("Fenwa preset");
        return false;
    }
    // As after a save, the running search is marked stale and the search is rebuilt over the new
    // library.
    ++generation;
    toneSearch = std::make_shared<fenwa::ToneSearch> (processorRef.presets);
    // The library then opens on Artist Presets, with no category or query narrowing it.
    libraryView = "Artist Presets";
    categoryFilter = "All";
    libraryQuery.clear();
    show (EditorPage::presets);
    return true;
}

void FenwaEditor::openMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    // The box is asynchronous and has no callback. Message boxes take their look from the default
    // look, not from this editor.
    juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}
