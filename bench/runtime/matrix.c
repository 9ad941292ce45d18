/* Nested loops over arrays: integer matrix multiplication. */
#include <stdio.h>

/* Multiplies two 400 by 400 matrices stored row by row and prints an XOR checksum of the product. */
static long long a[160000], b[160000], c[160000];

int main(void) {
  long long n = 400;
  for (long long i = 0; i < n * n; i++) {
    a[i] = i % 7;
    b[i] = i % 11;
  }
  for (long long i = 0; i < n; i++)
    for (long long j = 0; j < n; j++) {
      long long sum = 0;
      for (long long k = 0; k < n; k++) sum += a[i * n + k] * b[k * n + j];
      c[i * n + j] = sum;
    }
  long long check = 0;
  /* Adding i makes the checksum depend on position as well as value. */
  for (long long i = 0; i < n * n; i++) check ^= c[i] + i;
  printf("%lld\n", check);
  return 0;
}
