/*
 * Moves bytes between callers and a FileMedium, and converts between stored text and String.
 * BaseFile forwards each stream operation to its medium, a DiscMedium of its own unless one is
 * given, and the reading and writing classes add exact counts and whole texts on top. A text is
 * read by ReadAll and then decoded by DecodeText, which goes by the byte order mark; WriteText
 * puts out the mark and the units itself. Opening is a separate step that the read and write
 * methods do not take themselves.
 */
#include "core/files/BaseFile.h"

#include <memory>
#include <vector>

namespace Tesk
{

namespace
{

// Builds a text of 16- or 32-bit little-endian units, stopping at a unit 0. The caller's
// buffer is zero-filled past the data, so a last unit cut short reads as if completed with
// zero bytes.
String DecodeUnits(const unsigned char* bytes, std::uint64_t count, unsigned unitSize)
{
    // Rounds up, so that a last unit cut short still counts: 5 bytes of 2-byte units give (5 + 1)
    // / 2 = 3, and the third unit reads one byte past the data. With 4-byte units up to three such
    // bytes are read.
    const std::uint64_t units = (count + unitSize - 1) / unitSize;
    std::vector<wchar_t> characters;
    characters.reserve(static_cast<size_t>(units) + 1);

    for (std::uint64_t i = 0; i < units; ++i)
    {
        const unsigned char* unit = bytes + i * unitSize;
        std::uint32_t value = unit[0] | (static_cast<std::uint32_t>(unit[1]) << 8);
        if (unitSize == 4)
            value |=
                (static_cast<std::uint32_t>(unit[2]) << 16) | (static_cast<std::uint32_t>(unit[3]) << 24);
        if (value == 0)
            break;
        characters.push_back(static_cast<wchar_t>(value));
    }
    // The NUL is part of the length handed to String, so even an empty text passes one character.
    characters.push_back(L'\0');
    return String(characters.data(), static_cast<unsigned long>(characters.size()));
}

// Appends the lowest unitSize bytes of value, lowest first: 0x20AC as a 2-byte unit becomes AC 20.
void PutUnit(std::vector<unsigned char>& out, std::uint32_t value, unsigned unitSize)
{
    for (unsigned i = 0; i < unitSize; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

} // namespace

// Ownership is settled by the argument alone: a given medium stays the caller's and must outlive
// this object, while null makes the file create one and delete it in the destructor.
BaseFile::BaseFile(const String& fileName, FileMedium* givenMedium)
    : medium(givenMedium), name(fileName), ownsMedium(givenMedium == nullptr)
{
    if (ownsMedium)
        medium = new DiscMedium();
}

BaseFile::~BaseFile()
{
    // A destructor can return no error, so a caller that must know whether closing failed calls
    // Close first. A given medium is left as it is, open or not.
    if (ownsMedium)
        delete medium; // closes the file
}

ErrorInfo* BaseFile::Close()
{
    return medium->Close();
}

ErrorInfo* BaseFile::OpenForRead()
{
    return medium->OpenForRead(name);
}

ErrorInfo* BaseFile::OpenForWrite(bool append)
{
    return medium->OpenForWrite(name, append);
}

ErrorInfo* BaseFile::Read(void* buffer, std::uint64_t& count, bool& end)
{
    return medium->Read(buffer, count, end);
}

ErrorInfo* BaseFile::Write(const void* data, std::uint64_t& count)
{
    return medium->Write(data, count);
}

ErrorInfo* BaseFile::Flush()
{
    return medium->Flush();
}

String BaseFile::GetName() const
{
    return name;
}

// Asks by name, not by the open stream, so the answer can differ from what reading gives.
ErrorInfo* BaseFile::GetSize(std::uint64_t& size)
{
    return medium->GetSize(name, size);
}

// Each test checks count before it looks at the bytes, so short or empty data is fine. Data
// without a known mark gives utf8, the same as data with the UTF-8 mark; a caller that has to skip
// the mark must test for it again.
int BaseFile::DetectByteOrderMark(const unsigned char* bytes, std::uint64_t count)
{
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return utf8;
    if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return utf16MarkFEFF;
    if (count >= 4 && bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0xFE && bytes[3] == 0xFF)
        return utf32;
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return utf16;
    return utf8;
}

ReadableFile::ReadableFile(const String& fileName, FileMedium* givenMedium) : BaseFile(fileName, givenMedium)
{
}

ErrorInfo* ReadableFile::Open()
{
    return OpenForRead();
}

ErrorInfo* ReadableFile::Read(void* buffer, std::uint64_t& count, bool& end)
{
    return BaseFile::Read(buffer, count, end);
}

ErrorInfo* ReadableFile::ReadExactly(void* buffer, std::uint64_t count)
{
    std::uint64_t got = count;
    bool end = false;
    if (ErrorInfo* error = Read(buffer, got, end))
        return error;
    // The end is tested before the count, so a read that reports it gets its own message even
    // though it fell short as well.
    if (end)
        return MakeErrorInfo(String(L"Unexpected end of file when reading from"), name);
    if (got < count)
        return MakeErrorInfo(String(L"Insufficient bytes read from file"), name);
    return nullptr;
}

ErrorInfo* ReadableFile::ReadText(String& text)
{
    std::vector<unsigned char> bytes;
    if (ErrorInfo* error = ReadAll(bytes))
        return error;
    text = DecodeText(bytes);
    return nullptr;
}

ErrorInfo* ReadableFile::ReadAll(std::vector<unsigned char>& bytes)
{
    std::uint64_t expected = 0;
    if (ErrorInfo* error = GetSize(expected))
        return error;

    // The size by name is only a hint: a file replaced by a rename after it was opened has another
    // size than the one being read, so the open stream is read to its end. The reads go straight
    // into place; the room past the expected size takes the read that finds the end, and the
    // padding that DecodeText adds, without moving the data.
    constexpr std::uint64_t spare = 64;
    constexpr std::uint64_t chunk = 65536;
    std::vector<unsigned char> data;
    data.reserve(static_cast<size_t>(expected + spare));
    for (;;)
    {
        // With 100 bytes expected and a capacity of 164, the first read asks for 100 and the next
        // for 64 - 4 = 60, leaving 4 bytes for the padding. Once 4 or fewer are left, a whole
        // chunk is asked for and the vector grows.
        const std::uint64_t used = data.size();
        const std::uint64_t room = data.capacity() - used;
        const std::uint64_t wanted = used < expected ? expected - used : room > 4 ? room - 4 : chunk;
        data.resize(static_cast<size_t>(used + wanted));
        std::uint64_t got = wanted;
        bool end = false;
        if (ErrorInfo* error = Read(data.data() + used, got, end))
            return error;
        // A short read is not taken for the end; only the end flag or a count of 0 stops the loop.
        // The room made for this last read is then cut off again.
        if (end || got == 0)
        {
            data.resize(static_cast<size_t>(used));
            break;
        }
        data.resize(static_cast<size_t>(used + got));
    }
    if (data.empty()) // as an exact read of a whole empty file fails
        return MakeErrorInfo(String(L"Unexpected end of file when reading from"), name);
    // The caller's vector changes only here, so after a failure it still holds what it held
    // before; on success its old content is replaced, not appended to.
    bytes.swap(data);
    return nullptr;
}

String ReadableFile::DecodeText(std::vector<unsigned char>& bytes)
{
    // The size is taken before the padding goes in, so that the zero bytes do not count as text.
    // The pointer is taken after it, because the insertion may move the data. The caller's vector
    // keeps the 4 extra bytes.
    const std::uint64_t size = bytes.size();
    bytes.insert(bytes.end(), 4, 0);
    const unsigned char* data = bytes.data();
    switch (DetectByteOrderMark(data, size))
    {
    case utf16:
    case utf16MarkFEFF:
        // The subtraction cannot wrap around: this mark is only reported for at least 2 bytes, and
        // the 4-byte one for at least 4.
        return DecodeUnits(data + 2, size - 2, 2);
    case utf32:
        return DecodeUnits(data + 4, size - 4, 4);
    default:
    {
        // No length is passed to String here, so the padding's first zero byte is what ends the
        // text. For empty input it is also the first byte read, which gives an empty text.
        const bool marked = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
        return String(reinterpret_cast<const char*>(data + (marked ? 3 : 0)));
    }
    }
}

WriteableFile::WriteableFile(const String& fileName, FileMedium* givenMedium)
    : BaseFile(fileName, givenMedium)
{
}

ErrorInfo* WriteableFile::Open(bool append)
{
    return OpenForWrite(append);
}

void WriteableFile::Discard()
{
    medium->Discard();
}

ErrorInfo* WriteableFile::Write(const void* data, std::uint64_t& count)
{
    return BaseFile::Write(data, count);
}

ErrorInfo* WriteableFile::WriteExactly(const void* data, std::uint64_t count)
{
    std::uint64_t written = count;
    if (ErrorInfo* error = Write(data, written))
        return error;
    // A medium may take fewer bytes than asked without returning an error; that becomes a failure
    // here.
    if (written != count)
        return MakeErrorInfo(String(L"Insufficient bytes written to file"), name);
    return nullptr;
}

ErrorInfo* WriteableFile::WriteText(const String& text, bool terminator, int encoding)
{
    if (encoding == utf8)
    {
        // The first call only measures, the second fills the buffer. A one-letter ASCII text
        // measures 2, so 2 bytes are written with the terminator and 1 without. No mark is written
        // for this encoding, and an empty text without terminator writes nothing.
        const size_t size = text.ToUTF8(nullptr, false); // with the NUL
        std::unique_ptr<char[]> bytes(new char[size]);
        text.ToUTF8(bytes.get(), false);
        const std::uint64_t count = terminator ? size : size - 1;
        return count == 0 ? nullptr : WriteExactly(bytes.get(), count);
    }

    const unsigned unitSize = (encoding == utf16 || encoding == utf16MarkFEFF) ? 2 : 4;
    static const unsigned char markFFFE[] = {0xFF, 0xFE};
    static const unsigned char markFEFF[] = {0xFE, 0xFF};
    static const unsigned char mark32[] = {0x00, 0x00, 0xFE, 0xFF};
    const unsigned char* mark = encoding == utf16 ? markFFFE : encoding == utf16MarkFEFF ? markFEFF : mark32;
    // The mark goes out in a write of its own, even for an empty text, so a later failure can
    // leave a file that holds only the mark.
    if (ErrorInfo* error = WriteExactly(mark, unitSize == 2 ? 2 : 4))
        return error;

    const size_t length = text.Length();
    std::vector<unsigned char> units;
    units.reserve((length + 1) * unitSize);
    const wchar_t* characters = text.CStr();
    // Stops at an embedded NUL, as DecodeUnits does when reading.
    for (size_t i = 0; i < length && characters[i] != L'\0'; ++i)
    {
        const auto value = static_cast<std::uint32_t>(characters[i]);
        PutUnit(units, unitSize == 2 ? (value & 0xFFFF) : value, unitSize);
    }
    if (terminator)
        PutUnit(units, 0, unitSize);

    return units.empty() ? nullptr : WriteExactly(units.data(), units.size());
}

} // namespace Tesk
