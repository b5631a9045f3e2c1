// The basic URL parser: a state machine run over the input text.
//
// The URL Standard states the machine over code points. Every character that
// a state looks for is ASCII, and a non-ASCII code point is always
// percent-encoded or copied whole, so running it over the bytes of
// well-formed UTF-8 gives the same result. Ill-formed input is made
// well-formed (U+FFFD) first.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/ascii.hpp"
#include "text/port.hpp"
#include "url/host.hpp"
#include "url/percent_encoding.hpp"
#include "url/scheme.hpp"
#include "url/url.hpp"
#include "text/utf8.hpp"

namespace tarlix::url::detail {
namespace {

constexpr int kEof = -1;

// Where runs of plain bytes end in the states that take them in bulk.
constexpr text::ByteSet kSegmentEnds{"/?#"};
constexpr text::ByteSet kSpecialSegmentEnds{"/\\?#"};
constexpr text::ByteSet kOpaquePathStops{"?# "};
constexpr text::ByteSet kQueryEnds{"#"};
constexpr text::ByteSet kAuthorityEnds{"@/?#"};
constexpr text::ByteSet kSpecialAuthorityEnds{"@/?#\\"};
constexpr text::ByteSet kHostStops{":/?#[]"};
constexpr text::ByteSet kSpecialHostStops{":/?#[]\\"};

// A URL while it is being parsed.
struct Record {
  std::string scheme;
  const SpecialScheme* special = nullptr;  // nullptr for non-special schemes
  std::string username;
  std::string password;
  Host host;  // kind None: no host
  std::optional<std::uint16_t> port;
  // The path: an opaque path as it is, or else its segments each written
  // as "/" + segment, so that "" is the empty list and "/" one empty segment.
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const { return special != nullptr; }
  bool is_file() const { return scheme == "file"; }
};

// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && text::is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// A drive letter that is all of `s` or is followed by / \ ? or #.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool is_single_dot_segment(std::string_view s) { return s == "." || text::ascii_iequals(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || text::ascii_iequals(s, ".%2e") || text::ascii_iequals(s, "%2e.") ||
         text::ascii_iequals(s, "%2e%2e");
}

// The first segment of a path held as "/seg/seg".
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

}  // namespace

// Writes a Record out as a Url. A friend of Url.
class Serializer {
 public:
  static Url serialize(const Record& record) {
    Url url;
    std::string& out = url.href_;
    out.reserve(record.scheme.size() + record.username.size() + record.password.size() +
                record.host.text.size() + record.path.size() +
                (record.query ? record.query->size() : 0) +
                (record.fragment ? record.fragment->size() : 0) + 16);
    out += record.scheme;
    url.scheme_end_ = out.size();
    out += ':';
    url.username_begin_ = url.username_end_ = out.size();
    url.password_begin_ = url.password_end_ = out.size();
    url.host_begin_ = url.host_end_ = out.size();
    if (record.host.kind != HostKind::None) {
      out += "//";
      if (!record.username.empty() || !record.password.empty()) {
        url.username_begin_ = out.size();
        out += record.username;
        url.username_end_ = out.size();
        if (!record.password.empty()) {
          out += ':';
          url.password_begin_ = out.size();
          out += record.password;
          url.password_end_ = out.size();
        }
        out += '@';
      }
      url.host_begin_ = out.size();
      out += record.host.text;
      url.host_end_ = out.size();
      if (record.port) {
        out += ':';
        out += std::to_string(*record.port);
      }
    } else if (!record.opaque_path && record.path.size() > 1 && record.path[1] == '/') {
      // A path whose first segment is empty would read back as an
      // authority: "/." keeps it a path.
      out += "/.";
    }
    url.path_begin_ = out.size();
    out += record.path;
    url.path_end_ = out.size();
    url.query_begin_ = url.query_end_ = out.size();
    if (record.query) {
      out += '?';
      url.query_begin_ = out.size();
      out += *record.query;
      url.query_end_ = out.size();
    }
    url.fragment_begin_ = out.size();
    if (record.fragment) {
      out += '#';
      url.fragment_begin_ = out.size();
      out += *record.fragment;
    }
    url.port_ = record.port;
    url.host_kind_ = record.host.kind;
    url.ipv4_ = record.host.ipv4;
    url.ipv6_ = record.host.ipv6;
    url.opaque_path_ = record.opaque_path;
    url.has_query_ = record.query.has_value();
    url.has_fragment_ = record.fragment.has_value();
    return url;
  }
};

