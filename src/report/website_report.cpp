#include "report/website_report.hpp"

#include <array>

namespace tarlix::report {

namespace {

// Indexed by the enumerator's value.
constexpr std::array<std::string_view, 4> kLevelNames = {"Excellent", "Normal", "Slow", "Abnormal"};

// Indexed by the enumerator's value.
constexpr std::array<std::string_view, 2> kVerdictTexts = {
    "✅ 网站合规且性能正常，可正常访问",
    "❌ 网站存在合规性/性能/DNS问题，访问体验不佳",
};

}  // namespace

std::string_view name_text(PerformanceLevel level) {
  return kLevelNames[static_cast<std::size_t>(level)];
}

std::string_view verdict_text(Verdict verdict) {
  return kVerdictTexts[static_cast<std::size_t>(verdict)];
}

}  // namespace tarlix::report
