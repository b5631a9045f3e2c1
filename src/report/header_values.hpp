// Header field values as HTTP combines and splits them, for the checks that
// read a field's value rather than its presence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/header_map.hpp"

namespace tarlix::report {

/// The values of every field named `name`, in the order received, joined
/// with ", ": the one value HTTP makes of a repeated field. nullopt when
/// there is no such field.
std::optional<std::string> combined_value(const HeaderMap& headers, std::string_view name);

/// The items of a comma-separated field value as the Fetch Standard's "get,
/// decode, and split" reads them: split at each comma outside a
/// double-quoted string (the quotes stay), tabs and blanks around each item
/// removed, empty items kept ("" is one empty item). The views point into
/// `value`.
std::vector<std::string_view> split_list(std::string_view value);

}  // namespace tarlix::report
