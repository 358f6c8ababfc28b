// telvoro-cli: the desktop program's catalogue, detection, composition and delivery from the
// command line, and a check of what the loader made of the catalogues.
#include "cli/Program.h"

int main(int argc, char** argv) {
    return telvoro::cli::run(argc, argv);
}
