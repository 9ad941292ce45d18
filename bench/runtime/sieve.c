/* Sieve of Eratosthenes: repeated sweeps over a byte array. */
#include <stdio.h>
#include <stdlib.h>

/* Counts the primes up to 2,000,000 in forty identical rounds and prints the last count. */
int main(void) {
  long long n = 2000000;
  char* sieve = malloc(n + 1);
  long long count = 0;
  for (long long round = 0; round < 40; round++) {
    for (long long i = 0; i <= n; i++) sieve[i] = 1;
    count = 0;
    for (long long i = 2; i <= n; i++) {
      if (sieve[i] != 0) {
        count++;
        /* Multiples below i * i have a smaller prime factor and are already cleared. */
        for (long long j = i * i; j <= n; j += i) sieve[j] = 0;
      }
    }
  }
  printf("%lld\n", count);
  return 0;
}
