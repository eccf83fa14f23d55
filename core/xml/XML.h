#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Tesk
{

/**
    One element of an XML document: a name, a one-line text, attributes in the order they were
    added and child elements in the order they were added.

    Ownership: a tag owns its children and its attribute pairs and deletes them, children
    recursively, when it is destroyed. The parent pointer is not owned, is set when the tag is
    made and never changes; it is null only for a document's top tag, which is the one that
    writes the declaration line.

    The fields are read directly by the code that walks a parsed tree: an attribute by its
    position (there is no look-up by name), a child by position (GetChild) or by name
    (FindChild). Texts and values hold exactly the characters of the input; nothing is decoded
    or escaped in either direction.

    No locking: a tree is used by one thread at a time.
*/
class XMLTag
{
public:
    /** A name and value pair; other code uses the same type as a plain pair. */
    struct AttrData
    {
        String name;
        String value;
    };

    explicit XMLTag(XMLTag* parent);
    XMLTag(XMLTag* parent, const String& name);
    /** The text is trimmed of white space at both ends. */
    XMLTag(XMLTag* parent, const String& name, const String& text);
    ~XMLTag();

    XMLTag(const XMLTag&) = delete;
    XMLTag& operator=(const XMLTag&) = delete;

    /** Appends a new child with that name and returns it; this tag keeps ownership. */
    XMLTag* AddChild(const String& childName);
    /** Appends a new child with that name and the trimmed text and returns it. */
    XMLTag* AddChild(const String& childName, const String& childText);
    /** Appends a copy of the pair; a name may occur twice. */
    void AddAttribute(const String& attributeName, const String& value);

    /** The first child whose name equals childName exactly, or null. index, when not null,
        receives the child's position and is left alone when nothing is found. */
    XMLTag* FindChild(const String& childName, unsigned long* index) const;
    /** The child at index, or null when index is not below the child count. */
    XMLTag* GetChild(unsigned long index) const;

    /** Reads one element starting at lines[index] into this tag (name, attributes, text and
        children); index is left on the element's last line. Returns null or a new error with
        one of the reader's texts. Elements nested deeper than maxDepth are refused with
        "Badly formed XML data", so a hostile reply cannot exhaust the stack. */
    [[nodiscard]] ErrorInfo* ParseLines(VArray<String, String>& lines, unsigned long& index);

    /** Appends this element and its subtree to out, one tab of indentation per depth, every
        line ending in CR LF; a tag without a parent starts with the declaration line. */
    void WriteLines(String& out, int depth) const;

    /** The deepest nesting the reader accepts; the top element is at depth 1. */
    static constexpr int maxDepth = 256;

    XMLTag* parent; // not owned; null for the top tag
    String name;    // compared exactly
    String text;    // at most one line when it comes from the reader
    String comment; // written as a comment line; the reader never fills it
    /** The text in UTF-8 instead, for an element that the reader was asked to keep so
        (XML::ParseBytes); empty otherwise, and never written. */
    std::string textBytes;
    /** Where textBytes stood in the bytes that XML::ParseBytes read, when it is those bytes as
        they stood there (and not a text decoded first); npos otherwise. */
    std::size_t textBytesAt = std::string::npos;
    NonSortableVArray<AttrData, AttrData> attributes;
    SVArray<XMLTag*, XMLTag*> children; // owned, in the order added, never sorted

    /** A line as the reader sees it: a stretch of wide characters (Char wchar_t) or of UTF-8 bytes
        (Char char) that outlives the parse, so that a file's text is split into lines without a
        string for each. The reader's own type. */
    template <typename Char>
    struct LineRef;
    /** The names met so far in one read, each made once and then shared. The reader's own type. */
    template <typename Char>
    struct Names;

private:
    friend class XML;

    template <typename Char>
    [[nodiscard]] ErrorInfo* ParseLines(const LineRef<Char>* lines, unsigned long count, unsigned long& index,
                                        int depth, Names<Char>& names);
    // The lines after an element's start line that did not close it, up to its end tag.
    template <typename Char>
    [[nodiscard]] ErrorInfo* ParseFollowingLines(const LineRef<Char>* lines, unsigned long count,
                                                 unsigned long& index, int depth, Names<Char>& names,
                                                 std::basic_string_view<Char> tagName, bool keepsBytes);
    template <typename Char>
    [[nodiscard]] ErrorInfo* ParseAttributes(const LineRef<Char>& line, unsigned long start,
                                             unsigned long end, Names<Char>& names);
    template <typename Out>
    void ComposeLines(Out& out, int depth) const;
    void AppendChild(XMLTag* child);
};

/**
    The system's own XML document: a tree of XMLTag elements read from a file or a text and
    written to a file. Not a general XML parser but a line-oriented dialect: each element starts
    on a line of its own and either closes on that line or continues over the following lines; a
    text occupies at most one line. No entities, character references, CDATA, namespaces or
    processing instructions other than the declaration line; every line holding "!--" is dropped
    before parsing, so comments are never read back.

    A file written from a tree in which every element has children or a text, but not both, reads
    back to the same names, attributes, texts and structure, provided no value holds "/", ">" or a
    double quote and no text holds a line break, "/>", "</" or "!--".

    Owns its top tag, which is never null. The reader refills the top tag and keeps what was parsed
    before a failure; callers discard a document whose read failed. A document is used by one
    thread at a time. Derived classes (a server request that parses its reply into itself) add
    their own virtual functions after the destructor.
*/
class XML
{
public:
    /** A document whose top tag has an empty name. */
    XML();
    /** A document whose top tag has that name. */
    explicit XML(const String& topName);
    virtual ~XML();

    XML(const XML&) = delete;
    XML& operator=(const XML&) = delete;

    /** Replaces the tree below the top tag by the file's content, decoded as ReadableFile::ReadText
        decodes it. File errors are returned unchanged; then nothing is parsed. */
    [[nodiscard]] ErrorInfo* Read(const String& fileName);
    /** Replaces the tree below the top tag by the text's content. */
    [[nodiscard]] ErrorInfo* Parse(const String& xmlText);
    /** Replaces the tree below the top tag by the content of n bytes of UTF-8 text (up to a first
        NUL), the same tree that Parse makes of the text they decode to, except that the text of
        every element named byteTextName (none when it is empty) is kept in the tag's textBytes,
        in UTF-8, and its text stays empty: a text of megabytes that its reader wants as bytes
        is never widened. Bytes in which every character has its one shortest form are read as
        they stand; any others are decoded whole first. */
    [[nodiscard]] ErrorInfo* ParseBytes(const char* bytes, size_t n, const String& byteTextName);
    /** Writes the declaration and the tree to the file as UTF-8, replacing it in one step
        (ReplaceFile): a failure leaves the file as it was. */
    [[nodiscard]] ErrorInfo* Write(const String& fileName);
    /** The same, except that a file that already holds exactly those bytes is left as it is. */
    [[nodiscard]] ErrorInfo* WriteUnlessHeld(const String& fileName);

    /** Parses a list of lines (comment lines already dropped) into the top tag: empty lines are
        removed, the first line must be the declaration and the top element starts on the
        second. Any exception is reported as "Unknown exception reading xml". */
    [[nodiscard]] ErrorInfo* ParseLineList(VArray<String, String>& lines);

    XMLTag* top; // owned, never null

private:
    void ClearTop();
    [[nodiscard]] ErrorInfo* WriteBytes(const String& fileName, bool unlessHeld);
    /** byteTextName as ParseBytes takes it, in these three. */
    [[nodiscard]] ErrorInfo* ParseText(const String& xmlText, const String& byteTextName);
    /** The same for n bytes of UTF-8 in which every character has its one shortest form. */
    [[nodiscard]] ErrorInfo* ParseUTF8(const char* bytes, size_t n, const String& byteTextName);
    template <typename Char>
    [[nodiscard]] ErrorInfo* ParseLineRefs(const XMLTag::LineRef<Char>* lines, unsigned long count,
                                           const String& byteTextName, const Char* bytes = nullptr);
};

} // namespace Tesk
