#include "core/text/String.h"

#include "core/threads/CritSection.h"
#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace StringTestCases
{

using Tesk::String;

namespace
{

std::wstring W(const String& s)
{
    return std::wstring(s.CStr());
}

// Switches the C locale to one with full Unicode case mapping and white space for one test.
class UnicodeCLocale
{
public:
    UnicodeCLocale() : saved(std::setlocale(LC_ALL, nullptr))
    {
        active = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    }
    ~UnicodeCLocale() { std::setlocale(LC_ALL, saved.c_str()); }
    bool active = false;

private:
    std::string saved;
};

TEST(String, EmptyStringHasLengthZeroAndPointsToNul)
{
    for (const String& s : {String(), Tesk::EmptyString(), String(L""), String("")})
    {
        EXPECT_EQ(s.Length(), 0u);
        EXPECT_TRUE(s.IsEmpty());
        ASSERT_NE(s.CStr(), nullptr);
        EXPECT_EQ(s.CStr()[0], L'\0');
    }
    EXPECT_FALSE(String(L"x").IsEmpty());
}

TEST(String, Find)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* sub;
        unsigned long start;
        int expected;
    };
    const Case cases[] = {
        {L"banana", L"an", 0, 1},       {L"banana", L"an", 2, 3},  {L"banana", L"an", 4, -1},
        {L"banana", L"an", 6, -1},      {L"banana", L"an", 7, -1}, {L"banana", L"", 3, 3},
        {L"banana", L"", 6, 6},         {L"banana", L"", 7, -1},   {L"banana", L"banana", 0, 0},
        {L"banana", L"bananas", 0, -1}, {L"banana", L"a", 5, 5},   {L"aaab", L"aab", 0, 1},
        {L"abc", L"c", 0, 2},           {L"", L"", 0, 0},          {L"", L"a", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).Find(c.sub, c.start), c.expected)
            << c.text << " / " << c.sub << " @" << c.start;
}

TEST(String, ReverseFindCountsOverlappingOccurrences)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* sub;
        int expected;
    };
    const Case cases[] = {
        {L"aaa", L"aa", 1}, {L"abc", L"x", -1}, {L"abcabc", L"abc", 3}, {L"abc", L"abcd", -1},
        {L"abc", L"a", 0},  {L"abc", L"", 3},   {L"", L"a", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).ReverseFind(c.sub), c.expected) << c.text << " / " << c.sub;
}

TEST(String, ComparisonsAreByCodeUnit)
{
    struct Case
    {
        std::wstring a;
        std::wstring b;
        int order; // -1: a < b, 0: equal, 1: a > b
    };
    const Case cases[] = {
        {L"abc", L"abd", -1},
        {L"ab", L"abc", -1},
        {L"B", L"a", -1},
        {L"abc", L"abc", 0},
        {L"abc", L"ABC", 1},
        {L"", L"", 0},
        {L"", L"a", -1},
        {L"\u00e9", L"z", 1},
        // wchar_t is signed: a negative unit still orders above every code point
        {std::wstring(1, static_cast<wchar_t>(-1)), L"\U0010FFFF", 1},
    };
    for (const Case& c : cases)
    {
        const String a(c.a.c_str()), b(c.b.c_str());
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a == c.b.c_str(), c.order == 0); // against a wide literal
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a >= b, c.order >= 0);
        EXPECT_EQ(b<a, c.order> 0);
    }
}

