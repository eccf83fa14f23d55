#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"

#include <utility>

namespace Tesk
{

// A plain two-member record.
template <typename A, typename B>
struct pair
{
    pair() = default;
    pair(const A& a, const B& b) : first(a), second(b) {}
    A first{};
    B second{};
};

// A dictionary: a sorted array of key-value elements searched by binary search. The value type
// comes first: Map<int, String> maps texts to numbers. Add does not look for the key: adding a
// present key adds a second element. operator[] on a missing key throws a new ErrorInfo* with
// "Unable to find keyed item in map" (the catcher deletes it); use Find to test for a key.
//
// No locking: a shared map is guarded by its owner or filled before others read it.
template <typename V, typename K>
class Map
{
public:
    struct MapElem
    {
        MapElem(const K& k, const V& v) : key(k), value(v) {}
        MapElem(const K& k, V&& v) : key(k), value(std::move(v)) {}
        K key;
        V value;
    };

    Map() { elements.growStep = 61; }
    Map(const Map& other) : elements(other.elements) {}
    Map& operator=(const Map& other)
    {
        elements = other.elements;
        return *this;
    }

    void Add(const K& key, const V& value) { elements.AddOwned(new MapElem(key, value)); }
    // The value is moved into the map: for a handle, no count changes.
    void Add(const K& key, V&& value) { elements.AddOwned(new MapElem(key, std::move(value))); }
    void Add(const MapElem& element) { elements.AddOwned(new MapElem(element)); }

    V& operator[](const K& key)
    {
        int index = elements.Find(key);
        if (index < 0)
            throw MakeErrorInfo(String(L"Unable to find keyed item in map"));
        return elements[static_cast<std::uint64_t>(index)].value;
    }
    const V& operator[](const K& key) const { return const_cast<Map&>(*this)[key]; }

    int Find(const K& key) const { return elements.Find(key); }
    // The value of key, or null when it is missing: a lookup that never throws.
    V* FindValue(const K& key)
    {
        int index = elements.Find(key);
        return index < 0 ? nullptr : &elements[static_cast<std::uint64_t>(index)].value;
    }
    const V* FindValue(const K& key) const { return const_cast<Map&>(*this).FindValue(key); }

    // A copy of the value of key, or a default value (an empty handle) when it is missing.
    V GetItem(const K& key) const
    {
        const V* value = FindValue(key);
        return value ? *value : V();
    }
    // A copy of every key, in the map's ascending key order.
    VArray<K, K> GetKeys() const
    {
        VArray<K, K> keys;
        keys.growStep = elements.GetCount() > 0 ? elements.GetCount() : 1;
        for (std::uint64_t i = 0; i < elements.GetCount(); ++i)
            keys.AppendPointer(new K(elements[i].key));
        return keys;
    }

    std::uint64_t GetCount() const { return elements.GetCount(); }
    const K& GetKey(std::uint64_t i) const { return elements[i].key; }
    V& GetValue(std::uint64_t i) { return elements[i].value; }
    const V& GetValue(std::uint64_t i) const { return elements[i].value; }
    MapElem& GetElement(std::uint64_t i) { return elements[i]; }
    void RemoveAt(std::uint64_t i) { elements.RemoveAt(i); }
    void RemoveAll() { elements.RemoveAll(); }
    void RemoveAllKeepingStorage() { elements.RemoveAllKeepingStorage(); }

    VArray<MapElem, K>& Elements() { return elements; }
    const VArray<MapElem, K>& Elements() const { return elements; }

private:
    VArray<MapElem, K> elements;
};

} // namespace Tesk
