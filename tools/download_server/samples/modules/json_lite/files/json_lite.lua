-- json_lite: turns Lua values into JSON text.
--
--   local json = require("json_lite")
--   response.headers["Content-Type"] = "application/json"
--   response.write(json.encode({ ok = true, items = { 1, 2, 3 } }))
--
-- Tables whose keys are 1..n are arrays, other tables objects (their keys
-- sorted, so the output is stable); json.null stands for JSON null inside
-- tables, where nil cannot be stored.

local json = {}

json.null = setmetatable({}, { __tostring = function() return "null" end })

local escapes = {
    ['"'] = '\\"', ["\\"] = "\\\\", ["\b"] = "\\b", ["\f"] = "\\f",
    ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t",
}

local function encode_string(text)
    return '"' .. text:gsub('[%c"\\]', function(c)
        return escapes[c] or string.format("\\u%04x", c:byte())
    end) .. '"'
end

local function is_array(value)
    local count = 0
    for key in pairs(value) do
        if math.type(key) ~= "integer" or key < 1 then
            return false
        end
        count = count + 1
    end
    for i = 1, count do
        if value[i] == nil then
            return false
        end
    end
    return true
end

local encode

local function encode_table(value, seen)
    if seen[value] then
        error("json_lite: cannot encode a table that contains itself")
    end
    seen[value] = true
    local parts = {}
    if next(value) ~= nil and is_array(value) then
        for i = 1, #value do
            parts[i] = encode(value[i], seen)
        end
        seen[value] = nil
        return "[" .. table.concat(parts, ",") .. "]"
    end
    local keys = {}
    for key in pairs(value) do
        keys[#keys + 1] = tostring(key)
    end
    table.sort(keys)
    for i, key in ipairs(keys) do
        local item = value[key]
        if item == nil then
            item = value[tonumber(key)]
        end
        parts[i] = encode_string(key) .. ":" .. encode(item, seen)
    end
    seen[value] = nil
    return "{" .. table.concat(parts, ",") .. "}"
end

encode = function(value, seen)
    local kind = type(value)
    if value == nil or value == json.null then
        return "null"
    elseif kind == "boolean" then
        return tostring(value)
    elseif kind == "number" then
        if value ~= value or value == math.huge or value == -math.huge then
            error("json_lite: cannot encode " .. tostring(value))
        end
        if math.type(value) == "integer" then
            return tostring(value)
        end
        return string.format("%.14g", value)
    elseif kind == "string" then
        return encode_string(value)
    elseif kind == "table" then
        return encode_table(value, seen)
    end
    error("json_lite: cannot encode a value of type " .. kind)
end

-- The JSON text of `value`.
function json.encode(value)
    return encode(value, {})
end

return json
