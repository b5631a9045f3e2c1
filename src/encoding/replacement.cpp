// The replacement encoding, which labels of encodings that are unsafe to
// decode (ISO-2022-KR, HZ-GB-2312, ...) name: a stream of one byte or more
// becomes a single U+FFFD, so that none of its text is shown.
#include "encoding/decoders.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {
namespace {

class ReplacementDecoder final : public ChunkDecoder {
 public:
  void decode(std::string_view, TextSink& sink) override {
    if (had_errors_) return;
    had_errors_ = true;
    sink.write(kReplacementCharacter);
  }

  void finish(TextSink&) override {}
};

}  // namespace

std::unique_ptr<ChunkDecoder> make_replacement_decoder() {
  return std::make_unique<ReplacementDecoder>();
}

}  // namespace tarlix::encoding::detail
