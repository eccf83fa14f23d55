#pragma once

#include <cstddef>
#include <vector>

namespace Tesk
{

/*
    The Base64 decoder (RFC 4648 alphabet A-Z a-z 0-9 + /, '=' as the fill at the end) for data
    that comes as text from the server. Bytes outside the alphabet (line breaks and the like)
    are passed over; characters are taken in groups of four, a group ending in "==" giving one
    byte, one ending in a single '=' two and any other three; an incomplete last group is
    dropped. Any thread may call these; they keep no state.
*/

/** The number of bytes that decoding the NUL-terminated text gives, counted from its alphabet
    characters, so a buffer of this size always holds the result whatever the text holds. */
int Base64DecodedLength(const char* text);

/** Decodes the NUL-terminated text into output, which holds at least Base64DecodedLength(text)
    bytes; returns the number of bytes written. */
int Base64Decode(const char* text, unsigned char* output);

/** Decodes into output of capacity bytes, writing only what fits; returns the number written. */
int Base64Decode(const char* text, unsigned char* output, size_t capacity);

/** The same decoding for text that comes in pieces, so that a large text need not be held whole:
    a group of four may begin in one piece and end in the next, and an incomplete group left when
    the pieces end is dropped, as it is in a whole text. The pieces are given by their length; a
    NUL among them is a foreign byte like any other (the caller ends the text where it ends). One
    decoder belongs to one text and one thread. */
class Base64Decoder
{
public:
    /** Decodes count bytes of text and appends the bytes they give to output. */
    void Add(const char* text, size_t count, std::vector<unsigned char>& output);
    /** The room Add makes in output for count bytes of text before it gives back what it did not
        use: a caller that reserves it beforehand is never moved. */
    static size_t RoomFor(size_t count);

private:
    int group[4] = {0, 0, 0, 0};
    int inGroup = 0;
};

} // namespace Tesk
