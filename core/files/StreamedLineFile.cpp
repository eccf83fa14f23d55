/*
 * Turns a file read in pieces into lines. GetNextLine hands out lines from readyText and, once
 * they are used up, has FillLine run rounds of ReadPiece, Decode and Scan, which move bytes from
 * raw to decoded and on to current or readyText. What a piece cuts waits for the next round: an
 * unfinished sequence in raw, an unfinished line in current, a CR in afterCarriageReturn.
 * textEnded stops the reading, ended stops the handing out, and overlong holds back the error of a
 * too long line until the lines before it are delivered.
 */
#include "core/files/StreamedLineFile.h"

#include <algorithm>
#include <cstring>

namespace Tesk
{

StreamedLineFile::StreamedLineFile(const String& fileName, size_t piece, size_t longest)
    : BaseFile(fileName), ReadableFile(fileName), pieceBytes(std::max<size_t>(piece, 1)),
      longestLine(std::max<size_t>(longest, 1))
{
}

StreamedLineFile::~StreamedLineFile() = default;

int StreamedLineFile::GetNextLine(String& line, ErrorInfo*& error, int skip)
{
    error = nullptr;
    // Skipped lines are taken like any other and counted in lineIndex: on a fresh file, skip 2
    // takes three lines and returns 3.
    for (int taken = 0; taken <= skip; ++taken)
    {
        // Refilled only when every ready line is out, since the buffers are cleared here. overlong
        // lets the call through although textEnded is set, because its error is still due.
        if (readyIndex == readyEnds.size() && !ended && (!textEnded || overlong))
        {
            readyText.clear();
            readyEnds.clear();
            readyIndex = 0;
            if ((error = FillLine()) != nullptr)
                return 0;
        }
        if (readyIndex == readyEnds.size())
        {
            ended = true;
            return 0;
        }
        // A line starts where the one before it ends: with ends 5, 5 and 9 the second line is
        // empty and the third is characters 5 to 8.
        const size_t start = readyIndex == 0 ? 0 : readyEnds[readyIndex - 1];
        line.Truncate(0);
        line.Append(readyText.data() + start, static_cast<unsigned long>(readyEnds[readyIndex] - start));
        ++readyIndex;
        ++lineIndex;
    }
    return lineIndex + 1;
}

void StreamedLineFile::AddReadyLine(const wchar_t* rest, size_t count)
{
    readyText += current;
    readyText.append(rest, count);
    readyEnds.push_back(readyText.size());
    current.clear();
}

ErrorInfo* StreamedLineFile::FillLine()
{
    if (overlong)
        return OverlongLine();
    while (readyEnds.empty() && !textEnded)
    {
        bool more = true;
        // current keeps the part of the line assembled so far, so a later call goes on with it.
        if (ErrorInfo* error = ReadPiece(more))
            return error;
        if (!more)
        {
            if (!readAny) // as a whole read of an empty file fails
                return MakeErrorInfo(String(L"Unexpected end of file when reading from"), name);
            fileEnded = true;
        }
        Decode(fileEnded);
        Scan();
        if (current.size() > longestLine)
        {
            overlong = true;
            textEnded = true;
            current.clear();
            // Lines completed before the long one go out first; the next FillLine call then
            // returns the error at its top.
            return readyEnds.empty() ? OverlongLine() : nullptr;
        }
    }
    // "a" LF "b" gives two lines, but "a" LF gives one: a line end at the very end starts no
    // further line.
    if (textEnded && !current.empty())
        AddReadyLine(nullptr, 0); // the text's last line, without a line end after it
    return nullptr;
}

ErrorInfo* StreamedLineFile::OverlongLine()
{
    // The lines before it are handed out; nothing after it can be trusted to be lines.
    ended = true;
    String detail = name;
    detail << L": line " << (lineIndex + 2 + static_cast<int>(readyEnds.size())) << L" is longer than "
           << static_cast<unsigned int>(std::min<size_t>(longestLine, 0xFFFFFFFFu)) << L" characters";
    return MakeErrorInfo(String(L"Line too long in file"), detail);
}

ErrorInfo* StreamedLineFile::ReadPiece(bool& more)
{
    const size_t used = raw.size();
    // raw may still hold a cut sequence, so the new bytes go behind it; the second resize takes
    // back the room that was not filled.
    raw.resize(used + pieceBytes);
    std::uint64_t got = pieceBytes;
    bool end = false;
    ErrorInfo* error = Read(raw.data() + used, got, end);
    if (error != nullptr || end)
        got = 0;
    raw.resize(used + static_cast<size_t>(got));
    more = error == nullptr && got > 0;
    readAny = readAny || got > 0;
    return error;
}

void StreamedLineFile::Decode(bool last)
{
    // The mark needs the first four bytes, or all there are; it counts only when the file holds
    // all of it, as DetectByteOrderMark judges a whole file.
    if (encoding == 0)
    {
        // Two bytes can't settle it: FF FE begins the UTF-16 mark and the UTF-32 one alike.
        if (raw.size() < 4 && !last)
            return;
        encoding = DetectByteOrderMark(raw.data(), raw.size());
        size_t mark = 0;
        if (encoding == utf16 || encoding == utf16MarkFEFF)
            mark = 2;
        else if (encoding == utf32)
            mark = 4;
        else if (raw.size() >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF)
            mark = 3;
        raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min(mark, raw.size())));
    }

    size_t used = 0;
    if (encoding == utf8)
    {
        // The text runs to its first NUL byte; what the end of a piece cuts waits for the next.
        const void* nul = std::memchr(raw.data(), 0, raw.size());
        const size_t available =
            nul != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - raw.data())
                           : raw.size();
        const bool final = last || nul != nullptr;
        const char* bytes = reinterpret_cast<const char*>(raw.data());
        used = final ? available : String::WholeUTF8Length(bytes, available);
        AppendDecodedUTF8(decoded, bytes, used);
        if (final)
        {
            textEnded = true;
            // Drops the NUL and whatever follows it, not just the decoded bytes.
            used = raw.size();
        }
    }
    else
    {
        // Little-endian units of two or four bytes, as the whole decoding reads them under every
        // mark; a last unit cut short is completed with zero bytes.
        const size_t unit = encoding == utf32 ? 4 : 2;
        // In UTF-16, a single byte 41 left at the end of the file is taken as 41 00, the letter A.
        while (!textEnded && (raw.size() - used >= unit || (last && used < raw.size())))
        {
            unsigned char bytes[4] = {0, 0, 0, 0};
            const size_t take = std::min(unit, raw.size() - used);
            std::memcpy(bytes, raw.data() + used, take);
            used += take;
            std::uint32_t value = bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8);
            if (unit == 4)
                value |= (static_cast<std::uint32_t>(bytes[2]) << 16) |
                         (static_cast<std::uint32_t>(bytes[3]) << 24);
            if (value == 0)
                textEnded = true;
            else
                decoded.push_back(static_cast<wchar_t>(value));
        }
        if (last)
            textEnded = true;
    }
    raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(used));
}

