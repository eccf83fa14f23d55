/*
 * Implements a calendar time to the second and converts it between universal and local time. The
 * fields live in an owned implementation object, which the methods read, rebuild or shift.
 * Conversions pick an offset from a three-row table shared by the process, or ask the platform
 * when no table has been built. Current times start from the clock, which a stack of providers can
 * replace, and reach local form through the same conversion. The table carries no lock, so it has
 * to be built before other threads convert and released after they stop; the provider list has its
 * own section.
 */
#include "core/time/PortableTime.h"

#include "core/threads/CritSection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tesk
{

namespace
{
//==============================================================================
// The daylight-saving table: written by InitialiseDaylightSaving before other threads run, then
// only read.
struct DaylightSavingTable
{
    int currentYear = 0;
    DaylightSavingRow rows[3]; // last year, this year, next year
};

std::unique_ptr<DaylightSavingTable> daylightSavingTable;

// Years outside the table are clamped to its ends: with a current year of 2026, 1990 takes the
// 2025 row and 2040 the 2027 row.
const DaylightSavingRow& ChooseRow(const DaylightSavingTable& table, int year)
{
    if (year < table.currentYear)
        return table.rows[0];
    if (year == table.currentYear)
        return table.rows[1];
    return table.rows[2];
}

// A time's place within a year, as one number. A time of another year than the row's is placed
// in the row's year by its month, day and time, so that years beyond the table take their
// nearest row's offsets at the same season.
std::int64_t PlaceInYear(const PortableTime& time, int baseYear)
{
    // Becomes -1 or 1 when a change, written in universal or wall-clock form, slips into a
    // neighbouring year. December of the year before then gives -13 + 12 = -1, still below
    // January's 1.
    const std::int64_t yearsAhead = static_cast<std::int64_t>(time.GetYear()) - baseYear;
    std::int64_t key = yearsAhead * 13 + time.GetMonth();
    // Each factor exceeds the largest value of the field added after it, so comparing keys
    // compares the fields in order. July 4 05:06:07 gives 7, 228, 5477, 328626 and finally
    // 19717567.
    key = key * 32 + time.GetDay();
    key = key * 24 + time.GetHours();
    key = key * 60 + time.GetMinutes();
    return key * 60 + time.GetSeconds();
}

// The offset of the row at a time. Universal times are compared with the changes' universal
// instants and local times with their wall-clock forms, so that the hours right after a change
// are converted with the new offset.
const TimeSpan& RowOffset(const DaylightSavingRow& row, const PortableTime& time, bool isUniversal)
{
    if (!row.hasDaylightSaving)
        return row.januaryOffset;
    const PortableTime& first = isUniversal ? row.firstChangeUniversal : row.firstChangeWall;
    const PortableTime& second = isUniversal ? row.secondChangeUniversal : row.secondChangeWall;
    // Measured from its own year, so the year cancels out and only the season counts, while the
    // changes are measured from the row's year.
    const std::int64_t place = PlaceInYear(time, time.GetYear());
    // The June offset holds from the first change inclusive to the second exclusive. If clocks
    // jump from 02:00 to 03:00, the wall form is 03:00, so a local 02:30 still takes the January
    // offset. If they later fall from 03:00 to 02:00, the wall form is 02:00, so the repeated
    // 02:30 is read as its second occurrence.
    const bool afterFirst = place >= PlaceInYear(first, row.year);
    // Without a second change the June offset stays in force to the end of the year.
    const bool beforeSecond = !row.hasSecondChange || place < PlaceInYear(second, row.year);
    return afterFirst && beforeSecond ? row.juneOffset : row.januaryOffset;
}

// Turns the platform's probe of one year into a row. A change that the probe did not find keeps
// the default time of 2000-01-01, so the flags must be tested before a change is used.
DaylightSavingRow MakeRow(int year)
{
    const DaylightSavingProbe probe = ProbeDaylightSaving(year);
    DaylightSavingRow row;
    row.year = year;
    row.januaryOffset = TimeSpan(0, 0, 0, probe.januaryOffset);
    row.juneOffset = TimeSpan(0, 0, 0, probe.juneOffset);
    row.hasDaylightSaving = probe.hasDaylightSaving;
    row.hasSecondChange = probe.hasSecondChange;
    if (probe.hasFirstChange)
    {
        row.firstChangeUniversal = PortableTime(MakePortableTimeImpFromInstant(probe.firstChange));
        // Instants count milliseconds and offsets seconds, hence the factor 1000. Shifting the
        // instant by the new offset and reading it as universal time yields the wall-clock fields:
        // an offset of 7200 adds 7200000.
        row.firstChangeWall = PortableTime(MakePortableTimeImpFromInstant(
            probe.firstChange + static_cast<std::int64_t>(probe.offsetAfterFirstChange) * 1000));
    }
    if (probe.hasSecondChange)
    {
        row.secondChangeUniversal = PortableTime(MakePortableTimeImpFromInstant(probe.secondChange));
        row.secondChangeWall = PortableTime(MakePortableTimeImpFromInstant(
            probe.secondChange + static_cast<std::int64_t>(probe.offsetAfterSecondChange) * 1000));
    }
    return row;
}

//==============================================================================
// "TimeImp": guards the clock-provider list. Made on first use and never destroyed, so that the
// clock can be read from static objects' destructors at exit.
CritSection& TimeImpSection()
{
    static CritSection* section = new CritSection("TimeImp");
    return *section;
}

// The caller must hold TimeImpSection for as long as it uses the returned list. Like the section,
// the list is never destroyed.
std::vector<PortableTime::ClockProvider>& ClockProviders()
{
    static auto* providers = new std::vector<PortableTime::ClockProvider>();
    return *providers;
}

// Returns a new object that the caller must take over.
PortableTimeImpInterface* CopyFields(const PortableTimeImpInterface& source)
{
    return MakePortableTimeImp(source.GetYear(), source.GetMonth(), source.GetDay(), source.GetHours(),
                               source.GetMinutes(), source.GetSeconds());
}

void AppendTwoDigits(String& text, int value)
{
    text << Width(2) << ZeroFill << value;
}

// The start counts from zero: on 20261214, start 4 and count 2 read the month, 12.
int ParseField(const String& text, unsigned long start, unsigned long count)
{
    int value = 0;
    text.Mid(start, count).ConvertTo(value);
    return value;
}
} // namespace

//==============================================================================
PortableTime::PortableTime() : imp(MakePortableTimeImp(2000, 1, 1, 0, 0, 0)) {}

PortableTime::PortableTime(int year, int month, int day, int hours, int minutes, int seconds)
    : imp(MakePortableTimeImp(year, month, day, hours, minutes, seconds))
{
}

// The pointer must not be null, since the getters dereference it unchecked, and the destructor
// deletes it.
PortableTime::PortableTime(PortableTimeImpInterface* owned) : imp(owned) {}

// Text too short for a group of fields leaves that group at its default, so 202612140905 becomes
// 2026-12-14 09:05:00 and an empty text gives 2000-01-01.
PortableTime::PortableTime(const String& text) : imp(nullptr)
{
    int year = 2000, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0;
    const unsigned long length = text.Length();
    // The separators' positions are never examined: any character there is accepted.
    if (text.Find(String(L"/")) < 0)
    {
        if (length >= 8)
        {
            year = ParseField(text, 0, 4);
            month = ParseField(text, 4, 2);
            day = ParseField(text, 6, 2);
        }
        if (length >= 12)
        {
            hours = ParseField(text, 8, 2);
            minutes = ParseField(text, 10, 2);
        }
        // Seconds need the exact length, while date and minutes need only a minimum: a text of 15
        // characters still yields its minutes but keeps seconds at 0.
        if (length == 14)
            seconds = ParseField(text, 12, 2);
    }
    else
    {
        if (length >= 10)
        {
            year = ParseField(text, 0, 4);
            month = ParseField(text, 5, 2);
            day = ParseField(text, 8, 2);
        }
        if (length >= 16)
        {
            hours = ParseField(text, 11, 2);
            minutes = ParseField(text, 14, 2);
        }
        if (length == 19)
            seconds = ParseField(text, 17, 2);
    }
    // Built last, once the fields are known; until here the object holds no implementation.
    imp = MakePortableTimeImp(year, month, day, hours, minutes, seconds);
}

PortableTime::PortableTime(const PortableTime& other) : imp(CopyFields(*other.imp)) {}

PortableTime& PortableTime::operator=(const PortableTime& other)
{
    if (this != &other)
    {
        // Copied before the old object is deleted, so an exception while copying leaves this time
        // unchanged.
        PortableTimeImpInterface* copy = CopyFields(*other.imp);
        delete imp;
        imp = copy;
    }
    return *this;
}

PortableTime::~PortableTime()
{
    delete imp;
}

int PortableTime::GetYear() const
{
    return imp->GetYear();
}
int PortableTime::GetMonth() const
{
    return imp->GetMonth();
}
int PortableTime::GetDay() const
{
    return imp->GetDay();
}
int PortableTime::GetHours() const
{
    return imp->GetHours();
}
int PortableTime::GetMinutes() const
{
    return imp->GetMinutes();
}
int PortableTime::GetSeconds() const
{
    return imp->GetSeconds();
}
int PortableTime::GetWeekday() const
{
    return imp->GetWeekday();
}

bool PortableTime::operator<(const PortableTime& other) const
{
    const int mine[] = {GetYear(), GetMonth(), GetDay(), GetHours(), GetMinutes(), GetSeconds()};
    const int theirs[] = {other.GetYear(),  other.GetMonth(),   other.GetDay(),
                          other.GetHours(), other.GetMinutes(), other.GetSeconds()};
    for (int i = 0; i < 6; ++i)
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i];
    // Equal times are not earlier than each other, which operator== relies on.
    return false;
}

