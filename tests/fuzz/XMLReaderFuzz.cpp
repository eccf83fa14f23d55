// The XML reader takes the server's replies, so it must survive any text: no crash, leak, overflow
// or undefined behaviour, and no stack exhaustion from deep nesting. What it read is then written
// out and read again, and the two trees must be the same: the same names, the same attributes
// (names and values, in order), the same texts and the same children in the same order.
//
// The dialect cannot carry every tree that its reader builds from arbitrary text (XML.h): an
// element with both a text and children, an attribute value holding "/", ">" or a double quote,
// and a text holding a line break, "/>", "</" or "!--" do not come back as they were. A tree
// holding any of those is only written, not compared.
//
// Built twice. By default the input is parsed as a text in memory. With VELNORA_FUZZ_DISC it is
// written as a file and read with XML::Read, which reads most UTF-8 files from their bytes; the
// tree and the error must then be exactly those of parsing the text that ReadText decodes from the
// same file.

#include "core/xml/XML.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#if VELNORA_FUZZ_DISC
#include "core/files/BaseFile.h"
#include "tests/fuzz/FuzzScratch.h"

#include <fstream>
#endif

namespace
{

bool Holds(const Tesk::String& text, const wchar_t* part)
{
    return std::wcsstr(text.CStr(), part) != nullptr;
}

bool CanCarry(const Tesk::XMLTag& tag)
{
    if (!tag.text.IsEmpty() && tag.children.GetCount() > 0)
        return false;
    for (const wchar_t* part : {L"\r", L"\n", L"/>", L"</", L"!--"})
    {
        if (Holds(tag.text, part))
            return false;
    }
    for (std::uint64_t i = 0; i < tag.attributes.GetCount(); ++i)
    {
        const Tesk::String& value = tag.attributes[i].value;
        if (Holds(value, L"/") || Holds(value, L">") || Holds(value, L"\""))
            return false;
    }
    for (std::uint64_t i = 0; i < tag.children.GetCount(); ++i)
    {
        if (!CanCarry(*tag.children[i]))
            return false;
    }
    return true;
}

bool Same(const Tesk::XMLTag& a, const Tesk::XMLTag& b)
{
    if (a.name != b.name || a.text != b.text || a.attributes.GetCount() != b.attributes.GetCount() ||
        a.children.GetCount() != b.children.GetCount())
        return false;
    for (std::uint64_t i = 0; i < a.attributes.GetCount(); ++i)
    {
        if (a.attributes[i].name != b.attributes[i].name || a.attributes[i].value != b.attributes[i].value)
            return false;
    }
    for (std::uint64_t i = 0; i < a.children.GetCount(); ++i)
    {
        if (!Same(*a.children[i], *b.children[i]))
            return false;
    }
    return true;
}

#if VELNORA_FUZZ_DISC
Tesk::String TextOf(Tesk::ErrorInfo* error)
{
    if (error == nullptr)
        return Tesk::String(L"(none)");
    Tesk::String message = error->GetMessage();
    delete error;
    return message;
}

// Reads the input as a file, and checks it against the text that the file decodes to.
Tesk::ErrorInfo* Read(const std::uint8_t* data, std::size_t size, Tesk::XML& document)
{
    const std::filesystem::path file = FuzzScratch::Folder("velnora-xml-fuzz") / "input.xml";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const Tesk::String name(file.string().c_str());
    Tesk::ErrorInfo* error = document.Read(name);

    // What the file decodes to, parsed; a file that cannot be read fails alike for both.
    Tesk::XML decoded;
    Tesk::ReadableFile text(name);
    Tesk::String content;
    Tesk::String decodedMessage = TextOf(text.Open());
    if (decodedMessage == Tesk::String(L"(none)"))
        decodedMessage = TextOf(text.ReadText(content));
    if (decodedMessage == Tesk::String(L"(none)"))
        decodedMessage = TextOf(decoded.Parse(content));
    const Tesk::String message = TextOf(error);
    if (message != decodedMessage || !Same(*document.top, *decoded.top))
        std::abort();
    return message == Tesk::String(L"(none)") ? nullptr : Tesk::MakeErrorInfo(message);
}
#else
Tesk::ErrorInfo* Read(const std::uint8_t* data, std::size_t size, Tesk::XML& document)
{
    return document.Parse(Tesk::String::FromUTF8(reinterpret_cast<const char*>(data), size));
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tesk::XML document;
    Tesk::ErrorInfo* error = Read(data, size, document);
    Tesk::String written;
    document.top->WriteLines(written, 0);
    // A tree whose read failed is thrown away by every caller: writing it must still be safe.
    if (error != nullptr)
    {
        delete error;
        return 0;
    }
    if (!CanCarry(*document.top))
        return 0;

    Tesk::XML again;
    if (Tesk::ErrorInfo* rereadError = again.Parse(written))
    {
        delete rereadError;
        std::abort();
    }
    if (!Same(*document.top, *again.top))
        std::abort();
    return 0;
}
