// The Word and PowerPoint pages: a double-click counts on a run, an element with an id.
qeltPreview.start(function (event) {
  var target = event.target;
  if (!target.id) return null;
  return { id: target.id, offset: qeltPreview.characterAt(target.firstChild, event.clientX, event.clientY) };
});
