#pragma once

#include <string>

namespace Tesk::Server
{

/** Writes a reply in the client's line-oriented XML dialect: the declaration on the first line,
    one tag per line, LF line ends, a tab of indentation per level. An element's text may be
    anything a user typed: it goes out escaped (Escape), so that it stays on its line and can
    neither end its element nor hide as a comment.

    Owned by the one request handler that fills it; no locking.
*/
class ReplyWriter
{
public:
    /** Starts the document with its root element "Reply". */
    ReplyWriter();

    /** Opens an element that will hold children. */
    void Open(const std::string& name);
    void Close(const std::string& name);
    /** An element with text, escaped; an empty text gives an element with no text. */
    void Element(const std::string& name, const std::string& text);
    /** Lines already in the dialect (a catalogue's element), indented to the current level. */
    void RawLines(const std::string& lines);

    /** The whole document, the root closed. */
    std::string Finish();

    /** text as one line of the dialect: "&", "<" and ">", the "!" of a comment opener, line
        breaks and tabs, and a space at either end (which a reader trims) as character
        references; everything else as it is. */
    static std::string Escape(const std::string& text);

private:
    void Indent();

    std::string out;
    int depth = 1;
};

/** A complete reply whose "Success" is code (0 for success) and, for a failure, whose "Reason"
    names it for whoever reads the server's answers by hand. */
std::string StatusReply(int code, const std::string& reason);

} // namespace Tesk::Server
