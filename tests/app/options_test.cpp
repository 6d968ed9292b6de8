// Start-up switches: what each command line gives, and what main() prints for it.
#include "app/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace app {
namespace {

// Builds an argument array the way main() receives one: the program name goes in front, so an
// empty list becomes a count of 1 and a case needs to list only what the user types. The array has
// no closing null pointer, so the count is what bounds it.
ParsedOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "expense");
  return parse_options(static_cast<int>(args.size()), args.data());
}

// Checks the location given by --books in both spellings, with the value as the next argument or
// after "=". A location that is refused must leave the default, directory ".", with the cause in
// the error text, so the failing cases still state a kind and a text.
TEST(Options, WhereTheBooksAre) {
  struct {
    std::vector<const char*> args;
    runtime::BooksLocation::Kind kind;
    std::string text;
    std::string error;  // the start of the error text; empty: none
  } const kCases[] = {
      {{}, runtime::BooksLocation::Kind::kDirectory, ".", ""},
      {{"--books", "/srv/books"}, runtime::BooksLocation::Kind::kDirectory, "/srv/books", ""},
      {{"--books=acme"}, runtime::BooksLocation::Kind::kDirectory, "acme", ""},
      {{"--books", "postgresql://clerk@db/books"}, runtime::BooksLocation::Kind::kServer,
       "postgresql://clerk@db/books", ""},
      {{"--books=postgres://db:5433/books", "--printer", "x"},
       runtime::BooksLocation::Kind::kServer, "postgres://db:5433/books", ""},
      {{"--books"}, runtime::BooksLocation::Kind::kDirectory, ".", "--books needs a location"},
      {{"--books="}, runtime::BooksLocation::Kind::kDirectory, ".", "--books needs a location"},
      {{"--books", "postgresql://clerk:pw@db/books"}, runtime::BooksLocation::Kind::kDirectory,
       ".", "--books: the URI holds a password"},
      {{"--books", "postgresql://clerk:pw@[::1/books"}, runtime::BooksLocation::Kind::kDirectory,
       ".", "--books: libpq cannot read the URI: "},
  };
  for (const auto& c : kCases) {
    std::string line;
    // Rebuilds the command line as typed, so a failing case can be recognised from the trace.
    for (const char* a : c.args) line += std::string(" ") + a;
    SCOPED_TRACE("expense" + line);
    const ParsedOptions p = parse(c.args);
    EXPECT_EQ(p.options.books.kind(), c.kind);
    EXPECT_EQ(p.options.books.text(), c.text);
    // Only the beginning is compared, because the message about an unreadable URI goes on with
    // libpq's own wording. For a case without an error this compares two empty strings and proves
    // nothing; the next check is what catches an unexpected error.
    EXPECT_EQ(p.error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(p.error.empty(), c.error.empty()) << p.error;
    // An error text must not repeat the password from the URI, since it ends up on the user's
    // terminal. Two of the cases pass ":pw@", one in a URI that libpq can read and one in a URI
    // that it cannot.
    EXPECT_EQ(p.error.find(":pw@"), std::string::npos);
  }
}

// Checks --printer, the help and version switches and the refusals. The last --printer wins ("a"
// then "b" gives "b"), and the argument after --printer is taken as its value even if it looks
// like a switch. An error puts the defaults back: "--printer x --colour" gives PRINTOUT.TXT,
// although x had been read before the unknown switch.
TEST(Options, CommandLines) {
  struct {
    std::vector<const char*> args;
    std::string printer;
    // Independent flags: "-h --version" sets both.
    bool help, version;
    std::string error;  // the start of the error text; empty: none
  } const kCases[] = {
      {{}, "PRINTOUT.TXT", false, false, ""},
      {{"--printer", "out.txt"}, "out.txt", false, false, ""},
      {{"--printer=/dev/lp0"}, "/dev/lp0", false, false, ""},
      {{"--printer", "|lpr -P office"}, "|lpr -P office", false, false, ""},
      {{"--printer", "a", "--printer", "b"}, "b", false, false, ""},
      {{"--printer", "--help"}, "--help", false, false, ""},  // a file may be called that
      {{"--help"}, "PRINTOUT.TXT", true, false, ""},
      {{"-h", "--version"}, "PRINTOUT.TXT", true, true, ""},
      {{"--version"}, "PRINTOUT.TXT", false, true, ""},
      {{"--printer"}, "PRINTOUT.TXT", false, false, "--printer needs a destination"},
      {{"--printer="}, "PRINTOUT.TXT", false, false, "--printer needs a destination"},
      {{"--printer", "|"}, "PRINTOUT.TXT", false, false, "--printer needs a destination"},
      {{"--printer", "x", "--colour"}, "PRINTOUT.TXT", false, false, "unknown switch --colour"},
      {{"-v"}, "PRINTOUT.TXT", false, false, "unknown switch -v"},
      {{"ACCOUNTS.DAT"}, "PRINTOUT.TXT", false, false, "unexpected argument ACCOUNTS.DAT"},
  };
  for (const auto& c : kCases) {
    const ParsedOptions p = parse(c.args);
    std::string line;
    for (const char* a : c.args) line += std::string(" ") + a;
    SCOPED_TRACE("expense" + line);
    EXPECT_EQ(p.options.printer, c.printer);
    EXPECT_EQ(p.options.help, c.help);
    EXPECT_EQ(p.options.version, c.version);
    // Compared whole, unlike the texts about --books, so any change in the wording fails the case.
    EXPECT_EQ(p.error, c.error);
  }
}

// Checks that --printer-also is accepted just with the viewer as the printer. The two switches may
// come in either order, so the rule can be applied only once the whole line has been read. The
// word "view" has to match exactly: "./view" is an ordinary file, and it is refused as the second
// printer.
TEST(Options, TheViewerAndItsSecondPrinter) {
  struct {
    std::vector<const char*> args;
    std::string printer, also;
    std::string error;
  } const kCases[] = {
      {{"--printer", "view"}, "view", "", ""},
      {{"--printer=view", "--printer-also", "COPY.TXT"}, "view", "COPY.TXT", ""},
      {{"--printer-also=|lpr", "--printer", "view"}, "view", "|lpr", ""},
      {{"--printer", "./view"}, "./view", "", ""},  // the file named view
      {{"--printer", "view", "--printer-also"},
       "PRINTOUT.TXT",
       "",
       "--printer-also needs a destination"},
      {{"--printer", "view", "--printer-also="},
       "PRINTOUT.TXT",
       "",
       "--printer-also needs a destination"},
      {{"--printer-also", "COPY.TXT"},
       "PRINTOUT.TXT",
       "",
       "--printer-also works only with --printer view"},
      {{"--printer", "out.txt", "--printer-also", "COPY.TXT"},
       "PRINTOUT.TXT",
       "",
       "--printer-also works only with --printer view"},
      {{"--printer", "view", "--printer-also", "view"},
       "PRINTOUT.TXT",
       "",
       "--printer-also needs a printer, not view"},
      {{"--printer-alsox", "a"}, "PRINTOUT.TXT", "", "unknown switch --printer-alsox"},
  };
  for (const auto& c : kCases) {
    const ParsedOptions p = parse(c.args);
    std::string line;
    for (const char* a : c.args) line += std::string(" ") + a;
    SCOPED_TRACE("expense" + line);
    EXPECT_EQ(p.options.printer, c.printer);
    EXPECT_EQ(p.options.printer_also, c.also);
    // "--printer-alsox" must come out as an unknown switch, which shows that a name that merely
    // begins like a known one is not taken for it.
    EXPECT_EQ(p.error, c.error);
  }
}

// Runs handle_start_switches and returns its answer with what it wrote to standard output and
// standard error.
struct Printed {
  // -1 means go on and start the program. Anything else is an exit status: 0 after the help or the
  // version, 1 when the books' directory cannot be entered or the text cannot be written, 2 for a
  // refused command line.
  int status;
  std::string out, err;
};
// Temporary files take the place of the two standard streams, so the text can be read back after
// the call. They delete themselves when closed.
Printed run(std::vector<const char*> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // The two texts start empty and are filled in below, once the call has finished writing.
  Printed p{handle_start_switches(parse(std::move(args)), out, err), "", ""};
  for (auto [f, s] : {std::pair{out, &p.out}, std::pair{err, &p.err}}) {
    // Needed before reading: the position is at the end of what was written, and a stream must be
    // repositioned between writing and reading.
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;) s->push_back(static_cast<char>(ch));
    std::fclose(f);
  }
  return p;
}

