// Global operator new/delete replacements route to the memory manager.
