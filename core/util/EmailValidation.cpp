/*
 * Runs an address through a chain of early returns that leaves at the first failed test. The
 * positions of the first '@' and the last '.' are taken once and serve the tests of shape; the
 * searches for refused substrings come after them. Order matters: the distance tests rely on an
 * '@' and a '.' being present.
 */
#include "core/util/EmailValidation.h"

#include "core/text/Translate.h"

namespace Tesk
{

namespace
{
bool Contains(const String& text, const wchar_t* sub)
{
    return text.Find(String(sub)) >= 0;
}

ErrorInfo* Reject(const wchar_t* reason)
{
    return MakeErrorInfo(String(reason));
}

ErrorInfo* RejectTranslated(const wchar_t* reason)
{
    return MakeErrorInfo(Translate(String(reason)));
}
} // namespace

ErrorInfo* ValidateEmailAddress(String address)
{
    address.Trim();

    // Positions are signed: a last "." before the "@" makes dot - at negative, and a short text
    // makes length - 3 negative; both must then fail their tests rather than wrap around.
    const long length = static_cast<long>(address.Length());
    const long at = address.Find(String(L"@"));
    const long dot = address.ReverseFind(String(L"."));

    if (length == 0)
        return Reject(L"Email address must not be blank");
    if (at < 0)
        return Reject(L"Email address must contain an '@' character");
    if (address.Find(String(L"@"), static_cast<unsigned long>(at + 1)) >= 0)
        return Reject(L"Email address should have only one '@' character");
    if (dot < 0)
        return Reject(L"Email address must contain a '.' character");
    if (Contains(address, L".."))
        return Reject(L"Email address has two dots '..' instead of '.' ");
    if (dot <= 1)
        return Reject(L"Email address must have at least two characters before the '.'");
    if (dot > length - 3)
        return Reject(L"Email address has insufficient characters after the '.'");
    // Also catches a last dot before the '@': "ab.c@def" gives 2 - 4 = -2.
    if (dot - at <= 1)
        return Reject(L"Email address has insufficient characters between the '@' and the '.'");
    if (at <= 1)
        return Reject(L"Email address has insufficient characters before  the '@'");

    // Role addresses are refused wherever the name stands, in lower case only.
    static const wchar_t* const roles[] = {L"abuse@",      L"root@",    L"info@",
                                           L"postmaster@", L"support@", L"webmaster@"};
    for (const wchar_t* role : roles)
        if (Contains(address, role))
            return RejectTranslated(L"Email address not acceptable. Please choose another address.");

    if (Contains(address, L" ") || Contains(address, L"\t"))
        return RejectTranslated(L"Email address has spaces. Remove the spaces.");
    if (Contains(address, L"&") || Contains(address, L"+"))
        return RejectTranslated(L"Email address should not have a & or +.");
    if (Contains(address, L","))
        return RejectTranslated(L"Email address has a comma in it. Did you mean to type a '.' instead?");
    return nullptr;
}

} // namespace Tesk
