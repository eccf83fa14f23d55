#include "core/xml/XML.h"
#include "core/files/BaseFile.h"
#include "tests/support/Bytes.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

namespace XMLTestCases
{

using Tesk::String;
using Tesk::XML;
using Tesk::XMLTag;
using Tesk::Testing::ErrorText;

namespace
{

std::string Utf8(const String& s)
{
    return s.ToStdString();
}

// A file in a scratch folder of its own, removed when the test ends.
class TempFile
{
public:
    explicit TempFile(const char* name) : path(folder.Path(name)) {}

    String Name() const { return String(path.c_str()); }
    std::string Bytes() const { return Tesk::Testing::ReadBytes(path); }
    void SetBytes(const std::string& bytes) const { Tesk::Testing::WriteBytes(path, bytes); }

private:
    const Tesk::Testing::ScratchFolder folder{"velnora-xml"};

public:
    const std::string path;
};

const char* const declaration = "<?xml version=\"1.0\"?>\n";

std::string ParseError(const std::string& body)
{
    XML document;
    return ErrorText(document.Parse(String(body.c_str())));
}

//==============================================================================
// Writing

TEST(XMLWrite, WritesTheDialectByteForByte)
{
    XML document(String(L"English_French"));
    XMLTag* combo = document.top->AddChild(String(L"Combo"));
    combo->AddAttribute(String(L"learning"), String(L"English"));
    combo->AddAttribute(String(L"native"), String(L"Fr&amp;nch")); // values are written unchanged
    combo->comment = String(L"written by a test");
    XMLTag* empty = combo->AddChild(String(L"Empty"));
    empty->comment = String(L"never written"); // a tag without text or children has no comment line
    combo->AddChild(String(L"Title"), String(L"  Hello there \t"));
    XMLTag* note = combo->AddChild(String(L"Note"), String(L"x"));
    note->comment = String(L"after the text");
    XMLTag* mixed = combo->AddChild(String(L"Mixed"));
    mixed->text = String(L"one\r\ntwo\nthree");
    mixed->AddChild(String(L"Child"));

    TempFile file("write.xml");
    ASSERT_EQ(ErrorText(document.Write(file.Name())), "(no error)");
    EXPECT_EQ(file.Bytes(), "<?xml version=\"1.0\"?>\r\n"
                            "<English_French>\r\n"
                            "\t<Combo learning=\"English\" native=\"Fr&amp;nch\">\r\n"
                            "\t<!-- written by a test -->\r\n"
                            "\t\t<Empty />\r\n"
                            "\t\t<Title>Hello there</Title>\r\n"
                            "\t\t<Note>x</Note>\r\n"
                            "\t\t<!-- after the text -->\r\n"
                            "\t\t<Mixed>\r\n"
                            "one[crlf]two[crlf]three\r\n"
                            "\t\t\t<Child />\r\n"
                            "\t\t</Mixed>\r\n"
                            "\t</Combo>\r\n"
                            "</English_French>\r\n");
}

TEST(XMLWrite, AnEmptyTopTagIsSelfClosingAndTextIsUTF8)
{
    TempFile file("empty.xml");
    XML document(String(L"Top"));
    ASSERT_EQ(ErrorText(document.Write(file.Name())), "(no error)");
    EXPECT_EQ(file.Bytes(), "<?xml version=\"1.0\"?>\r\n<Top />\r\n");

    document.top->AddChild(String(L"t"), String(L"caf\u00e9"));
    ASSERT_EQ(ErrorText(document.Write(file.Name())), "(no error)"); // replaces the file
    EXPECT_EQ(file.Bytes(), "<?xml version=\"1.0\"?>\r\n<Top>\r\n\t<t>caf\xc3\xa9</t>\r\n</Top>\r\n");
}

TEST(XMLWrite, PassesTheFileLayersErrorOn)
{
    XML document(String(L"Top"));
    EXPECT_NE(ErrorText(document.Write(String(L"/no/such/folder/x.xml"))).find("/no/such/folder/x.xml"),
              std::string::npos);
}

//==============================================================================
// Reading

TEST(XMLRead, ReadsAFileWithCommentsBlankLinesAndAByteOrderMark)
{
    XML document(String(L"Former"));
    document.top->text = String(L"kept");
    document.top->AddChild(String(L"Stale"));
    ASSERT_EQ(ErrorText(document.Read(String(VELNORA_TEST_DATA "/xml/catalogue.xml"))), "(no error)");

    XMLTag* top = document.top;
    EXPECT_EQ(Utf8(top->name), "English_French");
    EXPECT_EQ(Utf8(top->text), "kept"); // the top element has no text of its own
    ASSERT_EQ(top->children.GetCount(), 1u);
    XMLTag* combo = top->GetChild(0);
    EXPECT_EQ(combo->parent, top);
    ASSERT_EQ(combo->attributes.GetCount(), 2u);
    EXPECT_EQ(Utf8(combo->attributes[1].name), "native");
    EXPECT_EQ(Utf8(combo->attributes[1].value), "French");

    unsigned long index = 99;
    XMLTag* grade = combo->FindChild(String(L"Grades"), &index)->GetChild(0);
    EXPECT_EQ(index, 0u);
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(Utf8(grade->FindChild(String(L"learningtitle"), nullptr)->text), "Caf\xc3\xa9 &amp; more");
    EXPECT_EQ(Utf8(grade->FindChild(String(L"nativetitle"), &index)->text), "");
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(grade->FindChild(String(L"LearningTitle"), &index), nullptr); // names are exact
    EXPECT_EQ(index, 1u);                                                   // and the index is left alone

    // Both lines holding "!--" are gone, the data line among them.
    XMLTag* topics = grade->FindChild(String(L"Topics"), nullptr);
    ASSERT_EQ(topics->children.GetCount(), 1u);
    XMLTag* topic = topics->GetChild(0);
    EXPECT_EQ(Utf8(topic->attributes[0].value), " 2 ");
    EXPECT_EQ(Utf8(topic->attributes[1].value), "it's");
    EXPECT_EQ(topics->GetChild(1), nullptr);

    // A text line keeps its indentation.
    EXPECT_EQ(Utf8(grade->FindChild(String(L"description"), nullptr)->text),
              "\t\t\t\t\t  Two blanks and a tab lead this text");
}

TEST(XMLRead, PassesFileErrorsOnUnchanged)
{
    XML document;
    EXPECT_EQ(ErrorText(document.Read(String(L"/no/such/file.xml"))),
              "Couldn't open to read, file /no/such/file.xml");

    TempFile empty("empty-read.xml");
    empty.SetBytes("");
    EXPECT_EQ(ErrorText(document.Read(empty.Name())),
              "Unexpected end of file when reading from " + empty.path);
}

TEST(XMLRead, ReadsBackWhatItWrote)
{
    XML written(String(L"English_Spanish"));
    XMLTag* levels = written.top->AddChild(String(L"Combo"))->AddChild(String(L"Levels"));
    for (int i = 1; i <= 3; ++i)
    {
        XMLTag* level = levels->AddChild(String(L"Level"));
        level->AddAttribute(String(L"levelnumber"), String(L"") << i);
        level->AddAttribute(String(L"title"), String(L"It's level ") << i);
        level->AddChild(String(L"learningtitle"), String(L"Nivel ") << i);
        level->AddChild(String(L"Modules"));
    }
    TempFile file("roundtrip.xml");
    ASSERT_EQ(ErrorText(written.Write(file.Name())), "(no error)");

    XML read;
    ASSERT_EQ(ErrorText(read.Read(file.Name())), "(no error)");
    TempFile again("roundtrip-again.xml");
    ASSERT_EQ(ErrorText(read.Write(again.Name())), "(no error)");
    EXPECT_EQ(again.Bytes(), file.Bytes());
}

// A child written on one line with its parent's name holds the parent's end tag: it is still a
// child, and what the writer gives for such a tree reads back the same (found by fuzzing).
TEST(XMLParse, AOneLineChildNamedLikeItsParentIsAChild)
{
    XML document;
    ASSERT_EQ(ErrorText(document.Parse(String(
                  (std::string(declaration) + "<a>\n\t<a x=\"1\">text</a>\n\t<b>more</b>\n</a>\n").c_str()))),
              "(no error)");
    ASSERT_EQ(document.top->children.GetCount(), 2u);
    EXPECT_EQ(Utf8(document.top->GetChild(0)->name), "a");
    EXPECT_EQ(Utf8(document.top->GetChild(0)->text), "text");
    EXPECT_EQ(Utf8(document.top->GetChild(1)->name), "b");

    String written;
    document.top->WriteLines(written, 0);
    XML again;
    ASSERT_EQ(ErrorText(again.Parse(written)), "(no error)");
    ASSERT_EQ(again.top->children.GetCount(), 2u);
    EXPECT_EQ(Utf8(again.top->GetChild(0)->text), "text");
}

// How single lines and small documents are read.
TEST(XMLParse, ReadsTheLineOrientedDialect)
{
    XML document;
    auto parse = [&document](const std::string& body)
    { return ErrorText(document.Parse(String((declaration + body).c_str()))); };

    ASSERT_EQ(parse("<a></a>"), "(no error)");
    EXPECT_EQ(Utf8(document.top->name), "a");
    EXPECT_EQ(Utf8(document.top->text), "");

    ASSERT_EQ(parse("<a/>"), "(no error)"); // without a blank the "/" belongs to the name
    EXPECT_EQ(Utf8(document.top->name), "a/");
    ASSERT_EQ(parse("<a />"), "(no error)");
    EXPECT_EQ(Utf8(document.top->name), "a");

    ASSERT_EQ(parse("  <a k='say \"hi\"' j=\"it's\" k = \"x\" lone>  one  </a> <b>two</b>"), "(no error)");
    EXPECT_EQ(Utf8(document.top->text), "  one  ");
    ASSERT_EQ(document.top->attributes.GetCount(), 3u);
    EXPECT_EQ(Utf8(document.top->attributes[0].value), "say \"hi\"");
    EXPECT_EQ(Utf8(document.top->attributes[1].value), "it's");
    EXPECT_EQ(Utf8(document.top->attributes[2].name), "k "); // a blank before "=" stays in the name
    EXPECT_EQ(Utf8(document.top->attributes[2].value), "x");

    ASSERT_EQ(parse("<a>\r\n\t<b>\n<c>x</c></b>\r<d/>\n</a>"),
              "(no error)"); // a child line may close its parent
    ASSERT_EQ(document.top->children.GetCount(), 2u);
    EXPECT_EQ(document.top->GetChild(0)->children.GetCount(), 0u);
    EXPECT_EQ(Utf8(document.top->GetChild(1)->name), "d/");

    ASSERT_EQ(parse("<a </a>"), "(no error)");      // an end tag inside the start tag's brackets
    EXPECT_EQ(Utf8(document.top->text), "  one  "); // no text: the top tag keeps the one it had

    // "/>" anywhere on an element's line makes it empty; a '/' or a '>' alone does not.
    ASSERT_EQ(parse("<a>\n<b>p>/q/>r</b>\n<c>s/t>u/</c>\n</a>"), "(no error)");
    ASSERT_EQ(document.top->children.GetCount(), 2u);
    EXPECT_EQ(Utf8(document.top->GetChild(0)->text), "");
    EXPECT_EQ(Utf8(document.top->GetChild(1)->text), "s/t>u/");

    EXPECT_EQ(ErrorText(document.Parse(String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a></a>"))),
              "(no error)");
}

struct ErrorCase
{
    const char* body; // after the declaration line
    const char* error;
};

const ErrorCase errorCases[] = {
    {"", "Empty XML data"},
    {"<!-- only a comment -->", "Empty XML data"},
    {"\n\n\n", "Empty XML data"},
    {"hello", "Missing tag start in XML data"},
    {"</a>", "Badly placed tag end in XML data"},
    {"a> <b", "Badly formed XML data"},
    {"<a", "Badly formed XML data"},
    {"<a>", "Badly formed XML data"},
    {"<a>\n<b></b>", "Badly formed XML data"},
    {"<a>\ntext", "Badly formed XML data"},
    {"<>", "Badly formed XML tag name"},
    {"< a></a>", "Badly formed XML tag name"},
    {"<a date=\"1/2/3\"></a>", "Badly formed XML attribute value"},
    {"<a b=></a>", "Badly formed XML attribute value"},
    {"<a b=\"x></a>", "Badly formed XML attribute value"},
    {"<a>x</b>", "Badly formed end tag in XML data"},
    {"<a>x</ab></a>", "Badly formed end tag in XML data"},
    {"<a>\n  text\n<b></b>\n</a>", "Missing end tag for XML data"},
    {"<a>\n   \n<b></b>\n</a>", "Missing end tag for XML data"}, // a line of blanks is a text
    {"<a>\n\t<b>\n\t\t<c>\n\t\t</b>\n</a>",
     "Badly placed tag end in XML data"}, // a grandchild's error fails the read
};

TEST(XMLParse, ReportsEachErrorWithTheReadersText)
{
    for (const ErrorCase& c : errorCases)
        EXPECT_EQ(ParseError(std::string(declaration) + c.body), c.error) << c.body;

    EXPECT_EQ(ParseError(""), "Empty XML data");
    EXPECT_EQ(ParseError(declaration), "Empty XML data");
    EXPECT_EQ(ParseError("<?xml version='1.0'?>\n<a></a>"), "Unrecognised XML version");

    Tesk::VArray<String, String> lines;
    lines.AppendPointer(new String(L"<a></a>"));
    unsigned long index = 1;
    XMLTag tag(nullptr);
    EXPECT_EQ(ErrorText(tag.ParseLines(lines, index)), "Error in XML data");
}

TEST(XMLParse, AFailedChildIsDroppedAndEarlierOnesStay)
{
    XML document;
    std::string body = std::string(declaration) + "<a>\n<b></b>\n<c>x</d>\n</a>";
    EXPECT_EQ(ErrorText(document.Parse(String(body.c_str()))), "Badly formed end tag in XML data");
    ASSERT_EQ(document.top->children.GetCount(), 1u);
    EXPECT_EQ(Utf8(document.top->GetChild(0)->name), "b");
}

TEST(XMLParse, RefusesNestingDeeperThanTheLimit)
{
    auto nested = [](int depth)
    {
        std::ostringstream text;
        text << declaration;
        for (int i = 0; i < depth; ++i)
            text << "<e>\n";
        for (int i = 0; i < depth; ++i)
            text << "</e>\n";
        return text.str();
    };

    EXPECT_EQ(ParseError(nested(XMLTag::maxDepth)), "(no error)");
    EXPECT_EQ(ParseError(nested(XMLTag::maxDepth + 1)), "Badly formed XML data");

    // Far deeper than any stack would take, if the reader recursed that far.
    std::string deep(declaration);
    for (int i = 0; i < 20000; ++i)
        deep += "<e>\n";
    EXPECT_EQ(ParseError(deep), "Badly formed XML data");
}

TEST(XMLWrite, TheFileHoldsWhatWriteLinesComposesAsUTF8)
{
    // Characters of every UTF-8 length, and units that are no character (written as U+FFFD).
    XML document(String(L"Top"));
    XMLTag* tag = document.top->AddChild(String(L"n\u00e4me"));
    tag->AddAttribute(String(L"k"), String(L"\u20ac \U0001F600"));
    String odd(L"ab");
    odd[0] = static_cast<wchar_t>(0xD800);
    odd[1] = static_cast<wchar_t>(0x110000);
    tag->AddChild(String(L"odd"), odd);
    tag->text = String(L"line\r\nbreak");
    tag->comment = String(L"caf\u00e9");

    String composed;
    document.top->WriteLines(composed, 0);
    TempFile file("utf8.xml");
    ASSERT_EQ(ErrorText(document.Write(file.Name())), "(no error)");
    EXPECT_EQ(file.Bytes(), composed.ToStdString());
    EXPECT_NE(file.Bytes().find("<odd>\xef\xbf\xbd\xef\xbf\xbd</odd>"), std::string::npos);
}

TEST(XMLRead, AFileAndTheSameTextReadAlikeWhateverTheLineEnds)
{
    const std::string body =
        std::string("<?xml version=\"1.0\"?>\r<list>\r\n<!-- a note -->\n\n"
                    "\t<item id=\"1\">one</item>\r\r\n<item id=\"2\">\n  two  \n</item>\r"
                    "<item id=\"3\" />\n</list>");
    TempFile file("ends.xml");
    file.SetBytes(body);
    XML read;
    XML parsed;
    ASSERT_EQ(ErrorText(read.Read(file.Name())), "(no error)");
    ASSERT_EQ(ErrorText(parsed.Parse(String(body.c_str()))), "(no error)");

    String fromFile;
    String fromText;
    read.top->WriteLines(fromFile, 0);
    parsed.top->WriteLines(fromText, 0);
    EXPECT_TRUE(fromFile == fromText);
    EXPECT_EQ(Utf8(fromFile), "<?xml version=\"1.0\"?>\r\n<list>\r\n"
                              "\t<item id=\"1\">one</item>\r\n"
                              "\t<item id=\"2\">  two  </item>\r\n"
                              "\t<item id=\"3\" />\r\n"
                              "</list>\r\n");

    // The three items share their name as read; a write to one reaches no other.
    XMLTag* list = read.top;
    ASSERT_EQ(list->children.GetCount(), 3u);
    list->GetChild(0)->name << L"s";
    list->GetChild(1)->attributes[0].name[0] = L'x';
    EXPECT_EQ(Utf8(list->GetChild(0)->name), "items");
    EXPECT_EQ(Utf8(list->GetChild(1)->name), "item");
    EXPECT_EQ(Utf8(list->GetChild(2)->name), "item");
    EXPECT_EQ(Utf8(list->GetChild(1)->attributes[0].name), "xd");
    EXPECT_EQ(Utf8(list->GetChild(2)->attributes[0].name), "id");
    EXPECT_EQ(Utf8(list->GetChild(0)->attributes[0].name), "id");
}

// A UTF-8 file is read from its bytes unless they could say something else than their decoded
// text; either way a file reads exactly as the text that ReadText decodes from it would parse.
TEST(XMLRead, AFileReadsAsTheTextItDecodesTo)
{
    const std::string d = declaration;
    const std::string cases[] = {
        d + "<a n\xc3\xa4me=\"\xe2\x82\xac 5\">caf\xc3\xa9 \xf0\x9f\x98\x80</a>", // every length of character
        d + "<\xc3\xa9l>\n\t<x>1</x>\n</\xc3\xa9l>",                              // a name that is not ASCII
        d + "<\xc3\xa9>x</\xe0\x83\xa9>", // an overlong end tag decodes to the same name
        d + "<a\x80>x</a>",               // a stray byte is dropped from the name
        d + "<a>\xe2</a>",                // a lead byte swallows what follows it
        d + "<a>x</a>\n\xe2\x82",         // a character cut short at the end
        d + "<a>x</a>\n<b>y</b>" + std::string(1, '\0') + "<c>", // the text ends at the first NUL
        "\xef\xbb\xbf" + d + "<a k='v'>t</a>",                   // a UTF-8 mark
        d + "<a>\r\n\t<b>\n<c>x</c></b>\r<d/>\n<!-- gone <e> -->\n</a>",
        d + "<a>\n  text with \xc3\xb1\n</a>",
        d + "<\xf5\x80\x80\x80>x</\xf5\x80\x80\x80>", // a lead the decoder takes beyond U+10FFFF
        d + "<a b=\"x></a>",
        d + "<a>x</\xc3\xa9>",
        "<?xml version='1.0'?>\n<a></a>",
        "",
    };
    TempFile file("decoded.xml");
    for (const std::string& bytes : cases)
    {
        SCOPED_TRACE(bytes);
        file.SetBytes(bytes);
        XML read;
        const std::string readError = ErrorText(read.Read(file.Name()));

        Tesk::ReadableFile text(file.Name());
        String decoded;
        XML parsed;
        std::string parseError;
        if (ErrorText(text.Open()) == "(no error)" && ErrorText(text.ReadText(decoded)) == "(no error)")
            parseError = ErrorText(parsed.Parse(decoded));
        else
            parseError = ErrorText(parsed.Read(file.Name())); // an empty file fails alike

        EXPECT_EQ(readError, parseError);
        String fromFile;
        String fromText;
        read.top->WriteLines(fromFile, 0);
        parsed.top->WriteLines(fromText, 0);
        EXPECT_EQ(std::wstring(fromFile.CStr()), std::wstring(fromText.CStr()));
    }

    // A file in 16-bit units is decoded first.
    file.SetBytes(std::string("\xff\xfe<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0\"\0"
                              "1\0.\0"
                              "0\0\"\0?\0>\0\n\0"
                              "<\0a\0>\0\xe9\0<\0/\0a\0>\0",
                              62));
    XML wide;
    ASSERT_EQ(ErrorText(wide.Read(file.Name())), "(no error)");
    EXPECT_EQ(Utf8(wide.top->name), "a");
    EXPECT_EQ(Utf8(wide.top->text), "\xc3\xa9");
}

//==============================================================================
// Reading bytes, with the texts of one element name kept as bytes

namespace
{

/** A tree as a text of its own: every tag's name, attributes, text and text bytes, by depth. */
std::string Describe(const XMLTag& tag, int depth = 0)
{
    std::string out(static_cast<size_t>(depth), ' ');
    out += "<" + Utf8(tag.name);
    for (std::uint64_t i = 0; i < tag.attributes.GetCount(); ++i)
        out += " " + Utf8(tag.attributes[i].name) + "=" + Utf8(tag.attributes[i].value);
    out += "> text[" + Utf8(tag.text) + "] bytes[" + tag.textBytes + "]\n";
    for (std::uint64_t i = 0; i < tag.children.GetCount(); ++i)
        out += Describe(*tag.children[i], depth + 1);
    return out;
}

/** The tree Parse makes of the text, with the text of every tag named name moved to its bytes in
    UTF-8: what ParseBytes is to make. */
void MoveTextsToBytes(XMLTag& tag, const std::string& name)
{
    if (name.empty())
        return;
    if (Utf8(tag.name) == name)
    {
        Tesk::AppendUTF8(tag.textBytes, tag.text.CStr(), std::wcslen(tag.text.CStr()));
        tag.text.Clear();
    }
    for (std::uint64_t i = 0; i < tag.children.GetCount(); ++i)
        MoveTextsToBytes(*tag.children[i], name);
}

} // namespace

// Bytes are read as the text they decode to, whether they are read as they stand or decoded
// first; the named texts hold their bytes exactly, and no other text changes.
TEST(XMLParseBytes, ReadsAsTheTextTheBytesDecodeToWithTheNamedTextsAsBytes)
{
    const std::string d = declaration;
    const std::string base64(100000, 'Q');
    const std::string cases[] = {
        d + "<r>\n\t<Data>" + base64 + "+/=</Data>\n\t<Name>Data</Name>\n</r>",         // one long line
        d + "<r>\r\n<Data>\r\n  caf\xc3\xa9 \xf0\x9f\x98\x80  \r\n</Data>\r\n</r>",     // a text line
                                                                                        // of its own
        d + "<r>\n<Data />\n<Data></Data>\n<Data x=\"1\">v</Data>\n<Dat>w</Dat>\n</r>", // empty,
                                                                                        // attributed,
                                                                                        // a near
                                                                                        // name
        d + "<r>\n<f>\n<g>\n<Data>deep</Data>\n</g>\n</f>\n<Data>\n<Data>inner</Data>\n</"
            "Data>\n</r>", // nested
        d + "<Data>top</Data>",
        d + "<r>\n<Data>a\x80"
            "b</Data>\n</r>",                           // a stray byte: decoded first, and dropped
        d + "<r>\n<Data>\xed\xa0\x80</Data>\n</r>",     // a surrogate: decoded first, then U+FFFD
        d + "<r>\n<Data>\xf4\x90\x80\x80</Data>\n</r>", // past U+10FFFF: the same
        d + "<r>\n<Data>x</Data>\n" + std::string(1, '\0') + "<Data>y</Data>\n</r>", // the text ends at a NUL
        d + "<r>\n<Data>unended\n</r>",
        "",
    };
    for (const std::string& bytes : cases)
    {
        SCOPED_TRACE(bytes.substr(0, 80));
        XML parsed;
        const std::string parseError = ErrorText(parsed.Parse(String::FromUTF8(bytes.data(), bytes.size())));
        for (const char* name : {"", "Data"})
        {
            SCOPED_TRACE(name);
            XML read;
            EXPECT_EQ(ErrorText(read.ParseBytes(bytes.data(), bytes.size(), String(name))), parseError);
            MoveTextsToBytes(*parsed.top, name);
            EXPECT_EQ(Describe(*read.top), Describe(*parsed.top));
        }
    }

    // The long text's bytes are the very characters between its tags.
    XML document;
    const std::string reply = cases[0];
    ASSERT_EQ(ErrorText(document.ParseBytes(reply.data(), reply.size(), String(L"Data"))), "(no error)");
    ASSERT_EQ(document.top->children.GetCount(), 2u);
    EXPECT_TRUE(document.top->GetChild(0)->textBytes == base64 + "+/=");
    EXPECT_EQ(Utf8(document.top->GetChild(1)->text), "Data");
}

// A reader that saw the same bytes go by finds a kept text by where it stood, but only when the
// bytes were read as they stand.
TEST(XMLParseBytes, TellsWhereEachKeptTextStoodInTheBytes)
{
    const std::string d = declaration;
    const struct
    {
        std::string bytes;
        std::vector<std::string> texts; // the kept texts in the order of the tree; empty: decoded first
    } cases[] = {
        {d + "<r>\n\t<Data>QUJD+/=</Data>\n\t<Name>Data</Name>\n</r>", {"QUJD+/="}},
        {d + "<r>\r\n<Data>\r\n  QUJD  \r\n</Data>\r\n<f>\n<Data>REVG</Data>\n</f>\n</r>",
         {"  QUJD  ", "REVG"}},
        {d + "<Data>top</Data>", {"top"}},
        {d + "<r>\n<Data>a\x80"
             "b</Data>\n</r>",
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        XML read;
        ASSERT_EQ(ErrorText(read.ParseBytes(c.bytes.data(), c.bytes.size(), String(L"Data"))), "(no error)");
        std::vector<const XMLTag*> kept;
        std::vector<const XMLTag*> open = {read.top};
        while (!open.empty())
        {
            const XMLTag* tag = open.back();
            open.pop_back();
            if (!tag->textBytes.empty())
                kept.push_back(tag);
            for (std::uint64_t i = tag->children.GetCount(); i-- > 0;)
                open.push_back(tag->children[i]);
        }
        if (c.texts.empty())
        {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0]->textBytesAt, std::string::npos) << "a text decoded first stood nowhere";
            continue;
        }
        ASSERT_EQ(kept.size(), c.texts.size());
        for (size_t i = 0; i < kept.size(); ++i)
        {
            EXPECT_EQ(kept[i]->textBytes, c.texts[i]);
            ASSERT_NE(kept[i]->textBytesAt, std::string::npos);
            EXPECT_EQ(c.bytes.substr(kept[i]->textBytesAt, kept[i]->textBytes.size()), c.texts[i]);
        }
    }
}

TEST(XMLTag, ATextIsTrimmedWithoutTouchingTheCallersString)
{
    XMLTag top(nullptr, String(L"top"));
    const String padded(L" \t padded \r\n");
    const String plain(L"plain");
    EXPECT_EQ(Utf8(top.AddChild(String(L"a"), padded)->text), "padded");
    EXPECT_EQ(Utf8(padded), " \t padded \r\n");
    XMLTag* b = top.AddChild(String(L"b"), plain);
    b->text << L"!";
    EXPECT_EQ(Utf8(b->text), "plain!");
    EXPECT_EQ(Utf8(plain), "plain");
    EXPECT_TRUE(top.AddChild(String(L"c"), String(L" \t "))->text.IsEmpty());
}

} // namespace

} // namespace XMLTestCases
