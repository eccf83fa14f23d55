#pragma once

#include "core/containers/Refcounted.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "shell/forms/WebFormHandler.h"

namespace Tesk
{
class SimpleSoap;
}

/** What the form handlers that send a form to the server share: the request sent through the
    application's queue, and the database mode every request names.
    Called on the form-query thread; the send blocks until the reply's status is read. */
namespace FormRequests
{

/** Sends the request through the application's queue; an error when there is no server link. */
[[nodiscard]] Tesk::ErrorInfo* Send(Tesk::SafeItem<Tesk::SimpleSoap>& request);

/** The server client's database mode, or an empty text without a client. */
Tesk::String DatabaseName();

} // namespace FormRequests
