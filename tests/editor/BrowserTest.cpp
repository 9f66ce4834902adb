// The library browser: its filter as a table, the list model as the list box drives it (clicks,
// double clicks, the return key), favourites and playlists through the library store, loading
// with the revision check, and saving and importing through the real files (the file choosers'
// callbacks are called directly: no dialog opens).
#include "editor/LibraryFilter.h"
#include "tests/editor/PageRig.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using fenwa::test::PageRig;

namespace
{
// Builds one preset with the fields the filter reads. Name and description are read as UTF-8 so
// non-ASCII test text survives. tags is parsed from JSON text into an array.
juce::var record (const char* id, const char* name, const char* category, const char* source, bool artist,
                  const char* tags, const char* description = "A sound.", const char* bank = "Bank")
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("id", id);
    o->setProperty ("name", juce::String::fromUTF8 (name));
    o->setProperty ("category", category);
    o->setProperty ("source", source);
    o->setProperty ("artistCollection", artist);
    o->setProperty ("description", juce::String::fromUTF8 (description));
    o->setProperty ("bank", bank);
    o->setProperty ("tags", juce::JSON::parse (juce::String::fromUTF8 (tags)));
    return juce::var (o);
}

// Ids a..g; the names sort as f, c, d, g, b, a, e (code points: capitals, then small letters, then Č).
juce::var library()
{
    juce::Array<juce::var> presets;
    presets.add (record ("a", "alpine Clean", "Clean", "Factory", false, R"(["clean", "glassy"])"));
    // b has an empty tag list and no "clean" anywhere, so the "[]" query finds b alone.
    presets.add (record ("b", "Zebra Drive", "Drive", "Factory", false, "[]", "Dirty and loud."));
    presets.add (record ("c", "Mine", "Clean", "User", false, R"(["warm"])", "My own clean"));
    // d is a User record in the artist collection, which keeps it out of My Presets.
    presets.add (record ("d", "Signed", "Lead", "User", true, R"(["lead"])", "From an artist."));
    presets.add (record ("e", u8"Čista Šuma", "Ambient", "Factory", false, R"(["ambient"])", u8"Чисти звук"));
    // f has an empty description, and its bank is "Clean Bank". The "CLEAN Bank" query finds it
    // through the bank.
    presets.add (record ("f", "Brown Crunch", "Crunch", "Factory", false, R"(["crunchy", "clean"])", "", "Clean Bank"));
    presets.add (record ("g", "Tagged", "Drive", "Factory", false, R"(["clean"])", "Only tagged."));
    return juce::var (presets);
}

// Turns the row indices that filterPresets returns into ids, in display order.
juce::StringArray idsOf (const juce::var& presets, const std::vector<int>& rows)
{
    juce::StringArray ids;
    for (int i : rows)
        ids.add (presets[i]["id"].toString());
    return ids;
}

// A click or double click on a list row at x within the row, as the list box reports it.
juce::MouseEvent rowEvent (juce::Component& row, float x, juce::ModifierKeys mods = {})
{
    // Uses the desktop's main mouse source and the current time for both the down time and the
    // event time, at y 10 inside the row. The tests pick the heart column or the rest of the row
    // by x alone.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, { x, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, now, { x, 10.0f }, now, 1,
                             false);
}

// Returns the first displayed row whose preset has this name, or -1 if no such row is shown.
int rowOf (const FenwaEditor& e, const juce::String& name, const FenwaProcessor& p)
{
    for (size_t r = 0; r < e.rows.size(); ++r)
        if (p.presets[e.rows[r]]["name"].toString() == name)
            return (int) r;
    return -1;
}

// Records every alert in place of the editor's showAlert, so no dialog opens. The lambda captures
// this, so the Alerts object must outlive any alert the editor raises.
struct Alerts
{
    juce::StringArray titles, messages;
    void attach (FenwaEditor& e)
    {
        e.showAlert = [this] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) {
            titles.add (title);
            messages.add (message);
        };
    }
};
} // namespace

