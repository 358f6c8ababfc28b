// Counts every global allocation of this test program, so that a test can show that a
// conversion allocates nothing.
#include "cyrcoder/CyrCoder.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace telvoro {
namespace {

TEST(CyrCoder, ConvertAllocatesNothing) {
    TCyrCoder coder;
    const std::string text = std::string(4096, '\xC0') + "text";
    const long beforeSetText = g_allocations.load();
    coder.SetText(text);
    const long before = g_allocations.load();
    ASSERT_GT(before, beforeSetText); // the counter sees the buffer being made
    coder.Convert();
    coder.Convert();
    EXPECT_EQ(g_allocations.load(), before);
}

} // namespace
} // namespace telvoro
