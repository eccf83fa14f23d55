#include "app/metrics/MetricEvent.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors/ErrorInfo.h"
#include "core/files/BaseFile.h"
#include "core/files/Directory.h"
#include "core/files/LineParsableFile.h"
#include "core/files/PlatformServices.h"
#include "core/log/ErrorLog.h"
#include "core/util/Random.h"
#include "shell/app/BasicApplication.h"

namespace
{

const wchar_t* const diaryFileName = L"HintEventsDiary.txt";
const wchar_t* const exclusionsFileName = L"HintExclusions.txt";

std::atomic<bool> firstCallFlag{true};

/** The folder SetFolder gave; read and written under the diary lock. */
Tesk::String& FolderOverride()
{
    static Tesk::String* folder = new Tesk::String;
    return *folder;
}

/** The path of one of the two files, or empty (logged) when there is no folder for them.
    Called under the diary lock. */
Tesk::String FilePath(const wchar_t* fileName)
{
    Tesk::String folder = FolderOverride();
    if (folder.IsEmpty())
    {
        if (Tesk::BasicApplication* app = Tesk::BasicApplication::GetInstance())
            folder = app->GetDataFolder();
    }
    if (folder.IsEmpty())
    {
        Tesk::LogReturnedError(
            Tesk::MakeErrorInfo(Tesk::String(L"No data folder for the usage file"), fileName));
        return Tesk::String();
    }
    return folder + Tesk::GetPathSeparator() + fileName;
}

/** Whether something of that name lies in the folder of path: what tells a file that cannot be
    opened from one that is not there. */
bool IsPresent(const Tesk::String& path)
{
    const int slash = path.ReverseFind(Tesk::GetPathSeparator());
    const Tesk::String folder = slash < 0 ? Tesk::String(L".") : path.Left(static_cast<unsigned long>(slash));
    const Tesk::String name = slash < 0 ? path : path.Mid(static_cast<unsigned long>(slash) + 1);
    for (int flags : {Tesk::Directory::filesOnly, Tesk::Directory::foldersOnly})
    {
        Tesk::DiscDirectory listing(folder, flags, name.CStr());
        Tesk::String entry;
        Tesk::FileDate date;
        std::uint64_t size = 0;
        Tesk::ErrorInfo* error = nullptr;
        for (bool more = listing.GetFirstEntry(entry, date, size, error); more;
             more = listing.GetNextEntry(entry, date, size, error))
        {
            if (entry == name)
            {
                delete error;
                return true;
            }
        }
        delete error;
    }
    return false;
}

enum class ReadResult
{
    read,    // every line taken (an empty file has none)
    missing, // nothing there
    failed   // there, but it could not be opened or read (logged)
};

/** The result of a file that did not open, error being why: missing, as both files are until
    their first write (nothing to log: a user who never excluded a kind has no exclusions), or
    there and unreadable (logged). */
ReadResult OpenFailed(const Tesk::String& path, Tesk::ErrorInfo* error)
{
    if (!IsPresent(path))
    {
        delete error;
        return ReadResult::missing;
    }
    Tesk::LogReturnedError(error);
    return ReadResult::failed;
}

/** Appends every line of the text file at path to lines. Called under the diary lock. */
ReadResult ReadLines(const Tesk::String& path, Tesk::NonSortableVArray<Tesk::String>& lines)
{
    Tesk::LineParsableFile file(path);
    if (Tesk::ErrorInfo* error = file.Open())
        return OpenFailed(path, error);
    // An empty file is a valid file of no lines, which the whole-file read reports as cut short.
    std::uint64_t size = 0;
    Tesk::ErrorInfo* error = file.GetSize(size);
    if (error == nullptr && size > 0)
    {
        Tesk::String line;
        while (file.GetNextLine(line, error) != 0)
            lines.Add(line);
    }
    Tesk::IgnoreError(file.Close()); // the lines are read
    if (error != nullptr)
    {
        Tesk::LogReturnedError(error);
        return ReadResult::failed;
    }
    return ReadResult::read;
}

/** Appends text in UTF-8 to the file at path, or replaces the file by it in one step, so that a
    kill or a full disc leaves the earlier file whole; errors are logged. Called under the diary
    lock. */
void WriteWhole(const Tesk::String& path, const Tesk::String& text, bool append)
{
    if (!append)
    {
        Tesk::LogReturnedError(Tesk::ReplaceTextFile(path, text, false));
        return;
    }
    Tesk::WriteableFile file(path);
    if (Tesk::ErrorInfo* error = file.Open(append))
    {
        Tesk::LogReturnedError(error);
        return;
    }
    Tesk::ErrorInfo* error = file.WriteText(text, false, Tesk::BaseFile::utf8);
    Tesk::LogReturnedError(Tesk::CombineErrors(error, file.Close()));
}

/** Appends the three lines of a record to text unless its kind is excluded. */
void AppendRecord(const MetricEvent& record, Tesk::String& text)
    REQUIRES(MetricEvent::GetSharedMetrics().MetricSection())
{
    Tesk::String kind;
    const Tesk::String value = record.GetValue(kind);
    if (MetricEvent::GetSharedMetrics().excludedKinds.Find(kind) >= 0)
        return;
    text << kind << Tesk::CrLf << record.GetTime().FormatDateTimeSeconds(true) << Tesk::CrLf << value
         << Tesk::CrLf;
}

/** Reads the whole text file at path into text (left empty for an empty file). Called under
    the diary lock. */
ReadResult ReadWholeText(const Tesk::String& path, Tesk::String& text)
{
    Tesk::ReadableFile file(path);
    if (Tesk::ErrorInfo* error = file.Open())
        return OpenFailed(path, error);
    // An empty file is a valid file of no lines, which the whole-file read reports as cut short.
    std::uint64_t size = 0;
    Tesk::ErrorInfo* error = file.GetSize(size);
    if (error == nullptr && size > 0)
        error = file.ReadText(text);
    Tesk::IgnoreError(file.Close()); // the text is read
    if (error != nullptr)
    {
        Tesk::LogReturnedError(error);
        return ReadResult::failed;
    }
    return ReadResult::read;
}

/** A line of the diary's text, by position, without its line end. */
struct LineSpan
{
    unsigned long start;
    unsigned long length;
};

/** The lines of a text as LineParsableFile hands them out: the text ends at its first NUL; CR LF,
    a lone LF and a lone CR each end one line; an empty line counts; a final line end adds none.
    The diary is split in place: a String per line would cost an allocation and a lock each. */
void SplitLines(const wchar_t* characters, std::vector<LineSpan>& lines)
{
    unsigned long length = 0;
    while (characters[length] != L'\0')
        ++length;
    unsigned long start = 0;
    bool inLine = false;
    for (unsigned long position = 0; position < length; ++position)
    {
        const wchar_t c = characters[position];
        const bool ends = c == L'\r' || c == L'\n';
        const bool crLf = c == L'\r' && position + 1 < length && characters[position + 1] == L'\n';
        if (!ends)
        {
            if (!inLine)
            {
                inLine = true;
                start = position;
            }
            continue;
        }
        lines.push_back(inLine ? LineSpan{start, position - start} : LineSpan{position, 0});
        inLine = false;
        if (crLf)
            ++position;
    }
    if (inLine)
        lines.push_back(LineSpan{start, length - start});
}

bool IsDigitAt(const wchar_t* p, const wchar_t* end)
{
    return p < end && *p >= L'0' && *p <= L'9';
}

/** The int at the start of [p, end), as String::ConvertTo reads it: leading white space, an
    optional sign, the digits up to the first other character, clamped to the int range; 0
    without digits. */
int NumberFromSpan(const wchar_t* p, const wchar_t* end)
{
    while (p < end && (*p == L' ' || (*p >= L'\t' && *p <= L'\r')))
        ++p;
    bool negative = false;
    if (p < end && (*p == L'+' || *p == L'-'))
    {
        negative = *p == L'-';
        ++p;
    }
    const std::uint64_t limit = std::uint64_t(1) << 32;
    std::uint64_t magnitude = 0;
    for (; IsDigitAt(p, end); ++p)
        if (magnitude <= limit)
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - L'0');
    const std::uint64_t most = negative ? std::uint64_t(1) << 31 : std::uint64_t(INT32_MAX);
    if (magnitude >= most)
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
}

