// The sine-bar-like protractor: asks for the pin geometry, reports the
// closed angle, then converts pin separations and opening angles until Q.
#include <cstdio>
#include <cstdlib>

#include <platform/platform.hpp>
#include <valueio/valueio.h>

#include "companions.hpp"
#include "geometry.hpp"

namespace {

constexpr std::int16_t kAlertHz = 440;
constexpr std::int32_t kAlertMs = 100;

struct Protractor {
  double radius = 0;            // in
  double diameter = 0;          // in
  double closed_separation = 0; // in
  double closed = 0;            // deg
  double separation = 0;        // in, of the last A or D pass
  double angle = 0;             // deg, of the last A or D pass
};

void set_up(Protractor &p) {
  vin("Radius on which pins are mounted", &p.radius, "lf", 3.0, "in");
  platform::check_streams();
  vin("Pin diameter", &p.diameter, "lf", 0.25, "in");
  platform::check_streams();
  vin("Pin separation when protractor is closed", &p.closed_separation, "lf", 0.22, "in");
  platform::check_streams();
  p.closed = closed_angle(p.radius, p.diameter, p.closed_separation);
  std::printf("\nAngle between pins when closed = %.4lf deg\n\n", p.closed);
  // Until the first A or D pass the protractor stands closed.
  p.separation = p.closed_separation;
  p.angle = 0.0;
}

void show_menu() {
  std::puts("\nA  find angle given pin separation");
  std::puts("D  find pin separation given angle");
  std::puts("Q  quit");
}

void run_choice(Protractor &p, char key) {
  if (key == 'a') {
    vin("Pin separation", &p.separation, "lf", 1.0, "in");
    platform::check_streams();
    p.angle = angle_from_separation(p.radius, p.diameter, p.closed, p.separation);
  } else if (key == 'd') {
    vin("Angle", &p.angle, "lf", 15.0, "deg");
    platform::check_streams();
    p.separation = separation_from_angle(p.radius, p.diameter, p.closed, p.angle);
  } else {
    tone(kAlertHz, kAlertMs);
    std::puts("NOT A VALID OPTION");
  }
  std::printf("Pin separation = %.4lf in\n", p.separation);
  std::printf("Angle = %.4lf deg\n", p.angle);
}

} // namespace

int main() {
  platform::start();
  scrinit();
  std::puts("SINEBAR-LIKE PROTRACTOR\n");
  Protractor p;
  set_up(p);
  for (;;) {
    show_menu();
    const int code = getkey("(A,D,Q) ? ");
    // A stream that fails ends the run rather than going on unseen.
    platform::check_streams();
    // The end of input ends the run as Q does.
    if (code == EOF)
      break;
    const char key = static_cast<char>(code);
    if (key == 'q')
      break;
    run_choice(p, key);
  }
  platform::finish(EXIT_SUCCESS);
}
