#pragma once

#include "core/text/String.h"

namespace Tesk
{

/** The text made safe to stand in an HTML page, as element content or inside a quoted attribute
    value: "&", "<", ">", double and single quotes become character references; everything else is
    kept. Text from outside (form values, server replies, error texts) goes through this where it
    enters a generated page; the page's own markup is added around the result. Any thread. */
String EscapeHtml(const String& text);

} // namespace Tesk
