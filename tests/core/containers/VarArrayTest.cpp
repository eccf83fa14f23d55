#include "core/containers/VarArray.h"

#include "core/containers/Map.h"
#include "core/text/String.h"

#include <gtest/gtest.h>

#include <vector>

namespace VarArrayTestCases
{

namespace
{

using IntArray = Tesk::SVArray<int, int>;

std::vector<int> Contents(const IntArray& a)
{
    std::vector<int> out;
    for (std::uint64_t i = 0; i < a.GetCount(); ++i)
        out.push_back(a[i]);
    return out;
}

IntArray Make(std::initializer_list<int> values)
{
    IntArray a;
    for (int v : values)
        a.Append(v);
    return a;
}

// Counts live objects so that ownership faults (leaks, double deletes) show as wrong numbers.
struct Tracked
{
    static int alive;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& o) : value(o.value) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --alive; }
    bool operator<(const Tracked& o) const { return value < o.value; }
};
int Tracked::alive = 0;

TEST(VarArray, GrowsLinearlyByTheStep)
{
    IntArray a;
    struct Step
    {
        int appendUpTo;
        std::uint64_t capacity;
    } steps[] = {{1, 80}, {80, 80}, {81, 160}, {160, 160}, {161, 240}};
    int appended = 0;
    for (const auto& s : steps)
    {
        while (appended < s.appendUpTo)
            a.Append(appended++);
        EXPECT_EQ(a.GetCapacity(), s.capacity) << "after " << s.appendUpTo << " elements";
    }
    EXPECT_EQ(a[160], 160);
}

TEST(VarArray, AppendItemsTakesTheLargerOfStepAndNeed)
{
    IntArray a;
    std::vector<int> block(110, 7);
    a.AppendItems(block.data(), 100);
    EXPECT_EQ(a.GetCapacity(), 100u);
    a.AppendItems(block.data(), 10);
    EXPECT_EQ(a.GetCapacity(), 180u);
    a.AppendItems(block.data(), 0);
    EXPECT_EQ(a.GetCount(), 110u);
}

TEST(VarArray, ReserveMakesRoomOnceAndKeepsTheStep)
{
    IntArray a = Make({1, 2, 3});
    a.growStep = 5;
    a.Reserve(1000);
    EXPECT_EQ(a.GetCapacity(), 1000u);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3}));
    const int* block = a.Data();
    for (int i = 4; i <= 1000; ++i)
        a.Append(i);
    EXPECT_EQ(a.Data(), block) << "no growth up to the reserved room";
    a.Append(1001);
    EXPECT_EQ(a.GetCapacity(), 1005u) << "past it the array grows by its own step again";

    a.Reserve(10); // never shrinks
    EXPECT_EQ(a.GetCapacity(), 1005u);
    EXPECT_EQ(a.GetCount(), 1001u);
    EXPECT_EQ(a[1000], 1001);

    IntArray empty;
    empty.Reserve(3);
    empty.InsertAt(2, 0);
    empty.InsertAt(1, 0);
    EXPECT_EQ(Contents(empty), (std::vector<int>{1, 2}));
    EXPECT_EQ(empty.GetCapacity(), 3u);
}

TEST(VarArray, AGrowStepOfZeroStillMakesRoom)
{
    IntArray a;
    a.growStep = 0;
    for (int i = 0; i < 5; ++i)
        a.Append(i);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(a.GetCapacity(), 5u);

    IntArray b;
    int values[] = {1, 2};
    b.CopyData(values, 0, 2, 2);
    b.Append(3);
    EXPECT_EQ(Contents(b), (std::vector<int>{1, 2, 3}));
}

TEST(VarArray, InsertRemoveAndCount)
{
    IntArray a = Make({1, 2, 3});
    a.InsertAt(9, 100); // past the count: appended
    a.InsertAt(0, 0);
    a.InsertAt(5, 2);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 5, 2, 3, 9}));

    a.RemoveAt(a.GetCount()); // ignored
    a.RemoveAt(2);
    a.RemoveAt(a.GetCount() - 1);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3}));

    a.SetCount(10); // never raises
    EXPECT_EQ(a.GetCount(), 4u);
    a.SetCount(2);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1}));

    a.SetCount(0);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.Find(0), -1);
    a.Append(4);
    EXPECT_EQ(a.GetCapacity(), 80u);
}

