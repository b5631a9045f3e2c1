// Byte order mark sniffing and the choice of decoder.
#include "encoding/decoder.hpp"

#include <algorithm>
#include <cstring>

#include "encoding/decoders.hpp"

namespace tarlix::encoding {
namespace {

std::unique_ptr<detail::ChunkDecoder> make_chunk_decoder(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return detail::make_utf8_decoder();
    case Encoding::Gbk:
    case Encoding::Gb18030:
      return detail::make_gb18030_decoder();
    case Encoding::Big5:
      return detail::make_big5_decoder();
    case Encoding::EucJp:
      return detail::make_euc_jp_decoder();
    case Encoding::Iso2022Jp:
      return detail::make_iso_2022_jp_decoder();
    case Encoding::ShiftJis:
      return detail::make_shift_jis_decoder();
    case Encoding::EucKr:
      return detail::make_euc_kr_decoder();
    case Encoding::Replacement:
      return detail::make_replacement_decoder();
    case Encoding::Utf16Be:
      return detail::make_utf16_decoder(true);
    case Encoding::Utf16Le:
      return detail::make_utf16_decoder(false);
    case Encoding::XUserDefined:
      return detail::make_x_user_defined_decoder();
    default:
      return detail::make_single_byte_decoder(*tables::single_byte_table(encoding));
  }
}

// What the first bytes of a stream say about a byte order mark.
struct Sniffed {
  bool settled;        // false: the bytes may still begin one
  std::size_t length;  // the mark's length, 0 when there is none
  Encoding encoding;   // the mark's encoding
};

Sniffed sniff_bom(const unsigned char* head, std::size_t size) {
  constexpr unsigned char kUtf8[] = {0xEF, 0xBB, 0xBF};
  constexpr unsigned char kUtf16Be[] = {0xFE, 0xFF};
  constexpr unsigned char kUtf16Le[] = {0xFF, 0xFE};
  bool may_begin_one = false;
  const auto matches = [&](const unsigned char* mark, std::size_t length) {
    const std::size_t compared = std::min(size, length);
    if (std::memcmp(head, mark, compared) != 0) return false;
    if (compared == length) return true;
    may_begin_one = true;
    return false;
  };
  if (matches(kUtf8, 3)) return {true, 3, Encoding::Utf8};
  if (matches(kUtf16Be, 2)) return {true, 2, Encoding::Utf16Be};
  if (matches(kUtf16Le, 2)) return {true, 2, Encoding::Utf16Le};
  return {!may_begin_one, 0, Encoding::Utf8};
}

}  // namespace

Decoder::Decoder(Encoding fallback) : encoding_(fallback) {}
Decoder::~Decoder() = default;
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;

void Decoder::start(Encoding encoding) {
  encoding_ = encoding;
  decoder_ = make_chunk_decoder(encoding);
}

// Settles the encoding once the held bytes and the chunk's first bytes
// show whether the stream begins with a byte order mark, decodes the held
// bytes that are not part of the mark, and returns the rest of the chunk.
std::string_view Decoder::sniff(std::string_view chunk, TextSink& out) {
  unsigned char head[3];
  const std::size_t held = held_size_;
  const std::size_t taken = std::min(chunk.size(), sizeof head - held);
  std::memcpy(head, held_, held);
  std::memcpy(head + held, chunk.data(), taken);
  const Sniffed sniffed = sniff_bom(head, held + taken);
  if (!sniffed.settled) {
    std::memcpy(held_ + held, chunk.data(), taken);
    held_size_ = static_cast<std::uint8_t>(held + taken);
    return {};
  }
  start(sniffed.length != 0 ? sniffed.encoding : encoding_);
  held_size_ = 0;
  if (held > sniffed.length) {
    decoder_->decode(std::string_view(reinterpret_cast<const char*>(held_ + sniffed.length),
                                      held - sniffed.length),
                     out);
  }
  return chunk.substr(sniffed.length > held ? sniffed.length - held : 0);
}

void Decoder::decode(std::string_view chunk, TextSink& out) {
  if (chunk.empty()) return;
  if (!decoder_) {
    chunk = sniff(chunk, out);
    if (chunk.empty()) return;
  }
  decoder_->decode(chunk, out);
}

void Decoder::finish(TextSink& out) {
  if (!decoder_) {
    // The stream ended inside what could have been a byte order mark.
    start(encoding_);
    if (held_size_ != 0) {
      decoder_->decode(std::string_view(reinterpret_cast<const char*>(held_), held_size_), out);
      held_size_ = 0;
    }
  }
  decoder_->finish(out);
}

bool Decoder::had_errors() const { return decoder_ && decoder_->had_errors(); }

}  // namespace tarlix::encoding
