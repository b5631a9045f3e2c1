// Decoding speed on a 10 MB HTML page: UTF-8 validation (mostly ASCII
// markup with some CJK text), and UTF-8, GBK and Shift_JIS decoding of the
// same kind of page, each fed to the streaming decoder as one chunk
// ("chunk:0") and in chunks of 256 KiB, as the HTTP body arrives. The sink
// only counts: "copied" is the text that did not reach it as a view into
// the page (0: the page went through as it is), "pieces" the number of
// writes. The BM_DecodeToString cases time the whole-buffer decode(),
// which joins the text into one string ("copied": iterations whose text
// left the input buffer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "encoding/decoder.hpp"
#include "encoding/encoding.hpp"

namespace {

using namespace tarlix::encoding;

constexpr std::size_t kPageSize = 10 << 20;
constexpr std::int64_t kChunkSize = 256 << 10;

// A page of list items: ASCII markup around a short run of text whose
// characters `text_char` supplies in the page's encoding.
template <typename TextChar>
std::string make_page(TextChar text_char) {
  std::mt19937 random(42);
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"x\"><title>news</title></head><body>\n";
  while (page.size() < kPageSize) {
    page += "<li class=\"item\"><a href=\"/news/2024/";
    page += std::to_string(random() % 100000);
    page += ".html\" target=\"_blank\" rel=\"noopener\">";
    const int characters = 8 + static_cast<int>(random() % 16);
    for (int i = 0; i < characters; ++i) page += text_char(random);
    page += "</a><span class=\"date\">2024-05-";
    page += std::to_string(10 + random() % 20);
    page += "</span></li>\n";
  }
  page += "</body></html>\n";
  return page;
}

const std::string& utf8_page() {
  // CJK Unified Ideographs U+4E00..U+9FA5, three bytes each.
  static const std::string page = make_page([](std::mt19937& random) {
    const auto cp = static_cast<char32_t>(0x4E00 + random() % (0x9FA6 - 0x4E00));
    return std::string{static_cast<char>(0xE0 | (cp >> 12)),
                       static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (cp & 0x3F))};
  });
  return page;
}

const std::string& gbk_page() {
  // The GB 2312 hanzi block: lead B0..F7, trail A1..FE.
  static const std::string page = make_page([](std::mt19937& random) {
    return std::string{static_cast<char>(0xB0 + random() % 0x48),
                       static_cast<char>(0xA1 + random() % 0x5E)};
  });
  return page;
}

const std::string& shift_jis_page() {
  // Hiragana and level 1 kanji: leads 82 and 89..97, every trail of which
  // (40..7E, 80..FC) is assigned in kanji rows; hiragana trails 9F..F1.
  static const std::string page = make_page([](std::mt19937& random) {
    if (random() % 3 == 0) return std::string{'\x82', static_cast<char>(0x9F + random() % 0x53)};
    auto trail = static_cast<unsigned>(0x40 + random() % 0xBC);
    if (trail >= 0x7F) ++trail;
    return std::string{static_cast<char>(0x89 + random() % 0x0F), static_cast<char>(trail)};
  });
  return page;
}

// Counts what the decoder writes, and how much of it is a copy.
class CountingSink final : public TextSink {
 public:
  explicit CountingSink(std::string_view page) : page_(page) {}

  void write(std::string_view text) override {
    benchmark::DoNotOptimize(text.data());
    bytes += text.size();
    ++pieces;
    const bool view =
        !std::less<const char*>()(text.data(), page_.data()) &&
        !std::less<const char*>()(page_.data() + page_.size(), text.data() + text.size());
    if (!view) copied += text.size();
  }

  std::string_view page_;
  std::size_t bytes = 0;
  std::size_t pieces = 0;
  std::size_t copied = 0;
};

// Feeds `page` to `consume` whole (state.range(0) == 0) or in chunks of
// state.range(0) bytes.
template <typename Consume>
void for_each_chunk(benchmark::State& state, std::string_view page, Consume consume) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  if (chunk == 0) return consume(page);
  for (std::size_t at = 0; at < page.size(); at += chunk) consume(page.substr(at, chunk));
}