TEST(String, LeftMidRightClipToTheText)
{
    const String hello(L"hello");
    struct Case
    {
        String actual;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {hello.Left(10), L"hello"},
        {hello.Left(0), L""},
        {hello.Left(2), L"he"},
        {hello.Mid(1, 3), L"ell"},
        {hello.Mid(3, 10), L"lo"},
        {hello.Mid(5), L""},
        {hello.Mid(0), L"hello"},
        {hello.Right(2), L"lo"},
        {hello.Right(0), L""},
        // past the text: clipped, never read outside it
        {hello.Right(10), L"hello"},
        {hello.Mid(9), L""},
        {hello.Mid(9, 2), L""},
        {hello.Mid(4, static_cast<unsigned long>(-1)), L"o"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(W(c.actual), c.expected);
        EXPECT_EQ(c.actual.Length(), std::wcslen(c.expected));
    }
}

TEST(String, TruncateCutsOnlyLongerTexts)
{
    String s(L"hello");
    s.Truncate(9);
    EXPECT_EQ(W(s), L"hello");
    s.Truncate(3);
    EXPECT_EQ(W(s), L"hel");
    EXPECT_EQ(s.Length(), 3u);
    s << L"p";
    EXPECT_EQ(W(s), L"help");
    s.Truncate(0);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(String, Trims)
{
    enum Op
    {
        Both,
        Left,
        Right
    };
    struct Case
    {
        Op op;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {Both, L"  a b  ", L"a b"},
        {Left, L"x  ", L"x  "},
        {Right, L"  x", L"  x"},
        {Left, L" \t\r\n\v\f", L""},
        {Right, L" \t\r\n\v\f", L""},
        {Both, L" \t\r\n", L""},
        {Both, L"", L""},
        {Left, L"\t x \t", L"x \t"},
        {Right, L"\t x \t", L"\t x"},
        // nothing above U+0020 is white space, whatever the locale says
        {Left, L" \u0100x", L"\u0100x"},
        {Right, L"x \u0100", L"x \u0100"},
        {Both, L"\u0100 x \u0100", L"\u0100 x \u0100"},
        {Both, L"\u00a0x\u00a0", L"\u00a0x\u00a0"},
        {Both, L"\u2003x\u3000", L"\u2003x\u3000"},
    };
    UnicodeCLocale unicode;
    for (const Case& c : cases)
    {
        String s(c.text);
        if (c.op == Both)
            EXPECT_EQ(&s.Trim(), &s);
        else if (c.op == Left)
            s.TrimLeft();
        else
            s.TrimRight();
        EXPECT_EQ(W(s), c.expected) << "from \"" << c.text << "\"";
        EXPECT_EQ(s.Length(), std::wcslen(c.expected));
    }
}

TEST(String, CaseConversionChangesOnlyAsciiLetters)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* upper;
        const wchar_t* lower;
    };
    const Case cases[] = {
        {L"stra\u00dfe \u00e9", L"STRA\u00dfE \u00e9", L"stra\u00dfe \u00e9"},
        {L"Hello, World 42!", L"HELLO, WORLD 42!", L"hello, world 42!"},
        {L"\u00c0b\u03a9z@[`{", L"\u00c0B\u03a9Z@[`{", L"\u00c0b\u03a9z@[`{"},
    };
    // The classic C locale's answer, also while the process's locale maps every letter.
    UnicodeCLocale unicode;
    for (const Case& c : cases)
    {
        const String s(c.text);
        EXPECT_EQ(W(s.ToUpper()), c.upper);
        EXPECT_EQ(W(s.ToLower()), c.lower);
        EXPECT_EQ(W(s), c.text) << "ToUpper and ToLower leave the original";
        String t(c.text);
        t.MakeUpper();
        EXPECT_EQ(W(t), c.upper);
        t.MakeLower();
        EXPECT_EQ(t.Length(), s.Length());
    }
}

TEST(String, Appending)
{
    String s(L"ab");
    s += s;
    EXPECT_EQ(W(s), L"abab");
    s << L'\0';
    EXPECT_EQ(W(s), L"abab");
    EXPECT_EQ(s.Length(), 4u);
    s << String(L"-") << L"cd" << L'e';
    EXPECT_EQ(W(s), L"abab-cde");
    EXPECT_EQ(W(String(L"ab") + String(L"cd")), L"abcd");
    EXPECT_EQ(W(String(L"ab") + L"cd"), L"abcd");
    EXPECT_EQ(W(String() + L""), L"");
}

TEST(String, AppendingItsOwnTextSurvivesGrowth)
{
    // Each append here outgrows the storage that holds the text being appended.
    String s(L"0123456789", 1);
    for (int i = 0; i < 5; ++i)
        s += s;
    EXPECT_EQ(s.Length(), 320u);
    String t(L"abc", 1);
    t << t.CStr() + 1;
    EXPECT_EQ(W(t), L"abcbc");
    String u(L"xy", 1);
    u << u;
    EXPECT_EQ(W(u), L"xyxy");
    String v(L"abc", 1);
    v.Append(v.CStr() + 1, 2).Append(L"xyz", 1);
    EXPECT_EQ(W(v), L"abcbcx");
}

