// How the process's memory allocator is set up.
#pragma once

namespace lanceur {

// The launcher's large buffers (pieces, bodies) are made on one thread and
// freed on another. An allocator with a heap per thread keeps each heap's
// high-water mark, so the resident peak would grow with the number of
// threads; one heap shared by all keeps it near the bytes in use. To be
// called once, before the first thread starts.
void partager_un_seul_tas();

}  // namespace lanceur
