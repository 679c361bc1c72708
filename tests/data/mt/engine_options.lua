-- An engine whose options come from the table OPTIONS, which each test case puts in front of
-- this text.
function get_parameter(name)
  return OPTIONS[name]
end

function translate(text, source, target)
  return text
end
