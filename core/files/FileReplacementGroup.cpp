#include "core/files/FileReplacementGroup.h"

#include "core/linux/FileSync.h"

#include <algorithm>

namespace Tesk
{

FileReplacementGroup::FileReplacementGroup() = default;

FileReplacementGroup::~FileReplacementGroup() = default;

ErrorInfo* FileReplacementGroup::Fail(ErrorInfo* error)
{
    if (!failed)
        failure = error->GetSystemError();
    failed = true;
    files.clear(); // each removes what it wrote
    return error;
}

ErrorInfo* FileReplacementGroup::Failed() const
{
    return MakeErrorInfo(String(L"Couldn't replace files: a file of their group failed"))
        ->SetSystemError(failure);
}

ErrorInfo* FileReplacementGroup::Add(const String& path, const void* bytes, std::uint64_t count)
{
    if (failed)
        return MakeErrorInfo(String(L"Couldn't write file"), path + L": its group has failed");
    auto file = std::make_unique<FileReplacementImp>(path, true);
    ErrorInfo* error = file->Open();
    if (error == nullptr)
        error = file->Write(bytes, count);
    if (error != nullptr)
        return Fail(error);
    file->StartWriteBack();
    files.push_back(std::move(file));
    return nullptr;
}

void FileReplacementGroup::Adopt(FileReplacementGroup&& other)
{
    // A failed group puts none of its files in place, the adopted ones included: they go.
    if (!failed)
        for (auto& file : other.files)
            files.push_back(std::move(file));
    other.files.clear();
}

ErrorInfo* FileReplacementGroup::Sync()
{
    if (failed)
        return Failed();
    // Close syncs a file once; a file closed already is left as it is.
    for (const auto& file : files)
        if (ErrorInfo* error = file->Close())
            return Fail(error);
    return nullptr;
}

ErrorInfo* FileReplacementGroup::Commit()
{
    // Each file synced before any of them is renamed: a power cut after a rename must not find
    // the new name on data that never reached the disc.
    if (ErrorInfo* error = Sync())
        return error;
    std::vector<String> folders;
    for (auto& file : files)
    {
        if (ErrorInfo* error = file->PutInPlace())
            return Fail(error);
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
