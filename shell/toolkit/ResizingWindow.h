#pragma once

namespace Tesk
{

/** A window that lays out its own children: its content component calls Layout whenever the
    toolkit resizes it. Message thread only. */
class ResizingWindow
{
public:
    virtual ~ResizingWindow() = default;

    /** The resize hook; nothing by default. */
    virtual void Layout() {}
};

} // namespace Tesk