namespace {

// Runs the state machine over one input. run() hands one byte at a time to
// the member function of the current state; the states are grouped below as
// scheme; relative references and the slashes before an authority;
// authority, host and port; file; path, query and fragment.
//
// The cursor rule: `p_` is the position of the byte `c` that the current
// state is handed (kEof at the end of the input), and run() moves it one
// byte on after every state. So a state that takes only `c` leaves `p_`
// where it is; one that takes a run of bytes leaves it on the last byte it
// took (take_run, take_rest); one that takes the next byte too moves it on
// (skip_next); and one that leaves `c`, or bytes before it, to the next state
// moves it back so that they are read again (reconsume, reread_from).
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  ParseResult run();

 private:
  void scheme_start_state(int c);
  void scheme_state(int c);
  std::optional<ParseError> no_scheme_state(int c);

  void special_relative_or_authority_state(int c);
  void path_or_authority_state(int c);
  void relative_state(int c);
  void relative_slash_state(int c);
  void special_authority_slashes_state(int c);
  void special_authority_ignore_slashes_state(int c);

  std::optional<ParseError> authority_state(int c);
  void take_userinfo();
  std::optional<ParseError> host_state(int c);
  std::optional<ParseError> take_host();
  std::optional<ParseError> port_state(int c);

  void file_state(int c);
  void file_slash_state(int c);
  std::optional<ParseError> file_host_state(int c);

  void path_start_state(int c);
  void path_state(int c);
  void end_segment(bool more_segments);
  void opaque_path_state(int c);
  void query_state(int c);
  void fragment_state(int c);

  // Cursor moves (see the cursor rule above).

  // Goes to `next`, which reads `c` again.
  void reconsume(State next) { reread_from(p_, next); }
  // Goes to `next`, which reads on from `position`.
  void reread_from(std::ptrdiff_t position, State next) {
    state_ = next;
    p_ = position - 1;
  }
  // Goes to `next`, taking the byte after `c` as well.
  void skip_next(State next) {
    state_ = next;
    ++p_;
  }
  // The bytes from `c` up to the first of `stops` after it, or to the end.
  std::string_view take_run(const text::ByteSet& stops) {
    const std::size_t from = static_cast<std::size_t>(p_);
    const std::size_t end = text::find_first_in(input_, from + 1, stops);
    p_ = static_cast<std::ptrdiff_t>(end) - 1;
    return input_.substr(from, end - from);
  }
  // The bytes from `c` to the end.
  std::string_view take_rest() {
    const std::string_view rest = rest_of_input();
    p_ = end() - 1;
    return rest;
  }
  // The position just past the input.
  std::ptrdiff_t end() const { return static_cast<std::ptrdiff_t>(input_.size()); }
  // The input from `c` on, without moving the cursor.
  std::string_view rest_of_input() const { return input_.substr(static_cast<std::size_t>(p_)); }
  // The byte at `position` (not negative), or kEof past the end.
  int byte_at(std::ptrdiff_t position) const {
    return position < end() ? static_cast<unsigned char>(input_[static_cast<std::size_t>(position)])
                            : kEof;
  }
  // True when the byte after `c` is `ch`, an ASCII character.
  bool next_is(char ch) const { return byte_at(p_ + 1) == ch; }

  // "/", and in a special URL "\" as well: what ends a path segment.
  bool is_path_slash(int c) const { return c == '/' || (url_.is_special() && c == '\\'); }
  // The end of the input, a path slash, "?" or "#": what ends the authority
  // and each part of it, and a path segment too.
  bool ends_authority(int c) const { return c == kEof || is_path_slash(c) || c == '?' || c == '#'; }

  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    url_.special = find_special_scheme(url_.scheme);
  }

  bool base_is_file() const { return base_ != nullptr && base_->scheme() == "file"; }

  Host base_host() const {
    Host host;
    host.kind = base_->host_kind();
    if (const auto text = base_->host()) host.text = std::string(*text);
    if (const auto ipv4 = base_->ipv4()) host.ipv4 = *ipv4;
    if (const auto ipv6 = base_->ipv6()) host.ipv6 = *ipv6;
    return host;
  }

  std::optional<std::string> base_query() const {
    if (const auto query = base_->query()) return std::string(*query);
    return std::nullopt;
  }

  void copy_base_authority() {
    url_.username = std::string(base_->username());
    url_.password = std::string(base_->password());
    url_.host = base_host();
    url_.port = base_->port();
  }

  // Removes the last path segment, except the drive letter that is the sole
  // segment of a file URL's path.
  void shorten_path() {
    if (url_.is_file() && url_.path.size() == 3 &&
        is_normalized_windows_drive_letter(std::string_view(url_.path).substr(1))) {
      return;
    }
    const std::size_t last = url_.path.rfind('/');
    if (last != std::string::npos) url_.path.erase(last);
  }

  void start_query() {
    url_.query.emplace();
    state_ = State::Query;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::Fragment;
  }
  // At "?" starts the query, at "#" the fragment; false for any other byte.
  bool start_query_or_fragment(int c) {
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else {
      return false;
    }
    return true;
  }

  std::string_view input_;
  const Url* base_;
  Record url_;

  State state_ = State::SchemeStart;
  std::ptrdiff_t p_ = 0;  // the cursor
  // The text a state collects before it knows what it is: the scheme, the
  // authority, the host, the port, a path segment.
  std::string buffer_;
  bool at_sign_seen_ = false;         // the authority held an "@"
  bool inside_brackets_ = false;      // the host is inside "[" and "]"
  bool password_token_seen_ = false;  // the user information held a ":"
};

