#pragma once

// Compiles course scripts written inline by a test, in the folder layout of a language pair:
// <root>/Scripts/Spanish/Module1/script.txt with its include files in
// <root>/Scripts/Spanish/SpanishIncludes/.

#include "course/model/Module.h"
#include "course/script/ScriptParser.h"
#include "tests/course/CourseTestSupport.h"
#include "tests/support/ErrorText.h"

#include <memory>
#include <string>

namespace CourseTest
{

class ScriptFolder
{
public:
    static constexpr const char* scriptPath = "Scripts/Spanish/Module1/script.txt";
    static constexpr const char* includeFolder = "Scripts/Spanish/SpanishIncludes/";

    ScriptFolder() : module(std::make_unique<Tesk::Module>(nullptr, 1)) {}

    Tesk::String WriteScript(const std::string& text) { return folder.Write(scriptPath, text); }
    Tesk::String WriteInclude(const std::string& name, const std::string& text)
    {
        return folder.Write(includeFolder + name, text);
    }

    // Writes the script and compiles it into the module with a fresh parser; the parser ends
    // before the result is returned, as in Tesk::Module::LoadScript.
    std::string Compile(const std::string& text)
    {
        const Tesk::String path = WriteScript(text);
        Tesk::ScriptParser parser;
        return Tesk::Testing::ErrorText(parser.ParseScript(path, module.get()));
    }

    std::string IncludePath(const std::string& name) const
    {
        return folder.Path(includeFolder + name).ToStdString();
    }

    TempFolder folder;
    std::unique_ptr<Tesk::Module> module;
};

// The head that every script needs before its body: lines 1 and 2.
inline std::string Head()
{
    return "LANGUAGE Spanish\nVERSION 1\n";
}

} // namespace CourseTest