TEST (LibraryFilter, CollectionCategoryAndQueryAsATable)
{
    const auto presets = library();
    // Playlist 0 lists c, e, b, yet its rows follow the name order: the case expects c, b, e.
    juce::var playlists = juce::JSON::parse (R"([{"name": "Gig", "ids": ["c", "e", "b"]}, {"name": "Empty", "ids": []}])");
    struct Case
    {
        const char* view;
        const char* category;
        const char* query;
        const char* ids; // in display order
    };
    const Case cases[] = {
        { "Presets", "All", "", "f,c,d,g,b,a,e" },
        { "Sound Banks", "All", "", "f,c,d,g,b,a,e" },
        { "Presets", "Clean", "", "c,a" },
        { "Presets", "clean", "", "" },            // the category is compared exactly
        { "My Presets", "All", "", "c" },          // an artist's user record is not "mine"
        { "Artist Presets", "All", "", "d" },
        { "Favorites", "All", "", "a,e" },
        { "Favorites", "Clean", "", "a" },         // the category narrows Favorites too
        { "Recently Used", "All", "", "f" },
        { "playlist:0", "All", "", "c,b,e" },
        { "playlist:0", "Clean", "", "c" },        // ... and playlists
        { "playlist:1", "All", "", "" },
        { "playlist:7", "All", "", "" },           // no such playlist
        { "Presets", "All", "clean", "f,c,g,a" },  // name, description, bank and tags
        { "Presets", "All", "clean ", "f,c,a" },   // a blank follows name, description and bank, not a tag
        { "Presets", "All", "CLEAN Bank", "f,c" }, // folded on both sides
        { "Presets", "All", "[", "f,c,d,g,b,a,e" }, // every tag list is JSON text with brackets
        { "Presets", "All", "[]", "b" },
        { "Presets", "All", "cista", "e" },        // diacritics folded in the record
        { "Presets", "All", u8"ČISTI", "e" },      // ... and in the query, matching a Cyrillic description
        { "Presets", "All", "zzz", "" },
        { "My Presets", "Clean", "own", "c" },
        { "Artist Presets", "All", "clean", "" },
    };
    for (const auto& c : cases)
    {
        fenwa::LibraryFilter filter;
        filter.view = c.view;
        filter.category = c.category;
        filter.query = juce::String::fromUTF8 (c.query);
        // "nothing" matches no record and is skipped. The list has e before a, but Favorites shows
        // a, e in name order.
        filter.favorites = { "e", "a", "nothing" };
        filter.playlists = playlists;
        // Index 5 is record f, the one entry the Recently Used case expects.
        filter.currentIndex = 5;
        // Each case gets a fresh index, so no case reuses another's indexing.
        fenwa::LibraryIndex index;
        EXPECT_EQ (idsOf (presets, fenwa::filterPresets (presets, filter, index)).joinIntoString (","), c.ids)
            << c.view << " / " << c.category << " / '" << c.query << "'";
    }
}

// Tags are searched by their own letters, folded like the query: a Latin tag with diacritics and
// a Cyrillic one, each found by every form a user may type.
TEST (LibraryFilter, NonAsciiTagsAreFoundByTheirLettersAsATable)
{
    juce::Array<juce::var> list;
    // h has a Latin tag with a diacritic and a Cyrillic tag. i has the one-letter tag "u".
    list.add (record ("h", "Plain", "Clean", "User", false, u8R"(["čist", "топао"])"));
    list.add (record ("i", "Other", "Clean", "User", false, R"(["dry", "u"])"));
    const juce::var presets (list);
    const std::pair<const char*, const char*> cases[] = {
        { u8"čist", "h" },   { "cist", "h" },      { u8"ČIST", "h" },   { u8"чист", "h" },
        { u8"топао", "h" },  { "topao", "h" },     { u8"ТОПАО", "h" },  { "\"cist\"", "h" },
        { "u010d", "" },     { "\\u", "" },        { "\"u\"", "i" },    { "dry", "i" },
    };
    for (const auto& [query, ids] : cases)
    {
        fenwa::LibraryFilter filter;
        filter.query = juce::String::fromUTF8 (query);
        fenwa::LibraryIndex index;
        EXPECT_EQ (idsOf (presets, fenwa::filterPresets (presets, filter, index)).joinIntoString (",").toStdString(), ids)
            << query;
    }
}

