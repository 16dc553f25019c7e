#include "tarn/json.h"

#include "tarn/error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string compact(const std::string& text)
{
    tarn::json node(text);
    return node.to_text(false);
}

TEST(json, duplicate_member_keeps_first_value)
{
    tarn::json node(R"({"a": 1, "a": 2, "b": "x", "b": "y"})");
    EXPECT_EQ(node["a"].as_int(), 1);
    EXPECT_EQ(node["b"].as_string(), "x");
    EXPECT_EQ(node.to_text(false), R"({"a":1,"b":"x"})");
}

TEST(json, members_print_in_name_order_and_elements_keep_order)
{
    EXPECT_EQ(compact(R"({"z": [3, 1, 2], "B": true, "a": null, "b": "s"})"),
              R"({"B":true,"a":null,"b":"s","z":[3,1,2]})");
}

TEST(json, parsed_elements_carry_index_keys_and_members_their_names)
{
    tarn::json node(R"({"list": ["x", {"k": 1}, 7]})");
    tarn::json& list = node["list"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.key(), "list");
    EXPECT_EQ(list[0].key(), "Index:0");
    EXPECT_EQ(list[1].key(), "Index:1");
    EXPECT_EQ(list[2].key(), "Index:2");
    EXPECT_EQ(list[1]["k"].key(), "k");
    EXPECT_TRUE(node.key().empty());
}

TEST(json, name_access_on_array_sets_object_flag_but_prints_array)
{
    tarn::json node("[1, 2]");
    node["x"];
    EXPECT_TRUE(node.is_object());
    EXPECT_TRUE(node.is_array());
    EXPECT_EQ(node.size(), 2u);
    EXPECT_EQ(node.to_text(false), "[1,2]");
}

TEST(json, index_access_makes_node_an_array_only)
{
    tarn::json node(R"({"a": 1})");
    EXPECT_THROW(node[0], tarn::exception);
    EXPECT_TRUE(node.is_array());
    EXPECT_FALSE(node.is_object());
    EXPECT_EQ(node.to_text(false), "[]");
}

TEST(json, index_past_end_throws_with_index)
{
    tarn::json node("[10, 20]");
    EXPECT_EQ(node[1].as_int(), 20);
    try {
        node[2];
        FAIL() << "no exception";
    } catch (const tarn::exception& e) {
        EXPECT_STREQ(e.what(), "index out of bounds,index:2");
    }
}

TEST(json, as_int_truncates_numbers_and_reads_strings)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"3.9", 3}, {"-3.9", -3}, {"\"12\"", 12}, {"\"abc\"", 0}, {"true", 0}, {"1e300", 2147483647},
    };
    for (const auto& c : cases) {
        tarn::json node(c.text);
        EXPECT_EQ(node.as_int(), c.expected) << c.text;
    }
}

TEST(json, as_string_and_as_bool_read_their_kinds_only)
{
    tarn::json node(R"({"s": "héllo", "n": 5, "t": true, "f": false})");
    EXPECT_EQ(node["s"].as_string(), "héllo");
    EXPECT_EQ(node["n"].as_string(), "");
    EXPECT_TRUE(node["t"].as_bool());
    EXPECT_FALSE(node["f"].as_bool());
    EXPECT_TRUE(node["t"].is_bool());
}

TEST(json, byte_order_mark_is_skipped)
{
    const std::string text = R"({"b": [1], "a": "x"})";
    tarn::json with_bom("\xEF\xBB\xBF" + text);
    tarn::json plain(text);
    EXPECT_TRUE(with_bom.is_object());
    EXPECT_EQ(with_bom.to_text(false), plain.to_text(false));
    EXPECT_EQ(with_bom.to_text(false), R"({"a":"x","b":[1]})");
}

TEST(json, parse_is_bounded_by_length)
{
    const std::string text = R"({"a": 1})";
    tarn::json node;
    EXPECT_FALSE(node.parse(text.data(), 4));
    EXPECT_TRUE(node.parse(text.data(), text.size()));
    EXPECT_EQ(node["a"].as_int(), 1);
    const std::string trailing = R"([1]garbage)";
    EXPECT_TRUE(node.parse(trailing.data(), trailing.size()));
    EXPECT_EQ(node.to_text(false), "[1]");
}

