#pragma once

// A notification service that is always allowed and shows nothing, for the tests that make an
// application but watch no notification. Owned by the notification manager it is given to.

#include "shell/notifications/NotifierImp.h"

namespace Tesk::Testing
{

class QuietNotifier : public Tesk::NotifierImp
{
public:
    QuietNotifier() : NotifierImp(L"icon") {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const Tesk::String&, const Tesk::String&, const Tesk::String&) override {}
};

} // namespace Tesk::Testing
