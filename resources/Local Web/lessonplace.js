// The lesson's frames are pages of their own, each written and shown in turn: each opens where
// the reader left the one before, so that neither a new frame nor an answer sends the reader back
// to the top. The help slide that begins a lesson (the only page with a "slide-up" division) lets
// the place of the lesson before go.
(function () {
	var key = "velnora-lesson-scroll";
	try {
		var store = window.sessionStorage;
		if (document.querySelector("div.slide-up")) {
			store.removeItem(key);
			return;
		}
		var kept = store.getItem(key);
		if (kept !== null)
			window.scrollTo(0, parseInt(kept, 10) || 0);
		window.addEventListener("scroll", function () {
			store.setItem(key, String(window.pageYOffset));
		});
	} catch (ignored) {
	}
})();
