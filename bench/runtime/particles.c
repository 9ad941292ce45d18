/* A struct-heavy loop: positions and velocities updated in an array of structs, structs
   passed and returned by value. */
#include <stdio.h>

typedef struct { long long x, y, vx, vy; } Particle;

static Particle particles[1000];

static Particle move(Particle p) {
  p.x += p.vx;
  p.y += p.vy;
  if (p.x < 0) p.vx = -p.vx;
  if (p.x > 10000) p.vx = -p.vx;
  if (p.y < 0) p.vy = -p.vy;
  if (p.y > 10000) p.vy = -p.vy;
  return p;
}

int main(void) {
  for (long long i = 0; i < 1000; i++) {
    particles[i].x = i * 7 % 10000;
    particles[i].y = i * 13 % 10000;
    particles[i].vx = i % 17 - 8;
    particles[i].vy = i % 19 - 9;
  }
  for (long long step = 0; step < 40000; step++)
    for (long long i = 0; i < 1000; i++) particles[i] = move(particles[i]);
  long long check = 0;
  for (long long i = 0; i < 1000; i++) check += particles[i].x * 3 + particles[i].y;
  printf("%lld\n", check);
  return 0;
}
