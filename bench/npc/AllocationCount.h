#pragma once
// Counts calls of the global operator new in this benchmark binary (AllocationCount.cpp replaces
// it), so a benchmark can tell how many allocations a frame makes.

long long allocationCount();