TEST(VarArray, CopyDataOfNothingLeavesAnEmptyUsableArray)
{
    IntArray a = Make({1, 2});
    a.CopyData(nullptr, 80, 0, 0);
    EXPECT_EQ(a.GetCount(), 0u);
    EXPECT_EQ(a.GetCapacity(), 0u);
    a.Append(5);
    EXPECT_EQ(Contents(a), (std::vector<int>{5}));
}

TEST(SortableArray, AddSortedPositions)
{
    struct Case
    {
        std::vector<int> before;
        int value;
        std::int64_t position;
    } cases[] = {
        {{}, 4, 0},        {{1, 3}, 3, 1},          {{1, 2, 2, 5}, 2, 3}, {{7}, 7, 0}, {{1, 2, 3}, 9, 3},
        {{1, 2, 3}, 0, 0}, {{1, 2, 2, 2, 5}, 2, 4}, {{1, 4, 4, 4}, 4, 3}, // equal to the last: just before it
    };
    for (const auto& c : cases)
    {
        IntArray a;
        for (int v : c.before)
            a.Append(v);
        EXPECT_EQ(a.AddSorted(c.value), c.position) << "value " << c.value;
        EXPECT_EQ(a[static_cast<std::uint64_t>(c.position)], c.value);
    }
}

TEST(SortableArray, FindAndSort)
{
    IntArray a = Make({3, 1, 2, 1});
    a.Sort();
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(a.Find(3), 3);
    EXPECT_EQ(a.Find(2), 2);
    EXPECT_EQ(a.Find(7), -1);
    EXPECT_EQ(IntArray().Find(1), -1);

    IntArray one = Make({5});
    one.Sort();
    EXPECT_EQ(Contents(one), (std::vector<int>{5}));

    // Signed values sort as signed.
    IntArray s = Make({2, -1, 0, -5});
    s.Sort();
    EXPECT_EQ(Contents(s), (std::vector<int>{-5, -1, 0, 2}));
}

TEST(SortableArray, SortsOrderedAndReversedInput)
{
    IntArray ordered;
    IntArray reversed;
    for (int i = 0; i < 2000; ++i)
    {
        ordered.Append(i);
        reversed.Append(1999 - i);
    }
    ordered.Sort();
    reversed.Sort();
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_EQ(ordered[static_cast<std::uint64_t>(i)], i);
        ASSERT_EQ(reversed[static_cast<std::uint64_t>(i)], i);
    }
}

TEST(SortableArray, PointersCompareByAddress)
{
    int cells[3] = {};
    Tesk::SVArray<int*, int*> a;
    a.Append(&cells[2]);
    a.Append(&cells[0]);
    a.Append(&cells[1]);
    a.Sort();
    EXPECT_EQ(a[0], &cells[0]);
    EXPECT_EQ(a.Find(&cells[2]), 2);
}

