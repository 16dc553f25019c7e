// Whether a downloaded package may be unpacked: published digest and size
// against the bytes, and which addresses are trusted without a digest.

#include "tarn/download_check.h"

#include "tarn/json.h"

#include <gtest/gtest.h>

namespace {

const char* const abc_sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Parses one entry's JSON text and turns it into the expectation under test. A parse failure marks
// the test failed and prints the text, without stopping it.
tarn::download_expectation expectation_of(const std::string& entry_text)
{
    tarn::json entry;
    EXPECT_TRUE(entry.parse(entry_text.data(), entry_text.size())) << entry_text;
    return tarn::download_expectation::of(entry);
}

TEST(download_check, digest_of_known_bytes)
{
    EXPECT_EQ(abc_sha256, tarn::sha256_hex("abc", 3));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", tarn::sha256_hex("", 0));
}

TEST(download_check, published_values_must_match_the_bytes)
{
    const std::string digest = abc_sha256;
    // An upper-case copy of the digest shows that the comparison ignores the case of hex letters.
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Each row pairs an entry with the marker its mismatch text must contain. An empty entry or
    // missing fields match, and a size given as a numeric string counts. A wrong, negative or
    // non-numeric size gives the first marker. A changed or non-hex digest gives the second.
    const struct {
        std::string entry;
        const char* mismatch; // a part of the description, "" for a match
    } cases[] = {
        {"{}", ""},
        {"{\"sha256\": \"" + digest + "\", \"size\": 3}", ""},
        {"{\"sha256\": \"" + upper + "\", \"size\": \"3\"}", ""},
        {"{\"size\": 3}", ""},
        {"{\"sha256\": \"" + digest + "\", \"size\": 4}", "大小不符"},
        {"{\"size\": 2}", "大小不符"},
        {"{\"size\": -3}", "大小不符"},
        {"{\"size\": \"three\"}", "大小不符"},
        {"{\"sha256\": \"" + digest.substr(1) + "0\", \"size\": 3}", "校验和"},
        {"{\"sha256\": \"not hex\"}", "校验和"},
    };
    for (const auto& c : cases) {
        // Checks the three bytes "abc" against each entry; an empty result means the bytes are
        // accepted.
        const std::string mismatch = tarn::download_mismatch("abc", 3, expectation_of(c.entry));
        // An empty marker demands an empty result. Otherwise the result only has to contain the
        // marker, so any wording around it is free.
        if (*c.mismatch == '\0')
            EXPECT_EQ("", mismatch) << c.entry;
        else
            EXPECT_NE(std::string::npos, mismatch.find(c.mismatch)) << c.entry << " -> " << mismatch;
    }
}

// Entries without a digest come over https or from this machine; an address
// that is none is no source, with or without a digest.
TEST(download_check, judges_the_source_of_an_entry_by_its_address_and_digest)
{
    using tarn::download_source;
    const tarn::download_expectation with_digest = expectation_of(std::string("{\"sha256\": \"") + abc_sha256 + "\"}");
    const tarn::download_expectation size_only = expectation_of("{\"size\": 3}");
    const struct {
        const char* url;
        download_source without_digest;
        download_source digested;
    } cases[] = {
        {"https://download.example/m.zip", download_source::allowed, download_source::allowed},
        {"http://127.0.0.1:8080/m.zip", download_source::allowed, download_source::allowed},
        {"http://127.8.9.10/m.zip", download_source::allowed, download_source::allowed},
        {"http://localhost:99/m.zip", download_source::allowed, download_source::allowed},
        {"http://download.example/m.zip", download_source::not_secure, download_source::allowed},
        {"http://128.0.0.1/m.zip", download_source::not_secure, download_source::allowed},
        {"http://127.0.0.1.example/m.zip", download_source::not_secure, download_source::allowed},
        {"file:///etc/passwd", download_source::no_address, download_source::no_address},
        {"", download_source::no_address, download_source::no_address},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.without_digest, tarn::judge_download_source(c.url, {})) << c.url;
        EXPECT_EQ(c.without_digest, tarn::judge_download_source(c.url, size_only)) << c.url;
        EXPECT_EQ(c.digested, tarn::judge_download_source(c.url, with_digest)) << c.url;
    }
}

} // namespace
