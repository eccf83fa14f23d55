#pragma once

#include "shell/app/AppMessage.h"

/** Posted once the lesson animation that a quit request stopped has ended (on a pool thread): the
    application, on the message thread, asks again whether it may quit, and closes if so
    (DovrelApp::HandleOtherMessage). Posting it needs the frame alone; a message posted while the
    application is quitting already is dropped. */
class RetryQuitMessage : public Tesk::AppMessage
{
public:
    RetryQuitMessage() : Tesk::AppMessage(L"RetryQuitMessage") {}
};
