// allocation_meter.h - the most heap memory a piece of work held at once: for
// tests and fuzz targets that hold loaders to a memory budget.
//
// Counts every block of the process's heap (malloc, new, and what libraries
// allocate) by its usable size. Built into a program by adding
// allocation_meter.cpp to it, never into a shared library of tests: with the
// sanitizers it uses their allocation hooks, otherwise it stands in front of
// the C library's allocator (glibc). One meter at a time.
#pragma once

#include <cstddef>

namespace allocation_meter {

// Whether this program counts allocations at all.
bool Counting();

// Starts a measurement: from now on Peak() is the most bytes held at once
// beyond those held now.
void Start();
std::size_t Peak();
// Bytes held now beyond those held at Start (negative when work freed blocks
// it did not make).
long long Held();

}  // namespace allocation_meter