void BM_ValidateUtf8(benchmark::State& state) {
  const std::string& page = utf8_page();
  for (auto _ : state) {
    Utf8Validator validator;
    for_each_chunk(state, page, [&](std::string_view chunk) { validator.update(chunk); });
    benchmark::DoNotOptimize(validator.finish());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_ValidateUtf8)
    ->ArgName("chunk")
    ->Arg(0)
    ->Arg(kChunkSize)
    ->Unit(benchmark::kMillisecond);

void stream_page(benchmark::State& state, const std::string& page, Encoding encoding) {
  CountingSink totals(page);
  for (auto _ : state) {
    CountingSink sink(page);
    Decoder decoder(encoding);
    for_each_chunk(state, page, [&](std::string_view chunk) { decoder.decode(chunk, sink); });
    decoder.finish(sink);
    totals = sink;
  }
  state.counters["utf8_bytes"] = static_cast<double>(totals.bytes);
  state.counters["copied"] = static_cast<double>(totals.copied);
  state.counters["pieces"] = static_cast<double>(totals.pieces);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

void BM_StreamUtf8(benchmark::State& state) { stream_page(state, utf8_page(), Encoding::Utf8); }
BENCHMARK(BM_StreamUtf8)->ArgName("chunk")->Arg(0)->Arg(kChunkSize)->Unit(benchmark::kMillisecond);

void BM_StreamGbk(benchmark::State& state) { stream_page(state, gbk_page(), Encoding::Gbk); }
BENCHMARK(BM_StreamGbk)->ArgName("chunk")->Arg(0)->Arg(kChunkSize)->Unit(benchmark::kMillisecond);

void BM_StreamShiftJis(benchmark::State& state) {
  stream_page(state, shift_jis_page(), Encoding::ShiftJis);
}
BENCHMARK(BM_StreamShiftJis)
    ->ArgName("chunk")
    ->Arg(0)
    ->Arg(kChunkSize)
    ->Unit(benchmark::kMillisecond);

// A mislabelled page: GBK bytes decoded as UTF-8, nearly every CJK byte
// pair becoming replacement characters.
void BM_StreamMislabelled(benchmark::State& state) {
  stream_page(state, gbk_page(), Encoding::Utf8);
}
BENCHMARK(BM_StreamMislabelled)
    ->ArgName("chunk")
    ->Arg(0)
    ->Arg(kChunkSize)
    ->Unit(benchmark::kMillisecond);

// The whole-buffer convenience: decoding and the text as one string (for
// valid UTF-8, the body's own buffer).
void decode_to_string(benchmark::State& state, const std::string& page, Encoding encoding) {
  std::int64_t copied = 0;
  std::size_t output = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string body = page;
    const char* buffer = body.data();
    state.ResumeTiming();
    const std::string text = decode(std::move(body), encoding);
    benchmark::DoNotOptimize(text.data());
    if (text.data() != buffer) ++copied;
    output = text.size();
  }
  state.counters["copied"] = static_cast<double>(copied);
  state.counters["utf8_bytes"] = static_cast<double>(output);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

void BM_DecodeToStringUtf8(benchmark::State& state) {
  decode_to_string(state, utf8_page(), Encoding::Utf8);
}
BENCHMARK(BM_DecodeToStringUtf8)->Unit(benchmark::kMillisecond);

void BM_DecodeToStringGbk(benchmark::State& state) {
  decode_to_string(state, gbk_page(), Encoding::Gbk);
}
BENCHMARK(BM_DecodeToStringGbk)->Unit(benchmark::kMillisecond);

void BM_DecodeToStringShiftJis(benchmark::State& state) {
  decode_to_string(state, shift_jis_page(), Encoding::ShiftJis);
}
BENCHMARK(BM_DecodeToStringShiftJis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
