/*
 * Checks the reason ValidateEmailAddress gives for refusing an address, and that it gives none for
 * one it accepts. A table drives the first test by pairing addresses with exact messages, so an
 * address with several faults also fixes which check comes first. The other tests cover the
 * caller's string, which must stay as it was, and the choice of messages that go through the
 * installed dictionary. A refusal comes back as a pointer that the caller must delete.
 */
#include "core/util/EmailValidation.h"

#include "core/text/Translate.h"

#include <gtest/gtest.h>

#include <memory>

namespace EmailValidationTestCases
{

using Tesk::String;

namespace
{

struct EmailCase
{
    const wchar_t* address;
    const char* reason; // null: accepted
};

// One row per reason, in the order the tests run, then the rows where the order or a signed
// position decides which reason wins.
const EmailCase emailCases[] = {
    {L"   \t ", "Email address must not be blank"},
    {L"someone.example.com", "Email address must contain an '@' character"},
    {L"ab@cd@ef", "Email address should have only one '@' character"}, // before the missing "."
    {L"ab@cdef", "Email address must contain a '.' character"},
    {L"ab@cd..ef", "Email address has two dots '..' instead of '.' "},
    {L"a.@", "Email address must have at least two characters before the '.'"},
    {L"ab@cd.e", "Email address has insufficient characters after the '.'"},
    {L"ab@.cd", "Email address has insufficient characters between the '@' and the '.'"},
    {L"ab.cd@ef", "Email address has insufficient characters between the '@' and the '.'"}, // "." before "@"
    {L"a@bc.de", "Email address has insufficient characters before  the '@'"},
    {L"myinfo@example.com", "Email address not acceptable. Please choose another address."},
    {L"jo hn@example.com", "Email address has spaces. Remove the spaces."},
    {L"jo\thn@example.com", "Email address has spaces. Remove the spaces."},
    {L"john+x@example.com", "Email address should not have a & or +."},
    {L"jo&hn@example.com", "Email address should not have a & or +."},
    {L"john@example,com.uk", "Email address has a comma in it. Did you mean to type a '.' instead?"},

    {L"ab@cd.ef", nullptr},             // the shortest shape that passes every test
    {L"  john@example.com  ", nullptr}, // blanks at the ends are trimmed away
    {L"myInfo@example.com", nullptr},   // role names are refused in lower case only
    {L"..", "Email address must contain an '@' character"},
    {L"@.", "Email address must have at least two characters before the '.'"},
    {L"ab@c.", "Email address has insufficient characters after the '.'"}, // length - 3 checks
};

TEST(ValidateEmailAddress, GivesTheFirstFailingReason)
{
    for (const EmailCase& c : emailCases)
    {
        // Frees the error on each turn. The text after << is evaluated only when the comparison
        // fails, so error is not null where the first branch reads its message.
        std::unique_ptr<Tesk::ErrorInfo> error(Tesk::ValidateEmailAddress(String(c.address)));
        if (c.reason == nullptr)
            EXPECT_EQ(error, nullptr)
                << String(c.address).ToStdString() << ": " << error->GetMessage().ToStdString();
        else if (error == nullptr)
            ADD_FAILURE() << String(c.address).ToStdString() << " was accepted";
        else
            EXPECT_EQ(error->GetMessage().ToStdString(), c.reason) << String(c.address).ToStdString();
    }
}

TEST(ValidateEmailAddress, LeavesTheCallersTextAlone)
{
    String address(L"  ab@cd.ef  ");
    // This address is accepted, so the pointer is null and delete does nothing.
    delete Tesk::ValidateEmailAddress(address);
    EXPECT_EQ(address.ToStdString(), "  ab@cd.ef  ");
}

// Samples one reason from each group. The blank message has a dictionary entry too, so getting it
// back in English shows that the entry was not used.
TEST(ValidateEmailAddress, TranslatesOnlyTheLastFourReasons)
{
    Tesk::Map<String, String> dictionary;
    dictionary.Add(String(L"Email address must not be blank"), String(L"Adresse vide"));
    dictionary.Add(String(L"Email address has spaces. Remove the spaces."), String(L"Adresse avec espaces"));
    Tesk::UseTranslations(&dictionary);

    std::unique_ptr<Tesk::ErrorInfo> blank(Tesk::ValidateEmailAddress(String(L"")));
    std::unique_ptr<Tesk::ErrorInfo> spaces(Tesk::ValidateEmailAddress(String(L"jo hn@example.com")));
    // Comes before the assertions because a failing ASSERT returns at once and would skip it,
    // while the dictionary is a local that dies with the test.
    Tesk::UseTranslations(nullptr);

    ASSERT_NE(blank, nullptr);
    ASSERT_NE(spaces, nullptr);
    EXPECT_EQ(blank->GetMessage().ToStdString(), "Email address must not be blank");
    EXPECT_EQ(spaces->GetMessage().ToStdString(), "Adresse avec espaces");
}

} // namespace

} // namespace EmailValidationTestCases