/** The fields of a time line as MetricEvent(timeText) reads them (LooksLikeTime, then
    PortableTime's text forms), straight from the digits. */
MetricEvent::Stamp StampFromSpan(const wchar_t* text, unsigned long length)
{
    MetricEvent::Stamp stamp;
    for (unsigned long i = 0; i < 4; ++i)
        if (!IsDigitAt(text + i, text + length))
            return stamp;
    const auto field = [text, length](unsigned long start, unsigned long count)
    {
        if (start >= length)
            return 0;
        return NumberFromSpan(text + start, text + std::min(start + count, length));
    };
    bool slash = false;
    for (unsigned long i = 0; i < length && !slash; ++i)
        slash = text[i] == L'/';
    if (!slash)
    {
        if (length >= 8)
        {
            stamp.year = field(0, 4);
            stamp.month = field(4, 2);
            stamp.day = field(6, 2);
        }
        if (length >= 12)
        {
            stamp.hours = field(8, 2);
            stamp.minutes = field(10, 2);
        }
        if (length == 14)
            stamp.seconds = field(12, 2);
    }
    else
    {
        if (length >= 10)
        {
            stamp.year = field(0, 4);
            stamp.month = field(5, 2);
            stamp.day = field(8, 2);
        }
        if (length >= 16)
        {
            stamp.hours = field(11, 2);
            stamp.minutes = field(14, 2);
        }
        if (length == 19)
            stamp.seconds = field(17, 2);
    }
    return stamp;
}

