#include "core/log/ErrorLog.h"

#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/FormatableTextFile.h"
#include "core/files/LineParsableFile.h"
#include "core/linux/FileSync.h"
#include "core/text/TextTokenizer.h"
#include "core/threads/CritSection.h"
#include "core/time/PortableTime.h"

#include <vector>

namespace Tesk
{

namespace
{
// Made on first use and never destroyed, so that errors can be logged from static objects'
// destructors at exit.
struct LogState
{
    CritSection section{"logging"};
    String folder;               // empty: no folder set, nothing is written
    unsigned int lastPeriod = 0; // period of the last record; 0 before the first
};

LogState& State()
{
    static LogState* state = new LogState();
    return *state;
}

unsigned int PeriodOf(int month)
{
    if (month < 5)
        return 1;
    if (month < 9)
        return 2;
    return 3;
}
} // namespace

void SetLogFolder(const String& folder)
{
    LogState& state = State();
    CritSectionLock lock(state.section);
    state.folder = String(folder.CStr()); // a buffer of its own, not shared with the caller
    state.lastPeriod = 0;
}

void LogError(ErrorInfo*& error)
{
    if (error == nullptr)
        return;
    {
        LogState& state = State();
        CritSectionLock lock(state.section);
        if (!state.folder.IsEmpty())
        {
            const PortableTime now = PortableTime::GetUniversalTime();
            AppendToLogFile(state.folder, error->GetMessage(), now.FormatDateTimeSeconds(true),
                            now.GetMonth(), now.GetYear());
        }
    }
    delete error;
    error = nullptr;
}

void AppendToLogFile(const String& folder, const String& text, const String& stamp, int month, int year)
{
    LogState& state = State();
    CritSectionLock lock(state.section);

    const unsigned int period = PeriodOf(month);
    String path = folder + GetPathSeparator();
    path << period << L".log";

    bool earlierYear = false;
    if (period != state.lastPeriod)
    {
        earlierYear = CheckLogFileYear(path, year);
        state.lastPeriod = period;
    }
    if (earlierYear)
    {
        String record = stamp;
        record << L" " << text << CrLf;
        const size_t size = record.ToUTF8(nullptr, false); // with the terminator
        std::vector<char> bytes(size);
        record.ToUTF8(bytes.data(), false);
        // The log has nowhere to report its own failure.
        IgnoreError(ReplaceFileImp(path, bytes.data(), bytes.size()));
        return;
    }

    FormatableTextFile file(path);
    if (ErrorInfo* openError = file.Open(true))
    {
        delete openError;
        return;
    }
    file << stamp << L" " << text << CrLf;
    if (ErrorInfo* flushError = file.Flush(true, BaseFile::utf8))
    {
        delete flushError;
        file.Clear(); // so that the close does not try to write the record a second time
    }
    IgnoreError(file.Close()); // nowhere to report it, as above
}

bool CheckLogFileYear(const String& path, int year)
{
    LineParsableFile file(path);
    if (ErrorInfo* openError = file.Open())
    {
        delete openError;
        return false;
    }
    String line;
    ErrorInfo* readError = nullptr;
    const int lineNumber = file.GetNextLine(line, readError);
    IgnoreError(file.Close()); // the line is read
    if (lineNumber == 0)
    {
        delete readError;
        return false;
    }

    TextTokenizer words(line);
    String firstWord;
    if (!words.GetNextToken(firstWord))
        return false;

    String yearText;
    yearText << year;
    return firstWord.Left(4) != yearText;
}

} // namespace Tesk
