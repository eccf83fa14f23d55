#pragma once

#include "core/threads/CritSection.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Tesk
{

namespace Detail
{
// An item type may carry its own count cell, a member `std::uint32_t handleCount`: the handles
// then count in it instead of in a cell allocated beside the item (one allocation less for each
// item, which matters for the many small bodies of strings). Only the handles touch it, under
// "RefCountControl".
template <typename T, typename = void>
struct HasCountCell : std::false_type
{
};
template <typename T>
struct HasCountCell<T, std::void_t<decltype(std::declval<T&>().handleCount)>> : std::true_type
{
};

// An item type whose objects are not all of one size (a string body with its characters inline)
// cannot be copied by its copy constructor; it offers `static T* MakeCopy(const T&)` instead, which
// copy-on-write then uses.
template <typename T, typename = void>
struct HasCopyMaker : std::false_type
{
};
template <typename T>
struct HasCopyMaker<T, std::void_t<decltype(T::MakeCopy(std::declval<const T&>()))>> : std::true_type
{
};
} // namespace Detail

// A shared owning handle: handles on one item share one count cell, and the item is deleted when
// the last handle lets go. Counts and pointers change only under "RefCountControl" (the innermost
// lock), so handles on the same item may be copied and released on different threads. A single
// handle object belongs to one thread (or its owner's lock).
//
// A copy takes the lock once; a move takes none: the reference passes from one handle to the other
// and the count does not change. A moved-from or default-made handle is null and holds no count
// cell (GetRefCount gives 0); it may be assigned, copied (the copy is null too) and destroyed, all
// without the lock. A handle made from a null pointer holds a cell like any other.
// Moving an assigned handle away still takes the lock once, to let go of what it held before.
//
// The item is deleted after the lock is left: a destructor that locks something else then cannot
// invert the lock order.
//
// Each handle also knows whether it is alone on its item (see `alone`); a copy-on-write handle
// that is alone writes its item without the lock.
template <typename T>
class Refcounted
{
public:
    // A null handle: no count cell until it is assigned something.
    Refcounted() : item(nullptr), count(nullptr), released(false) {}
    explicit Refcounted(T* owned) : item(owned), count(NewCell(owned)), released(false), alone(true) {}

    Refcounted(const Refcounted& other) : item(nullptr), count(nullptr), released(false)
    {
        if (other.count == nullptr)
            return; // a moved-from handle: nothing to share
        CritSectionLock lock(RefCountControl());
        item = other.item;
        count = other.count;
        ++*count;
        other.alone = false;
    }

    Refcounted(Refcounted&& other) noexcept
        : item(other.item), count(other.count), released(other.released), alone(other.alone)
    {
        other.Abandon();
    }

    Refcounted& operator=(const Refcounted& other)
    {
        if (count == other.count)
            return *this; // the same item (or both moved-from): nothing changes
        if (other.count == nullptr)
        {
            Release();
            Abandon();
            return *this;
        }
        T* doomed = nullptr;
        std::uint32_t* doomedCell = nullptr;
        {
            CritSectionLock lock(RefCountControl());
            if (!released && count != nullptr)
                DropReference(doomed, doomedCell);
            item = other.item;
            count = other.count;
            released = other.released;
            ++*count;
            alone = false;
            other.alone = false;
        }
        Dispose(doomed, doomedCell);
        return *this;
    }

    // Self-move-assignment leaves the handle as it was.
    Refcounted& operator=(Refcounted&& other) noexcept
    {
        if (this == &other)
            return *this;
        Release(); // without the lock when this handle holds nothing
        item = other.item;
        count = other.count;
        released = other.released;
        alone = other.alone;
        other.Abandon();
        return *this;
    }

    virtual ~Refcounted() { Release(); }

    // The item as the handle type hands it out for use: here as it is; a copy-on-write handle
    // unshares it first, so that the caller may write to it.
    virtual T* GetItem() { return item; }
    // Frees an item that no handle holds any more; called outside the lock. A handle type whose
    // items come from elsewhere than plain new replaces it.
    virtual void DeleteItem(T* doomed) { delete doomed; }

    // Lets go of the item, as assigning a null handle does, without making one: the handle is then
    // null, like a moved-from one.
    void Reset()
    {
        Release();
        Abandon();
    }

    // The item without unsharing (for reading through any handle type).
    T* Peek() const { return item; }
    bool IsNull() const { return item == nullptr; }
    // The number of handles on the item; for tests and diagnostics.
    std::uint32_t GetRefCount() const
    {
        if (count == nullptr)
            return 0;
        CritSectionLock lock(RefCountControl());
        return *count;
    }

protected:
    // Gives up this handle's reference; the item goes with the last one. Every destructor of the
    // hierarchy calls it, so that the most derived DeleteItem runs; the released flag makes the
    // later calls no-ops. The flag and the cell pointer belong to this handle alone, so they are
    // read before the lock: a released or moved-from handle never takes it.
    void Release()
    {
        alone = false;
        if (released || count == nullptr)
        {
            released = true;
            return;
        }
        T* doomed = nullptr;
        std::uint32_t* doomedCell = nullptr;
        {
            CritSectionLock lock(RefCountControl());
            DropReference(doomed, doomedCell);
            released = true;
        }
        Dispose(doomed, doomedCell);
    }

    // The moved-from state: no item, no count cell, nothing to release.
    void Abandon()
    {
        item = nullptr;
        count = nullptr;
        released = true;
        alone = false;
    }

    // Called with "RefCountControl" held: lowers the count and hands back what must be freed.
    void DropReference(T*& doomed, std::uint32_t*& doomedCell)
    {
        if (*count == 0)
            return;
        if (--*count == 0)
        {
            doomed = item;
            doomedCell = count;
        }
    }

    void Dispose(T* doomed, std::uint32_t* doomedCell)
    {
        if (doomedCell == nullptr)
            return;
        const bool inside = IsCellOf(doomed, doomedCell);
        if (doomed != nullptr)
            DeleteItem(doomed);
        if (!inside)
            delete doomedCell; // a cell inside the item went with it
    }

    // The count cell for a new item held by one handle: its own when it has one.
    static std::uint32_t* NewCell(T* owned)
    {
        if constexpr (Detail::HasCountCell<T>::value)
        {
            if (owned != nullptr)
            {
                owned->handleCount = 1;
                return &owned->handleCount;
            }
        }
        return new std::uint32_t(1);
    }

    static bool IsCellOf(const T* owner, const std::uint32_t* cell)
    {
        if constexpr (Detail::HasCountCell<T>::value)
            return owner != nullptr && cell == &owner->handleCount;
        else
            return false;
    }

    T* item;
    std::uint32_t* count;
    bool released;

    // True only while this handle is known to be the one handle on its item: since it made the
    // item, or since it last found the count at 1 under the lock. Only a copy of this very handle
    // can raise that count again (no other handle exists to be copied), and a copy clears the flag
    // under the lock; so the flag is read without the lock by the thread that owns the handle.
    // When it is set no other thread can reach the item, which is then written as freely as a
    // std::string. Changed only by the handle's own thread or under "RefCountControl" by a copy
    // (hence mutable: copying from a const handle clears it).
    mutable bool alone = false;
};

// A handle with copy-on-write: GetItem gives an item that no other handle shares, cloning it first
// when needed. Used for the body of every String.
template <typename T>
class ClonableRefcounted : public Refcounted<T>
{
public:
    ClonableRefcounted() = default;
    explicit ClonableRefcounted(T* owned) : Refcounted<T>(owned) {}
    ClonableRefcounted(const ClonableRefcounted& other) : Refcounted<T>(other), copyOnWrite(other.copyOnWrite)
    {
    }
    ClonableRefcounted(ClonableRefcounted&& other) noexcept
        : Refcounted<T>(std::move(other)), copyOnWrite(other.copyOnWrite)
    {
    }
    ClonableRefcounted& operator=(const ClonableRefcounted& other)
    {
        copyOnWrite = other.copyOnWrite;
        Refcounted<T>::operator=(other);
        return *this;
    }
    ClonableRefcounted& operator=(ClonableRefcounted&& other) noexcept
    {
        copyOnWrite = other.copyOnWrite;
        Refcounted<T>::operator=(std::move(other));
        return *this;
    }
    ~ClonableRefcounted() override { this->Release(); }

    // Unshares before handing out the item for writing: a shared item is cloned, and this handle
    // moves to the clone. A moved-from handle gives null. A handle that is alone on its item, or
    // one without copy-on-write, changes nothing and so needs no lock.
    T* GetItem() override
    {
        if (this->count == nullptr)
            return nullptr;
        if (this->alone || !copyOnWrite)
            return this->item;
        CritSectionLock lock(RefCountControl());
        if (*this->count >= 2)
        {
            T* copy = Clone(this->item); // may throw: the handle then still shares, as before
            --*this->count;
            this->item = copy;
            this->count = this->NewCell(copy);
        }
        this->alone = true;
        return this->item;
    }

    // The item when this handle may write it as it is, with no lock: it is alone on it, or has no
    // copy-on-write; null otherwise (shared, or a moved-from handle), when GetItem must be asked.
    // Read by the handle's own thread, as the flag is; inline, for the writes that come in runs.
    T* PeekWritable() const
    {
        return this->count != nullptr && (this->alone || !copyOnWrite) ? this->item : nullptr;
    }

    // Makes the heap copy that a write to a shared item goes to; called under the lock, so it must
    // take no other lock. A handle type whose items need more than their copy constructor replaces it.
    virtual T* Clone(const T* original)
    {
        if constexpr (Detail::HasCopyMaker<T>::value)
            return T::MakeCopy(*original);
        else
            return new T(*original);
    }

    // Moves this handle, which GetItem has just made the one handle on its item, to a replacement
    // that takes the item's place (a larger copy of it); hands back the old item, which no handle
    // holds any more, for the caller to free. The pointers change under the lock, as every change
    // of a handle's pointers does.
    T* Exchange(T* replacement)
    {
        static_assert(Detail::HasCountCell<T>::value, "the old item's count cell must go with it");
        CritSectionLock lock(RefCountControl());
        T* old = this->item;
        this->item = replacement;
        this->count = this->NewCell(replacement);
        this->alone = true;
        return old;
    }

    bool copyOnWrite = true;
};

// A shared owning handle without copy-on-write: copying a handle shares the object. Course objects
// are deep-copied through their own Clone operations, not through the handle.
template <typename T>
class SafeItem : public Refcounted<T>
{
public:
    SafeItem() = default;
    explicit SafeItem(T* owned) : Refcounted<T>(owned) {}
    SafeItem(const SafeItem& other) : Refcounted<T>(other) {}
    SafeItem(SafeItem&& other) noexcept : Refcounted<T>(std::move(other)) {}
    SafeItem& operator=(const SafeItem& other)
    {
        Refcounted<T>::operator=(other);
        return *this;
    }
    SafeItem& operator=(SafeItem&& other) noexcept
    {
        Refcounted<T>::operator=(std::move(other));
        return *this;
    }
    ~SafeItem() override { this->Release(); }

    void DeleteItem(T* doomed) override { delete doomed; }

    T* operator->() const { return this->item; }
    T& operator*() const { return *this->item; }
    T* Get() const { return this->item; }
    bool operator==(const SafeItem& other) const { return this->item == other.item; }
    bool operator!=(const SafeItem& other) const { return this->item != other.item; }
};

} // namespace Tesk
