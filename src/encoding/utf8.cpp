// UTF-8 decoding and the streaming validator, both on the UTF-8 checks of
// the text library. The decoder hands well-formed text on as it is and
// only does real work from the first malformed sequence on.
#include <cstring>

#include "encoding/decoder.hpp"
#include "encoding/decoders.hpp"
#include "encoding/encoding.hpp"
#include "encoding/utf8_output.hpp"
#include "text/utf8.hpp"

namespace tarlix::encoding {
namespace detail {
namespace {

// True when `byte` can start a sequence of two to four bytes (C2..F4).
bool is_lead_byte(unsigned char byte) { return byte >= 0xC2 && byte <= 0xF4; }

// True when the `available` bytes at `p`, which do not begin a well-formed
// character, are the start of one that more bytes could still complete.
bool is_open_character(const unsigned char* p, std::size_t available) {
  return is_lead_byte(p[0]) && text::utf8_maximal_subpart_length(p, available) == available;
}

enum class Continuation { Completed, Broken, Open };

// Adds the first bytes of `chunk` to the character `open[0..size)` that
// the previous chunk cut off, as long as they fit it, and sets `taken` to
// their count. Completed: `open` holds the whole character. Broken: the
// next byte does not fit, so the bytes so far are one maximal subpart and
// that byte is decoded afresh. Open: the chunk ended first.
Continuation continue_character(unsigned char (&open)[kMaxUtf8Length], std::uint8_t& size,
                                std::string_view chunk, std::size_t& taken) {
  taken = 0;
  while (text::utf8_sequence_length(open, size) != size) {
    if (taken == chunk.size()) return Continuation::Open;
    open[size] = static_cast<unsigned char>(chunk[taken]);
    if (text::utf8_maximal_subpart_length(open, size + 1u) == size) return Continuation::Broken;
    ++size;
    ++taken;
  }
  return Continuation::Completed;
}

const unsigned char* bytes_of(std::string_view chunk) {
  return reinterpret_cast<const unsigned char*>(chunk.data());
}

class Utf8Decoder final : public ChunkDecoder {
 public:
  void decode(std::string_view chunk, TextSink& sink) override {
    if (open_size_ != 0) {
      std::size_t taken = 0;
      switch (continue_character(open_, open_size_, chunk, taken)) {
        case Continuation::Open:
          return;
        case Continuation::Completed:
          sink.write(std::string_view(reinterpret_cast<const char*>(open_), open_size_));
          break;
        case Continuation::Broken:
          had_errors_ = true;
          sink.write(kReplacementCharacter);
          break;
      }
      open_size_ = 0;
      chunk.remove_prefix(taken);
    }
    const auto* in = bytes_of(chunk);
    const std::size_t valid = text::valid_utf8_prefix_length(chunk);
    if (valid != 0) sink.write(chunk.substr(0, valid));
    if (valid == chunk.size()) return;
    if (is_open_character(in + valid, chunk.size() - valid)) {
      keep(in + valid, chunk.size() - valid);
      return;
    }
    decode_malformed(in + valid, chunk.size() - valid, sink);
  }

  void finish(TextSink& sink) override {
    if (open_size_ == 0) return;
    open_size_ = 0;
    had_errors_ = true;
    sink.write(kReplacementCharacter);
  }

 private:
  // Decodes `size` bytes that begin with a malformed sequence into the
  // buffer: each maximal subpart becomes U+FFFD, the well-formed text
  // between them is copied.
  void decode_malformed(const unsigned char* in, std::size_t size, TextSink& sink) {
    had_errors_ = true;
    char* out = output_.start(size);
    char* const limit = output_.limit();
    std::size_t i = 0;
    while (i < size) {
      // `in[i]` starts a malformed sequence, or one cut off by the end.
      const std::size_t subpart = text::utf8_maximal_subpart_length(in + i, size - i);
      if (i + subpart == size && is_lead_byte(in[i])) {
        keep(in + i, subpart);
        break;
      }
      if (out > limit) out = output_.flush(out, sink);
      out = put_replacement(out);
      i += subpart;
      const std::size_t valid = text::valid_utf8_prefix_length(
          std::string_view(reinterpret_cast<const char*>(in + i), size - i));
      out = output_.copy(out, in + i, valid, sink);
      i += valid;
    }
    output_.flush(out, sink);
  }

  void keep(const unsigned char* bytes, std::size_t size) {
    std::memcpy(open_, bytes, size);
    open_size_ = static_cast<std::uint8_t>(size);
  }

  OutputBuffer output_;
  unsigned char open_[kMaxUtf8Length] = {};  // a character cut off by the end of the last chunk
  std::uint8_t open_size_ = 0;
};

}  // namespace

std::unique_ptr<ChunkDecoder> make_utf8_decoder() { return std::make_unique<Utf8Decoder>(); }

}  // namespace detail

void Utf8Validator::update(std::string_view chunk) {
  if (!valid_) return;
  if (open_size_ != 0) {
    std::size_t taken = 0;
    switch (detail::continue_character(open_, open_size_, chunk, taken)) {
      case detail::Continuation::Open:
        return;
      case detail::Continuation::Broken:
        valid_ = false;
        return;
      case detail::Continuation::Completed:
        open_size_ = 0;
        chunk.remove_prefix(taken);
        break;
    }
  }
  const auto* in = detail::bytes_of(chunk);
  const std::size_t valid = text::valid_utf8_prefix_length(chunk);
  if (valid == chunk.size()) return;
  const std::size_t rest = chunk.size() - valid;
  if (detail::is_open_character(in + valid, rest)) {
    std::memcpy(open_, in + valid, rest);
    open_size_ = static_cast<std::uint8_t>(rest);
    return;
  }
  valid_ = false;
}

}  // namespace tarlix::encoding
