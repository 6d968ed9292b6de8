// The usage of expense-tool and the help of each of its commands, as --help prints them.
#include "tool/cli_help.h"

namespace tool {

// Holds the texts as constants, so nothing here parses, checks or prints. In each text the
// compiler joins the adjacent literals into one string, so a line needs its own \n or it runs into
// the next. The texts restate by hand what the readers in tool/cli_readers.cpp accept, so a
// changed option or default has to be changed in both places. The header included above declares
// the pointers extern, which gives these const objects external linkage; without it other files
// could not link to them. EXPENSE_VERSION must be a macro for a string literal, or kVersion does
// not compile.
const char* const kVersion = "expense-tool " EXPENSE_VERSION "\nVNX Expense Reporting System\n";

// Gives each command its short form; the conditions between options are left to the command's own
// help. Import statement, for example, shows --rules as its usual form here, while kImportHelp
// puts it in brackets because --type with --account can stand in for it. The last lines describe
// parse(): in "import accounts -- -x.csv" the file is -x.csv, which without the "--" would be
// refused as an unknown option.
const char* const kUsage =
    "usage: expense-tool COMMAND [--dir DIR] [--help] [--version]\n"
    "\n"
    "Imports, exports, prints and checks the books of the VNX Expense Reporting System\n"
    "(ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT in DIR, by default the working directory).\n"
    "\n"
    "commands:\n"
    "  import accounts|types|transactions FILE.csv\n"
    "      adds the rows of FILE.csv, all of them or, when any row is bad, none\n"
    "  import statement FILE --rules RULES\n"
    "      adds the entries of a bank statement (OFX, QIF or a bank's CSV file)\n"
    "  export accounts|types|transactions [--format csv|journal] [-o|--output FILE]\n"
    "      writes the records as CSV (the form import reads) or as an accounting journal\n"
    "  export all --format journal|beancount [-o|--output FILE]\n"
    "      writes the whole books as one journal that strict accounting tools accept\n"
    "  report detailed|by-type|journal --from DATE --to DATE [-o|--output FILE]\n"
    "      prints a report into FILE exactly as the program sends it to the printer\n"
    "  chart --from DATE --to DATE [--by account|type] [-o|--output FILE.svg|FILE.html]\n"
    "      draws where the money went in the period: a bar per month, as SVG or a web page\n"
    "  check\n"
    "      reads the three files without changing them and lists any damage\n"
    "  restore --from DATE --to DATE\n"
    "      moves the archived transactions of the period back into the books\n"
    "  config [date-window [legacy|YEAR]]\n"
    "      lists or changes the settings kept with the books\n"
    "  copy --to DIR|URI\n"
    "      copies the books whole to another directory or to a database on a server\n"
    "\n"
    "Dates are mm/dd/yy (the year read through the books' date window, see config) or\n"
    "yyyy-mm-dd. Without --output (or -o FILE, the same), output goes to standard output.\n"
    "-- ends the options: every argument after it is a word, even one that begins with a\n"
    "dash.\n";

// One option list serves two readers that accept different sets. read_statement refuses
// --as-stored and --assign-references, and --format goes with a statement only; accounts and types
// take just --delimiter, --encoding, --translit, --as-stored and --dry-run besides --dir. The
// first matching rule wins, so a narrow pattern must stand before a broad one. In the sample rule
// the ^ binds to the first alternative alone, as in any extended regular expression, so the second
// is found anywhere in the payee.
const char* const kImportHelp =
    "usage: expense-tool import accounts|types|transactions FILE.csv [options] [--dir DIR]\n"
    "       expense-tool import statement FILE [--rules RULES] [options] [--dir DIR]\n"
    "\n"
    "The first line of FILE.csv names the columns (FILE - reads standard input):\n"
    "  accounts:      number,description\n"
    "  types:         code,description\n"
    "  transactions:  date,type,account,reference,amount,description, in any order; other\n"
    "                 columns are ignored, reference and description may be left out\n"
    "Every row is checked as the forms check it: a date within the books' date window\n"
    "(01/01/89 ... 12/31/99 unless set with config; mm/dd/yy or yyyy-mm-dd), a type code\n"
    "1 ... 9, a type and an account that exist, no duplicate key, numbers and texts that fit\n"
    "their fields, texts in the PC character set.\n"
    "When any row is bad, every bad row is listed and nothing is imported (exit status 1).\n"
    "\n"
    "A bank's CSV file:\n"
    "  --columns date=NAME,amount=NAME,...  the header names of the fields (date, type,\n"
    "                          account, reference, amount, description, id)\n"
    "  --type N, --account N   the type and the account of every row\n"
    "  --delimiter C           , (the default), ; or tab\n"
    "  --decimal-comma         amounts as 1.234,56\n"
    "  --date-format FORMAT    e.g. %d.%m.%Y, %m/%d/%Y, %Y-%m-%d (also %y, %b, %e)\n"
    "  --encoding E            utf-8 (the default), latin1, cp437\n"
    "  --translit              characters outside the PC character set get their closest\n"
    "                          spelling (EUR for the euro sign)\n"
    "  --negate                the file signs money out with a minus: turn every sign\n"
    "An amount in parentheses or with a minus is negative (a refund).\n"
    "  --assign-references     a row that collides with another only by its reference gets\n"
    "                          the next free reference of its date, type and account\n"
    "  --as-stored             rows the forms would refuse (a date outside the window, a type\n"
    "                          or account that was deleted) go in as the files can hold\n"
    "                          them, each one listed as a warning\n"
    "  --dry-run               shows what would be imported and changes nothing\n"
    "\n"
    "A statement (OFX, QIF or a bank's CSV file, told apart by its contents or by\n"
    "--format ofx|qif|csv): each entry gets its account and type from the first rule of\n"
    "RULES whose pattern (an extended regular expression, case ignored) is found in the\n"
    "payee; a rule is a line of the pattern, the account number and the type code:\n"
    "    ^OFFICE DEPOT|STAPLES   100  2\n"
    "Entries that no rule matches are listed and nothing is imported, unless\n"
    "--default-account N --default-type N give them those. Money out of the account (a\n"
    "negative OFX or QIF amount) is an expense; money in is a refund (a negative expense).\n"
    "A colliding reference gets the next free one, and the statement's ids are remembered\n"
    "in STMTIDS.DAT: an entry imported before is passed over.\n";

// The two usage forms follow the two branches of read_export. A table may leave out --format and
// gets csv, and beancount is refused there; "all" must name journal or beancount. --commodity and
// --payment-root go with "all" alone. --archive is accepted for a table but then refused unless
// the table is transactions, so "export types --archive" ends with a message.
const char* const kExportHelp =
    "usage: expense-tool export accounts|types|transactions [--format csv|journal]\n"
    "                          [--archive] [-o|--output FILE] [--dir DIR]\n"
    "       expense-tool export all --format journal|beancount [--commodity SYMBOL]\n"
    "                          [--payment-root liabilities|assets] [-o|--output FILE]\n"
    "\n"
    "csv (the default) is the form import reads back unchanged. journal is a plain-text\n"
    "accounting journal: each transaction posts its amount to Expenses:<account> and\n"
    "balances it against Types:<type>. --archive exports the transactions of ARCHIVE.DAT\n"
    "(those a purge moved out of the books). A record that cannot be read stops the\n"
    "export; a value the forms would refuse is written as it is, with a warning.\n"
    "\n"
    "export all writes the whole books as one file that strict tools accept on their own:\n"
    "journal (hledger, ledger) with account and commodity declarations, or beancount.\n"
    "Expenses go to expenses:<account>, the payment side to liabilities:<type> (or\n"
    "assets:<type> with --payment-root assets); --commodity names the money ($ by default;\n"
    "beancount takes USD for $).\n";

// Both dates are required and, unlike those of chart and restore, must lie inside the books' date
// window, because read_report_day tests them against it. Leaving out --encoding gives the
// printer's bytes; the reader also takes cp437 as the explicit name of that default, and utf8 as
// another spelling of utf-8.
const char* const kReportHelp =
    "usage: expense-tool report detailed|by-type|journal --from DATE --to DATE\n"
    "                          [--archive] [--encoding utf-8] [-o|--output FILE] [--dir DIR]\n"
    "\n"
    "Prints the report of the period (both days included) exactly as the program sends it\n"
    "to the printer: the detailed expense report by account (detailed), the expense\n"
    "summary by type (by-type) or the expense journal entry of the period (journal).\n"
    "--archive reports over ARCHIVE.DAT (the transactions a purge moved out of the books).\n"
    "--encoding utf-8 writes UTF-8 text with plain LF line ends, for reading and mailing.\n";

// There is no --format option here: the ending of the output name is what chooses between picture
// and page. Bars are stacked by account when --by is absent, since Request starts with
// ChartBy::kAccount. The dates are read by read_day, which does not hold them to the date window.
const char* const kChartHelp =
    "usage: expense-tool chart --from DATE --to DATE [--by account|type]\n"
    "                          [-o|--output FILE.svg|FILE.html] [--dir DIR]\n"
    "\n"
    "Draws where the money went in the period (both days included): a bar per month stacked\n"
    "by account (or by type), the twelve largest named and the rest as \"other\", the total of\n"
    "each month above its bar, and beside them the totals of the period as horizontal bars.\n"
    "The amounts are the exact sums of the transactions, the same as the reports' totals.\n"
    "A period of more than four years is drawn in rows of four years; of more than fifteen,\n"
    "over the months that hold transactions (by year when those span more).\n"
    "FILE.svg is a picture, FILE.html a web page holding the picture and its figures as\n"
    "tables; both are UTF-8 and fit an A4 landscape page. Without --output (or with -) the\n"
    "SVG picture goes to standard output. The books are only read.\n";

// The only option that goes with this command is --dir, so its reader passes an empty list to
// allow(). The wording keeps damage apart from what is merely named (a file not made yet, an
// unfinished purge or restore) and from warnings; keep these apart when editing, as a script may
// depend on the exit status promised here.
const char* const kCheckHelp =
    "usage: expense-tool check [--dir DIR]\n"
    "\n"
    "Opens the three files, the archive and the statement ids (STMTIDS.DAT) for reading\n"
    "only, reads every record and verifies the storage, the keys (unique and in order) and\n"
    "the rules of the forms. Exit status 0 only for sound books; every problem is listed\n"
    "with the file, the record and its key. A file that is not there yet is named but is no\n"
    "damage (the program makes it empty when it next starts), and a purge or restore left\n"
    "unfinished by a crash is named. A transaction dated outside the books' date window is\n"
    "listed as a warning: it is sound, but the forms would not take its date.\n";

// Neither date has a default: read_restore refuses the command line when one is absent, so a
// restore never takes in an open period by accident. The dates are not held to the books' date
// window, so the text promises no such limit, whereas kImportHelp and kConfigHelp describe one.
const char* const kRestoreHelp =
    "usage: expense-tool restore --from DATE --to DATE [--dir DIR]\n"
    "\n"
    "Moves the transactions of the period (both days included) that Purge Old Transactions\n"
    "moved to the archive (ARCHIVE.DAT beside the books) back into TRANSACT.DAT, all of them\n"
    "or none: when the books hold a transaction under the key of one of them already, it is\n"
    "named and nothing is restored (exit status 1). A restore or purge that a crash cut short\n"
    "is finished first.\n";

// The window of a year F spans exactly 100 years, so every two-digit year names one year in it.
// With F = 1950 it runs from 1950 to 2049: 50 is 1950, 99 is 1999, 00 is 2000 and 49 is 2049.
// Under legacy, 26 would mean 1926, which lies outside 1989 ... 1999 and is refused where the
// window is enforced.
const char* const kConfigHelp =
    "usage: expense-tool config [date-window [legacy|YEAR]] [--dir DIR]\n"
    "\n"
    "Without words, lists the settings kept with the books and their values; with a\n"
    "setting's name, prints its value; with a value, keeps it (in TRANSACT.DAT, so that a\n"
    "copy of the books takes it along; books not made yet are made first, empty).\n"
    "\n"
    "date-window  the dates the forms, import and check take, and the year a two-digit year\n"
    "             means. legacy (the default): 01/01/1989 ... 12/31/1999, yy is 19yy. A year\n"
    "             F from 1801 to 2000: 1 January F ... 31 December F+99, yy the year of those\n"
    "             that ends in yy; with 1950, 12/22/26 is 22 December 2026. Changing it\n"
    "             changes no record.\n";

// Source and target can each be a directory or a server, which is why --dir takes a URI in this
// usage line too. A relative --to is taken from the working directory, not from --dir: read_copy
// makes it absolute with getcwd, so "--to backup" run in /home/books means /home/books/backup.
const char* const kCopyHelp =
    "usage: expense-tool copy --to DIR|URI [--dir DIR|URI]\n"
    "\n"
    "Copies the books (ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT, with the archive and the\n"
    "statement ids when they are there, and the settings kept with them) to another\n"
    "location: a directory (made when it is missing) or a database on a PostgreSQL server,\n"
    "named by a URI postgresql://[user@]host[:port]/dbname (the password comes from\n"
    "~/.pgpass, PGPASSWORD or a service file, never from the URI). The location must hold\n"
    "no books yet. All of the books are copied or none: when anything fails, what the copy\n"
    "made there is removed again and the reason is given (exit status 1). The books are\n"
    "only read; exports and reports of the copy are those of the books, byte for byte.\n"
    "A restore or purge that a crash cut short is finished first.\n";

}  // namespace tool
