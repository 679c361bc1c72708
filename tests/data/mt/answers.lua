-- An engine whose answer depends on the text it is asked to translate, so one script covers
-- every shape of result the host must handle.
local last_set = "none"

function set_parameter(name, value)
  last_set = name .. "=" .. value
end

function get_parameter(name)
  if name == "last_set" then return last_set end
  if name == "fraction" then return 1.5 end
  if name == "big" then return 3000000000 end
  if name == "float_integer" then return 7.0 end
  if name == "two" then return 1, 2 end
  return nil
end

function translate(text, source, target)
  if text == "message" then return nil, "service says no" end
  if text == "empty message" then return nil, "" end
  if text == "number" then return 42 end
  if text == "raise" then error("boom") end
  if text == "nothing" then return end
  if text == "number message" then return nil, 5 end
  if text == "languages" then return tostring(source) .. ">" .. tostring(target) .. ":" .. (math.type(source) or type(source)) end
  return "[" .. text .. "]"
end

function batch_translate(texts, source, target)
  local first = texts[1]
  if first == "short" then return { "a" } end
  if first == "number" then return { "a", 2 } end
  if first == "message" then return nil, "batch refused" end
  if first == "raise" then error("batch boom") end
  if first == "measured" then
    return setmetatable({}, {
      __len = function() return #texts end,
      __index = function(_, i) return "m" .. i end,
    })
  end
  if first == "bad length" then return setmetatable({}, { __len = function() return "two" end }) end
  local out = {}
  for i, text in ipairs(texts) do out[i] = string.upper(text) end
  return out
end
