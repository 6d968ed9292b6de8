// Connection URIs of a PostgreSQL server, read the way libpq reads them:
// postgresql://[user@]host[:port]/dbname[?name=value&...] (also postgres://). A URI that names
// books never holds a password: libpq's own ~/.pgpass, PGPASSWORD and service files give it, so
// that no password is stored beside the books, shown on a screen or written in a message. The
// helpers here tell such a URI from a directory, refuse one with a password, and take any
// password out of a connection text before it is shown.
#pragma once

#include <string>
#include <string_view>

namespace runtime::pg {

// True when the text begins with postgresql:// or postgres:// (as libpq, case matters).
bool is_uri(std::string_view text);

// "" when libpq can read the URI and it holds no password; else the reason, for the user: the
// words of libpq for a URI it cannot read, or why a password may not be written there.
std::string uri_problem(const std::string& uri);

// The connection text with every password taken out, for messages: the password of
// user:password@ and every password=... of the query (also percent-encoded names) of a URI, the
// password=... of a keyword text. A text that cannot be read is not shown at all.
std::string without_password(const std::string& conninfo);

// What stands for a password wherever one is shown.
inline constexpr const char* kPasswordMask = "***";

// The connection text as a screen or a message shows it: the password of user:password@ and
// the value of every password=... of the query of a URI replaced by kPasswordMask (a URI
// without a password comes back as it is, byte for byte); a keyword text as libpq reads it, its
// password masked. A text that cannot be read is not shown at all.
std::string masked(const std::string& conninfo);

// The server a connection text names, for messages: "host HOST port PORT" or, for a Unix
// socket directory, "socket directory DIR" (libpq's default ones when none is named).
std::string server_of(const std::string& conninfo);

}  // namespace runtime::pg
