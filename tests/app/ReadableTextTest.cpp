// Every text of every page, in every language's colours, against what is drawn under it.
//
// The checker below knows as much of CSS and HTML as the shipped pages use: rules of simple
// selectors (type, id, class, attribute, :not([class]), :disabled, descendant and child
// combinators), inline styles and <font color>, backgrounds of one colour or a gradient, a veil
// over them (an element's ::before laid over its whole box below its content), translucent colours
// laid over what is under them, and font sizes in px, em and %. A selector it cannot read matches nothing,
// and a colour it cannot read fails the test, so that it never passes a page by not understanding it.

#include "app/DisplayWait.h"
#include "app/DovrelApp.h"
#include "app/HardCodedLanguageData.h"
#include "lessons/course/LessonPageParts.h"
#include "pages/help/HelpPageParts.h"
#include "tests/shell/forms/FormTestSupport.h"
#include "tests/shell/support/QuietNotifier.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace ReadableTextTestCases
{

using namespace FormTest;
using Tesk::Testing::QuietNotifier;

namespace
{

// Channels run from 0 to 255 and stay fractional through blending; alpha runs from 0 to 1. A
// default one is opaque black.
struct Colour
{
    double r = 0, g = 0, b = 0, a = 1;
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

std::vector<double> Numbers(const std::string& arguments)
{
    std::vector<double> numbers;
    std::string item;
    std::istringstream in(arguments);
    // stod stops at the first character that is no part of a number, so 270deg would give 270, and
    // throws on an item with no number at all. Arguments separated by blanks instead of commas
    // come out as one number, which ParseColour then refuses by count.
    while (std::getline(in, item, ','))
        numbers.push_back(std::stod(Trim(item)));
    return numbers;
}

// Gives one RGB channel, from 0 to 1, of an HSL colour. p is the lowest value a channel takes, q
// the highest, and t the channel's place on the hue circle in turns. The channel climbs from p to
// q over the first sixth, holds q up to a half, falls back by two thirds and stays at p.
double HueToChannel(double p, double q, double t)
{
    // Brings t into one turn: the blue of hue 0 asks for -1/3, which becomes 2/3.
    t -= std::floor(t);
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

/** A colour value as CSS writes it; nothing for a text that is not one. */
std::optional<Colour> ParseColour(const std::string& written)
{
    const std::string text = Lower(Trim(written));
    static const std::map<std::string, std::string> named = {
        {"white", "#ffffff"},   {"black", "#000000"},       {"red", "#ff0000"},
        {"thistle", "#d8bfd8"}, {"greenyellow", "#adff2f"}, {"transparent", "#00000000"}};
    // The names map to hex texts, so the second call takes the hex branch and goes no deeper.
    if (named.count(text) != 0)
        return ParseColour(named.at(text));
    if (!text.empty() && text[0] == '#')
    {
        std::string hex = text.substr(1);
        // The short form doubles each digit, so #fa0 is read as #ffaa00.
        if (hex.size() == 3)
            hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        if ((hex.size() != 6 && hex.size() != 8) ||
            hex.find_first_not_of("0123456789abcdef") != std::string::npos)
            return std::nullopt;
        Colour c;
        c.r = std::stoi(hex.substr(0, 2), nullptr, 16);
        c.g = std::stoi(hex.substr(2, 2), nullptr, 16);
        c.b = std::stoi(hex.substr(4, 2), nullptr, 16);
        if (hex.size() == 8)
            c.a = std::stoi(hex.substr(6, 2), nullptr, 16) / 255.0;
        return c;
    }
    const size_t open = text.find('(');
    if (open == std::string::npos || text.back() != ')')
        return std::nullopt;
    const std::string function = text.substr(0, open);
    std::string arguments = text.substr(open + 1, text.size() - open - 2);
    arguments.erase(std::remove(arguments.begin(), arguments.end(), '%'), arguments.end());
    const std::vector<double> n = Numbers(arguments);
    Colour c;
    if ((function == "rgb" && n.size() == 3) || (function == "rgba" && n.size() == 4))
    {
        c.r = n[0];
        c.g = n[1];
        c.b = n[2];
        c.a = n.size() == 4 ? n[3] : 1;
        return c;
    }
    if ((function == "hsl" && n.size() == 3) || (function == "hsla" && n.size() == 4))
    {
        const double h = n[0] / 360, s = n[1] / 100, l = n[2] / 100;
        // Traced for hsl(120, 100%, 50%): h is 1/3, s is 1 and l is 0.5, so q is 1 and p is 0.
        // Green asks at 1/3 and gets q, red at 2/3 and blue at 0 get p, which makes 0, 255, 0.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        c.r = 255 * HueToChannel(p, q, h + 1.0 / 3);
        c.g = 255 * HueToChannel(p, q, h);
        c.b = 255 * HueToChannel(p, q, h - 1.0 / 3);
        c.a = n.size() == 4 ? n[3] : 1;
        return c;
    }
    return std::nullopt;
}

/** The colours written in a value, in order: each colour function, hex colour and known name. */
std::vector<std::string> ColourTexts(const std::string& value)
{
    std::vector<std::string> found;
    const std::string text = Lower(value);
    // Each branch moves at past what it has read, so a colour function's arguments are not read
    // again as colours of their own. From a gradient of 270deg with #ffffff 0% and #ca072b 100%
    // come the two hex texts: the function's name and the units are passed over.
    for (size_t at = 0; at < text.size();)
    {
        bool taken = false;
        for (const char* function : {"rgba(", "rgb(", "hsla(", "hsl("})
            if (text.compare(at, std::strlen(function), function) == 0)
            {
                const size_t close = text.find(')', at);
                found.push_back(text.substr(at, close + 1 - at));
                at = close + 1;
                taken = true;
                break;
            }
        if (taken)
            continue;
        if (text[at] == '#')
        {
            size_t end = at + 1;
            while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])))
                ++end;
            found.push_back(text.substr(at, end - at));
            at = end;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(text[at])) &&
            (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == ' '))
        {
            size_t end = at;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            const std::string word = text.substr(at, end - at);
            // Unknown words are dropped rather than reported, since a value also holds words like
            // linear-gradient or right that are no colours. transparent is dropped because it lays
            // nothing over what is under it.
            if (ParseColour(word) && word != "transparent")
                found.push_back(word);
            at = end;
            continue;
        }
        ++at;
    }
    return found;
}

