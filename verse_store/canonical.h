#pragma once

#include <string_view>

namespace orlinde {

// Whether two UTF-8 texts are the same text under canonical equivalence: the same characters once
// each is taken apart into its base and marks and the marks are put in their canonical order, as
// Unicode's normalization forms compare them. Known for the scripts whose older code pages store
// a letter as its base and marks (a Vietnamese letter in Windows-1258, a pointed Hebrew letter in
// 1255); any other character only equals itself. Text that is not valid UTF-8, or that puts more
// than 30 marks on one letter, equals only its own bytes.
bool canonicallyequal(std::string_view a, std::string_view b);

} // namespace orlinde
