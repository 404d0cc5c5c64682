// huge_pages.h - asks the kernel to back a large, not yet touched buffer with
// huge pages where it can.
//
// A big model fills a few hundred megabytes once; with 4 KiB pages the page
// faults cost as much as the parse itself. Only a hint: where the system has
// no such advice (or it is switched off) nothing changes. Linux only; a no-op
// elsewhere. Also faults in, in one call, a block about to be written whole:
// cheaper than one fault per page.
#pragma once

#include <cstddef>

void AdviseHugePages(const void* data, std::size_t bytes);

// The same for a vector's reserved storage.
template <typename Vector>
void AdviseHugePagesFor(const Vector& vector) {
  AdviseHugePages(vector.data(), vector.capacity() * sizeof(*vector.data()));
}

// Makes the pages of [data, data + bytes) present and writable in one call,
// contents unchanged, for a range of at least 64 KiB that is about to be
// written whole (smaller ones fault in as they are written). Only a hint, like
// the advice.
void PrefaultForWriting(void* data, std::size_t bytes);
