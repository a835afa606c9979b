#pragma once

#include "sql/values/TVellValue.h"

#include <string>

namespace filomark {

// The query's parameters as the lexer sees them: a marker ":Name" is replaced
// by the value of the parameter of that name.
class IParamSource {
public:
    virtual ~IParamSource() = default;
    // Fills 'value' (possibly a typed NULL) and returns true when a parameter
    // of that name exists (names compare without regard to case).
    virtual bool FindParam(const std::string& name, TVellValue& value) const = 0;
};

} // namespace filomark
