-- Never finishes its first run.
while true do end
