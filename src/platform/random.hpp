// Unpredictable numbers from the operating system's cryptographic random
// source, for what an attacker must not guess (DNS query IDs and ports).
#pragma once

#include <cstdint>
#include <span>

#include "common/result.hpp"

namespace tarlix::platform {

/// Fills `out` with random bytes: getrandom(2) on Linux (blocking only until
/// the kernel's pool is first ready, at boot), BCryptGenRandom with the
/// system's preferred generator on Windows. Fails with "无法取得随机数",
/// caused by the system's text.
Result<void> fill_random(std::span<std::uint8_t> out);

}  // namespace tarlix::platform
