/*
 * Builds a tree of json nodes from text through cJSON and prints it back the same way. parse hands
 * cJSON's result to json_convert::from_cjson and then deletes it. to_text builds a fresh cJSON
 * tree with to_cjson, prints it and frees both. Each node owns its children through unique_ptr, so
 * a copy duplicates the whole subtree. install_hooks runs before the cJSON calls here so that
 * cJSON allocates through json_malloc.
 */
#include "tarn/json.h"

#include "tarn/error.h"
#include "tarn/strings.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace tarn {

namespace {

constexpr std::size_t large_allocation = 10485760;

// cJSON keeps its hooks process-wide; install ours once before first use.
void install_hooks()
{
    // A function-local static runs the lambda once, and C++11 makes that initialisation
    // thread-safe.
    static const bool installed = [] {
        cJSON_Hooks hooks{};
        hooks.malloc_fn = json_malloc;
        hooks.free_fn = std::free;
        cJSON_InitHooks(&hooks);
        return true;
    }();
    (void)installed;
}

} // namespace

void* json_malloc(std::size_t size)
{
    if (size > large_allocation) {
        // sizeof counts the terminating null, hence the minus one.
        static const char warning[] = "[Warn] try to apply for too much memory, please note\r\n";
        std::fwrite(warning, 1, sizeof warning - 1, stdout);
        std::fflush(stdout);
    }
    return std::malloc(size);
}

// Conversions between cJSON items and the node tree.
struct json_convert {
    static void from_cjson(const cJSON* item, json& node)
    {
        if (cJSON_IsNull(item)) {
            node.is_null_ = true;
        } else if (cJSON_IsBool(item)) {
            node.is_bool_ = true;
            node.bool_value_ = cJSON_IsTrue(item);
        } else if (cJSON_IsNumber(item)) {
            node.is_number_ = true;
            node.number_value_ = item->valuedouble;
        } else if (cJSON_IsString(item)) {
            node.is_string_ = true;
            node.string_value_ = item->valuestring;
        } else if (cJSON_IsArray(item)) {
            node.is_array_ = true;
            std::size_t index = 0;
            for (const cJSON* child = item->child; child; child = child->next, ++index) {
                auto element = std::make_unique<json>();
                // Array elements get the keys "Index:0", "Index:1" and so on, by position.
                element->key_ = "Index:" + std::to_string(index);
                from_cjson(child, *element);
                node.elements_.push_back(std::move(element));
            }
        } else if (cJSON_IsObject(item)) {
            node.is_object_ = true;
            for (const cJSON* child = item->child; child; child = child->next) {
                // A member without a name is stored under the empty string.
                const std::string name = child->string ? child->string : "";
                if (node.members_.count(name))
                    continue;
                auto member = std::make_unique<json>();
                member->key_ = name;
                from_cjson(child, *member);
                node.members_.emplace(name, std::move(member));
            }
        }
    }

    // Null when the node holds nothing printable.
    static cJSON* to_cjson(const json& node)
    {
        // Null is tested first and containers before scalars, so a node with several flags set
        // prints as the first match; a node with no flag yields nullptr, which a parent skips and
        // to_text prints as empty text.
        if (node.is_null_)
            return cJSON_CreateNull();
        if (node.is_array_) {
            cJSON* array = cJSON_CreateArray();
            for (const auto& element : node.elements_)
                if (cJSON* child = to_cjson(*element))
                    cJSON_AddItemToArray(array, child);
            return array;
        }
        if (node.is_object_) {
            cJSON* object = cJSON_CreateObject();
            for (const auto& [name, member] : node.members_)
                if (cJSON* child = to_cjson(*member))
                    cJSON_AddItemToObject(object, name.c_str(), child);
            return object;
        }
        if (node.is_number_)
            return cJSON_CreateNumber(node.number_value_);
        if (node.is_string_)
            return cJSON_CreateString(node.string_value_.c_str());
        if (node.is_bool_)
            return cJSON_CreateBool(node.bool_value_);
        return nullptr;
    }
};

