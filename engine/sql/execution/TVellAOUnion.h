#pragma once

#include "sql/execution/TVellAO.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace filomark {

// A set operation over two inputs. UNION appends the right rows to the left
// ones; INTERSECT and EXCEPT merge both inputs sorted on all their columns.
// Without ALL the distinct list holds every column, so the result keeps one
// row of each set of duplicates. CORRESPONDING pairs the columns by name.
class TVellAOUnion : public TVellAO {
public:
    enum UnionType : int { utUnion = 0, utIntersect = 1, utExcept = 2 };

    TVellAOUnion(TVellAOContext context, std::unique_ptr<TVellAO> left, std::unique_ptr<TVellAO> right, int unionType,
                 bool all, bool corresponding);

    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;

protected:
    void OwnFirst() override { current_ = 0; }
    void OwnNext() override;
    bool OwnEof() const override { return current_ >= rows_.size(); }
    void OwnColumnValue(int column, TVellValue& value) const override;
    void ExecuteSelf() override;

private:
    struct SideRow {
        bool Right;
        std::int64_t Position;
    };

    void OrderInput(TVellAO& input, const std::vector<int>& columns);
    void ReadRow(TVellAO& input, const std::vector<int>& columns, std::int64_t position, std::vector<TVellValue>& into);
    int CompareRows() const;

    int unionType_;
    bool all_;
    bool corresponding_;
    std::vector<int> leftColumns_, rightColumns_;  // input column per output column
    std::vector<SideRow> rows_;
    std::size_t current_ = 0;
    std::vector<TVellValue> leftValues_, rightValues_;
};

} // namespace filomark
