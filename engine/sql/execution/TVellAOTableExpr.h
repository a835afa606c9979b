#pragma once

#include "sql/execution/TVellAO.h"

#include <memory>
#include <string>

namespace filomark {

// Computed columns over the rows of one input: the input's columns followed
// by one column per expression, evaluated against the input's current row.
class TVellAOTableExpr : public TVellAO {
public:
    TVellAOTableExpr(TVellAOContext context, std::unique_ptr<TVellAO> input);
    // An unnamed expression gets an "EXPR" name when the columns are made unique.
    int AddExpression(const std::string& name, std::unique_ptr<TVTblExpression> expression);

protected:
    void OwnFirst() override { left_->First(); }
    void OwnNext() override { left_->Next(); }
    bool OwnEof() const override { return left_->Eof(); }
};

} // namespace filomark