TEST(String, ReplaceAndRemoveGiveWhatLeftAndMidWouldJoin)
{
    struct Case
    {
        const wchar_t* text;
        unsigned long start;
        unsigned long count;
        const wchar_t* replacement;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"cerca de el r\u00EDo", 6, 5, L"del", L"cerca del r\u00EDo"}, // shorter
        {L"abc", 1, 1, L"XYZ", L"aXYZc"},                               // longer
        {L"abc", 0, 0, L">", L">abc"},                                  // an insertion at the start
        {L"abc", 3, 0, L"<", L"abc<"},                                  // and at the end
        {L"abc", 1, 99, L"", L"a"},                                     // the count clipped
        {L"abc", 9, 1, L"!", L"abc!"},                                  // the start clipped
        {L"abc", 0, 3, L"", L""},
        {L"", 0, 0, L"new", L"new"},
        {L"", 0, 0, L"", L""},
    };
    for (const Case& c : cases)
    {
        const String original(c.text);
        String replaced(c.text);
        replaced.Replace(c.start, c.count, String(c.replacement));
        EXPECT_EQ(W(replaced), c.expected) << c.text << " at " << c.start;
        String removed(c.text);
        removed.Remove(c.start, c.count);
        EXPECT_EQ(W(removed), W(original.Left(c.start) + original.Mid(c.start + c.count))) << c.text;
    }

    // Past the body's room, with the string itself as the replacement, and on a shared body.
    String grown(L"ab");
    const String longText(std::wstring(200, L'x').c_str());
    grown.Replace(1, 0, longText);
    EXPECT_EQ(grown.Length(), 202u);
    EXPECT_EQ(grown.CStr()[0], L'a');
    EXPECT_EQ(grown.CStr()[201], L'b');
    String self(L"abc");
    self.Replace(1, 1, self);
    EXPECT_EQ(W(self), L"aabcc");
    String shared(L"abc");
    String other = shared;
    other.Replace(0, 1, String(L"X"));
    other.Remove(1, 1);
    EXPECT_EQ(W(shared), L"abc");
    EXPECT_EQ(W(other), L"Xc");

    // A NUL inside the text is a character like any other: the text after it moves too.
    String inner(L"ab-cd");
    inner[2] = L'\0';
    inner.Replace(3, 1, String(L"ZZ"));
    EXPECT_EQ(inner.Length(), 6u);
    EXPECT_EQ(std::wstring(inner.CStr() + 3), L"ZZd");
}

TEST(String, GrowStepZeroIsTakenAsOne)
{
    String s(L"ab", 0);
    for (int i = 0; i < 200; ++i)
        s << L'c';
    EXPECT_EQ(s.Length(), 202u);
    EXPECT_EQ(s.CStr()[202], L'\0');

    String t;
    t.SetGrowStep(0);
    for (int i = 0; i < 100; ++i)
        t += String(L"xyz");
    EXPECT_EQ(t.Length(), 300u);
    EXPECT_EQ(t.Find(L"zx"), 2);

    String e(L"", 0);
    e << L"q";
    EXPECT_EQ(W(e), L"q");
}

TEST(String, ATextBuiltALineAtATimeMovesOnlyAFewTimes)
{
    // A page of thousands of rows is built line by line; were each growth only the step, its body
    // would move (and be copied) once every 80 characters: some 37,000 times for 3 MB.
    const String line(L"<tr><td style=\"width:30%\">a row of a long page</td></tr>\r\n");
    String page;
    const wchar_t* body = nullptr;
    int moves = 0;
    while (page.Length() < 3000000)
    {
        page << line;
        if (page.CStr() != body)
        {
            body = page.CStr();
            ++moves;
        }
    }
    EXPECT_LT(moves, 100);

    // A short text still grows by the step, not by more than it needs.
    String s;
    s << L"x";
    const wchar_t* small = s.CStr();
    for (int i = 0; i < 70; ++i)
        s << L'y';
    EXPECT_EQ(s.CStr(), small) << "the first body has room for the grow step";
}

TEST(String, AWriteToACopyLeavesTheOriginal)
{
    String s(L"hello");
    const wchar_t* body = s.CStr();
    String t = s;
    EXPECT_EQ(t.CStr(), body) << "a copy shares the body";
    t[0] = L'j';
    EXPECT_EQ(W(t), L"jello");
    EXPECT_EQ(W(s), L"hello");
    EXPECT_EQ(s.CStr(), body) << "the original keeps its body";

    // t now owns its body alone: writing again does not clone
    const wchar_t* own = t.CStr();
    t[1] = L'a';
    t.MakeUpper();
    EXPECT_EQ(t.CStr(), own);

    String u;
    u = s;
    u << L"!";
    u.Trim();
    EXPECT_EQ(W(s), L"hello");
    EXPECT_EQ(W(u), L"hello!");

    String v = s;
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(W(s), L"hello");
}

