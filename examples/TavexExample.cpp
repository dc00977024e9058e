#include "ConsoleTrace.h"
int main() {
  ConsoleTrace("Vantoro example~");
  return 0;
}
