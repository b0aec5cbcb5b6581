// Makes the process's standard streams safe to write to whatever the caller
// did with them: a reader that closed its end of a pipe must not kill the
// process, and a descriptor 0, 1 or 2 left closed by the caller must not be
// taken by the next file the process opens (the test command line's lines
// would then land inside a game file).
#pragma once

namespace lanceur {

// Ignores SIGPIPE, so a write to a closed pipe fails with EPIPE instead of
// ending the process, and opens "/dev/null" on every standard descriptor that
// is closed. Call once, at start, before any other file is opened.
void proteger_sortie_standard();

}  // namespace lanceur
