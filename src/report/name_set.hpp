// A set of names compared without regard to ASCII letter case, for parsers
// that must notice a repeated directive in a value a server chose. Each
// insertion takes expected constant time per byte of the name whatever the
// names are: the hash is keyed by a number drawn once per process, so a
// server cannot choose names that collide (as it can for an unkeyed hash,
// and then every lookup would walk every name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "text/ascii.hpp"

namespace tarlix::report {

/// Names met so far; each is a view that must outlive the set.
class NameSet {
 public:
  NameSet();

  /// Adds `name`; false, and the set unchanged, when a name equal to it
  /// once A-Z are mapped to a-z is there already. Cannot fail.
  bool insert(std::string_view name) { return names_.insert(name).second; }

 private:
  /// A polynomial over the bytes, A-Z read as a-z, at the process's key,
  /// modulo 2^61 - 1: two different names of at most n bytes have the same
  /// hash for at most n of the 2^61 keys.
  struct KeyedHash {
    std::uint64_t key;
    std::size_t operator()(std::string_view name) const;
  };
  struct CaseInsensitiveEqual {
    bool operator()(std::string_view a, std::string_view b) const {
      return text::ascii_iequals(a, b);
    }
  };
  std::unordered_set<std::string_view, KeyedHash, CaseInsensitiveEqual> names_;
};

}  // namespace tarlix::report
