#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
