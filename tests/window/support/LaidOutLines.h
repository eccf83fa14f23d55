#pragma once

// What the browser made of a page's running text: a script fitted into a page template (a probe)
// reads the line boxes the browser laid out for the paragraphs of the page's formatable regions
// and reports them through PageWalkApp::probeAddress; the checks read those reports.
//
// A paragraph's text is read word by word; its line boxes are the runs of words that stand at
// one height. A run of two or more breaks (an empty line) ends a paragraph as its end does. The
// faults reported, each with the first line that shows it:
// - rebroken: where the program broke a paragraph into lines itself (forced breaks between its
//   words), a line between two breaks that the browser broke again;
// - short: a line box narrower than half its region that does not end its paragraph;
// - outside: a line box that reaches out of its region, left or right.

#include <string>
#include <vector>

namespace Tesk::Testing
{

/** Puts script before the end of the body of the data folder's page name; false when the page
    cannot be read or has no body end. */
bool FitProbe(const std::string& name, const std::string& script);

/** The probe that reports the line boxes of the page it is fitted into, its report starting
    "lines&kind=" + kind + "&". It runs as the page is read and reports once, before the page has
    finished loading. */
std::string LineProbe(const std::string& kind);

/** The line probes' reports among the walk's probes, kind by kind in their order. */
std::vector<std::string> LineReports(const std::vector<std::string>& probes, const std::string& kind);

/** The value of name in a probe's report ("lines&kind=faq&short=0"), or "(none)". */
std::string ProbeValue(const std::string& report, const std::string& name);

/** The checks of one report: lines laid out, none broken again, none short inside a paragraph,
    none outside its region. */
void CheckLaidOutLines(const std::string& report);

} // namespace Tesk::Testing
