// The part that the preview pages which select a unit's text share: "select" marks the text
// between two element ids ("r1a:3~r1b:7"), and a double-click asks the program for the unit under
// the pointer. Offsets count characters (code points) of text and nested elements; a line break
// counts one. The build puts each page's own part after this one: it starts the page with how a
// double-click finds its element and offset.
var qeltPreview = (function () {
  "use strict";

  var scrollByLeast = false;

  function codePointLength(text) {
    var count = 0;
    for (var i = 0; i < text.length; i++) {
      var unit = text.charCodeAt(i);
      if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length) i++;
      count++;
    }
    return count;
  }

  // The UTF-16 index of the character `count` code points into the text.
  function unitIndex(text, count) {
    var i = 0;
    for (; i < text.length && count > 0; i++, count--) {
      var unit = text.charCodeAt(i);
      if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length) i++;
    }
    return i;
  }

  function nodeLength(node) {
    if (node.nodeType === Node.TEXT_NODE) return codePointLength(node.data);
    if (node.nodeName === "BR") return 1;
    return codePointLength(node.textContent);
  }

  // "c1c0:12" → the element's id and the offset (0 without one).
  function parsePosition(text) {
    var colon = text.indexOf(":");
    if (colon < 0) return { id: text, offset: 0 };
    return { id: text.substring(0, colon), offset: parseInt(text.substring(colon + 1), 10) || 0 };
  }

  // The DOM position of a character offset inside an element; a span is entered when the offset
  // falls inside it.
  function domPosition(element, offset) {
    var children = element.childNodes;
    for (var i = 0; i < children.length; i++) {
      var child = children[i];
      var length = nodeLength(child);
      if (offset < length) {
        if (child.nodeType === Node.TEXT_NODE) return { node: child, offset: unitIndex(child.data, offset) };
        if (child.nodeName === "BR") return { node: element, offset: i };
        return domPosition(child, offset);
      }
      offset -= length;
    }
    return { node: element, offset: children.length };
  }

  function select(range) {
    var parts = String(range).split("~");
    var start = parsePosition(parts[0]);
    var end = parsePosition(parts.length > 1 ? parts[1] : parts[0]);
    var startElement = document.getElementById(start.id);
    var endElement = document.getElementById(end.id);
    if (!startElement || !endElement) return;
    var from = domPosition(startElement, start.offset);
    var to = domPosition(endElement, end.offset);
    var selected = document.createRange();
    selected.setStart(from.node, from.offset);
    selected.setEnd(to.node, to.offset);
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(selected);
    if (scrollByLeast) {
      scrollByLeast = false;
      endElement.scrollIntoView({ block: "nearest", inline: "nearest" });
      startElement.scrollIntoView({ block: "nearest", inline: "nearest" });
    } else {
      startElement.scrollIntoView({ block: "center", inline: "center" });
    }
  }

  // Where a point lies against a character's box: -1 before it, 1 after it, 0 on it.
  function compare(rect, x, y) {
    if (y < rect.top) return -1;
    if (y >= rect.bottom) return 1;
    if (x < rect.left) return -1;
    if (x >= rect.right) return 1;
    return 0;
  }

  // The code-point offset of the character under the point in a text node; 0 when none is.
  function characterAt(node, x, y) {
    if (!node || node.nodeType !== Node.TEXT_NODE) return 0;
    var text = node.data;
    var range = document.createRange();
    var low = 0;
    var high = text.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      var next = middle + 1;
      var unit = text.charCodeAt(middle);
      if (unit >= 0xd800 && unit < 0xdc00 && next < text.length) next++;
      range.setStart(node, middle);
      range.setEnd(node, next);
      var rect = range.getBoundingClientRect();
      var side = compare(rect, x, y);
      if (side === 0) return codePointLength(text.substring(0, middle));
      if (side < 0) high = middle;
      else low = next;
    }
    return 0;
  }

  // Registers "select" and sends each double-click that `hitAt` (event → {id, offset}, or null)
  // places on an element.
  function start(hitAt) {
    if (typeof window.setMessageCallback === "function") {
      window.setMessageCallback("select", function (name, args) {
        if (args && args.length > 0) select(args[0]);
        return true;
      });
    }
    document.addEventListener("dblclick", function (event) {
      var hit = hitAt(event);
      if (!hit || !hit.id || typeof window.cefQuery !== "function") return;
      window.cefQuery({
        request: "Message:SelectSentence " + hit.id + ":" + hit.offset,
        onSuccess: function () {
          scrollByLeast = true;
        },
        onFailure: function () {}
      });
    });
  }

  return { characterAt: characterAt, nodeLength: nodeLength, start: start };
})();