// Lays top over under by top's alpha. The result is marked opaque, which holds only while under
// is; SurfacesOf sees to that by ending at an opaque white. White at 0.8 over #002552 gives 0.8 *
// 255 + 0.2 * 0 = 204 for red, and in all about #ccd3dc.
Colour Over(const Colour& top, const Colour& under)
{
    Colour c;
    c.r = top.r * top.a + under.r * (1 - top.a);
    c.g = top.g * top.a + under.g * (1 - top.a);
    c.b = top.b * top.a + under.b * (1 - top.a);
    return c;
}

// The relative luminance of WCAG: each channel is made linear, then weighted by how bright the eye
// finds it. Black gives 0 and white 1, as the weights add up to 1. The alpha is not looked at, so
// a translucent colour has to go through Over first.
double Luminance(const Colour& c)
{
    auto channel = [](double v)
    {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The WCAG contrast ratio, the same whichever colour comes first: 1 for two equal colours, 1.05 /
// 0.05 = 21 for black and white.
double Contrast(const Colour& one, const Colour& other)
{
    const double a = Luminance(one), b = Luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string Describe(const Colour& c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(c.r)),
                  static_cast<int>(std::lround(c.g)), static_cast<int>(std::lround(c.b)));
    return text;
}

//==============================================================================
// Style rules

struct Declaration
{
    std::string property;
    std::string value;
};

struct Rule
{
    std::string selector;
    std::vector<Declaration> declarations;
};

std::vector<Declaration> ParseDeclarations(const std::string& block)
{
    std::vector<Declaration> declarations;
    std::string item;
    std::istringstream in(block);
    while (std::getline(in, item, ';'))
    {
        const size_t colon = item.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string property = Lower(Trim(item.substr(0, colon)));
        std::string value = Trim(item.substr(colon + 1));
        if (!property.empty() && !value.empty())
            declarations.push_back({property, value});
    }
    return declarations;
}

/** The rules of a style sheet, in order, one per selector of a selector list; at-rules skipped. */
void ParseSheet(std::string sheet, std::vector<Rule>& rules)
{
    // Comments go first, because a brace, comma or semicolon inside one would be taken for part of
    // the rules.
    for (size_t at; (at = sheet.find("/*")) != std::string::npos;)
        sheet.erase(at, sheet.find("*/", at) + 2 - at);
    size_t at = 0;
    while (true)
    {
        const size_t open = sheet.find('{', at);
        if (open == std::string::npos)
            return;
        const std::string prelude = Trim(sheet.substr(at, open - at));
        if (!prelude.empty() && prelude[0] == '@')
        {
            // Counts braces to the one that closes the at-rule: for a media block holding one rule
            // the depth goes 1, 2, 1, 0. Stopping at the first closing brace would leave the rest
            // of the block to be read as plain rules.
            int depth = 0;
            size_t end = open;
            for (; end < sheet.size(); ++end)
                if (sheet[end] == '{')
                    ++depth;
                else if (sheet[end] == '}' && --depth == 0)
                    break;
            at = end + 1;
            continue;
        }
        const size_t close = sheet.find('}', open);
        const std::vector<Declaration> declarations =
            ParseDeclarations(sheet.substr(open + 1, close - open - 1));
        std::string selector;
        std::istringstream list(prelude);
        while (std::getline(list, selector, ','))
            rules.push_back({Trim(selector), declarations});
        at = close + 1;
    }
}

//==============================================================================
// Pages

struct Element
{
    std::string tag;
    std::map<std::string, std::string> attributes;
    // An index into the page's elements; -1 only for the document root. A parent is added before
    // its children, so its index is the lower one and walks towards the root end.
    int parent = -1;
    std::vector<Declaration> inlineStyle;
};

struct TextNode
{
    int element;
    std::string text;
};

struct Page
{
    std::vector<Element> elements; // 0 is the document root
    std::vector<TextNode> texts;
    // matched keeps pointers into this list, so no rule may be added once Winning has looked up an
    // element. ParsePage has read the style blocks before it returns the page.
    std::vector<Rule> rules;
    // The rules that match each element, with their specificity, found once per element.
    mutable std::map<int, std::vector<std::pair<const Rule*, int>>> matched;
};

std::vector<std::string> Classes(const Element& element)
{
    std::vector<std::string> classes;
    const auto found = element.attributes.find("class");
    if (found != element.attributes.end())
    {
        std::istringstream in(found->second);
        for (std::string name; in >> name;)
            classes.push_back(name);
    }
    return classes;
}

std::string Attribute(const Element& element, const std::string& name)
{
    const auto found = element.attributes.find(name);
    return found == element.attributes.end() ? std::string() : found->second;
}

/** Whether text holds anything to read once the blank entities are taken out. */
bool Readable(std::string text)
{
    for (const char* blank : {"&nbsp;", "&#160;"})
        for (size_t at; (at = text.find(blank)) != std::string::npos;)
            text.erase(at, std::strlen(blank));
    return !Trim(text).empty();
}

// Reads the page in one pass. current is the innermost open element: text is filed under it, a
// start tag becomes its child and an end tag moves it back up. Style blocks found on the way add
// to the rules.
Page ParsePage(const std::string& html, const std::string& sheet)
{
    Page page;
    // The outer sheet is read before the page's own style blocks, so on equal specificity the
    // page's own rule comes later and wins.
    ParseSheet(sheet, page.rules);
    // Index 0 is taken by a root that selectors are not tried on, so loops up the tree can stop at
    // e > 0.
    page.elements.push_back({"#document", {}, -1, {}});
    int current = 0;
    static const std::vector<std::string> empty = {"br", "input", "img", "meta", "link", "hr", "source"};
    size_t at = 0;
    while (at < html.size())
    {
        const size_t open = html.find('<', at);
        const std::string text = html.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (Readable(text))
            page.texts.push_back({current, text});
        if (open == std::string::npos)
            break;
        if (html.compare(open, 4, "<!--") == 0)
        {
            at = html.find("-->", open) + 3;
            continue;
        }
        size_t close = open + 1;
        // A closing bracket inside a quoted value does not end the tag; quote holds the mark that
        // opened the value, so the other kind may stand inside it.
        for (char quote = 0; close < html.size() && (quote != 0 || html[close] != '>'); ++close)
            if (quote == 0 && (html[close] == '"' || html[close] == '\''))
                quote = html[close];
            else if (html[close] == quote)
                quote = 0;
        std::string tag = html.substr(open + 1, close - open - 1);
        at = close + 1;
        if (tag.empty() || tag[0] == '!')
            continue;
        if (tag[0] == '/')
        {
            const std::string name = Lower(Trim(tag.substr(1)));
            // Closes the nearest open element of that name and with it whatever was left open
            // inside. An end tag with no open partner changes nothing.
            for (int e = current; e > 0; e = page.elements[e].parent)
                if (page.elements[e].tag == name)
                {
                    current = page.elements[e].parent;
                    break;
                }
            continue;
        }
        const bool selfClosed = tag.back() == '/';
        // The slash has to go before the attributes are read, or it would be taken for one.
        if (selfClosed)
            tag.pop_back();
        Element element;
        size_t nameEnd = tag.find_first_of(" \t\r\n");
        element.tag = Lower(tag.substr(0, nameEnd));
        element.parent = current;
        // An attribute without a value ends up with an empty text but is still in the map, which
        // is how :disabled finds it. A tag with no blank in it has no attributes, and the loop
        // does not start.
        for (size_t p = nameEnd; p != std::string::npos && p < tag.size();)
        {
            p = tag.find_first_not_of(" \t\r\n", p);
            if (p == std::string::npos)
                break;
            const size_t end = tag.find_first_of("= \t\r\n", p);
            const std::string name = Lower(tag.substr(p, end - p));
            std::string value;
            p = end;
            if (p != std::string::npos && tag[p] == '=')
            {
                ++p;
                if (tag[p] == '"' || tag[p] == '\'')
                {
                    const size_t endQuote = tag.find(tag[p], p + 1);
                    value = tag.substr(p + 1, endQuote - p - 1);
                    p = endQuote + 1;
                }
                else
                {
                    const size_t endValue = tag.find_first_of(" \t\r\n", p);
                    value = tag.substr(p, endValue - p);
                    p = endValue;
                }
            }
            element.attributes[name] = value;
        }
        element.inlineStyle = ParseDeclarations(Attribute(element, "style"));
        page.elements.push_back(element);
        const int index = static_cast<int>(page.elements.size()) - 1;
        // What stands in these is not page text and may hold brackets, so the reading jumps past
        // the end tag. current is left alone, as the element is already closed again. The search
        // runs on a lowered copy of the same length, so its position fits html too.
        if (element.tag == "style" || element.tag == "script" || element.tag == "title")
        {
            const size_t end = Lower(html).find("</" + element.tag, at);
            if (element.tag == "style")
                ParseSheet(html.substr(at, end - at), page.rules);
            at = html.find('>', end) + 1;
            continue;
        }
        // An input shows its label from the value attribute, so the label is filed as a text of
        // its own; a button element has its label between its tags and needs no such step.
        const std::string type = Lower(Attribute(element, "type"));
        if (element.tag == "input" && (type == "submit" || type == "button") &&
            Readable(Attribute(element, "value")))
            page.texts.push_back({index, Attribute(element, "value")});
        if (!selfClosed && std::find(empty.begin(), empty.end(), element.tag) == empty.end())
            current = index;
    }
    return page;
}

//==============================================================================
// Cascade

/** Whether one compound selector (no combinator) matches element; its specificity is added to
    specificity. A part it does not know makes it match nothing. */
bool MatchesCompound(const Element& element, const std::string& compound, int& specificity)
{
    size_t at = 0;
    auto name = [&](size_t from)
    {
        size_t end = from;
        while (end < compound.size() && (std::isalnum(static_cast<unsigned char>(compound[end])) ||
                                         compound[end] == '-' || compound[end] == '_'))
            ++end;
        return end;
    };
    if (at < compound.size() && compound[at] == '*')
        ++at;
    else if (at < compound.size() && std::isalpha(static_cast<unsigned char>(compound[at])))
    {
        const size_t end = name(at);
        if (Lower(compound.substr(at, end - at)) != element.tag)
            return false;
        specificity += 1;
        at = end;
    }
    while (at < compound.size())
    {
        const char kind = compound[at];
        if (kind == '#' || kind == '.')
        {
            const size_t end = name(at + 1);
            const std::string wanted = compound.substr(at + 1, end - at - 1);
            const std::vector<std::string> classes = Classes(element);
            if (kind == '#' ? Attribute(element, "id") != wanted
                            : std::find(classes.begin(), classes.end(), wanted) == classes.end())
                return false;
            // The weights keep ids, classes and types apart like digits: a class outweighs up to
            // 99 types, an id up to 99 classes.
            specificity += kind == '#' ? 10000 : 100;
            at = end;
        }
        else if (kind == '[')
        {
            // Understands presence and an exact value only. With another operator, as in
            // [href^=x], the attribute asked for would be href^, which the element does not have,
            // so nothing matches.
            const size_t end = compound.find(']', at);
            const std::string inside = compound.substr(at + 1, end - at - 1);
            const size_t equals = inside.find('=');
            const std::string attribute = Lower(inside.substr(0, equals));
            if (element.attributes.count(attribute) == 0)
                return false;
            if (equals != std::string::npos)
            {
                std::string value = inside.substr(equals + 1);
                value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
                if (Attribute(element, attribute) != value)
                    return false;
            }
            specificity += 100;
            at = end + 1;
        }
        else if (compound.compare(at, 13, ":not([class])") == 0)
        {
            if (element.attributes.count("class") != 0)
                return false;
            specificity += 100;
            at += 13;
        }
        else if (compound.compare(at, 9, ":disabled") == 0)
        {
            if (element.attributes.count("disabled") == 0)
                return false;
            specificity += 100;
            at += 9;
        }
        else
            return false; // a state this checker does not follow, or a selector it cannot read
    }
    return true;
}

/** Whether selector matches page's element index; its specificity in specificity. */
bool Matches(const Page& page, int index, const std::string& selector, int& specificity)
{
    // Compounds and the combinators before them, read from the right.
    std::vector<std::pair<std::string, char>> parts;
    std::string compound;
    char combinator = ' ';
    // The loop runs one step past the end and sees a blank there, which stores the last compound.
    // Each compound is kept with the combinator on its left: div > a b gives div, then a with '>',
    // then b with a blank.
    for (size_t i = 0; i <= selector.size(); ++i)
    {
        const char c = i < selector.size() ? selector[i] : ' ';
        if (c == ' ' || c == '>' || c == '+' || c == '~')
        {
            if (!compound.empty())
            {
                parts.push_back({compound, combinator});
                compound.clear();
                combinator = ' ';
            }
            if (c != ' ')
                combinator = c;
        }
        else
            compound += c;
    }
    if (parts.empty())
        return false;
    specificity = 0;
    int at = index;
    // Checks the rightmost compound on the element itself, then climbs: at is the element that
    // matched last, and the combinator stored with the part to the right says how its ancestor is
    // to be found.
    for (size_t p = parts.size(); p-- > 0;)
    {
        if (p + 1 < parts.size())
        {
            const char before = parts[p + 1].second;
            if (before == '+' || before == '~')
                return false; // sibling rules set no colours in the pages
            int candidate = page.elements[at].parent;
            int ignored = 0;
            if (before == '>')
            {
                if (candidate <= 0 || !MatchesCompound(page.elements[candidate], parts[p].first, ignored))
                    return false;
            }
            else
            {
                // A descendant may be at any depth, so the climb goes on to the nearest ancestor
                // that matches; reaching the root means there is none.
                while (candidate > 0 && !MatchesCompound(page.elements[candidate], parts[p].first, ignored))
                    candidate = page.elements[candidate].parent;
                if (candidate <= 0)
                    return false;
            }
            at = candidate;
        }
        else if (!MatchesCompound(page.elements[at], parts[p].first, specificity))
            return false;
    }
    // The specificity of every compound, not only the rightmost.
    specificity = 0;
    // Counted from the selector's text: #menu .item a gives 10000 + 100 + 1 = 10101.
    for (const auto& part : parts)
        for (size_t i = 0; i < part.first.size(); ++i)
        {
            const char c = part.first[i];
            if (c == '#')
                specificity += 10000;
            else if (c == '.' || c == '[' || c == ':')
                specificity += 100;
            else if (i == 0 && std::isalpha(static_cast<unsigned char>(c)))
                specificity += 1;
        }
    return true;
}

/** The winning value of the first of properties that element's rules or its inline style set;
    empty when none sets one. */
std::string Winning(const Page& page, int index, const std::vector<std::string>& properties)
{
    const Element& element = page.elements[index];
    // An inline style goes before any rule. It is read from the back because, of two declarations
    // of one property, the later holds.
    for (auto it = element.inlineStyle.rbegin(); it != element.inlineStyle.rend(); ++it)
        if (std::find(properties.begin(), properties.end(), it->property) != properties.end())
            return it->value;
    auto found = page.matched.find(index);
    if (found == page.matched.end())
    {
        // The cache holds the matching rules, not a value, so one search serves the questions
        // about colour, background, size and display alike.
        std::vector<std::pair<const Rule*, int>> rules;
        for (const Rule& rule : page.rules)
        {
            int specificity = 0;
            if (Matches(page, index, rule.selector, specificity))
                rules.push_back({&rule, specificity});
        }
        found = page.matched.emplace(index, rules).first;
    }
    std::string value;
    int best = -1;
    for (const auto& [rule, specificity] : found->second)
    {
        // Only a lower specificity is passed over; an equal one replaces the value, as the later
        // rule holds. best changes only when a rule sets one of the properties. background and
        // background-color asked together therefore compete as one.
        if (specificity < best)
            continue;
        for (const Declaration& d : rule->declarations)
            if (std::find(properties.begin(), properties.end(), d.property) != properties.end())
            {
                value = d.value;
                best = specificity;
            }
    }
    return value;
}

// The elements a browser gives a text colour, a background and a font size of their own, where
// other elements show those of what is around them.
bool FormControl(const Element& element)
{
    return element.tag == "input" || element.tag == "button" || element.tag == "textarea" ||
           element.tag == "select";
}

/** The text colour of element: its own, its <font color>, or its parent's. */
std::string InkOf(const Page& page, int index)
{
    // The order of the tests is the order of strength: a rule or inline style, then the font
    // attribute, then the browser's own colour for a link or control. When none applies, the
    // parent is asked.
    for (int e = index; e > 0; e = page.elements[e].parent)
    {
        const std::string own = Winning(page, e, {"color"});
        if (Lower(own) == "inherit")
            continue;
        if (!own.empty())
            return own;
        if (page.elements[e].tag == "font" && !Attribute(page.elements[e], "color").empty())
            return Attribute(page.elements[e], "color");
        if (page.elements[e].tag == "a" && page.elements[e].attributes.count("href") != 0)
            return "#0000ee"; // the browser's own for a link
        if (FormControl(page.elements[e]))
            return "#000000"; // the browser's own for a control
    }
    return "#000000";
}

/** The colours that can stand under a text of element: every colour of its background (each
    colour of a gradient), laid over what is under it where it is translucent and veiled by its
    ::before; the failure text when a colour cannot be read. */
std::vector<Colour> SurfacesOf(const Page& page, int index, std::string& failure)
{
    // The recursion ends here on an opaque colour, so what is blended over it is opaque too.
    if (index <= 0)
        return {Colour{255, 255, 255, 1}}; // the browser's canvas
    const Element& element = page.elements[index];
    std::string background = Winning(page, index, {"background", "background-color"});
    if (background.empty() && FormControl(element))
        background = "#ffffff";
    std::vector<Colour> own;
    for (const std::string& text : ColourTexts(background))
    {
        const std::optional<Colour> colour = ParseColour(text);
        if (!colour)
            failure = "an unreadable colour " + text + " in " + background;
        else
            own.push_back(*colour);
    }
    // A ::before that covers the whole box, below the content, with a colour of its own.
    std::map<std::string, std::string> before;
    const std::string pseudo = "::before";
    // Later rules overwrite earlier ones property by property, so one ::before may be put together
    // from several rules.
    for (const Rule& rule : page.rules)
    {
        int ignored = 0;
        // Where the ending would start; for a selector shorter than the ending it is 0, and the
        // comparison fails. What stands before it is matched against the element, so
        // .veiled::before applies to class veiled.
        const size_t at = rule.selector.size() - std::min(rule.selector.size(), pseudo.size());
        if (rule.selector.compare(at, std::string::npos, pseudo) == 0 &&
            Matches(page, index, rule.selector.substr(0, at), ignored))
            for (const Declaration& d : rule.declarations)
                before[d.property] = d.value;
    }
    std::optional<Colour> veil;
    // It counts as a veil only when it is drawn (content), covers the box from edge to edge and
    // lies below the text. Without a z-index atoi gives 0, so that one is not taken for a veil.
    if (before.count("content") != 0 && before["position"] == "absolute" && before["top"] == "0" &&
        before["right"] == "0" && before["bottom"] == "0" && before["left"] == "0" &&
        std::atoi(before["z-index"].c_str()) < 0)
        for (const std::string& text : ColourTexts(
                 before.count("background-color") ? before["background-color"] : before["background"]))
            veil = ParseColour(text);

    std::vector<Colour> surfaces;
    // An opaque background hides what is under it, so the parents are not asked. One translucent
    // colour in a gradient is enough to need them.
    const bool opaque =
        !own.empty() && std::all_of(own.begin(), own.end(), [](const Colour& c) { return c.a >= 1; });
    if (opaque)
        surfaces = std::move(own);
    else
    {
        std::vector<Colour> under = SurfacesOf(page, element.parent, failure);
        // Two translucent colours over a parent with two possible surfaces give four, one for each
        // pairing.
        if (own.empty())
            surfaces = std::move(under);
        else
            for (const Colour& top : own)
                for (const Colour& bottom : under)
                    surfaces.push_back(Over(top, bottom));
    }
    // The veil lies over the background and under the content, so it is laid on last. A child with
    // no background of its own takes the surfaces already veiled.
    if (veil)
        for (Colour& surface : surfaces)
            surface = Over(*veil, surface);
    return surfaces;
}

/** The font size in px of element, and whether it is bold. */
double SizeOf(const Page& page, int index, bool& bold)
{
    // bold is not written for the root, so a caller sets it to false first.
    if (index <= 0)
        return 16;
    const Element& element = page.elements[index];
    bool parentBold = false;
    // The parent comes first, since em, % and the heading factors are shares of its size: an h2 in
    // a plain body is 16 * 1.5 = 24 px.
    const double parent = SizeOf(page, element.parent, parentBold);
    static const std::map<std::string, double> headings = {{"h1", 2.0}, {"h2", 1.5},  {"h3", 1.17},
                                                           {"h4", 1.0}, {"h5", 0.83}, {"h6", 0.67}};
    double size = parent;
    if (headings.count(element.tag) != 0)
        size = parent * headings.at(element.tag);
    if (element.tag == "small")
        size = parent * 0.83;
    bold = parentBold || headings.count(element.tag) != 0 || element.tag == "b" || element.tag == "strong" ||
           element.tag == "th";
    const std::string weight = Lower(Winning(page, index, {"font-weight"}));
    // A written weight overrides the tag's: normal gives 0 from atoi, which makes even a heading
    // plain, and 600 stays below the bold mark.
    if (!weight.empty())
        bold = weight == "bold" || weight == "bolder" || std::atoi(weight.c_str()) >= 700;
    const std::string written = Lower(Winning(page, index, {"font-size"}));
    if (!written.empty())
    {
        // atof reads the number and stops at the unit. A keyword such as large names no unit and
        // leaves the size as it was.
        const double number = std::atof(written.c_str());
        if (written.find("px") != std::string::npos)
            size = number;
        else if (written.find("em") != std::string::npos)
            size = parent * number;
        else if (written.find('%') != std::string::npos)
            size = parent * number / 100;
    }
    if (FormControl(element) && written.empty())
        size = 13.33; // the browser's own size for a control
    return size;
}

/** Every text of the page that does not reach its contrast, one line each; empty when all do. */
std::vector<std::string> Unreadable(const std::string& html, const std::string& sheet)
{
    const Page page = ParsePage(html, sheet);
    std::vector<std::string> faults;
    for (const TextNode& node : page.texts)
    {
        // Texts the browser does not draw, or draws with its own theme.
        bool hidden = false;
        // Goes all the way up, because display: none on an ancestor hides the text too, whatever
        // the nearer elements say.
        for (int e = node.element; e > 0; e = page.elements[e].parent)
        {
            const std::string& tag = page.elements[e].tag;
            if (tag == "head" || tag == "select" || tag == "option" || tag == "textarea" ||
                Lower(Winning(page, e, {"display"})) == "none")
                hidden = true;
        }
        if (hidden)
            continue;
        std::string failure;
        const std::string inkText = InkOf(page, node.element);
        const std::optional<Colour> ink = ParseColour(inkText);
        const std::vector<Colour> surfaces = SurfacesOf(page, node.element, failure);
        const std::string shown = Trim(node.text).substr(0, 40);
        if (!ink)
            failure = "an unreadable text colour " + inkText;
        // A colour that could not be read counts as a fault of the text; there is nothing to
        // measure.
        if (!failure.empty())
        {
            faults.push_back("\"" + shown + "\": " + failure);
            continue;
        }
        bool bold = false;
        const double size = SizeOf(page, node.element, bold);
        // WCAG asks 3:1 of large text, which is 24 px, or 18.66 px when bold, and 4.5:1 of the
        // rest. #888888 on white has about 3.5:1, enough for an h1 at 32 px and too little for a
        // paragraph at 16 px.
        const double needed = size >= 24 || (bold && size >= 18.66) ? 3.0 : 4.5;
        // The text has to pass on each surface, as it may stand anywhere on a gradient. The first
        // failure is reported and ends the loop, so a text gives one fault at most.
        for (const Colour& surface : surfaces)
        {
            // A translucent ink is first mixed with the surface, because that mixture is what is
            // seen.
            const double ratio = Contrast(Over(*ink, surface), surface);
            if (ratio < needed)
            {
                std::ostringstream fault;
                fault.precision(3);
                fault << "\"" << shown << "\": " << inkText << " on " << Describe(surface) << " is " << ratio
                      << ":1, under " << needed << ":1";
                faults.push_back(fault.str());
                break;
            }
        }
    }
    return faults;
}

std::string Join(const std::vector<std::string>& faults)
{
    std::string text;
    // Eight are shown and the rest counted: eleven faults give eight lines and 3 more.
    for (size_t i = 0; i < faults.size() && i < 8; ++i)
        text += "\n  " + faults[i];
    if (faults.size() > 8)
        text += "\n  ... " + std::to_string(faults.size() - 8) + " more";
    return text;
}

const std::vector<std::string>& Languages()
{
    static const std::vector<std::string> languages = {"Dutch",  "English", "French",
                                                       "German", "Italian", "Spanish"};
    return languages;
}

class ReadableText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataFolder();
        imp = new RecordingImp();
        app = std::make_unique<DovrelApp>(imp, new QuietNotifier);
        ASSERT_TRUE(app->DoInitialise());
        ClearPageFolder();
        app->Initialised(true); // builds the language table
        app->WaitForStartUpTask();
    }

    // Ends the application and with it imp, which must not be used after this.
    void TearDown() override { app.reset(); }

    /** The shipped sheet with its two background rules written for language, as the program
        writes them: the four lines after each opening line are the program's. */
    std::string SheetFor(const std::string& language)
    {
        std::istringstream in(ReadBytes(VELNORA_RESOURCES_SOURCE "/Local Web/styles.css"));
        std::string sheet;
        int dropped = 0;
        for (std::string line; std::getline(in, line);)
        {
            if (dropped > 0)
            {
                --dropped;
                continue;
            }
            sheet += line + "\n";
            // Tells the two rules apart for MakeBackgroundStyle: true for .content, false for
            // .form.
            const bool content = line.find(".content {") != std::string::npos;
            if (content || line.find(".form {") != std::string::npos)
            {
                Tesk::String declarations;
                app->GetStyleSheet().MakeBackgroundStyle(Tesk::String(language.c_str()), content,
                                                         declarations);
                sheet += Narrow(declarations);
                // Has to agree with the shipped sheet: were there fewer lines to replace, the next
                // ones, such as the closing brace, would be lost as well.
                dropped = 4;
            }
        }
        return sheet;
    }

    RecordingImp* imp = nullptr; // owned by the application
    std::unique_ptr<DovrelApp> app;
};

} // namespace