TEST (LibraryFilter, RecentlyUsedIsEmptyWithoutACurrentPresetAndTheIndexFollowsANewArray)
{
    auto presets = library();
    fenwa::LibraryIndex index;
    fenwa::LibraryFilter filter;
    filter.view = "Recently Used";
    // The filter's current index is left unset here, and the view must come out empty.
    EXPECT_TRUE (fenwa::filterPresets (presets, filter, index).empty());

    // A new array (the processor replaces its array) is indexed again.
    filter.view = "Presets";
    filter.query = "newest";
    // This first call indexes the seven records, none of which contains "newest".
    EXPECT_TRUE (fenwa::filterPresets (presets, filter, index).empty());
    auto grown = presets.clone();
    grown.append (record ("g", "Newest", "Clean", "User", false, "[]"));
    // The clone is a new array with an eighth record at index 7. The same index object must notice
    // the new array and find that record.
    EXPECT_EQ (fenwa::filterPresets (grown, filter, index), std::vector<int> { 7 });
}

TEST (LibraryFilter, AMissingRevisionIsTheFirstOnBothSides)
{
    auto presets = juce::var (juce::Array<juce::var> { fenwa::test::presetRecord ("Unrevised", "a"),
                                                       fenwa::test::presetRecord ("Revised", "b") });
    // With presetRevision removed, presetRevision() reads the record as revision 1.
    presets[0].getDynamicObject()->removeProperty ("presetRevision");
    EXPECT_EQ (fenwa::presetRevision (presets[0]), 1);

    // The ranking reads it the same way, so its items pass the load check.
    fenwa::ToneSearch search (presets);
    const auto result = search.search ("clean", "Installed", {}, {}, {});
    ASSERT_EQ (result.items.size(), 2u);
    // The ranking stores the same revision 1 for the unrevised record, so stillMatches accepts
    // both items.
    for (const auto& item : result.items)
        EXPECT_TRUE (fenwa::stillMatches (presets, item)) << item.name;

    auto item = result.items[0];
    const int index = item.index;
    // stillMatches compares the stored revision with the item's, so raising it to 2 rejects the
    // item until item.revision is 2 as well.
    presets[index].getDynamicObject()->setProperty ("presetRevision", 2);
    EXPECT_FALSE (fenwa::stillMatches (presets, item)) << "a new revision";
    item.revision = 2;
    EXPECT_TRUE (fenwa::stillMatches (presets, item));
    item.id = "c";
    EXPECT_FALSE (fenwa::stillMatches (presets, item)) << "another preset at the index";
    item = result.items[0];
    // There are two presets, so index 2 is past the end and must be rejected without a read.
    item.index = 2;
    EXPECT_FALSE (fenwa::stillMatches (presets, item)) << "past the end";
}

TEST (PresetBrowser, StatusLineSelectionAndLoadButtonFollowTheFilter)
{
    PageRig rig;
    auto& e = *rig.editor;
    rig.show (EditorPage::presets);
    const int total = rig.processor.presets.size();
    // The bundled library has at least 84 presets, and all of them show when there is no filter.
    ASSERT_GE (total, 84);
    EXPECT_EQ ((int) e.rows.size(), total);
    EXPECT_EQ (e.statusLabel.getText(), juce::String (total) + " / " + juce::String (total)
                                            + juce::String::fromUTF8 (u8" presets — select to inspect, Load to hear"));
    EXPECT_EQ (e.selectedRow, 0);
    EXPECT_TRUE (e.presetList.isRowSelected (0));
    EXPECT_TRUE (e.loadButton.isEnabled());
    // Rows run in non-decreasing name order, as String::compare judges it.
    for (size_t r = 1; r < e.rows.size(); ++r)
        EXPECT_LE (rig.processor.presets[e.rows[r - 1]]["name"].toString().compare (rig.processor.presets[e.rows[r]]["name"].toString()), 0);

    // Typing into the box filters (its change arrives as a message).
    e.descriptionEditor.setText ("no preset is called this", true);
    // settle delivers the queued change message, and the filter reruns with the new query.
    rig.settle();
    EXPECT_EQ (e.libraryQuery, "no preset is called this");
    EXPECT_TRUE (e.rows.empty());
    EXPECT_EQ (e.selectedRow, -1);
    EXPECT_FALSE (e.loadButton.isEnabled());
    EXPECT_TRUE (e.statusLabel.getText().startsWith ("0 / " + juce::String (total) + " presets"));

    // The query survives a rebuild; a category click narrows after the click.
    e.descriptionEditor.setText ("", true);
    rig.settle();
    // Clicking "Lead" switches the category; the cleared query then leaves only the category
    // narrowing the rows.
    ASSERT_TRUE (rig.click ("Lead"));
    EXPECT_EQ (e.categoryFilter, "Lead");
    ASSERT_FALSE (e.rows.empty());
    for (int i : e.rows)
        EXPECT_EQ (rig.processor.presets[i]["category"].toString(), "Lead");
}

