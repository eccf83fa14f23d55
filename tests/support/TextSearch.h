#pragma once

// Plain searches in generated text that the tests would otherwise write as regular expressions,
// whose header costs every file that includes it seconds of compile time in the sanitizer builds.

#include <string>

namespace Tesk::Testing
{

/** Whether text is as long as shape and holds a digit wherever shape holds '9', elsewhere shape's
    own character ("9999/99/99" for a date). */
inline bool HasShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
    {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '9' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

/** The quoted value of the first `name="<name>" value="..."` in page; false when there is none. */
inline bool FindNamedValue(const std::string& page, const std::string& name, std::string& value)
{
    const std::string opening = "name=\"" + name + "\" value=\"";
    const size_t start = page.find(opening);
    if (start == std::string::npos)
        return false;
    const size_t begin = start + opening.size();
    const size_t end = page.find('"', begin);
    if (end == std::string::npos)
        return false;
    value = page.substr(begin, end - begin);
    return true;
}

} // namespace Tesk::Testing
