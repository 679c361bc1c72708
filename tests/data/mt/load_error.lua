function translate(text) return text end
error("refuses to load")