TEST (PresetBrowser, RowsPaintTheirTextAndHearts)
{
    PageRig rig;
    auto& e = *rig.editor;
    rig.show (EditorPage::presets);
    ASSERT_FALSE (e.rows.empty());
    auto* model = e.presetList.getModel();
    // Counts pixels that are mostly opaque and dark (alpha above 128, brightness below 0.6). On a
    // transparent image these can only be drawn ink.
    const auto inkIn = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                ink += c.getAlpha() > 128 && c.getPerceivedBrightness() < 0.6f ? 1 : 0;
            }
        return ink;
    };
    // A transparent 906 by 36 image stands in for one list row.
    juce::Image row (juce::Image::ARGB, 906, 36, true);
    {
        juce::Graphics g (row);
        model->paintListBoxItem (0, g, 906, 36, true);
    }
    // The name is probed from x 58, the heart between x 17 and 42, and the menu mark near the
    // right edge from x 866.
    EXPECT_GT (inkIn (row, { 58, 2, 258, 32 }), 20) << "name";
    EXPECT_GT (inkIn (row, { 17, 1, 25, 32 }), 5) << "heart";
    EXPECT_GT (inkIn (row, { 866, 1, 30, 30 }), 2) << "menu mark";

    juce::Image outside (juce::Image::ARGB, 906, 36, true);
    {
        juce::Graphics g (outside);
        // An index equal to the row count is one past the last row.
        model->paintListBoxItem ((int) e.rows.size(), g, 906, 36, false);
    }
    EXPECT_EQ (inkIn (outside, { 0, 0, 906, 36 }), 0) << "a row past the end paints nothing";
}