void StreamedLineFile::Scan()
{
    const wchar_t* characters = decoded.data();
    const size_t length = decoded.size();
    size_t start = 0;
    for (size_t at = 0; at < length; ++at)
    {
        const wchar_t c = characters[at];
        if (c != L'\r' && c != L'\n')
        {
            afterCarriageReturn = false;
            continue;
        }
        const size_t count = at - start;
        const size_t lineStart = start;
        start = at + 1;
        // The LF of a CR LF ends nothing more.
        if (c == L'\n' && afterCarriageReturn)
        {
            afterCarriageReturn = false;
            continue;
        }
        // The flag outlives the call, so a CR that ends one piece and an LF that begins the next
        // still make one line end.
        afterCarriageReturn = c == L'\r';
        if (current.size() + count > longestLine)
        {
            // Leaves current longer than longestLine, which is how FillLine learns of it, without
            // copying more than needed: with a limit of 10, 4 characters held and 500 to come, 11
            // are added.
            current.append(characters + lineStart, std::min(count, longestLine + 1));
            break;
        }
        AddReadyLine(characters + lineStart, count);
    }
    // Skipped after the break above, where current is already over the limit; otherwise the
    // unfinished rest waits in current for its line end.
    if (current.size() <= longestLine)
        current.append(characters + start, std::min(length - std::min(start, length), longestLine + 1));
    decoded.clear();
}

} // namespace Tesk
