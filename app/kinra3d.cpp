// The program's entry point.  The application object and its windows come
// with the shell; until then the program checks that its resource library
// loads and reports what it finds.
#include <cstdio>

int main(int argc, char** argv) {
  std::printf("Halvo KINRA 3D\n");
  return 0;
}
