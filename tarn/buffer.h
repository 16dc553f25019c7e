#pragma once
// Growable byte array carrying whole files and HTTP bodies. Appends grow the
// storage to twice the needed size, so a streamed body reallocates a
// logarithmic number of times; resize grows to exactly what is asked.

#include <cstdint>
#include <memory>
#include <string>

namespace tarn {

class buffer {
public:
    // Zero-filled storage of `capacity` bytes (none for 0), length 0.
    explicit buffer(std::uint64_t capacity = 0);
    // Storage of exactly the text's length, holding the text.
    explicit buffer(const std::string& text);

    buffer(const buffer& other);
    buffer(buffer&& other) noexcept;
    buffer& operator=(const buffer& other);
    buffer& operator=(buffer&& other) noexcept;
    ~buffer() = default;

    void append(const void* bytes, std::uint64_t count);
    void append(const std::string& text);
    void append(const buffer& other);

    // Zero-fills the whole capacity; length becomes 0, storage stays.
    void clear();
    // Length becomes n; throws tarn::exception for n == 0.
    void resize(std::uint64_t n);

    std::string to_string() const;

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::uint64_t length() const { return length_; }
    std::uint64_t capacity() const { return capacity_; }

private:
    void grow_to(std::uint64_t capacity);

    struct release {
        void operator()(char* p) const;
    };
    // calloc'd: large blocks come zeroed from the kernel without a second
    // pass over them, which a big download's storage would otherwise pay.
    std::unique_ptr<char, release> data_;
    std::uint64_t capacity_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace tarn
