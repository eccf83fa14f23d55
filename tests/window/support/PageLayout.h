#pragma once

// How the browser laid out a page's panels and controls: a probe fitted into a page template
// reports, through PageWalkApp::probeAddress, every panel whose frame is open on a side, every
// element that reaches out of the panel it stands in, the page's height against the window's and
// where each control stands; the checks read those reports.

#include <string>
#include <vector>

namespace Tesk::Testing
{

/** The probe that reports the layout of the page it is fitted into, its report starting
    "layout&page=" + page + "&". */
std::string LayoutProbe(const std::string& page);

/** The layout reports among the walk's probes for page, in their order. */
std::vector<std::string> LayoutReports(const std::vector<std::string>& probes, const std::string& page);

} // namespace Tesk::Testing
