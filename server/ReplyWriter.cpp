/*
 * Builds a reply as one growing string, with a depth counter that gives each line its tabs. The
 * constructor has already opened the root, so depth starts at 1. Open and Close must pair up
 * around an element's children, and Finish comes last and once, since it appends the root's
 * closing tag.
 */
#include "server/ReplyWriter.h"

#include <utility>

namespace Tesk::Server
{

ReplyWriter::ReplyWriter() : out("<?xml version=\"1.0\"?>\n<Reply>\n") {}

void ReplyWriter::Indent()
{
    out.append(static_cast<std::size_t>(depth), '\t');
}

void ReplyWriter::Open(const std::string& name)
{
    Indent();
    out += "<" + name + ">\n";
    ++depth;
}

void ReplyWriter::Close(const std::string& name)
{
    // Lowered before indenting, so that the closing tag lines up with its opening one.
    --depth;
    Indent();
    out += "</" + name + ">\n";
}

void ReplyWriter::Element(const std::string& name, const std::string& text)
{
    Indent();
    if (text.empty())
        out += "<" + name + " />\n";
    else
    {
        out += "<" + name + ">";
        // Most texts (every Base64 file) need nothing escaped: they are not copied again.
        if (text.find_first_of("&<>!\t\n\r") == std::string::npos && text.front() != ' ' &&
            text.back() != ' ')
            out += text;
        else
            out += Escape(text);
        out += "</" + name + ">\n";
    }
}

void ReplyWriter::RawLines(const std::string& lines)
{
    // Splits at LF and drops a CR before it. Blank lines are left out, nothing is escaped, and a
    // line keeps its own leading blanks after the added tabs.
    std::size_t start = 0;
    while (start < lines.size())
    {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
        {
            Indent();
            out += line;
            out += "\n";
        }
        // After a last line without LF this is one past the size, which ends the loop.
        start = end + 1;
    }
}

std::string ReplyWriter::Finish()
{
    out += "</Reply>\n";
    return out;
}

std::string ReplyWriter::Escape(const std::string& text)
{
    static const std::pair<char, const char*> references[] = {{'&', "&amp;"}, {'<', "&lt;"},  {'>', "&gt;"},
                                                              {'!', "&#33;"}, {'\t', "&#9;"}, {'\n', "&#10;"},
                                                              {'\r', "&#13;"}};
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // In " a b" the first space becomes a reference and the inner one stays. The source is
        // read character by character, so the ampersand of an added reference is not escaped
        // again.
        const char* reference = c == ' ' && (i == 0 || i + 1 == text.size()) ? "&#32;" : nullptr;
        for (const auto& [character, replacement] : references)
            if (c == character)
                reference = replacement;
        if (reference != nullptr)
            escaped += reference;
        else
            escaped += c;
    }
    return escaped;
}

std::string StatusReply(int code, const std::string& reason)
{
    ReplyWriter reply;
    reply.Element("Success", std::to_string(code));
    // A reason given with code 0 is dropped.
    if (code != 0 && !reason.empty())
        reply.Element("Reason", reason);
    return reply.Finish();
}

} // namespace Tesk::Server