/** The index in the table of kinds of the kind a line names, or -1. */
int KindIndex(const wchar_t* text, unsigned long length)
{
    static const auto lengths = []
    {
        std::vector<unsigned long> counts;
        for (const MetricEvent::Kind& kind : MetricEvent::kinds)
            counts.push_back(static_cast<unsigned long>(std::wcslen(kind.name)));
        return counts;
    }();
    for (int i = 0; i < static_cast<int>(std::size(MetricEvent::kinds)); ++i)
        if (lengths[static_cast<size_t>(i)] == length &&
            std::wmemcmp(MetricEvent::kinds[i].name, text, length) == 0)
            return i;
    return -1;
}

/** The record of three lines of text, as MakeFromDiary makes it from the same lines. */
MetricEvent* RecordFromSpans(const Tesk::String& text, const LineSpan& kindLine, const LineSpan& timeLine,
                             const LineSpan& valueLine)
{
    const wchar_t* characters = text.CStr();
    const int index = KindIndex(characters + kindLine.start, kindLine.length);
    if (index < 0)
        return nullptr;
    const MetricEvent::Kind& kind = MetricEvent::kinds[index];
    const MetricEvent::Stamp stamp = StampFromSpan(characters + timeLine.start, timeLine.length);
    const wchar_t* value = characters + valueLine.start;
    MetricEvent::Moment moment;
    moment.stamp = &stamp;
    switch (kind.value)
    {
    case MetricEvent::ValueType::number:
        return kind.make(moment, NumberFromSpan(value, value + valueLine.length), Tesk::String());
    case MetricEvent::ValueType::text:
        return kind.make(moment, 0, text.Mid(valueLine.start, valueLine.length));
    case MetricEvent::ValueType::none:
        break;
    }
    return kind.make(moment, 0, Tesk::String());
}

/** Loads the diary while the lock is held, by the rules of DiaryFromLines. */
ReadResult LoadLocked(MetricEvent::Diary& diary)
{
    Tesk::String text;
    ReadResult result = ReadResult::missing;
    {
        Tesk::CritSectionLock held(MetricEvent::GetSharedMetrics().MetricSection());
        const Tesk::String path = FilePath(diaryFileName);
        if (path.IsEmpty())
            return ReadResult::failed;
        result = ReadWholeText(path, text);
    }
    std::vector<LineSpan> lines;
    SplitLines(text.CStr(), lines);
    diary.Reserve(diary.GetCount() + lines.size() / 3);
    for (size_t i = 0; i + 2 < lines.size(); i += 3)
    {
        if (lines[i].length == 0)
            break;
        if (MetricEvent* record = RecordFromSpans(text, lines[i], lines[i + 1], lines[i + 2]))
            diary.Append(record);
    }
    return result;
}

/** A time line counts as a time only when it begins with the four digits of a year: anything
    else would roll the calendar over from a year, month and day of 0. */
bool LooksLikeTime(const Tesk::String& text)
{
    for (unsigned long i = 0; i < 4; ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}

} // namespace

