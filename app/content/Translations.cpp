#include "app/content/Translations.h"

#include "app/DisplayWait.h"
#include "app/HardCodedLanguageData.h"
#include "app/content/ContentParts.h"
#include "app/content/PackageText.h"
#include "app/content/TextBundle.h"
#include "app/language/InterfaceTexts.h"
#include "app/language/LanguagePair.h"
#include "app/language/StyleSheet.h"
#include "app/localserver/ConnectionFailure.h"
#include "app/personal/Identity.h"
#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/FileReplacementGroup.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/text/Translate.h"
#include "core/util/Path.h"
#include "core/xml/XML.h"
#include "net/http/HttpClient.h"
#include "net/soap/SimpleSoap.h"
#include "net/soap/SoapQueue.h"
#include "shell/app/ProxyApp.h"

#include <memory>
#include <vector>

namespace
{

Tesk::String InFolder(const Tesk::String& folder, const Tesk::String& name)
{
    return folder + Tesk::GetPathSeparator() + name;
}

/** Unpacks D/Downloads/language.zip under limit and writes its bundle's files, which may only fill
    D/ResStrings. */
Tesk::ErrorInfo* InstallFromDisc(const Tesk::String& dataFolder, const Tesk::String& language,
                                 const Tesk::UnpackLimit& limit)
{
    const Tesk::String downloads = InFolder(dataFolder, L"Downloads");
    if (Tesk::ErrorInfo* error = Tesk::Unzip(InFolder(downloads, language + L".zip"), downloads, limit))
        return error;
    return TextBundle::Split(InFolder(downloads, language + L".txt"), dataFolder,
                             InFolder(dataFolder, L"ResStrings"));
}

/** How a download of translations failed: the server was not reached or had none to give, or
    what it gave was refused. The user is told which. */
enum class FetchFailure
{
    none,
    connection,
    refusedPackage
};

/** Asks the server (through frame, sending identity) for language's translations and stores the reply's text
   and the archive it decodes to in Downloads; an archive that is not whole or unpacks to more than limit is
   refused and nothing of it stored. */
FetchFailure FetchTranslations(Tesk::ProxyApp& frame, Identity& identity, const Tesk::String& dataFolder,
                               const Tesk::String& language, const Tesk::UnpackLimit& limit,
                               Tesk::ErrorInfo*& error)
{
    Tesk::SoapQueue* queue = frame.GetSoapQueue();
    Tesk::HttpClient* client = frame.GetHttpClient();
    error = nullptr;
    if (queue == nullptr || client == nullptr)
    {
        error = Tesk::MakeErrorInfo(Tesk::String(L"No server connection"));
        return FetchFailure::connection;
    }

    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/gettranslations.php", 0, L"0"));
    request->AddField(L"Rg", identity.GetEmail());
    request->AddField(L"ID", identity.GetDeviceID());
    request->AddField(L"Db", client->GetDatabaseName());
    request->AddField(L"Language", language);
    request->SetByteTextName(L"Data");
    if ((error = queue->SendAndWait(request)) != nullptr)
        return FetchFailure::connection;

    const Tesk::XMLTag* info = request->top->FindChild(L"TranslationsInfo", nullptr);
    const Tesk::XMLTag* fileName = info != nullptr ? info->FindChild(L"Filename", nullptr) : nullptr;
    Tesk::XMLTag* data = info != nullptr ? info->FindChild(L"Data", nullptr) : nullptr;
    if (info == nullptr || info->children.GetCount() != 2 || fileName == nullptr || data == nullptr ||
        !Tesk::IsVisibleBareFileName(fileName->text))
    {
        error = Tesk::MakeErrorInfo(Tesk::String(L"Translations not found"));
        return FetchFailure::connection;
    }

    PackageText package(std::move(data->textBytes));
    if (Tesk::ErrorInfo* damage = package.Check(limit))
    {
        error = Tesk::MakeErrorInfo(Tesk::String(L"Translations package refused:"),
                                    fileName->text + L": " + damage->GetMessage());
        delete damage;
        return FetchFailure::refusedPackage;
    }
    // A package that cannot be stored is no fault of the package: the user is told as before.
    const Tesk::String downloads = InFolder(dataFolder, L"Downloads");
    // The package and its archive take their places together, each synced once.
    const std::string& stored = package.GetStoredBytes();
    const std::vector<unsigned char>& archive = package.GetArchive();
    Tesk::FileReplacementGroup replacement;
    error = replacement.Add(InFolder(downloads, fileName->text), stored.data(), stored.size());
    if (error == nullptr)
        error = replacement.Add(InFolder(downloads, language + L".zip"), archive.data(), archive.size());
    if (error == nullptr)
        error = replacement.Commit();
    return error == nullptr ? FetchFailure::none : FetchFailure::connection;
}

} // namespace

