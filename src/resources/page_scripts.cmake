# Makes each preview page's script: the shared selection part followed by the page's own part.
# Run by the archive step with SCRIPTS (the scripts folder) and OUT (the archive's preview folder).
file(READ "${SCRIPTS}/preview_selection.js" shared)
# The text page uses the shared part's character finder only, with a part of its own.
foreach(kind docx xlsx txt)
  file(READ "${SCRIPTS}/${kind}.js" own)
  file(WRITE "${OUT}/${kind}.js" "${shared}${own}")
endforeach()
# Slides find their runs as Word pages do, by the id on the run's element.
file(READ "${SCRIPTS}/docx.js" own)
file(WRITE "${OUT}/pptx.js" "${shared}${own}")
