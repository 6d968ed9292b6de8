// The texts expense-tool prints for --version and --help: the usage of the whole tool and the
// help of each command (tool/cli/cli_help.cpp).
#pragma once

namespace tool {

extern const char* const kVersion;
extern const char* const kUsage;
extern const char* const kImportHelp;
extern const char* const kExportHelp;
extern const char* const kReportHelp;
extern const char* const kChartHelp;
extern const char* const kCheckHelp;
extern const char* const kRestoreHelp;
extern const char* const kConfigHelp;
extern const char* const kCopyHelp;
extern const char* const kHistoryHelp;
extern const char* const kUndoHelp;
extern const char* const kRecurHelp;
extern const char* const kFindHelp;
extern const char* const kReceiptHelp;
extern const char* const kReconcileHelp;

}  // namespace tool