TEST (PresetBrowser, HeartColumnTogglesAFavouriteThatANewProcessorReadsBack)
{
    fenwa::test::TempFolder folder;
    juce::String id;
    {
        FenwaProcessor processor (folder.folder);
        FenwaEditor e (processor);
        // A fresh folder has no favourites, so the Favorites view starts empty.
        e.libraryView = "Favorites";
        e.show (EditorPage::presets);
        EXPECT_TRUE (e.rows.empty());
        e.libraryView = "Presets";
        e.show (EditorPage::presets);
        id = processor.presets[e.rows[2]]["id"].toString();

        auto* model = e.presetList.getModel();
        // A right click in the heart column toggles the heart and opens no menu.
        model->listBoxItemClicked (2, rowEvent (e.presetList, 20.0f, juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE (processor.favorites.contains (id));
        // false means no popup menu was open to dismiss.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);

        e.libraryView = "Favorites";
        e.show (EditorPage::presets);
        ASSERT_EQ (e.rows.size(), 1u);
        // Un-favouring in the Favorites view empties it after the click has returned.
        model->listBoxItemClicked (0, rowEvent (e.presetList, 20.0f));
        EXPECT_EQ (e.rows.size(), 1u);
        // Running the dispatch loop for 30 ms delivers the deferred refresh. Before it, the row
        // count is still 1.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_TRUE (e.rows.empty());
        model->listBoxItemClicked (0, rowEvent (e.presetList, 20.0f)); // no row: nothing
        EXPECT_FALSE (processor.favorites.contains (id));

        e.libraryView = "Presets";
        e.show (EditorPage::presets);
        // x 40 still falls in the heart column, so this click favours id again. The reopened
        // processor must then read exactly id back from the folder.
        model->listBoxItemClicked (2, rowEvent (e.presetList, 40.0f));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
    FenwaProcessor reopened (folder.folder);
    EXPECT_EQ (reopened.favorites, juce::StringArray { id });
}

// A favourites file that could not be read is kept aside by the first toggle over it; the toggle
// goes through, and the user is told where the old file went.
TEST (PresetBrowser, AFavouriteToggleOverAnUnreadableFileSaysWhereItWasKept)
{
    struct Case
    {
        const char* favourites;
        const char* shown; // "title: message", joined by "|"
    };
    // The first file is readable and empty, so no alert is expected. The second is cut off
    // mid-string and cannot be parsed.
    const Case cases[] = {
        { R"({"schemaVersion": 1, "ids": []})", "" },
        { R"({"schemaVersion": 1, "ids": ["cut)", "Favorites: Favorites.json could not be read; it was kept as Favorites.json.unreadable" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.favourites);
        fenwa::test::TempFolder folder;
        FenwaProcessor processor (folder.folder);
        // The file is written after the processor is built, so the toggle meets it on disk.
        fenwa::test::writeFile (folder.folder.getChildFile ("Favorites.json"), c.favourites);
        FenwaEditor e (processor);
        juce::StringArray shown;
        e.showAlert = [&shown] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) {
            shown.add (title + ": " + message);
        };
        e.show (EditorPage::presets);
        const auto id = processor.presets[e.rows[0]]["id"].toString();

        e.presetList.getModel()->listBoxItemClicked (0, rowEvent (e.presetList, 20.0f));
        // In both cases the toggle goes through and leaves exactly this id.
        EXPECT_EQ (processor.favorites, juce::StringArray { id });
        EXPECT_EQ (shown.joinIntoString ("|"), c.shown);
    }
}

TEST (PresetBrowser, PlaylistChangesOverAnUnreadableFileSayWhereItWasKept)
{
    struct Case
    {
        const char* playlists;
        const char* created; // "title: message", joined by "|"
        const char* added;
    };
    // A broken file is moved aside at each change. The second move finds the first name taken, so
    // its file is named "Playlists.json (2).unreadable".
    const Case cases[] = {
        { R"([])", "", "" },
        { R"([{"name": "cut)", "Playlist: Playlists.json could not be read; it was kept as Playlists.json.unreadable",
          "Playlist: Playlists.json could not be read; it was kept as Playlists.json (2).unreadable" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.playlists);
        fenwa::test::TempFolder folder;
        FenwaProcessor processor (folder.folder);
        FenwaEditor e (processor);
        juce::StringArray shown;
        e.showAlert = [&shown] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) {
            shown.add (title + ": " + message);
        };

        fenwa::test::writeFile (folder.folder.getChildFile ("Playlists.json"), c.playlists);
        ASSERT_TRUE (e.createPlaylistNamed ("Riffs"));
        EXPECT_EQ (shown.joinIntoString ("|"), c.created);

        shown.clear();
        const auto id = processor.presets[0]["id"].toString();
        // The broken text is written again, so the add meets an unreadable file as well.
        fenwa::test::writeFile (folder.folder.getChildFile ("Playlists.json"), c.playlists);
        // Menu item j + 1 is playlist j, so item size() picks the last playlist, the one just
        // created.
        e.playlistMenuChosen (processor.playlists.size(), id);
        EXPECT_TRUE (processor.playlists[processor.playlists.size() - 1]["ids"].getArray()->contains (id));
        EXPECT_EQ (shown.joinIntoString ("|"), c.added);
    }
}

TEST (PresetBrowser, SavingUnderANameWhoseExtendedFileExistsAsksBeforeReplacingIt)
{
    fenwa::test::TempFolder files;
    PageRig rig;
    auto& e = *rig.editor;
    Alerts alerts;
    alerts.attach (e);
    juce::StringArray asked;
    std::function<void()> replace;
    // Records the question and keeps its Replace action rather than opening a dialog.
    e.askToReplace = [&] (const juce::String&, const juce::String& message, std::function<void()> onReplace) {
        asked.add (message);
        replace = std::move (onReplace);
    };

    const auto existing = files / "Warm Glass.fenwa.json";
    fenwa::test::writeFile (existing, "kept");

    // Typed without the extension: the chooser could not warn, so the editor asks, and Cancel keeps the file.
    e.saveToChosenFile (files / "Warm Glass");
    ASSERT_EQ (asked.size(), 1);
    EXPECT_TRUE (asked[0].contains ("Warm Glass.fenwa.json")) << asked[0];
    EXPECT_EQ (existing.loadFileAsString(), "kept");

    // Calling the stored action stands for the user choosing Replace; the file is then
    // overwritten.
    replace();
    EXPECT_NE (existing.loadFileAsString(), "kept");
    EXPECT_TRUE (alerts.messages.isEmpty()) << alerts.messages.joinIntoString ("\n");

    // A name the chooser saw as it is (it warned itself), and a new name, are saved without a question.
    e.saveToChosenFile (existing);
    e.saveToChosenFile (files / "Cold Glass");
    // Neither later save asked, so the count is still one.
    EXPECT_EQ (asked.size(), 1);
    EXPECT_TRUE ((files / "Cold Glass.fenwa.json").existsAsFile());
}

