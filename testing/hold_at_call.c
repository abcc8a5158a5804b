// Preloaded (LD_PRELOAD) into the program under test, this holds it at the start of
// one of its own calls to `open`, `unlink`, `rename` or `waitpid`, before the call does its
// work, so that a test can send signals at that exact moment. It works on the
// dynamically linked build that the tests run, not on the static binary that ships;
// only the test's environment differs from a user's:
//   QUARNEL_HOLD_CALL   the call: open, unlink, rename or waitpid
//   QUARNEL_HOLD_PATH   when set, only calls on this path count (rename: its target); a
//                       path ending in "*" stands for every path that begins with the rest
//   QUARNEL_HOLD_COUNT  which of the calls that count holds, from 1 (default 1)
//   QUARNEL_HOLD_DIR    where it creates "held" once holding, then waits for "release"
//   QUARNEL_HOLD_ERRNO  when set, the call is not held but fails at once with this error
//                       number, as a disk error would make it fail
// At load it takes these variables and itself out of the environment, so that the
// programs the held one starts run as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static char held_call[32];
static char held_path[4096];
static long held_count = 1;
static char control_dir[4096];
static int failure = 0;
static long calls_counted = 0;

static void take_setting(const char* name, char* into, size_t size) {
  const char* value = getenv(name);
  if (value != NULL) snprintf(into, size, "%s", value);
  unsetenv(name);
}

__attribute__((constructor)) static void read_settings(void) {
  char count[32] = "";
  char error_number[32] = "";
  take_setting("QUARNEL_HOLD_CALL", held_call, sizeof held_call);
  take_setting("QUARNEL_HOLD_ERRNO", error_number, sizeof error_number);
  if (error_number[0] != '\0') failure = (int)strtol(error_number, NULL, 10);
  take_setting("QUARNEL_HOLD_PATH", held_path, sizeof held_path);
  take_setting("QUARNEL_HOLD_COUNT", count, sizeof count);
  take_setting("QUARNEL_HOLD_DIR", control_dir, sizeof control_dir);
  if (count[0] != '\0') held_count = strtol(count, NULL, 10);
  unsetenv("LD_PRELOAD");
}

static int (*real_open)(const char*, int, ...);

static int path_matches(const char* path) {
  const size_t length = strlen(held_path);
  if (length > 0 && held_path[length - 1] == '*') return strncmp(path, held_path, length - 1) == 0;
  return strcmp(path, held_path) == 0;
}

// Holds the call when it is the one due; returns whether it is to fail instead.
static int hold_if_due(const char* call, const char* path) {
  if (held_call[0] == '\0' || strcmp(call, held_call) != 0) return 0;
  if (held_path[0] != '\0' && (path == NULL || !path_matches(path))) return 0;
  if (++calls_counted != held_count) return 0;
  if (failure != 0) return 1;
  char held[4200];
  char release[4200];
  snprintf(held, sizeof held, "%s/held", control_dir);
  snprintf(release, sizeof release, "%s/release", control_dir);
  if (real_open == NULL) real_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  const int marker = real_open(held, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (marker >= 0) close(marker);
  const struct timespec pause = {0, 5 * 1000 * 1000};
  // A signal handler that runs meanwhile only cuts one pause short. A test that went
  // away without releasing has removed the directory.
  while (access(release, F_OK) != 0 && access(control_dir, F_OK) == 0) nanosleep(&pause, NULL);
  return 0;
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  // O_TMPFILE includes the bits of O_DIRECTORY, so it is tested whole.
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  if (real_open == NULL) real_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  if (hold_if_due("open", path)) {
    errno = failure;
    return -1;
  }
  return real_open(path, flags, mode);
}

int unlink(const char* path) {
  static int (*real_unlink)(const char*);
  if (real_unlink == NULL) real_unlink = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  if (hold_if_due("unlink", path)) {
    errno = failure;
    return -1;
  }
  return real_unlink(path);
}

int rename(const char* from, const char* to) {
  static int (*real_rename)(const char*, const char*);
  if (real_rename == NULL) real_rename = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  if (hold_if_due("rename", to)) {
    errno = failure;
    return -1;
  }
  return real_rename(from, to);
}

pid_t waitpid(pid_t pid, int* status, int options) {
  static pid_t (*real_waitpid)(pid_t, int*, int);
  if (real_waitpid == NULL) real_waitpid = (pid_t(*)(pid_t, int*, int))dlsym(RTLD_NEXT, "waitpid");
  if (hold_if_due("waitpid", NULL)) {
    errno = failure;
    return -1;
  }
  return real_waitpid(pid, status, options);
}
