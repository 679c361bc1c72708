function translate(text return text end
