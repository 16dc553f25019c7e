-- html_escape: makes text safe to place in HTML.
--
--   local html = require("html_escape")
--   print("<p>" .. html.escape(request.query.q) .. "</p>")

local html = {}

local entities = {
    ["&"] = "&amp;",
    ["<"] = "&lt;",
    [">"] = "&gt;",
    ['"'] = "&quot;",
    ["'"] = "&#39;",
}

local names = {
    amp = "&",
    lt = "<",
    gt = ">",
    quot = '"',
    apos = "'",
    nbsp = "\194\160",
}

-- `text` with &, <, >, " and ' replaced by entities; nil gives "".
function html.escape(text)
    if text == nil then
        return ""
    end
    return (tostring(text):gsub("[&<>\"']", entities))
end

-- `text` with named and numeric entities replaced by their characters.
function html.unescape(text)
    text = text:gsub("&#[xX](%x+);", function(hex)
        return utf8.char(tonumber(hex, 16))
    end)
    text = text:gsub("&#(%d+);", function(decimal)
        return utf8.char(tonumber(decimal))
    end)
    return (text:gsub("&(%a+);", function(name)
        return names[name]
    end))
end

-- name="value" for an element's attribute, the value escaped.
function html.attribute(name, value)
    return name .. '="' .. html.escape(value) .. '"'
end

return html
