#pragma once
// A plain, slow DES of one block written from FIPS 46-3 (standard key bit order), used by the tests to
// compute RFB responses independently of the server's cryptographic library.
#include <cstdint>

uint64_t ReferenceDesEncrypt(uint64_t key, uint64_t block);
