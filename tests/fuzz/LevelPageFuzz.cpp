// The level choice screen is built from a catalogue that the server sent, and a catalogue may come
// from a broken or hostile server: any texts, any numbers, any number of grades and levels. Each
// input is one reply read the way the catalogue keeper reads it, then made into the screen's block.
// Whatever the bytes, building must end without a crash, leak or undefined behaviour; the block
// must hold one row per level of the record; and no text of the catalogue may bring markup of its
// own into the page: every tag in the block is one the screen writes itself.

#include "core/xml/XML.h"
#include "course/catalogue/CatalogueCombo.h"
#include "pages/catalogue/PurchaseManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{

/** The catalogue record element: the top element itself, or a child of it named "Combo". */
Tesk::XMLTag* FindCombo(Tesk::XMLTag* top)
{
    if (top == nullptr)
        return nullptr;
    if (top->name == L"Combo")
        return top;
    return top->FindChild(Tesk::String(L"Combo"), nullptr);
}

std::uint64_t LevelCount(const Tesk::CatalogueCombo& record)
{
    std::uint64_t count = 0;
    for (std::uint64_t g = 0; g < record.grades.GetCount(); ++g)
        count += record.grades.GetValue(g).levels.GetCount();
    return count;
}

/** Whether every "<" of the block opens or closes one of the tags the screen writes. */
bool HoldsOnlyOwnTags(const std::wstring& block)
{
    static const wchar_t* const own[] = {L"form", L"input", L"br", L"table", L"tbody", L"tr", L"td", L"p"};
    for (std::size_t at = block.find(L'<'); at != std::wstring::npos; at = block.find(L'<', at + 1))
    {
        std::size_t start = at + 1;
        if (start < block.size() && block[start] == L'/')
            ++start;
        std::size_t end = start;
        while (end < block.size() && block[end] >= L'a' && block[end] <= L'z')
            ++end;
        const std::wstring name = block.substr(start, end - start);
        bool known = false;
        for (const wchar_t* tag : own)
            known = known || name == tag;
        if (!known || end >= block.size() || (block[end] != L' ' && block[end] != L'>' && block[end] != L'/'))
            return false;
    }
    return true;
}

std::uint64_t Rows(const std::wstring& block)
{
    std::uint64_t rows = 0;
    const std::wstring mark = L"name=\"level\"";
    for (std::size_t at = block.find(mark); at != std::wstring::npos; at = block.find(mark, at + 1))
        ++rows;
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    Tesk::XML document;
    Tesk::ErrorInfo* error =
        document.Parse(Tesk::String::FromUTF8(reinterpret_cast<const char*>(data), size));
    if (error != nullptr)
    {
        delete error;
        return 0;
    }
    Tesk::XMLTag* combo = FindCombo(document.top);
    if (combo == nullptr)
        return 0;
    Tesk::SafeItem<Tesk::CatalogueCombo> record = Tesk::CatalogueCombo::ReadXML(combo);
    if (record.IsNull())
        return 0;

    const Tesk::String block = PurchaseManager::LevelChoiceBlock(
        record.Peek(),
        [](int grade) { return grade == 1 ? Tesk::String(L"Beginners") : Tesk::String(L"Further"); });
    const std::wstring text(block.CStr());
    if (Rows(text) != LevelCount(*record.Peek()))
        std::abort();
    if (!HoldsOnlyOwnTags(text))
        std::abort();
    return 0;
}
