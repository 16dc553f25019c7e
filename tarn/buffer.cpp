/*
 * Holds bytes in calloc'd storage with a separate capacity and length; every append, copy and
 * resize goes through grow_to, which allocates the new block, copies the used bytes across and
 * swaps it in.
 */
#include "tarn/buffer.h"

#include "tarn/error.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tarn {

buffer::buffer(std::uint64_t capacity)
{
    if (capacity > 0)
        grow_to(capacity);
}

buffer::buffer(const std::string& text) : buffer(text.size())
{
    append(text);
}

// The copy gets the source's capacity, not just its length, so later appends reallocate no sooner
// than they would in the source.
buffer::buffer(const buffer& other) : buffer(other.capacity_)
{
    append(other.data(), other.length_);
}

buffer::buffer(buffer&& other) noexcept
    : data_(std::move(other.data_)), capacity_(other.capacity_), length_(other.length_)
{
    // Moved-from buffers are left empty, with null data and capacity 0, and may be reused.
    other.capacity_ = 0;
    other.length_ = 0;
}

// Copy assignment keeps the existing storage and grows it only when the source's length does not
// fit.
buffer& buffer::operator=(const buffer& other)
{
    if (this == &other)
        return *this;
    clear();
    append(other.data(), other.length_);
    return *this;
}

buffer& buffer::operator=(buffer&& other) noexcept
{
    if (this != &other) {
        data_ = std::move(other.data_);
        capacity_ = other.capacity_;
        length_ = other.length_;
        other.capacity_ = 0;
        other.length_ = 0;
    }
    return *this;
}

void buffer::release::operator()(char* p) const
{
    std::free(p);
}

void buffer::grow_to(std::uint64_t capacity)
{
    // calloc zeroes the block, so the bytes past the copied length are zero.
    std::unique_ptr<char, release> grown(static_cast<char*>(std::calloc(capacity, 1)));
    if (!grown)
        throw std::bad_alloc();
    if (data_ && length_ > 0)
        std::memcpy(grown.get(), data_.get(), length_);
    data_ = std::move(grown);
    capacity_ = capacity;
}

void buffer::append(const void* bytes, std::uint64_t count)
{
    if (count == 0)
        return;
    // Doubling the needed size: at length 10 and capacity 12, appending 5 grows the storage to 30.
    if (length_ + count > capacity_)
        grow_to(2 * (length_ + count));
    std::memcpy(data_.get() + length_, bytes, count);
    length_ += count;
}

void buffer::append(const std::string& text)
{
    append(text.data(), text.size());
}

void buffer::append(const buffer& other)
{
    // Growing frees the old block that other.data() points into, so the bytes are copied out
    // before anything grows.
    if (this == &other) {
        // Appending a buffer to itself: copy first, the storage may move.
        const std::string copy = other.to_string();
        append(copy);
        return;
    }
    append(other.data(), other.length_);
}

void buffer::clear()
{
    if (data_)
        std::memset(data_.get(), 0, capacity_);
    length_ = 0;
}

void buffer::resize(std::uint64_t n)
{
    if (n == 0)
        throw exception("resize length <= 0,length:" + std::to_string(n));
    // Bytes between the old length and n are whatever the capacity held: zeros from calloc or
    // clear, or earlier data.
    if (n > capacity_)
        grow_to(n);
    length_ = n;
}

std::string buffer::to_string() const
{
    if (!data_ || length_ == 0)
        return {};
    return std::string(data_.get(), length_);
}

} // namespace tarn
