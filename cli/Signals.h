#pragma once

namespace rs::cli {

// On SIGINT, SIGTERM and SIGHUP (on Windows, a console control event) the temporary files of
// the saves in progress are removed and the program ends with 128 + the signal's number.
// SIGXFSZ is ignored, so a file-size limit fails the save that reaches it ("File too large").
void InstallSignalHandlers();

}  // namespace rs::cli