TEST(Options, WhatMainPrints) {
  Printed version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "expense " EXPENSE_VERSION "\nVNX Expense Reporting System\n");
  EXPECT_EQ(version.err, "");

  Printed help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // help begins with the usage line.
  EXPECT_EQ(help.out.rfind("usage: expense [--printer DEST]", 0), 0u);
  // Keys and switches the help has to mention; their order and surrounding wording are left free.
  for (const char* needle : {"Ctrl-Enter", "Ctrl-S or Ctrl-J", "Ctrl-Esc", "Ctrl-Q", "|COMMAND",
                             "view", "--printer-also DEST", "F1",
                             "expense-tool config date-window 1950"}) {
    EXPECT_NE(help.out.find(needle), std::string::npos) << needle;
  }

  // A refused command line leaves standard output empty and puts both the cause and the usage on
  // standard error.
  Printed bad = run({"--bogus"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("unknown switch --bogus"), std::string::npos);
  EXPECT_NE(bad.err.find("usage: expense"), std::string::npos);

  EXPECT_EQ(run({"--printer", "x"}).status, -1);  // start the program
}

// A directory of books that cannot be entered is named plainly, before the screen is taken
// over, as expense-tool names a wrong --dir; books that can be opened start the program.
TEST(Options, ADirectoryOfBooksThatIsNotThereIsNamed) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char made[] = "/tmp/expense-books-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  const std::string file = dir + "/notes.txt";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::string missing = dir + "/nonexistent";
  const std::string below = dir + "/nonexistent/books";
  const std::string under_file = file + "/books";
  // Kept in a named string because the cases hold bare pointers into it; the text of a temporary
  // would be gone by the time the case runs.
  const std::string spelled = "--books=" + missing;
  struct {
    std::vector<const char*> args;
    int status;
    std::string err;
  } const kCases[] = {
      {{"--books", missing.c_str()},
       1,
       "expense: --books " + missing + ": No such file or directory\n"},
      {{spelled.c_str()}, 1, "expense: --books " + missing + ": No such file or directory\n"},
      {{"--books", below.c_str()},
       1,
       "expense: --books " + below + ": No such file or directory\n"},
      {{"--books", file.c_str()}, 1, "expense: --books " + file + ": Not a directory\n"},
      {{"--books", under_file.c_str()},
       1,
       "expense: --books " + under_file + ": Not a directory\n"},
      {{"--books", dir.c_str()}, -1, ""},
      {{"--books", "postgresql://clerk@db/books"}, -1, ""},  // the opening reports on a server
      {{"--books", missing.c_str(), "--help"}, 0, ""},
  };
  // The last case asks for help along with a missing directory and expects status 0, so the help
  // has to be answered before the directory is looked at.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.front());
    Printed p = run(c.args);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.err, c.err);
  }
  // The file goes first, because rmdir removes only an empty directory.
  std::remove(file.c_str());
  rmdir(dir.c_str());
}

