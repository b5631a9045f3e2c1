#include "http/header_map.hpp"

namespace tarlix {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

bool field_name_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

void HeaderMap::append(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

bool HeaderMap::contains(std::string_view name) const { return find(name) != nullptr; }

const std::string* HeaderMap::find(std::string_view name) const {
  for (const auto& [field, value] : fields_) {
    if (field_name_equals(field, name)) return &value;
  }
  return nullptr;
}

std::vector<std::string_view> HeaderMap::values(std::string_view name) const {
  std::vector<std::string_view> out;
  for (const auto& [field, value] : fields_) {
    if (field_name_equals(field, name)) out.push_back(value);
  }
  return out;
}

}  // namespace tarlix
