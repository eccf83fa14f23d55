/*
 * Measures how the browser broke a page's text into lines and turns the result into test checks.
 * LineProbe makes the script and FitProbe writes it into the page's file, which has to happen
 * before the browser reads that page. Once run, the script sends its counts as a navigation to the
 * probe address, which PageWalkApp::CheckNavigation records and refuses, so the page stays up.
 * LineReports then picks one kind's reports out of those records, ProbeValue reads single values,
 * and CheckLaidOutLines judges a whole report.
 */
#include "tests/window/support/LaidOutLines.h"

#include "tests/support/Bytes.h"
#include "tests/window/support/PageWalk.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Tesk::Testing
{

namespace
{

/** The probe's script; "KIND" stands for its kind. */
const char* const lineProbeScript = R"(<script>
(function () {
	// The paragraph's words, each with the box it was laid out in, and its breaks (null), in order.
	function tokensOf(paragraph) {
		var tokens = [];
		var walker = document.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
		for (var node = walker.nextNode(); node; node = walker.nextNode()) {
			if (node.nodeType === Node.ELEMENT_NODE) {
				if (node.tagName === "BR")
					tokens.push(null);
				continue;
			}
			var pattern = /\S+/g, match;
			while ((match = pattern.exec(node.textContent)) !== null) {
				var range = document.createRange();
				range.setStart(node, match.index);
				range.setEnd(node, match.index + match[0].length);
				var rect = range.getBoundingClientRect();
				if (rect.width > 0)
					tokens.push({text: match[0], rect: rect});
			}
		}
		return tokens;
	}
	// The paragraphs a reader sees: an empty line (two breaks or more) ends one; a single break
	// stays inside as the end of a line; breaks at either end go.
	function paragraphsOf(tokens) {
		var paragraphs = [], current = [], breaks = 0;
		for (var i = 0; i < tokens.length; ++i) {
			if (tokens[i] === null) {
				++breaks;
				continue;
			}
			if (breaks >= 2 && current.length > 0) {
				paragraphs.push(current);
				current = [];
			} else if (breaks === 1 && current.length > 0)
				current.push(null);
			breaks = 0;
			current.push(tokens[i]);
		}
		if (current.length > 0)
			paragraphs.push(current);
		return paragraphs;
	}
	var report = {paragraphs: 0, lines: 0, rebroken: 0, short: 0, outside: 0, widest: 0, box: 0, fault: ""};
	function fault(name, text) {
		++report[name];
		if (report.fault === "")
			report.fault = name + ": " + text.slice(0, 80);
	}
	var regions = document.querySelectorAll("[id='formatable']");
	for (var g = 0; g < regions.length; ++g) {
		var region = regions[g].getBoundingClientRect();
		var width = regions[g].clientWidth;
		report.box = Math.max(report.box, width);
		var blocks = regions[g].querySelectorAll("p");
		for (var b = 0; b < blocks.length; ++b) {
			var paragraphs = paragraphsOf(tokensOf(blocks[b]));
			for (var p = 0; p < paragraphs.length; ++p) {
				++report.paragraphs;
				var lines = [], pieces = [[]], line = null;
				for (var t = 0; t < paragraphs[p].length; ++t) {
					var token = paragraphs[p][t];
					if (token === null) {
						pieces.push([]);
						continue;
					}
					var r = token.rect;
					if (line === null || r.top >= line.top + (line.bottom - line.top) / 2) {
						line = {top: r.top, bottom: r.bottom, left: r.left, right: r.right, text: token.text};
						lines.push(line);
					} else {
						line.left = Math.min(line.left, r.left);
						line.right = Math.max(line.right, r.right);
						line.bottom = Math.max(line.bottom, r.bottom);
						line.text += " " + token.text;
					}
					var piece = pieces[pieces.length - 1];
					if (piece.indexOf(lines.length - 1) < 0)
						piece.push(lines.length - 1);
				}
				report.lines += lines.length;
				if (pieces.length > 1)
					for (var k = 0; k < pieces.length; ++k)
						if (pieces[k].length > 1)
							fault("rebroken", lines[pieces[k][0]].text + " / " + lines[pieces[k][1]].text);
				for (var n = 0; n < lines.length; ++n) {
					var lineWidth = lines[n].right - lines[n].left;
					report.widest = Math.max(report.widest, lineWidth);
					if (n + 1 < lines.length && lineWidth < width / 2)
						fault("short", lines[n].text);
					if (lines[n].left < region.left - 1 || lines[n].right > region.right + 1)
						fault("outside", lines[n].text);
				}
			}
		}
	}
	var heading = document.querySelector("h2");
	window.location.href = "http://probe_placeholder.htm/?lines&kind=KIND" +
		"&heading=" + encodeURIComponent(heading ? heading.textContent.trim() : "") +
		"&paragraphs=" + report.paragraphs + "&lines=" + report.lines + "&rebroken=" + report.rebroken +
		"&short=" + report.short + "&outside=" + report.outside + "&widest=" + Math.round(report.widest) +
		"&box=" + report.box + "&fault=" + encodeURIComponent(report.fault);
})();
</script>
)";

} // namespace

