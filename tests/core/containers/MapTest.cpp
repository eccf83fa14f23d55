#include "core/containers/Map.h"

#include "tests/support/ErrorText.h"

#include <gtest/gtest.h>

namespace MapTestCases
{

namespace
{

using Tesk::String;

TEST(Map, MissingKeyThrowsTheMapError)
{
    Tesk::Map<int, String> map;
    ASSERT_EQ(Tesk::Testing::ThrownErrorText([&] { map[String(L"a")]; }), "Unable to find keyed item in map");
    map.Add(String(L"a"), 1);
    map[String(L"a")] = 5;
    EXPECT_EQ(map[String(L"a")], 5);
    EXPECT_EQ(map.FindValue(String(L"b")), nullptr);
}

TEST(Map, KeepsKeyOrderAndAllowsDuplicates)
{
    Tesk::Map<int, String> map;
    map.Add(String(L"b"), 2);
    map.Add(String(L"a"), 1);
    map.Add(String(L"c"), 3);
    map.Add(String(L"a"), 4);
    ASSERT_EQ(map.GetCount(), 4u);
    const wchar_t* expected[] = {L"a", L"a", L"b", L"c"};
    for (std::uint64_t i = 0; i < 4; ++i)
        EXPECT_TRUE(map.GetKey(i) == String(expected[i])) << i;
    EXPECT_EQ(map.Find(String(L"c")), 3);
    EXPECT_EQ(map.Find(String(L"B")), -1); // case-sensitive
}

TEST(Map, CStringKeysCompareByIdentity)
{
    static const char first[] = "key";
    static const char second[] = "key";
    Tesk::Map<String, const char*> map;
    map.Add(first, String(L"x"));
    EXPECT_GE(map.Find(first), 0);
    EXPECT_EQ(map.Find(second), -1);
}

TEST(Map, CopiesAreDeepAndIndependent)
{
    auto* original = new Tesk::Map<String, int>();
    original->Add(2, String(L"two"));
    original->Add(1, String(L"one"));
    Tesk::Map<String, int> copy(*original);
    Tesk::Map<String, int> assigned;
    assigned.Add(9, String(L"nine"));
    assigned = *original;
    original->GetValue(0) << L"!";
    delete original;

    for (const auto* map : {&copy, &assigned})
    {
        ASSERT_EQ(map->GetCount(), 2u);
        EXPECT_EQ(map->GetKey(0), 1);
        EXPECT_TRUE(map->GetValue(0) == String(L"one"));
        EXPECT_TRUE((*map)[2] == String(L"two"));
    }
}

} // namespace

} // namespace MapTestCases