TEST (PresetBrowser, PlaylistsAreMadeFilledAndReadBackByANewProcessor)
{
    fenwa::test::TempFolder folder;
    juce::String first, second;
    int gig = -1;
    {
        FenwaProcessor processor (folder.folder);
        FenwaEditor e (processor);
        Alerts alerts;
        alerts.attach (e);
        e.show (EditorPage::presets);
        first = processor.presets[e.rows[0]]["id"].toString();
        second = processor.presets[e.rows[1]]["id"].toString();

        gig = processor.playlists.size(); // after the library's starting playlists
        // Blanks around the name are trimmed, so it reads back as "Gig". Creating a playlist
        // switches the view to it, and it starts empty.
        ASSERT_TRUE (e.createPlaylistNamed ("  Gig  "));
        EXPECT_EQ (e.libraryView, "playlist:" + juce::String (gig));
        EXPECT_EQ (e.page, (int) EditorPage::presets);
        EXPECT_TRUE (e.rows.empty());
        ASSERT_TRUE (e.createPlaylistNamed ("Practice"));
        EXPECT_EQ (e.libraryView, "playlist:" + juce::String (gig + 1));

        EXPECT_FALSE (e.createPlaylistNamed ("Gig")) << "a duplicate name";
        EXPECT_EQ (alerts.titles, juce::StringArray { "Playlist" });
        EXPECT_EQ (alerts.messages[0], juce::String::fromUTF8 (u8"Use up to 8 playlists with unique names (1–40 characters)."));

        // Menu item j + 1 is playlist j; a ticked item removes the preset again.
        e.playlistMenuChosen (gig + 2, first);
        EXPECT_EQ (e.rows.size(), 1u) << "the shown playlist refreshes";
        e.playlistMenuChosen (gig + 1, first);
        // Choosing Gig twice for second adds it and then removes it. Gig ends with first alone,
        // and Practice holds first.
        e.playlistMenuChosen (gig + 1, second);
        e.playlistMenuChosen (gig + 1, second);
        e.playlistMenuChosen (0, first); // dismissed
        const auto menu = e.playlistMenu (first);
        juce::PopupMenu::MenuItemIterator items (menu);
        juce::StringArray shown;
        while (items.next())
            if (items.getItem().isSectionHeader || items.getItem().itemID > gig)
                shown.add (items.getItem().text + (items.getItem().isSectionHeader ? "#" : items.getItem().isTicked ? "+" : "-"));
        EXPECT_EQ (shown.joinIntoString (","), "Add to playlist#,Gig+,Practice+");
    }
    FenwaProcessor reopened (folder.folder);
    // The two new playlists follow the starting ones: Gig holds first, and Practice holds one id.
    ASSERT_EQ (reopened.playlists.size(), gig + 2);
    EXPECT_EQ (reopened.playlists[gig]["name"].toString(), "Gig");
    EXPECT_EQ (juce::JSON::toString (reopened.playlists[gig]["ids"]), juce::JSON::toString (juce::Array<juce::var> { first }));
    EXPECT_EQ (reopened.playlists[gig + 1]["ids"].size(), 1);

    FenwaEditor e (reopened);
    e.libraryView = "playlist:" + juce::String (gig);
    e.show (EditorPage::presets);
    ASSERT_EQ (e.rows.size(), 1u);
    EXPECT_EQ (reopened.presets[e.rows[0]]["id"].toString(), first);
}