// Changes the file in place, so a second call adds its script after the first one's.
bool FitProbe(const std::string& name, const std::string& script)
{
    const std::string path = AppDataFolder() + "/Local Web/" + name;
    std::string page = ReadBytes(path);
    // The last body end is taken, so the same text earlier in the page, say inside a script, does
    // not draw the probe there.
    const size_t end = page.rfind("</body>");
    if (end == std::string::npos)
        return false;
    page.insert(end, script);
    return WriteBytes(path, page);
}

// The script groups words into lines by height: a word opens a new line when its top is at or
// below the middle of the current one. For a line from 100 to 120, a word at 109 still belongs to
// it and one at 110 starts the next. In a region 600 wide, a line of 299 counts as short unless it
// is the paragraph's last.
std::string LineProbe(const std::string& kind)
{
    std::string script = lineProbeScript;
    // Only the first "KIND" is replaced, the one in the report's address. The kind goes in as it
    // is, so it must not hold a quote or an ampersand, which would break the script or the report.
    const size_t at = script.find("KIND");
    script.replace(at, 4, kind);
    return script;
}

std::vector<std::string> LineReports(const std::vector<std::string>& probes, const std::string& kind)
{
    // The closing ampersand makes the kind match as a whole: "faq" does not pick up reports of a
    // kind "faq2".
    const std::string start = "lines&kind=" + kind + "&";
    std::vector<std::string> reports;
    for (const std::string& report : probes)
        if (report.compare(0, start.size(), start) == 0)
            reports.push_back(report);
    return reports;
}

std::string ProbeValue(const std::string& report, const std::string& name)
{
    // The leading ampersand keeps a name from matching the tail of a longer one, and lets "lines"
    // find the count rather than the word the report opens with. Values come back still
    // percent-encoded, as the script sent them.
    const std::string key = "&" + name + "=";
    const size_t at = report.find(key);
    if (at == std::string::npos)
        return "(none)";
    const size_t start = at + key.size();
    // For the last value find gives npos; the count is then larger than what is left, and substr
    // stops at the end of the report.
    return report.substr(start, report.find('&', start) - start);
}

void CheckLaidOutLines(const std::string& report)
{
    // A missing value reads as "(none)", which atoi turns into 0, so a report without a box fails
    // here. The assertion leaves only this function; the caller goes on.
    const int box = std::atoi(ProbeValue(report, "box").c_str());
    ASSERT_GT(box, 0) << "no formatable region: " << report;
    EXPECT_GT(std::atoi(ProbeValue(report, "lines").c_str()), 0) << report;
    // The fault counts are compared as text, so a missing one fails instead of passing as 0.
    EXPECT_EQ(ProbeValue(report, "rebroken"), "0") << report;
    EXPECT_EQ(ProbeValue(report, "short"), "0") << report;
    EXPECT_EQ(ProbeValue(report, "outside"), "0") << report;
    // Line widths can be fractions while the box is a whole number, hence one pixel of leeway: for
    // a box of 600, 601 passes and 602 fails.
    EXPECT_LE(std::atoi(ProbeValue(report, "widest").c_str()), box + 1) << report;
}

} // namespace Tesk::Testing
