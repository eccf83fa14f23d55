// The XML reader takes the server's replies, so it must survive any text: no crash, leak, overflow
// or undefined behaviour, and no stack exhaustion from deep nesting. Whatever it builds is then
// written out, which walks every field of the tree it made.

#include "core/xml/XML.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tesk::String text = Tesk::String::FromUTF8(reinterpret_cast<const char*>(data), size);

    Tesk::XML document;
    delete document.Parse(text);

    Tesk::String written;
    document.top->WriteLines(written, 0);
    return 0;
}