TEST (PresetBrowser, ANinthPlaylistOnlyExplains)
{
    PageRig rig;
    auto& e = *rig.editor;
    Alerts alerts;
    alerts.attach (e);
    // Each name uses the current count, so the names stay unique until there are eight playlists.
    while (rig.processor.playlists.size() < 8)
        ASSERT_TRUE (e.createPlaylistNamed ("List " + juce::String (rig.processor.playlists.size())));
    rig.show (EditorPage::presets);
    // The "+" button only explains the limit; the count stays at eight.
    ASSERT_TRUE (rig.click ("+"));
    EXPECT_EQ (alerts.titles, juce::StringArray { "Playlists" });
    EXPECT_EQ (alerts.messages, juce::StringArray { "You can keep up to 8 playlists." });
    EXPECT_EQ (rig.processor.playlists.size(), 8);
}

TEST (PresetBrowser, DoubleClickReturnAndButtonLoadAndLandOnTheAmpPage)
{
    PageRig rig;
    auto& e = *rig.editor;
    auto* model = e.presetList.getModel();
    enum How { doubleClick, returnKey, button };
    for (const How how : { doubleClick, returnKey, button })
    {
        rig.show (EditorPage::presets);
        // Rows 3, 4 and 5, so each way loads a different preset.
        const int row = 3 + (int) how;
        const int index = e.rows[(size_t) row];
        if (how == doubleClick)
            model->listBoxItemDoubleClicked (row, rowEvent (e.presetList, 100.0f));
        else if (how == returnKey)
            model->returnKeyPressed (row);
        else
        {
            e.presetList.selectRow (row);
            ASSERT_EQ (e.selectedRow, row);
            e.loadButton.triggerClick();
        }
        rig.settle();
        EXPECT_EQ (rig.processor.presetIndex.load(), index) << how;
        // Each way of loading also switches the editor to the amp page.
        EXPECT_EQ (e.page, (int) EditorPage::amp) << how;
    }

    // "Recently Used" holds the loaded preset alone.
    e.libraryView = "Recently Used";
    rig.show (EditorPage::presets);
    EXPECT_EQ (e.rows, std::vector<int> { rig.processor.presetIndex.load() });
}

TEST (PresetBrowser, ToneResultsLoadOnlyWhileThePresetIsAsScored)
{
    PageRig rig;
    auto& e = *rig.editor;
    auto& processor = rig.processor;

    // An imported preset without a revision: ranked as the first revision, and loadable as such.
    auto unrevised = fenwa::test::presetRecord ("Unrevised");
    unrevised.getDynamicObject()->removeProperty ("presetRevision");
    // The imported record keeps no presetRevision and is appended as the last preset.
    ASSERT_TRUE (processor.importPresetData (unrevised, true, true));
    const int last = processor.presets.size() - 1;
    ASSERT_TRUE (processor.presets[last]["presetRevision"].isVoid());

    // Puts one item for the imported preset, with revision 1, straight into the editor's results.
    // No search runs.
    const auto showResults = [&] {
        rig.show (EditorPage::tonePrompt);
        fenwa::SearchItem item;
        item.index = last;
        item.id = processor.presets[last]["id"].toString();
        item.revision = 1;
        e.searchResult = {};
        e.searchResult.items = { item };
        e.resultsShown = true;
        e.updateSearchRows();
        ASSERT_EQ (e.selectedRow, 0);
        ASSERT_TRUE (e.loadButton.isEnabled());
    };

    showResults();
    e.loadSelected();
    EXPECT_EQ (processor.presetIndex.load(), last);
    EXPECT_EQ (e.page, (int) EditorPage::amp);

    // Changed after it was scored: a new revision in a new array.
    auto revised = processor.presets.clone();
    revised[last] = revised[last].clone();
    revised[last].getDynamicObject()->setProperty ("presetRevision", 2);
    // Preset 0 is loaded first, so a presetIndex of 0 afterwards shows the refused load changed
    // nothing.
    processor.loadPreset (0);
    showResults();
    // The processor's array is replaced after the results are shown. loadSelected then sees
    // revision 2 against the item's 1 and refuses the load.
    processor.presets = revised;
    e.loadSelected();
    EXPECT_EQ (processor.presetIndex.load(), 0) << "nothing loaded";
    EXPECT_EQ (e.page, (int) EditorPage::tonePrompt);
    EXPECT_EQ (e.statusLabel.getText(), "This preset changed. Search again before loading.");
    EXPECT_FALSE (e.resultsShown);
    EXPECT_FALSE (e.loadButton.isEnabled());
}