Translations::Translations(const ContentParts& parts, Tesk::LanguageComboMap& registeredPairs,
                           const Tesk::UnpackLimit& limit)
    : frame(parts.frame), pair(parts.pair), styleSheet(parts.styleSheet),
      interfaceTexts(parts.interfaceTexts), identity(parts.identity),
      connectionFailure(parts.connectionFailure), pairs(registeredPairs), unpackLimit(limit)
{
}

Tesk::ErrorInfo* Translations::ChangeLanguages(Tesk::String& learning, Tesk::String& native)
{
    Tesk::MatchAvailableCombo(pairs, learning, native);
    if (!(native == pair.GetNativeLanguage()))
        if (Tesk::ErrorInfo* error = DownloadTranslations(native))
            return error;
    if (!(learning == pair.GetLearningLanguage()))
    {
        // The learning language names configuration entries, the style sheet's colours and folders.
        if (!Tesk::IsCourseLanguage(learning))
            return Tesk::MakeErrorInfo(Tesk::String(L"Not a course language:"), learning);
        pair.SetLearningLanguage(learning);
        styleSheet.Update(learning);
    }
    return nullptr;
}

Tesk::ErrorInfo* Translations::AskCourseLanguages(const Tesk::String& learning, const Tesk::String& native,
                                                  Tesk::VArray<Tesk::String, Tesk::String>& offered)
{
    offered.RemoveAll();
    if (!Tesk::IsCourseLanguage(learning) || !Tesk::IsCourseLanguage(native))
        return Tesk::MakeErrorInfo(Tesk::String(L"Not a pair of course languages:"),
                                   learning + L"_" + native);
    Tesk::SoapQueue* queue = frame.GetSoapQueue();
    Tesk::HttpClient* client = frame.GetHttpClient();
    if (queue == nullptr || client == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No server connection"));

    // The question names the pair in view; the answer's first list is all that native speakers
    // can learn.
    Tesk::SafeItem<Tesk::SimpleSoap> request(new Tesk::SimpleSoap(L"php/purchasesquery.php", 0, L"0"));
    request->AddField(L"Rg", identity.GetEmail());
    request->AddField(L"ID", identity.GetDeviceID());
    request->AddField(L"Db", client->GetDatabaseName());
    request->AddField(L"Learning", learning);
    request->AddField(L"Native", native);
    if (Tesk::ErrorInfo* error = queue->SendAndWait(request))
        return error;
    const Tesk::XMLTag* list = request->top->FindChild(L"LearningLanguages", nullptr);
    if (list == nullptr)
        return Tesk::MakeErrorInfo(Tesk::String(L"No list of learning languages in the reply"));
    for (std::uint64_t i = 0; i < list->children.GetCount(); ++i)
    {
        const Tesk::XMLTag* child = list->children[i];
        if (child != nullptr && child->name == L"Language" && Tesk::IsCourseLanguage(child->text))
            offered.AppendPointer(new Tesk::String(child->text));
    }
    return nullptr;
}

Tesk::ErrorInfo* Translations::DownloadTranslations(const Tesk::String& language)
{
    // The name becomes part of paths and selects the message's language: only the six may pass.
    if (!Tesk::IsCourseLanguage(language))
    {
        Tesk::ErrorInfo* refused = Tesk::MakeErrorInfo(Tesk::String(L"Translations refused for"), language);
        Tesk::LogError(refused);
        return Tesk::MakeErrorInfo(connectionFailure.GetConnectionErrorText(language));
    }

    if (!(language == L"English"))
    {
        const Tesk::String dataFolder = frame.GetDataFolder();
        if (Tesk::ErrorInfo* first = InstallFromDisc(dataFolder, language, unpackLimit))
        {
            delete first;
            DisplayWait::SetText(Tesk::Translate(L"Loading Translations"));
            Tesk::ErrorInfo* error = nullptr;
            FetchFailure failure =
                FetchTranslations(frame, identity, dataFolder, language, unpackLimit, error);
            // What arrived whole and still does not install was refused all the same.
            if (failure == FetchFailure::none &&
                (error = InstallFromDisc(dataFolder, language, unpackLimit)) != nullptr)
                failure = FetchFailure::refusedPackage;
            if (error != nullptr)
            {
                Tesk::LogError(error);
                return Tesk::MakeErrorInfo(failure == FetchFailure::refusedPackage
                                               ? TranslationsRefusedText(language)
                                               : connectionFailure.GetConnectionErrorText(language));
            }
        }
    }

    pair.SetNativeLanguage(language);
    interfaceTexts.LoadTranslations(language);
    interfaceTexts.LoadCountryLists();
    interfaceTexts.SetTabNames();
    frame.UpdateTabButtons();
    return nullptr;
}
