// The plain-text page: its content comes from the program by query; "select" marks a whole
// sentence, "combine" and "split" follow the sentence editor's merges and splits, and a
// double-click asks for the sentence under the pointer.
(function () {
  "use strict";

  var scrollByLeast = false;
  // A sentence asked for before the content came.
  var waitingSelection = null;

  function content() {
    return document.getElementById("content");
  }

  function select(id) {
    var element = document.getElementById(id);
    if (!element) {
      waitingSelection = id;
      return;
    }
    var range = document.createRange();
    range.selectNodeContents(element);
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    if (scrollByLeast) {
      scrollByLeast = false;
      element.scrollIntoView({ block: "nearest", inline: "nearest" });
    } else {
      element.scrollIntoView({ block: "center", inline: "center" });
    }
  }

  // (current id, next id, the current element's new HTML): the current element takes the HTML,
  // and everything after it up to and including the next element goes.
  function combine(args) {
    var current = document.getElementById(args[0]);
    var next = document.getElementById(args[1]);
    if (!current || !next) return;
    current.innerHTML = args[2];
    while (current.nextSibling) {
      var sibling = current.nextSibling;
      sibling.parentNode.removeChild(sibling);
      if (sibling === next) break;
    }
  }

  // (id, second id, first HTML, HTML between, second HTML): the element becomes two spans.
  function split(args) {
    var element = document.getElementById(args[0]);
    if (!element) return;
    var first = document.createElement("span");
    first.id = args[0];
    first.innerHTML = args[2];
    var between = document.createElement("span");
    between.innerHTML = args[3];
    var second = document.createElement("span");
    second.id = args[1];
    second.innerHTML = args[4];
    var parent = element.parentNode;
    parent.insertBefore(first, element);
    while (between.firstChild) parent.insertBefore(between.firstChild, element);
    parent.insertBefore(second, element);
    parent.removeChild(element);
  }

  function register(name, handler) {
    window.setMessageCallback(name, function (messageName, args) {
      if (args && args.length > 0) handler(args);
      return true;
    });
  }

  function start() {
    if (typeof window.cefQuery !== "function" || typeof window.setMessageCallback !== "function") return;
    register("select", function (args) { select(args[0]); });
    register("combine", combine);
    register("split", split);
    window.cefQuery({
      request: "Message:GetPreviewContent",
      onSuccess: function (html) {
        if (html) content().innerHTML = html;
        if (waitingSelection !== null) {
          var id = waitingSelection;
          waitingSelection = null;
          select(id);
        }
      },
      onFailure: function () {}
    });
    document.addEventListener("dblclick", function (event) {
      var target = event.target;
      if (!target.id || target === content()) return;
      var offset = qeltPreview.characterAt(target.firstChild, event.clientX, event.clientY);
      window.cefQuery({
        request: "Message:SelectSentence " + target.id + ":" + offset,
        onSuccess: function () {
          scrollByLeast = true;
        },
        onFailure: function () {}
      });
    });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
