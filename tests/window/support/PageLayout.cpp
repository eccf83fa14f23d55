/*
 * Checks a page's geometry from inside the browser and hands the findings back as one address. The
 * script first walks the panels, looking for missing borders and gathering the column they span,
 * then holds the other elements against their nearest panel, or against that column when they
 * stand in none. Last it lists the visible controls with their places, the scroll offset added so
 * that they are page coordinates. The navigation it ends with is caught by PageWalkApp, whose
 * recorded probes NextLayoutReport searches.
 */
#include "tests/window/support/PageLayout.h"

namespace Tesk::Testing
{

namespace
{

/** The probe's script; "PAGE" stands for the page's name. */
const char* const layoutProbeScript = R"js(<script>
(function () {
	var report = {open: 0, outside: 0, fault: ""};
	function fault(name, text) {
		++report[name];
		if (report.fault === "")
			report.fault = name + ": " + text.slice(0, 80);
	}
	function describe(element) {
		return element.tagName.toLowerCase() + (element.id ? "#" + element.id : "") +
			(element.className && typeof element.className === "string" ? "." + element.className.split(" ").join(".") : "") +
			" " + (element.textContent || element.value || "").trim().replace(/\s+/g, " ").slice(0, 30);
	}
	function isPanel(element, kind) {
		return element !== null && element.classList.contains(kind);
	}
	function isFixed(element) {
		for (; element !== null && element !== document.body; element = element.parentElement)
			if (getComputedStyle(element).position === "fixed")
				return true;
		return false;
	}
	// The element after a panel, or the first block of the form after it; and the element before
	// one, or before the form it opens.
	function after(panel) {
		var next = panel.nextElementSibling;
		if (next !== null && next.tagName === "FORM")
			next = next.querySelector(":scope > :not(input[type='hidden'])");
		return next;
	}
	function before(panel) {
		var previous = panel.previousElementSibling;
		while (previous !== null && previous.matches("input[type='hidden']"))
			previous = previous.previousElementSibling;
		if (previous === null && panel.parentElement.tagName === "FORM")
			previous = panel.parentElement.previousElementSibling;
		return previous;
	}
	var panels = document.querySelectorAll(".content, .form");
	var column = {left: Infinity, right: -Infinity};
	for (var i = 0; i < panels.length; ++i) {
		var panel = panels[i], style = getComputedStyle(panel);
		var content = isPanel(panel, "content");
		// A content panel with a form panel right after it is one frame with it.
		var joined = content ? isPanel(after(panel), "form") : isPanel(before(panel), "content");
		var sides = ["Top", "Right", "Bottom", "Left"];
		for (var s = 0; s < sides.length; ++s) {
			if (joined && sides[s] === (content ? "Bottom" : "Top"))
				continue;
			if (parseFloat(style["border" + sides[s] + "Width"]) === 0)
				fault("open", sides[s] + " of " + describe(panel));
		}
		var box = panel.getBoundingClientRect();
		column.left = Math.min(column.left, box.left);
		column.right = Math.max(column.right, box.right);
	}
	// Inside a panel everything stays within its frame; outside the panels, within their column.
	var elements = document.body.querySelectorAll("*");
	for (var e = 0; e < elements.length && panels.length > 0; ++e) {
		var rect = elements[e].getBoundingClientRect();
		// What holds panels only wraps them; what is fixed or hidden for speech readers stands
		// apart.
		if (rect.width === 0 || rect.height === 0 || elements[e].querySelector(".content, .form") !== null ||
			isFixed(elements[e]) || elements[e].closest(".assistive"))
			continue;
		var holder = elements[e].parentElement.closest(".content, .form"), left = column.left, right = column.right;
		if (holder !== null) {
			var frame = holder.getBoundingClientRect(), holderStyle = getComputedStyle(holder);
			left = frame.left + parseFloat(holderStyle.borderLeftWidth);
			right = frame.right - parseFloat(holderStyle.borderRightWidth);
		}
		if (rect.left < left - 0.5 || rect.right > right + 0.5)
			fault("outside", describe(elements[e]) + " " + Math.round(rect.left) + "-" + Math.round(rect.right) +
				" in " + Math.round(left) + "-" + Math.round(right));
	}
	var controls = [];
	var clickable = document.querySelectorAll("button, input, select, a");
	for (var c = 0; c < clickable.length; ++c) {
		var at = clickable[c].getBoundingClientRect();
		if (at.width === 0 || at.height === 0)
			continue;
		var name = clickable[c].tagName === "A" ? clickable[c].textContent.trim() :
			(clickable[c].name || "") + "=" + (clickable[c].value || "");
		controls.push(name.slice(0, 30) + "@" + Math.round(at.left + window.pageXOffset) + "," + Math.round(at.top + window.pageYOffset));
	}
	window.location.href = "http://probe_placeholder.htm/?layout&page=PAGE" +
		"&open=" + report.open + "&outside=" + report.outside +
		"&height=" + document.documentElement.scrollHeight + "&view=" + window.innerHeight +
		"&fault=" + encodeURIComponent(report.fault) + "&controls=" + encodeURIComponent(controls.join(";"));
})();
</script>
)js";

} // namespace

// A content panel directly followed by a form panel counts as one frame, so the first may lack its
// bottom border and the second its top one. Elements get half a pixel of leeway inside the
// borders: in a panel from 100 to 500 with borders of 2, the room is 102 to 498, so an element
// ending at 498.5 passes and one ending at 499 is reported as outside. A page without panels gets
// no such check. Only the first fault is described; the counts cover the rest.
std::string LayoutProbe(const std::string& page)
{
    std::string script = layoutProbeScript;
    // Replaces the one place in the script's address. The name is not escaped, so it must not hold
    // a quote or an ampersand.
    const size_t at = script.find("PAGE");
    script.replace(at, 4, page);
    return script;
}

// Lets a test follow one page through several showings: with a report found at 3, a search from 4
// finds the next. A start at or past the end finds nothing.
size_t NextLayoutReport(const std::vector<std::string>& probes, size_t from, const std::string& page)
{
    // The closing ampersand keeps a page from matching another whose name merely begins the same.
    const std::string start = "layout&page=" + page + "&";
    for (size_t at = from; at < probes.size(); ++at)
        if (probes[at].compare(0, start.size(), start) == 0)
            return at;
    return std::string::npos;
}

} // namespace Tesk::Testing
