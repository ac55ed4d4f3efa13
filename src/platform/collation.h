// Linguistic comparison of station names, on ICU: English (United States)
// rules, blind to case, accents, punctuation and symbols, and character width.
// Besides the comparison itself it yields the primary weights of a text, the
// folded form under which two texts compare equal exactly when their weight
// sequences are equal.
#pragma once
#include <cstdint>
#include <vector>

namespace ruvex {

// Compares two UTF-16 ranges; a length of -1 means up to the terminating
// zero. Returns -1, 0 or 1.
int CollateNames(const char16_t* a, int lengthA, const char16_t* b, int lengthB);

// Appends to `out` the weights that decide the comparison of the text: the
// primary weights that are neither ignorable nor variable (spaces,
// punctuation, symbols). CollateNames(a, b) == 0 exactly when the two
// sequences are equal.
void AppendCollationWeights(const char16_t* text, int length, std::vector<uint32_t>& out);

// The same weights, always read through ICU's collation element iterator.
// AppendCollationWeights takes the weights of Latin texts from a table the
// build made with this function; opening the iterator costs more than a
// whole command-line route, so the program avoids it where it can.
void AppendIteratedCollationWeights(const char16_t* text, int length, std::vector<uint32_t>& out);

// True when the weights of every piece of the text are the weights of its
// units taken one by one: no contraction can form and no unit follows a
// context it depends on, and the text holds no surrogate or zero unit. Then
// the weights of any window are a slice of the units' weights.
bool PiecesCollateAlone(const char16_t* text, int length);

}  // namespace ruvex
