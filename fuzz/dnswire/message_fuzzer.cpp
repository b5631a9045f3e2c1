// libFuzzer target for the DNS message reader: arbitrary bytes as an
// answer. Besides the sanitizers' checks: every record read stands on bytes
// of the input (a record takes at least eleven), every name fits 255 bytes
// and reads back from its text form unchanged, and a question read from the
// input makes a query that reads back to the same question.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "dnswire/message.hpp"

namespace {

using tarlix::dnswire::Name;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_name(const Name& name) {
  require(name.wire().size() <= tarlix::dnswire::kMaxNameLength);
  const auto again = Name::from_text(name.text());
  require(again.has_value() && again->wire() == name.wire());
}

void check_records(const std::vector<tarlix::dnswire::Record>& records) {
  for (const auto& record : records) {
    check_name(record.owner);
    if (const auto* target = std::get_if<Name>(&record.data)) check_name(*target);
    if (const auto* soa = std::get_if<tarlix::dnswire::Soa>(&record.data)) {
      check_name(soa->primary);
      check_name(soa->mailbox);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const tarlix::dnswire::ParseResult parsed = tarlix::dnswire::parse_message(input);
  if (!parsed) {
    require(!tarlix::dnswire::describe(parsed.error()).empty());
    return 0;
  }
  const tarlix::dnswire::Message& message = parsed.value();
  const std::size_t records =
      message.answers.size() + message.authorities.size() + message.additionals.size();
  require(12 + 5 * message.questions.size() + 11 * records <= size);
  for (const auto& question : message.questions) check_name(question.name);
  check_records(message.answers);
  check_records(message.authorities);
  check_records(message.additionals);

  if (!message.questions.empty()) {
    const auto& question = message.questions.front();
    (void)tarlix::dnswire::answers_query(message, message.header.id, question);
    const auto query =
        tarlix::dnswire::parse_message(tarlix::dnswire::encode_query(message.header.id, question));
    require(query.ok() && query.value().questions.size() == 1 &&
            query.value().questions.front() == question && query.value().edns.has_value());
  }
  return 0;
}
