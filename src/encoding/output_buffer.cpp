#include <algorithm>
#include <cstring>

#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {
namespace {

// Output bytes per input byte that hold the text of any input: a one-byte
// character or an error writes at most 3 bytes, a two-byte character
// (UTF-16 units included) at most 4, a four-byte one 4.
constexpr std::size_t kMaxExpansion = 3;

// Room beyond that for the text of bytes kept from the previous chunk,
// which count against no byte of this one: at most 3 such bytes, or an
// ISO-2022-JP escape sequence broken by this chunk's first byte.
constexpr std::size_t kCarriedOutput = 16;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

char* OutputBuffer::start(std::size_t input_size) {
  const std::size_t wanted =
      kMaxExpansion * std::min(input_size, kMaxPieceInput) + kCarriedOutput + kMaxStepOutput;
  if (wanted > capacity_) {
    data_ = std::make_unique_for_overwrite<char[]>(wanted);
    capacity_ = wanted;
    limit_ = data_.get() + capacity_ - kMaxStepOutput;
  }
  return data_.get();
}

char* OutputBuffer::flush(char* cursor, TextSink& sink) {
  char* const begin = data_.get();
  if (cursor != begin)
    sink.write(std::string_view(begin, static_cast<std::size_t>(cursor - begin)));
  return begin;
}

char* OutputBuffer::copy(char* cursor, const unsigned char* text, std::size_t size,
                         TextSink& sink) {
  char* const end = data_.get() + capacity_;
  const char* from = reinterpret_cast<const char*>(text);
  while (size > 0) {
    std::size_t count = std::min(size, static_cast<std::size_t>(end - cursor));
    // A piece must not end inside a character.
    if (count < size) {
      while (count > 0 && is_continuation(from[count])) --count;
    }
    std::memcpy(cursor, from, count);
    cursor += count;
    from += count;
    size -= count;
    if (size > 0) cursor = flush(cursor, sink);
  }
  return cursor;
}

}  // namespace tarlix::encoding::detail
