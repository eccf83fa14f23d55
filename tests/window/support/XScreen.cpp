#include "tests/window/support/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace Tesk::Testing
{

namespace
{

/** The few libX11 calls the tests make, loaded once; all null when the library cannot be had. */
struct XLibrary
{
    decltype(&::XOpenDisplay) openDisplay = nullptr;
    decltype(&::XCloseDisplay) closeDisplay = nullptr;
    decltype(&::XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype(&::XQueryTree) queryTree = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&::XInternAtom) internAtom = nullptr;
    decltype(&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&::XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&::XGetImage) getImage = nullptr;
    decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::XSync) sync = nullptr;

    bool IsLoaded() const { return sync != nullptr; }
};

template <typename Function>
bool Load(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const XLibrary& X()
{
    static const XLibrary loaded = []
    {
        XLibrary x;
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return x;
        XLibrary all;
        if (Load(library, "XOpenDisplay", all.openDisplay) &&
            Load(library, "XCloseDisplay", all.closeDisplay) &&
            Load(library, "XDefaultRootWindow", all.defaultRootWindow) &&
            Load(library, "XQueryTree", all.queryTree) && Load(library, "XFree", all.free) &&
            Load(library, "XGetWindowAttributes", all.getWindowAttributes) &&
            Load(library, "XInternAtom", all.internAtom) &&
            Load(library, "XGetWindowProperty", all.getWindowProperty) &&
            Load(library, "XTranslateCoordinates", all.translateCoordinates) &&
            Load(library, "XGetImage", all.getImage) &&
            Load(library, "XSetErrorHandler", all.setErrorHandler) && Load(library, "XSync", all.sync))
            x = all;
        return x; // the library stays loaded: the toolkit holds it too
    }();
    return loaded;
}

/** The two XTEST calls that move the pointer and press its buttons as a user does, loaded once;
    null when the library cannot be had. */
struct XTestLibrary
{
    int (*fakeMotion)(Display*, int screen, int x, int y, unsigned long delay) = nullptr;
    int (*fakeButton)(Display*, unsigned int button, Bool press, unsigned long delay) = nullptr;
};

const XTestLibrary& XTest()
{
    static const XTestLibrary loaded = []
    {
        XTestLibrary x;
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        XTestLibrary all;
        if (library != nullptr && Load(library, "XTestFakeMotionEvent", all.fakeMotion) &&
            Load(library, "XTestFakeButtonEvent", all.fakeButton))
            x = all;
        return x;
    }();
    return loaded;
}

// The error handler is one for the whole process: it is swapped in for the length of a call (one
// caller at a time), records the errors of that call's connection and hands those of any other
// (the toolkit's, in a walk) to the handler it stands in for.
std::mutex errorMutex;
Display* calling = nullptr;
XErrorHandler standingInFor = nullptr;
bool errorSeen = false;

int RecordError(Display* display, XErrorEvent* error)
{
    if (display == calling)
    {
        errorSeen = true;
        return 0;
    }
    return standingInFor != nullptr ? standingInFor(display, error) : 0;
}

/** A connection for one call, with errors recorded rather than ending the process. */
class Connection
{
public:
    Connection() : hold(errorMutex)
    {
        if (!X().IsLoaded())
            return;
        display = X().openDisplay(nullptr);
        if (display == nullptr)
            return;
        calling = display;
        errorSeen = false;
        standingInFor = X().setErrorHandler(RecordError);
    }
    ~Connection()
    {
        if (display == nullptr)
            return;
        X().sync(display, False);
        X().setErrorHandler(standingInFor);
        X().closeDisplay(display);
        calling = nullptr;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* Get() const { return display; }

    /** Whether a request so far has failed: waits for the server's answers first. */
    bool Failed() const
    {
        X().sync(display, False);
        return errorSeen;
    }

private:
    std::unique_lock<std::mutex> hold;
    Display* display = nullptr;
};

/** Whether the window's text property (WM_NAME or _NET_WM_NAME) holds name. */
bool PropertyIs(Display* display, Window window, const char* property, const std::string& name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* text = nullptr;
    if (X().getWindowProperty(display, window, X().internAtom(display, property, False), 0, 1024, False,
                              AnyPropertyType, &type, &format, &count, &after, &text) != Success ||
        text == nullptr)
        return false;
    const bool same = format == 8 && name == std::string(reinterpret_cast<char*>(text), count);
    X().free(text);
    return same;
}

/** Whether the window has this name, as xwininfo reads it: the toolkit writes WM_NAME as UTF-8
    text (which XFetchName does not read), others _NET_WM_NAME beside it. */
bool HasName(Display* display, Window window, const std::string& name)
{
    return PropertyIs(display, window, "WM_NAME", name) || PropertyIs(display, window, "_NET_WM_NAME", name);
}

Window Find(Display* display, Window parent, const std::string& name, int width, int height)
{
    Window root = None, itsParent = None, *children = nullptr;
    unsigned int count = 0;
    if (X().queryTree(display, parent, &root, &itsParent, &children, &count) == 0)
        return None;
    Window found = None;
    // The topmost first, as xwininfo lists them.
    for (unsigned int i = count; i-- > 0 && found == None;)
    {
        XWindowAttributes attributes{};
        if (X().getWindowAttributes(display, children[i], &attributes) != 0 && attributes.width == width &&
            attributes.height == height && HasName(display, children[i], name))
            found = children[i];
        else
            found = Find(display, children[i], name, width, height);
    }
    if (children != nullptr)
        X().free(children);
    return found;
}

/** One colour of a pixel, by the visual's mask for it. */
class Channel
{
public:
    explicit Channel(unsigned long mask)
    {
        if (mask == 0)
            return;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        top = mask >> shift;
    }

    juce::uint8 Of(unsigned long pixel) const
    {
        return static_cast<juce::uint8>(((pixel >> shift) & top) * 255 / top);
    }

private:
    int shift = 0;
    unsigned long top = 1;
};

} // namespace

std::string XScreen::FindWindow(const std::string& name, int width, int height)
{
    const Connection connection;
    Display* display = connection.Get();
    if (display == nullptr)
        return {};
    const Window found = Find(display, X().defaultRootWindow(display), name, width, height);
    if (found == None || connection.Failed())
        return {};
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(found));
    return id;
}

bool XScreen::Press(int x, int y, int button, int times)
{
    Connection connection;
    Display* display = connection.Get();
    if (display == nullptr || XTest().fakeButton == nullptr)
        return false;
    XTest().fakeMotion(display, -1, x, y, 0);
    for (int i = 0; i < times; ++i)
    {
        XTest().fakeButton(display, static_cast<unsigned int>(button), True, 0);
        XTest().fakeButton(display, static_cast<unsigned int>(button), False, 0);
    }
    return !connection.Failed();
}

juce::Image XScreen::Read(const std::string& windowId)
{
    const Connection connection;
    Display* display = connection.Get();
    if (display == nullptr)
        return {};
    const Window root = X().defaultRootWindow(display);
    const Window window =
        windowId == "root" ? root : static_cast<Window>(std::strtoul(windowId.c_str(), nullptr, 0));
    XWindowAttributes screen{}, attributes{};
    int left = 0, top = 0;
    Window child = None;
    if (window == None || X().getWindowAttributes(display, root, &screen) == 0 ||
        X().getWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
        X().translateCoordinates(display, window, root, 0, 0, &left, &top, &child) == 0 ||
        connection.Failed() || attributes.width <= 0 || attributes.height <= 0)
        return {};

    // Read from the root, so that what lies over the window is in the picture as the screen shows
    // it, and so are the window's children of another depth; what is off the screen stays black.
    // Filled through the bitmap rather than a graphics context, which would make the toolkit's
    // font cache in a test process that never starts or ends the toolkit's GUI.
    juce::Image image(juce::Image::ARGB, attributes.width, attributes.height, false);
    {
        const juce::Image::BitmapData all(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < all.height; ++y)
        {
            auto* row = reinterpret_cast<juce::PixelARGB*>(all.getLinePointer(y));
            for (int x = 0; x < all.width; ++x)
                row[x].setARGB(0xff, 0, 0, 0);
        }
    }
    const int fromX = std::max(left, 0), fromY = std::max(top, 0);
    const int toX = std::min(left + attributes.width, screen.width);
    const int toY = std::min(top + attributes.height, screen.height);
    if (toX <= fromX || toY <= fromY)
        return image;
    XImage* pixels = X().getImage(display, root, fromX, fromY, static_cast<unsigned int>(toX - fromX),
                                  static_cast<unsigned int>(toY - fromY), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
    const Visual& visual = *screen.visual;
    if (pixels->bits_per_pixel == 32 && pixels->byte_order == LSBFirst && visual.red_mask == 0xff0000 &&
        visual.green_mask == 0xff00 && visual.blue_mask == 0xff)
    {
        // The screen's usual form (24-bit colour in 32-bit words): row by row, as a walk looks
        // a few times a second.
        for (int y = fromY; y < toY; ++y)
        {
            const auto* from = reinterpret_cast<const juce::uint8*>(pixels->data) +
                               static_cast<size_t>(y - fromY) * static_cast<size_t>(pixels->bytes_per_line);
            auto* to = reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(fromX - left, y - top));
            for (int x = 0; x < toX - fromX; ++x, from += 4)
                to[x].setARGB(0xff, from[2], from[1], from[0]);
        }
    }
    else
    {
        const Channel red(visual.red_mask), green(visual.green_mask), blue(visual.blue_mask);
        for (int y = fromY; y < toY; ++y)
            for (int x = fromX; x < toX; ++x)
            {
                const unsigned long pixel = XGetPixel(pixels, x - fromX, y - fromY);
                bitmap.setPixelColour(x - left, y - top,
                                      juce::Colour(red.Of(pixel), green.Of(pixel), blue.Of(pixel)));
            }
    }
    XDestroyImage(pixels);
    return image;
}

} // namespace Tesk::Testing
