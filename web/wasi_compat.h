/* SPDX-License-Identifier: MIT */
/* What WASI libc leaves out of the shared code's needs, taken into every
   file of the module. WASI has no threads, so a stream has no lock to take. */
#ifndef PROTRACTOR_WASI_COMPAT_H
#define PROTRACTOR_WASI_COMPAT_H

#include <stdio.h>

static inline void flockfile(FILE *stream) { (void)stream; }
static inline void funlockfile(FILE *stream) { (void)stream; }

/* The platform's header keeps a signal mask in its terminal class, which
   the module never builds; WASI has no signal masks, so a type of the
   same name stands in for the declaration. */
#ifdef __cplusplus
#include <csignal>
#else
#include <signal.h>
#endif
typedef struct {
  unsigned long bits[2];
} sigset_t;

#endif