TEST_F(ReadableText, TheCheckerFindsTheFaultsItIsFor)
{
    const std::string sheet =
        ".dark { background: #002552; }\n"
        ".flag { background: linear-gradient(270deg, #ffffff 0%, #ca072b 100%); }\n"
        ".veiled { background: #002552; }\n"
        ".veiled::before { content: \"\"; position: absolute; top: 0; right: 0; bottom: 0; left: 0; "
        "z-index: -1; background-color: rgba(255,255,255,0.8); }\n"
        ".shadowed { background: #002552; box-shadow: inset 0 0 0 99px rgba(255,255,255,0.8); }\n"
        "a b { color: white; }\n";
    // Tries the checker in both directions, as one that found no faults would also pass the real
    // pages. White on the flag reaches about 5.9:1 on the red end but 1:1 on the white one, so it
    // must fail. Black on navy has about 1.4:1, and under the veil about 14:1.
    const struct
    {
        const char* page;
        bool readable;
    } cases[] = {
        {"<div class=\"dark\"><p>dark on navy</p></div>", false},
        {"<div class=\"dark\"><p style=\"color:#ffffff\">white on navy</p></div>", true},
        {"<div class=\"flag\"><p style=\"color:#ffffff\">white on the red end only</p></div>", false},
        {"<div class=\"veiled\"><p>dark on the veil</p></div>", true},
        {"<div class=\"shadowed\"><p>an inset shadow is no veil in this browser</p></div>", false},
        {"<div class=\"dark\"><font color=\"white\">font</font></div>", true},
        {"<div class=\"dark\"><a><b>descendant rule</b></a></div>", true},
        {"<p style=\"color:#767676\">small grey on white</p>", true},
        {"<p style=\"color:#888888\">small light grey on white</p>", false},
        {"<h1 style=\"color:#888888\">a large heading in it</h1>", true},
        {"<div class=\"dark\"><a href=\"x\">a link in the browser's blue</a></div>", false},
        {"<p style=\"color:oddcolour\">unknown</p>", false},
        {"<div class=\"dark\"><input type=\"submit\" value=\"A control\" /></div>", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unreadable(c.page, sheet).empty(), c.readable) << c.page << Join(Unreadable(c.page, sheet));
}

TEST_F(ReadableText, EveryShippedPageInEveryLanguagesColours)
{
    std::vector<std::filesystem::path> templates;
    for (const auto& entry : std::filesystem::directory_iterator(VELNORA_RESOURCES_SOURCE "/Local Web"))
        if (entry.path().extension() == ".htm")
            templates.push_back(entry.path());
    std::sort(templates.begin(), templates.end());
    ASSERT_FALSE(templates.empty());

    const auto& data = app->GetLanguageData();
    for (const std::string& language : Languages())
    {
        const std::string sheet = SheetFor(language);
        // Takes the place of the whole placeholder, its # included, so it has to be a complete
        // colour. It must not contain the placeholder itself, or the replacing loop below would
        // not end.
        const std::string flag = Narrow(data[Tesk::String(language.c_str())].secondFlagHex);
        for (const auto& path : templates)
        {
            std::string page = ReadBytes(path.string());
            // The placeholder colour the program replaces with the language's own.
            for (size_t at; (at = page.find("#080808")) != std::string::npos;)
                page.replace(at, 7, flag);
            const std::vector<std::string> faults = Unreadable(page, sheet);
            EXPECT_TRUE(faults.empty())
                << path.filename().string() << " learning " << language << Join(faults);
        }
    }
}

TEST_F(ReadableText, EveryListOfAShippedPageHasALabel)
{
    size_t lists = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELNORA_RESOURCES_SOURCE "/Local Web"))
    {
        if (entry.path().extension() != ".htm")
            continue;
        const Page page = ParsePage(ReadBytes(entry.path().string()), "");
        for (size_t i = 1; i < page.elements.size(); ++i)
        {
            const Element& list = page.elements[i];
            if (list.tag != "select")
                continue;
            ++lists;
            // Named by its own attribute, by an element it points at, by a label for its id, or by
            // a label around it.
            bool labelled = !Attribute(list, "aria-label").empty();
            const std::string pointedAt = Attribute(list, "aria-labelledby");
            const std::string id = Attribute(list, "id");
            // The label may stand anywhere in the page, before or after the list. The tests for
            // empty matter: an element without an id gives an empty text, which would equal an
            // empty pointedAt and label any list.
            for (const Element& other : page.elements)
                if ((!pointedAt.empty() && Attribute(other, "id") == pointedAt) ||
                    (!id.empty() && other.tag == "label" && Attribute(other, "for") == id))
                    labelled = true;
            for (int e = list.parent; e > 0; e = page.elements[e].parent)
                if (page.elements[e].tag == "label")
                    labelled = true;
            EXPECT_TRUE(labelled) << entry.path().filename().string() << ": the list "
                                  << (id.empty() ? Attribute(list, "name") : id);
        }
    }
    EXPECT_GT(lists, 0u) << "no list found: the check would pass on anything";
}

