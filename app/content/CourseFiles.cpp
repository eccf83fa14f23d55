#include "app/content/ContentManager.h"

#include "app/DovrelApp.h"
#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/util/Path.h"
#include "core/xml/XML.h"
#include "net/soap/SimpleSoap.h"

namespace
{

/** Shows the please-wait page for its lifetime, so that an exception still ends it. */
class WaitShown
{
public:
    WaitShown(DisplayWait& page, const Tesk::String& text) : wait(page) { delete wait.Show(text); }
    ~WaitShown() { wait.End(); }
    WaitShown(const WaitShown&) = delete;
    WaitShown& operator=(const WaitShown&) = delete;

private:
    DisplayWait& wait;
};

} // namespace

Tesk::ErrorInfo* ContentManager::LoadAtStart()
{
    BusyGuard busy(*this);
    try
    {
        if (InstallDownloads())
        {
            PurchaseManager& catalogue = DovrelApp::GetApp()->GetPurchaseManager();
            const Tesk::VArray<Tesk::String, Tesk::String> keys = pairs.GetKeys();
            for (std::uint64_t i = 0; i < keys.GetCount(); ++i)
                if (Tesk::ErrorInfo* error = catalogue.LoadCombo(keys[i]))
                {
                    Tesk::LogError(error);
                    break;
                }
        }
        return DownloadCourseFiles();
    }
    catch (Tesk::ErrorInfo* error)
    {
        // The keyed-map error is the one thing the program throws; the caller logs or shows it.
        return error;
    }
}

Tesk::ErrorInfo* ContentManager::DownloadCourseFiles()
{
    BusyGuard busy(*this);
    DovrelApp* app = DovrelApp::GetApp();
    WaitShown wait(app->GetDisplayWait(), Tesk::Translate(L"Downloading purchases information"));
    try
    {
        Tesk::SoapQueue* queue = app->GetSoapQueue();
        Tesk::HttpClient* client = app->GetHttpClient();
        if (queue == nullptr || client == nullptr)
            return Tesk::MakeErrorInfo(Tesk::String(L"No server connection"));

        Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/purchasesget.php", 0, L"0"));
        request->AddField(L"Rg", app->GetEmail());
        request->AddField(L"ID", app->GetDeviceID());
        request->AddField(L"Db", client->GetDatabaseName());
        request->AddField(L"CompulsoryComboLearning", app->GetLearningLanguage());
        request->AddField(L"CompulsoryComboNative", app->GetNativeLanguage());
        if (Tesk::ErrorInfo* error = queue->SendAndWait(request))
            return error;

        // No "PurchasesInfo" means nothing new: what Downloads holds is installed all the same.
        if (Tesk::XMLTag* info = request->top->FindChild(L"PurchasesInfo", nullptr))
            if (Tesk::ErrorInfo* error = StoreDownloadedFiles(info))
                return error;
        InstallDownloads();
        return nullptr;
    }
    catch (Tesk::ErrorInfo* error)
    {
        return error;
    }
}

Tesk::ErrorInfo* ContentManager::StoreDownloadedFiles(Tesk::XMLTag* info)
{
    const Tesk::String downloads = DovrelApp::GetApp()->GetDataFolder() + Tesk::GetPathSeparator() +
                                   L"Downloads" + Tesk::GetPathSeparator();
    for (std::uint64_t i = 0; i < info->children.GetCount(); ++i)
    {
        Tesk::XMLTag* child = info->children[i];
        if (child->name == Tesk::String(L"Combo"))
        {
            if (Tesk::ErrorInfo* error = DovrelApp::GetApp()->GetPurchaseManager().UpdateCombos(child))
                return error;
            continue;
        }

        const Tesk::XMLTag* fileName = child->FindChild(L"Filename", nullptr);
        const Tesk::XMLTag* data = child->FindChild(L"Data", nullptr);
        if (fileName == nullptr || data == nullptr)
            continue;
        // The name becomes a path in Downloads: one bare name, and no hidden or "." entry.
        const Tesk::String& name = fileName->text;
        if (!Tesk::IsBareFileName(name) || name[0] == L'.')
        {
            Tesk::ErrorInfo* refused = Tesk::MakeErrorInfo(Tesk::String(L"Server file name refused:"), name);
            Tesk::LogError(refused);
            continue;
        }

        Tesk::WriteableFile file(downloads + name);
        if (Tesk::ErrorInfo* error = file.Open(false))
            return error;
        if (Tesk::ErrorInfo* error = file.WriteText(data->text, true, Tesk::BaseFile::utf8))
            return error;
        delete file.Close();
    }
    return nullptr;
}
