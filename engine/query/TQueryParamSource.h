#pragma once

#include "sql/lexer/IParamSource.h"

namespace filomark {

class TParams;

// A query's parameters as the lexer reads them: each value typed by the
// parameter's data type (or, without one, by the kind of value it holds).
class TQueryParamSource : public IParamSource {
public:
    explicit TQueryParamSource(const TParams& params) : params_(params) {}
    bool FindParam(const std::string& name, TVellValue& value) const override;

private:
    const TParams& params_;
};

} // namespace filomark
