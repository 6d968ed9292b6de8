// Reading PostgreSQL connection URIs with libpq's own parser, and taking passwords out of them.
#include "runtime/pg_uri.h"

#include <libpq-fe.h>

namespace runtime::pg {
namespace {

constexpr std::string_view kPrefixes[] = {"postgresql://", "postgres://"};

// libpq's reading of a connection text: its options, or nullptr with libpq's words in *why.
struct Options {
  explicit Options(const std::string& conninfo, std::string* why = nullptr) {
    char* error = nullptr;
    // PQconninfoParse fills in only what the text itself gives, no defaults or environment values,
    // so a password in PGPASSWORD does not appear in this list.
    list = PQconninfoParse(conninfo.c_str(), &error);
    if (list == nullptr && why != nullptr) {
      *why = error != nullptr ? error : "libpq cannot read it";
      while (!why->empty() && (why->back() == '\n' || why->back() == ' ')) why->pop_back();
    }
    // libpq allocated the message, so it is released with PQfreemem, and only after its words were
    // copied into *why.
    if (error != nullptr) PQfreemem(error);
  }
  ~Options() {
    if (list != nullptr) PQconninfoFree(list);
  }
  // The destructor frees the list, so a copy would free it a second time.
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

  // The value given for the keyword, nullptr when none was.
  const char* value(std::string_view keyword) const {
    // The list ends at an entry with a null keyword. After a failed parse it is null, and each
    // keyword then answers nullptr.
    for (const PQconninfoOption* o = list; o != nullptr && o->keyword != nullptr; ++o) {
      if (keyword == o->keyword) return o->val;
    }
    return nullptr;
  }

  PQconninfoOption* list = nullptr;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns %XX into its byte, so "%70assword" becomes "password" (7 * 16 + 0 = 112, 'p'). A '%'
// without two hex digits after it stays as it is.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
        hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The URI without the password of its user part and without password parameters.
std::string uri_without_password(std::string_view uri, size_t prefix) {
  const size_t authority_end = uri.find_first_of("/?", prefix);
  const size_t end = authority_end == std::string_view::npos ? uri.size() : authority_end;
  std::string out(uri.substr(0, prefix));
  std::string_view authority = uri.substr(prefix, end - prefix);
  // The last '@' is taken, so that one inside the password does not leave the rest of it in the
  // output.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    // Without a colon find() gives npos, and substr() then keeps the whole user name.
    out += user.substr(0, user.find(':'));
    out += authority.substr(at);
  } else {
    out += authority;
  }
  if (end == uri.size()) return out;
  const size_t query = uri.find('?', end);
  out += uri.substr(end, (query == std::string_view::npos ? uri.size() : query) - end);
  if (query == std::string_view::npos) return out;
  std::string kept;
  std::string_view rest = uri.substr(query + 1);
  while (true) {
    const size_t amp = rest.find('&');
    std::string_view part = rest.substr(0, amp);
    // The name is decoded for the comparison only; a kept parameter is copied with its original
    // encoding. Empty parts, as in "a=1&&b=2", are dropped.
    if (percent_decoded(part.substr(0, part.find('='))) != "password" && !part.empty()) {
      kept += (kept.empty() ? "" : "&") + std::string(part);
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  // When no parameter is left, the '?' goes too.
  if (!kept.empty()) out += "?" + kept;
  return out;
}

// The length of the matching prefix, 13 or 11, or 0 for none. Both prefixes are non-empty, so
// callers can use 0 as "not a URI".
size_t prefix_of(std::string_view text) {
  for (std::string_view p : kPrefixes) {
    if (text.starts_with(p)) return p.size();
  }
  return 0;
}

}  // namespace

bool is_uri(std::string_view text) { return prefix_of(text) != 0; }

std::string uri_problem(const std::string& uri) {
  if (!is_uri(uri)) return "not a postgresql:// URI";
  std::string why;
  Options options(uri, &why);
  if (options.list == nullptr) return "libpq cannot read the URI: " + why;
  // libpq files a password from the user part and one from the query under the same keyword, so
  // one lookup covers both.
  if (options.value("password") != nullptr) {
    return "the URI holds a password, which would be shown and kept with the books; keep it in"
           " ~/.pgpass, PGPASSWORD or a service file instead";
  }
  return "";
}

std::string without_password(const std::string& conninfo) {
  if (size_t prefix = prefix_of(conninfo)) return uri_without_password(conninfo, prefix);
  Options options(conninfo);
  // A fixed phrase is returned because no password can be located in a text that does not parse.
  if (options.list == nullptr) return "(a connection text that cannot be read)";
  std::string out;
  for (const PQconninfoOption* o = options.list; o->keyword != nullptr; ++o) {
    // The list holds every option libpq knows; a null value marks one the text did not give.
    if (o->val == nullptr || std::string_view(o->keyword) == "password") continue;
    std::string value;
    for (const char* c = o->val; *c != '\0'; ++c) {
      // Inside single quotes libpq needs a backslash before a quote or backslash: it's becomes
      // it\'s. Quoting each value also keeps blanks and empty values readable.
      if (*c == '\'' || *c == '\\') value += '\\';
      value += *c;
    }
    out += (out.empty() ? "" : " ") + std::string(o->keyword) + "='" + value + "'";
  }
  return out;
}

std::string server_of(const std::string& conninfo) {
  Options options(conninfo);
  const char* host = options.value("host");
  const char* address = options.value("hostaddr");
  const char* port = options.value("port");
  std::string where;
  // host goes before hostaddr when both are given. A host starting with '/' or '@' names a Unix
  // socket, so "host=db port=5433" gives "host db port 5433" but "host=/tmp" gives "socket
  // directory /tmp".
  if (host != nullptr && *host != '\0') {
    where = host[0] == '/' || host[0] == '@' ? std::string("socket directory ") + host
                                             : std::string("host ") + host;
  } else if (address != nullptr && *address != '\0') {
    where = std::string("host ") + address;
  } else {
    where = "the local server (libpq's default socket)";
  }
  // The port is added only when the text gives one; libpq's default is not spelled out.
  if (port != nullptr && *port != '\0') where += std::string(" port ") + port;
  return where;
}

}  // namespace runtime::pg
