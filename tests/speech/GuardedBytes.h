#pragma once
// A copy of some bytes placed so that they end exactly at an inaccessible page: a read of even one
// byte past the end faults at once, in any build, sanitizers or not. Used to prove that a parser
// never reads beyond its input. One thread at a time.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace companion::test {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) : size_(bytes.size()) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (size_ + page - 1) / page + 1;
        length_ = (dataPages + 1) * page;
        void* mapping = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<std::uint8_t*>(mapping);
        std::uint8_t* guard = base_ + dataPages * page;
        if (mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
        data_ = guard - size_;
        if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
    }
    ~GuardedBytes() { munmap(base_, length_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    std::span<const std::uint8_t> Span() const { return {data_, size_}; }

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t length_ = 0;
};

}  // namespace companion::test