bool PortableTime::operator==(const PortableTime& other) const
{
    return !(*this < other) && !(other < *this);
}

TimeSpan PortableTime::operator-(const PortableTime& earlier) const
{
    // Both times go to the implementation as they stand, without the conversion to universal time
    // that operator+= makes.
    return TimeSpan(imp->Difference(*earlier.imp));
}

PortableTime& PortableTime::operator+=(const TimeSpan& span)
{
    // This time must be local. With clocks jumping from 02:00 to 03:00, 01:30 plus one hour gives
    // 03:30, because the way back picks the offset in force at the new instant.
    PortableTime universal = LocalToUniversal(*this);
    universal.imp->Add(span.GetImp());
    *this = UniversalToLocal(universal);
    return *this;
}

PortableTime PortableTime::operator+(const TimeSpan& span) const
{
    PortableTime result(*this);
    result += span;
    return result;
}

//==============================================================================
String PortableTime::FormatDate(bool separators) const
{
    String text;
    text << GetYear();
    if (separators)
        text << L"/";
    AppendTwoDigits(text, GetMonth());
    if (separators)
        text << L"/";
    AppendTwoDigits(text, GetDay());
    return text;
}

// Extends FormatDate, as FormatDateTimeSeconds extends this one. With a four-digit year the
// lengths are 8, 12 and 14, or 10, 16 and 19 with separators, which are the lengths the text
// constructor tests for.
String PortableTime::FormatDateTime(bool separators) const
{
    String text = FormatDate(separators);
    if (separators)
        text << L" ";
    AppendTwoDigits(text, GetHours());
    if (separators)
        text << L":";
    AppendTwoDigits(text, GetMinutes());
    return text;
}

