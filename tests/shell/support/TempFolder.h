#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Tesk::Testing
{

/** A fresh folder (mode 0700) under the system's temporary folder, removed with its contents. */
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velnora-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }

    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path;
};

/** Sets an environment variable for a scope and puts the old value back. */
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* variable, const char* value) : name(variable)
    {
        if (const char* old = std::getenv(variable))
        {
            hadValue = true;
            oldValue = old;
        }
        if (value != nullptr)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }

    ~ScopedEnvironment()
    {
        if (hadValue)
            setenv(name.c_str(), oldValue.c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name;
    bool hadValue = false;
    std::string oldValue;
};

} // namespace Tesk::Testing
