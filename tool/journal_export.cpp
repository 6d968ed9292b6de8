/*
 * Reports failure for every export: returns 1, reading and writing nothing.
 */
#include "tool/commands.h"
namespace tool {
int export_all(const ExportOptions&, const std::string&, Io) { return 1; }
}
