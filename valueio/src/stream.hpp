// SPDX-License-Identifier: MIT
// Writing to a stdio stream: the one place that knows how a C library lays
// out its streams. With glibc, while the process has a single thread, a
// line that fits the room left in a fully buffered stream's buffer is
// copied there directly, as glibc's own putc_unlocked puts a character,
// and other writes skip the stream's lock; that is the whole of fwrite's
// work on such a stream, without its calls and atomic operations. With any
// other C library, or with VALUEIO_PLAIN_STDIO defined, every write is a
// plain fwrite, and the bytes written are the same.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__GLIBC__) && !defined(VALUEIO_PLAIN_STDIO) && __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define VALUEIO_GLIBC_STREAMS 1
#endif

namespace valueio::detail {

#ifdef VALUEIO_GLIBC_STREAMS
// glibc's flags for an unbuffered and a line-buffered stream, part of its
// ABI (its headers exported them until 2.27).
constexpr int kGlibcUnbuffered = 0x0002;
constexpr int kGlibcLineBuffered = 0x0200;
// The flag of a stream with a buffer of glibc's own file layer: file and
// cookie streams, not the memory streams of open_memstream.
constexpr int kGlibcFileBuffer = 0x2000;
#endif

// Where need bytes can go straight into the stream's buffer: the room left
// in a fully buffered, byte-oriented stream of a process with one thread,
// when it holds them; nullptr elsewhere (stream_write then decides). Every
// other stream goes through fwrite: one not yet writing shows no room, one
// not yet byte-oriented is oriented by it, and one that is unbuffered or
// line-buffered (even if switched so after a write, with room still in its
// buffer) is flushed by it as it must be. Only what is committed counts: a
// memory stream ends its text with the zeros that lie past it.
inline char *stream_room(std::FILE *stream, std::size_t need) noexcept {
#ifdef VALUEIO_GLIBC_STREAMS
  const char *end = stream->_IO_write_end;
  char *next = stream->_IO_write_ptr;
  const bool buffered = (stream->_flags & (kGlibcUnbuffered | kGlibcLineBuffered)) == 0;
  // A line-buffered stream's write pointer runs past its write end, so
  // the room is only there while the pointer is below the end.
  if (__libc_single_threaded && stream->_mode < 0 && buffered && next < end &&
      static_cast<std::size_t>(end - next) >= need)
    return next;
#else
  (void)stream;
  (void)need;
#endif
  return nullptr;
}

// Ends a write into the room that stream_room gave, at end.
inline void stream_commit(std::FILE *stream, char *end) noexcept {
#ifdef VALUEIO_GLIBC_STREAMS
  stream->_IO_write_ptr = end;
#else
  (void)stream;
  (void)end;
#endif
}

// Whether the bytes past the write position of the stream's buffer are
// the stream's own, free for scratch: so in the buffer of a file stream,
// or of a cookie stream such as fmemopen's, which hand on only what lies
// before the write position (a buffer given by setvbuf has contents
// indeterminate while the stream uses it). glibc marks those streams
// with a flag. The buffer of open_memstream is the caller's text, ended
// by the zeros past it, so there the scratch must be put back.
inline bool stream_scratch_is_free(const std::FILE *stream) noexcept {
#ifdef VALUEIO_GLIBC_STREAMS
  return (stream->_flags & kGlibcFileBuffer) != 0;
#else
  (void)stream;
  return false;
#endif
}

// fwrite, without taking the stream's lock while the process has a single
// thread: no other thread can hold the lock then, and the lock's atomic
// operations cost a third of the write. The stream's buffering, error flag
// and position behave as with fwrite, which does the same work.
inline std::size_t stream_write(const char *data, std::size_t size, std::FILE *stream) noexcept {
  if (char *room = stream_room(stream, size)) {
    std::memcpy(room, data, size);
    stream_commit(stream, room + size);
    return size;
  }
#ifdef VALUEIO_GLIBC_STREAMS
  if (__libc_single_threaded)
    return fwrite_unlocked(data, 1, size, stream);
#endif
  return std::fwrite(data, 1, size, stream);
}

// Holds the stream's lock, so that writes of one line in several pieces
// cannot be torn apart by another thread's.
class StreamLock {
public:
  explicit StreamLock(std::FILE *stream) noexcept : stream_(stream) { flockfile(stream_); }
  ~StreamLock() { funlockfile(stream_); }
  StreamLock(const StreamLock &) = delete;
  StreamLock &operator=(const StreamLock &) = delete;

private:
  std::FILE *stream_;
};

} // namespace valueio::detail
