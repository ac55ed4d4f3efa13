// How the C library's heap treats large blocks, for a process that should
// reuse memory it freed instead of taking fresh pages from the system: a
// fresh page costs a fault on its first write, about 2.4 microseconds per
// 4 KiB here, as much as copying the page twenty times.
#pragma once

namespace ruvex {

// From now on this process takes blocks below 32 MiB from its heap and keeps what
// it frees there, instead of mapping each block of 128 KiB or more on its
// own and unmapping it when freed (so that the next such block, even of the
// same size, is fresh pages again). For a short-lived process whose large
// buffers follow one another, such as a command-line import; its memory
// goes back to the system when it ends. Only a hint: other C libraries
// keep their own ways.
void KeepFreedMemoryInHeap();

}  // namespace ruvex
