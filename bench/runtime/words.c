/* Strings and containers, as the 솝 library has them: a million pseudo-random words counted in
   an open-addressing table keyed by string copies (djb2 hash, linear probing, doubled at 70%),
   the counts gathered in a growing list with checked access and shell-sorted, and a pattern
   searched for in text made with snprintf. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long long seed = 12345;

/* The remainder keeps seed below 2^31, so the next product stays near 2^61 and fits a signed
   64-bit integer. Dividing by 65536 drops the low 16 bits and leaves a result from 0 to 32767. */
static long long next_random(void) {
  seed = (seed * 1103515245 + 12345) % 2147483648LL;
  return seed / 65536;
}

/* Makes 2 to 5 letters from a to h plus the terminator, so cell needs room for at least 6 bytes. */
static void make_word(char* cell) {
  long long length = 2 + next_random() % 4;
  for (long long i = 0; i < length; i++) cell[i] = (char)(97 + next_random() % 8);
  cell[length] = 0;
}

/* A NULL key marks a free slot. The table owns its key strings, and count is the number of
   occupied slots. */
typedef struct {
  char** keys;
  long long* values;
  long long capacity, count;
} Dict;

static long long string_hash(const char* key) {
  unsigned long long h = 5381;
  for (long long i = 0;; i++) {
    unsigned long long b = (unsigned char)key[i];
    if (b == 0) return (long long)h;
    /* The mask clears the top bit, so the value stays non-negative as a long long and the
       remainder in find_slot is a valid index. */
    h = (h * 33 + b) & 0x7FFFFFFFFFFFFFFFULL;
  }
}

static int same_string(const char* a, const char* b) {
  if (a == b) return 1;
  for (long long i = 0;; i++) {
    if (a[i] != b[i]) return 0;
    if (a[i] == 0) return 1;
  }
}

/* Returns the slot holding key or, if it is absent, the free slot where it belongs. The loop ends
   for an absent key only because dict_put always leaves some slots free. */
static long long find_slot(Dict* d, const char* key) {
  long long slot = string_hash(key) % d->capacity;
  for (;;) {
    const char* there = d->keys[slot];
    if (there == NULL || same_string(there, key)) return slot;
    slot += 1;
    if (slot >= d->capacity) slot = 0;
  }
}

static void grow(Dict* d) {
  long long old_capacity = d->capacity;
  char** old_keys = d->keys;
  long long* old_values = d->values;
  d->capacity = old_capacity * 2;
  d->keys = calloc(d->capacity, 8);
  d->values = calloc(d->capacity, 8);
  d->count = 0;
  for (long long i = 0; i < old_capacity; i++) {
    if (old_keys[i] != NULL) {
      /* A slot depends on the capacity, so each key must be looked up again in the new arrays. The
         string pointers move over as they are, which is why only the two old arrays are freed
         afterwards. */
      long long slot = find_slot(d, old_keys[i]);
      d->keys[slot] = old_keys[i];
      d->values[slot] = old_values[i];
      d->count += 1;
    }
  }
  free(old_keys);
  free(old_values);
}

static Dict* dict_new(void) {
  Dict* d = malloc(sizeof(Dict));
  d->capacity = 16;
  d->count = 0;
  d->keys = calloc(16, 8);
  d->values = calloc(16, 8);
  return d;
}

static void dict_put(Dict* d, const char* key, long long value) {
  /* Growing must come before find_slot, since it changes the slot numbers. With capacity 16, a
     count of 11 passes (110 < 112) and a count of 12 doubles the table (120 >= 112). */
  if (d->count * 10 >= d->capacity * 7) grow(d);
  long long slot = find_slot(d, key);
  if (d->keys[slot] == NULL) {
    size_t n = strlen(key);
    d->keys[slot] = malloc(n + 1);
    /* The table stores its own copy because the caller reuses its buffer for the next word; n + 1
       includes the terminator. */
    memcpy(d->keys[slot], key, n + 1);
    d->count += 1;
  }
  d->values[slot] = value;
}

static long long dict_find(Dict* d, const char* key, long long fallback) {
  long long slot = find_slot(d, key);
  return d->keys[slot] == NULL ? fallback : d->values[slot];
}

typedef struct {
  long long* items;
  long long count, capacity;
} List;

static void out_of_range(long long index, long long count) {
  printf("range %lld %lld\n", index, count);
  exit(1);
}

static void list_add(List* l, long long v) {
  if (l->count >= l->capacity) {
    /* Doubling works only from a non-zero capacity, so a list must be created with room already in
       it. */
    l->capacity *= 2;
    l->items = realloc(l->items, l->capacity * 8);
  }
  l->items[l->count++] = v;
}

static long long list_get(List* l, long long i) {
  if (i < 0 || i >= l->count) out_of_range(i, l->count);
  return l->items[i];
}

static void list_set(List* l, long long i, long long v) {
  if (i < 0 || i >= l->count) out_of_range(i, l->count);
  l->items[i] = v;
}

/* Shell sort into descending order: smaller values shift right by gap until value fits. The last
   pass has gap 1 and is a plain insertion sort, which finishes the order whatever the earlier
   passes left. */
static void sort_list(List* l) {
  long long n = l->count;
  for (long long gap = n / 2; gap > 0; gap /= 2) {
    for (long long i = gap; i < n; i++) {
      long long value = list_get(l, i);
      long long j = i;
      while (j >= gap && list_get(l, j - gap) < value) {
        list_set(l, j, list_get(l, j - gap));
        j -= gap;
      }
      list_set(l, j, value);
    }
  }
}

static long long position_of(const char* text, const char* pattern) {
  if (pattern[0] == 0) return 0;
  for (long long i = 0; text[i] != 0; i++) {
    if (text[i] == pattern[0]) {
      /* The scan cannot pass the end of text, because its terminator differs from any remaining
         pattern character and stops the loop. */
      long long j = 1;
      while (pattern[j] != 0 && text[i + j] == pattern[j]) j++;
      if (pattern[j] == 0) return i;
    }
  }
  return -1;
}

int main(void) {
  Dict* table = dict_new();
  char cell[8];
  for (long long k = 0; k < 1000000; k++) {
    make_word(cell);
    /* The lookup is an argument, so it finishes before dict_put can grow the table; a new word
       starts from 0 and is stored as 1. */
    dict_put(table, cell, dict_find(table, cell, 0) + 1);
  }
  List counts = {malloc(64), 0, 8};
  long long letters = 0;
  for (long long s = 0; s < table->capacity; s++) {
    if (table->keys[s] != NULL) {
      list_add(&counts, table->values[s]);
      letters += (long long)strlen(table->keys[s]);
    }
  }
  sort_list(&counts);
  char text[32];
  long long found = 0;
  for (long long i = 0; i < 500000; i++) {
    snprintf(text, 32, "%lld-%lld", i, i * 7);
    if (position_of(text, "77") >= 0) found += 1;
  }
  /* After the descending sort, items 0 and 1 are the two highest word counts and the last item is
     the lowest. */
  printf("%lld %lld %lld %lld %lld %lld\n", table->count, letters, list_get(&counts, 0),
         list_get(&counts, 1), list_get(&counts, counts.count - 1), found);
  free(counts.items);
  /* Free slots hold NULL, which free ignores. */
  for (long long i = 0; i < table->capacity; i++) free(table->keys[i]);
  free(table->keys);
  free(table->values);
  free(table);
  return 0;
}