TEST (PresetBrowser, SaveAddsTheExtensionAndAFailedSaveSaysWhyAndWhere)
{
    fenwa::test::TempFolder files;
    PageRig rig;
    auto& e = *rig.editor;
    Alerts alerts;
    alerts.attach (e);

    // A name typed without ".json" gets the preset extension, or the import dialog would not list it.
    ASSERT_TRUE (e.exportPresetTo (files / "Warm Glass")) << alerts.messages.joinIntoString ("\n");
    EXPECT_TRUE ((files / "Warm Glass.fenwa.json").existsAsFile());
    EXPECT_FALSE ((files / "Warm Glass").exists());

    (files / "Taken.fenwa.json").createDirectory();
    // One path is inside a folder that does not exist; the other is taken by a folder. Each
    // message must contain the full path and end with the reason.
    const std::pair<juce::File, const char*> failures[] = {
        { files / "No Folder/Sound.fenwa.json", "the folder does not exist" },
        { files / "Taken.fenwa.json", "a folder of that name is in the way" } };
    for (const auto& [file, reason] : failures)
    {
        EXPECT_FALSE (e.exportPresetTo (file));
        ASSERT_FALSE (alerts.messages.isEmpty());
        EXPECT_EQ (alerts.titles[alerts.titles.size() - 1], "Fenwa preset");
        const auto message = alerts.messages[alerts.messages.size() - 1];
        EXPECT_TRUE (message.contains (file.getFullPathName()) && message.endsWith (reason)) << message;
    }
}

TEST (PresetBrowser, SaveThenImportRoundTripThroughTheFiles)
{
    fenwa::test::TempFolder files;
    PageRig rig;
    auto& e = *rig.editor;
    auto& processor = rig.processor;
    Alerts alerts;
    alerts.attach (e);

    processor.loadPreset (5);
    // The gain is changed after the load, so the saved file carries a value that differs from
    // preset 5.
    processor.setValue (fenwa::param::ampGain, 7.3f);
    const auto file = files / "Bright Idea.fenwa.json";
    // Snapshots that show the save rebuilt the editor's search and raised its generation.
    const auto searchBefore = e.toneSearch;
    const auto generationBefore = e.generation;
    const int sizeBefore = processor.presets.size();
    ASSERT_TRUE (e.exportPresetTo (file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.presets.size(), sizeBefore + 1);
    EXPECT_NE (e.toneSearch, searchBefore) << "searches see the new preset";
    EXPECT_GT (e.generation, generationBefore);
    EXPECT_EQ (e.page, (int) EditorPage::presets);
    EXPECT_GE (rowOf (e, "Bright Idea", processor), 0);

    // The file imports into another library as an artist preset, with the same sound.
    PageRig other;
    auto& f = *other.editor;
    Alerts otherAlerts;
    otherAlerts.attach (f);
    // A filter state is set up beforehand, so the import can be seen resetting the category and
    // the query.
    f.categoryFilter = "Lead";
    f.libraryQuery = "something";
    ASSERT_TRUE (f.importPresetFrom (file));
    EXPECT_EQ (f.libraryView, "Artist Presets");
    EXPECT_EQ (f.categoryFilter, "All");
    EXPECT_EQ (f.descriptionEditor.getText(), "");
    EXPECT_EQ (f.page, (int) EditorPage::presets);
    ASSERT_EQ (f.rows.size(), 1u);
    const auto imported = other.processor.presets[f.rows[0]];
    EXPECT_EQ (imported["name"].toString(), "Bright Idea");
    EXPECT_TRUE ((bool) imported["artistCollection"]);
    EXPECT_NEAR ((double) imported["parameters"]["amp.gain"], 7.3, 1.0e-6);
    f.libraryView = "My Presets";
    f.show (EditorPage::presets);
    EXPECT_TRUE (f.rows.empty()) << "an artist preset is not among My Presets";

    // Failures tell the user and change nothing.
    const auto views = f.libraryView;
    EXPECT_FALSE (f.importPresetFrom (files / "missing.json"));
    EXPECT_EQ (otherAlerts.titles, juce::StringArray { "Fenwa preset" });
    EXPECT_TRUE (otherAlerts.messages[0].isNotEmpty());
    EXPECT_EQ (f.libraryView, views);
    // The first editor's alerts stay empty; each editor reports only through its own showAlert.
    EXPECT_TRUE (alerts.titles.isEmpty());
}
