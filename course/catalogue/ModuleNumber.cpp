/*
 * Turns module numbers, and the names that hold them, into grade and level; the name parser hands
 * its number to the splitter, so both follow one arithmetic.
 */
#include "course/catalogue/ModuleNumber.h"

namespace Tesk
{

String SplitModuleNumber(int number, int& grade, int& level)
{
    // Zero is caught first because the division below would give it grade 1.
    if (number == 0)
    {
        grade = 0;
        level = 0;
    }
    else
    {
        // For 23005: 23005 / 20000 + 1 = 2, and 23 % 20 = 3.
        grade = number / 20000 + 1;
        level = (number / 1000) % 20;
    }
    String text;
    text << number;
    return text;
}

void ParseModuleName(const String& name, int& grade, int& level, int& number)
{
    static const String moduleWord(L"Module");
    static const String dot(L".");
    const long extensionLength = 4;

    const int modulePos = name.Find(moduleWord);
    const bool hasDot = name.Find(dot) >= 0;
    const long length = static_cast<long>(name.Length());

    // The number's text runs from start up to end (exclusive).
    const long start = modulePos >= 0 ? modulePos + static_cast<long>(moduleWord.Length()) : 0;
    // "Spanish_English_Module1001.zip" has start 22 and end 26.
    const long end = hasDot ? length - extensionLength : length;

    number = 0;
    if (end > start)
        name.Mid(static_cast<unsigned long>(start), static_cast<unsigned long>(end - start))
            .ConvertTo(number);
    SplitModuleNumber(number, grade, level);
}

} // namespace Tesk
