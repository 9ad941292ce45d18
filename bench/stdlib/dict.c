/* Dictionary: put 100,000 keys and get them all back, five times with a new table each time;
   the same string hash (h = h * 33 + byte, low 63 bits), linear probing, doubling at 70 percent
   load and key copies as the 솝 사전. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Maps strings to integers in an open-addressed table of two parallel arrays, where a null key
   marks a free slot. put, get and grow all locate keys through findSlot, which stops only at a
   match or a free slot, so put enlarges the table before it can fill. main fills and reads back
   five new tables and prints a checksum. */
typedef struct { char **keys; long long *values; long long capacity, count; } Dict;

static long long hashText(const char *key) {
  long long h = 5381;
  for (const unsigned char *p = (const unsigned char *)key; *p; p++)
    h = (long long)(((unsigned long long)h * 33 + *p) & 0x7fffffffffffffffULL);
  return h;
}

static long long findSlot(Dict *d, const char *key) {
  /* The hash is masked to 63 bits and so never negative, which keeps the remainder a valid index. */
  long long slot = hashText(key) % d->capacity;
  while (d->keys[slot] && strcmp(d->keys[slot], key) != 0)
    if (++slot >= d->capacity) slot = 0;
  return slot;
}

static void grow(Dict *d) {
  long long oldCapacity = d->capacity;
  char **oldKeys = d->keys;
  long long *oldValues = d->values;
  d->capacity *= 2;
  d->keys = calloc(d->capacity, 8);
  d->values = calloc(d->capacity, 8);
  d->count = 0;
  for (long long i = 0; i < oldCapacity; i++) {
    if (!oldKeys[i]) continue;
    long long slot = findSlot(d, oldKeys[i]);
    /* The key pointer moves to the new table without a new copy, so only the old arrays are freed
       below. */
    d->keys[slot] = oldKeys[i];
    d->values[slot] = oldValues[i];
    d->count++;
  }
  free(oldKeys);
  free(oldValues);
}

static void put(Dict *d, const char *key, long long value) {
  /* With capacity 16, a count of 11 gives 110 < 112 and stays, while 12 gives 120 and doubles the
     table to 32 first. */
  if (d->count * 10 >= d->capacity * 7) grow(d);
  long long slot = findSlot(d, key);
  if (!d->keys[slot]) {
    d->keys[slot] = strdup(key);
    d->count++;
  }
  d->values[slot] = value;
}

static long long get(Dict *d, const char *key) {
  long long slot = findSlot(d, key);
  if (!d->keys[slot]) { printf("missing %s\n", key); exit(1); }
  return d->values[slot];
}

static void writeKey(long long n, char *out) {
  char reversed[24];
  int k = 0;
  /* The do-while writes one digit even for 0, giving "k0". */
  do { reversed[k++] = (char)('0' + n % 10); n /= 10; } while (n != 0);
  out[0] = 'k';
  for (int i = 0; i < k; i++) out[i + 1] = reversed[k - 1 - i];
  out[k + 1] = 0;
}

int main(void) {
  char key[32];
  long long sum = 0;
  for (int round = 0; round < 5; round++) {
    Dict d = { calloc(16, 8), calloc(16, 8), 16, 0 };
    for (long long i = 0; i < 100000; i++) { writeKey(i * 7919, key); put(&d, key, i); }
    for (long long i = 0; i < 100000; i++) { writeKey(i * 7919, key); sum += get(&d, key); }
    sum += d.count;
    for (long long i = 0; i < d.capacity; i++) free(d.keys[i]);
    free(d.keys);
    free(d.values);
  }
  printf("%lld\n", sum);
  return 0;
}