TEST(json, text_that_is_not_json_gives_an_empty_node)
{
    tarn::json node(R"({"a": 1})");
    const std::string bad = "{not json";
    EXPECT_FALSE(node.parse(bad.data(), bad.size()));
    EXPECT_FALSE(node.is_object());
    EXPECT_EQ(node.to_text(false), "");

    tarn::json built("not json");
    EXPECT_EQ(built["windows"]["version"].as_string(), "");
    EXPECT_EQ(built["windows"].size(), 0u);
}

TEST(json, parse_replaces_earlier_content)
{
    tarn::json node(R"("text")");
    const std::string number = "42";
    ASSERT_TRUE(node.parse(number.data(), number.size()));
    EXPECT_EQ(node.as_string(), "");
    EXPECT_EQ(node.as_int(), 42);
    EXPECT_EQ(node.to_text(false), "42");
}

TEST(json, has_answers_without_inserting)
{
    tarn::json node(R"({"a": 1})");
    EXPECT_TRUE(node.has("a"));
    EXPECT_FALSE(node.has("A"));
    EXPECT_FALSE(node.has("b"));
    EXPECT_EQ(node.members().size(), 1u);
}

TEST(json, name_lookup_is_case_sensitive)
{
    tarn::json node(R"({"Version": "1", "version": "2"})");
    EXPECT_EQ(node["version"].as_string(), "2");
    EXPECT_EQ(node["Version"].as_string(), "1");
}

TEST(json, name_access_inserts_empty_member_that_prints_nothing)
{
    tarn::json node;
    node["missing"];
    EXPECT_TRUE(node.has("missing"));
    EXPECT_EQ(node["missing"].key(), "missing");
    EXPECT_EQ(node.to_text(false), "{}");
}

TEST(json, built_document_prints_formatted_and_compact)
{
    tarn::json node;
    node["name"].set_string("site");
    node["paths"].set_string_array({"/b", "/a"});
    EXPECT_TRUE(node["paths"][0].key().empty());
    EXPECT_EQ(node.to_text(false), R"({"name":"site","paths":["/b","/a"]})");
    const std::string formatted = node.to_text(true);
    EXPECT_NE(formatted.find('\n'), std::string::npos);
    EXPECT_EQ(tarn::json(formatted).to_text(false), R"({"name":"site","paths":["/b","/a"]})");
}

TEST(json, set_string_replaces_children)
{
    tarn::json node(R"({"a": [1, 2]})");
    node.set_string("x");
    EXPECT_TRUE(node.members().empty());
    EXPECT_EQ(node.to_text(false), R"("x")");
}

TEST(json, clear_empties_node)
{
    tarn::json node(R"({"a": [1]})");
    node.clear();
    EXPECT_TRUE(node.members().empty());
    EXPECT_FALSE(node.is_object());
    EXPECT_EQ(node.to_text(false), "");
}

TEST(json, copy_is_deep)
{
    tarn::json original(R"({"a": {"b": "x"}, "l": [1]})");
    original.to_text(false);
    tarn::json copy(original);
    copy["a"]["b"].set_string("changed");
    copy["l"].set_string_array({});
    EXPECT_EQ(original["a"]["b"].as_string(), "x");
    EXPECT_EQ(original.to_text(false), R"({"a":{"b":"x"},"l":[1]})");
    tarn::json assigned;
    assigned = original;
    EXPECT_EQ(assigned.to_text(false), original.to_text(false));
}

TEST(json_malloc, warns_only_above_ten_mebibytes)
{
    const std::size_t sizes[] = {10485760, 10485761};
    const char* expected[] = {"", "[Warn] try to apply for too much memory, please note\r\n"};
    for (int i = 0; i < 2; ++i) {
        testing::internal::CaptureStdout();
        void* block = tarn::json_malloc(sizes[i]);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(block, nullptr);
        std::free(block);
        EXPECT_EQ(out, expected[i]) << sizes[i];
    }
}

TEST(json_malloc, large_document_goes_through_the_hook)
{
    const std::string big = "\"" + std::string(10485761, 'x') + "\"";
    testing::internal::CaptureStdout();
    tarn::json node(big);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(node.as_string().size(), 10485761u);
    EXPECT_NE(out.find("[Warn] try to apply for too much memory, please note\r\n"), std::string::npos);
}

} // namespace
