#include "report/name_set.hpp"

#include <array>
#include <cstring>

#include "platform/random.hpp"

namespace tarlix::report {
namespace {

constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;

// a * b modulo kPrime, for a and b below kPrime.
std::uint64_t multiply_mod_prime(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  const std::uint64_t folded =
      static_cast<std::uint64_t>(product & kPrime) + static_cast<std::uint64_t>(product >> 61);
  return folded >= kPrime ? folded - kPrime : folded;
}

// The key of every NameSet of this process, a random number from 2 to
// kPrime - 1. Should the system have no random bytes to give, the key is 2:
// the sets still work, only no longer keyed against chosen names.
std::uint64_t process_key() {
  static const std::uint64_t key = [] {
    std::array<std::uint8_t, sizeof(std::uint64_t)> bytes{};
    std::uint64_t drawn = 0;
    if (platform::fill_random(bytes)) std::memcpy(&drawn, bytes.data(), sizeof drawn);
    return 2 + drawn % (kPrime - 2);
  }();
  return key;
}

}  // namespace

NameSet::NameSet() : names_(0, KeyedHash{process_key()}) {}

std::size_t NameSet::KeyedHash::operator()(std::string_view name) const {
  std::uint64_t hash = 0;
  for (const char c : name) {
    // Bytes count from 1, so that leading zero bytes still change the hash.
    hash = multiply_mod_prime(hash, key) + static_cast<unsigned char>(text::ascii_lower(c)) + 1;
    if (hash >= kPrime) hash -= kPrime;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace tarlix::report
