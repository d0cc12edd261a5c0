#pragma once
// Memory that big documents leave behind. The allocator keeps what a thread
// freed for that thread's next allocations, so the megabytes of a decoded
// state document or a save stay with the process unless they are handed back.

namespace tvn {

// Hands the allocator's free memory back to the system once, on a worker,
// when no further call came for a few seconds; calls meanwhile share that one
// pass. Call on the UI thread after work with large documents.
void releaseFreedMemorySoon();

}  // namespace tvn
