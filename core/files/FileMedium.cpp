/*
 * Carries file operations over to the platform object that the medium owns and turns its failure
 * texts into ErrorInfo objects, with null for an empty text. Opening for writing, writing,
 * flushing and closing also attach the system's error number, while reading reports the text
 * alone. The date, size and position calls always return null.
 */
#include "core/files/FileMedium.h"

#include "core/files/JUCEFileImp.h"
#include "core/files/NativeName.h"

namespace Tesk
{

void FileMedium::ToNativeName(const String& text, char*& native, bool escaped)
{
    native = NewNativeName(text, escaped);
}

wchar_t* FileMedium::FromNativeName(const char* native)
{
    return NewWideName(native);
}

namespace
{

/** The platform object's failure, with the system's error number it knew. */
ErrorInfo* WriteFailure(const JUCEFileImp& imp, const String& failure)
{
    // The number is read here, after the operation has run, because the failure text is an
    // argument evaluated before this body.
    ErrorInfo* error = FailureError(failure);
    return error == nullptr ? nullptr : error->SetSystemError(imp.GetSystemError());
}

} // namespace

DiscMedium::DiscMedium() : imp(std::make_unique<JUCEFileImp>()) {}

DiscMedium::~DiscMedium()
{
    // This close also completes a pending replacement, so an owner who wants to keep the old file
    // calls Discard first.
    IgnoreError(Close()); // a caller that cares closes first
}

void DiscMedium::Discard()
{
    // Must come before Close, which would otherwise put the new file in the old one's place.
    imp->DropReplacement();
    (void)imp->Close(); // what was opened otherwise is closed as it stands; nobody is told
}

bool DiscMedium::IsOpen()
{
    return imp->IsOpen();
}

ErrorInfo* DiscMedium::GetDate(const String& fileName, FileDate& date)
{
    date = imp->GetDate(fileName.CStr());
    return nullptr;
}

ErrorInfo* DiscMedium::GetSize(const String& fileName, std::uint64_t& size)
{
    size = imp->GetSize(fileName.CStr());
    return nullptr;
}

ErrorInfo* DiscMedium::GetPosition(std::uint64_t& position)
{
    position = imp->GetPosition();
    return nullptr;
}

ErrorInfo* DiscMedium::SetPosition(std::uint64_t position)
{
    imp->SetPosition(position);
    return nullptr;
}

ErrorInfo* DiscMedium::OpenForRead(const String& fileName)
{
    return FailureError(imp->OpenForRead(fileName.CStr()));
}

ErrorInfo* DiscMedium::OpenForWrite(const String& fileName, bool append)
{
    return WriteFailure(*imp, imp->OpenForWrite(fileName.CStr(), append));
}

ErrorInfo* DiscMedium::Read(void* buffer, std::uint64_t& count, bool& end)
{
    return FailureError(imp->Read(buffer, count, end));
}

ErrorInfo* DiscMedium::Write(const void* data, std::uint64_t& count)
{
    return WriteFailure(*imp, imp->Write(data, count));
}

ErrorInfo* DiscMedium::Flush()
{
    return WriteFailure(*imp, imp->Flush());
}

ErrorInfo* DiscMedium::Close()
{
    return WriteFailure(*imp, imp->Close());
}

} // namespace Tesk
