// The statistics pages: the table rows come from the program by query once the page is there.
(function () {
  "use strict";

  function start() {
    if (typeof window.cefQuery !== "function") return;
    window.cefQuery({
      request: "Message:GetTableContent",
      onSuccess: function (html) {
        if (html) document.getElementById("content").innerHTML = html;
      },
      onFailure: function () {}
    });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
