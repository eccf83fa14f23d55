/*
 * Stores elements as raw bytes in a single heap block and keeps that block sized, gap-free and, on
 * request, ordered. Insertions end in one routine that either shifts the tail in place or builds a
 * larger block, while removals close the gap or lower the count. The ordered layer adds no state
 * of its own: it picks a position or swaps elements through comparisons supplied by derived
 * classes. Searching relies on the order that sorted insertion or sorting has set up. Bytes are
 * moved without running constructors or destructors, so objects behind stored pointers are the
 * owning templates' concern.
 */
#include "core/containers/VarArray.h"

#include <cstring>

namespace Tesk
{

VarArrayBase::VarArrayBase(std::uint64_t size) : elementSize(size) {}

// Frees only the block; an owning array has already deleted its objects in its own destructor,
// which runs before this one.
VarArrayBase::~VarArrayBase()
{
    ReleaseStorage();
}

void VarArrayBase::ReleaseStorage()
{
    delete[] static_cast<unsigned char*>(data);
    data = nullptr;
    capacity = 0;
    count = 0;
}

void VarArrayBase::Append(const void* element)
{
    DoInsert(element, count);
}

void VarArrayBase::InsertAt(const void* element, std::uint64_t index)
{
    DoInsert(element, index > count ? count : index);
}

void VarArrayBase::DoInsert(const void* element, std::uint64_t index)
{
    // A full array is rebuilt with the gap already in place, so the tail is copied once. The old
    // block is freed only after the new element has been copied.
    if (count == capacity)
    {
        std::uint64_t newCapacity = capacity + EffectiveGrowStep();
        auto* fresh = new unsigned char[newCapacity * elementSize];
        auto* old = static_cast<unsigned char*>(data);
        // The first insertion has no old block, so both copies from it are guarded.
        if (index > 0)
            std::memcpy(fresh, old, index * elementSize);
        std::memcpy(fresh + index * elementSize, element, elementSize);
        if (count > index)
            std::memcpy(fresh + (index + 1) * elementSize, old + index * elementSize,
                        (count - index) * elementSize);
        delete[] old;
        data = fresh;
        capacity = newCapacity;
    }
    else
    {
        unsigned char* at = ElementAddress(index);
        if (count > index)
            std::memmove(at + elementSize, at, (count - index) * elementSize);
        std::memcpy(at, element, elementSize);
    }
    ++count;
}

void VarArrayBase::AppendItems(const void* block, std::uint64_t n)
{
    if (n == 0)
        return;
    if (count + n > capacity)
    {
        // One grow step is used unless the block needs more: with capacity 80, step 80 and 75
        // elements, adding 10 gives 160, but adding 200 gives 275.
        std::uint64_t grown = capacity + EffectiveGrowStep();
        std::uint64_t newCapacity = grown > count + n ? grown : count + n;
        auto* fresh = new unsigned char[newCapacity * elementSize];
        if (count > 0)
            std::memcpy(fresh, data, count * elementSize);
        delete[] static_cast<unsigned char*>(data);
        data = fresh;
        capacity = newCapacity;
    }
    std::memcpy(ElementAddress(count), block, n * elementSize);
    count += n;
}

void VarArrayBase::Reserve(std::uint64_t n)
{
    if (n <= capacity)
        return;
    auto* fresh = new unsigned char[n * elementSize];
    if (count > 0)
        std::memcpy(fresh, data, count * elementSize);
    delete[] static_cast<unsigned char*>(data);
    data = fresh;
    capacity = n;
}

void VarArrayBase::RemoveAt(std::uint64_t index)
{
    if (index + 1 > count)
        return;
    --count;
    if (index < count)
    {
        unsigned char* at = ElementAddress(index);
        // The count is already lowered, so it yields the number of elements behind the gap:
        // removing index 1 of 5 moves 3. The regions overlap, hence memmove.
        std::memmove(at, at + elementSize, (count - index) * elementSize);
    }
}

void VarArrayBase::SetCount(std::uint64_t n)
{
    DropTail(n);
}

void VarArrayBase::DropTail(std::uint64_t n)
{
    if (count > n)
        count = n;
    if (count == 0)
        ReleaseStorage();
}

void VarArrayBase::RemoveAll()
{
    SetCount(0);
}

void VarArrayBase::RemoveAllKeepingStorage()
{
    count = 0;
}

void VarArrayBase::TakeElements(VarArrayBase& from)
{
    if (&from == this || from.count == 0)
        return;
    if (count == 0)
    {
        // An empty array may still hold reserved storage, which must be freed before its pointer
        // is overwritten.
        ReleaseStorage();
        data = from.data;
        capacity = from.capacity;
        count = from.count;
        from.data = nullptr;
        from.capacity = 0;
        from.count = 0;
        return;
    }
    AppendItems(from.data, from.count);
    // Frees the block alone: pointers stored in it now belong to this array, so their objects must
    // not be deleted.
    from.ReleaseStorage();
}

void VarArrayBase::CopyData(const void* source, std::uint64_t newGrowStep, std::uint64_t newCapacity,
                            std::uint64_t newCount)
{
    // The old block goes first, so source must not lie in it; SVArray's assignment rules out
    // self-assignment before calling.
    ReleaseStorage();
    growStep = newGrowStep;
    if (newCount == 0)
        return;
    if (newCapacity < newCount)
        newCapacity = newCount;
    data = new unsigned char[newCapacity * elementSize];
    std::memcpy(data, source, newCount * elementSize);
    capacity = newCapacity;
    count = newCount;
}

std::int64_t SortableArrayBase::AddSorted(const void* element)
{
    std::uint64_t n = GetCount();
    std::uint64_t position;
    if (n == 0)
        position = 0;
    else if (DataCompare(element, ElementAddress(0)) == -1)
        position = 0;
    else if (DataCompare(element, ElementAddress(n - 1)) == 1)
        position = n;
    else
    {
        // The new element never orders before the one at low nor after the one at high. An equal
        // middle moves low up: inserting 3 into 1, 3, 3, 5 ends with low 2 and high 3, so it lands
        // at index 3.
        std::uint64_t low = 0;
        std::uint64_t high = n - 1;
        while (high - low > 1)
        {
            std::uint64_t middle = (low + high) / 2;
            if (DataCompare(element, ElementAddress(middle)) == -1)
                high = middle;
            else
                low = middle;
        }
        position = high;
    }
    DoInsert(element, position);
    return static_cast<std::int64_t>(position);
}

// Among equal keys the first one probed wins, not the lowest index: in 3, 3, 3 a search for 3
// gives 1.
int SortableArrayBase::Find(const void* key) const
{
    if (RawData() == nullptr || GetCount() == 0)
        return -1;
    int low = 0;
    int high = static_cast<int>(GetCount()) - 1;
    while (low <= high)
    {
        int middle = low + (high - low) / 2;
        int c = KeyCompare(key, ElementAddress(static_cast<std::uint64_t>(middle)));
        if (c == 0)
            return middle;
        if (c == -1)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

void SortableArrayBase::Sort()
{
    if (GetCount() < 2)
        return;
    auto* scratch = new unsigned char[ElementSize()];
    QuickSort(0, static_cast<int>(GetCount()) - 1, scratch);
    delete[] scratch;
}

void SortableArrayBase::Swap(std::uint64_t i, std::uint64_t j, void* scratch)
{
    std::memcpy(scratch, ElementAddress(i), ElementSize());
    std::memcpy(ElementAddress(i), ElementAddress(j), ElementSize());
    std::memcpy(ElementAddress(j), scratch, ElementSize());
}

void SortableArrayBase::QuickSort(int low, int high, void* scratch)
{
    // Lomuto partition with the last element as pivot. The two parts are disjoint, so which one is
    // sorted first does not change the result; recursing into the smaller one bounds the stack depth
    // on input that is already in order.
    while (low < high)
    {
        // The pivot stays at high throughout the scan, because swaps there touch only lower
        // positions; the pointer therefore remains valid.
        const void* pivot = ElementAddress(static_cast<std::uint64_t>(high));
        int i = low - 1;
        for (int j = low; j < high; ++j)
        {
            if (DataCompare(ElementAddress(static_cast<std::uint64_t>(j)), pivot) < 0)
            {
                ++i;
                Swap(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j), scratch);
            }
        }
        // Elements from low to i order before the pivot and the rest do not, so i + 1 is its final
        // place. For 4, 1, 3 the scan gives 1, 4, 3 and this swap 1, 3, 4.
        Swap(static_cast<std::uint64_t>(i + 1), static_cast<std::uint64_t>(high), scratch);
        if (i - low < high - (i + 2))
        {
            QuickSort(low, i, scratch);
            low = i + 2;
        }
        else
        {
            QuickSort(i + 2, high, scratch);
            high = i;
        }
    }
}

} // namespace Tesk
