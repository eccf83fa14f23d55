// The application part of the bench support: it needs the application object library.

#include "bench/support/BenchSupport.h"

#include "app/DovrelApp.h"
#include "core/util/WellKnownFolders.h"
#include "shell/notifications/NotifierImp.h"
#include "tests/shell/support/QuietUserInterface.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace
{

class QuietNotifier : public Tesk::NotifierImp
{
public:
    QuietNotifier() : NotifierImp(L"icon") {}
    Tesk::ErrorInfo* RequestPermission() override { return nullptr; }
    void Show(const Tesk::String&, const Tesk::String&, const Tesk::String&) override {}
};

} // namespace

namespace BenchSupport
{

std::unique_ptr<DovrelApp> StartHeadlessApplication(Tesk::ProxyAppImpInterface* side)
{
    if (side == nullptr)
        side = new Tesk::Testing::QuietUserInterface;
    auto app = std::make_unique<DovrelApp>(side, new QuietNotifier);
    delete app->Initialise();
    for (int i = 0; i < 1000 && !app->IsStarted(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!app->IsStarted())
    {
        std::fprintf(stderr, "the headless application did not start\n");
        return nullptr;
    }
    // The start-up task, queued just after the started flag, sets the first-run languages: a
    // bench sets its own once that task has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    app->WaitForStartUpTask();
    return app;
}

void CopyShippedTemplates(DovrelApp& app)
{
    const fs::path shipped = fs::path(Tesk::GetExecutableFolder().ToStdString()) / "../Resources/Local Web";
    std::error_code copyError; // a missing template shows in the bench's own check of its page
    fs::copy(shipped, fs::path(app.GetPageFolder().ToStdString()),
             fs::copy_options::overwrite_existing | fs::copy_options::recursive, copyError);
}

} // namespace BenchSupport
