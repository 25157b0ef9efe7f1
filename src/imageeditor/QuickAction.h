#pragma once

#include "capture/QuickAction.h"

namespace vx
{

// The follow-up a capture asks of the editor it opens; codes outside the list do nothing.
using QuickAction = ::QuickAction;

} // namespace vx
