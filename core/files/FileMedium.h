#pragma once

#include <cstdint>
#include <memory>

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

class JUCEFileImp;

/** When a file or folder entry was last modified, in local time, to the minute. */
struct FileDate
{
    int day = 1;     // of the month, 1-31
    int month = 1;   // 1-12
    int year = 1970; // four digits
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
};

/** The root of the storage classes: media (files) and directories (folders). */
class FileBase
{
public:
    FileBase() = default;
    FileBase(const FileBase&) = delete;
    FileBase& operator=(const FileBase&) = delete;
    virtual ~FileBase() = default;
};

/**
    A storage medium: opens one named file at a time, moves bytes in and out of it and
    closes it again. The file classes (BaseFile and its subclasses) hold one medium each and
    forward their byte work to it.

    Every operation that can fail returns a new ErrorInfo owned by the caller, or null on
    success. A medium belongs to the thread that owns its file object; it takes no lock.
*/
class FileMedium : public FileBase
{
public:
    ~FileMedium() override = default;

    /** Sets native to a new NUL-terminated UTF-8 array of text (escaped when asked); the
        caller deletes it with delete[]. */
    virtual void ToNativeName(const String& text, char*& native, bool escaped);

    /** A new NUL-terminated wide array decoded from UTF-8; the caller deletes it with delete[]. */
    virtual wchar_t* FromNativeName(const char* native);

    /** True while an input or an output stream is open. */
    virtual bool IsOpen() = 0;

    /** The local modification time of the named file; 1970-01-01 00:00 UTC in local time when
        the file does not exist. Never fails. */
    [[nodiscard]] virtual ErrorInfo* GetDate(const String& fileName, FileDate& date) = 0;

    /** The size on disc of the named file (bytes still buffered are not counted); 0 when it
        does not exist. Never fails. */
    [[nodiscard]] virtual ErrorInfo* GetSize(const String& fileName, std::uint64_t& size) = 0;

    /** Position of the open stream (the output stream after an open for writing). */
    [[nodiscard]] virtual ErrorInfo* GetPosition(std::uint64_t& position) = 0;
    [[nodiscard]] virtual ErrorInfo* SetPosition(std::uint64_t position) = 0;

    [[nodiscard]] virtual ErrorInfo* OpenForRead(const String& fileName) = 0;

    /** append false replaces the file: what is written goes to a new file beside it, which takes
        the old one's place at the close, in one step and only when every byte went in; until then,
        and after any failure, the old file stays as it was. append true keeps the content and
        writes after it. A missing file is created either way (when replacing, at the close). */
    [[nodiscard]] virtual ErrorInfo* OpenForWrite(const String& fileName, bool append) = 0;

    /** Reads up to count bytes; count becomes the number read, end is set exactly when that is 0. */
    [[nodiscard]] virtual ErrorInfo* Read(void* buffer, std::uint64_t& count, bool& end) = 0;

    /** Writes all count bytes; when the bytes are refused, count becomes 0 and an error is returned. */
    [[nodiscard]] virtual ErrorInfo* Write(const void* data, std::uint64_t& count) = 0;

    /** Passes buffered output to the file, and reports output that the file system refused. */
    [[nodiscard]] virtual ErrorInfo* Flush() = 0;

    /** Closes the open stream. Output that was not flushed is flushed first, and a failure of
        that is reported; closing a file opened for reading never fails. */
    [[nodiscard]] virtual ErrorInfo* Close() = 0;

    /** Closes the open stream, giving up a replacement: nothing of what was written for it takes
        the old file's place, which stays as it was. Bytes appended or flushed to a file opened to
        append stay written. */
    virtual void Discard() = 0;
};

/**
    The medium of the local disc: every operation is carried out by a JUCEFileImp (built on
    juce::File and its streams) that the medium owns. The platform object reports failures as
    texts; the medium turns a non-empty text into an ErrorInfo.
*/
class DiscMedium : public FileMedium
{
public:
    DiscMedium();
    ~DiscMedium() override; // closes the file, dropping any error of that

    bool IsOpen() override;
    [[nodiscard]] ErrorInfo* GetDate(const String& fileName, FileDate& date) override;
    [[nodiscard]] ErrorInfo* GetSize(const String& fileName, std::uint64_t& size) override;
    [[nodiscard]] ErrorInfo* GetPosition(std::uint64_t& position) override;
    [[nodiscard]] ErrorInfo* SetPosition(std::uint64_t position) override;
    [[nodiscard]] ErrorInfo* OpenForRead(const String& fileName) override;
    [[nodiscard]] ErrorInfo* OpenForWrite(const String& fileName, bool append) override;
    [[nodiscard]] ErrorInfo* Read(void* buffer, std::uint64_t& count, bool& end) override;
    [[nodiscard]] ErrorInfo* Write(const void* data, std::uint64_t& count) override;
    [[nodiscard]] ErrorInfo* Flush() override;
    [[nodiscard]] ErrorInfo* Close() override;
    void Discard() override;

private:
    std::unique_ptr<JUCEFileImp> imp;
};

} // namespace Tesk
