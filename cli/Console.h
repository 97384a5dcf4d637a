#pragma once
// Standard output and standard error of the command line, for every command.
#include <string>
#include <string_view>

namespace rs::cli {

// A message on standard error, as UTF-8. Where standard error is a terminal, control
// characters (below U+0020 but LF and CR, and U+007F..U+009F) are shown as "\xNN", so that
// no text from a sheet or an argument drives the terminal; a file or a pipe gets the text.
void Err(std::string_view utf8);

// Text on standard output. After a write fails, nothing more is written; ExitStatus tells.
void Out(std::string_view utf8);

// The exit status of a command that would end with `code`: 1, after
// "Cannot write to standard output. <reason>" on standard error, when a write to standard
// output failed.
int ExitStatus(int code);

// The text as Err shows it on a terminal.
std::string ForTerminal(std::string_view utf8);

}  // namespace rs::cli
