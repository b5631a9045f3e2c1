// Distinguished names in the text form of RFC 4514, written from their
// decoded attributes by one table of attribute names and one set of
// escapes: both systems' certificate readers (OpenSSL's and CryptoAPI's,
// whose own texts differ) write names here, so that a name reads the same
// on every system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlix::http {

/// One attribute of a relative distinguished name (RDN).
struct NameAttribute {
  std::string oid;    ///< the attribute type, dotted: "2.5.4.3"
  std::string value;  ///< UTF-8 text, or the value's DER encoding when `is_der`
  bool is_der = false;
};

/// An RDN: one attribute, or several that together name one level.
using RelativeName = std::vector<NameAttribute>;

/// The short name of an attribute type as OpenSSL names it: "CN"
/// (2.5.4.3), "O", "OU", "C", "L", "ST", "street", "telephoneNumber",
/// "houseIdentifier", "emailAddress", "unstructuredName", "DC", "UID",
/// "serialNumber", … (every type of X.520's 2.5.4 arc, of PKCS #9's first
/// nine attributes, of the directory pilot attributes, the EV
/// jurisdiction and INN, OGRN, SNILS, OGRNIP); nullopt for any other type.
/// The value of a type with a short name is text when it is a string;
/// every other value is written as its DER.
std::optional<std::string_view> attribute_short_name(std::string_view oid);

/// The name whose RDNs are `rdns`, in the order a certificate encodes them
/// (the least specific, such as the country, first), as RFC 4514 text: the
/// most specific RDN first, RDNs separated by ",", the attributes of one RDN
/// by "+" (last first, as OpenSSL writes them). A type appears by its short
/// name, else as its dotted OID. A text value is escaped: each of
/// `" + , ; < > \` with a backslash, as is "#" at its start and a blank at
/// its start or end; control characters (U+0000 to U+001F, U+007F) as "\XX"
/// in upper-case hex; every other character stays UTF-8. A DER value is "#"
/// and its bytes in upper-case hex, which RFC 4514 asks for whenever the
/// type has no name. "" for no RDNs. Cannot fail.
std::string format_distinguished_name(const std::vector<RelativeName>& rdns);

}  // namespace tarlix::http
