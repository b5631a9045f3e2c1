// libFuzzer target for the reading of one server's answer during the
// delegation walk (dns::read_reply): arbitrary bytes as the answer of a
// server asked as a server of a chosen zone. Besides the sanitizers'
// checks, the promises of dns/trace_reply.hpp: a referral leads to a zone
// below the one asked that holds the name sought, with its servers named
// once each; no more aliases than the walk can stop at; a reason for every
// unusable answer and lameness for no other; and work that grows linearly
// when every section of the answer is repeated.
//
// Input: the first byte picks the zone the server was asked as a server of;
// the rest is the answer. The question is the answer's first one, else
// "www.example.test" A.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../support/work.hpp"
#include "dns/trace.hpp"
#include "dns/trace_reply.hpp"
#include "dnswire/message.hpp"

namespace {

using tarlix::dns::Reply;
using tarlix::dnswire::Message;
using tarlix::dnswire::Name;
using tarlix::fuzz::require;

constexpr std::array<std::string_view, 4> kZones = {".", "test", "example.test",
                                                    "www.example.test"};

// Each section of `message` written `copies` times over.
Message repeated(const Message& message, std::size_t copies) {
  Message out = message;
  for (auto* section : {&out.answers, &out.authorities, &out.additionals}) {
    const auto once = *section;
    for (std::size_t i = 1; i < copies; ++i)
      section->insert(section->end(), once.begin(), once.end());
  }
  return out;
}

void check(const Reply& reply, const Name& zone, const tarlix::dnswire::Question& question) {
  // The walk follows kMaxAliases links; one more may come back for it to
  // stop at.
  require(reply.aliases.size() <= tarlix::dns::kMaxAliases + 1);
  const Name& sought = reply.aliases.empty() ? question.name : reply.aliases.back();
  if (reply.kind == Reply::Kind::Referral) {
    require(reply.zone.is_within(zone) && !(reply.zone == zone));
    require(sought.is_within(reply.zone));
    require(!reply.servers.empty());
    for (std::size_t i = 0; i < reply.servers.size(); ++i) {
      for (std::size_t k = 0; k < i; ++k)
        require(!(reply.servers[k].name == reply.servers[i].name));
    }
  }
  if (reply.kind == Reply::Kind::Unusable) require(!reply.problem.empty());
  if (reply.lame) require(reply.kind == Reply::Kind::Unusable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto parsed = tarlix::dnswire::parse_message(bytes);
  if (!parsed) return 0;
  const Message& answer = parsed.value();
  const Name zone = *Name::from_text(kZones[data[0] % kZones.size()]);
  const tarlix::dnswire::Question question =
      answer.questions.empty()
          ? tarlix::dnswire::Question{*Name::from_text("www.example.test"), tarlix::dnswire::kTypeA,
                                      tarlix::dnswire::kClassIn}
          : answer.questions.front();

  check(tarlix::dns::read_reply(answer, zone, question), zone, question);

  // Every section repeated until there are at least 64 records, then four
  // times as often: the second reading may cost at most six times the first
  // (as tarlix::fuzz::require_linear judges).
  const std::size_t records =
      answer.answers.size() + answer.authorities.size() + answer.additionals.size();
  if (records == 0) return 0;
  const std::size_t copies = (64 + records - 1) / records;
  const Message shorter = repeated(answer, copies);
  const Message longer = repeated(answer, 4 * copies);
  const auto once =
      tarlix::fuzz::work_of([&] { (void)tarlix::dns::read_reply(shorter, zone, question); });
  const auto four_times =
      tarlix::fuzz::work_of([&] { (void)tarlix::dns::read_reply(longer, zone, question); });
  require(four_times <= 6 * once);
  return 0;
}
