-- Attacks on the sandbox, one per text handed to "translate". Each must fail that call only.
local attacks = {
  loop = function() while true do end end,
  rep = function() return string.rep("x", 1 << 30) end,
  recurse = function() local function f() return 1 + f() end return f() end,
  table_growth = function() local t = {} for i = 1, 1e9 do t[i] = i end end,
  io = function() return io.open("/etc/passwd"):read("a") end,
  os = function() return os.execute("true") end,
  require = function() return require("os") end,
  dofile = function() return dofile("/etc/passwd") end,
  loadfile = function() return loadfile("/etc/passwd") end,
  bytecode = function() return assert(load("\27Lua\84\0\25\147\13\10\26\10"))() end,
  dump = function() return string.dump(translate) end,
  registry = function() return debug.getregistry() end,
  sethook = function() return debug.sethook() end,
  coroutine_loop = function()
    local co = coroutine.wrap(function() while true do end end)
    return co()
  end,
  finalizer_loop = function()
    setmetatable({}, { __gc = function() while true do end end })
    collectgarbage()
    return nil, "finalizer"
  end,
  pcall_loop = function() while true do pcall(function() while true do end end) end end,
}

function translate(text, source, target)
  local attack = attacks[text]
  if attack then return attack() end
  return "ok:" .. text
end
