/*
 * Turns a package's Base64 text into the stored text and the archive bytes it decodes to, and
 * judges such archives against an unpack limit. A package in memory is decoded at most once, in
 * its constructor, so Check works on bytes already held. The two static file methods need no
 * object: one decodes a stored text piece by piece, the other reads a whole archive and deletes it
 * when the check refuses it.
 */
#include "app/content/PackageText.h"

#include "core/files/BaseFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/Base64.h"

#include <cstring>

PackageText::PackageText(std::string&& text) : stored(std::move(text))
{
    // The cut comes before decoding, so nothing behind the first NUL reaches the decoder or the
    // stored bytes.
    if (const void* nul = std::memchr(stored.data(), 0, stored.size()))
        stored.resize(static_cast<size_t>(static_cast<const char*>(nul) - stored.data()));
    archive.reserve(Tesk::Base64Decoder::RoomFor(stored.size()));
    Tesk::Base64Decoder decoder;
    decoder.Add(stored.data(), stored.size(), archive);
    // Added only after decoding, so the terminator is never decoded: "QUJD" gives three archive
    // bytes and five stored ones.
    stored.push_back('\0');
}

PackageText::PackageText(std::string&& text, std::vector<unsigned char>&& decoded)
    : stored(std::move(text)), archive(std::move(decoded))
{
    stored.push_back('\0');
}

bool PackageText::IsPackageName(const Tesk::String& name)
{
    // The length test refuses a bare ".dat"; "a.dat", with five characters, passes.
    return name.Length() > 4 && name.Right(4) == Tesk::String(L".dat");
}

Tesk::ErrorInfo* PackageText::Check(const Tesk::UnpackLimit& limit,
                                    const std::vector<Tesk::InflatedEntry>* inflated) const
{
    return Tesk::CheckZipArchive(archive.data(), archive.size(), limit, inflated);
}

bool PackageText::RemoveRefusedArchive(const Tesk::String& path, const Tesk::UnpackLimit& limit)
{
    Tesk::ReadableFile file(path);
    std::vector<unsigned char> bytes;
    Tesk::ErrorInfo* error = file.Open();
    if (error == nullptr)
    {
        error = file.ReadAll(bytes);
        Tesk::IgnoreError(file.Close()); // what was read is checked
    }
    if (error != nullptr)
    {
        delete error; // an archive that cannot be read is not judged
        return false;
    }
    Tesk::ErrorInfo* damage = Tesk::CheckZipArchive(bytes.data(), bytes.size(), limit);
    if (damage == nullptr)
        return false;
    Tesk::String text(L"Archive removed, it cannot be unpacked: ");
    // The message is copied into the text before damage is deleted.
    text << path << L": " << damage->GetMessage();
    delete damage;
    Tesk::DeleteFile(path);
    Tesk::ErrorInfo* removal = Tesk::MakeErrorInfo(text);
    Tesk::LogError(removal);
    return true;
}

Tesk::ErrorInfo* PackageText::DecodeFile(const Tesk::String& path, std::vector<unsigned char>& decoded)
{
    decoded.clear();
    Tesk::ReadableFile file(path);
    if (Tesk::ErrorInfo* error = file.Open())
        return error;
    std::uint64_t size = 0;
    // A failure here skips the read loop and becomes the result.
    Tesk::ErrorInfo* error = file.GetSize(size);
    if (error == nullptr)
        decoded.reserve(Tesk::Base64Decoder::RoomFor(static_cast<size_t>(size)));
    Tesk::Base64Decoder decoder;
    std::vector<char> piece(65536);
    // The stored text runs to its first NUL byte (the one the store writes after it).
    for (bool more = error == nullptr; more;)
    {
        std::uint64_t got = piece.size();
        bool end = false;
        if ((error = file.Read(piece.data(), got, end)) != nullptr || end || got == 0)
            break;
        const void* nul = std::memchr(piece.data(), 0, static_cast<size_t>(got));
        const size_t count = nul != nullptr
                                 ? static_cast<size_t>(static_cast<const char*>(nul) - piece.data())
                                 : static_cast<size_t>(got);
        decoder.Add(piece.data(), count, decoded);
        // A piece without a NUL asks for another; one with a NUL is the last. After a read error,
        // decoded keeps what earlier pieces gave, so callers must test the result first.
        more = nul == nullptr;
    }
    Tesk::IgnoreError(file.Close()); // what was read is decoded
    return error;
}