//==============================================================================
namespace
{

/** The row of the kind Record is. */
template <class Record>
constexpr MetricEvent::Kind KindOf()
{
    return {Record::typeName, Record::valueType, &Record::Make};
}

/** The time moment stands for, as the record keeps it. */
Tesk::PortableTime TimeOf(const MetricEvent::Moment& moment)
{
    if (const MetricEvent::Stamp* stamp = moment.stamp)
        return Tesk::PortableTime(stamp->year, stamp->month, stamp->day, stamp->hours, stamp->minutes,
                                  stamp->seconds);
    if (const Tesk::String* timeText = moment.timeText)
        return LooksLikeTime(*timeText) ? Tesk::PortableTime(*timeText) : Tesk::PortableTime();
    return Tesk::PortableTime::Now();
}

} // namespace

const MetricEvent::Kind MetricEvent::kinds[] = {
    KindOf<FAQMetric>(),       KindOf<VoiceChangeMetric>(),   KindOf<AccountMetric>(),
    KindOf<PlayMetric>(),      KindOf<LessonChangeMetric>(),  KindOf<ButtonPressMetric>(),
    KindOf<TabChangeMetric>(), KindOf<SpeakingSpeedMetric>(), KindOf<ThinkingTimeMetric>(),
    KindOf<GetHelpMetric>(),   KindOf<SpeakingOrderMetric>(),
};

MetricEvent::MetricEvent() : time(Tesk::PortableTime::Now()) {}

MetricEvent::MetricEvent(const Tesk::String& timeText) : MetricEvent(Moment{nullptr, &timeText}) {}

MetricEvent::MetricEvent(const Moment& moment) : time(TimeOf(moment)) {}

MetricEvent::~MetricEvent() = default;

Tesk::String MetricEvent::NumberText(int value)
{
    Tesk::String text;
    text << value;
    return text;
}

int MetricEvent::NumberFromText(const Tesk::String& valueText)
{
    int value = 0;
    valueText.ConvertTo(value);
    return value;
}

