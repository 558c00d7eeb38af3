// The close request of x_client as a command, for the scripts that drive a program from outside
// (the Windows suite's end-to-end script under Wine).
//   x_client close WINDOW
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness/x_client.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long window = argc == 3 ? std::strtoul(argv[2], &end, 0) : 0;
  if (argc != 3 || std::strcmp(argv[1], "close") != 0 || *end != '\0' || window == 0) {
    std::fprintf(stderr, "usage: x_client close WINDOW\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_client: cannot open the display\n");
    return 1;
  }
  x_client::SendCloseRequest(display, window);
  XCloseDisplay(display);
  return 0;
}
