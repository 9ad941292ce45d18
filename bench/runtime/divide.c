/* Division and remainder by constants: signed and unsigned integers, several widths. */
#include <stdio.h>

int main(void) {
  long long sum = 0;
  unsigned long long usum = 0;
  for (long long i = 0; i < 30000000; i++) {
    long long x = i * 7 - 100000000;
    sum += x / 3 + x % 10 + x / 16 - x % 8 + x / -7;
    unsigned long long u = (unsigned long long)i;
    usum += u / 10 + u % 7 + u / 64;
    int m = (int)(i % 50000);
    sum += m / 100 + m % 9;
  }
  printf("%lld %llu\n", sum, usum);
  return 0;
}