ParseResult Parser::run() {
  while (true) {
    const int c = byte_at(p_);
    switch (state_) {
      case State::SchemeStart:
        scheme_start_state(c);
        break;
      case State::Scheme:
        scheme_state(c);
        break;
      case State::NoScheme:
        if (auto error = no_scheme_state(c)) return *error;
        break;
      case State::SpecialRelativeOrAuthority:
        special_relative_or_authority_state(c);
        break;
      case State::PathOrAuthority:
        path_or_authority_state(c);
        break;
      case State::Relative:
        relative_state(c);
        break;
      case State::RelativeSlash:
        relative_slash_state(c);
        break;
      case State::SpecialAuthoritySlashes:
        special_authority_slashes_state(c);
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        special_authority_ignore_slashes_state(c);
        break;
      case State::Authority:
        if (auto error = authority_state(c)) return *error;
        break;
      case State::Host:
        if (auto error = host_state(c)) return *error;
        break;
      case State::Port:
        if (auto error = port_state(c)) return *error;
        break;
      case State::File:
        file_state(c);
        break;
      case State::FileSlash:
        file_slash_state(c);
        break;
      case State::FileHost:
        if (auto error = file_host_state(c)) return *error;
        break;
      case State::PathStart:
        path_start_state(c);
        break;
      case State::Path:
        path_state(c);
        break;
      case State::OpaquePath:
        opaque_path_state(c);
        break;
      case State::Query:
        query_state(c);
        break;
      case State::Fragment:
        fragment_state(c);
        break;
    }
    if (p_ >= end()) break;
    ++p_;
  }
  return Serializer::serialize(url_);
}

// Scheme.

void Parser::scheme_start_state(int c) {
  if (text::is_ascii_alpha(c)) {
    buffer_ += text::ascii_lower(static_cast<char>(c));
    state_ = State::Scheme;
  } else {
    reconsume(State::NoScheme);
  }
}

void Parser::scheme_state(int c) {
  if (text::is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += text::ascii_lower(static_cast<char>(c));
  } else if (c == ':') {
    set_scheme(std::move(buffer_));
    buffer_.clear();
    if (url_.is_file()) {
      state_ = State::File;
    } else if (url_.is_special() && base_ != nullptr && base_->scheme() == url_.scheme) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (url_.is_special()) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (next_is('/')) {
      skip_next(State::PathOrAuthority);
    } else {
      url_.opaque_path = true;
      state_ = State::OpaquePath;
    }
  } else {
    // Not a scheme after all: read the whole input again as relative.
    buffer_.clear();
    reread_from(0, State::NoScheme);
  }
}

std::optional<ParseError> Parser::no_scheme_state(int c) {
  if (base_ == nullptr) return ParseError::RelativeUrlWithoutBase;
  if (!base_->cannot_be_a_base()) {
    reconsume(base_is_file() ? State::File : State::Relative);
    return std::nullopt;
  }
  // Against a base with an opaque path only a fragment can be resolved.
  if (c != '#') return ParseError::RelativeUrlWithOpaqueBase;
  set_scheme(std::string(base_->scheme()));
  url_.path = std::string(base_->path());
  url_.opaque_path = true;
  url_.query = base_query();
  start_fragment();
  return std::nullopt;
}

// Relative references and the slashes before an authority.

void Parser::special_relative_or_authority_state(int c) {
  if (c == '/' && next_is('/')) {
    skip_next(State::SpecialAuthorityIgnoreSlashes);
  } else {
    reconsume(State::Relative);
  }
}

void Parser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::Authority;
  } else {
    reconsume(State::Path);
  }
}

