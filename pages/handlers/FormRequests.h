#pragma once

#include "core/containers/Refcounted.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "shell/app/AppHost.h"
#include "shell/forms/WebFormHandler.h"

namespace Tesk
{
class SimpleSoap;
}

/** What the form handlers that send a form to the server share: the request sent through the
    host's request queue (the database mode every request names is the host's GetDatabaseName).
    Called on the form-query thread; the send blocks until the reply's status is read. */
namespace FormRequests
{

/** Sends the request through the host's request queue; an error when there is no server link. */
[[nodiscard]] Tesk::ErrorInfo* Send(AppHost& host, Tesk::SafeItem<Tesk::SimpleSoap>& request);

/** What a failed request tells the user: that the program's own content server could not be
    started, when that is why (AppHost::GetOwnServerFailureText), else advice, the handler's own
    translated text about the connection. */
Tesk::String FailureText(AppHost& host, const Tesk::String& advice);

} // namespace FormRequests
