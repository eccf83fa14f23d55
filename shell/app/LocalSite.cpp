/*
 * Maps a web address of one configured host to a file address of the matching page in a local
 * folder. The host test and the path come from PathOnSite, which both IsOnSite and FindPage use;
 * FindPage then accepts only plain path parts and an existing regular file before it encodes the
 * result. An empty string means that there is no local page.
 */
#include "shell/app/LocalSite.h"

#include <filesystem>
#include <string>
#include <utility>

namespace Tesk
{

namespace
{

bool IsNameCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'_' || c == L'-';
}

/** Whether every part of path, split at "/", is a plain name. */
bool IsPlainPath(const String& path)
{
    unsigned long start = 0;
    // Runs one step past the end so that the last part is checked too; "a//b", "a/" and an empty
    // path fail on their empty part.
    for (unsigned long i = 0; i <= path.Length(); ++i)
    {
        if (i < path.Length() && path[i] != L'/')
        {
            if (!IsNameCharacter(path[i]))
                return false;
            continue;
        }
        const String part = path.Mid(start, i - start);
        if (part.IsEmpty() || part == L"." || part == L"..")
            return false;
        start = i + 1;
    }
    return true;
}

std::string FileAddress(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string address = "file://";
    for (const unsigned char c : path)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
            address += static_cast<char>(c);
        else
        {
            // Two hex digits per UTF-8 or other byte outside the plain set: a space, 0x20, gives
            // "%20".
            address += '%';
            address += hex[c >> 4];
            address += hex[c & 15];
        }
    }
    return address;
}

} // namespace

LocalSite::LocalSite(String siteHost, String siteFolder)
    : host(siteHost.ToLower()), folder(std::move(siteFolder))
{
    // "/srv/pages//" becomes "/srv/pages", while the root "/" keeps its only character.
    while (folder.Length() > 1 && folder.Right(1) == String(L"/"))
        folder = folder.Left(folder.Length() - 1);
}

bool LocalSite::PathOnSite(const String& address, String& path) const
{
    if (host.IsEmpty())
        return false;
    String rest = address;
    const String start = rest.Left(8).ToLower();
    if (start.Find(L"http://") == 0)
        rest = rest.Mid(7);
    else if (start == L"https://")
        rest = rest.Mid(8);
    if (!(rest.Left(host.Length()).ToLower() == host))
        return false;
    rest = rest.Mid(host.Length());
    // The host must end here, or "example.org" would also match "example.organic"; a port after
    // the host is refused too.
    const wchar_t next = rest[0];
    if (next != 0 && next != L'/' && next != L'?' && next != L'#')
        return false;
    for (unsigned long i = 0; i < rest.Length(); ++i)
        if (rest[i] == L'?' || rest[i] == L'#')
        {
            rest = rest.Left(i);
            break;
        }
    path = rest.Left(1) == String(L"/") ? rest.Mid(1) : rest;
    return true;
}

bool LocalSite::IsOnSite(const String& address) const
{
    String path;
    return PathOnSite(address, path);
}

String LocalSite::FindPage(const String& address) const
{
    String path;
    if (folder.IsEmpty() || !PathOnSite(address, path))
        return String();
    if (path.IsEmpty())
        path = L"index.htm";
    // Refuses ".." parts, which could lead out of the folder, and "%", so escapes are never
    // decoded.
    if (!IsPlainPath(path))
        return String();
    const std::string file = (folder + L"/" + path).ToStdString();
    // With an error code the check does not throw; a failed lookup counts as no page.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored))
        return String();
    return String(FileAddress(file).c_str());
}

} // namespace Tesk
