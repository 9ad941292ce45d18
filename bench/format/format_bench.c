/* The loop of format_bench.sop in C: snprintf of "%lld", "%f" and "%g" into a 64-byte
   buffer, timed with QueryPerformanceCounter; prints the same lines.
   Usage: format_bench_c.exe [numbers per format] */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static long long now(void) {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

static double seconds(long long start, long long end) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return (double)(end - start) / (double)f.QuadPart;
}

static void report(const char* name, long long count, double took, long long bytes) {
  printf("%s %lld %.6f %.0f %lld\n", name, count, took, (double)count / took, bytes);
}

int main(int argc, char** argv) {
  long long count = argc > 1 ? (long long)atof(argv[1]) : 1000000;
  char buffer[64];
  long long bytes = 0, start = now();
  for (long long i = 0; i < count; i++)
    bytes += snprintf(buffer, sizeof buffer, "%lld", i * 2654435761LL - 1000000007LL);
  report("%lld", count, seconds(start, now()), bytes);
  bytes = 0;
  start = now();
  for (long long i = 0; i < count; i++)
    bytes += snprintf(buffer, sizeof buffer, "%f", (double)i * 0.37 + 0.001);
  report("%f", count, seconds(start, now()), bytes);
  bytes = 0;
  start = now();
  for (long long i = 0; i < count; i++)
    bytes += snprintf(buffer, sizeof buffer, "%g", (double)i * 1.37e-3 + 1e-9);
  report("%g", count, seconds(start, now()), bytes);
  return 0;
}