TEST(String, IndexingNeverReachesOutsideTheText)
{
    String s(L"abc");
    EXPECT_EQ(s[0], L'a');
    EXPECT_EQ(s[2], L'c');
    EXPECT_EQ(s[3], L'\0');
    EXPECT_EQ(s[1000000], L'\0');

    // A write at or past the end goes to a spare cell: the text and its NUL stay.
    s[3] = L'x';
    s[1000000] = L'y';
    EXPECT_EQ(W(s), L"abc");
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.CStr()[3], L'\0');
    EXPECT_EQ(s[3], L'\0');

    const String c(L"abc");
    EXPECT_EQ(c[1], L'b');
    EXPECT_EQ(c[3], L'\0');
    EXPECT_EQ(c[99], L'\0');
}

TEST(String, ANulWrittenInsideEndsTheTextForReaders)
{
    String s(L"abcdef");
    s[3] = L'\0';
    EXPECT_EQ(s.Length(), 6u);
    EXPECT_TRUE(s == String(L"abc"));
    EXPECT_EQ(s.Find(L"ef"), -1);
    EXPECT_EQ(s.Find(L"", 5), -1);
    EXPECT_EQ(s.Find(L"c"), 2);
    EXPECT_EQ(s.Find(L"c", 1), 2);
    EXPECT_EQ(s.Find(L"e", 4), -1) << "a NUL before the start ends the text there too";
    EXPECT_EQ(s.ReverseFind(L"c"), 2);
    EXPECT_EQ(s.ToStdString(), "abc");
}

