#pragma once

// How the browser laid out a page's panels and controls: a probe fitted into a page template
// reports, through PageWalkApp::probeAddress, every panel whose frame is open on a side, every
// element that reaches out of the panel it stands in, the page's height against the window's and
// where each control stands; the checks read those reports.

#include <cstddef>
#include <string>
#include <vector>

namespace Tesk::Testing
{

/** The probe that reports the layout of the page it is fitted into, its report starting
    "layout&page=" + page + "&". */
std::string LayoutProbe(const std::string& page);

/** The place among the walk's probes of the first layout report for page at or after from, or
    std::string::npos. */
size_t NextLayoutReport(const std::vector<std::string>& probes, size_t from, const std::string& page);

} // namespace Tesk::Testing
