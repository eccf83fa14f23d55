#pragma once

#include <cstdint>
#include <vector>

#include "core/errors/ErrorInfo.h"
#include "core/files/FileMedium.h"
#include "core/text/String.h"

namespace Tesk
{

/**
    A file name bound to a storage medium. Without a medium given, the file makes a
    DiscMedium of its own and deletes it (which closes the file) when it goes; a medium that
    the caller passes stays the caller's.

    Every operation that can fail returns a new ErrorInfo owned by the caller, or null; the
    medium's failure texts quote the name as it was passed here. A file object belongs to one
    thread at a time and takes no lock.

    BaseFile is a virtual base, so a class that is both a readable or writeable file and
    something else still holds one name and one medium.
*/
class BaseFile
{
public:
    /** Byte-order marks, as DetectByteOrderMark reports them and WriteText takes them. */
    static constexpr int utf8 = 1;          // no mark on writing; EF BB BF or none on reading
    static constexpr int utf16 = 2;         // FF FE, 16-bit little-endian units
    static constexpr int utf16MarkFEFF = 3; // FE FF, read and written as little-endian units too
    static constexpr int utf32 = 5;         // 00 00 FE FF, 32-bit little-endian units

    explicit BaseFile(const String& fileName, FileMedium* medium = nullptr);
    virtual ~BaseFile();
    BaseFile(const BaseFile&) = delete;
    BaseFile& operator=(const BaseFile&) = delete;

    [[nodiscard]] virtual ErrorInfo* Close();
    [[nodiscard]] virtual ErrorInfo* OpenForRead();
    [[nodiscard]] virtual ErrorInfo* OpenForWrite(bool append);
    [[nodiscard]] virtual ErrorInfo* Read(void* buffer, std::uint64_t& count, bool& end);
    [[nodiscard]] virtual ErrorInfo* Write(const void* data, std::uint64_t& count);
    [[nodiscard]] virtual ErrorInfo* Flush();

    String GetName() const;

    /** The size on disc of the named file; 0 when it does not exist. */
    [[nodiscard]] ErrorInfo* GetSize(std::uint64_t& size);

    /** Which mark the first bytes of a file begin with: utf8 (also for no mark), utf16,
        utf16MarkFEFF or utf32. A mark counts only when the file holds all of its bytes. */
    static int DetectByteOrderMark(const unsigned char* bytes, std::uint64_t count);

protected:
    FileMedium* medium;
    String name;
    bool ownsMedium;
};

/** A file that is read exactly, or whole as text in the encoding of its byte-order mark. */
class ReadableFile : public virtual BaseFile
{
public:
    explicit ReadableFile(const String& fileName, FileMedium* medium = nullptr);
    ~ReadableFile() override = default;

    [[nodiscard]] virtual ErrorInfo* Open();

    /** Reads exactly count bytes, or fails ("Unexpected end of file when reading from" when
        nothing came, count 0 included; "Insufficient bytes read from file" when fewer came). */
    [[nodiscard]] virtual ErrorInfo* ReadExactly(void* buffer, std::uint64_t count);

    [[nodiscard]] ErrorInfo* Read(void* buffer, std::uint64_t& count, bool& end) override;

    /** Reads the whole opened file and decodes it by its byte-order mark, up to the first NUL.
        On failure text is left as it was. */
    [[nodiscard]] virtual ErrorInfo* ReadText(String& text);

    /** Reads the whole opened file as it is, the bytes that ReadText decodes; an empty file fails
        as it does there ("Unexpected end of file when reading from"). On failure bytes is left as
        it was. */
    [[nodiscard]] ErrorInfo* ReadAll(std::vector<unsigned char>& bytes);

    /** What ReadText makes of a whole file's bytes. Appends four zero bytes to them first, so that
        every decoding ends inside the buffer whatever the file's last bytes are. */
    static String DecodeText(std::vector<unsigned char>& bytes);
};

/** A file that is written exactly, or as a text in one of the encodings. */
class WriteableFile : public virtual BaseFile
{
public:
    explicit WriteableFile(const String& fileName, FileMedium* medium = nullptr);
    ~WriteableFile() override = default;

    /** false replaces the file (in one step at the close, FileMedium::OpenForWrite), true
        appends to it. */
    [[nodiscard]] virtual ErrorInfo* Open(bool append);

    /** Closes the file without putting what was written in place of the old one (a file cut short
        by a failure): after an open to replace, the old file stays as it was. */
    void Discard();

    /** Writes exactly count bytes, or fails ("Insufficient bytes written to file"). */
    [[nodiscard]] virtual ErrorInfo* WriteExactly(const void* data, std::uint64_t count);

    [[nodiscard]] ErrorInfo* Write(const void* data, std::uint64_t& count) override;

    /** Writes the text in the encoding (utf8 without a mark; the others after their mark),
        with its terminating NUL when terminator is set. Every file the system writes is utf8. */
    [[nodiscard]] virtual ErrorInfo* WriteText(const String& text, bool terminator, int encoding);
};

} // namespace Tesk
