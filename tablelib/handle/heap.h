// The handle's memory: every block comes from the platform's allocator,
// so that the tests' allocation seams reach it, and a refusal is thrown as
// std::bad_alloc to the public call, which turns it into VPFH_NO_MEMORY.
// Containers free what they hold on every way out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform.h"

namespace vpf::handle {

// Throws std::bad_alloc when the platform refuses, or for a size beyond
// its 32 bits.
inline void *allocate_or_throw(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > size_t(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
    void *block = vpf::platform::allocate(int32_t(bytes));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

template <typename T>
struct heap_allocator {
    using value_type = T;
    heap_allocator() = default;
    template <typename U>
    heap_allocator(const heap_allocator<U> &) {}
    T *allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
        return static_cast<T *>(allocate_or_throw(n * sizeof(T)));
    }
    void deallocate(T *block, size_t) { std::free(block); }
    template <typename U>
    bool operator==(const heap_allocator<U> &) const {
        return true;
    }
};

template <typename T>
using heap_vector = std::vector<T, heap_allocator<T>>;
using heap_string = std::basic_string<char, std::char_traits<char>, heap_allocator<char>>;

// A block of bytes for decoded rows or file contents, aligned for a double
// (malloc's alignment), that grows only: its contents are not kept.
class byte_block {
public:
    byte_block() = default;
    ~byte_block() { std::free(bytes_); }
    byte_block(const byte_block &) = delete;
    byte_block &operator=(const byte_block &) = delete;

    unsigned char *data() const { return bytes_; }
    size_t capacity() const { return capacity_; }

    // Room for at least size bytes; throws std::bad_alloc, leaving the old
    // block, when there is no memory.
    void reserve(size_t size) {
        if (size <= capacity_) return;
        size_t grown = capacity_ < size / 2 ? size : capacity_ + capacity_ / 2;
        if (grown < size) grown = size;
        constexpr size_t most = size_t(std::numeric_limits<int32_t>::max());
        if (grown > most && size <= most) grown = most;
        auto *bytes = static_cast<unsigned char *>(allocate_or_throw(grown));
        std::free(bytes_);
        bytes_ = bytes;
        capacity_ = grown;
    }

private:
    unsigned char *bytes_ = nullptr;
    size_t capacity_ = 0;
};

// Bytes appended one run after another, for rows being encoded and values
// being built.  Grows as vector does, by copies of plain bytes (vector's
// insert would bring the standard library's customisation objects into a
// debug build's exports).
class byte_buffer {
public:
    byte_buffer() = default;
    ~byte_buffer() { std::free(bytes_); }
    byte_buffer(const byte_buffer &) = delete;
    byte_buffer &operator=(const byte_buffer &) = delete;
    byte_buffer(byte_buffer &&other) noexcept
        : bytes_(other.bytes_), size_(other.size_), capacity_(other.capacity_) {
        other.bytes_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }

    const unsigned char *data() const { return bytes_; }
    unsigned char *data() { return bytes_; }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }

    // Throws std::bad_alloc, leaving the bytes as they were.
    void append(const void *from, size_t size) {
        reserve(size_ + size);
        if (size > 0) std::memcpy(bytes_ + size_, from, size);
        size_ += size;
    }
    void push_back(unsigned char byte) { append(&byte, 1); }
    void assign(size_t size, unsigned char byte) {
        clear();
        reserve(size);
        if (size > 0) std::memset(bytes_, byte, size);
        size_ = size;
    }

private:
    void reserve(size_t size) {
        if (size <= capacity_) return;
        const size_t grown = std::max(size, capacity_ * 2);
        auto *bytes = static_cast<unsigned char *>(allocate_or_throw(grown));
        if (size_ > 0) std::memcpy(bytes, bytes_, size_);
        std::free(bytes_);
        bytes_ = bytes;
        capacity_ = grown;
    }

    unsigned char *bytes_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace vpf::handle
