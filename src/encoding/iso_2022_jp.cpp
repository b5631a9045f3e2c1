// ISO-2022-JP: escape sequences switch between ASCII, JIS X 0201 Roman,
// half-width katakana and JIS X 0208. Two escape sequences in a row with
// nothing decoded between them count as an error, so that escapes cannot
// be used to hide text from filters.
#include <optional>

#include "encoding/byte_decoder.hpp"
#include "encoding/jis_index.hpp"

namespace tarlix::encoding::detail {
namespace {

enum class State { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };

constexpr int kEndOfStream = -1;
constexpr int kEscape = 0x1B;

// The decoder's state lives in members from one chunk to the next; each
// chunk is read byte by byte. Pages in this encoding are rare, so it keeps
// the plain form of the state machine rather than a fast path.
class Iso2022JpDecoder final : public ChunkDecoder {
 public:
  void decode(std::string_view chunk, TextSink& sink) override {
    char* out = output_.start(chunk.size());
    for (const char byte : chunk) out = handle(static_cast<unsigned char>(byte), out, sink);
    output_.flush(out, sink);
  }

  void finish(TextSink& sink) override {
    char* out = output_.start(0);
    out = handle(kEndOfStream, out, sink);
    output_.flush(out, sink);
  }

 private:
  // Handles `byte` (or the end of the stream) until it is consumed.
  char* handle(int byte, char* out, TextSink& sink) {
    Pass pass{nullptr, 0, byte == kEndOfStream, false};
    bool consumed = false;
    while (!consumed) {
      if (out > output_.limit()) out = output_.flush(out, sink);
      consumed = step(pass, byte, out);
    }
    had_errors_ |= pass.had_errors;
    return out;
  }

  // Handles `byte` (or the end of the stream) in the current state and
  // writes at most kMaxStepOutput bytes. Returns false when the byte has to
  // be handled again in the new state.
  bool step(Pass& pass, int byte, char*& out) {
    switch (state_) {
      case State::Ascii:
      case State::Roman:
      case State::Katakana:
      case State::LeadByte:
        if (byte == kEndOfStream) return true;
        if (byte == kEscape) {
          state_ = State::EscapeStart;
          return true;
        }
        escape_just_ended_ = false;
        out = text_byte(pass, byte, out);
        return true;

      case State::TrailByte:
        if (byte == kEscape) {
          // The escape is decoded afresh after the error.
          state_ = State::EscapeStart;
          out = put_error(pass, out);
          return true;
        }
        state_ = State::LeadByte;
        if (byte >= 0x21 && byte <= 0x7E) {
          const unsigned pointer = (lead_ - 0x21u) * 94 + (static_cast<unsigned>(byte) - 0x21u);
          const char32_t code_point = jis0208_code_point(pointer);
          out = code_point != 0 ? put_code_point(out, code_point) : put_error(pass, out);
          return true;
        }
        out = put_error(pass, out);
        return byte != kEndOfStream;

      case State::EscapeStart:
        if (byte == 0x24 || byte == 0x28) {
          lead_ = static_cast<unsigned char>(byte);
          state_ = State::Escape;
          return true;
        }
        // Not an escape sequence: the byte is decoded afresh.
        escape_just_ended_ = false;
        state_ = output_state_;
        out = put_error(pass, out);
        return false;

      case State::Escape:
        return escape(pass, byte, out);
    }
    return true;
  }

  // A byte in one of the states that escape sequences select.
  char* text_byte(Pass& pass, int byte, char* out) {
    const bool ascii_text = byte <= 0x7F && byte != 0x0E && byte != 0x0F;
    switch (state_) {
      case State::Ascii:
        if (ascii_text) return put_code_point(out, static_cast<char32_t>(byte));
        break;
      case State::Roman:
        if (ascii_text) {
          return put_code_point(out, byte == 0x5C   ? 0xA5
                                     : byte == 0x7E ? 0x203E
                                                    : static_cast<char32_t>(byte));
        }
        break;
      case State::Katakana:
        if (byte >= 0x21 && byte <= 0x5F)
          return put_code_point(out, static_cast<char32_t>(0xFF61 - 0x21 + byte));
        break;
      default:  // State::LeadByte
        if (byte >= 0x21 && byte <= 0x7E) {
          lead_ = static_cast<unsigned char>(byte);
          state_ = State::TrailByte;
          return out;
        }
        break;
    }
    return put_error(pass, out);
  }

  // The byte after ESC and its '$' or '('.
  bool escape(Pass& pass, int byte, char*& out) {
    const unsigned char lead = lead_;
    std::optional<State> selected;
    if (lead == 0x28 && byte == 0x42) selected = State::Ascii;
    if (lead == 0x28 && byte == 0x4A) selected = State::Roman;
    if (lead == 0x28 && byte == 0x49) selected = State::Katakana;
    if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) selected = State::LeadByte;
    if (selected) {
      state_ = output_state_ = *selected;
      if (escape_just_ended_) out = put_error(pass, out);
      escape_just_ended_ = true;
      return true;
    }
    // Not an escape sequence: after the error, the '$' or '(' is decoded
    // afresh in the state before the escape, and so is this byte. Both are
    // text bytes there, so this writes at most two characters.
    escape_just_ended_ = false;
    state_ = output_state_;
    out = put_error(pass, out);
    out = text_byte(pass, lead, out);
    return false;
  }

  OutputBuffer output_;
  State state_ = State::Ascii;
  State output_state_ = State::Ascii;  // the state the last escape selected
  unsigned char lead_ = 0;             // a two-byte character's lead, or '$' or '(' after ESC
  bool escape_just_ended_ = false;     // nothing decoded since the last escape sequence
};

}  // namespace

std::unique_ptr<ChunkDecoder> make_iso_2022_jp_decoder() {
  return std::make_unique<Iso2022JpDecoder>();
}

}  // namespace tarlix::encoding::detail
