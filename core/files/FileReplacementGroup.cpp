#include "core/files/FileReplacementGroup.h"

#include "core/linux/FileSync.h"

#include <algorithm>

namespace Tesk
{

FileReplacementGroup::FileReplacementGroup() = default;

FileReplacementGroup::~FileReplacementGroup() = default;

ErrorInfo* FileReplacementGroup::Add(const String& path, const void* bytes, std::uint64_t count)
{
    if (ended)
        return MakeErrorInfo(String(L"Couldn't write file"),
                             path + L": its group has failed or been put in place");
    auto file = std::make_unique<FileReplacementImp>(path, true);
    ErrorInfo* error = file->Open();
    if (error == nullptr)
        error = file->Write(bytes, count);
    if (error != nullptr)
    {
        ended = true;
        files.clear(); // removes what was written
        return error;
    }
    file->StartWriteBack();
    files.push_back(std::move(file));
    return nullptr;
}

ErrorInfo* FileReplacementGroup::Sync()
{
    if (ended)
        return MakeErrorInfo(String(L"Couldn't replace files: their group has failed or been put in place"));
    // Close syncs a file once; a file closed already is left as it is.
    for (const auto& file : files)
        if (ErrorInfo* error = file->Close())
        {
            ended = true;
            files.clear();
            return error;
        }
    return nullptr;
}

ErrorInfo* FileReplacementGroup::Commit()
{
    // Each file synced before any of them is renamed: a power cut after a rename must not find
    // the new name on data that never reached the disc.
    if (ErrorInfo* error = Sync())
        return error;
    ended = true; // a group is put in place once
    std::vector<String> folders;
    for (auto& file : files)
    {
        if (ErrorInfo* error = file->PutInPlace())
        {
            files.clear();
            return error;
        }
        const String folder = FolderOfImp(file->GetPath());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    files.clear();
    ErrorInfo* result = nullptr;
    for (const String& folder : folders)
        result = CombineErrors(result, SyncFolderImp(folder));
    return result;
}

} // namespace Tesk
