#include "core/errors/ErrorInfo.h"

#include <gtest/gtest.h>

namespace ErrorInfoTestCases
{

namespace
{

using Tesk::String;

std::string Text(const Tesk::ErrorInfo* e)
{
    return e->GetMessage().ToStdString();
}

TEST(ErrorInfo, MakersJoinWithOneBlank)
{
    struct Case
    {
        Tesk::ErrorInfo* error;
        const char* message;
    } cases[] = {
        {Tesk::MakeErrorInfo(String(L"Plain")), "Plain"},
        {Tesk::MakeErrorInfo(String(L"Cannot open"), String(L"a.txt")), "Cannot open a.txt"},
        {Tesk::MakeErrorInfo(String(L"Cannot open"), L"b.txt"), "Cannot open b.txt"},
        {Tesk::MakeErrorInfo(String(L"Cannot open"), 42), "Cannot open 42"},
        {Tesk::MakeErrorInfo(String(L"Count"), -3), "Count -3"},
        {Tesk::MakeErrorInfo(String(L"A"))->Append(String(L"x")), "A x"},
        {Tesk::MakeErrorInfo(String(L"A"))->Append(String()), "A "},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(Text(c.error), c.message);
        delete c.error;
    }
}

TEST(ErrorInfo, CombineTakesOverBoth)
{
    EXPECT_EQ(Tesk::CombineErrors(nullptr, nullptr), nullptr);

    Tesk::ErrorInfo* a = Tesk::MakeErrorInfo(String(L"A"));
    EXPECT_EQ(Tesk::CombineErrors(a, nullptr), a);
    EXPECT_EQ(Tesk::CombineErrors(nullptr, a), a);

    Tesk::ErrorInfo* combined = Tesk::CombineErrors(a, Tesk::MakeErrorInfo(String(L"B")));
    EXPECT_EQ(combined, a);
    EXPECT_EQ(Text(combined), "A B"); // the second is deleted: ASan reports a leak otherwise
    delete combined;
}

} // namespace

} // namespace ErrorInfoTestCases