TEST_F(ReadableText, TheColoursTheProgramWritesIntoPages)
{
    // What the program writes, each where it stands: the lesson's section headings and the
    // highlighted words of its two languages, the lesson help slide's heading, the form errors
    // inside a panel and after a form outside one.
    std::vector<std::string> fragments;
    for (const wchar_t* heading : LessonPageParts::headingColours)
        fragments.push_back("<div class=\"content\"><h3 style=\"color:" + Narrow(Tesk::String(heading)) +
                            ";\">Section</h3></div>");
    // These are backgrounds, so the word keeps the text colour it takes from around it and is
    // measured on the highlight.
    for (const wchar_t* highlight : {LessonPageParts::learningColour, LessonPageParts::nativeColour})
        fragments.push_back("<div class=\"content\"><span style=\"background-color:" +
                            Narrow(Tesk::String(highlight)) + ";\"> word</span></div>");
    fragments.push_back("<div class=\"content\"><h2 style=\"color:" +
                        Narrow(Tesk::String(HelpPageParts::slideHeadingColour)) + ";\">Help</h2></div>");
    const std::string error = Narrow(app->GetErrorColour());
    // The form panel has the language's background from the sheet; the plain div lets through what
    // lies under it, so the one error colour has to be readable on both.
    for (const char* panel : {"<div class=\"form\">", "<div>"})
    {
        fragments.push_back(std::string(panel) + "<font color=\"" + error + "\">Refused</font></div>");
        fragments.push_back(std::string(panel) + "<div id=\"webformerror\"><p style=\"color:" + error +
                            ";\">Error</p></div></div>");
    }
    for (const std::string& language : Languages())
    {
        const std::string sheet = SheetFor(language);
        for (const std::string& fragment : fragments)
        {
            const std::string page = "<html><body>" + fragment + "</body></html>";
            const std::vector<std::string> faults = Unreadable(page, sheet);
            EXPECT_TRUE(faults.empty()) << fragment << " learning " << language << Join(faults);
        }
    }
}

