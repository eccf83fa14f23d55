#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/files/BaseFile.h"

namespace Tesk
{

/**
    A text file handed out line by line, exactly as LineParsableFile hands it out (the same
    byte-order marks and decoding, the text ending at its first NUL, CR LF or a lone LF or CR
    ending a line, an empty line a line of its own), but read in pieces: however large the file,
    it holds one piece and one line. For files from outside that may be of any size, such as the
    text bundles of downloaded packages. Each line is written into the caller's String, whose
    room is used again when the caller keeps no copy of it.

    A line longer than the longest line it takes is an error, not a line: a file that is one
    endless line would otherwise be held whole after all.

    Open it (ReadableFile::Open) before the first line. Belongs to one thread at a time.
*/
class StreamedLineFile : public ReadableFile
{
public:
    static constexpr size_t defaultPieceBytes = 65536;
    static constexpr size_t defaultLongestLine = size_t(1) << 20; // characters

    explicit StreamedLineFile(const String& fileName, size_t pieceBytes = defaultPieceBytes,
                              size_t longestLine = defaultLongestLine);
    ~StreamedLineFile() override;

    /** As LineParsableFile::GetNextLine: passes over skip lines, then sets line to the next one
        and returns its 1-based number; 0 at the end (line keeps what it had) or on an error,
        which error then holds: a failed read (a later call tries again), an empty file
        ("Unexpected end of file when reading from", as there), or a line longer than the
        longest line ("Line too long in file", the name and the line's number; the file then
        ends there). error is set to null otherwise. */
    int GetNextLine(String& line, ErrorInfo*& error, int skip = 0);

private:
    /** Reads and decodes pieces until a whole line is ready or the text has ended; the error of
        an overlong line once the lines before it are handed out. */
    ErrorInfo* FillLine();
    /** Makes current, followed by the count characters at rest, the next ready line. */
    void AddReadyLine(const wchar_t* rest, size_t count);
    /** The error of a line that passed the longest line; the file ends with it. */
    ErrorInfo* OverlongLine();
    /** Reads one piece into raw; false at the end of the file. */
    ErrorInfo* ReadPiece(bool& more);
    /** Decodes what raw holds into characters, keeping a sequence or unit it cuts; at the end
        (last set) that rest is decoded as a whole decoding of the file decodes it. */
    void Decode(bool last);
    /** Moves the characters decoded so far into the line being assembled, every line they end
        into ready; stops at a line that passes the longest line. */
    void Scan();

    const size_t pieceBytes;
    const size_t longestLine;
    int encoding = 0;                 // a BaseFile mark once the first bytes are in; 0 before
    bool readAny = false;             // whether the file gave a byte
    bool fileEnded = false;           // no more bytes to read
    bool textEnded = false;           // a NUL was met, or the file ended and was decoded
    bool ended = false;               // every line handed out
    bool overlong = false;            // a line passed the longest line; the error is still to come
    std::vector<unsigned char> raw;   // bytes read and not yet decoded
    std::wstring decoded;             // characters decoded and not yet scanned
    std::wstring current;             // the line being assembled
    bool afterCarriageReturn = false; // a CR ended the last line: an LF right after it belongs to it
    // Whole lines not yet handed out, oldest first: their characters one after the other, and where
    // each ends. Kept with their room from piece to piece, so that reading allocates nothing per
    // line (a sanitizer build would hold every freed block for a while).
    std::wstring readyText;
    std::vector<size_t> readyEnds;
    size_t readyIndex = 0;
    int lineIndex = -1; // 0-based index of the last line delivered
};

} // namespace Tesk