TEST(OwningArrays, DeleteWhatTheyHold)
{
    Tracked::alive = 0;
    {
        Tesk::VArray<Tracked, Tracked> v;
        v.Add(Tracked(3));
        v.Add(Tracked(1));
        v.Add(Tracked(2));
        EXPECT_EQ(Tracked::alive, 3);
        EXPECT_EQ(v[0].value, 1);
        EXPECT_EQ(v.Find(Tracked(3)), 2);

        v.RemoveAt(0);
        EXPECT_EQ(Tracked::alive, 2);
        v.SetCount(1);
        EXPECT_EQ(Tracked::alive, 1);
        v.AppendPointer(nullptr); // a null element is skipped
    }
    EXPECT_EQ(Tracked::alive, 0);

    {
        Tesk::NonSortableVArray<Tracked, Tracked> n;
        n.Add(Tracked(2));
        n.Add(Tracked(1));
        EXPECT_EQ(n[0].value, 2);
        n.RemoveAll();
        EXPECT_EQ(Tracked::alive, 0);
    }

    {
        Tracked kept(1);
        Tesk::SVArray<Tracked*, Tracked*> plain;
        plain.Append(&kept);
    } // the value array must not delete the pointer (ASan would report it)
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(OwningArrays, TakeAllPassesTheObjectsOnUncopied)
{
    Tracked::alive = 0;
    {
        Tesk::NonSortableVArray<Tracked, Tracked> from;
        Tesk::NonSortableVArray<Tracked, Tracked> into;
        from.AppendPointer(new Tracked(1));
        from.AppendPointer(new Tracked(2));
        Tracked* first = from.GetPointer(0);
        into.TakeAll(from); // an empty array takes the storage as it is
        EXPECT_EQ(from.GetCount(), 0u);
        ASSERT_EQ(into.GetCount(), 2u);
        EXPECT_EQ(into.GetPointer(0), first);
        EXPECT_EQ(into[1].value, 2);

        from.AppendPointer(new Tracked(3)); // the emptied array is usable
        into.TakeAll(from);                 // and a filled one appends
        into.TakeAll(into);                 // taking from itself changes nothing
        into.TakeAll(from);                 // nor does an empty source
        ASSERT_EQ(into.GetCount(), 3u);
        EXPECT_EQ(into[2].value, 3);
        EXPECT_EQ(Tracked::alive, 3);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(OwningArrays, RemoveAllKeepingStorageDeletesTheObjectsOnly)
{
    Tracked::alive = 0;
    Tesk::NonSortableVArray<Tracked, Tracked> owning;
    IntArray plain;
    Tesk::Map<int, Tesk::String> map;
    for (int v : {1, 2, 3})
    {
        owning.AppendPointer(new Tracked(v));
        plain.Append(v);
    }
    map.Add(L"key", 1);
    const auto owningRoom = owning.GetCapacity();
    const auto plainRoom = plain.GetCapacity();
    owning.RemoveAllKeepingStorage();
    plain.RemoveAllKeepingStorage();
    map.RemoveAllKeepingStorage();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(owning.GetCount(), 0u);
    EXPECT_EQ(plain.GetCount(), 0u);
    EXPECT_EQ(map.Find(L"key"), -1);
    owning.AppendPointer(new Tracked(4));
    plain.Append(4);
    EXPECT_EQ(owning.GetCapacity(), owningRoom);
    EXPECT_EQ(plain.GetCapacity(), plainRoom);
    EXPECT_EQ(Contents(plain), std::vector<int>{4});
    owning.RemoveAll();
    EXPECT_EQ(Tracked::alive, 0);
}

// A text type that orders by length first: derived from a type with a three-way comparison, it must still be
// sorted and searched by its own operator<.
struct ByLength : Tesk::String
{
    using String::String;
    bool operator<(const ByLength& other) const
    {
        return Length() != other.Length() ? Length() < other.Length() : String::operator<(other);
    }
};

TEST(SortableArray, ADerivedKeyTypeKeepsItsOwnOrder)
{
    Tesk::VArray<ByLength, ByLength> byLength;
    Tesk::VArray<Tesk::String, Tesk::String> byText;
    for (const wchar_t* text : {L"b", L"aa", L"c"})
    {
        byLength.Add(ByLength(text));
        byText.Add(Tesk::String(text));
    }
    EXPECT_EQ(std::wstring(byLength[0].CStr()), L"b");
    EXPECT_EQ(std::wstring(byLength[2].CStr()), L"aa");
    EXPECT_EQ(byLength.Find(ByLength(L"aa")), 2);
    EXPECT_EQ(std::wstring(byText[0].CStr()), L"aa");
    EXPECT_EQ(byText.Find(Tesk::String(L"c")), 2);
    EXPECT_EQ(byText.Find(Tesk::String(L"d")), -1);
}

TEST(OwningArrays, CopiesKeepTheSourceOrderAndAreDeep)
{
    Tracked::alive = 0;
    {
        Tesk::VArray<Tracked, Tracked> source;
        source.AppendPointer(new Tracked(5)); // deliberately out of order
        source.AppendPointer(new Tracked(1));
        source.growStep = 1;

        Tesk::VArray<Tracked, Tracked> copy(source);
        EXPECT_EQ(copy[0].value, 5);
        EXPECT_EQ(copy[1].value, 1);
        EXPECT_EQ(copy.growStep, 2u); // the larger of the count and the step
        EXPECT_NE(copy.GetPointer(0), source.GetPointer(0));
        EXPECT_EQ(Tracked::alive, 4);

        Tesk::VArray<Tracked, Tracked> target;
        for (int v : {7, 8, 9})
            target.AppendPointer(new Tracked(v));
        target = source;
        EXPECT_EQ(target.GetCount(), 2u);
        EXPECT_EQ(target[0].value, 5);
        EXPECT_EQ(Tracked::alive, 6);
        const auto& itself = target; // a self-assignment, through a reference
        target = itself;
        EXPECT_EQ(target.GetCount(), 2u);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

} // namespace

} // namespace VarArrayTestCases
