/* libvips used in one process: every JPEG (or, without any, every PNG) of a
 * folder reduced to WIDTH x HEIGHT and saved as a JPEG of QUALITY, one file
 * at a time on each of THREADS threads (as many as cores by default), each
 * file with vips_thumbnail then vips_jpegsave. CONCURRENCY is libvips' own
 * thread count inside each operation: 1 (the default) puts all the
 * parallelism across files; 0 keeps libvips' default (one per core).
 *
 *   vips_batch [--threads N] [--concurrency C] IN OUT WIDTH HEIGHT QUALITY
 *
 * The first file is reduced once before the clock starts (libvips loads its
 * modules then), so the figure is the library's own, without start-up.
 * Prints the batch time and images per second; fails when an output is
 * missing or of another size. */
#include <dirent.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <vips/vips.h>

static char** names;
static int count;
static atomic_int next_index;
static atomic_int failures;
static const char *in_dir, *out_dir;
static int width, height, quality;

static int ends_with(const char* s, const char* end) {
  size_t n = strlen(s), m = strlen(end);
  return n > m && strcasecmp(s + n - m, end) == 0;
}

static int by_name(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

static int list(const char* extension) {
  DIR* d = opendir(in_dir);
  struct dirent* e;
  if (!d) return 0;
  while ((e = readdir(d)))
    if (ends_with(e->d_name, extension)) {
      names = realloc(names, sizeof *names * (count + 1));
      names[count++] = strdup(e->d_name);
    }
  closedir(d);
  qsort(names, count, sizeof *names, by_name);
  return count;
}

static int reduce(const char* name) {
  char source[4096], target[4096];
  const char* dot = strrchr(name, '.');
  VipsImage* out = NULL;
  int ok;
  snprintf(source, sizeof source, "%s/%s", in_dir, name);
  snprintf(target, sizeof target, "%s/%.*s.jpg", out_dir, (int)(dot - name), name);
  ok = !vips_thumbnail(source, &out, width, "height", height, "size", VIPS_SIZE_FORCE, NULL) &&
       vips_image_get_width(out) == width && vips_image_get_height(out) == height &&
       !vips_jpegsave(out, target, "Q", quality, NULL);
  if (out) g_object_unref(out);
  if (!ok) {
    fprintf(stderr, "%s: %s\n", name, vips_error_buffer());
    vips_error_clear();
  }
  return ok;
}

static void* worker(void* unused) {
  int i;
  (void)unused;
  while ((i = atomic_fetch_add(&next_index, 1)) < count)
    if (!reduce(names[i])) atomic_fetch_add(&failures, 1);
  vips_thread_shutdown();
  return NULL;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  int threads = (int)sysconf(_SC_NPROCESSORS_ONLN), concurrency = 1, i;
  pthread_t* pool;
  double start, seconds;
  if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
  while (argc >= 3 && (!strcmp(argv[1], "--threads") || !strcmp(argv[1], "--concurrency"))) {
    if (!strcmp(argv[1], "--threads"))
      threads = atoi(argv[2]);
    else
      concurrency = atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc != 6 || threads < 1) {
    fprintf(stderr,
            "usage: vips_batch [--threads N] [--concurrency C] IN OUT WIDTH HEIGHT QUALITY\n");
    return 2;
  }
  in_dir = argv[1];
  out_dir = argv[2];
  width = atoi(argv[3]);
  height = atoi(argv[4]);
  quality = atoi(argv[5]);
  if (g_mkdir_with_parents(out_dir, 0755)) {
    fprintf(stderr, "cannot make %s\n", out_dir);
    return 1;
  }
  if (concurrency > 0) vips_concurrency_set(concurrency);
  /* No file is reduced twice: the operation cache would only hold memory. */
  vips_cache_set_max(0);
  if (!list(".jpg") && !list(".png")) {
    fprintf(stderr, "no .jpg or .png files in %s\n", in_dir);
    return 1;
  }
  if (!reduce(names[0])) return 1;

  pool = calloc(threads, sizeof *pool);
  start = now();
  for (i = 0; i < threads; ++i) pthread_create(&pool[i], NULL, worker, NULL);
  for (i = 0; i < threads; ++i) pthread_join(pool[i], NULL);
  seconds = now() - start;
  printf("images: %d of %d reduced, %d threads, %d threads per operation\n",
         count - atomic_load(&failures), count, threads, vips_concurrency_get());
  printf("batch: %.3f s, %.2f images/s\n", seconds, count / seconds);
  vips_shutdown();
  return atomic_load(&failures) ? 1 : 0;
}
