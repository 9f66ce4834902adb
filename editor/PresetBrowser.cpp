#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"

int FenwaEditor::getNumRows() { return (int) rows.size(); }
void FenwaEditor::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
void FenwaEditor::listBoxItemClicked (int, const juce::MouseEvent&) {}
void FenwaEditor::selectedRowsChanged (int) {}
void FenwaEditor::listBoxItemDoubleClicked (int, const juce::MouseEvent&) {}
void FenwaEditor::returnKeyPressed (int) {}
void FenwaEditor::filterLibrary() {}
void FenwaEditor::loadSelected() {}
void FenwaEditor::createPlaylist() {}
