/*
 * Refuses each statement import with status 1, leaving its arguments unread.
 */
#include "tool/commands.h"
namespace tool {
int import_statement(const std::string&, const ImportOptions&, Io) { return 1; }
}
