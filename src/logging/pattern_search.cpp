// The search: a simulation of the pattern's NFA over the text, one unit at a
// time. Each instruction is marked with the position at which it was last
// reached, so it runs at most once per position (O(text × program) in all)
// and a loop that consumes nothing ends when it meets a marked state. The
// closure over Split, Jump and the anchors uses an explicit stack.
// A new match attempt starts at every position where the pattern's literal
// prefix (if any) begins; while no attempt is alive, the search jumps to the
// prefix's next occurrence with a plain substring search.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logging/pattern.hpp"

namespace tarlix::log {

namespace {

using detail::Inst;
using detail::Op;
using detail::Program;

// The instruction `offset` away from `pc`. Offsets may be negative (a loop
// jumps back); the compiler keeps every target inside the program.
std::uint32_t jump_target(std::uint32_t pc, std::int32_t offset) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(pc) + offset);
}

class Search {
 public:
  explicit Search(const Program& program) : program_(program), seen_(program.code.size(), 0) {
    current_.reserve(program.code.size());
    next_.reserve(program.code.size());
    pending_.reserve(program.code.size());
  }

  bool run(std::string_view text) {
    std::size_t at = 0;
    while (true) {
      if (current_.empty() && !skip_to_start(text, at)) return false;
      if (may_start_at(text, at) && follow(current_, 0, at == 0, at == text.size())) return true;
      if (at == text.size()) return false;
      const auto lead = static_cast<unsigned char>(text[at]);
      const detail::Unit unit = lead < 0x80 ? detail::Unit{lead, 1} : detail::read_unit(text, at);
      const std::size_t after = at + unit.length;
      const bool at_end = after == text.size();
      ++generation_;
      next_.clear();
      for (const std::uint32_t pc : current_) {
        const Inst& inst = program_.code[pc];
        const bool consumed =
            inst.op == Op::Char
                ? unit.value == static_cast<char32_t>(inst.arg)
                : program_.classes[static_cast<std::size_t>(inst.arg)].contains(unit.value);
        if (consumed && follow(next_, pc + 1, false, at_end)) return true;
      }
      std::swap(current_, next_);
      at = after;
    }
  }

 private:
  // With no attempt alive: false when no match can start at or after `at`;
  // otherwise moves `at` to the first place one can.
  bool skip_to_start(std::string_view text, std::size_t& at) const {
    if (program_.anchored_start && at > 0) return false;
    if (program_.literal_prefix.empty()) return true;
    at = text.find(program_.literal_prefix, at);
    return at != std::string_view::npos;
  }

  // False where an attempt starting at `at` would fail at once.
  bool may_start_at(std::string_view text, std::size_t at) const {
    if (program_.anchored_start && at > 0) return false;
    return text.substr(at).starts_with(program_.literal_prefix);
  }

  // Adds to `list` the consuming states (Char, Class) reachable from `pc`
  // without consuming a unit and not yet seen at this position; true when
  // Match is reachable.
  bool follow(std::vector<std::uint32_t>& list, std::uint32_t pc, bool at_start, bool at_end) {
    pending_.push_back(pc);
    while (!pending_.empty()) {
      pc = pending_.back();
      pending_.pop_back();
      if (seen_[pc] == generation_) continue;
      seen_[pc] = generation_;
      const Inst& inst = program_.code[pc];
      switch (inst.op) {
        case Op::Char:
        case Op::Class:
          list.push_back(pc);
          break;
        case Op::Split:
          pending_.push_back(jump_target(pc, inst.alt));
          pending_.push_back(jump_target(pc, inst.arg));
          break;
        case Op::Jump:
          pending_.push_back(jump_target(pc, inst.arg));
          break;
        case Op::AssertStart:
          if (at_start) pending_.push_back(pc + 1);
          break;
        case Op::AssertEnd:
          if (at_end) pending_.push_back(pc + 1);
          break;
        case Op::Match:
          pending_.clear();
          return true;
      }
    }
    return false;
  }

  const Program& program_;
  // The consuming states alive before and after the current unit.
  std::vector<std::uint32_t> current_;
  std::vector<std::uint32_t> next_;
  // For each pc, the position (as a count of units read, plus one) at which
  // it was last added: each state is added at most once per position.
  std::vector<std::uint64_t> seen_;
  std::uint64_t generation_ = 1;
  std::vector<std::uint32_t> pending_;
};

}  // namespace

bool Pattern::contains_match(std::string_view text) const { return Search(program_).run(text); }

}  // namespace tarlix::log
