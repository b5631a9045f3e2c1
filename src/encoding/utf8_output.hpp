// The output side shared by the decoders: writing code points through a raw
// cursor, so that the decoding loops keep their position in a register, and
// the buffer that collects a chunk's text before it goes to the sink.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "encoding/decoder.hpp"

namespace tarlix::encoding::detail {

/// Most bytes one code point takes in UTF-8.
inline constexpr std::size_t kMaxUtf8Length = 4;

/// Appends `code_point` (a Unicode scalar value) to `out` as UTF-8 and
/// returns the new end. Needs kMaxUtf8Length bytes of room.
inline char* put_code_point(char* out, char32_t code_point) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

/// U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/// Appends U+FFFD and returns the new end.
inline char* put_replacement(char* out) {
  *out++ = kReplacementCharacter[0];
  *out++ = kReplacementCharacter[1];
  *out++ = kReplacementCharacter[2];
  return out;
}

/// Most bytes one step of any decoder writes: a Big5 letter with its
/// combining mark, or ISO-2022-JP's error for a broken escape sequence with
/// the byte decoded again after it.
inline constexpr std::size_t kMaxStepOutput = 2 * kMaxUtf8Length;

/// The buffer a decoder writes a chunk's text into, handed to the sink in
/// one piece. It is sized for the largest chunk seen so far, 3 output bytes
/// per input byte, which holds the text of any chunk in any encoding, and
/// at most for kMaxPieceInput bytes: a larger chunk's text goes out in
/// several pieces. Writers ask for room by comparing their cursor with
/// limit() before each step, and flush() when it is passed.
class OutputBuffer {
 public:
  /// Input bytes whose text at most one piece holds. The fuzz build sets a
  /// few hundred bytes (TARLIX_FUZZ_PIECE_INPUT), so that the fuzzer's
  /// small inputs fill the buffer in the middle of a chunk.
#ifdef TARLIX_FUZZ_PIECE_INPUT
  static constexpr std::size_t kMaxPieceInput = TARLIX_FUZZ_PIECE_INPUT;
#else
  static constexpr std::size_t kMaxPieceInput = 256 * 1024;
#endif

  /// Readies the buffer for the text of `input_size` bytes and returns
  /// where writing starts. Allocates only when `input_size` is larger than
  /// for any earlier call (up to kMaxPieceInput).
  char* start(std::size_t input_size);

  /// Past this cursor there may be less than kMaxStepOutput bytes of room.
  char* limit() const { return limit_; }

  /// Writes the text from the start up to `cursor` to `sink` (nothing when
  /// it is empty) and returns the start for writing on.
  char* flush(char* cursor, TextSink& sink);

  /// Appends the `size` bytes of well-formed UTF-8 text at `text`,
  /// flushing whenever the buffer is full; a piece ends at a character
  /// boundary. Returns the new cursor.
  char* copy(char* cursor, const unsigned char* text, std::size_t size, TextSink& sink);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  char* limit_ = nullptr;
};

}  // namespace tarlix::encoding::detail
