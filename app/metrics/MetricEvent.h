#pragma once

#include "core/containers/VarArray.h"
#include "core/text/String.h"
#include "core/threads/CritSection.h"
#include "core/time/PortableTime.h"

#include <utility>

/**
    A record of the usage diary: one moment of use (a FAQ page read, a voice chosen, a tab
    visited ...), stamped with the local time it happened at.

    A recorder builds one of the eleven kinds below on the stack and calls Record, which appends
    it to "HintEventsDiary.txt" in the data folder unless its kind is excluded; nothing is kept
    in memory between records. The only reader of the diary is the hint engine, which loads it
    (LoadDiary), rewrites it (SaveDiary, RemoveKindFromDiary) and retires kinds it no longer
    needs (AddHintExclusion, kept in "HintExclusions.txt").

    Both files are UTF-8 without a byte-order mark (one is recognised on reading), with CR LF
    line ends. A diary record is three lines: the kind name, the time as "YYYY/MM/DD hh:mm:ss"
    and the value text (a decimal integer, a text, or empty).

    Any thread may record. Every operation on the shared record or on the two files holds the
    re-entrant lock "MetricEvent::sharedMetrics->MetricSection()", which is taken outside the
    string reference-count lock; inside it only the error log's locks and that one are taken.
    Both files live in the application's data folder (or the folder SetFolder gave); without
    either, the operations log that and touch no file.
*/
class MetricEvent
{
public:
    /** The process-wide state of the diary, made on first use and kept for the whole run. Every
        field is read and written under MetricSection. */
    struct SharedMetrics
    {
        /** The kinds that are no longer recorded, in code-unit order (duplicates kept). */
        Tesk::VArray<Tesk::String, Tesk::String> excludedKinds GUARDED_BY(section);
        /** The kinds the hint engine still tries, in the order it tries them. */
        Tesk::NonSortableVArray<Tesk::String> candidateKinds GUARDED_BY(section);
        /** The HTML of the hint prepared for the next popup, and its kind; empty when none. */
        Tesk::String hintText GUARDED_BY(section);
        Tesk::String hintKind GUARDED_BY(section);

        Tesk::CritSection& MetricSection() RETURN_CAPABILITY(section) { return section; }

    private:
        Tesk::CritSection section{"MetricEvent::sharedMetrics->MetricSection()"};
    };

    /** The six fields of a diary time line, as PortableTime takes them. */
    struct Stamp
    {
        int year = 2000, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0;
    };

    /** A loaded diary, in file order. The list does not own its records: whoever fills it
        deletes them (DeleteDiary). */
    using Diary = Tesk::SVArray<MetricEvent*, MetricEvent*>;

    virtual ~MetricEvent();

    MetricEvent(const MetricEvent&) = delete;
    MetricEvent& operator=(const MetricEvent&) = delete;

    /** The kind name, as the two files hold it ("FAQ", "TabChange" ...). */
    virtual Tesk::String GetTypeName() const = 0;
    /** The value text; kindName receives the kind name. */
    virtual Tesk::String GetValue(Tesk::String& kindName) const = 0;

    const Tesk::PortableTime& GetTime() const { return time; }

    /** Appends the record to the diary unless its kind is excluded. A diary that cannot be
        opened is logged and the record lost; the caller is never told. */
    void Record() const;

    //==============================================================================
    /** The shared record; safe when two threads make the first use at once. */
    static SharedMetrics& GetSharedMetrics();

    /** Appends the diary's records to diary (empty on entry). A missing or unreadable diary is
        logged and reads as empty; bad content follows the reading rules of DiaryFromLines. */
    static void LoadDiary(Diary& diary);
    /** Replaces the diary by the records of diary in list order, leaving out excluded kinds. */
    static void SaveDiary(const Diary& diary);
    /** Removes every record of kind (exact comparison), keeping the others in order. A diary
        that exists but cannot be read is left as it is, so that its records are not lost. */
    static void RemoveKindFromDiary(const Tesk::String& kind);
    /** Deletes every record of diary and empties it. */
    static void DeleteDiary(Diary& diary);

    /** Reads "HintExclusions.txt" into excludedKinds and builds candidateKinds: the kinds not
        excluded in their fixed order, one of them, drawn at random, moved to the front. */
    static void LoadHintExclusions();
    /** Writes excludedKinds to "HintExclusions.txt", one name a line. */
    static void SaveHintExclusions();
    /** Excludes kind for good: records of it are no longer written, it leaves the candidates
        and its records leave the diary. A name that is not one of the eleven kinds is logged
        and ignored; one already excluded changes nothing. */
    static void AddHintExclusion(const Tesk::String& kind);
    /** The in-memory half of AddHintExclusion, at once: true when kind is newly excluded, and
        then WriteExclusion owes the files their rewrite. For a caller that must not wait on the
        disc (the message thread). */
    static bool ExcludeKind(const Tesk::String& kind);
    /** The file half: "HintExclusions.txt" written and kind's records removed from the diary. */
    static void WriteExclusion(const Tesk::String& kind);

