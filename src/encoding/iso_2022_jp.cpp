// ISO-2022-JP: escape sequences switch between ASCII, JIS X 0201 Roman,
// half-width katakana and JIS X 0208. Two escape sequences in a row with
// nothing decoded between them count as an error, so that escapes cannot
// be used to hide text from filters.
#include <cstdint>
#include <optional>

#include "encoding/decoders.hpp"
#include "encoding/jis_index.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {
namespace {

enum class State { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };

constexpr int kEndOfInput = -1;
constexpr int kEscape = 0x1B;

}  // namespace

std::string decode_iso_2022_jp(std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  Utf8Output output(size + size / 2 + 16);
  char* out = output.begin();

  State state = State::Ascii;
  State output_state = State::Ascii;  // the state the last escape selected
  unsigned char lead = 0;
  bool escape_just_ended = false;  // nothing decoded since the last escape

  // Each turn looks at the byte at `i` (or the end of input) and either
  // consumes it or leaves it for the next turn in a new state.
  std::size_t i = 0;
  for (;;) {
    const int byte = i < size ? in[i] : kEndOfInput;
    out = output.reserve(out, kMaxUtf8Length);
    switch (state) {
      case State::Ascii:
      case State::Roman:
      case State::Katakana:
      case State::LeadByte:
        if (byte == kEndOfInput) return std::move(output).finish(out);
        ++i;
        if (byte == kEscape) {
          state = State::EscapeStart;
          break;
        }
        escape_just_ended = false;
        if (state == State::Ascii && byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
          out = put_code_point(out, static_cast<char32_t>(byte));
        } else if (state == State::Roman && byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
          out = put_code_point(out, byte == 0x5C ? 0xA5 : byte == 0x7E ? 0x203E : static_cast<char32_t>(byte));
        } else if (state == State::Katakana && byte >= 0x21 && byte <= 0x5F) {
          out = put_code_point(out, static_cast<char32_t>(0xFF61 - 0x21 + byte));
        } else if (state == State::LeadByte && byte >= 0x21 && byte <= 0x7E) {
          lead = static_cast<unsigned char>(byte);
          state = State::TrailByte;
        } else {
          out = put_replacement(out);
        }
        break;

      case State::TrailByte:
        if (byte == kEscape) {
          // The escape is decoded afresh after the error.
          state = State::EscapeStart;
          ++i;
          out = put_replacement(out);
        } else if (byte >= 0x21 && byte <= 0x7E) {
          state = State::LeadByte;
          ++i;
          const char32_t code_point = jis0208_code_point((lead - 0x21u) * 94 + (byte - 0x21u));
          out = code_point != 0 ? put_code_point(out, code_point) : put_replacement(out);
        } else {
          state = State::LeadByte;
          if (byte != kEndOfInput) ++i;
          out = put_replacement(out);
        }
        break;

      case State::EscapeStart:
        if (byte == 0x24 || byte == 0x28) {
          lead = static_cast<unsigned char>(byte);
          state = State::Escape;
          ++i;
        } else {
          // Not an escape sequence: the byte is decoded afresh.
          escape_just_ended = false;
          state = output_state;
          out = put_replacement(out);
        }
        break;

      case State::Escape: {
        std::optional<State> selected;
        if (lead == 0x28 && byte == 0x42) selected = State::Ascii;
        if (lead == 0x28 && byte == 0x4A) selected = State::Roman;
        if (lead == 0x28 && byte == 0x49) selected = State::Katakana;
        if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) selected = State::LeadByte;
        if (selected) {
          ++i;
          state = output_state = *selected;
          if (escape_just_ended) out = put_replacement(out);
          escape_just_ended = true;
        } else {
          // Not an escape sequence: the byte after the escape character is
          // decoded afresh, and so is the one after that.
          --i;
          escape_just_ended = false;
          state = output_state;
          out = put_replacement(out);
        }
        break;
      }
    }
  }
}

}  // namespace tarlix::encoding::detail
