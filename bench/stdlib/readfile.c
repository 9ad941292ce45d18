/* Whole-file reading: read the 10 MB file big.txt five times into a buffer that starts at 4096
   bytes and doubles, as the 솝 파일전체읽기 does, and add up the lengths. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char *readWhole(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  size_t capacity = 4096, n = 0;
  char *text = malloc(capacity);
  for (;;) {
    if (n + 1 >= capacity) { capacity *= 2; text = realloc(text, capacity); }
    size_t got = fread(text + n, 1, capacity - 1 - n, f);
    if (got == 0) break;
    n += got;
  }
  text[n] = 0;
  fclose(f);
  return text;
}

int main(void) {
  long long sum = 0;
  for (int round = 0; round < 5; round++) {
    char *text = readWhole("big.txt");
    if (!text) { puts("big.txt 를 읽을 수 없습니다"); return 1; }
    sum += (long long)strlen(text);
    free(text);
  }
  printf("%lld\n", sum);
  return 0;
}
