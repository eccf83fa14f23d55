#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace Tesk
{

// The growable array under every collection of the system: one contiguous block of raw bytes that
// grows by a fixed number of elements (never by doubling). Elements are moved as bytes; no element
// code runs here. The typed templates below add typing, ordering and ownership.
//
// No locking: an array shared between threads is guarded by its owner's critical section.
class VarArrayBase
{
public:
    VarArrayBase(std::uint64_t elementSize);
    virtual ~VarArrayBase();

    VarArrayBase(const VarArrayBase&) = delete;
    VarArrayBase& operator=(const VarArrayBase&) = delete;

    // Removes the element at index and closes the gap; an index at or past the count is ignored.
    // Virtual so that the owning arrays delete the object first, also when the array is reached
    // through its base.
    virtual void RemoveAt(std::uint64_t index);
    // Lowers the count to n (never raises it); at 0 the storage is released. Virtual for the same
    // reason: the owning arrays delete the objects past n first (RemoveAll comes here too).
    virtual void SetCount(std::uint64_t n);

    std::uint64_t GetCount() const { return count; }
    std::uint64_t GetCapacity() const { return capacity; }

    void Append(const void* element);
    // An index past the count appends.
    void InsertAt(const void* element, std::uint64_t index);
    // index must not exceed the count.
    void DoInsert(const void* element, std::uint64_t index);
    void AppendItems(const void* block, std::uint64_t n);
    void RemoveAll();
    // Empties the array but keeps its storage, for an array that is emptied and filled again many
    // times (the choice state of every generation), which would otherwise allocate it anew each
    // time. Virtual for the same reason as RemoveAt: the owning arrays delete the objects first.
    virtual void RemoveAllKeepingStorage();
    // Replaces the contents by count elements copied from source, taking over the grow step and capacity.
    void CopyData(const void* source, std::uint64_t newGrowStep, std::uint64_t newCapacity,
                  std::uint64_t newCount);
    // Makes room for at least n elements in all, in one allocation, so that a caller that knows
    // how many items it will hold does not grow step by step. Leaves the count and the grow step
    // alone, and never shrinks the storage.
    void Reserve(std::uint64_t n);

    // Elements added to the capacity when an insertion finds the storage full. A step of 0 is taken
    // as 1, so an insertion always makes room.
    std::uint64_t growStep = 80;

protected:
    void* RawData() const { return data; }
    unsigned char* ElementAddress(std::uint64_t index) const
    {
        return static_cast<unsigned char*>(data) + index * elementSize;
    }
    std::uint64_t ElementSize() const { return elementSize; }

    // Lowers the count without running any element code (the owning templates delete first).
    void DropTail(std::uint64_t n);
    // Moves every element of from to the end of this array as bytes and leaves from empty; an
    // empty array takes over from's storage instead of copying. Both hold elements of one type.
    void TakeElements(VarArrayBase& from);

private:
    std::uint64_t EffectiveGrowStep() const { return growStep == 0 ? 1 : growStep; }
    void ReleaseStorage();

    std::uint64_t count = 0;
    std::uint64_t capacity = 0;
    std::uint64_t elementSize;
    void* data = nullptr;
};

// A VarArrayBase that can be kept in order: binary search, sorted insertion and an in-place sort.
// Both comparisons return exactly -1, 0 or 1.
class SortableArrayBase : public VarArrayBase
{
public:
    using VarArrayBase::VarArrayBase;

    // The order that Find searches by: -1 when the key orders before the element, 0 when equal,
    // 1 when after. The typed templates compare a key with an element's key here.
    virtual int KeyCompare(const void* key, const void* element) const = 0;
    // The order that AddSorted and Sort keep: -1 when a orders before b, 0 when equal, 1 when
    // after. The typed templates compare the elements' keys (through the pointers when owning).
    virtual int DataCompare(const void* a, const void* b) const = 0;

    // Inserts where DataCompare order is kept; an element equal to others goes after them, except
    // that one equal to the last element goes just before it.
    std::int64_t AddSorted(const void* element);
    // Index of an element matching key, or -1. Meaningful only on an array kept in order.
    int Find(const void* key) const;
    void Sort();
    void QuickSort(int low, int high, void* scratch);

private:
    void Swap(std::uint64_t i, std::uint64_t j, void* scratch);
};

namespace Detail
{
template <typename A, typename B, typename = void>
struct IsLessComparable : std::false_type
{
};
template <typename A, typename B>
struct IsLessComparable<A, B, std::void_t<decltype(std::declval<const A&>() < std::declval<const B&>())>>
    : std::true_type
{
};

// A type may offer a three-way comparison in the order of its operator<, `int CompareWith(const T&)
// const` (below 0, 0 or above 0), and name itself as `using ThreeWayType = T;`: a search then
// compares once per element where operator< takes two tests for an equal key. A derived type that
// orders another way inherits neither: its own type is not the one named.
template <typename A, typename B, typename = void>
struct HasThreeWay : std::false_type
{
};
template <typename A, typename B>
struct HasThreeWay<A, B, std::void_t<typename A::ThreeWayType>>
    : std::bool_constant<std::is_same_v<A, typename A::ThreeWayType> && std::is_same_v<B, A>>
{
};

// Orders values; pointers by address (unsigned), everything else by its three-way comparison or
// its operator<.
template <typename A, typename B>
int Order(const A& a, const B& b)
{
    if constexpr (std::is_pointer_v<A> && std::is_pointer_v<B>)
    {
        auto x = reinterpret_cast<std::uintptr_t>(a);
        auto y = reinterpret_cast<std::uintptr_t>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    else if constexpr (HasThreeWay<A, B>::value)
    {
        const int c = a.CompareWith(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    else if constexpr (IsLessComparable<A, B>::value && IsLessComparable<B, A>::value)
    {
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    else
    {
        return 0; // a type without an order is never searched or sorted
    }
}

// The key of an element: the element itself, or its `key` member when it has one (map elements).
template <typename T, typename = void>
struct HasKeyMember : std::false_type
{
};
template <typename T>
struct HasKeyMember<T, std::void_t<decltype(std::declval<const T&>().key)>> : std::true_type
{
};
template <typename T>
const auto& KeyOf(const T& element)
{
    if constexpr (HasKeyMember<T>::value)
        return element.key;
    else
        return element;
}
} // namespace Detail

// Plain values (numbers, characters, enumerations, pointers, plain records), copied as bytes.
// Never destroys what it holds.
template <typename T, typename K = T>
class SVArray : public SortableArrayBase
{
    static_assert(std::is_trivially_copyable_v<T>, "SVArray elements are moved as raw bytes");

public:
    SVArray() : SortableArrayBase(sizeof(T)) {}
    SVArray(const SVArray& other) : SortableArrayBase(sizeof(T))
    {
        CopyData(other.Data(), other.growStep, other.GetCapacity(), other.GetCount());
    }
    SVArray& operator=(const SVArray& other)
    {
        if (this != &other)
            CopyData(other.Data(), other.growStep, other.GetCapacity(), other.GetCount());
        return *this;
    }

    T* Data() const { return static_cast<T*>(RawData()); }
    T& operator[](std::uint64_t i) { return Data()[i]; }
    const T& operator[](std::uint64_t i) const { return Data()[i]; }

    void Append(const T& value) { VarArrayBase::Append(&value); }
    void InsertAt(const T& value, std::uint64_t index) { VarArrayBase::InsertAt(&value, index); }
    std::int64_t AddSorted(const T& value) { return SortableArrayBase::AddSorted(&value); }
    int Find(const K& key) const { return SortableArrayBase::Find(&key); }

    int KeyCompare(const void* key, const void* element) const override
    {
        return Detail::Order(*static_cast<const K*>(key), *static_cast<const T*>(element));
    }
    int DataCompare(const void* a, const void* b) const override
    {
        return Detail::Order(*static_cast<const T*>(a), *static_cast<const T*>(b));
    }
};

// Shared by the two owning templates: pointers to heap objects that the array deletes when an
// element is removed, when the count is lowered past it and when the array is destroyed.
template <typename T, typename Base>
class OwningArray : public Base
{
public:
    OwningArray() : Base(sizeof(T*)) {}
    ~OwningArray() override { DeleteFrom(0); }

    T** Data() const { return static_cast<T**>(this->RawData()); }
    T& operator[](std::uint64_t i) { return *Data()[i]; }
    const T& operator[](std::uint64_t i) const { return *Data()[i]; }
    T* GetPointer(std::uint64_t i) const { return Data()[i]; }

    // Takes over an owned pointer.
    void AppendPointer(T* owned) { VarArrayBase::Append(&owned); }
    void InsertPointer(T* owned, std::uint64_t index) { VarArrayBase::InsertAt(&owned, index); }
    // Gives up ownership of element i and removes it without deleting the object.
    T* Detach(std::uint64_t i)
    {
        T* p = Data()[i];
        VarArrayBase::RemoveAt(i);
        return p;
    }

    void RemoveAt(std::uint64_t index) override
    {
        if (index >= this->GetCount())
            return;
        delete Data()[index];
        VarArrayBase::RemoveAt(index);
    }
    void SetCount(std::uint64_t n) override
    {
        if (n >= this->GetCount())
            return;
        DeleteFrom(n);
        VarArrayBase::SetCount(n);
    }
    void RemoveAllKeepingStorage() override
    {
        for (std::uint64_t i = 0; i < this->GetCount(); ++i)
            delete Data()[i];
        VarArrayBase::RemoveAllKeepingStorage();
    }

protected:
    void CopyElementsFrom(const OwningArray& other)
    {
        this->growStep = other.GetCount() > other.growStep ? other.GetCount() : other.growStep;
        for (std::uint64_t i = 0; i < other.GetCount(); ++i)
        {
            T* p = other.Data()[i];
            AppendPointer(p ? new T(*p) : nullptr);
        }
    }
    void AssignFrom(const OwningArray& other)
    {
        if (this == &other)
            return;
        std::uint64_t common = this->GetCount() < other.GetCount() ? this->GetCount() : other.GetCount();
        for (std::uint64_t i = 0; i < common; ++i)
        {
            T*& mine = Data()[i];
            const T* theirs = other.Data()[i];
            if (mine && theirs)
                *mine = *theirs;
            else
            {
                delete mine;
                mine = theirs ? new T(*theirs) : nullptr;
            }
        }
        while (this->GetCount() > other.GetCount())
            RemoveAt(this->GetCount() - 1);
        for (std::uint64_t i = common; i < other.GetCount(); ++i)
        {
            const T* theirs = other.Data()[i];
            AppendPointer(theirs ? new T(*theirs) : nullptr);
        }
    }

private:
    void DeleteFrom(std::uint64_t n)
    {
        for (std::uint64_t i = n; i < this->GetCount(); ++i)
            delete Data()[i]; // a null element is skipped by delete itself
        this->DropTail(n);
    }
};

// Owned pointers kept in the order of the objects: Add inserts sorted. KeyCompare takes a K, which
// is compared with an object's key (the object itself, or its `key` member).
template <typename T, typename K = T>
class VArray : public OwningArray<T, SortableArrayBase>
{
public:
    VArray() = default;
    VArray(const VArray& other) : OwningArray<T, SortableArrayBase>() { this->CopyElementsFrom(other); }
    VArray& operator=(const VArray& other)
    {
        this->AssignFrom(other);
        return *this;
    }

    std::int64_t Add(const T& value)
    {
        T* p = new T(value);
        return SortableArrayBase::AddSorted(&p);
    }
    std::int64_t AddOwned(T* owned) { return SortableArrayBase::AddSorted(&owned); }
    int Find(const K& key) const { return SortableArrayBase::Find(&key); }

    int KeyCompare(const void* key, const void* element) const override
    {
        const T* e = *static_cast<T* const*>(element);
        return Detail::Order(*static_cast<const K*>(key), Detail::KeyOf(*e));
    }
    int DataCompare(const void* a, const void* b) const override
    {
        const T* x = *static_cast<T* const*>(a);
        const T* y = *static_cast<T* const*>(b);
        return Detail::Order(Detail::KeyOf(*x), Detail::KeyOf(*y));
    }
};

// Owned pointers in insertion order.
template <typename T, typename K = T>
class NonSortableVArray : public OwningArray<T, VarArrayBase>
{
public:
    NonSortableVArray() = default;
    NonSortableVArray(const NonSortableVArray& other) : OwningArray<T, VarArrayBase>()
    {
        this->CopyElementsFrom(other);
    }
    NonSortableVArray& operator=(const NonSortableVArray& other)
    {
        this->AssignFrom(other);
        return *this;
    }

    void Add(const T& value) { this->AppendPointer(new T(value)); }
    // Moves every object of from, in order, to the end of this array: the pointers pass over, no
    // object is copied, and from is left empty.
    void TakeAll(NonSortableVArray& from) { this->TakeElements(from); }
};

} // namespace Tesk
