# Makes each preview page's script: the shared selection part followed by the page's own part.
# Run by the archive step with SCRIPTS (the scripts folder) and OUT (the archive's preview folder).
file(READ "${SCRIPTS}/preview_selection.js" shared)
foreach(kind docx xlsx)
  file(READ "${SCRIPTS}/${kind}.js" own)
  file(WRITE "${OUT}/${kind}.js" "${shared}${own}")
endforeach()
# Slides find their runs as Word pages do, by the id on the run's element.
file(READ "${SCRIPTS}/docx.js" own)
file(WRITE "${OUT}/pptx.js" "${shared}${own}")
