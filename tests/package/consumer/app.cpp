#include <valueio/valueio.h>

int main() {
  const double x = 1234567.5;
  vpr("x", &x, "lf\n");
  return 0;
}
