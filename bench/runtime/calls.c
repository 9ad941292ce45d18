/* A call-heavy job: small functions (with a branch, recursive, called through a function
   pointer) called tens of millions of times. */
#include <stdio.h>

static long long next_value(long long n) {
  if (n % 2 == 0) return n / 2;
  return 3 * n + 1;
}

/* Counts how often next_value must be applied to reach 1: 6, 3, 10, 5, 16, 8, 4, 2, 1 gives 8. n
   must be positive, because 0 maps to itself and the loop would not end. */
static long long steps(long long n) {
  long long k = 0;
  while (n != 1) {
    n = next_value(n);
    k += 1;
  }
  return k;
}

/* If a < b the first call merely swaps them: (4, 6), (6, 4), (4, 2), (2, 0) gives 2. */
static long long gcd(long long a, long long b) {
  if (b == 0) return a;
  return gcd(b, a % b);
}

static long long twice_plus_one(long long x) { return 2 * x + 1; }
static long long mod_three(long long x) { return x % 3; }

static long long apply(long long (*f)(long long), long long x) { return f(x); }

int main(void) {
  long long step_sum = 0;
  for (long long n = 1; n <= 300000; n++) step_sum += steps(n);
  long long gcd_sum = 0;
  for (long long a = 1; a <= 600; a++)
    for (long long b = 1; b <= 600; b++) gcd_sum += gcd(a, b);
  long long apply_sum = 0;
  for (long long i = 0; i < 3000000; i++) {
    /* Alternating the two functions changes the pointer's target on every iteration. */
    if (i % 2 == 0)
      apply_sum += apply(twice_plus_one, i);
    else
      apply_sum += apply(mod_three, i);
  }
  printf("%lld %lld %lld\n", step_sum, gcd_sum, apply_sum);
  return 0;
}