    /** True on the first call of the run, false on every later one. */
    static bool TakeFirstCallFlag();

    //==============================================================================
    // The "Did you know" hints. One tip is prepared ahead, in hintText and hintKind, by a pass
    // of the hint engine on the application's pool; the popup takes it.

    /** Queues one pass (MakeHint) on the application's pool as the task "MakeHintTaskThread"; a
        pass that cannot be queued (or no application) is ignored. */
    static void StartHintTask();
    /** One pass: the diary loaded, then each candidate kind in order given to its rule, which
        retires the kind, passes, or makes the tip and ends the walk (the kind then moves to the
        end of the candidates). Play and LessonChange records are purged as their rules say.
        Leaves the tip (empty when none) and the kind last tried in the shared record. */
    static void MakeHint();
    /** Hands out the prepared tip (kind receives its kind) and queues the next pass; empty, and
        nothing queued, when no tip is ready. */
    static Tesk::String TakeHint(Tesk::String& kind);
    /** Drops the prepared tip: none is handed out again until a pass makes one. */
    static void ClearHint();

    //==============================================================================
    /** What the value line of a kind holds. */
    enum class ValueType
    {
        none,   // nothing: the line is empty, and ignored on reading
        number, // a decimal int
        text    // the text as it is
    };

    /** The moment a new record is stamped with: the fields of a time line already read, else a
        diary time line (as MetricEvent(timeText) reads it), else now. */
    struct Moment
    {
        const Stamp* stamp = nullptr;
        const Tesk::String* timeText = nullptr;
    };

    /** One row of the table of kinds. */
    struct Kind
    {
        const wchar_t* name;
        ValueType value;
        /** A new record of the kind, stamped with moment; its value is number or text, as value
            says (the other is ignored). */
        MetricEvent* (*make)(const Moment& moment, int number, Tesk::String text);
    };

    /** The eleven kinds, in their fixed order: the one list every reader of kinds goes over. */
    static const Kind kinds[11];
    /** The row of the kind name names (exact comparison), or null. */
    static const Kind* FindKind(const Tesk::String& name);
    static bool IsKindName(const Tesk::String& name) { return FindKind(name) != nullptr; }

    /** A new record of kind from the time and value lines of the diary, or null when kind names
        none of the eleven kinds. */
    static MetricEvent* MakeFromDiary(const Tesk::String& kind, const Tesk::String& timeText,
                                      const Tesk::String& valueText);
    /** Records a record of kind, stamped now, whose value is valueText (a number kind takes the
        int at its start, 0 when it begins with none); false, and nothing recorded, when kind
        names none of the eleven kinds. */
    static bool RecordNow(const Tesk::String& kind, const Tesk::String& valueText);

    /** Reads records three lines at a time: an empty kind line or a cut record ends the
        reading, a kind line that names no kind is passed over, a bad time or number gives
        default values. */
    static void DiaryFromLines(const Tesk::NonSortableVArray<Tesk::String>& lines, Diary& diary);

    /** Points both files at folder instead of the application's data folder; an empty folder
        goes back to the data folder. For tests. */
    static void SetFolder(const Tesk::String& folder);
    /** Sets the first-call flag again, as at start. For tests. */
    static void RestoreFirstCallFlag();

protected:
    /** Stamped now. */
    MetricEvent();
    /** Stamped from a diary time line; a line that is not a time gives 2000-01-01 00:00:00. */
    explicit MetricEvent(const Tesk::String& timeText);
    /** Stamped with moment. */
    explicit MetricEvent(const Moment& moment);

    /** The decimal form of an int payload, and the int at the start of a value line (0 when
        it begins with no number). */
    static Tesk::String NumberText(int value);
    static int NumberFromText(const Tesk::String& valueText);

private:
    Tesk::PortableTime time;
};

//==============================================================================
// The eleven kinds, of three shapes by their value: each shape is a template over the kind's
// name, and each kind an alias of one. Each has a recording constructor (stamped now) and a diary
// constructor (time line, value line); the table of kinds makes them through Make.

/** A kind that records only its moment, with an empty value line. */
template <const wchar_t* name>
class ValuelessMetric final : public MetricEvent
{
public:
    static constexpr const wchar_t* typeName = name;
    static constexpr ValueType valueType = ValueType::none;

