-- An engine for a signed HTTPS service: the query carries the HMAC-SHA256 of the text under the
-- user's secret key; the service answers JSON, with "error" when it refuses.
local secret = ""
local host = ""

function set_parameter(name, value)
  if name == "secret_key" then secret = value end
  if name == "host" then host = value end
end

function translate(text, source, target)
  local url = host .. "/translate?q=" .. encode_url(text) .. "&from=" .. source .. "&to=" .. target ..
              "&sign=" .. hmac_sha256(secret, text)
  local body, problem = https_get(url)
  if not body then return nil, problem end
  local reply = json_decode(body)
  if reply.error then return nil, reply.error end
  return reply.result
end
