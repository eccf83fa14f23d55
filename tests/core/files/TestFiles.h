#pragma once

// What the file tests share beyond the test support: the path of a fixture of theirs.

#include <string>

namespace TestFiles
{

inline std::string Fixture(const std::string& name)
{
    return std::string(VELNORA_TEST_DATA) + "/files/" + name;
}

} // namespace TestFiles
