#pragma once
// JSON document tree over cJSON. Members are kept in byte-wise name order;
// of duplicate names in parsed text the first wins.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarn {

class json {
public:
    json() = default;
    explicit json(const std::string& text);
    json(const json& other);
    json& operator=(const json& other);
    json(json&&) noexcept = default;
    json& operator=(json&&) noexcept = default;
    ~json() = default;

    // Replaces the content; false (and an empty node) for text cJSON rejects.
    bool parse(const char* bytes, std::size_t length);

    // Sets the object flag; inserts an empty member when missing.
    json& operator[](const std::string& name);
    json& operator[](const char* name) { return (*this)[std::string(name)]; }
    // Sets the array flag; throws tarn::exception past the end.
    json& operator[](std::size_t index);
    // A literal 0 would otherwise be ambiguous with the name forms.
    json& operator[](int index) { return (*this)[static_cast<std::size_t>(index)]; }

    std::size_t size() const;
    std::string as_string() const;
    int as_int() const;
    bool as_bool() const;
    bool has(const std::string& name) const;

    // The node printed as JSON (indented when formatted); empty for a node
    // that holds nothing.
    const std::string& to_text(bool formatted);

    void set_string(const std::string& value);
    void set_string_array(const std::vector<std::string>& values);
    void clear();

    const std::string& key() const { return key_; }
    bool is_null() const { return is_null_; }
    bool is_array() const { return is_array_; }
    bool is_object() const { return is_object_; }
    bool is_string() const { return is_string_; }
    bool is_number() const { return is_number_; }
    bool is_bool() const { return is_bool_; }
    const std::vector<std::unique_ptr<json>>& elements() const { return elements_; }
    const std::map<std::string, std::unique_ptr<json>>& members() const { return members_; }

private:
    std::map<std::string, std::unique_ptr<json>> members_;
    std::vector<std::unique_ptr<json>> elements_;
    std::string key_;
    std::string string_value_;
    double number_value_ = 0;
    bool bool_value_ = false;
    bool is_bool_ = false;
    bool is_array_ = false;
    bool is_object_ = false;
    bool is_string_ = false;
    bool is_number_ = false;
    bool is_null_ = false;
    std::string text_;

    friend struct json_convert;
};

// The allocator cJSON uses; warns on standard output for a single request
// above 10485760 bytes. Exposed for tests.
void* json_malloc(std::size_t size);

} // namespace tarn