// A printer file that is one of the books' own files (by any name or link to it, or one not
// made yet) is refused before the screen is taken over: the first report would destroy it.
TEST(Options, APrinterIntoTheBooksFilesIsRefused) {
  char made[] = "/tmp/expense-printer-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  const std::string books = dir + "/TRANSACT.DAT";
  std::FILE* f = std::fopen(books.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::string link = dir + "/report.txt";
  // The relative target is resolved from the link's own directory, so report.txt leads to the
  // TRANSACT.DAT made above. A comparison of names alone would miss it.
  ASSERT_EQ(::symlink("TRANSACT.DAT", link.c_str()), 0);
  // Not created, so this path has to be recognised without an existing file to compare.
  const std::string moves = dir + "/MOVES.DAT";
  // Lies in the same directory but is not one of the books' files, so it has to be accepted.
  const std::string other = dir + "/PRINTOUT.TXT";
  const std::string why = ", and writing there would destroy them\n";
  struct {
    std::vector<const char*> args;
    int status;
    std::string err;
  } const kCases[] = {
      {{"--books", dir.c_str(), "--printer", books.c_str()},
       2,
       "expense: --printer " + books + ": it is the books' TRANSACT.DAT" + why},
      {{"--books", dir.c_str(), "--printer", link.c_str()},
       2,
       "expense: --printer " + link + ": it is the books' TRANSACT.DAT" + why},
      {{"--books", dir.c_str(), "--printer", "view", "--printer-also", moves.c_str()},
       2,
       "expense: --printer-also " + moves + ": it is the books' MOVES.DAT" + why},
      {{"--printer", "COMPANY.DAT"},
       2,
       "expense: --printer COMPANY.DAT: it is the books' "
       "COMPANY.DAT" +
           why},
      {{"--books", dir.c_str(), "--printer", other.c_str()}, -1, ""},
      {{"--books", dir.c_str(), "--printer", "|cat > TRANSACT.DAT"}, -1, ""},
  };
  // "COMPANY.DAT" without --books is refused because the books are then in the current directory.
  // A destination that begins with "|" is a command and passes, even with a books file named
  // inside it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back());
    Printed p = run(c.args);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.err, c.err);
  }
  for (const std::string& path : {link, books}) std::remove(path.c_str());
  rmdir(dir.c_str());
}

