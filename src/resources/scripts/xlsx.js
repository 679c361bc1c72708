// The workbook page: a double-click counts on a cell with an id or on a child of one; on a child
// the offset adds the characters of the children before it.
qeltPreview.start(function (event) {
  var target = event.target;
  if (target.id) {
    return { id: target.id, offset: qeltPreview.characterAt(target.firstChild, event.clientX, event.clientY) };
  }
  var parent = target.parentElement;
  if (!parent || !parent.id) return null;
  var offset = 0;
  for (var node = parent.firstChild; node && node !== target; node = node.nextSibling) {
    offset += qeltPreview.nodeLength(node);
  }
  var text = target.nodeType === Node.TEXT_NODE ? target : target.firstChild;
  return { id: parent.id, offset: offset + qeltPreview.characterAt(text, event.clientX, event.clientY) };
});