void Parser::relative_state(int c) {
  set_scheme(std::string(base_->scheme()));
  if (is_path_slash(c)) {
    state_ = State::RelativeSlash;
    return;
  }
  // No path of its own: the base's path, and its query unless one follows.
  copy_base_authority();
  url_.path = std::string(base_->path());
  url_.query = base_query();
  if (!start_query_or_fragment(c) && c != kEof) {
    url_.query.reset();
    shorten_path();
    reconsume(State::Path);
  }
}

void Parser::relative_slash_state(int c) {
  if (url_.is_special() && (c == '/' || c == '\\')) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::Authority;
  } else {
    copy_base_authority();
    reconsume(State::Path);
  }
}

void Parser::special_authority_slashes_state(int c) {
  if (c == '/' && next_is('/')) {
    skip_next(State::SpecialAuthorityIgnoreSlashes);
  } else {
    reconsume(State::SpecialAuthorityIgnoreSlashes);
  }
}

void Parser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') reconsume(State::Authority);
}

// Authority, host and port.

std::optional<ParseError> Parser::authority_state(int c) {
  if (c == '@') {
    take_userinfo();
  } else if (ends_authority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return ParseError::EmptyHost;
    // Read the host again from its start.
    reread_from(p_ - static_cast<std::ptrdiff_t>(buffer_.size()), State::Host);
    buffer_.clear();
  } else {
    buffer_ += take_run(url_.is_special() ? kSpecialAuthorityEnds : kAuthorityEnds);
  }
  return std::nullopt;
}

// Everything up to the last "@" is user information: the buffer, read up to
// an "@", joins it, after an encoded "@" when an earlier one was seen. Its
// first ":" separates the username from the password.
void Parser::take_userinfo() {
  std::string* target = password_token_seen_ ? &url_.password : &url_.username;
  if (at_sign_seen_) *target += "%40";
  at_sign_seen_ = true;
  for (char b : buffer_) {
    if (b == ':' && !password_token_seen_) {
      password_token_seen_ = true;
      target = &url_.password;
      continue;
    }
    append_percent_encoded(*target, static_cast<unsigned char>(b), EncodeSet::Userinfo);
  }
  buffer_.clear();
}

std::optional<ParseError> Parser::host_state(int c) {
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return ParseError::EmptyHost;
    if (auto error = take_host()) return error;
    state_ = State::Port;
  } else if (ends_authority(c)) {
    if (url_.is_special() && buffer_.empty()) return ParseError::EmptyHost;
    if (auto error = take_host()) return error;
    reconsume(State::PathStart);
  } else if (c == '[' || c == ']') {
    inside_brackets_ = c == '[';
    buffer_ += static_cast<char>(c);
  } else {
    buffer_ += take_run(url_.is_special() ? kSpecialHostStops : kHostStops);
  }
  return std::nullopt;
}

// Parses the buffer as the URL's host and empties it.
std::optional<ParseError> Parser::take_host() {
  if (auto error = parse_host(buffer_, !url_.is_special(), url_.host)) return error;
  buffer_.clear();
  return std::nullopt;
}

std::optional<ParseError> Parser::port_state(int c) {
  if (text::is_ascii_digit(c)) {
    buffer_ += static_cast<char>(c);
    return std::nullopt;
  }
  if (!ends_authority(c)) return ParseError::InvalidPort;
  if (!buffer_.empty()) {
    const auto port = text::parse_port(buffer_);
    if (!port) return ParseError::InvalidPort;
    // The scheme's default port is left out.
    if (url_.is_special() && url_.special->default_port == *port) {
      url_.port.reset();
    } else {
      url_.port = *port;
    }
    buffer_.clear();
  }
  reconsume(State::PathStart);
  return std::nullopt;
}

// File.

void Parser::file_state(int c) {
  set_scheme("file");
  url_.host = Host::empty();
  if (c == '/' || c == '\\') {
    state_ = State::FileSlash;
  } else if (!base_is_file()) {
    reconsume(State::Path);
  } else {
    // No path of its own: the base's path, and its query unless one follows.
    url_.host = base_host();
    url_.path = std::string(base_->path());
    url_.query = base_query();
    if (!start_query_or_fragment(c) && c != kEof) {
      url_.query.reset();
      // A path that starts with a drive letter replaces the base's whole path.
      if (!starts_with_windows_drive_letter(rest_of_input())) {
        shorten_path();
      } else {
        url_.path.clear();
      }
      reconsume(State::Path);
    }
  }
}

