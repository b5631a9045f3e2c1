#include "logging/filter.hpp"

#include <algorithm>

#include "text/ascii.hpp"

namespace tarlix::log {

namespace {

std::optional<Directive> parse_item(std::string_view item) {
  auto eq = item.find('=');
  if (eq == std::string_view::npos) {
    if (auto level = parse_level(item)) return Directive{std::nullopt, *level};
    return Directive{std::string(item), Level::Trace};
  }
  auto target = text::trim(item.substr(0, eq), text::kHttpWhitespace);
  auto level = parse_level(text::trim(item.substr(eq + 1), text::kHttpWhitespace));
  if (target.empty() || !level) return std::nullopt;
  return Directive{std::string(target), *level};
}

}  // namespace

ParsedFilter parse_filter(std::string_view text) {
  ParsedFilter out;
  auto slash = text.find('/');
  std::string_view items = text.substr(0, slash);
  if (slash != std::string_view::npos) {
    std::string_view pattern = text.substr(slash + 1);
    if (Result<Pattern> compiled = compile_pattern(pattern)) {
      out.filter.pattern.emplace(std::move(compiled).value());
    } else {
      out.rejected.push_back(std::string("/").append(pattern));
    }
  }
  text::for_each_item(items, ',', text::kHttpWhitespace, [&](std::string_view item) {
    if (item.empty()) return;
    if (auto directive = parse_item(item)) {
      add_directive(out.filter, std::move(*directive));
    } else {
      out.rejected.emplace_back(item);
    }
  });
  return out;
}

void add_directive(Filter& filter, Directive directive) {
  auto same = std::find_if(filter.directives.begin(), filter.directives.end(),
                           [&](const Directive& d) { return d.target == directive.target; });
  if (same != filter.directives.end()) {
    *same = std::move(directive);
  } else {
    filter.directives.push_back(std::move(directive));
  }
}

Level max_level(const Filter& filter) {
  Level most = Level::Off;
  for (const auto& d : filter.directives) most = std::max(most, d.bound);
  return most;
}

bool level_passes(const Filter& filter, Level level, std::string_view target) {
  const Directive* best = nullptr;
  for (const auto& d : filter.directives) {
    std::string_view name = d.target ? std::string_view(*d.target) : std::string_view{};
    if (!target.starts_with(name)) continue;
    if (best == nullptr || name.size() > (best->target ? best->target->size() : 0)) best = &d;
  }
  return best != nullptr && level != Level::Off && level <= best->bound;
}

bool message_passes(const Filter& filter, std::string_view message) {
  if (!filter.pattern) return true;
  return filter.pattern->contains_match(message);
}

}  // namespace tarlix::log
