/* Float arithmetic: counts the points of the Mandelbrot set. */
#include <stdio.h>

/* Iterates z = z * z + c over a 600 by 600 grid and prints how many points stay within radius 2
   for 1000 steps. */
int main(void) {
  long long inside = 0;
  for (long long py = 0; py < 600; py++)
    for (long long px = 0; px < 600; px++) {
      double cx = (double)px / 300.0 - 2.0;
      double cy = (double)py / 300.0 - 1.0;
      double zx = 0.0, zy = 0.0;
      long long k = 0;
      while (k < 1000 && zx * zx + zy * zy <= 4.0) {
        /* zy still needs the old zx, so the new one waits in t. */
        double t = zx * zx - zy * zy + cx;
        zy = 2.0 * zx * zy + cy;
        zx = t;
        k++;
      }
      if (k == 1000) inside++;
    }
  printf("%lld\n", inside);
  return 0;
}