// The help and the version that cannot be written (a full disk, a closed pipe) end the program
// with status 1 and the cause, not with the 0 of a text shown.
TEST(Options, HelpOrVersionThatCannotBeWrittenIsAFailure) {
  for (const char* what : {"--help", "--version"}) {
    SCOPED_TRACE(what);
    // A glibc stream with its own write function takes the place of a full disk.
    cookie_io_functions_t io{};
    io.write = [](void*, const char*, size_t) -> ssize_t {
      // The cause in the expected message, "No space left on device", is the system's text for
      // this value.
      errno = ENOSPC;
      return -1;
    };
    std::FILE* out = fopencookie(nullptr, "w", io);
    ASSERT_NE(out, nullptr);
    std::FILE* err = std::tmpfile();
    // Called directly because run() supplies its own working output stream. The status is taken
    // before the stream is closed, and a short text may still be waiting in the buffer, so the
    // function has to flush to notice the failure itself.
    const int status = handle_start_switches(parse({what}), out, err);
    std::fclose(out);
    std::string message;
    std::rewind(err);
    for (int ch; (ch = std::fgetc(err)) != EOF;) message.push_back(static_cast<char>(ch));
    std::fclose(err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "expense: standard output: write failed (No space left on device)\n");
  }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The style of the screens: --style present|legacy for the run, else the user's settings file,
// else legacy; a style that is neither is refused with status 2 and the two it takes, and a
// settings file that cannot be read with status 1 and its cause.
TEST(Options, TheStyleOfTheRun) {
  char made[] = "/tmp/expense-style-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  const std::string present_file = dir + "/present";
  const std::string bad_file = dir + "/bad";
  const std::string missing_file = dir + "/none";
  // Reading it fails with "Is a directory", which must be reported, whereas a settings file that
  // does not exist just leaves the legacy style.
  const std::string unreadable = dir;  // a directory where the file would be
  for (auto [path, text] : {std::pair{present_file, "# mine\nstyle present\n"},
                            std::pair{bad_file, "\nstyle fancy\n"}}) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  struct {
    std::vector<const char*> args;
    std::string settings;
    int status;  // of choose_style; -1: the program starts
    // The style in force afterwards, also when the start is refused. The case before the bad
    // settings file leaves the present style set, so expecting legacy there shows that
    // choose_style resets it and does not merely leave it alone.
    runtime::Style style;
    std::string err;
  } const kCases[] = {
      {{}, missing_file, -1, runtime::Style::kLegacy, ""},
      {{}, "", -1, runtime::Style::kLegacy, ""},
      {{}, present_file, -1, runtime::Style::kPresent, ""},
      {{"--style", "legacy"}, present_file, -1, runtime::Style::kLegacy, ""},
      {{"--style=present"}, missing_file, -1, runtime::Style::kPresent, ""},
      {{"--style", "present"}, bad_file, -1, runtime::Style::kPresent, ""},  // not read
      {{}, bad_file, 2, runtime::Style::kLegacy,
       "expense: " + bad_file + " line 2: style is present or legacy, not \"fancy\"\n"
       "Set it with 'expense-tool config --user style present' (or legacy).\n"},
      {{}, unreadable, 1, runtime::Style::kLegacy, "expense: " + dir + ": Is a directory\n"},
  };
  for (const auto& c : kCases) {
    std::string line;
    for (const char* a : c.args) line += std::string(" ") + a;
    SCOPED_TRACE("expense" + line + " with " + c.settings);
    const ParsedOptions p = parse(c.args);
    // Stops here if the switches themselves were refused, so that what follows tests choose_style
    // alone.
    ASSERT_EQ(p.error, "");
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(choose_style(p.options, c.settings, err), c.status);
    std::string message;
    std::rewind(err);
    for (int ch; (ch = std::fgetc(err)) != EOF;) message.push_back(static_cast<char>(ch));
    std::fclose(err);
    EXPECT_EQ(message, c.err);
    EXPECT_EQ(runtime::style(), c.style);
  }
  // The style is shared by the whole process, so it is put back for the tests that run later.
  runtime::set_style(runtime::Style::kLegacy);
  std::remove(present_file.c_str());
  std::remove(bad_file.c_str());
  rmdir(dir.c_str());

  // A wrong value on the command line is refused while the switches are handled, before
  // choose_style and the settings file come into it. The value is case-sensitive: "Present" is
  // refused.
  for (const char* wrong : {"--style", "--style=", "--style=Present", "--style=modern"}) {
    SCOPED_TRACE(wrong);
    Printed bad = run({wrong});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--style takes present or legacy"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("usage: expense"), std::string::npos);
  }
  // With the value as a separate argument, the message still quotes what was typed.
  EXPECT_NE(run({"--style", "modern"}).err.find("not \"modern\""), std::string::npos);
  EXPECT_NE(run({"--help"}).out.find("--style present|legacy"), std::string::npos);
}

}  // namespace
}  // namespace app
