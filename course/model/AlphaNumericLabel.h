#pragma once

#include "core/text/String.h"

namespace Tesk
{

/** An ordering label of a course item, such as "12" or "12a": a number, optionally followed by a suffix.

    Items carry two of them, one placing the item in the learning-language sentence and one in the
   native-language sentence. Labels order by their number first and then by their suffix, so "2" < "10" <
   "10a" < "10b" < "11"; a label without a suffix comes before the same number with one. Two labels are equal
   only when their texts are exactly equal.

    The label is the text as written in the course script; it adds no state to the String, so it may be passed
    wherever a String is expected. Like every String it may be used by one thread at a time.
*/
class AlphaNumericLabel : public String
{
public:
    AlphaNumericLabel() = default;
    AlphaNumericLabel(const String& text);
    AlphaNumericLabel(const wchar_t* text);

    /** -1 when a orders before b, 0 when their texts are equal, 1 when a orders after b.

        Labels whose texts differ while their number and suffix are the same (" 7" and "7", or "07" and "7")
       are distinct; they order by their raw texts so that every pair of labels has one fixed order. */
    static int Compare(const AlphaNumericLabel& a, const AlphaNumericLabel& b);

    bool operator<(const AlphaNumericLabel& other) const { return Compare(*this, other) < 0; }
    bool operator>(const AlphaNumericLabel& other) const { return Compare(*this, other) > 0; }
    bool operator<=(const AlphaNumericLabel& other) const { return Compare(*this, other) <= 0; }
    bool operator>=(const AlphaNumericLabel& other) const { return Compare(*this, other) >= 0; }
    bool operator==(const AlphaNumericLabel& other) const { return Compare(*this, other) == 0; }
    bool operator!=(const AlphaNumericLabel& other) const { return Compare(*this, other) != 0; }
};

} // namespace Tesk
