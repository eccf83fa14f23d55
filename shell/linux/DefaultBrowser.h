#pragma once

#include "core/text/String.h"

namespace Tesk
{

class ErrorInfo;

/** Opens an address in the user's default web browser with xdg-open.

    Only "http://" and "https://" addresses are opened (the scheme in any case), and "file://"
    addresses of a page: an existing regular file whose name ends in ".htm" or ".html" (the
    program's own pages shipped with it). Anything else is refused with an error, since xdg-open
    would hand another file or scheme to whatever program claims it. The address is passed to xdg-open as one
   argument of its own, started with posix_spawnp and never through a shell, so no character of it is
   interpreted on the way. The call does not wait for the browser: a thread of its own collects xdg-open when
   it ends.

    Any thread. Null on success, otherwise an error saying why nothing was opened. */
[[nodiscard]] ErrorInfo* LaunchDefaultBrowser(const String& url);

/** Whether url is an address that LaunchDefaultBrowser opens. */
bool IsWebAddress(const String& url);

/** Whether url is a "file://" address (percent-encoded) of an existing page file, as above. */
bool IsLocalPageAddress(const String& url);

} // namespace Tesk
