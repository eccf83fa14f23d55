#pragma once

#include "core/threads/CritSection.h"

#include <cstdint>

namespace Tesk
{

// A shared owning handle: handles on one item share one count cell, and the item is deleted when
// the last handle lets go. Counts and pointers change only under "RefCountControl" (the innermost
// lock), so handles on the same item may be copied and released on different threads. A single
// handle object belongs to one thread (or its owner's lock).
//
// The item is deleted after the lock is left: a destructor that locks something else then cannot
// invert the lock order.
template <typename T>
class Refcounted
{
public:
    Refcounted() : Refcounted(nullptr) {}
    explicit Refcounted(T* owned) : item(owned), count(new std::uint32_t(1)), released(false) {}

    Refcounted(const Refcounted& other) : released(false)
    {
        CritSectionLock lock(RefCountControl());
        item = other.item;
        count = other.count;
        ++*count;
    }

    Refcounted& operator=(const Refcounted& other)
    {
        T* doomed = nullptr;
        std::uint32_t* doomedCell = nullptr;
        {
            CritSectionLock lock(RefCountControl());
            if (count == other.count)
                return *this;
            if (!released)
                DropReference(doomed, doomedCell);
            item = other.item;
            count = other.count;
            released = other.released;
            ++*count;
        }
        Dispose(doomed, doomedCell);
        return *this;
    }

    virtual ~Refcounted() { Release(); }

    // Slot 2: the item, for reading.
    virtual T* GetItem() { return item; }
    // Slot 3: deletes an item that no handle holds any more.
    virtual void DeleteItem(T* doomed) { delete doomed; }

    // The item without unsharing (for reading through any handle type).
    T* Peek() const { return item; }
    bool IsNull() const { return item == nullptr; }
    // The number of handles on the item; for tests and diagnostics.
    std::uint32_t GetRefCount() const
    {
        CritSectionLock lock(RefCountControl());
        return *count;
    }

protected:
    // Gives up this handle's reference; the item goes with the last one. Every destructor of the
    // hierarchy calls it, so that the most derived DeleteItem runs; the released flag makes the
    // later calls no-ops.
    void Release()
    {
        T* doomed = nullptr;
        std::uint32_t* doomedCell = nullptr;
        {
            CritSectionLock lock(RefCountControl());
            if (released)
                return;
            DropReference(doomed, doomedCell);
            released = true;
        }
        Dispose(doomed, doomedCell);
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
        if (doomed != nullptr)
            DeleteItem(doomed);
        delete doomedCell;
    }

    T* item;
    std::uint32_t* count;
    bool released;
};

// A handle with copy-on-write: GetItem gives an item that no other handle shares, cloning it first
// when needed. Used for the body of every String.
template <typename T>
class ClonableRefcounted : public Refcounted<T>
{
public:
    ClonableRefcounted() : Refcounted<T>(nullptr) {}
    explicit ClonableRefcounted(T* owned) : Refcounted<T>(owned) {}
    ClonableRefcounted(const ClonableRefcounted& other) : Refcounted<T>(other), copyOnWrite(other.copyOnWrite) {}
    ClonableRefcounted& operator=(const ClonableRefcounted& other)
    {
        copyOnWrite = other.copyOnWrite;
        Refcounted<T>::operator=(other);
        return *this;
    }
    ~ClonableRefcounted() override { this->Release(); }

    // Slot 2 replaced: unshares before handing out the item for writing.
    T* GetItem() override
    {
        CritSectionLock lock(RefCountControl());
        if (!copyOnWrite || *this->count < 2)
            return this->item;
        --*this->count;
        this->item = Clone(this->item);
        this->count = new std::uint32_t(1);
        return this->item;
    }

    // Slot 4: a new heap copy of the item.
    virtual T* Clone(const T* original) { return new T(*original); }

    bool copyOnWrite = true;
};

// A shared owning handle without copy-on-write: copying a handle shares the object. Course objects
// are deep-copied through their own Clone operations, not through the handle.
template <typename T>
class SafeItem : public Refcounted<T>
{
public:
    SafeItem() : Refcounted<T>(nullptr) {}
    explicit SafeItem(T* owned) : Refcounted<T>(owned) {}
    SafeItem(const SafeItem& other) : Refcounted<T>(other) {}
    SafeItem& operator=(const SafeItem& other)
    {
        Refcounted<T>::operator=(other);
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
