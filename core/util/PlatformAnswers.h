#pragma once

#include "core/text/String.h"

namespace Tesk
{

// Two one-line answers that differ by platform and that pages ask for. No state; any thread.

/** The platform's empty HTML paragraph, "<p>&nbsp;</p>", used as a spacer on pages. */
String GetEmptyParagraph();

/** Whether lesson reminders are unavailable, so that the settings page leaves out its reminder
    block; false on this platform. */
bool IsReminderSuppressed();

} // namespace Tesk
