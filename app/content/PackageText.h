#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/files/PlatformServices.h"
#include "core/text/String.h"

#include <cstdint>
#include <string>
#include <vector>

/** A package as the server sends it, the Base64 text of a ZIP archive, turned once into the two
    things the content manager keeps of it: the bytes of its ".dat" file (the text in UTF-8 with
    its terminating NUL, as it is stored) and the archive they stand for (the ".zip"). The text's
    bytes, as the reply's reader kept them (XMLTag::textBytes), become the stored bytes themselves
    and are decoded once, however often the archive is then looked at.

    Ownership: it owns its two byte buffers, the first taken over from the caller.

    Threads: one thread at a time; it takes no lock.
*/
class PackageText
{
public:
    /** Takes over text, the package's text in UTF-8, which it ends at its first NUL. */
    explicit PackageText(std::string&& text);
    /** The same, with the archive that text, which holds no NUL, decodes to already decoded
        (while the reply arrived), taken over as it is. */
    PackageText(std::string&& text, std::vector<unsigned char>&& decoded);

    /** The ".dat" file's bytes: the text in UTF-8, then one NUL. */
    const std::string& GetStoredBytes() const { return stored; }
    /** The archive the text stands for, as it is stored beside the ".dat" (the ".zip"). */
    const std::vector<unsigned char>& GetArchive() const { return archive; }

    /** Whether a file the server sends under this name is a package (a ".dat"). */
    static bool IsPackageName(const Tesk::String& name);

    /** Null when the archive is whole and unpacks within limit (Tesk::CheckZipArchive, taking
        what inflated says of its entries when given). */
    [[nodiscard]] Tesk::ErrorInfo* Check(const Tesk::UnpackLimit& limit,
                                         const std::vector<Tesk::InflatedEntry>* inflated = nullptr) const;

    /** Removes the archive at path when it is not whole or would unpack to more than limit, which
        no later unpacking can change: a package that failed to unpack for that is not tried again
        at every start (the ".dat" it came from is checked by the installation pass). An archive
        that could not be unpacked for another reason, such as a full disc, stays. True when it
        was removed; the removal is logged. */
    static bool RemoveRefusedArchive(const Tesk::String& path, const Tesk::UnpackLimit& limit);

    /** Decodes the ".dat" file at path (its text up to the first NUL byte) into archive, reading it
        in pieces; the file's read error, or null. */
    [[nodiscard]] static Tesk::ErrorInfo* DecodeFile(const Tesk::String& path,
                                                     std::vector<unsigned char>& archive);

private:
    std::string stored;
    std::vector<unsigned char> archive;
};