String PortableTime::FormatDateTimeSeconds(bool separators) const
{
    String text = FormatDateTime(separators);
    if (separators)
        text << L":";
    AppendTwoDigits(text, GetSeconds());
    return text;
}

String PortableTime::GetDateText() const
{
    return imp->GetDateText();
}
String PortableTime::GetTimeText() const
{
    return imp->GetTimeText();
}

//==============================================================================
PortableTime PortableTime::Now()
{
    // Goes through the clock, so a provider replaces the local time as well.
    return UniversalToLocal(GetUniversalTime());
}

PortableTime PortableTime::GetUniversalTime()
{
    return PortableTime(GetClockTime());
}

PortableTime PortableTime::GetClockTime()
{
    ClockProvider provider = nullptr;
    {
        // The section covers only the reading of the pointer. The provider runs after it is
        // released, so it can still be called briefly after another thread has removed it.
        CritSectionLock lock(TimeImpSection());
        if (!ClockProviders().empty())
            provider = ClockProviders().back();
    }
    if (provider != nullptr)
        return PortableTime(provider());
    // The platform's object is deleted on return; the result owns a copy made from the six fields.
    std::unique_ptr<PortableTimeImpInterface> current(MakeCurrentPortableTimeImp());
    return PortableTime(CopyFields(*current));
}

