/* SPDX-License-Identifier: MIT */
/* What WASI libc leaves out of the shared code's needs, taken into every
   file of the module. WASI has no threads, so a stream has no lock to take. */
#ifndef PROTRACTOR_WASI_COMPAT_H
#define PROTRACTOR_WASI_COMPAT_H

#include <stdio.h>

static inline void flockfile(FILE *stream) { (void)stream; }
static inline void funlockfile(FILE *stream) { (void)stream; }

#endif
