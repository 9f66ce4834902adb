#include "editor/CommercePanel.h"

#include "updates/Commerce.h"

namespace fenwa::commerce
{
CommercePanel::CommercePanel (Commerce& c) : commerce (c) {}
CommercePanel::~CommercePanel() { stopTimer(); }
void CommercePanel::timerCallback() {}
} // namespace fenwa::commerce
