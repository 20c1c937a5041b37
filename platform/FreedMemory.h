#pragma once

// Gives the memory this program has freed back to the system. The allocator keeps freed memory
// for the program's next allocations, and after many small ones it may keep a great deal; this
// returns what it can. It takes a moment for a large heap and holds the allocator meanwhile, so it
// runs off the window's thread.
void ReturnFreedMemory();
