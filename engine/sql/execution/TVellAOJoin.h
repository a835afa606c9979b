#pragma once

#include "sql/execution/TVellAO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

// A join of two inputs. Keyed joins merge both inputs read in key order
// (through indexes of their result cursors) and rewind the right input to the
// start of its equal-key group for every further left row with that key, so
// every equal pair is produced; NULL keys never match. A cross join is a
// nested loop. The output columns are the left input's followed by the right's.
class TVellAOJoin : public TVellAO {
public:
    enum JoinType : int { jtCross = 0, jtInner = 1, jtLeftOuter = 3, jtRightOuter = 4, jtFullOuter = 5 };

    TVellAOJoin(TVellAOContext context, std::unique_ptr<TVellAO> left, std::unique_ptr<TVellAO> right, int joinType,
                bool natural = false);

    int JoinKind() const { return joinType_; }
    // An inner join that found no keys pairs every row instead.
    void SetJoinKind(int joinType) { joinType_ = joinType; }
    bool Natural() const { return natural_; }
    // One "=" pair of key columns, each [table.]field; a pair written right
    // to left is swapped. Codes 20/21 (not exactly one match), 27 (same input).
    void AddKeyPair(const std::string& table1, const std::string& field1, const std::string& table2,
                    const std::string& field2);
    // Key pairs of every column name the two inputs share (NATURAL, USING).
    void AddSameNamedKeys(const std::vector<std::string>& onlyThese = {});
    const std::vector<int>& LeftKeys() const { return leftKeys_; }
    const std::vector<int>& RightKeys() const { return rightKeys_; }

    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;

protected:
    void OwnFirst() override { current_ = 0; }
    void OwnNext() override;
    bool OwnEof() const override { return current_ >= pairs_.size(); }
    void OwnColumnValue(int column, TVellValue& value) const override;
    void ExecuteSelf() override;

private:
    struct RowPair {
        std::int64_t Left;   // -1: the left columns are NULL
        std::int64_t Right;  // -1: the right columns are NULL
    };

    void BuildCrossPairs(std::int64_t leftCount, std::int64_t rightCount);
    void MergePairs(std::int64_t leftCount, std::int64_t rightCount);
    bool ReadKeys(TVellAO& input, const std::vector<int>& keys, std::int64_t position, std::vector<TVellValue>& into);
    int CompareKeys() const;
    // With the left key read: whether the right key at a position sorts before it.
    bool RightKeyIsLess(std::int64_t position);
    // The first right position from 'from' on whose key does not sort before the left key.
    std::int64_t SkipLesserRight(std::int64_t from, std::int64_t rightCount);
    void OrderInput(TVellAO& input, const std::vector<int>& keys);

    int joinType_;
    bool natural_;
    int leftColumnCount_ = 0;
    std::vector<int> leftKeys_, rightKeys_;  // column numbers within each input
    std::vector<RowPair> pairs_;
    std::size_t current_ = 0;
    std::vector<TVellValue> leftValues_, rightValues_;
};

} // namespace filomark
