// Reading PostgreSQL connection URIs with libpq's own parser, and taking passwords out of them.
#include "runtime/pg/pg_uri.h"

#include <libpq-fe.h>

namespace runtime::pg {
namespace {

constexpr std::string_view kPrefixes[] = {"postgresql://", "postgres://"};

// libpq's reading of a connection text: its options, or nullptr with libpq's words in *why.
struct Options {
  explicit Options(const std::string& conninfo, std::string* why = nullptr) {
    char* error = nullptr;
    list = PQconninfoParse(conninfo.c_str(), &error);
    if (list == nullptr && why != nullptr) {
      *why = error != nullptr ? error : "libpq cannot read it";
      while (!why->empty() && (why->back() == '\n' || why->back() == ' ')) why->pop_back();
    }
    if (error != nullptr) PQfreemem(error);
  }
  ~Options() {
    if (list != nullptr) PQconninfoFree(list);
  }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

  // The value given for the keyword, nullptr when none was.
  const char* value(std::string_view keyword) const {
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

// The URI with the password of its user part and every password parameter taken out (mask
// nullptr) or, where they are not empty, replaced by the mask.
std::string uri_passwords(std::string_view uri, size_t prefix, const char* mask) {
  const size_t authority_end = uri.find_first_of("/?", prefix);
  const size_t end = authority_end == std::string_view::npos ? uri.size() : authority_end;
  std::string out(uri.substr(0, prefix));
  std::string_view authority = uri.substr(prefix, end - prefix);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    const size_t colon = user.find(':');
    if (mask == nullptr) {
      out += user.substr(0, colon);
    } else if (colon != std::string_view::npos && colon + 1 < user.size()) {
      out += std::string(user.substr(0, colon + 1)) + mask;
    } else {
      out += user;
    }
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
    const size_t equals = part.find('=');
    if (percent_decoded(part.substr(0, equals)) != "password") {
      if (!part.empty()) kept += (kept.empty() ? "" : "&") + std::string(part);
    } else if (mask != nullptr) {
      const bool empty = equals == std::string_view::npos || equals + 1 == part.size();
      kept += (kept.empty() ? "" : "&") +
              (empty ? std::string(part) : std::string(part.substr(0, equals + 1)) + mask);
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  if (!kept.empty()) out += "?" + kept;
  return out;
}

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
  constexpr const char* kHoldsPassword =
      "the URI holds a password, which would be shown and kept with the books; keep it in"
      " ~/.pgpass, PGPASSWORD or a service file instead";
  // libpq's words may quote the URI (or the piece it stumbled on): they are those about the
  // URI with its password masked, and a URI whose only fault is in its password is refused for
  // holding one.
  const std::string shown = masked(uri);
  std::string why;
  Options options(shown, &why);
  if (options.list == nullptr) return "libpq cannot read the URI: " + why;
  return shown != uri || options.value("password") != nullptr ? kHoldsPassword : "";
}

namespace {

// A keyword text as libpq reads it, each password taken out (mask nullptr) or masked.
std::string keyword_passwords(const std::string& conninfo, const char* mask) {
  Options options(conninfo);
  if (options.list == nullptr) return "(a connection text that cannot be read)";
  std::string out;
  for (const PQconninfoOption* o = options.list; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    if (std::string_view(o->keyword) == "password") {
      if (mask != nullptr)
        out += (out.empty() ? "password='" : " password='") + std::string(mask) + "'";
      continue;
    }
    std::string value;
    for (const char* c = o->val; *c != '\0'; ++c) {
      if (*c == '\'' || *c == '\\') value += '\\';
      value += *c;
    }
    out += (out.empty() ? "" : " ") + std::string(o->keyword) + "='" + value + "'";
  }
  return out;
}

}  // namespace

std::string without_password(const std::string& conninfo) {
  if (size_t prefix = prefix_of(conninfo)) return uri_passwords(conninfo, prefix, nullptr);
  return keyword_passwords(conninfo, nullptr);
}

std::string masked(const std::string& conninfo) {
  if (size_t prefix = prefix_of(conninfo)) return uri_passwords(conninfo, prefix, kPasswordMask);
  return keyword_passwords(conninfo, kPasswordMask);
}

std::string server_of(const std::string& conninfo) {
  Options options(conninfo);
  const char* host = options.value("host");
  const char* address = options.value("hostaddr");
  const char* port = options.value("port");
  std::string where;
  if (host != nullptr && *host != '\0') {
    where = host[0] == '/' || host[0] == '@' ? std::string("socket directory ") + host
                                             : std::string("host ") + host;
  } else if (address != nullptr && *address != '\0') {
    where = std::string("host ") + address;
  } else {
    where = "the local server (libpq's default socket)";
  }
  if (port != nullptr && *port != '\0') where += std::string(" port ") + port;
  return where;
}

}  // namespace runtime::pg
