-- An engine that translates lists: up to 4 texts of at most 50 bytes, 120 bytes in all, and
-- single texts up to 200 bytes. "fail" anywhere in a request makes the service refuse it.
local options = {
  batch_translate_mode = 1,
  max_batch_item = 4,
  max_batch_item_length = 50,
  max_batch_length = 120,
  max_request_length = 200,
}

function get_parameter(name)
  return options[name]
end

function translate(text, source, target)
  if text:find("fail") then return nil, "refused: " .. text end
  return source .. ">" .. target .. ":" .. text
end

function batch_translate(texts, source, target)
  local out = {}
  for i, text in ipairs(texts) do
    if text:find("fail") then return nil, "refused batch at " .. i end
    out[i] = source .. ">" .. target .. ":" .. text
  end
  return out
end
