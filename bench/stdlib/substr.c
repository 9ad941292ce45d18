/* Substrings: walk a 1 MB text in steps of 10 bytes and cut 100,000 pieces of 3 bytes, ten
   times (1,000,000 pieces), each a new NUL-terminated copy (as 문자열부분 makes one), taken at
   the piece's own address. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char *piece(const char *text, long long start, long long bytes) {
  long long n = (long long)strnlen(text, (size_t)(start + bytes));
  long long s = start > n ? n : start;
  long long m = bytes > n - s ? n - s : bytes;
  char *out = malloc((size_t)m + 1);
  memcpy(out, text + s, (size_t)m);
  out[m] = 0;
  return out;
}

int main(void) {
  long long size = 1048576;
  char *text = malloc((size_t)size + 1);
  for (long long i = 0; i < size; i++) text[i] = (char)(97 + i % 26);
  text[size] = 0;
  long long sum = 0;
  for (int round = 0; round < 10; round++) {
    for (long long i = 0; i < 100000; i++) {
      char *p = piece(text + i * 10, 0, 3);
      sum += p[0] + p[1] + p[2];
      free(p);
    }
  }
  printf("%lld\n", sum);
  return 0;
}