TEST_F(ReadableText, ThePleaseWaitPageInEveryLanguagesColoursAndWithoutOne)
{
    std::vector<std::string> languages = Languages();
    // It has to be first: the application is kept through the loop and a learning language, once
    // set, is not taken back.
    languages.insert(languages.begin(), ""); // before a learning language is known: its greys
    for (const std::string& language : languages)
    {
        if (!language.empty())
            app->GetLanguagePair().SetLearningLanguage(Tesk::String(language.c_str()));
        // The first page Show displays gets this index, whatever else is displayed after it.
        const size_t before = imp->DisplayedCount();
        ASSERT_EQ(app->GetDisplayWait().Show(L"Working"), nullptr);
        app->GetDisplayWait().Close();
        ASSERT_GT(imp->DisplayedCount(), before) << "the please-wait page";
        std::string page = ReadBytes(imp->Displayed().at(before));
        // An entry as the waiting writes them into the lower block.
        const size_t block = page.find("<div class=\"form\">");
        ASSERT_NE(block, std::string::npos) << page;
        // 18 is the length of the tag just found, so the entry lands directly inside the block.
        page.insert(block + 18, "<p>Working 3</p>");
        // With no sheet given, the page is judged by the styles it carries itself.
        const std::vector<std::string> faults = Unreadable(page, "");
        EXPECT_TRUE(faults.empty()) << "learning " << (language.empty() ? "nothing yet" : language)
                                    << Join(faults);
    }
}

} // namespace ReadableTextTestCases
