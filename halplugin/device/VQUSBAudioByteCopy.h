#pragma once
// The IO thread's copy of a run of bytes between a host buffer and a ring:
// memcpy, except where the destination lies less than 64 bytes past the
// source modulo 4096. memcpy moves runs of a cycle's size with the
// processor's string move, which on some processors then slows down ten
// times over or more; the host's buffers lie wherever the host puts them.
// There, on processors with AVX2, the copy moves 32-byte vectors itself.
// The buffers never overlap.

#include <cstddef>

class VQUSBAudioByteCopy {
 public:
  static void Copy(void* outTo, const void* inFrom, size_t inBytes);
};
