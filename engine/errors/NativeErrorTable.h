#pragma once

#include <string>
#include <vector>

namespace filomark {

// The engine's message table: every distinct text once, "Unknown error" first.
const std::vector<std::string>& NativeErrorTexts();

// Index into NativeErrorTexts() of a native code's text; 0 when unlisted.
int NativeErrorTextIndex(int nativeCode);

} // namespace filomark