void PortableTime::AddClockProvider(ClockProvider provider)
{
    CritSectionLock lock(TimeImpSection());
    // Duplicates are kept, so a provider added twice must be removed twice.
    ClockProviders().push_back(provider);
}

void PortableTime::RemoveClockProvider(ClockProvider provider)
{
    CritSectionLock lock(TimeImpSection());
    auto& providers = ClockProviders();
    // Searches from the newest entry and erases one match: removing A from A, B, A leaves A, B,
    // and B becomes the clock. An unknown provider changes nothing.
    for (auto it = providers.end(); it != providers.begin();)
    {
        --it;
        if (*it == provider)
        {
            providers.erase(it);
            return;
        }
    }
}

PortableTime PortableTime::UniversalToLocal(const PortableTime& universal)
{
    PortableTime local(universal);
    if (daylightSavingTable)
    {
        const DaylightSavingRow& row = ChooseRow(*daylightSavingTable, universal.GetYear());
        // Shifts the implementation directly: operator+= would call back into this conversion
        // without end.
        local.imp->Add(RowOffset(row, universal, true).GetImp());
    }
    else
    {
        const int offset = GetLocalOffsetAtInstant(universal.imp->GetUniversalInstant());
        local.imp->Add(TimeSpan(0, 0, 0, offset).GetImp());
    }
    return local;
}

PortableTime PortableTime::LocalToUniversal(const PortableTime& local)
{
    PortableTime universal(local);
    if (daylightSavingTable)
    {
        // The row follows the local year, whereas UniversalToLocal goes by the universal year;
        // near New Year the two can differ.
        const DaylightSavingRow& row = ChooseRow(*daylightSavingTable, local.GetYear());
        universal.imp->Subtract(RowOffset(row, local, false).GetImp());
    }
    else
    {
        // The wall-clock fields are read here as if they were universal, and the platform is asked
        // for the offset belonging to that wall time.
        const int offset = GetLocalOffsetAtWallTime(local.imp->GetUniversalInstant());
        universal.imp->Subtract(TimeSpan(0, 0, 0, offset).GetImp());
    }
    return universal;
}

void PortableTime::InitialiseDaylightSaving()
{
    InitialiseDaylightSaving(GetPlatformYear());
}

void PortableTime::InitialiseDaylightSaving(int currentYear)
{
    // Filled completely before it replaces the current table, so an exception while probing leaves
    // the old one in place. For 2026 the rows are 2025, 2026 and 2027.
    auto table = std::make_unique<DaylightSavingTable>();
    table->currentYear = currentYear;
    for (int i = 0; i < 3; ++i)
        table->rows[i] = MakeRow(table->currentYear - 1 + i);
    daylightSavingTable = std::move(table);
}

void PortableTime::ReleaseDaylightSaving()
{
    // Pointers obtained from FindDaylightSavingRow dangle from here on, as they do when a new
    // table replaces the old.
    daylightSavingTable.reset();
}

const DaylightSavingRow* PortableTime::FindDaylightSavingRow(int year)
{
    if (!daylightSavingTable)
        return nullptr;
    // Matches the year exactly, unlike ChooseRow, which falls back to the nearest row.
    for (const DaylightSavingRow& row : daylightSavingTable->rows)
        if (row.year == year)
            return &row;
    return nullptr;
}

} // namespace Tesk