void Parser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::FileHost;
    return;
  }
  if (base_is_file()) {
    // A path from the root keeps the base's host, and its drive letter
    // unless the path brings one of its own.
    url_.host = base_host();
    const std::string_view base_drive = first_segment(base_->path());
    if (!starts_with_windows_drive_letter(rest_of_input()) &&
        is_normalized_windows_drive_letter(base_drive)) {
      url_.path += '/';
      url_.path += base_drive;
    }
  }
  reconsume(State::Path);
}

std::optional<ParseError> Parser::file_host_state(int c) {
  if (!ends_authority(c)) {
    buffer_ += static_cast<char>(c);
    return std::nullopt;
  }
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/": the drive letter stays in the buffer and becomes the
    // first path segment.
    reconsume(State::Path);
    return std::nullopt;
  }
  if (buffer_.empty()) {
    url_.host = Host::empty();
  } else {
    if (auto error = take_host()) return error;
    // "localhost" is this machine, which a file URL writes as the empty host.
    if (url_.host.kind == HostKind::Domain && url_.host.text == "localhost") {
      url_.host = Host::empty();
    }
  }
  reconsume(State::PathStart);
  return std::nullopt;
}

// Path, query and fragment.

void Parser::path_start_state(int c) {
  // A non-special URL may have no path: "?", "#" or the end follow the host.
  if (!url_.is_special() && (c == kEof || start_query_or_fragment(c))) return;
  // A slash starts the path; any other byte is the first of its first segment.
  if (is_path_slash(c)) {
    state_ = State::Path;
  } else {
    reconsume(State::Path);
  }
}

void Parser::path_state(int c) {
  if (!ends_authority(c)) {
    // The rest of the segment in one go.
    const text::ByteSet& ends = url_.is_special() ? kSpecialSegmentEnds : kSegmentEnds;
    append_percent_encoded(buffer_, take_run(ends), EncodeSet::Path);
    return;
  }
  end_segment(is_path_slash(c));
  start_query_or_fragment(c);
}

// Adds the segment in the buffer to the path and empties the buffer. ".."
// removes the last segment and "." adds none; when either is the last
// segment (`more_segments` false), an empty segment takes its place, so
// that "/a/b/.." is "/a/".
void Parser::end_segment(bool more_segments) {
  if (is_double_dot_segment(buffer_)) {
    shorten_path();
    if (!more_segments) url_.path += '/';
  } else if (is_single_dot_segment(buffer_)) {
    if (!more_segments) url_.path += '/';
  } else {
    // A file URL's drive letter is written with ":" ("C|" becomes "C:").
    if (url_.is_file() && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
    url_.path += '/';
    url_.path += buffer_;
  }
  buffer_.clear();
}

void Parser::opaque_path_state(int c) {
  if (start_query_or_fragment(c)) return;
  if (c == ' ') {
    // A space just before the query or fragment is encoded, so that it is
    // not lost should they be removed.
    url_.path += (next_is('?') || next_is('#')) ? "%20" : " ";
  } else if (c != kEof) {
    append_percent_encoded(url_.path, take_run(kOpaquePathStops), EncodeSet::C0Control);
  }
}

void Parser::query_state(int c) {
  if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    append_percent_encoded(*url_.query, take_run(kQueryEnds),
                           url_.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
  }
}

void Parser::fragment_state(int c) {
  if (c != kEof) append_percent_encoded(*url_.fragment, take_rest(), EncodeSet::Fragment);
}

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// True when `input` holds a tab or a line break. Nearly no input does, so
// this looks at every byte without a branch per byte, which lets the
// compiler test many bytes at once.
bool has_tab_or_newline(std::string_view input) {
  unsigned found = 0;
  for (char c : input) found |= static_cast<unsigned>(is_tab_or_newline(c));
  return found != 0;
}

}  // namespace
}  // namespace tarlix::url::detail

namespace tarlix::url {

ParseResult parse(std::string_view input, const Url* base) {
  using namespace detail;
  if (input.size() > std::numeric_limits<std::uint32_t>::max()) return ParseError::InputTooLong;

  // Leading and trailing C0 controls and spaces are not part of the URL.
  input = text::trim(input, text::kC0ControlOrSpace);
  // Tabs and line breaks anywhere are dropped.
  std::string cleaned;
  if (has_tab_or_newline(input)) {
    cleaned.reserve(input.size());
    for (char c : input) {
      if (!is_tab_or_newline(c)) cleaned += c;
    }
    input = cleaned;
  }
  if (!text::is_valid_utf8(input)) {
    cleaned = text::to_valid_utf8(input);
    input = cleaned;
  }
  return Parser(input, base).run();
}

}  // namespace tarlix::url
