-- An engine-choice script: three engines; "alpha" and "local" serve English to Chinese,
-- "beta" serves every direction.
function get_engine_list(version)
  if version ~= 0x20250502 then return "[]" end
  return [[
[
  {"alpha": {"name": "Alpha", "param": [{"app_key": ""}, {"secret_key": ""}, {"proxy_server": ""}, {"QPS": 5}]}},
  {"beta": {"name": "Beta", "param": [{"token": "preset"}, {"ratio": 1.5}, {"proxy_server": ""}]}},
  {"local": {"name": "Local", "param": [{"path": ""}]}}
]
]]
end

function get_engine(flag, source, target)
  if flag ~= 256 then return nil end
  if source == "en" and target == "zh" then return "$alpha$beta$" end
  return "$beta$"
end
