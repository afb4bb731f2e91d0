// rescomp: compiles the resource sources of resources/ at build time.
#include "tools/rescomp/compiler.h"

int main(int argc, char** argv) { return rescomp::Main(argc, argv); }
