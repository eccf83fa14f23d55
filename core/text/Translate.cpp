#include "core/text/Translate.h"

#include "core/files/LineParsableFile.h"
#include "core/log/ErrorLog.h"
#include "core/text/TextTokenizer.h"

#include <memory>

namespace Tesk
{

namespace
{
using Dictionary = Map<String, String>;

// Published with std::atomic_store and read with std::atomic_load, so a reader always holds a
// complete dictionary and shares in its ownership until it lets go. Made on first use and never
// destroyed, so texts can be translated during start-up and exit.
std::shared_ptr<const Dictionary>& Current()
{
    static auto* current = new std::shared_ptr<const Dictionary>();
    return *current;
}

void Publish(std::shared_ptr<const Dictionary> dictionary)
{
    std::atomic_store(&Current(), std::move(dictionary));
}

void AddLine(const String& line, Dictionary& dictionary)
{
    TextTokenizer words(line);
    words.quoteMode = true;
    std::uint64_t count = words.GetTokenCount();
    if (count == 0)
        return;
    String key;
    words.GetNextToken(key);
    String value = key;
    if (count == 2)
        words.GetNextToken(value);
    if (dictionary.Find(key) < 0)
        dictionary.Add(key, value);
}
} // namespace

String Translate(const String& text)
{
    std::shared_ptr<const Dictionary> dictionary = std::atomic_load(&Current());
    if (!dictionary)
        return text;
    const String* translation = dictionary->FindValue(text);
    return translation ? *translation : text;
}

void LoadTranslations(const String& path, Dictionary* dictionary)
{
    LineParsableFile file(path);
    ErrorInfo* error = file.Open();
    if (error != nullptr)
    {
        LogError(error);
        return;
    }

    String line;
    while (file.GetNextLine(line, error) != 0)
        AddLine(line, *dictionary);
    LogError(error); // a read error part-way; nothing when the lines simply ran out

    UseTranslations(dictionary);
}

void UseTranslations(const Dictionary* dictionary)
{
    Publish(dictionary ? std::make_shared<const Dictionary>(*dictionary) : nullptr);
}

} // namespace Tesk
