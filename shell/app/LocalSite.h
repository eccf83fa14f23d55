#pragma once

#include "core/text/String.h"

namespace Tesk
{

/** The product's web site as it ships with the program: a folder of pages that stands for the
    site's addresses, so that every address of the site the program shows or opens is a real page,
    whether the machine is online or not.

    An address is on the site when, after an optional "http://" or "https://" (any case), it
    begins with the site's host name (any case) followed by its end, "/", "?" or "#". Its path (up
    to a "?" or "#") names a file below the folder, "index.htm" for the site's root; every part of
    it must be a plain name of letters, digits, ".", "_" and "-" (never "." or ".."), so no address
    reaches a file outside the folder. A pure lookup besides the existence check: any thread. */
class LocalSite
{
public:
    LocalSite() = default;
    /** host: the site's host name ("www.velnora.example"); folder: where its pages are. */
    LocalSite(String host, String folder);

    /** Whether address is on the site, whatever it names there. */
    bool IsOnSite(const String& address) const;

    /** The local page that stands for address, as a "file://" address (its bytes outside the
        unreserved set and "/" percent-encoded); empty when address is not on the site or names
        no regular file there. */
    String FindPage(const String& address) const;

private:
    /** The address's path on the site, without its leading "/"; false when it is not on it. */
    bool PathOnSite(const String& address, String& path) const;

    String host;   // lower case
    String folder; // without a trailing separator
};

} // namespace Tesk