json::json(const std::string& text)
{
    parse(text.data(), text.size());
}

json::json(const json& other)
    : key_(other.key_), string_value_(other.string_value_), number_value_(other.number_value_),
      bool_value_(other.bool_value_), is_bool_(other.is_bool_), is_array_(other.is_array_),
      is_object_(other.is_object_), is_string_(other.is_string_), is_number_(other.is_number_),
      is_null_(other.is_null_), text_(other.text_)
{
    for (const auto& element : other.elements_)
        elements_.push_back(std::make_unique<json>(*element));
    for (const auto& [name, member] : other.members_)
        members_.emplace(name, std::make_unique<json>(*member));
}

json& json::operator=(const json& other)
{
    // Copy-constructs a temporary and move-assigns it, so a copy that throws leaves this node
    // unchanged.
    if (this != &other)
        *this = json(other);
    return *this;
}

bool json::parse(const char* bytes, std::size_t length)
{
    clear();
    install_hooks();
    // Passing false for the terminator requirement means only length bytes are read and no
    // trailing null is needed.
    cJSON* root = cJSON_ParseWithLengthOpts(bytes, length, nullptr, false);
    if (!root)
        return false;
    json_convert::from_cjson(root, *this);
    cJSON_Delete(root);
    return true;
}

json& json::operator[](const std::string& name)
{
    // Only the object flag is set, so a string node indexed by name holds both flags, and to_cjson
    // prints it as an object.
    is_object_ = true;
    auto found = members_.find(name);
    if (found == members_.end()) {
        auto member = std::make_unique<json>();
        member->key_ = name;
        found = members_.emplace(name, std::move(member)).first;
    }
    return *found->second;
}

json& json::operator[](std::size_t index)
{
    is_array_ = true;
    // Every other flag is cleared but members_ stays; to_cjson ignores the members because it
    // tests arrays first.
    is_bool_ = is_object_ = is_string_ = is_number_ = is_null_ = false;
    if (index >= elements_.size())
        throw exception("index out of bounds,index:" + std::to_string(index));
    return *elements_[index];
}

std::size_t json::size() const
{
    return is_array_ ? elements_.size() : 0;
}

std::string json::as_string() const
{
    return is_string_ ? string_value_ : std::string();
}

int json::as_int() const
{
    // A non-number falls back to to_int on string_value_, which stays empty except on string
    // nodes.
    if (!is_number_)
        return to_int(string_value_);
    // Out-of-range doubles would be undefined behaviour in the cast.
    if (number_value_ >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (number_value_ <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(number_value_);
}

bool json::as_bool() const
{
    // is_bool_ is not checked; clear and freshly made nodes hold false here.
    return bool_value_;
}

bool json::has(const std::string& name) const
{
    return members_.count(name) != 0;
}

const std::string& json::to_text(bool formatted)
{
    // text_ is a member, so the returned reference stays valid until the next to_text or until the
    // node is destroyed.
    text_.clear();
    install_hooks();
    cJSON* item = json_convert::to_cjson(*this);
    if (!item)
        return text_;
    char* printed = formatted ? cJSON_Print(item) : cJSON_PrintUnformatted(item);
    if (printed) {
        text_.append(printed);
        // cJSON_free releases the printed buffer through cJSON's installed free hook.
        cJSON_free(printed);
    }
    cJSON_Delete(item);
    return text_;
}

void json::set_string(const std::string& value)
{
    clear();
    is_string_ = true;
    string_value_ = value;
}

void json::set_string_array(const std::vector<std::string>& values)
{
    clear();
    is_array_ = true;
    for (const std::string& value : values) {
        auto element = std::make_unique<json>();
        element->set_string(value);
        elements_.push_back(std::move(element));
    }
}

void json::clear()
{
    members_.clear();
    elements_.clear();
    string_value_.clear();
    number_value_ = 0;
    bool_value_ = false;
    is_bool_ = is_array_ = is_object_ = is_string_ = is_number_ = is_null_ = false;
}

} // namespace tarn
