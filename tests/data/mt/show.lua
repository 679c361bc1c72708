-- Writes a script value as text, tables with their keys in sorted order, so tests compare one
-- line: show({2, x = "a"}) is {1=2,x="a"}; floats keep a ".0" or their fraction.
local function key_text(k)
  if type(k) == "string" then return k end
  return tostring(k)
end

function show(v)
  local kind = type(v)
  if kind == "string" then return string.format("%q", v) end
  if kind ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return key_text(a) < key_text(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = key_text(k) .. "=" .. show(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end

function hex(bytes)
  return (bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

function unhex(text)
  return (text:gsub("..", function(x) return string.char(tonumber(x, 16)) end))
end
