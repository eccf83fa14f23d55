#pragma once

#include <cstddef>

namespace Tesk
{

/** Sees the body of a byte reply while it arrives, so that work on a large reply can begin before
    its last byte has come. What it is shown is only ever a preview: the reply that the request
    ends with is the one to trust, and a watcher must not rely on having seen it whole. But what
    it was shown since the last Begin is the start of the body of the reply that the request ends
    with, when it ends with one, byte for byte: a byte shown at some place of the body is the
    reply's byte there.

    Called on the thread that receives the reply: Begin before each attempt to read a body (an
    exchange that is tried again starts over), then Take for each piece of the body in order. */
class ReplyWatcher
{
public:
    virtual ~ReplyWatcher() = default;

    virtual void Begin() = 0;
    virtual void Take(const char* bytes, std::size_t count) = 0;
};

} // namespace Tesk
