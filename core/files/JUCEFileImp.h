#pragma once

#include <cstdint>
#include <memory>

#include "core/files/FileMedium.h"
#include "core/text/String.h"

namespace juce
{
class File;
}

namespace Tesk
{

/**
    The disc medium's platform object: one file opened through juce::File with a
    juce::FileInputStream, or for writing with a 32,768-byte buffer of its own: a
    juce::FileOutputStream when appending, a FileReplacementImp when replacing. A replaced file
    keeps its old bytes until the close, which puts the new file in its place in one step (not
    synced), and only when every byte went in: a full disc or a kill leaves the old file whole.

    Operations that can fail return the failure text ("" on success): a fixed text, one blank
    and the file name exactly as it was passed to the last open; GetSystemError then gives the
    system's error number where one is known. Used by one thread at a time.
*/
class JUCEFileImp
{
public:
    JUCEFileImp();
    ~JUCEFileImp(); // deletes an open stream, which writes out what it still buffers; a replacement
                    // not closed is dropped
    JUCEFileImp(const JUCEFileImp&) = delete;
    JUCEFileImp& operator=(const JUCEFileImp&) = delete;

    /** The absolute form of a name: "." is the current folder, a name that begins with '/' is
        kept, any other is taken relative to the current folder. On this platform a leading
        '\\' or a drive prefix ("c:/") does not make a name absolute. An empty name stays empty. */
    static String MakeAbsolute(const wchar_t* name);

    /** The toolkit file for a name made absolute, its path as the name's UTF-8 form. */
    static juce::File ToJuceFile(const String& name);

    /** The local-time fields of an instant given in milliseconds since 1970 (UTC), taken to
        the whole second. */
    static FileDate LocalFileDate(std::int64_t millisecondsSince1970);

    bool IsOpen() const;
    FileDate GetDate(const wchar_t* fileName) const;
    std::uint64_t GetSize(const wchar_t* fileName) const;
    std::uint64_t GetPosition() const;
    void SetPosition(std::uint64_t position);

    String OpenForRead(const wchar_t* fileName);
    String OpenForWrite(const wchar_t* fileName, bool append);
    String Read(void* buffer, std::uint64_t& count, bool& end);
    String Write(const void* data, std::uint64_t& count);
    String Flush();
    String Close();
    /** Gives up a replacement that is open: its bytes go, and the old file stays as it was. */
    void DropReplacement();

    /** The system's error number (errno) of the last failure of writing, 0 when none is known. */
    int GetSystemError() const { return systemError; }

private:
    struct Streams;

    String FlushOutput(); // hands the output to the system and checks that the file took every byte
    bool WritePending();  // hands the buffered output to the system; false on a failure
    bool OutputFailed() const;
    void NoteReplacementFailure(ErrorInfo* error); // keeps its number and deletes it

    int mode = 0;           // 0 after an open for reading, 1 after an open for writing
    String name;            // as passed to the last open; only for failure texts
    bool unflushed = false; // bytes written since the last flush
    int systemError = 0;
    std::unique_ptr<Streams> streams;
};

} // namespace Tesk
