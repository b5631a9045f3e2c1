// A Decoder's memory does not grow with the stream: once the first chunks
// have sized its buffer, decoding allocates nothing. This file replaces the
// global operator new of the test program with one that counts calls and
// passes them on to malloc.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "encoding/decoder.hpp"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace tarlix::encoding {
namespace {

// Counts the text and keeps nothing.
class CountingSink final : public TextSink {
 public:
  void write(std::string_view text) override { bytes += text.size(); }
  std::size_t bytes = 0;
};

// A page in each encoding: ASCII markup with non-ASCII text, and malformed
// bytes here and there.
std::string page_unit(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return "<li>\xE4\xBD\xA0\xE5\xA5\xBD</li>\xFF\n";
    case Encoding::Gbk:
      return "<li>\xC4\xE3\xBA\xC3</li>\xFF\n";
    case Encoding::ShiftJis:
      return "<li>\x82\xA0\xB1\x93\xFA</li>\xFD\n";
    case Encoding::Utf16Le:
      return std::string("<\0l\0i\0>\0`O}Y=\xD8\x00\xDE\x00\xDC", 18);
    case Encoding::Iso2022Jp:
      return "<li>\x1B$B\x24\x22\x1B(B</li>\x0E\n";
    default:
      return "<li>caf\xE9</li>\n";
  }
}

TEST(EncodingDecoderMemory, DecodingAllocatesNothingOnceTheBufferIsSized) {
  constexpr std::size_t kChunk = 64 * 1024;
  for (const Encoding encoding : {Encoding::Utf8, Encoding::Gbk, Encoding::ShiftJis,
                                  Encoding::Utf16Le, Encoding::Iso2022Jp, Encoding::Windows1252}) {
    std::string page;
    const std::string unit = page_unit(encoding);
    while (page.size() < 8 * kChunk) page += unit;

    CountingSink sink;
    Decoder decoder(encoding);
    decoder.decode(std::string_view(page).substr(0, kChunk), sink);  // sizes the buffer
    const std::size_t before = g_allocations.load();
    // Chunks of every size up to the first one's, split anywhere.
    std::size_t at = kChunk;
    for (std::size_t size = 1; at + size <= page.size(); size = size * 7 % kChunk + 1) {
      decoder.decode(std::string_view(page).substr(at, size), sink);
      at += size;
    }
    decoder.finish(sink);
    const std::size_t after = g_allocations.load();
    EXPECT_EQ(after - before, 0u) << name(encoding);
    EXPECT_GT(sink.bytes, page.size() / 2) << name(encoding);
  }
}

}  // namespace
}  // namespace tarlix::encoding
