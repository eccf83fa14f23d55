#pragma once

#include "core/text/String.h"

namespace Tesk
{

// A module number tells where the module sits in the course of its pair:
//     number = (grade - 1) * 20000 + level * 1000 + r, with 0 <= r <= 999,
// so grade = number / 20000 + 1 and level = (number / 1000) mod 20 in integer arithmetic, and the
// number 0 (no module) gives grade 0 and level 0. Installed courses use grades 1 to 3 and levels 1
// to 15; a number such as 12 gives level 0, which has no place in the tree (Grade::GetLevel gives
// an empty handle for it). Pure functions, safe on any thread.

/** Sets grade and level from the number as above and returns the number in decimal. */
String SplitModuleNumber(int number, int& grade, int& level);

/** Reads a module number from a module folder name ("Module1001") or a bundle file name
    ("Spanish_English_Module1001.zip") and sets grade and level from it. The number's text is
    what follows the first "Module" (the whole name without one); when the name holds a ".", its
    last four characters, a three-letter extension with its dot, are dropped as well. A name too
    short for that cut, and a name without digits there, give number 0 with grade 0 and level 0. */
void ParseModuleName(const String& name, int& grade, int& level, int& number);

} // namespace Tesk
