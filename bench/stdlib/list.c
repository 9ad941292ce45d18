/* Integer list: append 1,000,000 values to a new list, ten times (10,000,000 appends), with the
   same growth as the 솝 정수목록 (room 8, doubled with realloc when full). */
#include <stdio.h>
#include <stdlib.h>

typedef struct { long long *items; long long count, capacity; } List;

static void append(List *l, long long value) {
  if (l->count >= l->capacity) {
    l->capacity *= 2;
    l->items = realloc(l->items, l->capacity * 8);
  }
  l->items[l->count++] = value;
}

int main(void) {
  long long sum = 0;
  for (long long round = 0; round < 10; round++) {
    List l = { malloc(64), 0, 8 };
    for (long long i = 0; i < 1000000; i++) append(&l, i + round);
    sum += l.count + l.items[999999] + l.capacity;
    free(l.items);
  }
  printf("%lld\n", sum);
  return 0;
}
