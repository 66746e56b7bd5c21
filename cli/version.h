// srcmap's version, as the banner, --version and the editor outputs give it.
#ifndef SRCMAP_CLI_VERSION_H_
#define SRCMAP_CLI_VERSION_H_

// A macro, so that the banner and the --version line are made of it at
// compile time.
#define SRCMAP_VERSION "1.22"

#endif  // SRCMAP_CLI_VERSION_H_