    ValuelessMetric() = default;
    /** The value line is ignored. */
    ValuelessMetric(const Tesk::String& timeText, const Tesk::String&) : MetricEvent(timeText) {}
    static MetricEvent* Make(const Moment& moment, int, Tesk::String) { return new ValuelessMetric(moment); }

    Tesk::String GetTypeName() const override { return name; }
    Tesk::String GetValue(Tesk::String& kindName) const override
    {
        kindName = GetTypeName();
        return Tesk::String();
    }

private:
    explicit ValuelessMetric(const Moment& moment) : MetricEvent(moment) {}
};

/** A kind whose value is an int, written in decimal. */
template <const wchar_t* name>
class NumberMetric final : public MetricEvent
{
public:
    static constexpr const wchar_t* typeName = name;
    static constexpr ValueType valueType = ValueType::number;

    explicit NumberMetric(int value) : number(value) {}
    /** The value line's int is the one at its start (0 when it begins with none). */
    NumberMetric(const Tesk::String& timeText, const Tesk::String& valueText)
        : MetricEvent(timeText), number(NumberFromText(valueText))
    {
    }
    static MetricEvent* Make(const Moment& moment, int value, Tesk::String)
    {
        return new NumberMetric(moment, value);
    }

    Tesk::String GetTypeName() const override { return name; }
    Tesk::String GetValue(Tesk::String& kindName) const override
    {
        kindName = GetTypeName();
        return NumberText(number);
    }
    int GetNumber() const { return number; }

private:
    NumberMetric(const Moment& moment, int value) : MetricEvent(moment), number(value) {}

    int number;
};

/** A kind whose value is a text. */
template <const wchar_t* name>
class TextMetric final : public MetricEvent
{
public:
    static constexpr const wchar_t* typeName = name;
    static constexpr ValueType valueType = ValueType::text;

    explicit TextMetric(const Tesk::String& value) : text(value) {}
    TextMetric(const Tesk::String& timeText, const Tesk::String& valueText)
        : MetricEvent(timeText), text(valueText)
    {
    }
    static MetricEvent* Make(const Moment& moment, int, Tesk::String value)
    {
        return new TextMetric(moment, std::move(value));
    }

    Tesk::String GetTypeName() const override { return name; }
    Tesk::String GetValue(Tesk::String& kindName) const override
    {
        kindName = GetTypeName();
        return text;
    }
    const Tesk::String& GetText() const { return text; }

private:
    TextMetric(const Moment& moment, Tesk::String value) : MetricEvent(moment), text(std::move(value)) {}

    Tesk::String text;
};

// The kind names, as objects a template can name: each spelt here only.
inline constexpr wchar_t faqKindName[] = L"FAQ";
inline constexpr wchar_t voiceChangeKindName[] = L"VoiceChange";
inline constexpr wchar_t accountKindName[] = L"Account";
inline constexpr wchar_t playKindName[] = L"Play";
inline constexpr wchar_t lessonChangeKindName[] = L"LessonChange";
inline constexpr wchar_t buttonPressKindName[] = L"ButtonPress";
inline constexpr wchar_t tabChangeKindName[] = L"TabChange";
inline constexpr wchar_t speakingSpeedKindName[] = L"SpeakingSpeed";
inline constexpr wchar_t thinkingTimeKindName[] = L"ThinkingTime";
inline constexpr wchar_t getHelpKindName[] = L"GetHelp";
inline constexpr wchar_t speakingOrderKindName[] = L"SpeakingOrder";

/** A FAQ page was shown; its number. */
using FAQMetric = NumberMetric<faqKindName>;
/** A voice was chosen; its name. */
using VoiceChangeMetric = TextMetric<voiceChangeKindName>;
/** The account details were opened. */
using AccountMetric = ValuelessMetric<accountKindName>;
/** The phrase player played an exercise. */
using PlayMetric = ValuelessMetric<playKindName>;
/** The lesson, the module or the selected topics changed. */
using LessonChangeMetric = ValuelessMetric<lessonChangeKindName>;
/** A lesson button was pressed; its untranslated name ("Ready", "Repeat"). */
using ButtonPressMetric = TextMetric<buttonPressKindName>;
/** A tab was clicked; its number, 1 to 4. */
using TabChangeMetric = NumberMetric<tabChangeKindName>;
/** The speaking speed was changed; the new speed. */
using SpeakingSpeedMetric = NumberMetric<speakingSpeedKindName>;
/** The thinking time was changed; the new time. */
using ThinkingTimeMetric = NumberMetric<thinkingTimeKindName>;
/** Topic help or course help was shown. */
using GetHelpMetric = ValuelessMetric<getHelpKindName>;
/** The speaking order changed. */
using SpeakingOrderMetric = ValuelessMetric<speakingOrderKindName>;
