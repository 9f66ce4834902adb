#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"

void FenwaEditor::invalidateSearch() {}
void FenwaEditor::beginSearch() {}
void FenwaEditor::updateSearchRows() {}
