-- greet: greets a visitor in the language the browser asks for.
--
--   local greet = require("greet")
--   local lang = greet.language(request.headers["accept-language"])
--   print(greet.hello(greet.remember(request.query.name), lang))

local greet = {}

local phrases = {
    zh = "你好",
    en = "Hello",
    fr = "Bonjour",
    de = "Hallo",
    es = "Hola",
    it = "Ciao",
    ja = "こんにちは",
    ko = "안녕하세요",
    ru = "Здравствуйте",
}

-- The greeting word for a two-letter language code; English when unknown.
function greet.phrase(lang)
    return phrases[lang] or phrases.en
end

-- The best known language of an Accept-Language value such as
-- "fr-CH, fr;q=0.9, en;q=0.8": the known one with the highest weight.
function greet.language(accept_language)
    local best, best_weight = "en", -1
    for item in string.gmatch(accept_language or "", "[^,]+") do
        local tag = item:match("^%s*(%a%a)")
        local weight = tonumber(item:match(";%s*q=([%d.]+)")) or 1
        if tag then
            tag = tag:lower()
            if phrases[tag] and weight > best_weight then
                best, best_weight = tag, weight
            end
        end
    end
    return best
end

-- "Hello, name!" in the given language; "world" when no name is given.
function greet.hello(name, lang)
    if name == nil or name == "" then
        name = "world"
    end
    return greet.phrase(lang) .. ", " .. tostring(name) .. "!"
end

-- The visitor's name: `name` when given (kept in the visitor's session for
-- the next visits), else the one the session kept, else nil.
function greet.remember(name)
    if name ~= nil and name ~= "" then
        session.set("greet_name", name)
        return name
    end
    return session.get("greet_name")
end

-- Every language code greet knows, sorted.
function greet.languages()
    local codes = {}
    for code in pairs(phrases) do
        codes[#codes + 1] = code
    end
    table.sort(codes)
    return codes
end

return greet
