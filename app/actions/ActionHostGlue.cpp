#include "app/DovrelApp.h"
#include "core/log/ErrorLog.h"

namespace
{

/** Notes a page that is not there yet; the caller then shows the home page instead. */
void LogMissingPage(const wchar_t* page)
{
    Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(Tesk::String(page) + L" is not available yet: home page shown");
    Tesk::LogError(error);
}

} // namespace

// Interim bodies: the help pages from their start, the FAQ pages and the More page are not built
// yet. Each is logged and the home page stands in for it.
void DovrelApp::ShowHelpFromStart(int, int)
{
    LogMissingPage(L"Help page from its start");
    ShowHomePage();
}

void DovrelApp::ShowFaqIndex()
{
    LogMissingPage(L"FAQ index");
    ShowHomePage();
}

void DovrelApp::ShowFaqPage(int)
{
    LogMissingPage(L"FAQ page");
    ShowHomePage();
}

void DovrelApp::ShowCustomisePage()
{
    LogMissingPage(L"More page");
    ShowHomePage();
}

// Placeholder body: the usage diary follows.
void DovrelApp::RecordUsage(const Tesk::String&, const Tesk::String&) {}
