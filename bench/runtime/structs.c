/* Small structs passed and returned by value: 3-D vector addition, scaling and dot product as
   functions, used to update the positions and velocities of an array of bodies. */
#include <stdio.h>

typedef struct { double x, y, z; } Vector;
typedef struct { Vector position, velocity; } Body;

static Body bodies[256];

static Vector add(Vector a, Vector b) {
  Vector sum;
  sum.x = a.x + b.x;
  sum.y = a.y + b.y;
  sum.z = a.z + b.z;
  return sum;
}

static Vector scale(Vector a, double k) {
  Vector product;
  product.x = a.x * k;
  product.y = a.y * k;
  product.z = a.z * k;
  return product;
}

static double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

static Body advance(Body m, double dt) {
  m.position = add(m.position, scale(m.velocity, dt));
  if (dot(m.position, m.position) > 10000.0) m.velocity = scale(m.velocity, -1.0);
  return m;
}

int main(void) {
  for (long long i = 0; i < 256; i++) {
    bodies[i].position.x = (double)(i % 7);
    bodies[i].position.y = (double)(i % 11);
    bodies[i].position.z = (double)(i % 13);
    bodies[i].velocity.x = (double)(i % 5 - 2);
    bodies[i].velocity.y = (double)(i % 3 - 1);
    bodies[i].velocity.z = (double)(i % 9 - 4);
  }
  for (long long step = 0; step < 160000; step++)
    for (long long i = 0; i < 256; i++) bodies[i] = advance(bodies[i], 0.25);
  double check = 0.0;
  for (long long i = 0; i < 256; i++) check += dot(bodies[i].position, bodies[i].velocity);
  printf("%lld\n", (long long)(check * 1000.0));
  return 0;
}