const MetricEvent::Kind* MetricEvent::FindKind(const Tesk::String& name)
{
    for (const Kind& kind : kinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

MetricEvent::SharedMetrics& MetricEvent::GetSharedMetrics()
{
    // Never destroyed, so that a record made while the process ends still finds its lock.
    static SharedMetrics* const sharedMetrics = new SharedMetrics;
    return *sharedMetrics;
}

void MetricEvent::SetFolder(const Tesk::String& folder)
{
    Tesk::CritSectionLock held(GetSharedMetrics().MetricSection());
    FolderOverride() = folder;
}

//==============================================================================
void MetricEvent::Record() const
{
    Tesk::CritSectionLock held(GetSharedMetrics().MetricSection());
    Tesk::String text;
    AppendRecord(*this, text);
    if (text.IsEmpty())
        return;
    const Tesk::String path = FilePath(diaryFileName);
    if (!path.IsEmpty())
        WriteWhole(path, text, true);
}

void MetricEvent::LoadDiary(Diary& diary)
{
    LoadLocked(diary);
}

void MetricEvent::SaveDiary(const Diary& diary)
{
    Tesk::CritSectionLock held(GetSharedMetrics().MetricSection());
    Tesk::String text;
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
        AppendRecord(*diary[i], text);
    const Tesk::String path = FilePath(diaryFileName);
    if (!path.IsEmpty())
        WriteWhole(path, text, false);
}

void MetricEvent::RemoveKindFromDiary(const Tesk::String& kind)
{
    // Held over the whole removal, so that a record appended meanwhile is not lost.
    Tesk::CritSectionLock held(GetSharedMetrics().MetricSection());
    Diary diary;
    if (LoadLocked(diary) == ReadResult::failed)
    {
        // Rewriting from what was read would replace records that are there but unreadable.
        DeleteDiary(diary);
        Tesk::LogReturnedError(Tesk::MakeErrorInfo(
            Tesk::String(L"Usage diary left as it is, it cannot be read; kind not removed:"), kind));
        return;
    }
    for (std::uint64_t i = diary.GetCount(); i-- > 0;)
    {
        if (diary[i]->GetTypeName() == kind)
        {
            delete diary[i];
            diary.RemoveAt(i);
        }
    }
    SaveDiary(diary);
    DeleteDiary(diary);
}

void MetricEvent::DeleteDiary(Diary& diary)
{
    for (std::uint64_t i = 0; i < diary.GetCount(); ++i)
        delete diary[i];
    diary.RemoveAll();
}

void MetricEvent::DiaryFromLines(const Tesk::NonSortableVArray<Tesk::String>& lines, Diary& diary)
{
    const std::uint64_t count = lines.GetCount();
    for (std::uint64_t i = 0; i + 2 < count; i += 3)
    {
        if (lines[i].IsEmpty())
            return;
        if (MetricEvent* record = MakeFromDiary(lines[i], lines[i + 1], lines[i + 2]))
            diary.Append(record);
    }
}

MetricEvent* MetricEvent::MakeFromDiary(const Tesk::String& kind, const Tesk::String& timeText,
                                        const Tesk::String& valueText)
{
    const Kind* row = FindKind(kind);
    if (row == nullptr)
        return nullptr;
    Moment moment;
    moment.timeText = &timeText;
    return row->make(moment, row->value == ValueType::number ? NumberFromText(valueText) : 0, valueText);
}

bool MetricEvent::RecordNow(const Tesk::String& kind, const Tesk::String& valueText)
{
    const Kind* row = FindKind(kind);
    if (row == nullptr)
        return false;
    const std::unique_ptr<MetricEvent> record(
        row->make(Moment(), row->value == ValueType::number ? NumberFromText(valueText) : 0, valueText));
    record->Record();
    return true;
}

//==============================================================================
void MetricEvent::LoadHintExclusions()
{
    SharedMetrics& shared = GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    // Once per run in practice; starting afresh keeps a second call from doubling the lists.
    shared.excludedKinds.RemoveAll();
    shared.candidateKinds.RemoveAll();

    const Tesk::String path = FilePath(exclusionsFileName);
    if (!path.IsEmpty())
    {
        Tesk::NonSortableVArray<Tesk::String> lines;
        ReadLines(path, lines); // what was read before a failure still counts
        for (std::uint64_t i = 0; i < lines.GetCount(); ++i)
            shared.excludedKinds.Add(lines[i]);
    }

    for (const Kind& kind : kinds)
    {
        const Tesk::String name(kind.name);
        if (shared.excludedKinds.Find(name) < 0)
            shared.candidateKinds.Add(name);
    }

    const std::uint64_t count = shared.candidateKinds.GetCount();
    if (count >= 2)
    {
        const unsigned int r = Tesk::Random(static_cast<unsigned int>(count - 1));
        if (r != 0)
            shared.candidateKinds.InsertPointer(shared.candidateKinds.Detach(r), 0);
    }
}

void MetricEvent::SaveHintExclusions()
{
    SharedMetrics& shared = GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    Tesk::String text;
    for (std::uint64_t i = 0; i < shared.excludedKinds.GetCount(); ++i)
        text << shared.excludedKinds[i] << Tesk::CrLf;
    const Tesk::String path = FilePath(exclusionsFileName);
    if (!path.IsEmpty())
        WriteWhole(path, text, false);
}

void MetricEvent::AddHintExclusion(const Tesk::String& kind)
{
    if (ExcludeKind(kind))
        WriteExclusion(kind);
}

bool MetricEvent::ExcludeKind(const Tesk::String& kind)
{
    // The name may come from a page's navigation text: only a real kind reaches the file.
    if (!IsKindName(kind))
    {
        Tesk::LogReturnedError(
            Tesk::MakeErrorInfo(Tesk::String(L"Hint exclusion ignored, no such kind:"), kind));
        return false;
    }

    SharedMetrics& shared = GetSharedMetrics();
    Tesk::CritSectionLock held(shared.MetricSection());
    if (shared.excludedKinds.Find(kind) >= 0)
        return false;
    shared.excludedKinds.Add(kind);
    for (std::uint64_t i = 0; i < shared.candidateKinds.GetCount(); ++i)
    {
        if (shared.candidateKinds[i] == kind)
        {
            shared.candidateKinds.RemoveAt(i);
            break;
        }
    }
    return true;
}

void MetricEvent::WriteExclusion(const Tesk::String& kind)
{
    SaveHintExclusions();
    RemoveKindFromDiary(kind);
}

bool MetricEvent::TakeFirstCallFlag()
{
    return firstCallFlag.exchange(false);
}

void MetricEvent::RestoreFirstCallFlag()
{
    firstCallFlag.store(true);
}
