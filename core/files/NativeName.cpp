/*
 * Converts names between String and plain new[] arrays, and failure texts into error objects.
 */
#include "core/files/NativeName.h"

#include <cstring>

namespace Tesk
{

char* NewNativeName(const String& text, bool escaped)
{
    // With a null buffer ToUTF8 only measures, NUL included; both calls need the same escaped flag
    // or the size won't fit.
    const size_t size = text.ToUTF8(nullptr, escaped);
    char* native = new char[size];
    text.ToUTF8(native, escaped);
    return native;
}

wchar_t* NewWideName(const char* native)
{
    const String text(native);
    const size_t length = text.Length();
    wchar_t* wide = new wchar_t[length + 1];
    std::memcpy(wide, text.CStr(), (length + 1) * sizeof(wchar_t));
    return wide;
}

ErrorInfo* FailureError(const String& failure)
{
    return failure.IsEmpty() ? nullptr : MakeErrorInfo(failure);
}

} // namespace Tesk
