// Decodes arbitrary bytes under every label, as one chunk and in chunks of
// random sizes, and checks that both give the same text, that every piece
// the sink receives is non-empty well-formed UTF-8 (by a validator written
// independently of the library's), and that the error flag and the UTF-8
// checks agree with that validator.
//
// Input: the first byte picks the label, the second the way the body is
// split into chunks; the rest is the body. The body's first line also
// serves as a Content-Type value whose charset is read.
//
// The fuzz build cuts the decoder's output into pieces of
// OutputBuffer::kMaxPieceInput input bytes (512 there, 256 KiB elsewhere),
// so that ordinary inputs fill the buffer in the middle of a chunk. The
// checking code below is left out of coverage instrumentation
// (TARLIX_NOT_FUZZED): its branches are no behaviour of the decoder, and
// instrumenting them made every output byte cost as much as decoding it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encoding/decoder.hpp"
#include "encoding/encoding.hpp"
#include "encoding/tables/label_table.hpp"
#include "encoding/utf8_output.hpp"

#define TARLIX_NOT_FUZZED __attribute__((no_sanitize("coverage")))

namespace {

using namespace tarlix::encoding;

// Well-formed UTF-8 by the table of well-formed byte sequences, one byte at
// a time.
TARLIX_NOT_FUZZED bool reference_is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 <= 0x7F) {
      length = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (b < lo || b > hi) return false;
    }
    i += length;
  }
  return true;
}

void require(bool condition) {
  if (!condition) std::abort();
}

// Joins the pieces, checking each one as it arrives.
class CheckingSink final : public TextSink {
 public:
  TARLIX_NOT_FUZZED void write(std::string_view piece) override {
    require(!piece.empty());
    require(reference_is_utf8(piece));
    text += piece;
  }
  std::string text;
};

// Checks each piece like CheckingSink but keeps only a hash of the text.
class HashingSink final : public TextSink {
 public:
  TARLIX_NOT_FUZZED void write(std::string_view piece) override {
    require(!piece.empty());
    require(reference_is_utf8(piece));
    for (const char c : piece) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    size += piece.size();
  }
  std::uint64_t hash = 0xCBF29CE484222325u;
  std::size_t size = 0;
};

// Chunk sizes from 0 up to a bound that `split` picks (1-byte chunks for
// split 0), drawn from a generator seeded by `split`.
class ChunkSizes {
 public:
  explicit ChunkSizes(unsigned char split) : state_(0x9E3779B9u * (split + 1u)), split_(split) {}

  std::size_t next() {
    if (split_ == 0) return 1;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    const std::size_t bounds[] = {3, 8, 70, 600};
    return state_ % (bounds[split_ % 4] + 1);
  }

 private:
  std::uint32_t state_;
  unsigned char split_;
};

// Calls `feed` with the body in chunks of the sizes that `split` picks.
template <typename Feed>
void for_each_chunk(std::string_view body, unsigned char split, Feed feed) {
  ChunkSizes sizes(split);
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t size = std::min(sizes.next(), body.size() - at);
    feed(body.substr(at, size));
    at += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto& entry = tables::kLabels[data[0] % tables::kLabels.size()];
  const unsigned char split = data[1];
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

  const auto encoding = encoding_for_label(entry.label);
  require(encoding == entry.encoding);

  // The stream as one chunk and in random chunks.
  CheckingSink whole;
  Decoder one_chunk(*encoding);
  one_chunk.decode(body, whole);
  one_chunk.finish(whole);

  CheckingSink streamed;
  Decoder chunked(*encoding);
  for_each_chunk(body, split, [&](std::string_view chunk) { chunked.decode(chunk, streamed); });
  chunked.finish(streamed);

  require(streamed.text == whole.text);
  require(chunked.had_errors() == one_chunk.had_errors());
  require(chunked.encoding() == one_chunk.encoding());
  require(decode(std::string(body), *encoding) == whole.text);

  // UTF-8 without a byte order mark: an error exactly where the reference
  // finds the bytes malformed, and valid text decodes to itself.
  const bool valid = reference_is_utf8(body);
  const bool bom = body.starts_with("\xEF\xBB\xBF") || body.starts_with("\xFE\xFF") ||
                   body.starts_with("\xFF\xFE");
  if (*encoding == Encoding::Utf8 && !bom) {
    require(one_chunk.had_errors() == !valid);
    if (valid) require(whole.text == body);
  }

  // One split in 8: the body repeated past what one piece of the decoder's
  // buffer holds, so that even a short body fills the buffer in the middle
  // of a chunk, as one chunk against chunks of 3/8 of a piece.
  constexpr std::size_t kPiece = detail::OutputBuffer::kMaxPieceInput;
  if (split % 8 == 7 && !body.empty()) {
    std::string large(body);
    while (large.size() < kPiece + kPiece / 16) large += large;
    HashingSink large_whole;
    Decoder large_one_chunk(*encoding);
    large_one_chunk.decode(large, large_whole);
    large_one_chunk.finish(large_whole);
    HashingSink large_streamed;
    Decoder large_chunked(*encoding);
    for (std::size_t at = 0; at < large.size(); at += kPiece * 3 / 8) {
      large_chunked.decode(std::string_view(large).substr(at, kPiece * 3 / 8), large_streamed);
    }
    large_chunked.finish(large_streamed);
    require(large_streamed.size == large_whole.size && large_streamed.hash == large_whole.hash);
  }

  Utf8Validator validator;
  for_each_chunk(body, split, [&](std::string_view chunk) { validator.update(chunk); });
  require(validator.finish() == valid);

  const std::size_t newline = body.find('\n');
  if (newline != std::string_view::npos) {
    const std::string_view content_type = body.substr(0, newline);
    // The charset of a value that parses holds only tabs and printable
    // ASCII, and any label may be looked up.
    if (const auto charset = charset_parameter(content_type)) {
      for (const char c : *charset) require(c == '\t' || (c >= 0x20 && c <= 0x7E));
      (void)encoding_for_label(*charset);
    }
  }
  return 0;
}