TEST(String, CopiesSharedAcrossThreadsStayIndependent)
{
    const String original(L"The quick brown fox jumps over the lazy dog");
    constexpr int threads = 8;
    constexpr int rounds = 1000;
    std::atomic<int> faults{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back(
            [&original, &faults, t]
            {
                String kept;
                for (int i = 0; i < rounds; ++i)
                {
                    String copy(original);
                    String second;
                    second = copy;
                    copy[0] = static_cast<wchar_t>(L'a' + t);
                    copy << i;
                    if (i % 7 == 0)
                        kept = copy;
                    if (second != original || copy.CStr()[0] != L'a' + t || copy.Find(L"dog") != 40)
                        ++faults;
                }
            });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(W(original), L"The quick brown fox jumps over the lazy dog");
}

TEST(String, AMovedFromStringIsEmptyAndUsable)
{
    String source(L"moved text");
    const wchar_t* body = source.CStr();
    String target(std::move(source));
    EXPECT_EQ(target.CStr(), body) << "the body passes over, uncopied";
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(source.Length(), 0u);
    EXPECT_EQ(source.CStr()[0], L'\0');
    EXPECT_TRUE(source == String());
    EXPECT_EQ(source.ToStdString(), "");

    // Copied, searched, written and assigned like any empty string.
    String copy(source);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(source.Find(L""), 0);
    source << L"again " << 7;
    EXPECT_EQ(W(source), L"again 7");

    String assigned(L"old");
    assigned = std::move(target);
    EXPECT_EQ(W(assigned), L"moved text");
    EXPECT_TRUE(target.IsEmpty());
    target = assigned;
    EXPECT_EQ(W(target), L"moved text");

    // A write through an index to a moved-from string gives it a body, not the shared empty one.
    String empty(std::move(copy));
    String other;
    empty[0] = L'x';
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(other.CStr()[0], L'\0');
}

TEST(String, SelfMoveAssignmentKeepsTheText)
{
    String s(L"self");
    String& alias = s;
    s = std::move(alias);
    EXPECT_EQ(W(s), L"self");

    String shared(L"shared");
    String second = shared;
    String& itself = shared; // a move onto itself, through a reference
    shared = std::move(itself);
    second << L"!";
    EXPECT_EQ(W(shared), L"shared");
    EXPECT_EQ(W(second), L"shared!");
}

TEST(String, CopyOnWriteHoldsAfterMoves)
{
    String original(L"abc");
    String copy = original;        // shares the body
    String moved(std::move(copy)); // still shared with original
    String assigned;
    assigned = std::move(moved); // still shared
    EXPECT_EQ(assigned.CStr(), original.CStr());

    assigned[0] = L'x';
    EXPECT_EQ(W(assigned), L"xbc");
    EXPECT_EQ(W(original), L"abc");

    original << L"d";
    EXPECT_EQ(W(original), L"abcd");
    EXPECT_EQ(W(assigned), L"xbc");

    // The empty results of Clear and an empty Mid share nothing that a write could reach.
    String cleared(L"full");
    cleared.Clear();
    String piece = original.Mid(2, 0);
    cleared << L"c";
    piece << L"p";
    EXPECT_EQ(W(cleared), L"c");
    EXPECT_EQ(W(piece), L"p");
    EXPECT_TRUE(String().IsEmpty());
}

// Holds "RefCountControl" on another thread while the test thread works; Run reports whether the
// work finished before the holder gave up (after a generous wait), that is without the lock.
class LockHeldElsewhere
{
public:
    template <typename Work>
    bool Run(Work work)
    {
        std::atomic<bool> held{false};
        std::atomic<bool> done{false};
        bool finishedWhileHeld = false;
        std::thread holder(
            [&]
            {
                Tesk::CritSectionLock lock(Tesk::RefCountControl());
                held = true;
                const auto deadline = std::chrono::steady_clock::now() + Tesk::Testing::Patience();
                while (!done && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                finishedWhileHeld = done;
            });
        while (!held)
            std::this_thread::yield();
        work();
        done = true;
        holder.join();
        return finishedWhileHeld;
    }
};

TEST(String, AWriteToABodyThatOthersShareClonesItWhicheverWayItWasShared)
{
    struct Case
    {
        const char* how;
        bool writeTheSource; // otherwise the string that received the share is written
        bool assign;         // otherwise copy-constructed
    };
    const Case cases[] = {
        {"copy made, source written", true, false},
        {"copy made, copy written", false, false},
        {"assigned, source written", true, true},
        {"assigned, target written", false, true},
    };
    for (const Case& c : cases)
    {
        String source(L"shared");
        source << L" text"; // written once before it is shared
        String target;
        if (c.assign)
            target = source;
        else
            target = String(source);
        String& written = c.writeTheSource ? source : target;
        const String& other = c.writeTheSource ? target : source;
        written[0] = L'S';
        written << L"!";
        EXPECT_EQ(W(written), L"Shared text!") << c.how;
        EXPECT_EQ(W(other), L"shared text") << c.how;
        EXPECT_NE(written.CStr(), other.CStr()) << c.how;
    }

    // Once the other string has gone, the body is written where it is.
    String kept(L"alone");
    {
        String passing(kept);
    }
    const wchar_t* body = kept.CStr();
    kept[0] = L'A';
    EXPECT_EQ(kept.CStr(), body);
    EXPECT_EQ(W(kept), L"Alone");
}

TEST(String, WritingABodyNoOtherStringSharesTakesNoLock)
{
    String made(L"made here");
    String grown;
    const String there(L"there");
    const bool withoutLock = LockHeldElsewhere().Run(
        [&]
        {
            made[0] = L'M';
            made << L", grown" << L'.';
            made.Trim();
            made.Replace(5, 4, there);
            made.Remove(0, 1);
            grown << L"a new body";
            grown[0] = L'A';
        });
    EXPECT_TRUE(withoutLock);
    EXPECT_EQ(W(made), L"ade there, grown.");
    EXPECT_EQ(W(grown), L"A new body");
}

TEST(String, MovingTemporariesTakesNoLock)
{
    // The targets have no body yet, so assigning into them lets go of nothing; what is left behind
    // by each move is destroyed inside the work, also without the lock.
    String result;
    String piece;
    String kept(L"kept");
    const bool withoutLock = LockHeldElsewhere().Run(
        [&]
        {
            String made(L"made here");
            String passed(std::move(made));
            result = std::move(passed);
            piece = kept.Mid(1, 2); // a returned temporary, moved in
        });
    EXPECT_TRUE(withoutLock);
    EXPECT_EQ(W(result), L"made here");
    EXPECT_EQ(W(piece), L"ep");
}

} // namespace

} // namespace StringTestCases
