#pragma once

#include "core/files/ArrivingArchive.h"
#include "core/files/PlatformServices.h"
#include "core/text/Base64.h"
#include "core/text/String.h"
#include "net/http/ReplyWatcher.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/**
    The large course packages of a purchases reply, inflated while the reply still arrives. A
    package is the Base64 text of a "Data" element after the "Filename" that names it; the text is
    compared with the ".dat" of that name in Downloads as it comes, and only a package that
    differs from it (a new or changed one, which the refresh must check before it stores it) is
    decoded and its archive inflated on a thread of its own (Tesk::ArrivingArchive). Packages that
    decode to less than largeBytes are left to the check after the reply, which costs them little.

    Only the bytes are looked at here, never the reply's structure: what was inflated counts only
    for an archive whose bytes are exactly those decoded here (InflatedFor), and what was decoded
    only for a text that stood exactly where the reply's reader found one (DecodedAt), so a reply
    that this scan reads otherwise than the reply's reader costs time, never a check.

    Threads: the request queue's worker shows it the reply (Begin, Take); after the reply has been
    received, one thread at a time asks InflatedFor, Inflates and DecodedAt. Destroying it waits
    for what still inflates.
*/
class ArrivingPackages : public Tesk::ReplyWatcher
{
public:
    static constexpr std::size_t largeBytes = std::size_t(64) << 10;

    /** downloads: the Downloads folder, ending in its separator. */
    ArrivingPackages(const Tesk::String& downloads, const Tesk::UnpackLimit& limit);
    ~ArrivingPackages() override;

    ArrivingPackages(const ArrivingPackages&) = delete;
    ArrivingPackages& operator=(const ArrivingPackages&) = delete;

    void Begin() override;
    void Take(const char* bytes, std::size_t count) override;

    /** What was inflated of the package name, when archive is exactly the archive it decoded to;
        null otherwise. Waits for the inflating to end. */
    const std::vector<Tesk::InflatedEntry>* InflatedFor(const Tesk::String& name,
                                                        const std::vector<unsigned char>& archive);

    /** Whether the last package of that name was inflated while it arrived (or still is). */
    bool Inflates(const Tesk::String& name) const;

    /** When the text of a "Data" element that this scan decoded whole (a large package) stood
        exactly at the length bytes from start of the reply's body, appends the bytes it decoded
        from that text (what decoding it gives) to archive and answers true; false, archive
        untouched, otherwise. Does not wait for the inflating. */
    bool DecodedAt(std::size_t start, std::size_t length, std::vector<unsigned char>& archive) const;

private:
    /** Where the scan stands: outside any text of interest, in a tag's name, or in the text of a
        "Filename" or a "Data" element. */
    enum class Place
    {
        outside,
        tagName,
        fileName,
        data,
    };

    /** One "Data" element being received. */
    struct Package
    {
        std::string name;
        // The ".dat" in Downloads of the same name, while the text is still the same as its text.
        std::vector<unsigned char> stored;
        std::size_t matched = 0;
        bool differs = false;
        Tesk::Base64Decoder decoder;
        // What was decoded while it was still too small to be worth a thread.
        std::vector<unsigned char> decoded;
        std::unique_ptr<Tesk::ArrivingArchive> archive;
        // Where its text stands in the body: from textStart up to the end tag at textEnd.
        std::size_t textStart = 0;
        std::size_t textEnd = 0;
    };

    /** textStart: where the text after the tag begins in the body. */
    void EnterTag(std::size_t textStart);
    void BeginData(std::size_t textStart);
    void TakeData(const char* text, std::size_t count);
    void Decode(Package& package, const char* text, std::size_t count);
    void EndData(std::size_t textEnd);
    /** The archive inflated of the last package of that name to arrive; null when none was. */
    Tesk::ArrivingArchive* ArchiveOfLast(const Tesk::String& name) const;

    const Tesk::String downloads;
    const Tesk::UnpackLimit limit;
    // The archive with its walk waiting, for the first large package to arrive.
    std::unique_ptr<Tesk::ArrivingArchive> ready;
    Place place = Place::outside;
    // How many bytes of the body came before the piece being taken.
    std::size_t taken = 0;
    std::string tagName;
    std::string fileName;
    bool fileNameWhole = false;
    std::unique_ptr<Package> current;
    // What one piece of text decoded to, kept from piece to piece.
    std::vector<unsigned char> piece;
    std::vector<std::unique_ptr<Package>> received;
};
